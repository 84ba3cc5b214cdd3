#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxContext;
class KxDialog_PopupMenu;
class KxGadget_List;
class KxImage;

// One menu entry. Item arrays end with an entry whose menu id is -1.
struct KxPopupMenuItem
{
    int32_t menuId = -1;      // shown while this menu is the current one
    int32_t value = 0;        // reported when chosen; -m opens submenu m
    const char* text = nullptr;
    int32_t messageId = 0;    // > 0: the application's message replaces text (KxPopupMenuApplyMessageTexts)
    uint32_t flags = 0;       // KX_POPUP_ITEM_*
    const char* text2 = nullptr;  // used when text is null; a row callback may fill it
};

enum : uint32_t
{
    KX_POPUP_ITEM_SELECT = 1,  // select this row when its menu is shown
    KX_POPUP_ITEM_HIDDEN = 8,
};

// A node of a caller's singly linked item list; an item with menu id -1 ends it.
struct KxPopupMenuNode
{
    KxPopupMenuNode* next = nullptr;
    KxPopupMenuItem item;
};

// What a row callback is told. code: 1 supply the text; 2 Left on the row; 4
// Right on the row; 8 chosen (+2 tapped on the left half, +4 on the right
// half, +0x10 with tapPosition known).
struct KxPopupMenuRowCall
{
    KxDialog_PopupMenu* dialog = nullptr;
    KxPopupMenuItem* item = nullptr;  // the row's own copy
    int32_t code = 0;
    void* context1 = nullptr;
    void* context2 = nullptr;
    float tapPosition = 0.0f;  // 0..1 across the row, with code bit 0x10
};

// The answer is pointer-sized: for code 1 it may be a text pointer, which a
// 32-bit answer would cut on a 64-bit system. -1024..-1 are error codes.
typedef intptr_t (*KxPopupMenuRowFn)(KxPopupMenuRowCall* call);

enum : uint32_t
{
    KX_POPUP_MODAL = 2,   // Left/Escape at the top menu and taps outside do not close
    KX_POPUP_DIGITS = 4,  // '1'..'9' choose rows 0..8, '0' row 9
};

// The caller's request; the dialog keeps a copy and fills its result fields.
// Exactly one row source is used: strings, then items, then list.
struct KxPopupMenuRequest
{
    uint32_t size = sizeof(KxPopupMenuRequest);
    uint32_t flags = 0;
    std::string resultText;
    int32_t resultValue = 0;
    int32_t resultIndex = -1;
    int32_t topMenu = 0;
    const KxPopupMenuItem* items = nullptr;
    const KxPopupMenuNode* list = nullptr;
    // Each "label" or "label;image path".
    const std::vector<std::string>* strings = nullptr;
    int32_t firstRow = 0;  // with strings: the row selected at first
    const char* title = nullptr;  // not shown: the layout's title stays
    KxPopupMenuRowFn rowCallback = nullptr;
    void* context1 = nullptr;
    void* context2 = nullptr;
    int64_t resultTapValue = 0;
    int32_t requestId = 0;  // 0: nothing is reported
    IPopupMenu* receiver = nullptr;
};

// Deepest submenu nesting below the top menu; a deeper submenu does not open.
constexpr int32_t kKxMaxPopupMenuDepth = 254;

// A menu shown as a list dialog ("quenvar/gadgets/popupmenu/gui.xml"):
// submenus replace the rows and come back with Left or Escape; row callbacks
// may supply texts, veto or refresh a choice; digits may choose rows. The
// result goes to an IPopupMenu once the dialog has left the screen (it is
// released a moment later). JUCE message thread.
class KxDialog_PopupMenu : public KxDialog, public IPopupSelectorController
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/popupmenu/gui.xml";
    enum : int32_t
    {
        kChosen = 1,
        kDismissed = 0,
        kNoRow = -999,
    };

    // Builds and opens the menu on parent; null when it could not be built.
    static KxDialog_PopupMenu* Show(KxWidget* parent, const KxPopupMenuRequest& request);

    ~KxDialog_PopupMenu() override;

    const char* GetName() const override { return "KxDialog_PopupMenu"; }
    bool OnKey(KxKeyEvent* event) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    void UpdateHostMenu() override;

    // IPopupSelectorController.
    void ChooseIndex(int32_t index) override;
    void Cancel() override;
    void StepInto(int32_t index, int32_t direction) override;
    const char* GetItemText(int32_t index) override;
    int32_t GetCount() override;
    int32_t GetSelectedIndex() override;
    const char* GetTitle() override { return "Select Item"; }
    bool HasItemStyle() override { return false; }
    const char* GetItemStyle(int32_t, uint32_t*, uint32_t*, uint32_t*, int32_t*) override { return ""; }

    // State, for callers and tests.
    const KxPopupMenuRequest& GetResult() const { return m_request; }
    int32_t GetResultCode() const { return m_resultCode; }
    int32_t GetCurrentMenu() const { return m_currentMenu; }
    int32_t GetDepth() const { return static_cast<int32_t>(m_menus.size()) - 1; }
    bool IsFinished() const { return m_finished; }
    KxGadget_List* GetList() const { return m_list; }

private:
    struct Row
    {
        int32_t value = 0;
        bool hasItem = false;
        KxPopupMenuItem item;
    };

    explicit KxDialog_PopupMenu(KxHostSurface* surface) : KxDialog(surface) {}
    bool Init(KxWidget* parent, const KxPopupMenuRequest& request);
    void Fill(int32_t select);
    // side: -1 left half, +1 right half, 0 not tapped.
    void Choose(int32_t side);
    bool EnterSubmenu();
    void Back();
    void Finish(int32_t code);
    void Refresh(int32_t index);
    intptr_t CallRow(Row& row, int32_t code, float tap = 0.0f);
    Row* SelectedItemRow();
    bool FocusOnButtons() const;
    static void OnOkButton(KxGadget* gadget, void* user);
    static void OnCancelButton(KxGadget* gadget, void* user);
    static void OnListNotify(KxGadget* gadget, void* user);

    KxGadget* m_title = nullptr;
    KxGadget* m_ok = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget_List* m_list = nullptr;
    int32_t m_resultCode = kChosen;
    KxPopupMenuRequest m_request;
    std::vector<int32_t> m_menus;  // the menu id per depth
    std::vector<int32_t> m_rowsAt; // the selected row per depth
    int32_t m_currentMenu = 0;
    std::vector<Row> m_rows;
    bool m_digits = false;
    bool m_closesOnBack = true;
    std::vector<KxImage*> m_images;  // held for the string list's rows
    bool m_finished = false;
};

// Replaces the text of every item whose message id is above 0 by the mixer's
// catalogue text for it (IKxMixerServices::GetMessageText); nothing without
// mixer services. The texts live as long as the catalogue.
void KxPopupMenuApplyMessageTexts(KxContext* context, KxPopupMenuItem* items);
void KxPopupMenuApplyMessageTexts(KxContext* context, KxPopupMenuNode* list);
