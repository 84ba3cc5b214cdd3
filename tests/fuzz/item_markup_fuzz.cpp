// Item selector rows may come from content ("…;c=0xTTRRGGBB;Text"): the
// colour parse and the shown text stay inside the row and agree with a
// second reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Rows are C texts: the part up to the first NUL is what a list keeps.
    const std::string row(reinterpret_cast<const char*>(data), size);
    const char* text = row.c_str();
    uint32_t colour = 0, again = 1;
    const bool parsed = KxDialog_ItemSelector::ParseColour(text, &colour);
    if (parsed != KxDialog_ItemSelector::ParseColour(text, &again) || (parsed && colour != again)) std::abort();
    if (parsed && !std::strstr(text, ";c=")) std::abort();
    KxListPaintInfo info;
    info.text = text;
    const char* shown = KxDialog_ItemSelector::DisplayText(&info, nullptr);
    if (!shown || shown < text || shown > text + std::strlen(text)) std::abort();
    uint32_t c = 0;
    if (KxDialog_ItemSelector::TextColour(&info, nullptr, &c) != parsed) std::abort();
    return 0;
}
