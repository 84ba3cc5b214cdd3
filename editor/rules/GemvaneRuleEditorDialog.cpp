/*
 * Builds the dialog from its layout, fills the list from the preset tables and puts a rule editor
 * gadget where the layout's placeholder text stands. A chosen row comes in through OnListNotify
 * and a stroke through OnRuleParameterChanged; both change the pair m_index and m_text and hand it
 * to the observer through NotifyResult. Cancel restores the pair the dialog was opened with and
 * reports that instead. Accept and Cancel both end in Close, whose m_closing flag makes later
 * choices and strokes do nothing.
 */
#include "editor/rules/GemvaneRuleEditorDialog.h"

#include <new>

#include "base/KxHostServices.h"
#include "editor/gadgets/KxGadget_GemvaneRuleEditor.h"
#include "editor/rules/GemvaneRulePresets.h"
#include "editor/rules/IGemvaneRuleEditorParameterChanged_Observer.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/KxGadget_Text.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
// The table a kind reads: a kind other than 5-8 reads the scale rules.
int32_t RuleEditorTableKind(int32_t kind) { return kind >= 5 && kind <= 8 ? kind : 7; }

// Null for a kind without a title, in which case Build leaves the layout's own title text alone.
const char* RuleEditorTitle(int32_t kind)
{
    switch (kind)
    {
    case 5: return "Harmony Rules";
    case 6: return "Frequency Jump Rules";
    case 7: return "Scale Rules";
    case 8: return "Rhythm Rules";
    default: return nullptr;
    }
}
}  // namespace

// The request's index and text are kept twice: m_index and m_text follow the user, the initial
// pair stays untouched so that Cancel can put it back.
GemvaneRuleEditorDialog::GemvaneRuleEditorDialog(KxWidget* parent, const RuleEditRequest& request)
    : KxDialog(parent ? parent->GetSurface() : nullptr),
      m_parent(parent),
      m_kind(request.kind),
      m_initialIndex(request.index),
      m_initialText(request.text),
      m_observer(request.observer),
      m_index(request.index),
      m_text(request.text)
{
}

GemvaneRuleEditorDialog* GemvaneRuleEditorDialog::Show(KxWidget* parent, const RuleEditRequest& request)
{
    if (!parent || !parent->GetSurface()) return nullptr;
    auto* dialog = new (std::nothrow) GemvaneRuleEditorDialog(parent, request);
    if (!dialog) return nullptr;
    if (!dialog->Build())
    {
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, parent);
    return dialog;
}

