/*
 * Edits the sample part of a synth model through lists, knobs and sub-panels, in one of two modes
 * fixed at construction. Open copies the opener's record, loads the mode's layout and fills the
 * lists; until it has succeeded there is no model to work on. Gadget events are sent on by mode,
 * and list edits then pass through RunListEdit, which updates the enabling and calls Apply. Apply
 * has the model produce its text, which HandText gives to the opener's callback. Sub-panels report
 * through static callbacks that carry their kind number, and are closed by a delayed message that
 * returns through OnKey.
 */
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples2.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/KxFile.h"
#include "base/KxHostServices.h"
#include "base/KxStr.h"
#include "sound/MruList.h"
#include "sound/VosContext.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/mru/KxDialog_MruDialog.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_FileDialog.h"

namespace samplespanel
{
// The smallest open record read: up to the sample model.
constexpr size_t kMinOpenSize = offsetof(VosSamplesOpenParams, sampleModel) + sizeof(KxSampleSynthModel*);
// A settings record that ends before dataFolder is not read at all, not even for its sound
// context.
constexpr size_t kMinSettingsSize = offsetof(SampleEditorSettings, dataFolder) + sizeof(const char*);
constexpr const char* kStartFolder = "quenvar/brevlin/data";

// The model's text to the opener.
void HandText(void* user, void* dialog, const char* text, int32_t filesReloaded)
{
    // The panel passes itself as both user and dialog, so both casts get back the type that went
    // in.
    auto* panel = static_cast<VosAppSylbrinDialog_Samples2*>(user);
    const VosSamplesOpenParams& open = panel->GetOpenParams();
    if (open.onApplyText)
        open.onApplyText(open.applyUserData, static_cast<VosAppSylbrinDialog_Samples2*>(dialog), text, filesReloaded);
}

// The text from the last "." on, compared ignoring case.
bool HasExtension(const char* path, std::initializer_list<const char*> extensions)
{
    // For "kick.v2.WAV" the compared text is ".WAV", which matches ".wav". A null path or a name
    // without a dot matches nothing.
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return false;
    for (const char* e : extensions)
        if (KxStrICmp(dot, e) == 0) return true;
    return false;
}
}  // namespace samplespanel

// Any mode value other than kDlsMode becomes kAudioMode, so the mode tests elsewhere need only two
// branches.
VosAppSylbrinDialog_Samples2::VosAppSylbrinDialog_Samples2(KxHostSurface* surface, int32_t mode)
    : VosAppSylbrinDialog(surface), m_mode(mode == kDlsMode ? kDlsMode : kAudioMode)
{
}

VosAppSylbrinDialog_Samples2::~VosAppSylbrinDialog_Samples2()
{
    // Sub-panels hold this panel as the userData of their callbacks, so they are let go before it
    // disappears.
    for (int32_t k = 0; k < kSamplesChildKinds; ++k) CloseChild(k);
    PopFromDialogStack();
}

VosAppSylbrinDialog* VosAppSylbrinDialog_Samples2::Make(KxHostSurface* surface, int32_t mode)
{
    return new (std::nothrow) VosAppSylbrinDialog_Samples2(surface, mode);
}

KxSampleModel* VosAppSylbrinDialog_Samples2::Samples() const
{
    return m_sampleModel ? &m_sampleModel->GetSampleModel() : nullptr;
}

