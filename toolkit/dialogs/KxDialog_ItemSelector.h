#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxGadget_List;
struct KxListPaintInfo;

// The full-window list chooser built from "quenvar/gadgets/itemselector/gui.xml":
// a title, a cancel button and a list of texts. Item texts may carry a colour,
// "…;c=0xTTRRGGBB;Text": the list shows the part after the last ";" in that
// colour (the default colour when the number does not parse) and the whole
// text is reported. It reports once, after it has left the screen and the
// dialog stack: the chosen index and text, or -1 and "" when cancelled. It is
// also the pop-up of every drop-list (InstallDropListHook) and can be driven
// through IPopupSelectorController. JUCE message thread.
class KxDialog_ItemSelector : public KxDialog, public IPopupSelectorController
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/itemselector/gui.xml";

    // Create, then open on parent (the surface's root when null). Null when
    // the set-up failed; then nothing is reported.
    static KxDialog_ItemSelector* Show(IDialogItemSelector* result, int32_t id, KxHostSurface* surface,
                                       KxWidget* parent, const std::vector<std::string>& items, int32_t initial,
                                       bool showTextEnd, const char* title, const char* select);
    // Constructs and sets up the selector without opening it; null on failure.
    static KxDialog_ItemSelector* Create(IDialogItemSelector* result, int32_t id, KxHostSurface* surface,
                                         KxWidget* parent, const std::vector<std::string>& items, int32_t initial,
                                         bool showTextEnd, const char* title, const char* select);
    // Makes every drop-list open this selector with its rows; its choice
    // selects the row, which then reports 32051 and 32050.
    static void InstallDropListHook();

    // Pops the dialog stack; lets go of a drop-list it was opened for.
    ~KxDialog_ItemSelector() override;

    const char* GetName() const override { return "KxDialog_ItemSelector"; }
    // Escape and the Cancel soft key cancel; other keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;
    // "Cancel" / soft key Cancel on the left, no right key.
    void UpdateHostMenu() override;

    // The list's selected row is chosen, then reported.
    void Choose();
    KxGadget_List* GetList() const { return m_list; }
    // The drop-list this selector answers (held until it reports); its
    // choice goes to the list only while the list is still in the tree.
    void SetDropList(KxGadget_List* list);

    // ---- IPopupSelectorController
    void ChooseIndex(int32_t index) override;
    void Cancel() override;
    // The same as ChooseIndex: the direction is not used.
    void StepInto(int32_t index, int32_t direction) override;
    const char* GetItemText(int32_t index) override;
    int32_t GetCount() override;
    int32_t GetSelectedIndex() override;
    const char* GetTitle() override { return m_title.GetText(); }
    bool HasItemStyle() override { return false; }
    const char* GetItemStyle(int32_t index, uint32_t* textColour, uint32_t* backColour, uint32_t* frameColour,
                             int32_t* flags) override;

    // The text shown for a row: after its last ";" (the whole text without one).
    static const char* DisplayText(KxListPaintInfo* info, void* context);
    // The colour after ";c=" (decimal, or hexadecimal after "0x") up to the
    // next ";" or the end; false (the list's own colour) when there is none
    // or it does not parse as a 32-bit number.
    static bool TextColour(KxListPaintInfo* info, void* context, uint32_t* colour);
    static bool ParseColour(const char* text, uint32_t* colour);

private:
    KxDialog_ItemSelector(KxHostSurface* surface, IDialogItemSelector* result, int32_t id);
    bool Init(KxWidget* parent, const std::vector<std::string>& items, int32_t initial, bool showTextEnd,
              const char* title, const char* select);
    void Report();
    static void OnCancelButton(KxGadget* gadget, void* user);
    static void OnListNotification(KxGadget* gadget, void* user);

    IDialogItemSelector* m_result;
    int32_t m_id;
    int32_t m_chosen = -1;
    KxString m_title{"Select Item"};
    KxGadget* m_cancelButton = nullptr;
    KxGadget_List* m_list = nullptr;
    KxGadget_List* m_dropList = nullptr;  // held: the drop-list this selector answers
    bool m_reported = false;
};
