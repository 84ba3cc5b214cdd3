#include "sound_dialogs/effects/VosAppSylbrinDialog_Fxms.h"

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
#include "sound_dialogs/effects/VosAppSylbrinDialog_Effects.h"
#include "sound_dialogs/effects/VosSylbrinPanelStream.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "synth/documents/VosSoftSynthSink.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"

namespace fxmspanel
{
VosAppSylbrinDialog_Fxms* Panel(void* p) { return static_cast<VosAppSylbrinDialog_Fxms*>(p); }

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
}  // namespace fxmspanel

VosAppSylbrinDialog_Fxms::VosAppSylbrinDialog_Fxms(KxHostSurface* surface) : VosAppSylbrinDialog(surface) {}

VosAppSylbrinDialog_Fxms::~VosAppSylbrinDialog_Fxms()
{
    CloseNetworkEditor();
    PopFromDialogStack();
}

VosAppSylbrinDialog* VosAppSylbrinDialog_Fxms::Make(KxHostSurface* surface, int32_t)
{
    return new (std::nothrow) VosAppSylbrinDialog_Fxms(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Fxms::Handlers()
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &OnOkButton},         {"cancelbutton", &OnCancelButton}, {"linelist", &OnLineList},
        {"polylist", &OnPolyList},         {"editbutton", &OnEditButton},     {"importbutton", &OnImportButton},
        {"exportbutton", &OnExportButton}, {nullptr, nullptr},
    };
    return kHandlers;
}

bool VosAppSylbrinDialog_Fxms::Open(KxWidget* parent, void* model, const void* openRecord)
{
    if (m_opened || !openRecord) return false;
    // 1. The record, no more of it than ours; the model block.
    const auto* record = static_cast<const VosFxDialogOpenParams*>(openRecord);
    if (record->size < kVosFxDialogOpenParamsMinSize) return false;
    m_open = VosFxDialogOpenParams();
    std::memcpy(static_cast<void*>(&m_open), record,
                std::min(static_cast<size_t>(record->size), sizeof(VosFxDialogOpenParams)));
    m_open.size = sizeof(VosFxDialogOpenParams);
    m_open.onChange = nullptr;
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
    m_g.poly = FindList("polylist");
    m_editor = nullptr;
    m_line = 0;
    m_currentVoices = 0;
    std::fill(std::begin(m_voices), std::end(m_voices), 0);
    for (std::string& text : m_texts) text.clear();
    m_cancelled = false;

    // 4.-5. The opening text kept, read and sent.
    m_openingText.clear();
    if (m_model->text)
    {
        const size_t cap = static_cast<size_t>(kVosSylbrinMaxPanelTextBytes);
        const size_t length = m_model->textLength > 0 ? static_cast<size_t>(m_model->textLength)
                                                      : strnlen(m_model->text, cap + 1);
        if (length <= cap) m_openingText.assign(m_model->text, length);
    }
    if (ReadVoiceNetworksText(m_openingText.c_str(), static_cast<int32_t>(m_openingText.size())) !=
        kVosPanelTextMalformed)
        SendAllLines();

    // 6. "Wavetable" at position 0, then the counts: a position is its count.
    VosGadget::Clear(m_g.poly);
    VosGadget::AddItem(m_g.poly, "Wavetable");
    for (int32_t count = 1; count <= kListedVoices; ++count)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%d", count);
        VosGadget::AddItem(m_g.poly, text);
    }

    // 7.-8.
    CloseNetworkEditor();
    RebuildLineList();
    SelectLine();
    PushOnDialogStack();
    UpdateHostMenu();
    PostTimedMessage(kActivityMessage, kActivityPeriodMs);
    m_opened = true;
    return true;
}

bool VosAppSylbrinDialog_Fxms::OnKey(KxKeyEvent* event)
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

void VosAppSylbrinDialog_Fxms::UpdateHostMenu() { KxSetOkCancelSoftKeys(this, true); }

char* VosAppSylbrinDialog_Fxms::GetText()
{
    if (m_cancelled) return fxmspanel::HeapCopy(m_openingText);
    TakeNetworkText();
    return fxmspanel::HeapCopy(WriteVoiceNetworksText());
}

int32_t VosAppSylbrinDialog_Fxms::SetFormat(const void* format)
{
    if (m_editor && format) m_editor->SetFormat(format);
    return 0;
}

// ---- Texts and sending

int32_t VosAppSylbrinDialog_Fxms::ReadVoiceNetworksText(const char* text, int32_t length)
{
    return VosReadVoiceNetworksText(text, length, m_model ? m_model->soundContext : nullptr, m_voices, m_texts);
}

void VosAppSylbrinDialog_Fxms::SendLine(int32_t line, int32_t count, const std::string& text)
{
    if (!StreamNode() || line < 0 || line >= kVosPanelLineCount) return;
    const std::string element = VosVoiceNetworkLineText(line, count, text);
    VosSoftSynthLineRecord record{};
    record.line = line;
    record.text = element.c_str();
    record.textLength = static_cast<int32_t>(element.size());
    VosPanelSendRecord(StreamNode(), kVosPanelKeyVoiceNetwork, &record);
}

