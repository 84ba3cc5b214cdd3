// Picture descriptions come from layout files a skin or the user may replace:
// parse the bytes as given (in a buffer of exactly their size), then build a
// picture from them as a C text and paint it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/gadgets/display/KxGadget_Picture.h"
#include "toolkit/gadgets/display/KxPictureDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ToolkitFixture* fx = [] {
        ToolkitFixture* f = new ToolkitFixture();
        f->Mount({{"a.png", "40 40"}, {"b.png", "3 7"}, {"quenvar/brevlin/skins/generic/i.png", "2 2"}});
        return f;
    }();
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    const KxPictureDescription d = KxParsePictureDescription(exact.get(), size);
    if (d.path.size() > size) __builtin_trap();

    const std::string text(reinterpret_cast<const char*>(data), size);
    RecordingSurface surface(320, 200);
    surface.Init(fx->adaptor);
    KxWidget* root = KxWidget::Create(&surface);
    surface.SetRoot(root, 320, 200);
    KxGadgetParams_Picture p;
    p.parent = root;
    p.description = text.c_str();
    p.x = 1;
    p.y = 2;
    p.width = 100;
    p.height = 50;
    if (KxGadget_Picture::Create(&surface, &p))
    {
        KxGraphicsContext ctx(nullptr, &surface, 320, 200);
        root->PaintTree(&ctx);
    }
    surface.TearDown();
    return 0;
}
