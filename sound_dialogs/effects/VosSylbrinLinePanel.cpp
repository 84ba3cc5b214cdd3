/*
 * Runs what the line panels share: opening from the caller's record, the repeating activity
 * display, clipboard transfer, OK and Cancel, and the single network editor. A derived panel
 * supplies its text format through ReadText and WriteText, sends and shows its state in
 * ApplyAndShow, and stores the editor's text in TakeNetworkText. Its Open calls BeginOpen, sets up
 * its own gadgets and state, and ends with FinishOpen, which starts the timer. m_openingText is
 * kept so that Cancel can restore it.
 */
#include "sound_dialogs/effects/VosSylbrinLinePanel.h"

#include <algorithm>
#include <cstring>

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

VosSylbrinLinePanel::VosSylbrinLinePanel(KxHostSurface* surface, const PanelKeys& keys)
    : VosAppSylbrinDialog(surface), m_keys(keys)
{
}

bool VosSylbrinLinePanel::ListMoved(KxGadget* list)
{
    KxGadget_List* l = VosGadget::AsList(list);
    // A list reports other events too. A gadget that is not a list gives false.
    return l && l->GetLastNotification() == KX_NOTIFY_LIST_MOVED;
}

// The copy includes the terminating zero and belongs to the caller, who frees it with KxFree. It
// is null when memory runs out.
char* VosSylbrinLinePanel::HeapCopy(const std::string& text)
{
    char* copy = static_cast<char*>(KxMalloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

bool VosSylbrinLinePanel::BeginOpen(KxWidget* parent, void* model, const void* openRecord, const char* layoutPath,
                                    const KxLayoutCallback* handlers)
{
    // m_opened is set by FinishOpen and never reset here, so a panel opens successfully once only.
    if (m_opened || !openRecord) return false;
    // The record, no more of it than ours; the model block.
    const auto* record = static_cast<const VosFxDialogOpenParams*>(openRecord);
    if (record->size < kVosFxDialogOpenParamsMinSize) return false;
    m_open = VosFxDialogOpenParams();
    // Lets callers use a shorter or longer record. If the caller's had 64 bytes and ours 80, the
    // first 64 would be copied and the last 16 would keep their defaults; a longer one is cut at
    // our size.
    std::memcpy(static_cast<void*>(&m_open), record,
                std::min(static_cast<size_t>(record->size), sizeof(VosFxDialogOpenParams)));
    m_open.size = sizeof(VosFxDialogOpenParams);
    auto* given = static_cast<SampleEditorSettings*>(model);
    // The opener's block is used in place, not copied. The panel later writes the network text
    // pointer and the saved path into it, so it has to outlive the panel. A null or too short
    // block is replaced by the panel's own.
    m_model = given && given->size >= static_cast<int32_t>(sizeof(SampleEditorSettings)) ? given : &m_ownModel;
    if (!m_model->soundContext && parent) m_model->soundContext = parent->GetVosContext();

    // The layout.
    KxDialogBuildParams build;
    build.layoutPath = layoutPath;
    build.callbacks = handlers;
    build.user = this;
    // The gadgets looked up below exist only once the layout is loaded.
    if (!LoadLayout(parent, &build)) return false;

    // The common gadgets and an empty state.
    m_common.ok = FindGadget("okbutton");
    m_common.exportButton = FindGadget("exportbutton");
    m_common.importButton = FindGadget("importbutton");
    m_common.lines = FindList("linelist");
    m_editor = nullptr;
    m_line = 0;
    m_cancelled = false;

    // The opening text kept. A text past the readers' cap is refused by them
    // anyway, so none is kept.
    m_openingText.clear();
    if (m_model->text)
    {
        const size_t cap = static_cast<size_t>(kVosSylbrinMaxPanelTextBytes);
        // Without a positive length the text is measured to one byte past the cap, so a text of
        // exactly the cap is kept and a longer one is recognised.
        const size_t length = m_model->textLength > 0 ? static_cast<size_t>(m_model->textLength)
                                                      : strnlen(m_model->text, cap + 1);
        if (length <= cap) m_openingText.assign(m_model->text, length);
    }
    return true;
}

void VosSylbrinLinePanel::FinishOpen()
{
    PushOnDialogStack();
    UpdateHostMenu();
    // Starts the activity loop, which ShowActivity keeps going by posting the message again.
    PostTimedMessage(kActivityMessage, kActivityPeriodMs);
    m_opened = true;
}

bool VosSylbrinLinePanel::OnKey(KxKeyEvent* event)
{
    switch (event->code)
    {
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: Cancel(); return true;
    case KX_KEY_SOFTKEY_OK: OkAction(); return true;
    // The panel's own timed messages arrive as key codes too, so they are handled here along with
    // the real keys.
    case kCloseEditorMessage: CloseNetworkEditor(); return true;
    case kActivityMessage: ShowActivity(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void VosSylbrinLinePanel::UpdateHostMenu() { KxSetOkCancelSoftKeys(this, true); }

char* VosSylbrinLinePanel::GetText()
{
    // After Cancel the opener gets back the text it gave. Otherwise the open editor is read first,
    // so that changes not yet stored are included.
    if (m_cancelled) return HeapCopy(m_openingText);
    TakeNetworkText();
    return HeapCopy(WriteText());
}

int32_t VosSylbrinLinePanel::SetFormat(const void* format)
{
    if (m_editor && format) m_editor->SetFormat(format);
    return 0;
}

// ---- Texts

void VosSylbrinLinePanel::ImportText(const char* text, int32_t length)
{
    if (ReadText(text, length) == kVosPanelTextMalformed) return;
    ApplyAndShow();
}

void VosSylbrinLinePanel::ExportToClipboard()
{
    TakeNetworkText();
    const std::string text = WriteText();
    // Zero means success, and only then is the message shown.
    if (KxSetClipboardText(text.c_str()) == 0)
        KxDialog_Alert::ShowMessage(this, "Done!", "XML data exported to clipboard.");
}

void VosSylbrinLinePanel::ImportFromClipboard()
{
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    if (!text) return;
    // The reader refuses a text past its cap whole; the user hears why.
    if (ReadText(text, size) == kVosPanelTextMalformed)
        KxDialog_Alert::ShowMessage(this, "Import failed", m_keys.importFailure);
    else
        ApplyAndShow();
    KxFree(text);
    // ApplyAndShow rebuilds the list with its first line selected, so the current line has to be
    // read again from the list.
    SelectLine();
}

void VosSylbrinLinePanel::ShowActivity()
{
    if (VosAppLibMidistream* node = StreamNode())
    {
        VosPanelCopyActivity(m_model->soundContext, node, &m_activity);
        KxGadget_List* list = VosGadget::AsList(m_common.lines);
        for (int32_t line = 0; list && line < kVosPanelLineCount && line < list->GetCount(); ++line)
        {
            const std::string item = LineItem(line, true);
            const char* now = list->GetItemText(line);
            // The items are compared on every tick, so only those whose text changed are set and
            // repainted.
            if (!now || item != now)
            {
                list->SetItemText(line, item.c_str());
                list->Repaint();
            }
        }
    }
    // Posted again even without a stream node, so the display starts by itself once there is one.
    PostTimedMessage(kActivityMessage, kActivityPeriodMs);
}

// ---- The network editor

bool VosSylbrinLinePanel::OpenNetworkEditor(const std::string& text, int32_t voiceCount, int32_t flags)
{
    // This has to come before text is read: closing stores the old editor's text, possibly in the
    // very string that text refers to.
    CloseNetworkEditor();
    // The pointer leads into the caller's string and is valid only while that string is unchanged.
    // An empty network is passed as null.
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
    // OK and Cancel in the editor end the same way, because its changes are reported to the panel
    // while it is open.
    p.onOk = &OnEditorClosed;
    p.onCancel = &OnEditorClosed;
    p.voiceCount = voiceCount;
    p.flags = flags;
    p.edit = this;
    p.open = m_model->fxmOpen;
    m_editor = OpenFxmEditor(this, &p);
    return m_editor != nullptr;
}

void VosSylbrinLinePanel::CloseNetworkEditor()
{
    VosAppSylbrinDialog* editor = m_editor;
    if (!editor) return;
    KxHostSurface* surface = GetSurface();
    // The editor may already be gone. Its text can then no longer be asked for, so only the
    // pointer is dropped.
    if (!surface || !surface->IsWidgetAlive(editor))
    {
        m_editor = nullptr;
        return;
    }
    // TakeNetworkText works through m_editor, so it has to run before the pointer is cleared.
    // Clearing it before the steps below means that a call back into the panel finds no open
    // editor.
    TakeNetworkText();
    m_editor = nullptr;
    editor->Hide();
    editor->PopFromDialogStack();
    editor->ReleaseLater();
}

void VosSylbrinLinePanel::OnEditorClosed(void* panel, VosAppSylbrinDialog_Fxm*, void*)
{
    // This runs inside the editor's own callback, so the closing is only posted and OnKey does it
    // after the callback has returned.
    FromUser(panel)->PostTimedMessage(kCloseEditorMessage, kCloseEditorDelayMs);
}

// ---- What the editor reports

int32_t VosSylbrinLinePanel::SendConnection(int32_t key, const void* connection)
{
    if (!StreamNode()) return -1;
    // The message carries only the connection, so the stored text is refreshed separately to
    // include the change in later exports.
    TakeNetworkText();
    VosSoftSynthLineRecord record{};
    record.line = EditedLine();
    record.connection = connection;
    VosPanelSendRecord(StreamNode(), key, &record);
    return 0;
}

int32_t VosSylbrinLinePanel::OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo* info)
{
    return SendConnection(m_keys.controller, info);
}

int32_t VosSylbrinLinePanel::OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo* info)
{
    return SendConnection(m_keys.input, info);
}

intptr_t VosSylbrinLinePanel::OpenUnitDialog(VosAppSylbrinDialog_Fxm*, const char* layoutPath,
                                             const VosFxDialogOpenParams* params)
{
    const intptr_t made = CreateFxDialogForUnit(layoutPath, this, params);
    // A null result and a failure code both become 0 for the editor, which keeps a failure code
    // from being used as a dialog pointer below.
    if (made == 0 || VosSoundDialogFailed(made)) return 0;
    if (SampleRate() > 0) reinterpret_cast<VosFxDialog*>(made)->SetOption(kVosFxDialogOptionRate, SampleRate());
    return made;
}

const char* VosSylbrinLinePanel::GetFilePath(VosAppSylbrinDialog_Fxm*) { return m_model ? m_model->savedPath : ""; }

int32_t VosSylbrinLinePanel::OnFile(VosAppSylbrinDialog_Fxm*, const char* path)
{
    if (!m_model || !path) return 0;
    // Leaves room for the terminating zero, so a longer path is cut to kSampleEditorSavedPathBytes
    // - 1 bytes.
    const size_t n = strnlen(path, kSampleEditorSavedPathBytes - 1);
    std::memcpy(m_model->savedPath, path, n);
    m_model->savedPath[n] = '\0';
    return 0;
}

// ---- OK and Cancel

void VosSylbrinLinePanel::OkAction()
{
    // Only notifies the opener. The current text is collected when GetText is called.
    if (m_open.onOk) m_open.onOk(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

void VosSylbrinLinePanel::Cancel()
{
    // Set before onCancel is called, so that a GetText from that callback already returns the
    // opening text.
    m_cancelled = true;
    // Closing writes the editor's text into the panel, so it has to happen before the opening text
    // is restored or it would overwrite part of it.
    CloseNetworkEditor();
    ImportText(m_openingText.c_str(), static_cast<int32_t>(m_openingText.size()));
    if (m_open.onCancel) m_open.onCancel(m_open.userData, AsDialogArgument(), m_open.callerValue);
}

// ---- Handlers

void VosSylbrinLinePanel::OnOkButton(KxGadget*, void* panel) { FromUser(panel)->OkAction(); }

void VosSylbrinLinePanel::OnCancelButton(KxGadget*, void* panel) { FromUser(panel)->Cancel(); }

void VosSylbrinLinePanel::OnImportButton(KxGadget*, void* panel) { FromUser(panel)->ImportFromClipboard(); }

void VosSylbrinLinePanel::OnExportButton(KxGadget*, void* panel) { FromUser(panel)->ExportToClipboard(); }