void VosAppSylbrinDialog_Fxms::SendAllLines()
{
    for (int32_t line = 0; line < kVosPanelLineCount; ++line) SendLine(line, m_voices[line], m_texts[line]);
}

void VosAppSylbrinDialog_Fxms::ImportText(const char* text, int32_t length)
{
    if (ReadVoiceNetworksText(text, length) == kVosPanelTextMalformed) return;
    SendAllLines();
    CloseNetworkEditor();
    RebuildLineList();
}

void VosAppSylbrinDialog_Fxms::ExportToClipboard()
{
    TakeNetworkText();
    const std::string text = WriteVoiceNetworksText();
    if (KxSetClipboardText(text.c_str()) == 0)
        KxDialog_Alert::ShowMessage(this, "Done!", "XML data exported to clipboard.");
}

void VosAppSylbrinDialog_Fxms::ImportFromClipboard()
{
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    if (!text) return;
    if (ReadVoiceNetworksText(text, size) == kVosPanelTextMalformed)
        KxDialog_Alert::ShowMessage(this, "Import failed", "The clipboard does not hold valid synth network data.");
    else
    {
        SendAllLines();
        CloseNetworkEditor();
        RebuildLineList();
    }
    KxFree(text);
    SelectLine();
}

// ---- Lines and voice counts

std::string VosAppSylbrinDialog_Fxms::LineItem(int32_t line, bool withActivity) const
{
    if (withActivity) return VosPanelLineItem(&m_activity, line, m_texts[line].empty() ? nullptr : "sy");
    char text[32];
    if (m_voices[line] != 0)
        std::snprintf(text, sizeof text, "%d (p=%d)", line + 1, m_voices[line]);
    else
        std::snprintf(text, sizeof text, "%d", line + 1);
    return text;
}

void VosAppSylbrinDialog_Fxms::SetLineItem(int32_t line)
{
    if (KxGadget_List* list = VosGadget::AsList(m_g.lines))
    {
        list->SetItemText(line, LineItem(line, false).c_str());
        list->Repaint();
    }
}

void VosAppSylbrinDialog_Fxms::RebuildLineList()
{
    VosGadget::Clear(m_g.lines);
    for (int32_t line = 0; line < kVosPanelLineCount; ++line)
        VosGadget::AddItem(m_g.lines, LineItem(line, false).c_str());
    VosGadget::Select(m_g.lines, 0);
}

void VosAppSylbrinDialog_Fxms::SelectLine()
{
    const int32_t number = VosPanelLeadingNumber(VosGadget::GetSelectedText(m_g.lines));
    if (number < 1 || number > kVosPanelLineCount) return;
    m_line = number - 1;
    m_currentVoices = m_voices[m_line];
    if (m_currentVoices >= 0 && m_currentVoices <= kListedVoices) VosGadget::Select(m_g.poly, m_currentVoices);
}

void VosAppSylbrinDialog_Fxms::ApplyVoiceCount()
{
    const char* item = VosGadget::GetSelectedText(m_g.poly);
    if (!item) return;
    const int32_t number = VosPanelLeadingNumber(item);
    const int32_t count = number < 0 ? 0 : number;  // "Wavetable"
    m_currentVoices = count;
    m_voices[m_line] = count;
    SetLineItem(m_line);
    SendLine(m_line, count, m_texts[m_line]);
}

void VosAppSylbrinDialog_Fxms::ShowActivity()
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

void VosAppSylbrinDialog_Fxms::EditLine()
{
    if (m_currentVoices < 1)
    {
        VosGadget::Select(m_g.poly, kFirstEditVoices);
        ApplyVoiceCount();
    }
    const std::string& text = m_texts[m_line];
    m_model->networkText = text.empty() ? nullptr : text.c_str();
    m_model->networkTextLength = static_cast<int32_t>(text.size());
    CloseNetworkEditor();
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
    p.voiceCount = m_currentVoices;
    p.flags = 0;
    p.edit = this;
    p.open = m_model->fxmOpen;
    m_editor = OpenFxmEditor(this, &p);
}

void VosAppSylbrinDialog_Fxms::TakeNetworkText()
{
    if (!m_editor) return;
    char* text = m_editor->GetText();
    if (!text) return;
    const size_t n = strnlen(text, static_cast<size_t>(kVosSylbrinMaxPanelTextBytes) + 1);
    if (n <= static_cast<size_t>(kVosSylbrinMaxPanelTextBytes)) m_texts[m_line].assign(text, n);
    KxFree(text);
}

void VosAppSylbrinDialog_Fxms::CloseNetworkEditor()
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