bool VosAppSylbrinDialog_Samples2::Open(KxWidget* parent, void* model, const void* openRecord)
{
    // m_opened is set at the very end, so only a completed Open blocks another one.
    if (m_opened || !openRecord) return false;
    // 1. The record, no more of it than ours; the model block.
    const auto* record = static_cast<const VosSamplesOpenParams*>(openRecord);
    // The sign is tested first, since a negative size cast to size_t would become huge and pass
    // the minimum.
    if (record->size < 0 || static_cast<size_t>(record->size) < samplespanel::kMinOpenSize) return false;
    m_open = VosSamplesOpenParams();
    // Fields beyond the end of a shorter record keep the defaults just assigned, and the extra
    // bytes of a longer one are dropped.
    std::memcpy(static_cast<void*>(&m_open), record,
                std::min(static_cast<size_t>(record->size), sizeof(VosSamplesOpenParams)));
    // The copied size was the caller's; from here on the record has our full length.
    m_open.size = sizeof(VosSamplesOpenParams);
    m_sampleModel = m_open.sampleModel;
    if (!m_sampleModel) return false;
    m_model = static_cast<SampleEditorSettings*>(model);
    if (m_model && m_model->size >= 0 && static_cast<size_t>(m_model->size) >= samplespanel::kMinSettingsSize)
    {
        m_soundContext = m_model->soundContext;
        if (m_model->dataFolder) m_dataFolder = m_model->dataFolder;
    }
    // The parent's context is only a fallback for settings that are missing, too short or without
    // one.
    if (!m_soundContext && parent) m_soundContext = parent->GetVosContext();

    // 2. The mode's layout; the panel gets every notification itself.
    KxDialogBuildParams build;
    build.layoutPath = m_mode == kDlsMode ? kDlsLayoutPath : kAudioLayoutPath;
    build.user = this;
    if (!LoadLayout(parent, &build)) return false;

    // 3. Common gadgets, then the mode's.
    m_ok = FindButton("okbutton");
    HideGadget("cancelbutton");
    HideGadget("exportbutton");
    HideGadget("importbutton");
    m_refreshAll = FindButton("refreshallfilesbutton");
    if (m_mode == kDlsMode) FindDlsGadgets();
    else FindAudioGadgets();
    if (KxGadget_List* files = VosGadget::AsList(FileList())) files->SetShowTextEnd(true);

    // 4.-5. Empty lists, knob ranges, the mode's files.
    const int32_t fileKind = m_mode == kDlsMode ? VOS_FILENODE_DLS : VOS_FILENODE_SAMPLE;
    VosGadget::Clear(FileList());
    VosMomFileNodeCollection& nodes = m_sampleModel->GetNodes();
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        if (VosMomFileNode* node = nodes.GetNode(i))
            if (node->kind == fileKind) VosGadget::AddItem(FileList(), node->GetName());

    // 6. The wavetables, the first selected and shown.
    KxSampleModel* samples = Samples();
    // samples cannot be null here, because a record without a sample model was refused above.
    if (m_mode == kDlsMode)
    {
        ListNumbers(m_dls.list, samples->GetDlsWavetableCount());
        if (samples->GetDlsWavetableCount() > 0)
        {
            // Selected before the refill, as the wavetable to show is looked up from the list's
            // selection.
            VosGadget::Select(m_dls.list, 0);
            RefillDlsItems();
        }
    }
    else
    {
        ListNumbers(m_audio.list, samples->GetSampleWavetableCount());
        if (samples->GetSampleWavetableCount() > 0)
        {
            VosGadget::Select(m_audio.list, 0);
            RefillInstruments();
        }
    }

    // 7. Enabling, the dialog stack, the soft keys.
    UpdateEnabling();
    PushOnDialogStack();
    UpdateHostMenu();
    m_opened = true;
    return true;
}

// Row i shows i + 1, so a count of 3 gives "1", "2" and "3" at indexes 0 to 2. A count of 0 just
// leaves the list empty. The longest int32_t text has 11 characters, which fits the buffer with
// its terminator.
void VosAppSylbrinDialog_Samples2::ListNumbers(KxGadget* list, int32_t count)
{
    VosGadget::Clear(list);
    for (int32_t i = 0; i < count; ++i)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d", i + 1);
        VosGadget::AddItem(list, text);
    }
}

// Returns the index of the first row that matches, or -1 for a null text or no match. Rows without
// text are skipped.
int32_t VosAppSylbrinDialog_Samples2::FindNoCase(KxGadget* list, const char* text)
{
    if (!text) return -1;
    const int32_t n = VosGadget::GetCount(list);
    for (int32_t i = 0; i < n; ++i)
    {
        const char* item = VosGadget::GetItemText(list, i);
        if (item && KxStrICmp(item, text) == 0) return i;
    }
    return -1;
}

