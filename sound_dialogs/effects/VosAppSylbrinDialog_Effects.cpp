/*
 * Keeps every effect network as a text in m_slots, slot 0 for the global one and slot n for line n
 * - 1. Editor reports and imports change slots, after which ApplyEffects writes the whole array as
 * one text for the synthesizer and the opener. While an editor is open its text may be newer than
 * the slot, so TakeNetworkText copies it back into the slot named by m_editedSlot. Clearing is
 * asked first: a question object carries the answer back to OnQuestionAnswer, and m_questions lets
 * the panel or the question go first without leaving a dangling pointer.
 */
#include "sound_dialogs/effects/VosAppSylbrinDialog_Effects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "base/KxMemory.h"
#include "platform/KxClipboard.h"
#include "sound/VosContext.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/effects/VosSylbrinPanelStream.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "synth/documents/VosSoftSynthSink.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"

namespace effectspanel
{
VosAppSylbrinDialog_Effects* Panel(void* p)
{
    // BeginOpen registers the panel as a VosSylbrinLinePanel pointer, so the void pointer has to
    // go back through that base before the downcast. The downcast holds because these handlers are
    // registered only by this class.
    return static_cast<VosAppSylbrinDialog_Effects*>(VosSylbrinLinePanel::FromUser(p));
}
}  // namespace effectspanel

VosAppSylbrinDialog_Effects::VosAppSylbrinDialog_Effects(KxHostSurface* surface)
    : VosSylbrinLinePanel(surface, {kVosPanelKeyEffectsController, kVosPanelKeyEffectsInput,
                                    "The clipboard does not hold valid FX data."})
{
}

VosAppSylbrinDialog_Effects::~VosAppSylbrinDialog_Effects()
{
    // A question may still be waiting for its answer. Without this, its later answer or destructor
    // would call into a destroyed panel. ForgetPanel does not touch m_questions, so the loop is
    // not disturbed, and the questions themselves are not deleted here.
    for (VosSylbrinPanelQuestion* q : m_questions) q->ForgetPanel();
    m_questions.clear();
    // This has to happen in this destructor and not in the base one: closing calls the virtual
    // TakeNetworkText, which writes to m_slots, and neither is available once this class's part is
    // gone.
    CloseNetworkEditor();
    // A bare line number, without kVosPanelMuteBit, is the unmute form of the value. A panel whose
    // Open failed has muted nothing and skips this.
    if (m_opened && StreamNode())
        for (int32_t line = 0; line < kVosPanelLineCount; ++line) Send(kVosPanelKeyMute, line);
    PopFromDialogStack();
}

