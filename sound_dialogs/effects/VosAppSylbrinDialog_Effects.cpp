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
VosAppSylbrinDialog_Effects* Panel(void* p) { return static_cast<VosAppSylbrinDialog_Effects*>(p); }

bool Moved(KxGadget* list)
{
    KxGadget_List* l = VosGadget::AsList(list);
    return l && l->GetLastNotification() == KX_NOTIFY_LIST_MOVED;
}

char* HeapCopy(const std::string& text)
{
    char* copy = static_cast<char*>(KxMalloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
}  // namespace effectspanel

VosAppSylbrinDialog_Effects::VosAppSylbrinDialog_Effects(KxHostSurface* surface) : VosAppSylbrinDialog(surface) {}

VosAppSylbrinDialog_Effects::~VosAppSylbrinDialog_Effects()
{
    for (VosSylbrinPanelQuestion* q : m_questions) q->ForgetPanel();
    m_questions.clear();
    CloseNetworkEditor();
    if (m_opened && StreamNode())
        for (int32_t line = 0; line < kVosPanelLineCount; ++line) Send(kVosPanelKeyMute, line);
    PopFromDialogStack();
}

VosAppSylbrinDialog* VosAppSylbrinDialog_Effects::Make(KxHostSurface* surface, int32_t)
{
    return new (std::nothrow) VosAppSylbrinDialog_Effects(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Effects::Handlers()
{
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
    if (m_opened || !openRecord) return false;
    // 1. The record, no more of it than ours; the model block.
    const auto* record = static_cast<const VosFxDialogOpenParams*>(openRecord);
    if (record->size < kVosFxDialogOpenParamsMinSize) return false;
    m_open = VosFxDialogOpenParams();
    std::memcpy(static_cast<void*>(&m_open), record,
                std::min(static_cast<size_t>(record->size), sizeof(VosFxDialogOpenParams)));
    m_open.size = sizeof(VosFxDialogOpenParams);
    auto* given = static_cast<SampleEditorSettings*>(model);
    m_model = given && given->size >= static_cast<int32_t>(sizeof(SampleEditorSettings)) ? given : &m_ownModel;
    if (!m_model->soundContext && parent) m_model->soundContext = parent->GetVosContext();

    // 2. The layout.
    KxDialogBuildParams build;
    build.layoutPath = kLayoutPath;
    build.callbacks = Handlers();
    build.user = this;
    if (!LoadLayout(parent, &build)) return false;

    // 3. Gadgets and an empty state.
    m_g.ok = FindGadget("okbutton");
    m_g.exportButton = FindGadget("exportbutton");
    m_g.importButton = FindGadget("importbutton");
    m_g.lines = FindList("linelist");
    m_g.globalUse = FindCheckbox("globaluseeffectcheckbox");
    m_g.lineUse = FindCheckbox("lineuseeffectcheckbox");
    m_g.lineMute = FindCheckbox("linemutecheckbox");
    m_editor = nullptr;
    m_editedSlot = 0;
    m_line = 0;
    for (std::string& slot : m_slots) slot.clear();
    m_cancelled = false;

    // 4.-5. The opening text kept, read and applied. A text past the reader's
    // cap is refused by it anyway, so none is kept.
    m_openingText.clear();
    if (m_model->text)
    {
        const size_t cap = static_cast<size_t>(kVosSylbrinMaxPanelTextBytes);
        const size_t length = m_model->textLength > 0 ? static_cast<size_t>(m_model->textLength)
                                                      : strnlen(m_model->text, cap + 1);
        if (length <= cap) m_openingText.assign(m_model->text, length);
    }
    if (ReadEffectsText(m_openingText.c_str(), static_cast<int32_t>(m_openingText.size())) != kVosPanelTextMalformed)
        ApplyEffects();

    // 6. Shown, on the stack, the soft keys, the activity display started.
    Refresh();
    PushOnDialogStack();
    UpdateHostMenu();
    PostTimedMessage(kActivityMessage, kActivityPeriodMs);
    m_opened = true;
    return true;
}

bool VosAppSylbrinDialog_Effects::OnKey(KxKeyEvent* event)
{
    switch (event->code)
    {
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: Cancel(); return true;
    case KX_KEY_SOFTKEY_OK: OkAction(); return true;
    case kCloseEditorMessage: CloseNetworkEditor(); return true;
    case kActivityMessage: ShowActivity(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void VosAppSylbrinDialog_Effects::UpdateHostMenu() { KxSetOkCancelSoftKeys(this, true); }

char* VosAppSylbrinDialog_Effects::GetText()
{
    if (m_cancelled) return effectspanel::HeapCopy(m_openingText);
    TakeNetworkText();
    return effectspanel::HeapCopy(WriteEffectsText());
}

int32_t VosAppSylbrinDialog_Effects::SetFormat(const void* format)
{
    if (m_editor && format) m_editor->SetFormat(format);
    return 0;
}

// ---- Sending

bool VosAppSylbrinDialog_Effects::Send(int32_t key, intptr_t value) { return VosPanelSend(StreamNode(), key, value); }

bool VosAppSylbrinDialog_Effects::SendRecord(int32_t key, VosSoftSynthLineRecord* record)
{
    return VosPanelSendRecord(StreamNode(), key, record);
}

void VosAppSylbrinDialog_Effects::ApplyEffects()
{
    const std::string text = WriteEffectsText();
    VosSoftSynthLineRecord record{};
    record.text = text.c_str();
    record.textLength = static_cast<int32_t>(text.size());
    SendRecord(kVosPanelKeyEffects, &record);
    if (m_open.onChange)
        m_open.onChange(m_open.userData, reinterpret_cast<VosFxDialog*>(static_cast<VosAppSylbrinDialog*>(this)),
                        m_open.callerValue, text.c_str(), text.c_str());
}

// ---- Texts

int32_t VosAppSylbrinDialog_Effects::ReadEffectsText(const char* text, int32_t length)
{
    return VosReadEffectsText(text, length, m_model ? m_model->soundContext : nullptr, m_slots);
}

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
        m_slots[slot].clear();
    }
}

void VosAppSylbrinDialog_Effects::ImportText(const char* text, int32_t length)
{
    if (ReadEffectsText(text, length) == kVosPanelTextMalformed) return;
    ApplyEffects();
    Refresh();
}

void VosAppSylbrinDialog_Effects::ExportToClipboard()
{
    const std::string text = WriteEffectsText();
    if (KxSetClipboardText(text.c_str()) == 0)
        KxDialog_Alert::ShowMessage(this, "Done!", "XML data exported to clipboard.");
}

void VosAppSylbrinDialog_Effects::ImportFromClipboard()
{
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    if (!text) return;
    // The reader refuses a text past its cap whole; the user hears why.
    if (ReadEffectsText(text, size) == kVosPanelTextMalformed)
        KxDialog_Alert::ShowMessage(this, "Import failed", "The clipboard does not hold valid FX data.");
    else
    {
        ApplyEffects();
        Refresh();
    }
    KxFree(text);
    SelectLine();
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
    VosGadget::Clear(m_g.lines);
    for (int32_t line = 0; line < kVosPanelLineCount; ++line)
        VosGadget::AddItem(m_g.lines, LineItem(line, false).c_str());
    // The synthesizer keeps its mute state; only the display forgets it.
    std::fill(std::begin(m_mute), std::end(m_mute), 0u);
    VosGadget::Select(m_g.lines, 0);
}

void VosAppSylbrinDialog_Effects::SelectLine()
{
    CloseNetworkEditor();
    const int32_t number = VosPanelLeadingNumber(VosGadget::GetSelectedText(m_g.lines));
    if (number < 1 || number > kVosPanelLineCount) return;
    m_line = number - 1;
    VosGadget::SetChecked(m_g.lineUse, !m_slots[m_line + 1].empty());
    VosGadget::SetChecked(m_g.lineMute, m_mute[m_line] != 0);
}

void VosAppSylbrinDialog_Effects::ShowLineInUse()
{
    char text[32];
    std::snprintf(text, sizeof text, m_mute[m_line] ? "%d" : "%d (in use)", m_line + 1);
    if (KxGadget_List* list = VosGadget::AsList(m_g.lines))
    {
        list->SetItemText(m_line, text);
        list->Repaint();
    }
    VosGadget::SetChecked(m_g.lineMute, m_mute[m_line] != 0);
}

void VosAppSylbrinDialog_Effects::ShowActivity()
{
    if (VosAppLibMidistream* node = StreamNode())
    {
        VosPanelCopyActivity(m_model->soundContext, node, &m_activity);
        KxGadget_List* list = VosGadget::AsList(m_g.lines);
        for (int32_t line = 0; list && line < kVosPanelLineCount && line < list->GetCount(); ++line)
        {
            const std::string item = LineItem(line, true);
            const char* now = list->GetItemText(line);
            if (!now || item != now)
            {
                list->SetItemText(line, item.c_str());
                list->Repaint();
            }
        }
    }
    PostTimedMessage(kActivityMessage, kActivityPeriodMs);
}

// ---- The network editor

void VosAppSylbrinDialog_Effects::EditSlot(int32_t slot)
{
    if (slot < 0 || slot >= kVosEffectsSlotCount) return;
    CloseNetworkEditor();
    const std::string& text = m_slots[slot];
    m_model->networkText = text.empty() ? nullptr : text.c_str();
    m_model->networkTextLength = static_cast<int32_t>(text.size());
    VosFxmEditorOpenParams p;
    p.parent = this;
    p.text = m_model->networkText;
    p.textLength = m_model->networkTextLength;
    p.format = &m_model->format;
    p.fixed = 4;
    p.soundContext = m_model->soundContext;
    p.userData = this;
    p.onOk = &OnEditorClosed;
    p.onCancel = &OnEditorClosed;
    p.voiceCount = 0;
    p.flags = kVosFxmEffectNetwork;
    p.edit = this;
    p.open = m_model->fxmOpen;
    m_editedSlot = slot;
    VosAppSylbrinDialog* editor = OpenFxmEditor(this, &p);
    if (!editor) return;
    m_editor = editor;
    VosGadget::SetChecked(slot == 0 ? m_g.globalUse : m_g.lineUse, true);
}

void VosAppSylbrinDialog_Effects::TakeNetworkText()
{
    if (!m_editor) return;
    char* text = m_editor->GetText();
    if (!text) return;
    SetSlot(m_editedSlot, text, strnlen(text, static_cast<size_t>(kVosSylbrinMaxPanelTextBytes) + 1));
    KxFree(text);
}

void VosAppSylbrinDialog_Effects::CloseNetworkEditor()
{
    VosAppSylbrinDialog* editor = m_editor;
    if (!editor) return;
    KxHostSurface* surface = GetSurface();
    if (!surface || !surface->IsWidgetAlive(editor))
    {
        m_editor = nullptr;
        return;
    }
    TakeNetworkText();
    m_editor = nullptr;
    editor->Hide();
    editor->PopFromDialogStack();
    editor->ReleaseLater();
}

void VosAppSylbrinDialog_Effects::OnEditorClosed(void* panel, VosAppSylbrinDialog_Fxm*, void*)
{
    effectspanel::Panel(panel)->PostTimedMessage(kCloseEditorMessage, kCloseEditorDelayMs);
}

// ---- What the editor reports

int32_t VosAppSylbrinDialog_Effects::OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t unitNumber, const char*,
                                                      const char* all)
{
    if (!StreamNode()) return -1;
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
    SetSlot(m_editedSlot, text, length > 0 ? static_cast<size_t>(length) : 0);
    ApplyEffects();
    return 0;
}

intptr_t VosAppSylbrinDialog_Effects::OpenUnitDialog(VosAppSylbrinDialog_Fxm*, const char* layoutPath,
                                                     const VosFxDialogOpenParams* params)
{
    const intptr_t made = CreateFxDialogForUnit(layoutPath, this, params);
    if (made == 0 || VosSoundDialogFailed(made)) return 0;
    if (SampleRate() > 0) reinterpret_cast<VosFxDialog*>(made)->SetOption(kVosFxDialogOptionRate, SampleRate());
    return made;
}

int32_t VosAppSylbrinDialog_Effects::OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo* info)
{
    if (!StreamNode()) return -1;
    TakeNetworkText();
    VosSoftSynthLineRecord record{};
    record.line = m_editedSlot - 1;
    record.connection = info;
    SendRecord(kVosPanelKeyEffectsController, &record);
    return 0;
}

int32_t VosAppSylbrinDialog_Effects::OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo* info)
{
    if (!StreamNode()) return -1;
    TakeNetworkText();
    VosSoftSynthLineRecord record{};
    record.line = m_editedSlot - 1;
    record.connection = info;
    SendRecord(kVosPanelKeyEffectsInput, &record);
    return 0;
}

const char* VosAppSylbrinDialog_Effects::GetFilePath(VosAppSylbrinDialog_Fxm*)
{
    return m_model ? m_model->savedPath : "";
}

int32_t VosAppSylbrinDialog_Effects::OnFile(VosAppSylbrinDialog_Fxm*, const char* path)
{
    if (!m_model || !path) return 0;
    const size_t n = strnlen(path, kSampleEditorSavedPathBytes - 1);
    std::memcpy(m_model->savedPath, path, n);
    m_model->savedPath[n] = '\0';
    return 0;
}

// ---- OK, Cancel, the questions

void VosAppSylbrinDialog_Effects::OkAction()
{
    if (m_open.onOk)
        m_open.onOk(m_open.userData, reinterpret_cast<VosFxDialog*>(static_cast<VosAppSylbrinDialog*>(this)),
                    m_open.callerValue);
}

void VosAppSylbrinDialog_Effects::Cancel()
{
    m_cancelled = true;
    CloseNetworkEditor();
    ImportText(m_openingText.c_str(), static_cast<int32_t>(m_openingText.size()));
    if (m_open.onCancel)
        m_open.onCancel(m_open.userData, reinterpret_cast<VosFxDialog*>(static_cast<VosAppSylbrinDialog*>(this)),
                        m_open.callerValue);
}

void VosAppSylbrinDialog_Effects::Ask(VosSylbrinPanelQuestion* question, const char* heading, const char* message)
{
    if (!question) return;
    if (!KxDialog_Alert::ShowOkCancel(this, question, 0, heading, message))
    {
        question->ForgetPanel();
        delete question;
        return;
    }
    m_questions.push_back(question);
}

void VosAppSylbrinDialog_Effects::ForgetQuestion(VosSylbrinPanelQuestion* question)
{
    m_questions.erase(std::remove(m_questions.begin(), m_questions.end(), question), m_questions.end());
}

void VosAppSylbrinDialog_Effects::OnQuestionAnswer(int32_t kind, bool confirmed)
{
    switch (kind)
    {
    case kClearGlobalQuestion:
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
    if (m_panel) m_panel->ForgetQuestion(this);
}

void VosSylbrinPanelQuestion::OnAnswer(int32_t, bool firstButton)
{
    if (m_panel) m_panel->OnQuestionAnswer(m_kind, firstButton);
}

// ---- Handlers

void VosAppSylbrinDialog_Effects::OnOkButton(KxGadget*, void* panel) { effectspanel::Panel(panel)->OkAction(); }

void VosAppSylbrinDialog_Effects::OnCancelButton(KxGadget*, void* panel) { effectspanel::Panel(panel)->Cancel(); }

void VosAppSylbrinDialog_Effects::OnLineList(KxGadget* list, void* panel)
{
    if (effectspanel::Moved(list)) effectspanel::Panel(panel)->SelectLine();
}

void VosAppSylbrinDialog_Effects::OnGlobalUse(KxGadget* box, void* panel)
{
    VosAppSylbrinDialog_Effects* self = effectspanel::Panel(panel);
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
    self->m_mute[line] = mute ? 1u : 0u;
}

void VosAppSylbrinDialog_Effects::OnGlobalEdit(KxGadget*, void* panel) { effectspanel::Panel(panel)->EditSlot(0); }

void VosAppSylbrinDialog_Effects::OnLineEdit(KxGadget*, void* panel)
{
    VosAppSylbrinDialog_Effects* self = effectspanel::Panel(panel);
    self->EditSlot(self->m_line + 1);
    if (!self->m_editor) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d (in use)", self->m_line + 1);
    if (KxGadget_List* list = VosGadget::AsList(self->m_g.lines))
    {
        list->SetItemText(self->m_line, text);
        list->Repaint();
    }
}

void VosAppSylbrinDialog_Effects::OnImportButton(KxGadget*, void* panel)
{
    effectspanel::Panel(panel)->ImportFromClipboard();
}

void VosAppSylbrinDialog_Effects::OnExportButton(KxGadget*, void* panel)
{
    effectspanel::Panel(panel)->ExportToClipboard();
}

void VosAppSylbrinDialog_Effects::OnClearAllButton(KxGadget*, void* panel)
{
    VosAppSylbrinDialog_Effects* self = effectspanel::Panel(panel);
    self->Ask(new (std::nothrow) IKxAlertResult_FxClearAll(self), "Clear all FX?",
              "Are you sure you want to clear all FX?");
}
