#pragma once
// Brevlin_SampleBrowse: the chooser of a grid cell's content, on the stock
// item-selector layout. It lists a content folder (sub-folders, content
// files, the mixer's special entries), opens on the selected cell's content,
// walks folders without leaving the content tree, previews on request, and
// puts a chosen content file into the selected cell once the mixer accepts
// it for the mix. It reports (request id, index or -1, entry text or "")
// after it has closed. The same logic answers IPopupSelectorController.
// Message thread.
#include <cstdint>
#include <string>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxGadget_List;
class ListList;
class VosAppBrevlin;
struct KxListPaintInfo;
struct ListListRow;

class Brevlin_SampleBrowse : public KxDialog, public IPopupSelectorController
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/itemselector/gui.xml";
    // Where a walk goes back to; "(..)" here, or at the top of the content
    // tree, stays where it is.
    static constexpr const char* kContentRoot = "quenvar/brevlin/paks";
    static constexpr const char* kContentTree = "quenvar";
    // The mixer's request id of the content chooser.
    static constexpr int32_t kRequestId = 3;

    enum EntryKind : int32_t
    {
        kFolderEntry,   // "(name)", "(..)"
        kSpecialEntry,  // "[..."
        kInlineEntry,   // "<...", "+<...", "-<..."
        kLabelEntry,    // "-..."
        kBlankEntry,    // nothing but white space
        kContentEntry,  // a content file path
    };
    // The kind by the first character after leading white space.
    static EntryKind KindOf(const char* text);

    // Builds and opens the chooser on parent; null when a step fails.
    static Brevlin_SampleBrowse* Show(VosAppBrevlin* app, IDialogItemSelector* listener, int32_t id,
                                      KxWidget* parent);
    // Leaves the dialog stack and frees the list model; the mixer is not
    // reached (during a quit it may be gone).
    ~Brevlin_SampleBrowse() override;

    const char* GetName() const override { return "Brevlin_SampleBrowse"; }
    // Escape and the Cancel soft key cancel; other keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;
    // "Cancel" with the Cancel code on the left, the OK code unlabelled on the right.
    void UpdateHostMenu() override;

    // The selected entry: 1 when it went into the cell (the chooser may
    // finish), 0 when the chooser stays open (a folder, a special entry,
    // content the mix refuses).
    int32_t Choose();
    // Stops a playing preview, else previews the selected content entry.
    void Preview();
    // Closes, then reports index (-1 cancelled) and the entry's text.
    void Finish(int32_t index);
    // Lists the folder (null: the mixer's current content folder).
    void Refill(const char* folder);
    // Opens on the selected cell's content (see the source for the steps).
    void PositionOnCell();
    // Two entries by the part after their last "/" without a kind prefix
    // ("b_", "C_" ...), case ignored; folder entries compare whole.
    static int32_t CompareEntries(const ListListRow* a, const ListListRow* b);
    static int32_t CompareTexts(const char* a, const char* b);
    // The text a row shows: a content file's display name unless the mixer
    // shows full names; other entries as they are.
    std::string DisplayText(const char* text) const;
    // Paints one row (info->context: the chooser).
    static void PaintEntry(KxListPaintInfo* info);

    ListList* GetModel() const { return m_model; }
    KxGadget_List* GetList() const { return m_list; }
    const std::string& GetFolder() const;

    // ---- IPopupSelectorController
    void ChooseIndex(int32_t index) override;
    void Cancel() override { Finish(-1); }
    // The preview slot: selects the row and previews it.
    void StepInto(int32_t index, int32_t direction) override;
    const char* GetItemText(int32_t index) override;
    int32_t GetCount() override;
    int32_t GetSelectedIndex() override;
    const char* GetTitle() override { return m_title.GetText(); }
    bool HasItemStyle() override { return true; }
    // The row's colours and display text; flags 1 for a content file.
    const char* GetItemStyle(int32_t index, uint32_t* textColour, uint32_t* backColour, uint32_t* frameColour,
                             int32_t* flags) override;

private:
    Brevlin_SampleBrowse(KxHostSurface* surface, VosAppBrevlin* app, IDialogItemSelector* listener, int32_t id);
    bool Prepare(KxWidget* parent);
    bool SelectEntry(const char* text);
    bool IsInsideContentTree(const std::string& folder) const;
    void EntryColours(const char* text, bool selected, uint32_t* fore, uint32_t* back, bool* filled) const;
    static void OnCancelButton(KxGadget* gadget, void* user);
    static void OnListNotification(KxGadget* gadget, void* user);

    VosAppBrevlin* m_app;
    IDialogItemSelector* m_listener;
    int32_t m_id;
    KxString m_title{"Select Item"};
    ListList* m_model = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget_List* m_list = nullptr;
    std::string m_styleText;
    bool m_finished = false;
};
