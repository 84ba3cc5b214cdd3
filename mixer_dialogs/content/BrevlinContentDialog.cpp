/*
 * Builds a cell's content dialog from a stock layout, ties four knobs to the mixer's exchange
 * values, and turns button presses into one closing code or a direct host call. Show runs Build
 * and opens the dialog only when that succeeds. Knob moves write straight through
 * m_request.values, which the mixer also uses, so there is no apply step; the constructor and
 * Build keep snapshots for Cancel instead. Action buttons and Cancel both leave through Close,
 * whose m_closing flag also stops later button, knob and root updates.
 */
#include "mixer_dialogs/content/BrevlinContentDialog.h"

#include <new>

#include "base/KxHostServices.h"
#include "mixer/celldialog/BrevlinGemvaneDialog.h"
#include "mixer_dialogs/content/IBrevlinContentDialogHost.h"
#include "platform/KxLaunch.h"
#include "base/KxSystem.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/KxGadget_Text.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

namespace
{
// Rule kinds that Cancel passes to SetSelectedCellRule; they must match the host's numbering.
constexpr int32_t kScaleRuleKind = 7;
constexpr int32_t kHarmonyRuleKind = 5;

struct ContentDialogButton
{
    const char* name;
    int32_t code;
};
// Each of these closes the dialog with its code. Both lock buttons send the same one, since Build
// leaves only the button that fits the current state visible.
const ContentDialogButton kActionButtons[] = {
    {"okbutton", BrevlinContentDialog::kOk},           {"clearbutton", BrevlinContentDialog::kClear},
    {"contentbutton", BrevlinContentDialog::kChooseContent}, {"lockbutton", BrevlinContentDialog::kToggleLock},
    {"unlockbutton", BrevlinContentDialog::kToggleLock}, {"settingsbutton", BrevlinContentDialog::kAdvanced},
    {"triggerbutton", BrevlinContentDialog::kTrigger},
};

// Knobs in exchange-value order, their labels, step counts and the offset
// between knob and value (the repeat count is the knob plus 1).
struct KnobRow
{
    const char* knob;
    const char* label;
    int32_t steps;
    int32_t offset;
};
const KnobRow kKnobs[4] = {
    {"generativebarslider", "generativebarlabel", 100, 0},
    {"generativerangeslider", "generativerangelabel", 100, 0},
    {"repeatcontrolslider", "repeatcontrollabel", 99, 1},
    {"repeatrangeslider", "repeatrangelabel", 99, 0},
};

// The index is shared with kKnobs, m_knobs and m_labels, so all four must keep one order. Anything
// outside 0 to 2 gives repeatRange.
int32_t* ExchangeValue(BrevlinCellDialogValues* v, int32_t which)
{
    switch (which)
    {
    case 0: return &v->lengthBars;
    case 1: return &v->lengthRangeBars;
    case 2: return &v->repeatBase;
    default: return &v->repeatRange;
    }
}

const char* const kContentDialogHidden[] = {
    "storebutton",  "storetext",    "importbutton",  "importtext",  "riffsbutton",  "riffstext",
    "rootbpmbutton", "rootbpmtext", "savebutton",    "savetext",    "generativenormallabel",
    "fadeincheck",  "fadeoutcheck", "fadeknob",      "fadelabel",   "fadeinlabel",  "fadeinslider",
    "fadeintext",   "fadeoutlabel", "fadeoutslider", "fadeouttext",
};
// The export and fx entries are not in the hidden list above, so they stay in view but disabled;
// the others here are hidden as well.
const char* const kDisabled[] = {
    "exportbutton", "exporttext", "fxbutton",      "fxtext",      "importbutton", "importtext",
    "riffsbutton",  "riffstext",  "rootbpmbutton", "rootbpmtext", "savebutton",   "savetext",
};
// Hidden when the selected cell has no composer; this includes the root value, which Build still
// fills in.
const char* const kComposerControls[] = {
    "gemvaneeditorbutton", "gemvaneeditortext",  "synthbutton", "synthtext", "synthfxbutton", "synthfxtext",
    "gemvaneinlinebutton", "gemvaneinlineeditortext", "rootvalue",
};
}  // namespace

BrevlinContentDialog::BrevlinContentDialog(KxWidget* application, IBrevlinContentDialogHost* host,
                                           const BrevlinCellContentRequest& request)
    : KxDialog(application ? application->GetSurface() : nullptr),
      m_application(application),
      m_host(host),
      m_request(request)
{
    // Taken before Build raises a repeat count below 1, so Cancel gives back the stored number: a
    // stored 0 becomes 1 while open and 0 again after Cancel.
    if (request.values)
        m_opening = *request.values;
}

// Reaches neither the host nor the cell composer dialog: during a quit the
// mixer may already be gone.
BrevlinContentDialog::~BrevlinContentDialog() { PopFromDialogStack(); }

