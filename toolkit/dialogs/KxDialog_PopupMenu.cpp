/*
 * Runs a menu as a list dialog, from building its rows to reporting one result. Init loads the
 * layout, and Fill turns the caller's strings, items or list into list rows with a parallel
 * m_rows, which later steps index by the list's selected row. Keys, taps and controller calls lead
 * to Choose, Back or Finish; Choose may open a submenu or ask the row callback first. m_menus and
 * m_rowsAt grow and shrink together, one entry per depth. Finish does its work once, and
 * m_finished then turns later input away.
 */
#include "toolkit/dialogs/KxDialog_PopupMenu.h"

#include <new>

#include "base/KxHostServices.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
constexpr int32_t kPopupMenuChosenNotification = 32050;

// Answers of a row callback that are codes, never texts. The first page is
// never mapped, so small positive answers (1, 2, ...) are codes as well.
bool IsTextAnswer(intptr_t answer) { return answer < -1024 || answer >= 4096; }
}  // namespace

KxDialog_PopupMenu* KxDialog_PopupMenu::Show(KxWidget* parent, const KxPopupMenuRequest& request)
{
    return KxOpenStockDialog<KxDialog_PopupMenu>(
        parent, [](KxHostSurface* surface) { return new (std::nothrow) KxDialog_PopupMenu(surface); },
        [&](KxDialog_PopupMenu* menu) { return menu->Init(parent, request); });
}

bool KxDialog_PopupMenu::Init(KxWidget* parent, const KxPopupMenuRequest& request)
{
    m_digits = (request.flags & KX_POPUP_DIGITS) != 0;
    m_closesOnBack = (request.flags & KX_POPUP_MODAL) == 0;
    m_resultCode = kChosen;
    // This copies the pointers to items and list, not what they point to. Fill reads them again
    // for each submenu, return and refresh, so the caller must keep them alive while the menu is
    // open.
    m_request = request;
    m_request.size = sizeof(KxPopupMenuRequest);

    static const KxLayoutCallback kCallbacks[] = {
        {"okbutton", &KxDialog_PopupMenu::OnOkButton},
        {"cancelbutton", &KxDialog_PopupMenu::OnCancelButton},
        {"filelist", &KxDialog_PopupMenu::OnListNotify},
        {nullptr, nullptr},
    };
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks)) return false;

    m_title = FindText("titletext");
    m_ok = FindButton("okbutton");
    m_cancel = FindButton("cancelbutton");
    m_list = static_cast<KxGadget_List*>(FindList("filelist"));
    if (!m_list) return false;
    m_list->SetOption(KxGadget_List::kSetWrap, 1);
    if (m_digits)
    {
        m_list->SetOption(KxGadget_List::kSetFiveIgnored, 1);
        m_list->SetOption(KxGadget_List::kSetNumbered, 1);
    }
    FocusGadget(m_list);

    m_currentMenu = m_request.topMenu;
    // One entry means depth 0, the top menu; Back relies on this entry staying in place.
    m_menus.assign(1, m_currentMenu);
    m_rowsAt.assign(1, 0);
    Fill(m_request.strings ? m_request.firstRow : 0);

    // Reached only after a successful set-up; when Init fails earlier, the destructor's pop finds
    // nothing to undo.
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

KxDialog_PopupMenu::~KxDialog_PopupMenu()
{
    PopFromDialogStack();
    for (KxImage* image : m_images)
        if (image) image->Release();
}

void KxDialog_PopupMenu::UpdateHostMenu() { KxSetOkCancelSoftKeys(this); }

// The callback gets the address of the row's own item and may change it. The result is 0 without a
// callback, yet a callback's 0 dismisses the menu for codes 2 and 4, so code that acts on the
// answer must check rowCallback first.
intptr_t KxDialog_PopupMenu::CallRow(Row& row, int32_t code, float tap)
{
    if (!m_request.rowCallback) return 0;
    KxPopupMenuRowCall call;
    call.dialog = this;
    call.item = &row.item;
    call.code = code;
    call.context1 = m_request.context1;
    call.context2 = m_request.context2;
    call.tapPosition = tap;
    return m_request.rowCallback(&call);
}