VosAppSylbrinDialog* VosAppSylbrinDialog_Effects::Make(KxHostSurface* surface, int32_t)
{
    // Gives null when memory runs out instead of throwing, so the caller has to test the result.
    return new (std::nothrow) VosAppSylbrinDialog_Effects(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Effects::Handlers()
{
    // The table is static because its address is handed out, and the null pair marks its end. The
    // OK, Cancel, import and export handlers are those of the base class.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &OnOkButton},
        {"cancelbutton", &OnCancelButton},
        {"linelist", &OnLineList},
        {"globaluseeffectcheckbox", &OnGlobalUse},
        {"lineuseeffectcheckbox", &OnLineUse},
        {"linemutecheckbox", &OnLineMute},
        {"globaleditbutton", &OnGlobalEdit},
        {"lineeditbutton", &OnLineEdit},
        {"importbutton", &OnImportButton},
        {"exportbutton", &OnExportButton},
        {"clearallbutton", &OnClearAllButton},
        {nullptr, nullptr},
    };
    return kHandlers;
}

bool VosAppSylbrinDialog_Effects::Open(KxWidget* parent, void* model, const void* openRecord)
{
    if (!BeginOpen(parent, model, openRecord, kLayoutPath, Handlers())) return false;
    m_g.globalUse = FindCheckbox("globaluseeffectcheckbox");
    m_g.lineUse = FindCheckbox("lineuseeffectcheckbox");
    m_g.lineMute = FindCheckbox("linemutecheckbox");
    m_editedSlot = 0;
    for (std::string& slot : m_slots) slot.clear();
    // A malformed opening text is not applied, so the synthesizer keeps playing what it had and
    // the opener gets no onChange.
    if (ReadEffectsText(m_openingText.c_str(), static_cast<int32_t>(m_openingText.size())) != kVosPanelTextMalformed)
        ApplyEffects();
    Refresh();
    FinishOpen();
    return true;
}

// ---- Sending

bool VosAppSylbrinDialog_Effects::Send(int32_t key, intptr_t value) { return VosPanelSend(StreamNode(), key, value); }

bool VosAppSylbrinDialog_Effects::SendRecord(int32_t key, VosSoftSynthLineRecord* record)
{
    return VosPanelSendRecord(StreamNode(), key, record);
}

// Sends all networks as one text, whichever slot changed. The record only points into the local
// string, which therefore has to live until the send and the callback have returned. The opener is
// told even if there is no stream node, and gets the same text for both text arguments.
void VosAppSylbrinDialog_Effects::ApplyEffects()
{
    const std::string text = WriteEffectsText();
    VosSoftSynthLineRecord record{};
    record.text = text.c_str();
    record.textLength = static_cast<int32_t>(text.size());
    SendRecord(kVosPanelKeyEffects, &record);
    if (m_open.onChange)
        m_open.onChange(m_open.userData, AsDialogArgument(), m_open.callerValue, text.c_str(), text.c_str());
}

// ---- Texts

int32_t VosAppSylbrinDialog_Effects::ReadEffectsText(const char* text, int32_t length)
{
    return VosReadEffectsText(text, length, m_model ? m_model->soundContext : nullptr, m_slots);
}

// Stores a network text whole or not at all: a null text, one over the cap or a failed allocation
// leaves the slot empty, never cut short. A slot number out of range is ignored.
void VosAppSylbrinDialog_Effects::SetSlot(int32_t slot, const char* text, size_t length)
{
    if (slot < 0 || slot >= kVosEffectsSlotCount) return;
    if (!text) length = 0;
    if (length > static_cast<size_t>(kVosSylbrinMaxPanelTextBytes)) length = 0;
    try
    {
        m_slots[slot].assign(text ? text : "", length);
    }
    catch (const std::bad_alloc&)
    {
        // A failed assign keeps the old text, so the slot is cleared to give the same result as an
        // oversized text.
        m_slots[slot].clear();
    }
}

void VosAppSylbrinDialog_Effects::ApplyAndShow()
{
    ApplyEffects();
    Refresh();
}

// ---- Lines

std::string VosAppSylbrinDialog_Effects::LineItem(int32_t line, bool withActivity) const
{
    return VosPanelLineItem(withActivity ? &m_activity : nullptr, line, m_slots[line + 1].empty() ? nullptr : "fx");
}

void VosAppSylbrinDialog_Effects::Refresh()
{
    CloseNetworkEditor();
    VosGadget::SetChecked(m_g.globalUse, !m_slots[0].empty());
    RebuildLineList();
    SelectLine();
}

void VosAppSylbrinDialog_Effects::RebuildLineList()
{
    VosGadget::Clear(m_common.lines);
    for (int32_t line = 0; line < kVosPanelLineCount; ++line)
        VosGadget::AddItem(m_common.lines, LineItem(line, false).c_str());
    // The synthesizer keeps its mute state; only the display forgets it.
    std::fill(std::begin(m_mute), std::end(m_mute), 0u);
    // The selection returns to the first line here, but m_line and the line's boxes follow only
    // when SelectLine runs.
    VosGadget::Select(m_common.lines, 0);
}

void VosAppSylbrinDialog_Effects::SelectLine()
{
    // Closing stores the editor's text in its slot, so the use box set below reflects the edited
    // network.
    CloseNetworkEditor();
    // The line is found from the number that starts the item's text, not from the list position:
    // "5 (in use)" gives m_line 4 and slot 5. Without a usable number the current line stays,
    // which keeps m_line a valid index.
    const int32_t number = VosPanelLeadingNumber(VosGadget::GetSelectedText(m_common.lines));
    if (number < 1 || number > kVosPanelLineCount) return;
    m_line = number - 1;
    VosGadget::SetChecked(m_g.lineUse, !m_slots[m_line + 1].empty());
    VosGadget::SetChecked(m_g.lineMute, m_mute[m_line] != 0);
}

void VosAppSylbrinDialog_Effects::ShowLineInUse()
{
    char text[32];
    // The number has to come first, because SelectLine reads it back from this text.
    std::snprintf(text, sizeof text, m_mute[m_line] ? "%d" : "%d (in use)", m_line + 1);
    if (KxGadget_List* list = VosGadget::AsList(m_common.lines))
    {
        list->SetItemText(m_line, text);
        list->Repaint();
    }
    VosGadget::SetChecked(m_g.lineMute, m_mute[m_line] != 0);
}

// ---- The network editor

void VosAppSylbrinDialog_Effects::EditSlot(int32_t slot)
{
    if (slot < 0 || slot >= kVosEffectsSlotCount) return;
    // The old editor must close while m_editedSlot still names its slot. Going from slot 3 to slot
    // 0 in the other order would store the text of slot 3 as the global network.
    CloseNetworkEditor();
    m_editedSlot = slot;
    if (!OpenNetworkEditor(m_slots[slot], 0, kVosFxmEffectNetwork)) return;
    // The box is ticked as soon as the editor is open, even though the slot may stay empty until
    // the editor's text arrives.
    VosGadget::SetChecked(slot == 0 ? m_g.globalUse : m_g.lineUse, true);
}

void VosAppSylbrinDialog_Effects::TakeNetworkText()
{
    if (!m_editor) return;
    char* text = m_editor->GetText();
    if (!text) return;
    // Measuring stops one byte past the cap. That is enough for SetSlot to see that a text is too
    // long and to empty the slot.
    SetSlot(m_editedSlot, text, strnlen(text, static_cast<size_t>(kVosSylbrinMaxPanelTextBytes) + 1));
    KxFree(text);
}

// ---- What the editor reports

int32_t VosAppSylbrinDialog_Effects::OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t unitNumber, const char*,
                                                      const char* all)
{
    if (!StreamNode()) return -1;
    // The slot is brought up to date first, because the message below carries one unit's
    // parameters and not the network text. A later export or ApplyEffects then includes the
    // change.
    TakeNetworkText();
    VosSoftSynthLineRecord record{};
    record.line = m_editedSlot - 1;
    record.parameters = all;
    record.unit = unitNumber;
    SendRecord(kVosPanelKeyEffects, &record);
    return 0;
}

