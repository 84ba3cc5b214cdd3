/*
 * Shows a list of text rows and reports the chosen row's index and text, or -1 and an empty text
 * when nothing was chosen. Create builds a selector without opening it; Show opens it for an
 * IDialogItemSelector, while OpenForDropList first attaches the list gadget that is to receive the
 * choice. Choosing and cancelling both set m_chosen and go through Report, which acts once, takes
 * the dialog off the screen and only then calls the receivers. A row's text may carry a colour and
 * a separate display text, which TextColour and DisplayText extract for the list.
 */
#include "toolkit/dialogs/KxDialog_ItemSelector.h"

#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/dialogs/KxStockDialog.h"

namespace
{
// How a drop-list opens the selector: with the list itself as the one that
// takes the choice, held by the selector until it reports.
bool OpenForDropList(void*, KxGadget_List* list, const std::vector<std::string>& rows, int32_t selected,
                     IDialogItemSelector*, KxWidget* parent, bool showTextEnd)
{
    if (!list || !list->GetSurface()) return false;
    // No receiver is passed, so the choice goes to the drop-list alone.
    KxDialog_ItemSelector* selector = KxDialog_ItemSelector::Create(
        nullptr, 0, list->GetSurface(), parent, rows, selected, showTextEnd, nullptr, nullptr);
    if (!selector) return false;
    selector->SetDropList(list);
    // Create replaces a null parent only in its own copy, so the fallback to the root is repeated
    // here for OpenOn.
    KxWidget* at = parent ? parent : list->GetSurface()->GetRoot();
    KxDialog::OpenOn(selector, at);
    return true;
}
}  // namespace

KxDialog_ItemSelector::KxDialog_ItemSelector(KxHostSurface* surface, IDialogItemSelector* result, int32_t id)
    : KxDialog(surface), m_result(result), m_id(id)
{
}

KxDialog_ItemSelector::~KxDialog_ItemSelector()
{
    PopFromDialogStack();
    // Report moves the reference out of m_dropList, so one is left to release here only when the
    // selector goes without having reported.
    if (m_dropList) m_dropList->Release();
    m_dropList = nullptr;
}

void KxDialog_ItemSelector::InstallDropListHook() { KxGadget_List::SetItemSelectorHook(&OpenForDropList); }

void KxDialog_ItemSelector::SetDropList(KxGadget_List* list)
{
    // The new reference is taken before the old one is dropped: setting the same list twice could
    // otherwise release its last reference in between. A null list just lets go of the current
    // one.
    if (list) list->AddRef();
    if (m_dropList) m_dropList->Release();
    m_dropList = list;
}

KxDialog_ItemSelector* KxDialog_ItemSelector::Show(IDialogItemSelector* result, int32_t id, KxHostSurface* surface,
                                                   KxWidget* parent, const std::vector<std::string>& items,
                                                   int32_t initial, bool showTextEnd, const char* title,
                                                   const char* select)
{
    if (!surface) return nullptr;
    if (!parent) parent = surface->GetRoot();
    if (!parent) return nullptr;
    KxDialog_ItemSelector* selector = Create(result, id, surface, parent, items, initial, showTextEnd, title, select);
    if (!selector) return nullptr;
    OpenOn(selector, parent);
    return selector;
}

KxDialog_ItemSelector* KxDialog_ItemSelector::Create(IDialogItemSelector* result, int32_t id, KxHostSurface* surface,
                                                     KxWidget* parent, const std::vector<std::string>& items,
                                                     int32_t initial, bool showTextEnd, const char* title,
                                                     const char* select)
{
    if (!surface) return nullptr;
    if (!parent) parent = surface->GetRoot();
    KxDialog_ItemSelector* selector = new (std::nothrow) KxDialog_ItemSelector(surface, result, id);
    if (!selector) return nullptr;
    if (!selector->Init(parent, items, initial, showTextEnd, title, select))
    {
        // Marks the selector as done before it is released, so that a Cancel or Choose during
        // teardown cannot report a dialog the caller never received.
        selector->m_reported = true;
        selector->Release();
        return nullptr;
    }
    return selector;
}