// Rebuilds the whole list for m_currentMenu and then selects the given row. Pointers into m_rows,
// such as those from SelectedItemRow, are invalid afterwards.
void KxDialog_PopupMenu::Fill(int32_t select)
{
    m_list->BeginUpdate();
    m_list->Clear();
    m_rows.clear();
    for (KxImage* image : m_images)
        if (image) image->Release();
    m_images.clear();

    if (m_request.strings)
    {
        KxGuiAdaptor* adaptor = GetSurface() ? GetSurface()->GetGuiAdaptor() : nullptr;
        for (const std::string& text : *m_request.strings)
        {
            if (static_cast<int32_t>(m_rows.size()) >= kKxMaxListRows) break;
            // Only the first ';' splits: "Play;img/play.png" gives the label "Play" and the image
            // path "img/play.png". If no image comes back, the label is added alone.
            const size_t cut = text.find(';');
            int32_t index;
            if (cut == std::string::npos)
                index = m_list->AddItem(text.c_str(), KxGadget_List::kAppend);
            else
            {
                KxImage* image = nullptr;
                if (adaptor) adaptor->ReplaceImage(text.substr(cut + 1).c_str(), &image, false);
                if (image) m_images.push_back(image);
                const std::string label = text.substr(0, cut);
                index = image ? m_list->AddItemWithImage(label.c_str(), image, KxGadget_List::kAppend)
                              : m_list->AddItem(label.c_str(), KxGadget_List::kAppend);
            }
            // String rows get an empty Row with hasItem false, which keeps the indices aligned but
            // gives them no submenu, no callback and a reported value of 0.
            if (index >= 0) m_rows.emplace_back();
        }
    }
    else
    {
        // The caller's sources are walked at most kKxMaxListRows steps, so a
        // list without its end marker (or a cycle) cannot hang the dialog.
        const KxPopupMenuItem* item = m_request.items;
        const KxPopupMenuNode* node = item ? nullptr : m_request.list;
        for (int32_t steps = 0; steps < kKxMaxListRows; ++steps)
        {
            const KxPopupMenuItem* current = item ? item : node ? &node->item : nullptr;
            if (!current || current->menuId == -1) break;
            // The source advances before the filters below, so a skipped entry cannot be read
            // again. Entries of other menus and hidden ones also use up steps.
            if (item)
                ++item;
            else
                node = node->next;
            if (current->menuId != m_currentMenu || (current->flags & KX_POPUP_ITEM_HIDDEN)) continue;

            Row row;
            row.item = *current;
            // Taken before the callback runs, so a value it writes into the item changes neither
            // the submenu opened nor the result.
            row.value = current->value;
            row.hasItem = true;
            const char* text = row.item.text ? row.item.text : row.item.text2;
            if (!text && m_request.rowCallback)
            {
                const intptr_t answer = CallRow(row, 1);
                // A text2 filled in by the callback wins over its answer, and the answer is used
                // only when it can be a pointer. A row left without text is not listed.
                if (row.item.text2)
                    text = row.item.text2;
                else if (IsTextAnswer(answer))
                    text = reinterpret_cast<const char*>(answer);
            }
            if (!text) continue;
            const int32_t index = m_list->AddItem(text, KxGadget_List::kAppend);
            if (index < 0) continue;
            // The flag is read from the row's copy, so a callback can set it too. The last flagged
            // row wins over the index passed in.
            if (row.item.flags & KX_POPUP_ITEM_SELECT) select = index;
            // Added only after the list accepted the row; otherwise every later row would report
            // the value of its neighbour.
            m_rows.push_back(row);
        }
    }
    if (select >= 0 && select < m_list->GetCount()) m_list->SetSelectedIndex(select);
    m_list->EndUpdate();
    Repaint();
}

// Null means no selection or a string row, so callers treat both as having nothing to open or ask
// about.
KxDialog_PopupMenu::Row* KxDialog_PopupMenu::SelectedItemRow()
{
    const int32_t index = m_list ? m_list->GetSelectedIndex() : -1;
    if (index < 0 || index >= static_cast<int32_t>(m_rows.size())) return nullptr;
    return m_rows[index].hasItem ? &m_rows[index] : nullptr;
}

// True means the choice has been dealt with, which includes a refused submenu, so Choose stops
// there. A row value of -7 opens menu 7; 0 and above are ordinary values.
bool KxDialog_PopupMenu::EnterSubmenu()
{
    Row* row = SelectedItemRow();
    if (!row || row->value >= 0) return false;
    // Deeper nesting is refused (the menu stays where it is); so is a value
    // whose negation has no 32-bit menu id.
    if (GetDepth() >= kKxMaxPopupMenuDepth || row->value == INT32_MIN) return true;
    const int32_t menu = -row->value;
    // The row is remembered before Fill clears the list, so that Back can select it again.
    m_rowsAt.back() = m_list->GetSelectedIndex();
    m_menus.push_back(menu);
    m_rowsAt.push_back(0);
    m_currentMenu = menu;
    Fill(0);
    return true;
}

// Asks the callback about the row once more, then rebuilds from the caller's source. Changes made
// only to the row's copy are lost in the rebuild.
void KxDialog_PopupMenu::Refresh(int32_t index)
{
    if (index >= 0 && index < static_cast<int32_t>(m_rows.size()) && m_rows[index].hasItem)
        CallRow(m_rows[index], 1);
    Fill(index);
}