VosMomFileNode* VosAppSylbrinDialog_Samples2::FindFileNode(const char* name, int32_t kind) const
{
    if (!m_sampleModel || !name) return nullptr;
    VosMomFileNodeCollection& nodes = m_sampleModel->GetNodes();
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
    {
        VosMomFileNode* node = nodes.GetNode(i);
        if (!node) continue;
        // A negative kind accepts sample and DLS nodes but still passes over nodes of other kinds.
        const bool kindMatches = kind < 0 ? (node->kind == VOS_FILENODE_SAMPLE || node->kind == VOS_FILENODE_DLS)
                                          : node->kind == kind;
        if (kindMatches && KxStrICmp(node->GetName(), name) == 0) return node;
    }
    return nullptr;
}

bool VosAppSylbrinDialog_Samples2::OnKey(KxKeyEvent* event)
{
    // With no cancel in this panel, Escape and both soft keys mean OK.
    const int32_t code = event->code;
    if (code == KX_KEY_SOFTKEY_OK || code == KX_KEY_SOFTKEY_CANCEL || code == KX_KEY_ESCAPE)
    {
        OkAction();
        return true;
    }
    if (code >= kCloseChildMessage && code < kCloseChildMessage + kSamplesChildKinds)
    {
        // Undoes the sum made in OnChildClose: kCloseChildMessage + 2 closes sub-panel 2.
        CloseChild(code - kCloseChildMessage);
        return true;
    }
    return KxDialog::OnKey(event);
}

void VosAppSylbrinDialog_Samples2::UpdateHostMenu()
{
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    if (!sound) return;
    KxSoftKeys keys;
    keys.left = "OK";
    keys.leftShort = "OK";
    keys.leftCode = KX_KEY_SOFTKEY_OK;
    // The right key has a code but no label.
    keys.rightCode = KX_KEY_SOFTKEY_CANCEL;
    sound->SetSoftKeys(this, keys);
}

void VosAppSylbrinDialog_Samples2::OkAction()
{
    // The panel does not close itself; what follows OK is up to the opener's callback, and without
    // one nothing happens.
    if (m_open.onOk) m_open.onOk(m_open.userData, this, m_open.callerValue);
}

void VosAppSylbrinDialog_Samples2::OnButton(KxWidget* gadget, uint64_t)
{
    // m_ok and m_refreshAll may be null if the layout lacks those buttons, and a null gadget would
    // then compare equal to them.
    if (!gadget) return;
    if (gadget == m_ok)
    {
        OkAction();
        return;
    }
    if (gadget == m_refreshAll)
    {
        RefreshAllFiles();
        return;
    }
    if (m_mode == kDlsMode) OnDlsButton(gadget);
    else OnAudioButton(gadget);
}

void VosAppSylbrinDialog_Samples2::OnSliderChanged(KxWidget* gadget, uint64_t, int32_t)
{
    // The new value is not passed on; the mode's handler is told only which slider moved.
    if (m_mode == kDlsMode) OnDlsSlider(gadget);
    else OnAudioSlider(gadget);
}

void VosAppSylbrinDialog_Samples2::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    // Other list notifications are dropped here, so the mode handlers run only for a chosen row.
    if (code != KX_NOTIFY_LIST_CHOSEN || !gadget) return;
    if (m_mode == kDlsMode) OnDlsList(gadget);
    else OnAudioList(gadget);
}

void VosAppSylbrinDialog_Samples2::Apply(int32_t filesReloaded)
{
    // The text does not come back as a return value: the model hands it to HandText, with
    // filesReloaded beside it for the opener.
    if (m_sampleModel) m_sampleModel->ApplySampleChanges(filesReloaded, &samplespanel::HandText, this, this);
}

void VosAppSylbrinDialog_Samples2::UpdateEnabling()
{
    if (m_mode == kDlsMode) UpdateDlsEnabling();
    else UpdateAudioEnabling();
}

// ---------------------------------------------------------------------------
// Files