bool KxDialog_ItemSelector::Init(KxWidget* parent, const std::vector<std::string>& items, int32_t initial,
                                 bool showTextEnd, const char* title, const char* select)
{
    static const KxLayoutCallback kCallbacks[] = {
        {"cancelbutton", &KxDialog_ItemSelector::OnCancelButton},
        {"itemlist", &KxDialog_ItemSelector::OnListNotification},
        {nullptr, nullptr},
    };
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks, KX_BUILD_SCALE)) return false;

    m_cancelButton = FindButton("cancelbutton");
    m_list = static_cast<KxGadget_List*>(FindList("itemlist"));
    if (!m_list) return false;

    if (title)
        if (KxGadget* text = FindText("titletext"))
        {
            m_title.Assign(title);
            text->SetText(title);
        }

    m_list->SetShowTextEnd(showTextEnd);
    m_list->SetItemCallback(&KxDialog_ItemSelector::DisplayText, this);
    m_list->SetItemColourCallback(&KxDialog_ItemSelector::TextColour, this);
    m_list->SetOption(KxGadget_List::kSetPassEnds, 1);

    m_list->BeginUpdate();
    for (const std::string& item : items) m_list->AddItem(item.c_str(), KxGadget_List::kAppend);
    m_list->EndUpdate();

    // A row equal to select wins over initial, and the first of several equal rows is taken: with
    // rows "a", "b", "b", select "b" and initial 0, row 1 is selected. The comparison is exact,
    // including case. Without a match, or with a null select, initial applies.
    int32_t match = -1;
    if (select)
        for (int32_t i = 0; i < m_list->GetCount() && match < 0; ++i)
        {
            const char* text = m_list->GetItemText(i);
            if (text && std::strcmp(text, select) == 0) match = i;
        }
    m_list->SetSelectedIndex(match >= 0 ? match : initial);

    // An empty list has no row to choose, so the focus goes to the cancel button if the layout has
    // one.
    if (m_list->GetCount() > 0)
        FocusGadget(m_list);
    else if (m_cancelButton)
        FocusGadget(m_cancelButton);

    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

// There is no OK soft key, because a choice is made in the list itself; only Cancel is offered.
void KxDialog_ItemSelector::UpdateHostMenu()
{
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    if (!sound) return;
    KxSoftKeys keys;
    keys.left = "Cancel";
    keys.leftCode = KX_KEY_SOFTKEY_CANCEL;
    sound->SetSoftKeys(this, keys);
}

bool KxDialog_ItemSelector::OnKey(KxKeyEvent* event)
{
    if (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL)
    {
        Cancel();
        return true;
    }
    return KxDialog::OnKey(event);
}

void KxDialog_ItemSelector::OnCancelButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_ItemSelector*>(user)->Cancel();
}

void KxDialog_ItemSelector::OnListNotification(KxGadget* gadget, void* user)
{
    if (!gadget || !user || gadget->GetKind() != KX_KIND_LIST) return;
    // Only a chosen item ends the selector; a moved selection does not.
    if (static_cast<KxGadget_List*>(gadget)->GetLastNotification() == KX_NOTIFY_LIST_CHOSEN)
        static_cast<KxDialog_ItemSelector*>(user)->Choose();
}

void KxDialog_ItemSelector::Choose()
{
    // With no selected row this is -1, and Report then treats the choice as a cancel.
    m_chosen = m_list ? m_list->GetSelectedIndex() : -1;
    Report();
}

void KxDialog_ItemSelector::Cancel()
{
    m_chosen = -1;
    Report();
}

void KxDialog_ItemSelector::ChooseIndex(int32_t index)
{
    // The selection is moved first because Choose reads the index back from the list, and Report
    // takes the text from the same selected row.
    if (m_list) m_list->SetSelectedIndex(index);
    Choose();
}

void KxDialog_ItemSelector::StepInto(int32_t index, int32_t) { ChooseIndex(index); }