void KxDialog_PopupMenu::Choose(int32_t side)
{
    if (m_finished) return;
    if (EnterSubmenu()) return;
    Row* row = SelectedItemRow();
    if (row && m_request.rowCallback)
    {
        // The bits add up: a tap on the right half gives 8 + 4 + 0x10 = 28, one on the left half
        // 26, and a choice by key plain 8.
        int32_t code = 8;
        if (side < 0) code += 2;
        if (side > 0) code += 4;
        float tap = 0.0f;
        if (side != 0 && m_list->WasTapped())
        {
            code += 0x10;
            tap = m_list->GetTapFraction();
        }
        // Kept from before the call, since the callback may move the selection.
        const int32_t index = m_list->GetSelectedIndex();
        const intptr_t answer = CallRow(*row, code, tap);
        if (m_finished) return;  // the callback dismissed the menu itself
        // Answer 1 keeps the menu open and 2 refreshes it; any other answer, 0 included, accepts
        // the choice.
        if (answer == 1) return;
        if (answer == 2)
        {
            Refresh(index);
            return;
        }
    }
    Finish(kChosen);
}

void KxDialog_PopupMenu::Back()
{
    if (GetDepth() > 0)
    {
        // Both stacks drop the submenu's entry first, so back() then gives the parent menu and the
        // row it was left on.
        m_menus.pop_back();
        m_rowsAt.pop_back();
        m_currentMenu = m_menus.back();
        Fill(m_rowsAt.back());
        return;
    }
    // At the top, a menu opened with KX_POPUP_MODAL stays open and nothing is reported.
    if (m_closesOnBack) Finish(kDismissed);
}

void KxDialog_PopupMenu::Finish(int32_t code)
{
    if (m_finished) return;
    m_finished = true;
    m_resultCode = code;
    m_request.resultTapValue = m_list ? m_list->GetTapValue() : 0;
    const int32_t index = m_list ? m_list->GetSelectedIndex() : -1;
    const char* text = m_list ? m_list->GetItemText(index) : nullptr;
    // With no row selected the code becomes kNoRow, even for a dismissal. A dismissed menu with a
    // selection still reports that row, so receivers must check the code before using the index or
    // value.
    if (index < 0)
    {
        m_request.resultText.clear();
        m_resultCode = kNoRow;
    }
    else
        m_request.resultText = text ? text : "";
    m_request.resultIndex = index;
    m_request.resultValue =
        index >= 0 && index < static_cast<int32_t>(m_rows.size()) && m_rows[index].hasItem ? m_rows[index].value : 0;

    // The result fields are filled before this call and still read after it, which works because
    // the release is deferred. Calling the receiver last lets it open another dialog without this
    // one on the stack.
    KxHideAndReleaseLater(this);

    if (m_request.requestId != 0 && m_request.receiver)
        m_request.receiver->OnPopupMenuResult(m_resultCode, m_request.resultIndex, m_request.resultValue,
                                              m_request.resultText.c_str(), m_request.requestId);
}

bool KxDialog_PopupMenu::FocusOnButtons() const
{
    KxWidget* focus = GetSurface() ? GetSurface()->GetFocus() : nullptr;
    return focus && (focus == m_ok || focus == m_cancel);
}

bool KxDialog_PopupMenu::OnKey(KxKeyEvent* event)
{
    if (m_finished) return true;
    const int32_t code = event->code;
    // Must come before the test against '0', because '*' is 42 and '0' is 48. It closes the menu
    // from any depth, modal or not.
    if (code == '*' || code == KX_KEY_STAR)
    {
        Finish(kDismissed);
        return true;
    }
    if (code < '0') return KxDialog::OnKey(event);
    if (code <= '9')
    {
        if (m_digits)
        {
            // '1' gives row 0, '7' row 6 and '0' row 9. A digit past the last row goes to the base
            // dialog.
            const int32_t row = code == '0' ? 9 : code - '1';
            if (row < m_list->GetCount())
            {
                m_list->SetSelectedIndex(row);
                Choose(0);
                return true;
            }
        }
        return KxDialog::OnKey(event);
    }
    switch (code)
    {
    case KX_KEY_RIGHT:
    {
        Row* row = FocusOnButtons() ? nullptr : SelectedItemRow();
        if (!row) return KxDialog::OnKey(event);
        if (row->value < 0)
        {
            EnterSubmenu();
            return true;
        }
        if (!m_request.rowCallback) return KxDialog::OnKey(event);
        const int32_t index = m_list->GetSelectedIndex();
        const intptr_t answer = CallRow(*row, 4);
        if (m_finished) return true;
        // Unlike in Choose, answer 0 dismisses the menu here. Answers other than 0 and 2 pass the
        // key to the base dialog.
        if (answer == 0)
            Finish(kDismissed);
        else if (answer == 2)
            Refresh(index);
        else
            return KxDialog::OnKey(event);
        return true;
    }
    case KX_KEY_LEFT:
    {
        if (FocusOnButtons()) return KxDialog::OnKey(event);
        Row* row = SelectedItemRow();
        if (row && m_request.rowCallback)
        {
            const int32_t index = m_list->GetSelectedIndex();
            const intptr_t answer = CallRow(*row, 2);
            if (m_finished) return true;
            if (answer == 0)
            {
                Finish(kDismissed);
                return true;
            }
            if (answer == 2)
            {
                Refresh(index);
                return true;
            }
        }
        // Reached without a callback, without an item row, or when the answer was neither 0 nor 2;
        // Left then acts like Escape.
        Back();
        return true;
    }
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: Back(); return true;
    case KX_KEY_SOFTKEY_OK: Choose(0); return true;
    default: return KxDialog::OnKey(event);
    }
}