void VosAppSylbrinDialog_Samples2::ChooseFile()
{
    KxFileDialogRequest request;
    const bool dls = m_mode == kDlsMode;
    request.types = dls ? "*.dls" : "*.ogg;*.wav;*.au";
    // The id comes back with the path and tells ImportFile which kind of file was asked for.
    request.requestId = dls ? kDlsFileRequest : kSampleFileRequest;
    request.folder = samplespanel::kStartFolder;
    request.receiver = this;
    MruList* recent = m_soundContext ? m_soundContext->GetRecentFiles() : nullptr;
    // This lends the list's own entries to the request without copying them.
    if (recent) request.recentFiles = &recent->GetEntries();
    // The recent files first when there are any; the dialog's Browse leads on.
    if (recent && recent->GetCount() > 0 && KxDialog_MruDialog::Show(this, request, recent)) return;
    // Reached without a sound context, with no recent files, and also when the recent-files dialog
    // could not be opened.
    KxDialog_FileDialog::Show(this, request);
}

void VosAppSylbrinDialog_Samples2::OnFileDialogResult(int32_t id, const char* path)
{
    if (!path || (id != kSampleFileRequest && id != kDlsFileRequest)) return;
    // The relative string is a local that lives until ImportFile returns, so passing its bare text
    // is enough.
    const KxString relative = KxFile(GetContext(), path).MakeRelativeToDocuments(GetContext());
    ImportFile(id, relative.GetText());
}

// Checks the file type, has the opener add the file, then updates the lists, the model side and
// the recent files. The opener's result steers the rest: 0 means a new row, 1 means that the
// selected row takes the new path, any other value from 0 up leaves the file list alone, and a
// negative one skips the model side and the recent files too.
void VosAppSylbrinDialog_Samples2::ImportFile(int32_t requestId, const char* path)
{
    if (!path || !m_sampleModel) return;
    const bool dls = requestId == kDlsFileRequest;
    // 1. The type, from the last "." on.
    if (dls && !samplespanel::HasExtension(path, {".dls"}))
    {
        KxDialog_Alert::ShowMessage(this, "Invalid DLS file!", "You must select a recognised DLS file type (i.e. .dls)");
        return;
    }
    if (!dls && !samplespanel::HasExtension(path, {".ogg", ".wav", ".au"}))
    {
        KxDialog_Alert::ShowMessage(this, "Invalid sample file!",
                                    "You must select a recognised file type (e.g. .ogg, .wav, or .au)");
        return;
    }
    // 2.-3. The opener adds the file; the mode's file list follows.
    int32_t result = -1;
    // Without an import callback the result stays -1, so nothing is added anywhere.
    if (m_open.onImportFile)
    {
        result = m_open.onImportFile(m_open.applyUserData, this, path);
        KxGadget* files = FileList();
        if (result == 0)
        {
            // The selection is read before the row is added and then put back. If row 2 was
            // selected it stays selected; if none was (-1), row 0 is.
            const int32_t selected = VosGadget::GetSelected(files);
            VosGadget::AddItem(files, path);
            VosGadget::Select(files, selected >= 0 ? selected : 0);
        }
        else if (result == 1)
        {
            const int32_t selected = VosGadget::GetSelected(files);
            if (selected >= 0)
                if (KxGadget_List* list = VosGadget::AsList(files)) list->SetItemText(selected, path);
        }
        if (result >= 0)
        {
            // 4.-5. The model side of the mode.
            if (dls) ImportDls(path);
            else ImportSample(path);
            // The recent list is written to its file only when AddToFront returns true.
            if (m_soundContext && m_soundContext->GetRecentFiles() &&
                m_soundContext->GetRecentFiles()->AddToFront(path))
                m_soundContext->GetRecentFiles()->Save();
        }
    }
    // 6.
    UpdateEnabling();
    // Runs whatever the import returned; only a refused file type or a missing path or model
    // leaves earlier.
    Apply(0);
}

void VosAppSylbrinDialog_Samples2::RefreshSelectedFile()
{
    if (!m_sampleModel) return;
    // The selected text is looked up among the file nodes each time. No match, or no text at all,
    // ends the refresh quietly.
    VosMomFileNode* node = FindFileNode(VosGadget::GetSelectedText(FileList()), -1);
    if (!node) return;
    m_sampleModel->ReloadFileNode(node, m_dataFolder.c_str(), this);
    if (m_mode == kDlsMode)
    {
        // Reloading a DLS file can change what the lists should show, so they are refilled before
        // the text goes out.
        RefillFromLists();
        Apply(0);
    }
    else
    {
        // The 1 tells the opener that a file was reloaded; the DLS branch passes 0.
        Apply(1);
    }
}

