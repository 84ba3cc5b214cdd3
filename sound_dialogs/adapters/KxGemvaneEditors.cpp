/*
 * Connects the editor panels for voice networks, effect networks and samples to the document's
 * synth model. KxMakeGemvaneEditor picks an adapter by node name; its Open takes a snapshot with
 * KxGemvaneSoundsText and opens a panel that calls back into the adapter. Edits go into the model
 * as they are made, so closing finds out about changes by comparing snapshots. The panel's OK and
 * Cancel both end in OnClosed, which releases the panel and deletes the adapter, and the adapter's
 * destructor reports to the view.
 */
#include "sound_dialogs/adapters/KxGemvaneEditors.h"

#include <cstring>
#include <new>

#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "editor/network/KxGemvaneFxmPanelConstrainerWidget.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "sound/VosContext.h"
#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/samples/VosSamplesRecords.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "synth/network/VosFxM.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialog_Alert.h"

namespace gemvaneadapters
{
constexpr int32_t kDefaultRate = 44100;
constexpr int32_t kChannels = 2;
constexpr int32_t kFirstVoices = 4;

bool SameName(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

// The format the panels hand their unit dialogs: the sound context's rate,
// so a host running at 48 kHz gets its own frequency limits.
VosFxFormat FormatOf(VosContext* sound)
{
    VosFxFormat format{};
    format.size = sizeof format;
    format.sampleRate = sound && sound->GetSampleRate() > 0 ? sound->GetSampleRate() : kDefaultRate;
    format.channels = kChannels;
    return format;
}

// A path the editor asks to write: relative, without a ".." component.
bool IsInsideDocuments(const char* path)
{
    if (!path || !*path || path[0] == '/' || path[0] == '\\') return false;
    const char* p = path;
    while (*p)
    {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\') ++end;
        // Only a whole component of two dots is refused: "a/../b" fails, while "a..b/c" passes.
        if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *end ? end + 1 : end;
    }
    // A colon anywhere is refused, which also stops drive forms such as "C:name" that have no
    // leading slash.
    return std::strchr(path, ':') == nullptr;
}

// The editor ends the texts it writes with a line feed that a document's
// reader drops: kept without it, a text read back and an unchanged edit agree.
size_t StoredLength(const char* text, size_t length)
{
    // A text of 4 bytes ending in two line feeds keeps 3: only one is dropped.
    return length > 0 && text[length - 1] == '\n' ? length - 1 : length;
}

// Whether the engine reads a stored network text (read without making a unit).
bool NetworkTextReads(const std::string& text, const VosFxFormat& format)
{
    // An empty text stands for no network, so it is not reported as unreadable.
    if (text.empty()) return true;
    int64_t bytes = 0;
    int32_t units = 0;
    return VosFxM::EstimateTextBytes(text.c_str(), static_cast<int32_t>(text.size()), format, &bytes, &units) == 0;
}

// Releases a panel later, off the dialog stack, unless its surface has gone.
void ReleasePanel(VosAppSylbrinDialog* panel)
{
    if (!panel) return;
    KxHostSurface* surface = panel->GetSurface();
    if (!surface || !surface->IsWidgetAlive(panel)) return;
    panel->Hide();
    panel->PopFromDialogStack();
    // The callers are the panel's own close callbacks, so the panel must survive until they
    // return.
    panel->ReleaseLater();
}
}  // namespace gemvaneadapters

// ---- The network adapters' common part

KxGemvaneNetworkEditor::KxGemvaneNetworkEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                               Gemvane_FileAdaptor* document)
    : m_view(view), m_host(host), m_context(host ? host->GetContext() : nullptr), m_document(document)
{
    // Held for the adapter's life, because the panel is opened on this host and the adapter uses
    // it again for unit dialogs.
    if (m_host) m_host->AddRef();
    m_settings.soundContext = m_host ? m_host->GetVosContext() : nullptr;
    m_settings.format = gemvaneadapters::FormatOf(m_settings.soundContext);
    m_settings.fxmOpen = this;
}

KxGemvaneNetworkEditor::~KxGemvaneNetworkEditor()
{
    if (m_host) m_host->Release();
    m_host = nullptr;
    // The derived editor is already destroyed here, so virtual calls the view makes on this
    // pointer no longer reach its overrides. The destructor also runs when Open fails, so the view
    // can be told about an adapter it never received.
    if (m_view) m_view->EditorClosed(this, m_changed);
}

