// Button skin strings come from layouts and skins: parse them, set them on
// both faces of a button, paint it in every state and click it. Clicks reach
// a launcher that records nothing, so no handler is ever started.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/controls/KxButtonSkin.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace
{
void NoLaunch(KxContext*, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ToolkitFixture* fx = [] {
        auto* f = new ToolkitFixture();
        f->Mount({{"quenvar/brevlin/skins/generic/button_slices/button1_bottomleft.png", "4 4"},
                  {"quenvar/brevlin/skins/generic/button_slices/button1_topleft.png", "4 4"},
                  {"quenvar/brevlin/skins/generic/quenvar/gadgets/res/ok.png", "8 8"},
                  {"quenvar/brevlin/skins/generic/icon.png", "8 4"}});
        KxGadget_Button::SetUrlLauncher(&NoLaunch);
        return f;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    KxButtonSkin skin;
    KxParseButtonSkin(text.c_str(), skin);

    RecordingSurface* surface = new RecordingSurface(320, 240);
    surface->Init(fx->adaptor);
    fx->adaptor->SetSurface(surface);
    KxWidget* root = KxWidget::Create(surface);
    surface->SetRoot(root, 320, 240);
    KxFont* font = fx->adaptor->GetFont(12, true);
    KxGadgetParams_Button p;
    p.parent = root;
    p.text = text.c_str();
    p.font = font;
    p.x = 10, p.y = 10, p.width = 90, p.height = 30;
    if (KxGadget_Button* button = KxGadget_Button::Create(surface, &p))
    {
        button->SetAlternateText(text.c_str());
        KxGraphicsContext ctx(nullptr, surface, 320, 240);
        button->Paint(&ctx);
        button->SetSecondText("two");
        button->SetEnabled(false);
        button->Paint(&ctx);
        button->SetEnabled(true);
        button->PerformClick();
        button->MakeUpper();
        button->Paint(&ctx);
    }
    font->Release();
    surface->TearDown();
    fx->adaptor->SetSurface(nullptr);
    surface->Release();
    fx->adaptor->attempts.clear();  // the fake adaptor's log of loads would only grow
    return 0;
}
