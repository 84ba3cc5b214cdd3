/*
 * Puts a row of three buttons on the page, each opening one stock dialog over that page. The
 * callbacks find the page from the pressed button, and the question and the selector report to
 * receivers that print the choice. The question's receiver is made afresh for each press, while
 * the selector's is one shared object.
 */
#include "tools/gadget_gallery/GalleryDialogs.h"

#include <cstdio>
#include <string>

#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "tools/gadget_gallery/GalleryButtons.h"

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
// Holds no state and lives as long as the program, so it outlasts any selector it is given to.
PrintChoice g_choice;

void OpenMessage(KxGadget* button, void*)
{
    KxDialog_Alert::ShowMessage(GalleryPageOf(button), nullptr,
                                "An information alert: one button, the information icon.");
}

void OpenQuestion(KxGadget* button, void*)
{
    // The receiver ends itself on an answer. When the alert could not be shown no answer will
    // come, so it is deleted here instead.
    PrintAnswer* answer = new PrintAnswer();
    if (!KxDialog_Alert::ShowYesNo(GalleryPageOf(button), answer, 1, "Replace the file?",
                                   "A question: two buttons, the question icon."))
        delete answer;
}

void OpenSelector(KxGadget* button, void*)
{
    KxWidget* page = GalleryPageOf(button);
    // The page is used below to reach its surface, so a missing one must end the call first.
    if (!page) return;
    // The third and fourth items carry a colour prefix before their text, which gives the coloured
    // rows.
    const std::vector<std::string> items = {"Alpha", "Beta", ";c=0xC02020;Red row", ";c=0x2040C0;Blue row",
                                            "Gamma"};
    KxDialog_ItemSelector::Show(&g_choice, 1, page->GetSurface(), page, items, 0, false, "Pick one", "Beta");
}
}  // namespace

void AddDialogGalleryRow(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight,
                         std::vector<const char*>& rows)
{
    AddGalleryButtonRow(page, top, step, rowHeight, rows, "Dialogs",
                        {{"Message", 180, 130, &OpenMessage},
                         {"Yes / No", 320, 130, &OpenQuestion},
                         {"Select", 460, 130, &OpenSelector}});
}