KxSampleSynthModel* KxGemvaneNetworkEditor::Model() const
{
    return m_document ? m_document->GetSynthModel() : nullptr;
}

void KxGemvaneNetworkEditor::TakeEditorText()
{
    // A callback that arrives while the panel is still opening finds no editor yet, because
    // m_editor is set when OpenFxmEditor returns; m_text then keeps the stored text.
    if (!m_editor) return;
    char* text = m_editor->GetText();
    if (!text) return;
    // Searching one byte past the limit tells a text of exactly the limit, which is taken, from a
    // longer one, which leaves m_text as it was.
    const size_t n = strnlen(text, static_cast<size_t>(kVosSylbrinMaxPanelTextBytes) + 1);
    if (n <= static_cast<size_t>(kVosSylbrinMaxPanelTextBytes)) m_text.assign(text, gemvaneadapters::StoredLength(text, n));
    KxFree(text);
}

bool KxGemvaneNetworkEditor::OpenEditor(int32_t voiceCount, uint32_t flags)
{
    m_settings.networkText = m_text.c_str();
    m_settings.networkTextLength = static_cast<int32_t>(m_text.size());
    VosFxmEditorOpenParams p;
    p.parent = m_host;
    p.text = m_text.empty() ? nullptr : m_text.c_str();
    p.textLength = static_cast<int32_t>(m_text.size());
    p.format = &m_settings.format;
    p.fixed = 4;
    p.soundContext = m_settings.soundContext;
    p.userData = this;
    // Cancel shares the handler with OK: an edit is already in the model by then, and closing does
    // not take it back.
    p.onOk = &OnClosed;
    p.onCancel = &OnClosed;
    p.voiceCount = voiceCount;
    p.flags = flags;
    p.edit = this;
    p.open = this;
    // Taken before the panel opens, since opening can itself write to the model; the second
    // snapshot below catches that.
    m_soundsWhenOpened = KxGemvaneSoundsText(Model());
    // A stored network the engine refuses plays nothing and opens as an empty
    // network; the node still shows the unit its text names, so say why.
    // (Read first: a voice network editor reports its first tone generator as it opens.)
    const bool reads = gemvaneadapters::NetworkTextReads(m_text, m_settings.format);
    m_editor = m_host ? OpenFxmEditor(m_host, &p) : nullptr;
    if (!m_editor) return false;
    m_soundsAfterOpen = KxGemvaneSoundsText(Model());
    if (!reads) KxDialog_Alert::ShowMessage(m_editor, kUnreadableNetworkHeading, kUnreadableNetworkMessage);
    return true;
}

void KxGemvaneNetworkEditor::OnClosed(void* adapter, VosAppSylbrinDialog_Fxm*, void*)
{
    // userData was set from a pointer of this same base type, so the cast must name this type and
    // not the derived editor.
    auto* self = static_cast<KxGemvaneNetworkEditor*>(adapter);
    gemvaneadapters::ReleasePanel(self->m_editor);
    self->m_editor = nullptr;
    // Closed without an edit: what the editor set up as it opened (a voice
    // network's first tone generator) is no change of the user's.
    const std::string sounds = KxGemvaneSoundsText(self->Model());
    // Say the sounds were A before opening and B after it. Closing at B means the user changed
    // nothing, so the saved network goes back; closing at some other text C leaves the edit in
    // place.
    if (sounds == self->m_soundsAfterOpen && sounds != self->m_soundsWhenOpened) self->RestoreSavedNetwork();
    // Read anew after the restore, so a network put back as it was does not count as changed.
    self->m_changed = KxGemvaneSoundsText(self->Model()) != self->m_soundsWhenOpened;
    delete self;
}

bool KxGemvaneNetworkEditor::HasUnsavedChange()
{
    const std::string sounds = KxGemvaneSoundsText(Model());
    // Once saved, only the saved text counts as unchanged; before that, both opening snapshots do.
    if (m_taken) return sounds != m_soundsSaved;
    return sounds != m_soundsWhenOpened && sounds != m_soundsAfterOpen;
}

void KxGemvaneNetworkEditor::TakeAsSaved()
{
    m_soundsSaved = KxGemvaneSoundsText(Model());
    m_taken = true;
}