int32_t VosAppSylbrinDialog_Effects::OnNetworkText(VosAppSylbrinDialog_Fxm*, const char* text, int32_t length)
{
    // A zero or negative length empties the slot. Unlike a parameter change, this goes through
    // ApplyEffects, so the opener hears of it too.
    SetSlot(m_editedSlot, text, length > 0 ? static_cast<size_t>(length) : 0);
    ApplyEffects();
    return 0;
}

// ---- The questions

void VosAppSylbrinDialog_Effects::Ask(VosSylbrinPanelQuestion* question, const char* heading, const char* message)
{
    // Null means that the handler's non-throwing new failed, and then no question is shown.
    if (!question) return;
    if (!KxDialog_Alert::ShowOkCancel(this, question, 0, heading, message))
    {
        // No alert took the question, so it is deleted here. It forgets the panel first so that
        // its destructor does not call back.
        question->ForgetPanel();
        delete question;
        return;
    }
    // From here on the panel only remembers the question, so that its destructor can detach it,
    // and does not own it.
    m_questions.push_back(question);
}

void VosAppSylbrinDialog_Effects::ForgetQuestion(VosSylbrinPanelQuestion* question)
{
    // Called from the question's destructor. A pointer left behind would be followed by the
    // panel's destructor after the question is gone.
    m_questions.erase(std::remove(m_questions.begin(), m_questions.end(), question), m_questions.end());
}