BrevlinContentDialog* BrevlinContentDialog::Show(KxWidget* application, IBrevlinContentDialogHost* host,
                                                 const BrevlinCellContentRequest& request)
{
    if (!application || !application->GetSurface() || !host || !request.values)
        return nullptr;
    auto* dialog = new (std::nothrow) BrevlinContentDialog(application, host, request);
    if (!dialog)
        return nullptr;
    if (!dialog->Build())
    {
        // Marks the dialog as closing before it is released, so Close and Cancel return early and
        // the host gets no report of a dialog that never opened.
        dialog->m_closing = true;
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, application);
    return dialog;
}

bool BrevlinContentDialog::Build()
{
    // Copies the rule before the composer dialog can be opened from here, because that dialog
    // edits the live cell and Cancel needs the earlier values.
    if (const GemvaneRule* rule = m_host->GetSelectedCellRule())
        m_saved.CopyValues(*rule);
    m_hasComposer = m_host->SelectedCellHasComposer();
    if (!KxBuildStockDialog(this, m_application, kLayoutPath, nullptr, 0))
        return false;
    if (KxGadget* text = FindText("titletext"))
        text->SetText(m_request.titleName.GetText());
    HideGadget(m_request.locked ? "lockbutton" : "unlockbutton");
    HideGadget(m_request.locked ? "locktext" : "unlocktext");
    if (m_request.infoLink.IsEmpty())
    {
        HideGadget("infobutton");
        HideGadget("infotext");
    }
    for (const char* name : kDisabled)
        DisableGadget(name);
    for (const char* name : kContentDialogHidden)
        HideGadget(name);
    if (!m_hasComposer)
        for (const char* name : kComposerControls)
            HideGadget(name);
    if (KxGadget* text = FindText("pakname"))
        text->SetText(m_request.pakDisplayName.GetText());

    // A stored value outside a knob's range puts the knob at its end; the
    // value changes only when the knob moves. A repeat count below 1 is 1.
    int32_t* repeat = ExchangeValue(m_request.values, 2);
    if (*repeat < 1)
        *repeat = 1;
    for (int32_t i = 0; i < 4; ++i)
    {
        // A layout may lack a knob or label: the null knob is skipped here, and ShowKnobValue
        // ignores a missing label.
        m_knobs[i] = static_cast<KxGadget_Slider_Base*>(FindSlider(kKnobs[i].knob));
        m_labels[i] = FindText(kKnobs[i].label);
        if (!m_knobs[i])
            continue;
        m_knobs[i]->SetSteps(kKnobs[i].steps);
        // The knob sits at value minus offset: a repeat count of 4 puts it at 3, and
        // OnSliderChanged adds the 1 back.
        m_knobs[i]->SetPosition(*ExchangeValue(m_request.values, i) - kKnobs[i].offset, false);
        ShowKnobValue(i);
    }
    m_content = FindButton("contentbutton");
    if (m_content)
        FocusGadget(m_content);
    UpdateRootValue();
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

const char* BrevlinContentDialog::RootName(const char* mixRoot, int32_t index)
{
    static const char* const kNames[12] = {"A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#"};
    int32_t note = 60;
    if (mixRoot && *mixRoot)
    {
        switch (mixRoot[0])
        {
        case 'A': note = 57; break;
        case 'B': note = 59; break;
        case 'D': note = 62; break;
        case 'E': note = 64; break;
        case 'F': note = 65; break;
        case 'G': note = 67; break;
        default: note = 60; break;
        }
        if (mixRoot[1] == '#')
            ++note;
        else if (mixRoot[1] == 'b')
            --note;
    }
    // The index comes from shared mixes: any value, so the modulo is kept non-negative.
    const int64_t sum = static_cast<int64_t>(note) + index + 183;
    // 183 is 15 octaves plus 3, which lines "A" up with entry 0: 57 + 183 = 240, remainder 0. "Bb"
    // with index 0 gives 58 + 183 = 241, remainder 1, "A#". For a sum of -1, C++ leaves remainder
    // -1, and adding 12 gives 11, "G#". The 64-bit sum keeps extreme indexes from overflowing.
    return kNames[((sum % 12) + 12) % 12];
}

void BrevlinContentDialog::UpdateRootValue()
{
    KxGadget* text = FindText("rootvalue");
    if (!text || m_closing)
        return;
    const GemvaneRule* rule = m_host->GetSelectedCellRule();
    // Without a rule the index is 0, so the mix root itself is shown.
    text->SetText(RootName(m_host->GetMixRootName(), rule ? rule->root : 0));
}

void BrevlinContentDialog::ShowKnobValue(int32_t which)
{
    auto* label = static_cast<KxGadget_Text*>(m_labels[which]);
    KxGadget_Slider_Base* knob = m_knobs[which];
    if (!label || !knob)
        return;
    // Only the length knob reads "Infinite" at 0; a range knob at 0 shows its number.
    if (which == 0 && knob->GetPosition() == 0)
        label->SetText("Infinite");
    else
        label->ShowSliderValue(knob, kKnobs[which].offset);
}

void BrevlinContentDialog::OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value)
{
    // The null test matters because m_knobs may hold nulls, which a null gadget would match. A
    // knob's change is consumed even while closing, but no longer stored, so it cannot overwrite
    // what Cancel put back.
    for (int32_t i = 0; i < 4; ++i)
        if (gadget && gadget == m_knobs[i])
        {
            if (!m_closing)
            {
                *ExchangeValue(m_request.values, i) = value + kKnobs[i].offset;
                ShowKnobValue(i);
            }
            return;
        }
    KxDialog::OnSliderChanged(gadget, parameter, value);
}

