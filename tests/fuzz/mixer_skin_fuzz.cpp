// The mixer's elements of a skin.xml are outside text (a skin can come from a
// content folder): read them through ParseMixerSkin, then walk the grid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/KxContext.h"
#include "mixer/skin/BrevlinSkin.h"
#include "tests/toolkit/ToolkitTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KxContext* context = new KxContext("Brevlin", false);
    static RecordingSurface* surface = new RecordingSurface(320, 460);
    const std::string text(reinterpret_cast<const char*>(data), size);
    BrevlinSkin skin(nullptr, context, surface, "quenvar/brevlin/skins");
    skin.ParseMixerSkin(text.data(), static_cast<int32_t>(text.size()));
    for (int32_t r = -1; r <= skin.GetRowCount(); ++r)
        for (int32_t c = -1; c <= skin.GetColumnCount(); ++c)
            if (mm_cellinfo* cell = skin.GetCell(c, r))
                (void)cell->w;
    // The overlay strings of the fixed image table are split as the images load.
    skin.LoadCellImages();
    std::string s;
    skin.GetFxCellSkinString("<fxm><u t=\"c/lfo\"/></fxm>", s, nullptr);
    for (int32_t t = 0; t < 21; ++t)
        (void)skin.GetTrackColour(t);
    return 0;
}