void VosAppSylbrinDialog_Fxms::OnEditorClosed(void* panel, VosAppSylbrinDialog_Fxm*, void*)
{
    fxmspanel::Panel(panel)->PostTimedMessage(kCloseEditorMessage, kCloseEditorDelayMs);
}

// ---- What the editor reports

int32_t VosAppSylbrinDialog_Fxms::OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t unitNumber, const char*,
                                                   const char* all)
{
    if (!StreamNode()) return -1;
    VosSoftSynthLineRecord record{};
    record.line = m_line;
    record.parameters = all;
    record.unit = unitNumber;
    VosPanelSendRecord(StreamNode(), kVosPanelKeyVoiceNetwork, &record);
    return 0;
}

int32_t VosAppSylbrinDialog_Fxms::OnNetworkText(VosAppSylbrinDialog_Fxm*, const char* text, int32_t length)
{
    if (text && length > 0 && length <= kVosSylbrinMaxPanelTextBytes)
        m_texts[m_line].assign(text, static_cast<size_t>(length));
    else
        m_texts[m_line].clear();
    SendLine(m_line, m_currentVoices, m_texts[m_line]);
    return 0;
}

intptr_t VosAppSylbrinDialog_Fxms::OpenUnitDialog(VosAppSylbrinDialog_Fxm*, const char* layoutPath,
                                                  const VosFxDialogOpenParams* params)
{
    const intptr_t made = CreateFxDialogForUnit(layoutPath, this, params);
    if (made == 0 || VosSoundDialogFailed(made)) return 0;
    if (SampleRate() > 0) reinterpret_cast<VosFxDialog*>(made)->SetOption(kVosFxDialogOptionRate, SampleRate());
    return made;
}

int32_t VosAppSylbrinDialog_Fxms::OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo* info)
{
    if (!StreamNode()) return -1;
    TakeNetworkText();
    VosSoftSynthLineRecord record{};
    record.line = m_line;
    record.connection = info;
    VosPanelSendRecord(StreamNode(), kVosPanelKeyVoiceController, &record);
    return 0;
}

int32_t VosAppSylbrinDialog_Fxms::OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo* info)
{
    if (!StreamNode()) return -1;
    TakeNetworkText();
    VosSoftSynthLineRecord record{};
    record.line = m_line;
    record.connection = info;
    VosPanelSendRecord(StreamNode(), kVosPanelKeyVoiceInput, &record);
    return 0;
}

const char* VosAppSylbrinDialog_Fxms::GetFilePath(VosAppSylbrinDialog_Fxm*)
{
    return m_model ? m_model->savedPath : "";
}

int32_t VosAppSylbrinDialog_Fxms::OnFile(VosAppSylbrinDialog_Fxm*, const char* path)
{
    if (!m_model || !path) return 0;
    const size_t n = strnlen(path, kSampleEditorSavedPathBytes - 1);
    std::memcpy(m_model->savedPath, path, n);
    m_model->savedPath[n] = '\0';
    return 0;
}

int32_t VosAppSylbrinDialog_Fxms::OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t count)
{
    if (count < 0 || count > kListedVoices) return 0;
    VosGadget::Select(m_g.poly, count);
    ApplyVoiceCount();
    return 0;
}

// ---- OK and Cancel

void VosAppSylbrinDialog_Fxms::OkAction()
{
    if (m_open.onOk) m_open.onOk(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

void VosAppSylbrinDialog_Fxms::Cancel()
{
    m_cancelled = true;
    CloseNetworkEditor();
    ImportText(m_openingText.c_str(), static_cast<int32_t>(m_openingText.size()));
    if (m_open.onCancel) m_open.onCancel(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

// ---- Handlers

void VosAppSylbrinDialog_Fxms::OnOkButton(KxGadget*, void* panel) { fxmspanel::Panel(panel)->OkAction(); }

void VosAppSylbrinDialog_Fxms::OnCancelButton(KxGadget*, void* panel) { fxmspanel::Panel(panel)->Cancel(); }

void VosAppSylbrinDialog_Fxms::OnLineList(KxGadget* list, void* panel)
{
    if (!fxmspanel::Moved(list)) return;
    fxmspanel::Panel(panel)->CloseNetworkEditor();
    fxmspanel::Panel(panel)->SelectLine();
}

void VosAppSylbrinDialog_Fxms::OnPolyList(KxGadget* list, void* panel)
{
    if (fxmspanel::Moved(list)) fxmspanel::Panel(panel)->ApplyVoiceCount();
}

void VosAppSylbrinDialog_Fxms::OnEditButton(KxGadget*, void* panel) { fxmspanel::Panel(panel)->EditLine(); }

void VosAppSylbrinDialog_Fxms::OnImportButton(KxGadget*, void* panel)
{
    fxmspanel::Panel(panel)->ImportFromClipboard();
}

void VosAppSylbrinDialog_Fxms::OnExportButton(KxGadget*, void* panel)
{
    fxmspanel::Panel(panel)->ExportToClipboard();
}