intptr_t KxGemvaneNetworkEditor::OpenUnitDialog(VosAppSylbrinDialog_Fxm*, const char* layoutPath,
                                                const VosFxDialogOpenParams* params)
{
    const intptr_t made = CreateFxDialogForUnit(layoutPath, m_host, params);
    // The value is a dialog pointer, 0 or an error code, so both failures are ruled out before the
    // cast and reported to the caller as 0.
    if (made == 0 || VosSoundDialogFailed(made)) return 0;
    reinterpret_cast<VosFxDialog*>(made)->SetOption(kVosFxDialogOptionRate, m_settings.format.sampleRate);
    return made;
}

KxStream* KxGemvaneNetworkEditor::OpenStream(VosAppSylbrinDialog_Fxm*, const char* path, const char* mode)
{
    if (!mode || std::strcmp(mode, "c") == 0) return nullptr;
    // The path is checked as given, before it is turned into a documents path.
    if (!m_context || !gemvaneadapters::IsInsideDocuments(path)) return nullptr;
    return KxFile::OpenForWriting(KxFile(m_context, KxMakeDocumentsPath(m_context, path)), false);
}

// ---- Voice networks

KxSynthEditor* KxSynthEditor::Open(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                   Gemvane_FileAdaptor* document, int32_t nodeLine)
{
    KxSynthEditor* self = new (std::nothrow) KxSynthEditor(view, host, document);
    if (!self) return nullptr;
    self->m_line = nodeLine - 1;
    KxSampleSynthModel* model = self->Model();
    if (!model || self->m_line < 0 || self->m_line > 15 || !self->m_host)
    {
        delete self;
        return nullptr;
    }
    self->m_voices = model->GetChannelPolyphony(self->m_line);
    self->m_savedVoices = self->m_voices;
    const char* text = model->GetChannelVoiceNetwork(self->m_line);
    self->m_savedText = text ? text : "";
    self->m_text = self->m_savedText;
    // A line without voices opens with 4, while m_savedVoices keeps the model's own count: with 0
    // stored, the editor gets 4 and a restore writes 0.
    if (self->m_voices < 1) self->m_voices = gemvaneadapters::kFirstVoices;
    if (!self->OpenEditor(self->m_voices, 0))
    {
        // No panel means no callback to delete the adapter: it goes now.
        delete self;
        return nullptr;
    }
    return self;
}

void KxSynthEditor::RestoreSavedNetwork()
{
    if (KxSampleSynthModel* model = Model()) model->SetLineVoiceNetwork(m_line, m_savedVoices, m_savedText.c_str());
}

int32_t KxSynthEditor::OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t unitNumber, const char*, const char* all)
{
    // The panel's current text is fetched first, so that the m_text passed along with the change
    // is the network the change belongs to.
    TakeEditorText();
    if (KxSampleSynthModel* model = Model())
        model->SetLineVoiceUnitParameters(m_line, unitNumber, all, m_text.c_str());
    return 1;
}

int32_t KxSynthEditor::OnNetworkText(VosAppSylbrinDialog_Fxm*, const char* text, int32_t length)
{
    if (text && length > 0 && length <= kVosSylbrinMaxPanelTextBytes)
        m_text.assign(text, gemvaneadapters::StoredLength(text, static_cast<size_t>(length)));
    else
        m_text.clear();
    // An empty network goes into the model with no voices. A lone line feed counts as empty too,
    // since StoredLength cuts it from 1 byte to 0.
    if (m_text.empty()) m_voices = 0;
    if (KxSampleSynthModel* model = Model()) model->SetLineVoiceNetwork(m_line, m_voices, m_text.c_str());
    return 0;
}

int32_t KxSynthEditor::OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo* info)
{
    TakeEditorText();
    if (KxSampleSynthModel* model = Model()) model->SetLineVoiceControllerScale(m_line, info, m_text.c_str());
    return 1;
}

int32_t KxSynthEditor::OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo* info)
{
    TakeEditorText();
    if (KxSampleSynthModel* model = Model()) model->SetLineVoiceInputGain(m_line, info, m_text.c_str());
    return 1;
}

int32_t KxSynthEditor::OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t count)
{
    m_voices = count;
    // Changing the count rewrites the whole line with the last text received; the panel is not
    // asked for its text here.
    if (KxSampleSynthModel* model = Model()) model->SetLineVoiceNetwork(m_line, m_voices, m_text.c_str());
    return 0;
}

// ---- Effect networks

