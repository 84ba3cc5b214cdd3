#include "tools/gadget_gallery/GalleryDialogs.h"

#include <cstdio>
#include <string>

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace
{
// The question's answer goes to the console; the object ends itself.
class PrintAnswer : public KxAlertResult_OneShot
{
protected:
    void OnAnswer(int32_t, bool firstButton) override { std::printf("question answered %s\n", firstButton ? "yes" : "no"); }
};

class PrintChoice : public IDialogItemSelector
{
public:
    void OnItemSelected(int32_t, int32_t index, const char* text) override
    {
        std::printf("item selector: %d \"%s\"\n", index, text);
    }
};
PrintChoice g_choice;

KxWidget* PageOf(KxGadget* button) { return button ? button->GetRealParent() : nullptr; }

void OpenMessage(KxGadget* button, void*)
{
    KxDialog_Alert::ShowMessage(PageOf(button), nullptr, "An information alert: one button, the information icon.");
}

void OpenQuestion(KxGadget* button, void*)
{
    PrintAnswer* answer = new PrintAnswer();
    if (!KxDialog_Alert::ShowYesNo(PageOf(button), answer, 1, "Replace the file?",
                                   "A question: two buttons, the question icon."))
        delete answer;
}

void OpenSelector(KxGadget* button, void*)
{
    KxWidget* page = PageOf(button);
    if (!page) return;
    const std::vector<std::string> items = {"Alpha", "Beta", ";c=0xC02020;Red row", ";c=0x2040C0;Blue row",
                                            "Gamma"};
    KxDialog_ItemSelector::Show(&g_choice, 1, page->GetSurface(), page, items, 0, false, "Pick one", "Beta");
}

void Button(KxWidget* page, KxFont* font, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
            KxGadgetCallback callback)
{
    KxGadgetParams_Button p;
    p.parent = page;
    p.text = text;
    p.font = font;
    p.colourFlags = KX_GADGET_C1 | KX_GADGET_C3;
    p.textColour = 0x202020;
    p.backgroundColour = 0xE8ECF0;
    p.x = x, p.y = y, p.width = w, p.height = h;
    p.callback = callback;
    KxGadget_Button::Create(page->GetSurface(), &p);
}
}  // namespace

void AddDialogGalleryRow(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight,
                         std::vector<const char*>& rows)
{
    const int32_t y = top + static_cast<int32_t>(rows.size()) * step;
    KxGuiAdaptor* adaptor = page->GetSurface()->GetGuiAdaptor();
    KxFont* font = adaptor ? adaptor->GetFont(16, true) : nullptr;
    Button(page, font, "Message", 180, y + 10, 130, rowHeight - 20, &OpenMessage);
    Button(page, font, "Yes / No", 320, y + 10, 130, rowHeight - 20, &OpenQuestion);
    Button(page, font, "Select", 460, y + 10, 130, rowHeight - 20, &OpenSelector);
    if (font) font->Release();
    rows.push_back("Dialogs");
}
