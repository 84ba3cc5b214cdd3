// Network files and the clipboard: the open list, loading, saving with the
// overwrite question, export and import. File and clipboard texts are
// outside content: their size is bounded (VosSoundDialogLimits.h) and a
// text the engine cannot read never costs the user the network on screen
// without a message.
#include <cstring>
#include <new>

#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "base/KxStream.h"
#include "platform/KxClipboard.h"
#include "sound/VosFxServices.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "sound_dialogs/fxm/VosFxmFiles.h"
#include "sound_dialogs/fxm/VosFxmTextWriter.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"

namespace
{
// Shared by two failures of OnItemSelected, a file over the size cap and a text that gives no
// network, so both read the same to the user.
constexpr const char* kOpenFailedHeading = "Open failed";
constexpr const char* kOpenFailedMessage = "Failed to import the selected file - is it in a valid format?";
}  // namespace

// ---- The overwrite question

IKxAlertResult_FxmSave::IKxAlertResult_FxmSave(VosAppSylbrinDialog_Fxm* editor, const char* path, const char* name)
    : m_editor(editor), m_path(path ? path : ""), m_name(name ? name : "")
{
}

// Runs after an answer as well as after a dialog that could not be shown; a cleared m_editor means
// there is no list left to leave.
IKxAlertResult_FxmSave::~IKxAlertResult_FxmSave()
{
    if (m_editor) m_editor->ForgetSaveQuestion(this);
}

void IKxAlertResult_FxmSave::OnAnswer(int32_t, bool firstButton)
{
    // An editor that went meanwhile has cleared its hold: nothing is saved.
    if (m_editor) m_editor->OnOverwriteAnswer(this, firstButton);
}

// Called from the question's destructor, so the pointer is only compared here and must not be
// dereferenced. A question that is not in the list changes nothing.
void VosAppSylbrinDialog_Fxm::ForgetSaveQuestion(IKxAlertResult_FxmSave* question)
{
    for (auto it = m_questions.begin(); it != m_questions.end(); ++it)
        if (*it == question)
        {
            // Erasing invalidates the iterator, so the loop has to end here.
            m_questions.erase(it);
            return;
        }
}

void VosAppSylbrinDialog_Fxm::OnOverwriteAnswer(IKxAlertResult_FxmSave* question, bool ok)
{
    // Path and name come from the question, but SaveToFile writes the network as it stands at the
    // answer, not as it stood when the question was put.
    if (ok && question) SaveToFile(question->GetPath().c_str(), question->GetSaveName().c_str());
}

// ---- Listing and loading

void VosAppSylbrinDialog_Fxm::OpenFileList()
{
    CloseUnitDialog();
    const std::vector<VosFxmFileItem> items =
        VosFxmListFiles(KxFileSystem::ForContext(GetContext()), VosFxmNetworkFolder(IsEffectNetwork()));
    // With nothing to list no selector opens, and the items of the previous listing stay as they
    // were.
    if (items.empty()) return;
    m_fileItems.clear();
    int32_t initial = 0;
    const std::string& last = GetLastFileItem();
    for (const VosFxmFileItem& item : items)
    {
        // The size before the push is the row this item is about to get: a match on the third item
        // gives 2. Without a match the first row is preselected.
        if (!last.empty() && item.text == last) initial = static_cast<int32_t>(m_fileItems.size());
        m_fileItems.push_back(item.text);
    }
    KxDialog_ItemSelector::Show(this, 0, GetSurface(), this, m_fileItems, initial, false, nullptr, nullptr);
}

void VosAppSylbrinDialog_Fxm::OnItemSelected(int32_t, int32_t index, const char* text)
{
    if (index < 0 || !text) return;
    const std::string path = VosFxmItemPath(text);
    KxContext* context = GetContext();
    // A file past the reader's cap is not read at all.
    KxStatRecord record;
    KxFileSystem* files = KxFileSystem::ForContext(context);
    // The record is read only after a successful Stat. A file whose size could not be learned
    // still meets the same cap in the read below.
    if (files && files->Stat(path.c_str(), &record) == 0 && record.size > kVosFxmMaxFileBytes)
    {
        KxDialog_Alert::ShowMessage(this, kOpenFailedHeading, kOpenFailedMessage);
        return;
    }
    int32_t size = 0;
    unsigned char* bytes = ReadFileToMemory(path.c_str(), &size, context, nullptr, kVosFxmMaxFileBytes);
    // The pointer may carry a failure code instead of an address, so it is tested before any use
    // and is not freed on this path.
    if (!bytes || KxFailed(reinterpret_cast<intptr_t>(bytes))) return;
    if (size <= 0)
    {
        KxFree(bytes);
        return;
    }
    // One slot for effect networks (1) and one for the others (0). It is set before the text is
    // loaded, so a file that fails to load is still preselected next time.
    m_lastFile[IsEffectNetwork() ? 1 : 0] = text;
    if (m_open.edit) m_open.edit->OnFile(this, path.c_str());
    if (LoadNetworkText(reinterpret_cast<const char*>(bytes), size) != 0)
        KxDialog_Alert::ShowMessage(this, kOpenFailedHeading, kOpenFailedMessage);
    KxFree(bytes);
}