bool GemvaneRuleEditorDialog::Build()
{
    if (!KxBuildStockDialog(this, m_parent, kLayoutPath, nullptr, 0)) return false;
    m_ok = FindButton("okbutton");
    m_cancel = FindButton("cancelbutton");
    m_list = static_cast<KxGadget_List*>(FindList("ruleslist"));
    m_placeholder = FindText("ruleeditorgadget");
    m_title = FindText("titletext");
    // The list and the placeholder are used below without a check, so both are required. The
    // buttons and the title may be absent.
    if (!m_list || !m_placeholder) return false;

    if (const char* title = RuleEditorTitle(m_kind))
        if (m_title) m_title->SetText(title);

    const int32_t table = RuleEditorTableKind(m_kind);
    m_list->BeginUpdate();
    // The row count is not known here, so the loop ends on the first name that does not lead back
    // to its own row. For harmony, row 3 reads "Unknown", the lookup gives -1 and the list stays
    // at three entries. This needs unique names within a table: a repeated name would lead back to
    // the earlier row and cut the list short.
    for (int32_t i = 0; GemvaneRulePresetIndexByName(table, GemvaneRulePresetName(table, i)) == i; ++i)
        m_list->AddItem(GemvaneRulePresetName(table, i), KxGadget_List::kAppend);
    m_list->EndUpdate();

    m_placeholder->Hide();
    KxGadgetParams_GemvaneRuleEditor p;
    p.parent = this;
    // Row 1 has no weights in the table, so its text comes from the request.
    p.text = m_index == 1 ? m_text.GetText() : GemvaneRulePresetValues(table, m_index);
    p.colourFlags = KX_GADGET_C1;
    p.colour = static_cast<uint32_t>(m_placeholder->Query(KxGadget_Text::kQueryTextColour));
    p.x = m_placeholder->GetPosition().x;
    p.y = m_placeholder->GetPosition().y;
    p.width = m_placeholder->GetWidth();
    p.height = m_placeholder->GetHeight();
    p.fontSize = m_placeholder->Query(KxGadget_Text::kQueryFontSize);
    p.ruleKind = m_kind;
    m_ruleGadget = KxGadget_GemvaneRuleEditor::Create(GetSurface(), &p);
    if (!m_ruleGadget) return false;
    // The dialog's tree owns the gadget; it rescales with the placeholder.
    RegisterGadget(m_ruleGadget);

    m_list->SetSelectedIndex(m_index);
    m_ruleGadget->SetObserver(this);
    m_ruleGadget->SetVisible(m_index != 0);

    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

void GemvaneRuleEditorDialog::NotifyResult()
{
    if (m_observer) m_observer->OnRuleEditorParameterChanged(m_kind, m_text, m_index);
}

void GemvaneRuleEditorDialog::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    if (code != KX_NOTIFY_LIST_CHOSEN || !gadget || gadget != m_list || m_closing) return;
    if (m_list->GetSelectedIndex() == 0)
    {
        // m_text is kept, so a later choice of "Custom" finds it again: after "Major" and then
        // "Use Cell Rules", "Custom" starts from the weights of "Major".
        m_index = 0;
        if (m_ruleGadget) m_ruleGadget->Hide();
        NotifyResult();
        return;
    }
    const int32_t table = RuleEditorTableKind(m_kind);
    // The row is looked up by its text, and a text the table does not hold gives -1 and changes
    // nothing.
    const int32_t row = GemvaneRulePresetIndexByName(table, m_list->GetSelectedText());
    if (row < 0) return;
    m_index = row;
    if (m_ruleGadget) m_ruleGadget->Show();
    if (row == 1)
    {
        // An existing custom text stays as drawn; the gadget's bars are the
        // starting point, reported with the first stroke.
        if (m_text.GetLength() > 0) return;
        // With no custom text yet, "Custom" starts from the "Default" weights in row 2, while the
        // reported index is still 1.
        m_text.Assign(GemvaneRulePresetValues(table, 2));
    }
    else
    {
        m_text.Assign(GemvaneRulePresetValues(table, row));
    }
    NotifyResult();
    if (m_ruleGadget) m_ruleGadget->SetText(m_text.GetText());
}

void GemvaneRuleEditorDialog::OnRuleParameterChanged(const KxString& text)
{
    if (m_closing) return;
    m_text = text;
    m_index = 1;
    if (m_list) m_list->SetSelectedIndex(1);
    NotifyResult();
}

void GemvaneRuleEditorDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    // The null test matters: m_ok and m_cancel may be null themselves, and a null gadget would
    // then match them.
    if (gadget && gadget == m_ok)
        Accept();
    else if (gadget && gadget == m_cancel)
        Cancel();
    else
        KxDialog::OnButton(gadget, parameter);
}

bool GemvaneRuleEditorDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_OK ||
                  event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Accept();
        return true;
    }
    return KxDialog::OnKey(event);
}

void GemvaneRuleEditorDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_OK, KX_KEY_SOFTKEY_OK);
}

// Drops the pointer to a gadget that is going away, so that the null tests in the handlers hold.
void GemvaneRuleEditorDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    if (gadget == m_ok) m_ok = nullptr;
    if (gadget == m_cancel) m_cancel = nullptr;
    if (gadget == m_list) m_list = nullptr;
    if (gadget == m_placeholder) m_placeholder = nullptr;
    if (gadget == m_ruleGadget) m_ruleGadget = nullptr;
    if (gadget == m_title) m_title = nullptr;
}

void GemvaneRuleEditorDialog::Accept() { Close(); }

void GemvaneRuleEditorDialog::Cancel()
{
    // Close has the same guard, but without this one a Cancel after OK would report the opening
    // values over the accepted ones.
    if (m_closing) return;
    m_index = m_initialIndex;
    m_text = m_initialText;
    NotifyResult();
    Close();
}

void GemvaneRuleEditorDialog::Close()
{
    if (m_closing) return;
    // Set before the hide, because the release comes later and events can still arrive until then.
    m_closing = true;
    KxHideAndReleaseLater(this);
}