KxEffectEditor* KxEffectEditor::Open(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                     Gemvane_FileAdaptor* document, const char* nodeName, int32_t nodeLine)
{
    KxEffectEditor* self = new (std::nothrow) KxEffectEditor(view, host, document);
    if (!self) return nullptr;
    self->m_global = gemvaneadapters::SameName(nodeName, "GlobFX") ? 1 : 0;
    // The global network has no line, so nodeLine is ignored and m_line is -1; the range check
    // below therefore applies to channel networks only.
    self->m_line = self->m_global ? -1 : nodeLine - 1;
    KxSampleSynthModel* model = self->Model();
    if (!model || !self->m_host || (!self->m_global && (self->m_line < 0 || self->m_line > 15)))
    {
        delete self;
        return nullptr;
    }
    const char* text = self->m_global ? model->GetGlobalFx() : model->GetChannelFx(self->m_line);
    self->m_savedText = text ? text : "";
    self->m_text = self->m_savedText;
    if (!self->OpenEditor(0, kVosFxmEffectNetwork))
    {
        delete self;
        return nullptr;
    }
    return self;
}

void KxEffectEditor::RestoreSavedNetwork()
{
    KxSampleSynthModel* model = Model();
    if (!model) return;
    // m_global was fixed at opening and decides the target here as in the edit callbacks: the
    // document-wide network, or the one of m_line.
    if (m_global)
        model->SetGlobalEffects(m_savedText.c_str());
    else
        model->SetLineEffects(m_line, m_savedText.c_str());
}

int32_t KxEffectEditor::OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t unitNumber, const char*, const char* all)
{
    TakeEditorText();
    if (KxSampleSynthModel* model = Model())
    {
        if (m_global)
            model->SetGlobalEffectsUnitParameters(unitNumber, all, m_text.c_str());
        else
            model->SetLineEffectsUnitParameters(m_line, unitNumber, all, m_text.c_str());
    }
    return 1;
}

int32_t KxEffectEditor::OnNetworkText(VosAppSylbrinDialog_Fxm*, const char* text, int32_t length)
{
    if (text && length > 0 && length <= kVosSylbrinMaxPanelTextBytes)
        m_text.assign(text, gemvaneadapters::StoredLength(text, static_cast<size_t>(length)));
    else
        m_text.clear();
    if (KxSampleSynthModel* model = Model())
    {
        if (m_global)
            model->SetGlobalEffects(m_text.c_str());
        else
            model->SetLineEffects(m_line, m_text.c_str());
    }
    return 0;
}

int32_t KxEffectEditor::OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo* info)
{
    TakeEditorText();
    if (KxSampleSynthModel* model = Model())
    {
        if (m_global)
            model->SetGlobalEffectsControllerScale(info, m_text.c_str());
        else
            model->SetLineEffectsControllerScale(m_line, info, m_text.c_str());
    }
    return 1;
}

int32_t KxEffectEditor::OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo* info)
{
    TakeEditorText();
    if (KxSampleSynthModel* model = Model())
    {
        if (m_global)
            model->SetGlobalEffectsInputGain(info, m_text.c_str());
        else
            model->SetLineEffectsInputGain(m_line, info, m_text.c_str());
    }
    return 1;
}

// ---- Samples

KxSampleEditor::KxSampleEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                               Gemvane_FileAdaptor* document)
    : m_view(view), m_host(host), m_context(host ? host->GetContext() : nullptr), m_document(document)
{
    if (m_host) m_host->AddRef();
    m_settings.soundContext = m_host ? m_host->GetVosContext() : nullptr;
    m_settings.format = gemvaneadapters::FormatOf(m_settings.soundContext);
}

// The model lets go of the host before the reference is dropped, and only if it still names this
// host, so an owner set by another editor stays. The view is told last.
KxSampleEditor::~KxSampleEditor()
{
    // The model must not keep showing messages on a host that goes.
    if (KxSampleSynthModel* model = Model())
        if (model->GetOwnerWidget() == m_host) model->SetOwnerWidget(nullptr);
    if (m_host) m_host->Release();
    m_host = nullptr;
    if (m_view) m_view->EditorClosed(this, m_changed);
}

KxSampleSynthModel* KxSampleEditor::Model() const
{
    return m_document ? m_document->GetSynthModel() : nullptr;
}