const char* KxDialog_ItemSelector::GetItemText(int32_t index) { return m_list ? m_list->GetItemText(index) : nullptr; }
int32_t KxDialog_ItemSelector::GetCount() { return m_list ? m_list->GetCount() : 0; }
int32_t KxDialog_ItemSelector::GetSelectedIndex() { return m_list ? m_list->GetSelectedIndex() : -1; }

const char* KxDialog_ItemSelector::GetItemStyle(int32_t, uint32_t*, uint32_t*, uint32_t*, int32_t*) { return ""; }

void KxDialog_ItemSelector::Report()
{
    if (m_reported) return;
    m_reported = true;
    // Everything needed after closing is copied to locals first, since Close may end this object.
    // From there on no member may be touched. The receivers are called last, so one that opens
    // another dialog finds this one already off the stack.
    IDialogItemSelector* result = m_result;
    const int32_t id = m_id;
    int32_t index = m_chosen;
    std::string text;
    if (index != -1)
    {
        const char* chosen = m_list ? m_list->GetSelectedText() : nullptr;
        if (chosen)
            text = chosen;
        else
            index = -1;  // nothing selected: reported as a cancel
    }
    KxGadget_List* dropList = m_dropList;  // our reference moves to this call
    m_dropList = nullptr;
    KxWidget* parent = GetRealParent();
    PopFromDialogStack();
    if (parent) parent->RemoveChild(this);
    Close(this);
    if (result) result->OnItemSelected(id, index, text.c_str());
    if (dropList)
    {
        // The drop-list may have gone from its dialog meanwhile: it then gets nothing.
        KxHostSurface* surface = dropList->GetSurface();
        if (surface && surface->IsWidgetAlive(dropList)) dropList->OnItemSelected(id, index, text.c_str());
        // Our reference has kept the gadget's memory valid through the liveness check and the
        // call, so it is dropped only now, whether or not the list was told.
        dropList->Release();
    }
}

// ---- Row markup

const char* KxDialog_ItemSelector::DisplayText(KxListPaintInfo* info, void*)
{
    // The shown text is what follows the last ';': "7;c=255;Blue" shows "Blue", "Blue" shows
    // whole, and a text ending in ';' shows as empty. The result points into info->text and lives
    // no longer than that.
    if (!info || !info->text) return nullptr;
    const char* last = std::strrchr(info->text, ';');
    return last ? last + 1 : info->text;
}

bool KxDialog_ItemSelector::ParseColour(const char* text, uint32_t* colour)
{
    if (!text || !colour) return false;
    // The ';' before "c=" is required, so a text that starts with "c=" has no colour. The number
    // runs to the next ';' or to the end: "7;c=0xFF8000;Orange" yields "0xFF8000", which becomes
    // 16744448. On failure *colour is left as it was.
    const char* at = std::strstr(text, ";c=");
    if (!at) return false;
    at += 3;
    const char* end = std::strchr(at, ';');
    const std::string number(at, end ? static_cast<size_t>(end - at) : std::strlen(at));
    // A bare "0x" is too short to count as hex and then fails as decimal at the 'x'. An upper-case
    // "0X" is refused the same way.
    const bool hex = number.size() > 2 && number[0] == '0' && number[1] == 'x';
    const std::string digits = hex ? number.substr(2) : number;
    // Eight hex digits fill 32 bits exactly, and ten decimal digits are enough for 4294967295. The
    // limits also keep the 64-bit value from overflowing in the loop, leading zeros included.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return false;
    uint64_t value = 0;
    for (char c : digits)
    {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    }
    // Ten decimal digits can still exceed 32 bits: 4294967296 is refused here instead of wrapping
    // to 0.
    if (value > 0xFFFFFFFFull) return false;
    *colour = static_cast<uint32_t>(value);
    return true;
}

bool KxDialog_ItemSelector::TextColour(KxListPaintInfo* info, void*, uint32_t* colour)
{
    return info && ParseColour(info->text, colour);
}