// Builds the engine network first and replaces the editor's units only once that has succeeded; on
// -999 units, selection and unit dialog stay as they are. A null text counts as an empty one.
int32_t VosAppSylbrinDialog_Fxm::LoadNetworkText(const char* text, int32_t length)
{
    if (length < 0) length = 0;
    const intptr_t made = MakeNetwork(text ? text : "", text ? length : 0);
    if (VosFxIsError(made) || made == 0) return -999;
    CloseUnitDialog();
    ClearUnits();
    VosFxP* network = reinterpret_cast<VosFxP*>(made);
    ReadNetwork(network);
    // The engine network serves only to fill the editor's units, so its reference is given back as
    // soon as they are read.
    network->Release();
    // The opening selection of the loaded text (a filter in direct edit).
    const std::string opening = m_openingText;
    // OpeningSelection takes no argument, so the loaded text stands in m_openingText for that one
    // call and the former text is put back after it. The copy ends at the first zero byte or at
    // the length: 10 bytes with a zero at index 4 give 4 characters.
    m_openingText.assign(text ? text : "", text ? strnlen(text, static_cast<size_t>(length)) : 0);
    const int32_t selection = OpeningSelection();
    m_openingText = opening;
    // Not yet checked against the unit count; ReportAndRefresh passes it through RefillUnitList,
    // which brings it into range.
    m_selected = selection;
    ReportAndRefresh();
    return 0;
}

// ---- Saving

void VosAppSylbrinDialog_Fxm::AskSaveName()
{
    KxEditTextDialogRequest request;
    request.title = "Save FX network as";
    request.text = "";
    request.result = this;
    request.id = 0;
    KxDialog_EditTextDialog::Show(this, &request);
}

void VosAppSylbrinDialog_Fxm::OnEditTextResult(bool accepted, int32_t, const char* text)
{
    if (!accepted || !text || !*text) return;
    // The typed name becomes part of a path, so it is checked before VosFxmFilePath sees it.
    switch (VosFxmCheckSaveName(text))
    {
    case kVosFxmNameOk: break;
    case kVosFxmNameTooLong:
        KxDialog_Alert::ShowMessage(this, "Save failed", "The name is too long.");
        return;
    default:
        KxDialog_Alert::ShowMessage(this, "Save failed",
                                    "A network name cannot hold \"/\", \"\\\", \"..\" or control characters.");
        return;
    }
    const std::string path = VosFxmFilePath(IsEffectNetwork(), text);
    KxFileSystem* files = KxFileSystem::ForContext(GetContext());
    KxStatRecord record;
    if (!files || files->Stat(path.c_str(), &record) != 0)
    {
        SaveToFile(path.c_str(), text);
        return;
    }
    IKxAlertResult_FxmSave* question = new (std::nothrow) IKxAlertResult_FxmSave(this, path.c_str(), text);
    if (!question) return;
    // Entered before the dialog is shown, so that the delete below finds the entry to remove if
    // showing fails.
    m_questions.push_back(question);
    if (!KxDialog_Alert::ShowOkCancel(this, question, 0, "Overwrite file??",
                                      "A FX network file with this name already exists - overwrite it?"))
        delete question;  // its destructor drops the editor's hold
}

bool VosAppSylbrinDialog_Fxm::SaveToFile(const char* path, const char* name)
{
    if (!path || !name) return false;
    // The text is made before the stream is opened, so a network that cannot be written out leaves
    // an existing file alone.
    char* text = writeFxmText(*this);
    if (!text) return false;
    KxStream* stream = nullptr;
    // A host that supplies its own opener gets the path unchanged; otherwise the path is first
    // placed in the documents folder.
    if (m_open.open)
        stream = m_open.open->OpenStream(this, path, "wb");
    else
        stream = KxFile::OpenForWriting(KxFile(GetContext(), VosFxmDocumentsPath(GetContext(), path).c_str()), false);
    if (!stream)
    {
        KxFree(text);
        return false;
    }
    if (m_open.edit) m_open.edit->OnFile(this, path);
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    bool written = stream->Write(text, length) == length;
    // A disk stream puts its file in place now, so a failure is known.
    if (auto* file = dynamic_cast<KxStream_WriteOnly_File*>(stream)) written = file->Commit() == 0 && written;
    stream->Release();
    KxFree(text);
    if (!written)
    {
        KxDialog_Alert::ShowMessage(this, "Save failed", "The FX network could not be written to the file.");
        return false;
    }
    // Reached only after a complete write, so a failed save does not change which file the open
    // list preselects.
    m_lastFile[IsEffectNetwork() ? 1 : 0] = name;
    KxDialog_Alert::ShowMessage(this, "Done!", "FX network saved to file.");
    return true;
}

// ---- Clipboard

void VosAppSylbrinDialog_Fxm::ExportToClipboard()
{
    char* text = writeFxmText(*this);
    if (text && KxSetClipboardText(text) == 0)
        KxDialog_Alert::ShowMessage(this, "Done!", "FX network exported to clipboard.");
    KxFree(text);
}

void VosAppSylbrinDialog_Fxm::ImportFromClipboard()
{
    // Closes the unit dialog even when the clipboard turns out to hold no text.
    CloseUnitDialog();
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    if (!text) return;
    // The reader's cap applies: a longer text reads as the empty network.
    LoadNetworkText(text, size);
    KxFree(text);
}