KxSampleEditor* KxSampleEditor::Open(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                     Gemvane_FileAdaptor* document, const char* nodeName)
{
    KxSampleEditor* self = new (std::nothrow) KxSampleEditor(view, host, document);
    if (!self) return nullptr;
    KxSampleSynthModel* model = self->Model();
    if (!model || !self->m_host)
    {
        delete self;
        return nullptr;
    }
    // Set before the dialog opens and undone by the destructor, so the failure return below needs
    // no clean-up of its own.
    model->SetOwnerWidget(self->m_host);
    self->m_soundsWhenOpened = KxGemvaneSoundsText(model);
    self->m_dls = gemvaneadapters::SameName(nodeName, "DLS");
    VosSamplesOpenParams p;
    p.parent = self->m_host;
    p.soundContext = self->m_settings.soundContext;
    p.userData = self;
    p.callerValue = nullptr;
    p.onOk = &OnClosed;
    p.onCancel = &OnClosed;
    p.applyUserData = self;
    p.onApplyText = &OnApplyText;
    p.onImportFile = &OnImportFile;
    p.sampleModel = model;
    const intptr_t made =
        CreateSylbrinDialog(self->m_dls ? "quenvar/sylbrin/samples_dls" : "quenvar/sylbrin/samples_audio",
                            self->m_host, &self->m_settings, &p);
    if (made == 0 || VosSoundDialogFailed(made))
    {
        delete self;
        return nullptr;
    }
    self->m_panel = reinterpret_cast<VosAppSylbrinDialog*>(made);
    return self;
}

bool KxSampleEditor::HasUnsavedChange()
{
    // Unlike the network editors there is one baseline at a time: the text at opening, replaced by
    // the saved one after TakeAsSaved.
    return KxGemvaneSoundsText(Model()) != (m_taken ? m_soundsSaved : m_soundsWhenOpened);
}

void KxSampleEditor::TakeAsSaved()
{
    m_soundsSaved = KxGemvaneSoundsText(Model());
    m_taken = true;
}

void KxSampleEditor::OnClosed(void* adapter, VosAppSylbrinDialog_Samples2*, void*)
{
    auto* self = static_cast<KxSampleEditor*>(adapter);
    gemvaneadapters::ReleasePanel(self->m_panel);
    self->m_panel = nullptr;
    // Measured against the opening and not the last save, so the view hears of a change even when
    // it has been saved since.
    self->m_changed = KxGemvaneSoundsText(self->Model()) != self->m_soundsWhenOpened;
    delete self;
}

int32_t KxSampleEditor::OnApplyText(void* adapter, VosAppSylbrinDialog_Samples2*, const char* text, int32_t)
{
    KxSampleSynthModel* model = static_cast<KxSampleEditor*>(adapter)->Model();
    return model && model->LoadSampleText(text) ? 0 : -1;
}

int32_t KxSampleEditor::OnImportFile(void* adapter, VosAppSylbrinDialog_Samples2* panel, const char* path)
{
    KxSampleSynthModel* model = static_cast<KxSampleEditor*>(adapter)->Model();
    if (!model || !path) return -1;
    // A copy is made so that the separators can be changed: "a\b.wav" is passed on as "a/b.wav".
    std::string forward(path, strnlen(path, static_cast<size_t>(kVosFxmMaxFileBytes)));
    for (char& c : forward)
        if (c == '\\') c = '/';
    // A negative answer means failure; 0 and above all become 0 for the panel.
    return model->AddFileFromPath(forward.c_str(), panel) >= 0 ? 0 : -1;
}

// ---- The view's maker

IGemvaneEditor* KxMakeGemvaneEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                    Gemvane_FileAdaptor* document, const char* nodeName, int32_t nodeLine)
{
    using gemvaneadapters::SameName;
    // Names are matched exactly, case included. Open tells GlobFX from Effects again, so the name
    // is passed on.
    if (SameName(nodeName, "GlobFX") || SameName(nodeName, "Effects"))
        return KxEffectEditor::Open(view, host, document, nodeName, nodeLine);
    if (SameName(nodeName, "DLS") || SameName(nodeName, "Samples"))
        return KxSampleEditor::Open(view, host, document, nodeName);
    if (SameName(nodeName, "Synth")) return KxSynthEditor::Open(view, host, document, nodeLine);
    return nullptr;
}

// Change detection rests on this text: an edit that alters none of voice networks, effects and
// samples goes unnoticed. Without a model it is empty each time, so the comparisons find no
// change.
std::string KxGemvaneSoundsText(KxSampleSynthModel* model)
{
    if (!model) return {};
    std::string out = model->BuildVoiceNetworksText().GetText();
    out += '\n';
    out += model->BuildEffectsText().GetText();
    out += '\n';
    out += model->GetSampleText().GetText();
    return out;
}
