// XY pad image descriptions come from layouts: parse them at both bounds
// and make a pad from them as background and handle, then paint and move it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/controls/KxControlParams.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"
#include "toolkit/gadgets/controls/KxXyDesc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ToolkitFixture* fx = [] {
        auto* f = new ToolkitFixture();
        f->Mount({{"quenvar/brevlin/skins/generic/pad.png", "30 20"}, {"pad.png", "30 20"}});
        return f;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    KxXyDesc desc;
    KxParseXyDesc(text.c_str(), kKxXyBackgroundDescMax, desc);
    KxParseXyDesc(text.c_str(), kKxXyHandleDescMax, desc);

    RecordingSurface* surface = new RecordingSurface(320, 240);
    surface->Init(fx->adaptor);
    fx->adaptor->SetSurface(surface);
    KxWidget* root = KxWidget::Create(surface);
    surface->SetRoot(root, 320, 240);
    KxGadgetParams_Xy p;
    p.parent = root;
    p.background = text.c_str();
    p.handle = size % 2 ? text.c_str() : "pad.png;stretch=1";
    p.width = 50, p.height = 40;
    if (KxGadget_Xy* pad = KxGadget_Xy::Create(surface, &p))
    {
        pad->SetRanges(size % 7, 0, 10, true, 3, 5, 5, false);
        KxGraphicsContext ctx(nullptr, surface, 320, 240);
        pad->Paint(&ctx);
        KxMouseEvent e;
        e.localX = static_cast<int32_t>(size) * 3 - 20;
        e.localY = 7;
        pad->OnMouseDown(&e);
        KxKeyEvent k;
        k.code = '9';
        pad->OnKey(&k);
        pad->Paint(&ctx);
    }
    surface->TearDown();
    fx->adaptor->SetSurface(nullptr);
    surface->Release();
    fx->adaptor->attempts.clear();  // the fake adaptor's log of loads would only grow
    return 0;
}