bool KxDialog_PopupMenu::OnMouseDown(KxMouseEvent* event)
{
    if (m_finished || !m_list) return true;
    const KxPoint origin = GetAbsolutePosition();
    const int32_t x = event->x - origin.x;
    const int32_t y = event->y - origin.y;
    const KxPoint at = m_list->GetAbsolutePosition();
    // Compared in absolute coordinates with the far edges excluded: a list at x = 10 with width
    // 100 covers 10 to 109.
    const bool inList = event->x >= at.x && event->x < at.x + m_list->GetWidth() && event->y >= at.y
                        && event->y < at.y + m_list->GetHeight();
    if (inList || x == 0 || y == 0 || !m_closesOnBack) return true;
    m_currentMenu = m_request.topMenu;
    Finish(kDismissed);
    return true;
}

void KxDialog_PopupMenu::ChooseIndex(int32_t index)
{
    if (m_finished || !m_list) return;
    m_list->SetSelectedIndex(index);
    Choose(0);
}

void KxDialog_PopupMenu::Cancel() { Finish(kDismissed); }

// Sends a made-up key through OnKey so that submenus and callbacks behave as for a real one;
// direction 0 counts as Right. If a button has the focus, the key goes to the base dialog instead.
void KxDialog_PopupMenu::StepInto(int32_t index, int32_t direction)
{
    if (m_finished || !m_list) return;
    m_list->SetSelectedIndex(index);
    KxKeyEvent key;
    key.code = direction >= 0 ? KX_KEY_RIGHT : KX_KEY_LEFT;
    OnKey(&key);
}

const char* KxDialog_PopupMenu::GetItemText(int32_t index) { return m_list ? m_list->GetItemText(index) : nullptr; }
int32_t KxDialog_PopupMenu::GetCount() { return m_list ? m_list->GetCount() : 0; }
int32_t KxDialog_PopupMenu::GetSelectedIndex() { return m_list ? m_list->GetSelectedIndex() : -1; }

void KxDialog_PopupMenu::OnOkButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_PopupMenu*>(user)->Finish(kChosen);
}

void KxDialog_PopupMenu::OnCancelButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_PopupMenu*>(user)->Finish(kDismissed);
}

void KxDialog_PopupMenu::OnListNotify(KxGadget* gadget, void* user)
{
    auto* menu = static_cast<KxDialog_PopupMenu*>(user);
    auto* list = static_cast<KxGadget_List*>(gadget);
    if (!menu || !list || list != menu->m_list) return;
    // Other notifications, such as a mere change of selection, must not choose the row.
    if (list->GetLastNotification() != kPopupMenuChosenNotification) return;
    menu->Choose(list->WasTapped() ? list->GetTapSide() : 0);
}

// Changes the caller's array in place, so call it before Show, whose first Fill already reads the
// texts. Items with a message id of 0 or less keep their text.
void KxPopupMenuApplyMessageTexts(KxContext* context, KxPopupMenuItem* items)
{
    IKxMixerServices* mixer = KxGetMixerServices(context);
    if (!mixer || !items) return;
    for (int32_t i = 0; i < kKxMaxListRows && items[i].menuId != -1; ++i)
        if (items[i].messageId > 0) items[i].text = mixer->GetMessageText(items[i].messageId);
}

void KxPopupMenuApplyMessageTexts(KxContext* context, KxPopupMenuNode* list)
{
    IKxMixerServices* mixer = KxGetMixerServices(context);
    if (!mixer) return;
    for (int32_t i = 0; list && i < kKxMaxListRows && list->item.menuId != -1; ++i, list = list->next)
        if (list->item.messageId > 0) list->item.text = mixer->GetMessageText(list->item.messageId);
}