void VosAppSylbrinDialog_Effects::OnQuestionAnswer(int32_t kind, bool confirmed)
{
    switch (kind)
    {
    case kClearGlobalQuestion:
        // The user's click has already unticked the box by the time the question is shown, so a
        // refusal has to tick it again.
        if (!confirmed)
            VosGadget::SetChecked(m_g.globalUse, true);
        else if (!m_slots[0].empty())
        {
            m_slots[0].clear();
            ApplyEffects();
        }
        return;
    case kClearChannelQuestion:
        if (!confirmed)
        {
            VosGadget::SetChecked(m_g.lineUse, true);
            return;
        }
        if (!m_slots[m_line + 1].empty())
        {
            m_slots[m_line + 1].clear();
            ApplyEffects();
        }
        ShowLineInUse();
        return;
    case kClearAllQuestion:
        if (!confirmed) return;
        for (std::string& slot : m_slots) slot.clear();
        ApplyEffects();
        Refresh();
        SelectLine();
        return;
    default: return;
    }
}

VosSylbrinPanelQuestion::~VosSylbrinPanelQuestion()
{
    // Covers the question going first. If the panel went first, ForgetPanel has already set the
    // pointer to null.
    if (m_panel) m_panel->ForgetQuestion(this);
}

void VosSylbrinPanelQuestion::OnAnswer(int32_t, bool firstButton)
{
    // The first button counts as confirmation. The alert's id is ignored, as m_kind already tells
    // which question was answered.
    if (m_panel) m_panel->OnQuestionAnswer(m_kind, firstButton);
}

// ---- Handlers

void VosAppSylbrinDialog_Effects::OnLineList(KxGadget* list, void* panel)
{
    if (ListMoved(list)) effectspanel::Panel(panel)->SelectLine();
}

void VosAppSylbrinDialog_Effects::OnGlobalUse(KxGadget* box, void* panel)
{
    VosAppSylbrinDialog_Effects* self = effectspanel::Panel(panel);
    // The box already has its new state here. Ticking it creates no network, which comes from the
    // edit button, and only unticking leads to the clear question.
    if (VosGadget::IsChecked(box)) return;
    self->Ask(new (std::nothrow) IKxAlertResult_FxClearGlobal(self), "Clear Global FX?",
              "Are you sure you want to clear the global FX?");
}

void VosAppSylbrinDialog_Effects::OnLineUse(KxGadget* box, void* panel)
{
    VosAppSylbrinDialog_Effects* self = effectspanel::Panel(panel);
    if (VosGadget::IsChecked(box))
    {
        self->ShowLineInUse();
        return;
    }
    self->Ask(new (std::nothrow) IKxAlertResult_FxClearChannel(self), "Clear Channel FX?",
              "Are you sure you want to clear the channel FX?");
}

void VosAppSylbrinDialog_Effects::OnLineMute(KxGadget* box, void* panel)
{
    VosAppSylbrinDialog_Effects* self = effectspanel::Panel(panel);
    if (!self->StreamNode()) return;
    const int32_t line = self->m_line;
    const bool mute = VosGadget::IsChecked(box);
    self->Send(kVosPanelKeyMute, static_cast<intptr_t>(mute ? (static_cast<uint32_t>(line) | kVosPanelMuteBit)
                                                             : static_cast<uint32_t>(line)));
    // The panel's own copy, used for the box and the item text. It is changed only after the
    // stream node check above, so without a node it stays as it was.
    self->m_mute[line] = mute ? 1u : 0u;
}

void VosAppSylbrinDialog_Effects::OnGlobalEdit(KxGadget*, void* panel) { effectspanel::Panel(panel)->EditSlot(0); }

void VosAppSylbrinDialog_Effects::OnLineEdit(KxGadget*, void* panel)
{
    VosAppSylbrinDialog_Effects* self = effectspanel::Panel(panel);
    self->EditSlot(self->m_line + 1);
    // If the editor did not open, the line's item is left as it was.
    if (!self->m_editor) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d (in use)", self->m_line + 1);
    if (KxGadget_List* list = VosGadget::AsList(self->m_common.lines))
    {
        list->SetItemText(self->m_line, text);
        list->Repaint();
    }
}

void VosAppSylbrinDialog_Effects::OnClearAllButton(KxGadget*, void* panel)
{
    VosAppSylbrinDialog_Effects* self = effectspanel::Panel(panel);
    self->Ask(new (std::nothrow) IKxAlertResult_FxClearAll(self), "Clear all FX?",
              "Are you sure you want to clear all FX?");
}