void VosAppSylbrinDialog_Samples2::RefreshAllFiles()
{
    // No Apply is needed after this, as the model gets HandText here and can deliver the text
    // itself.
    if (m_sampleModel) m_sampleModel->RefreshSampleFiles(m_dataFolder.c_str(), &samplespanel::HandText, this, this);
}

// ---------------------------------------------------------------------------
// Sub-panels

KxWidget* VosAppSylbrinDialog_Samples2::GetChild(int32_t kind) const
{
    return kind >= 0 && kind < kSamplesChildKinds ? m_children[kind] : nullptr;
}

void VosAppSylbrinDialog_Samples2::CloseChild(int32_t kind)
{
    if (kind < 0 || kind >= kSamplesChildKinds || !m_children[kind]) return;
    KxWidget* child = m_children[kind];
    // Cleared before the release, so a repeated close, such as a late message after the destructor
    // or OpenChild has run one, finds nothing to do.
    m_children[kind] = nullptr;
    // A sub-panel already gone with its surface is not touched again.
    if (!GetSurface() || !GetSurface()->IsWidgetAlive(child)) return;
    // Only a dialog has a place on the dialog stack, and the cast is valid only after this test.
    if (child->IsDialog()) static_cast<KxDialog*>(child)->PopFromDialogStack();
    child->ReleaseLater();
}

bool VosAppSylbrinDialog_Samples2::OpenChild(int32_t kind, const char* path, void* subject, int32_t subjectSize)
{
    // There is one sub-panel per kind, so opening a kind again replaces the one that is up.
    CloseChild(kind);
    VosSampleSubpanelOpenParams record;
    record.parent = this;
    record.soundContext = m_soundContext;
    record.subject = subject;
    record.subjectSize = subjectSize;
    record.userData = this;
    // The kind travels as callerValue and comes back in both callbacks, which is how they know the
    // sub-panel.
    record.callerValue = kind;
    record.onOk = &OnChildClose;
    record.onCancel = &OnChildClose;
    record.onChange = kind == kSamplesChildDlsInfo ? nullptr : &OnChildChange;
    // The record is a local, so it is valid only during this call. The result is a number that
    // holds either 0, a failure code or the new widget's address, so both failures are ruled out
    // before it is cast to a pointer.
    const intptr_t made = CreateSylbrinDialog(path, this, m_model, &record);
    if (made == 0 || VosSoundDialogFailed(made)) return false;
    m_children[kind] = reinterpret_cast<KxWidget*>(made);
    return true;
}

void VosAppSylbrinDialog_Samples2::OnChildClose(void* userData, VosAppSylbrinDialog*, intptr_t callerValue)
{
    auto* panel = static_cast<VosAppSylbrinDialog_Samples2*>(userData);
    if (!panel || callerValue < 0 || callerValue >= kSamplesChildKinds) return;
    // The sub-panel is still inside its own button or key handling when it calls this, so it is
    // not released here. Kind 2 posts kCloseChildMessage + 2, and OnKey closes it after the delay.
    panel->PostTimedMessage(kCloseChildMessage + static_cast<int32_t>(callerValue), kCloseChildDelayMs);
}

void VosAppSylbrinDialog_Samples2::OnChildChange(void* userData, VosAppSylbrinDialog*, intptr_t callerValue,
                                                 const void* values, const void*)
{
    auto* panel = static_cast<VosAppSylbrinDialog_Samples2*>(userData);
    // The upper bound is the last kind that can send changes, which is tighter than the one for
    // closing.
    if (!panel || !values || callerValue < 0 || callerValue > kSamplesChildRegionArticulation) return;
    panel->ChangeFromChild(static_cast<int32_t>(callerValue), values);
}

// Runs one edit given as a member pointer. The order matters: the enabling and the text must both
// reflect the finished edit.
bool VosAppSylbrinDialog_Samples2::RunListEdit(ListEdit edit, bool chooseOnly)
{
    if (chooseOnly)
    {
        // Nothing has changed yet, so there is nothing to apply; ImportFile does its own enabling
        // and apply once a path arrives.
        ChooseFile();
        return true;
    }
    (this->*edit)();
    UpdateEnabling();
    Apply(0);
    return true;
}