void BrevlinContentDialog::Close(int32_t code)
{
    if (m_closing)
        return;
    // Set before the close starts, so a second press or a nested call cannot report twice. The
    // callback captures the host and code by value and not the dialog, so it does not depend on
    // the dialog still existing.
    m_closing = true;
    IBrevlinContentDialogHost* host = m_host;
    KxCloseThenReport(this, [host, code] { host->OnCellContentDialogClosed(code); });
}

void BrevlinContentDialog::Cancel()
{
    if (m_closing)
        return;
    // Everything is restored before Close, because the report sent from there makes the mixer act
    // on these values.
    const GemvaneRule& s = m_saved;
    m_host->SetSelectedCellRule(kScaleRuleKind, s.scaleRule.GetText(), s.scaleRuleOn);
    m_host->SetSelectedCellRule(kHarmonyRuleKind, s.harmonyRule.GetText(), s.harmonyRuleOn);
    m_host->SetCellHarmonizeWithOthers(s.harmonizeWithOthers);
    m_host->SetCellOthersHarmonizeWithMe(s.othersHarmonizeWithMe);
    m_host->SetCellPitchOffset(s.pitchOffset);
    m_host->SetCellRoot(s.root);
    // The mixer writes the exchange values back on every close: they go back first.
    *m_request.values = m_opening;
    Close(kNoAction);
}

BrevlinGemvaneDialog* BrevlinContentDialog::OpenCellComposer()
{
    BrevlinGemvaneDialogRequest request;
    request.contentDialog = this;
    // Reads the live rule and not m_saved, so reopening the composer shows edits made since this
    // dialog opened.
    if (const GemvaneRule* rule = m_host->GetSelectedCellRule())
        request.rule.CopyValues(*rule);
    return BrevlinGemvaneDialog::Show(m_application, m_host, request);
}

void BrevlinContentDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    if (!gadget || m_closing)
    {
        KxDialog::OnButton(gadget, parameter);
        return;
    }
    // Buttons are looked up by name on each press, so no pointers to them need clearing in
    // OnGadgetGone. The gadget is not null here, so a failed lookup cannot match.
    for (const ContentDialogButton& b : kActionButtons)
        if (gadget == FindButton(b.name))
        {
            Close(b.code);
            return;
        }
    // Of the buttons below, only Cancel closes the dialog; the others act on the cell or open
    // something while it stays up.
    if (gadget == FindButton("cancelbutton"))
        Cancel();
    else if (gadget == FindButton("gemvaneeditorbutton"))
        OpenCellComposer();
    else if (gadget == FindButton("gemvaneinlinebutton"))
        m_host->EditCellDocument();
    else if (gadget == FindButton("synthbutton"))
        m_host->EditCellFxms();
    else if (gadget == FindButton("synthfxbutton"))
        m_host->EditCellEffects();
    else if (gadget == FindButton("infobutton"))
    {
        // The link comes from a pak's file: only a web address is handed on.
        if (KxIsSafeWebAddress(m_request.infoLink.GetText()))
            KxLaunchUrlFor(GetContext(), m_request.infoLink.GetText());
    }
    else
        KxDialog::OnButton(gadget, parameter);
}

bool BrevlinContentDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Cancel();
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinContentDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_CANCEL, KX_KEY_SOFTKEY_OK);
}

void BrevlinContentDialog::OnFocusGained()
{
    // The base class runs first, so the focus set below on the content button is the one that
    // remains.
    KxDialog::OnFocusGained();
    KxHostSurface* surface = GetSurface();
    if (m_content && surface && surface->IsWidgetAlive(m_content))
    {
        surface->SetFocus(m_content);
        m_content->Repaint();
    }
}

void BrevlinContentDialog::OnGadgetGone(KxWidget* gadget)
{
    // Drops pointers to a gadget that is going away; ShowKnobValue, OnSliderChanged and
    // OnFocusGained then see null and skip it instead of using a dead object.
    KxDialog::OnGadgetGone(gadget);
    for (int32_t i = 0; i < 4; ++i)
    {
        if (gadget == m_knobs[i])
            m_knobs[i] = nullptr;
        if (gadget == m_labels[i])
            m_labels[i] = nullptr;
    }
    if (gadget == m_content)
        m_content = nullptr;
}
