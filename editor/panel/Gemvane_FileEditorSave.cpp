// The document panel's saving through JUCE's file-based document, and the
// files of finished MIDI recordings. Every file is written beside its target
// and renamed over it when complete (KxSafeFile): a failed save keeps the old
// file whole.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/hosting/KxWidgetJuceComponentAdaptor_GemvaneNetworkView.h"
#include "editor/network/KxWidget_GemvaneNetworkView.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/GemvaneNoticeBox.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxFileStamp.h"
#include "platform/KxPlatform.h"
#include "platform/KxSafeFile.h"

namespace gemvane_panel_save
{
constexpr const char* kReplaceTitle = "File already exists";
constexpr const char* kChangedTitle = "File changed on disk";
constexpr const char* kReadOnlyTitle = "File is read-only";
constexpr const char* kFailedTitle = "Error writing to file...";
constexpr const char* kEditorOpenTitle = "A sound editor is open";
constexpr const char* kEditorOpenText =
    "The sound editor in the network view is still open. The document would be saved with its settings as they are "
    "now, before its OK: if you cancel the editor afterwards, the file keeps them and the document is marked as "
    "changed.\n\nSave with the editor's settings?";

// Why a write failed, from the system's error number.
juce::String Cause(int error, int32_t result)
{
    // The result code is tested before the error number, so a refused folder or device gets its
    // own wording even if an error number is set too. Callers that have no Open or Commit result
    // pass 0 and rely on the error number.
    if (result == KxSafeFile::kNotRegular) return "it is not a regular file (a folder, a link or a device)";
    if (error != 0) return juce::String(juce::CharPointer_UTF8(std::strerror(error)));
    return "the file could not be written";
}

// Builds the full sentence for the failure box. Callers pass the path the user knows, not the file
// behind a link, and existed decides whether the reassurance about the old file is added.
juce::String NotSaved(const juce::String& path, const juce::String& cause, bool existed)
{
    juce::String text = path + " could not be saved: " + cause + ".";
    if (existed) text << "\nThe file on disk is unchanged.";
    return text;
}

// The file a save of `path` writes: the path itself, or for a link the file
// it names (the link stays a link, as a user's editors keep it). A link that
// names nothing or loops is refused with why.
juce::Result ResolveSaveLink(const juce::String& path, juce::String& written)
{
    // Set before any test, so a path that is no link, or that does not exist yet, comes back
    // unchanged with ok. A first save under a new name takes this way.
    written = path;
    struct stat st;
    // lstat looks at the link itself; stat would follow it and S_ISLNK could not be true.
    if (lstat(path.toRawUTF8(), &st) != 0 || !S_ISLNK(st.st_mode)) return juce::Result::ok();
    // With a null buffer realpath allocates the result, which is why it is released with free once
    // the string has copied it.
    char* real = realpath(path.toRawUTF8(), nullptr);
    if (real != nullptr)
    {
        written = juce::String(juce::CharPointer_UTF8(real));
        std::free(real);
        return juce::Result::ok();
    }
    // Kept at once, because the string and file calls below may overwrite errno.
    const int error = errno;
    if (error == ELOOP) return juce::Result::fail("it is a link that leads round in a loop, to no file");
    if (error == ENOENT)
    {
        const juce::String named = juce::File(path).getLinkedTarget().getFullPathName();
        return juce::Result::fail("it is a link to " + named + ", which does not exist");
    }
    return juce::Result::fail("the file its link names cannot be found (" +
                              juce::String(juce::CharPointer_UTF8(std::strerror(error))) + ")");
}

// A regular file whose permissions let nobody write it, or not this user.
bool IsReadOnlyFile(const juce::String& path)
{
    // stat follows a link, so a link to a write-protected file counts as read-only. A path that
    // cannot be examined returns false, and a problem there is left for the write itself to
    // report.
    struct stat st;
    if (stat(path.toRawUTF8(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The permission bits are tested before access because access lets root write anything: a file
    // with mode 0444 would not be noticed when running as root.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    // Other refusals, such as EROFS on a read-only file system, are not a matter of the file's
    // permissions and return false here.
    return access(path.toRawUTF8(), W_OK) != 0 && errno == EACCES;
}

// A save is no edit: the transport's settings are stored without an undo
// step (which would also drop what Redo holds), and only when they differ.
void SetFileValue(Gemvane_File* document, const char* name, const char* text)
{
    // Each step down from the document tolerates null, so a document without the first object of
    // type 1, or without a parameter of this name, is left as it is and the save goes on.
    Gemvane_File_Object* file = document != nullptr ? document->GetObjectOfType(1) : nullptr;
    Gemvane_File_ObjectInstance* instance = file != nullptr ? file->GetInstance(1) : nullptr;
    Gemvane_File_ParameterInstance* value = instance != nullptr ? instance->GetParameterInstanceByName(name) : nullptr;
    if (value != nullptr && std::strcmp(value->GetValueText(), text) != 0)
        document->SetParameterValueWithUndo(value, text, kGemvaneSetValueNoUndo);
}
}  // namespace gemvane_panel_save

// Reads nothing and reports success, so JUCE's own load path changes no document content.
juce::Result Gemvane_FileEditorComponent::loadDocument(const juce::File&)
{
    return juce::Result::ok();
}

juce::File Gemvane_FileEditorComponent::getSuggestedSaveAsFile(const juce::File& defaultFile)
{
    Gemvane_FileAdaptor* adaptor = GetDocumentAdaptor();
    const bool synth = !m_saveComposerOnly && adaptor != nullptr && adaptor->IsInSynthContainer();
    return defaultFile.withFileExtension(synth ? ".sylbrin" : ".gemvane");
}

// Turns the chosen name into the one really written. The composer part of song.sylbrin goes to
// song.gemvane, and a document with synth sounds chosen as a.txt goes to a.sylbrin. Otherwise the
// extension is kept and the target equals the chosen file. Callers compare the two to notice a
// changed name.
juce::File Gemvane_FileEditorComponent::GetSaveTarget(const juce::File& chosen, bool composerOnly)
{
    Gemvane_FileAdaptor* adaptor = GetDocumentAdaptor();
    const bool synth = !composerOnly && adaptor != nullptr && adaptor->IsInSynthContainer();
    const juce::String extension = composerOnly ? ".gemvane" : synth ? ".sylbrin" : chosen.getFileExtension();
    return chosen.getParentDirectory().getChildFile(chosen.getFileNameWithoutExtension() + extension);
}

// Tells whether the target may be overwritten without asking. chosenNow means the user has just
// picked the name: then any existing target asks, even the document's own file.
bool Gemvane_FileEditorComponent::NeedsReplaceQuestion(const juce::File& chosen, const juce::File& target,
                                                       bool chosenNow) const
{
    if (!target.exists()) return false;
    if (chosenNow) return true;
    // The file this document was opened from or last saved to is its own;
    // a document never saved owns none.
    return !m_savedToFile || target != chosen || target != getFile();
}

// Compares the stamp taken at the last write with the file's stamp now. Without an earlier stamp,
// for a file other than the document's own, or if no stamp can be taken now, there is nothing to
// compare and the answer is false.
bool Gemvane_FileEditorComponent::ChangedOnDisk(const juce::File& target) const
{
    if (!m_diskStamp.IsKnown() || target != getFile()) return false;
    const KxFileStamp now = KxFileStamp::Of(target.getFullPathName().toStdString());
    return now.IsKnown() && now != m_diskStamp;
}

bool Gemvane_FileEditorComponent::AgreeToReplace(const juce::File& target, bool changedOnDisk)
{
    juce::String path = target.getFullPathName();
    // Tested while path is still the bare file name; the link note appended below would make it
    // name no file.
    const bool readOnly = gemvane_panel_save::IsReadOnlyFile(path);
    juce::String linked;
    if (target.isSymbolicLink() && gemvane_panel_save::ResolveSaveLink(path, linked).wasOk())
        path << " (a link to " << linked << ")";
    // A change on disk takes precedence over read-only, since overwriting would lose someone
    // else's work. When both hold, the title and first sentence speak of the change and a line
    // about the permissions is added.
    juce::String text =
        changedOnDisk ? path + "\nhas changed on disk since this document read or wrote it (another tab or "
                               "program saved it)."
        : readOnly    ? path + "\nis read-only (its permissions do not let it be written)."
                      : "There's already a file called: " + path;
    if (changedOnDisk && readOnly) text << "\nIt is read-only.";
    if (readOnly) text << "\nThe new file keeps its permissions.";
    text << "\n\nAre you sure you want to overwrite it?";
    const char* title = changedOnDisk ? gemvane_panel_save::kChangedTitle
                        : readOnly    ? gemvane_panel_save::kReadOnlyTitle
                                      : gemvane_panel_save::kReplaceTitle;
    return AgreeToSave(title, text, "Overwrite");
}

// Asks and waits for the answer. Messages are handled while the box is up, so the panel may be
// deleted before this returns: callers hold a SafePointer to the panel and test it before they
// touch a member again.
bool Gemvane_FileEditorComponent::AgreeToSave(const juce::String& title, const juce::String& text,
                                              const juce::String& button)
{
    Gemvane_Window* window = GetWindow() != nullptr ? GetWindow() : GetMainWindow();
    const bool wasOnTop = window != nullptr && window->SuspendAlwaysOnTop();
    // A SafePointer, because the focused component may be deleted while the box is open.
    juce::Component::SafePointer<juce::Component> focused(juce::Component::getCurrentlyFocusedComponent());
    const bool agreed = juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, title, text, button,
                                                           "Cancel", nullptr, nullptr);
    GemvaneNoticeBox::GiveKeyboardBack(focused);
    if (window != nullptr) window->ResumeAlwaysOnTop(wasOnTop);
    return agreed;
}

// Saves the document under its own identity. All questions are asked here first, because saveAs is
// then called with its overwrite question, file chooser and failure box turned off. Control
// returns through saveDocument, which does the writing and leaves its error text in
// m_lastSaveError.
juce::FileBasedDocument::SaveResult Gemvane_FileEditorComponent::SaveWholeDocument(const juce::File& chosen,
                                                                                   bool chosenNow)
{
    if (chosen == juce::File()) return juce::FileBasedDocument::failedToWriteToFile;
    m_saveComposerOnly = false;
    // The synth container holds what an open sound editor has not confirmed.
    KxWidget_GemvaneNetworkView* view = m_networkHost != nullptr ? m_networkHost->GetHosted() : nullptr;
    const bool editorOpen = view != nullptr && view->GetOpenEditor() != nullptr;
    // m_soundEditorAgreed means the user has already consented to saving with the editor open, so
    // the question is not put twice.
    if (editorOpen && !m_soundEditorAgreed)
    {
        juce::Component::SafePointer<Gemvane_FileEditorComponent> alive(this);
        if (!AgreeToSave(gemvane_panel_save::kEditorOpenTitle, gemvane_panel_save::kEditorOpenText, "Save") ||
            alive == nullptr)
            return juce::FileBasedDocument::userCancelledSave;
    }
    const juce::File target = GetSaveTarget(chosen, false);
    // Its own file asks too when another tab or program wrote it since, or
    // when the user made it read-only.
    const bool changed = !chosenNow && ChangedOnDisk(target);
    if (changed || gemvane_panel_save::IsReadOnlyFile(target.getFullPathName()) ||
        NeedsReplaceQuestion(chosen, target, chosenNow))
    {
        juce::Component::SafePointer<Gemvane_FileEditorComponent> alive(this);
        const bool agreed = AgreeToReplace(target, changed);
        if (alive == nullptr || !agreed) return juce::FileBasedDocument::userCancelledSave;
        // Carries the user's consent into saveDocument, which refuses to replace an existing file
        // under a changed name unless it is this one.
        m_agreedReplace = target;
    }
    // JUCE's save: saveDocument below writes, then the changed mark goes. Its
    // own failure box would name no cause: ours does, once.
    m_lastSaveError = {};
    const juce::FileBasedDocument::SaveResult result = saveAs(chosen, false, false, false);
    // The consent holds for one save only. Left in place, it would let a later save replace the
    // same file unasked.
    m_agreedReplace = juce::File();
    // From here on the document owns its file, and NeedsReplaceQuestion can let the next save
    // through unasked. A failed save must not set this.
    if (result == juce::FileBasedDocument::savedOk) m_savedToFile = true;
    // The view was fetched before the dialogs and the save, so it is used only if the host still
    // holds the same one.
    if (result == juce::FileBasedDocument::savedOk && editorOpen && m_networkHost != nullptr &&
        view == m_networkHost->GetHosted())
        view->NoteSavedWithEditorOpen();
    if (result == juce::FileBasedDocument::failedToWriteToFile) ShowSaveFailure(m_lastSaveError);
    return result;
}

// Exports the composer part alone. It calls WriteDocumentFile directly, not saveAs, so the
// document keeps its file, title and changed mark. The user has always just picked the name, hence
// chosenNow is true and any existing target asks.
juce::FileBasedDocument::SaveResult Gemvane_FileEditorComponent::SaveComposerPart(const juce::File& chosen)
{
    m_saveComposerOnly = false;
    if (chosen == juce::File()) return juce::FileBasedDocument::failedToWriteToFile;
    const juce::File target = GetSaveTarget(chosen, true);
    if (NeedsReplaceQuestion(chosen, target, true))
    {
        juce::Component::SafePointer<Gemvane_FileEditorComponent> alive(this);
        const bool agreed = AgreeToReplace(target, false);
        if (alive == nullptr || !agreed) return juce::FileBasedDocument::userCancelledSave;
    }
    const juce::Result written = WriteDocumentFile(target, true);
    if (written.failed())
    {
        ShowSaveFailure(written.getErrorMessage());
        return juce::FileBasedDocument::failedToWriteToFile;
    }
    // Its own file written by this panel is no other writer's change.
    if (target == getFile()) m_diskStamp = KxFileStamp::Of(target.getFullPathName().toStdString());
    TellWrittenName(chosen, target, true);
    return juce::FileBasedDocument::savedOk;
}

// An empty text falls back to a general sentence with the document's current file. Without a
// window the message goes to an unowned JUCE box.
void Gemvane_FileEditorComponent::ShowSaveFailure(const juce::String& text)
{
    const juce::String shown = text.isNotEmpty() ? text : getFile().getFullPathName() + " could not be saved.";
    if (Gemvane_Window* window = GetWindow())
        window->ShowWarning(gemvane_panel_save::kFailedTitle, shown);
    else
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, gemvane_panel_save::kFailedTitle,
                                               shown);
}

// Copies the panel's transport controls into the document just before it is serialised. It goes
// through SetFileValue, so equal values are not written again.
void Gemvane_FileEditorComponent::StoreFileSettings()
{
    Gemvane_File* document = GetGemvaneFile();
    if (document == nullptr) return;
    // A device the user did not change keeps the name the document stored.
    const juce::String output = GetMidiOutputName();
    const juce::String input = GetMidiInputName();
    if (output != m_boundOutputSelection)
        gemvane_panel_save::SetFileValue(document, "Midi Output Device", output.toRawUTF8());
    if (input != m_boundInputSelection)
        gemvane_panel_save::SetFileValue(document, "Midi Input Device", input.toRawUTF8());
    // The stored selection becomes the new baseline, so the next save writes a device name only if
    // the user has changed it again since.
    m_boundOutputSelection = output;
    m_boundInputSelection = input;
    gemvane_panel_save::SetFileValue(document, "Sylbrin?", IsSylbrinChecked() ? "Yes" : "No");
    gemvane_panel_save::SetFileValue(document, "Midi Sync?", IsSyncChecked() ? "Yes" : "No");
    gemvane_panel_save::SetFileValue(document, "Listen?", IsListenChecked() ? "Yes" : "No");
}

// Does the writing for both kinds of save and returns the complete message on failure. The order
// matters: link and folder are checked and the output opened before the document is touched, the
// content is built in memory, and the target is replaced last by Commit.
juce::Result Gemvane_FileEditorComponent::WriteDocumentFile(const juce::File& target, bool composerOnly)
{
    using gemvane_panel_save::NotSaved;
    Gemvane_FileAdaptor* adaptor = GetDocumentAdaptor();
    const bool synth = !composerOnly && adaptor != nullptr && adaptor->IsInSynthContainer();
    const juce::String targetPath = target.getFullPathName();
    const bool existed = target.exists();
    juce::String writtenPath;
    // The resolved path is the one opened, because renaming over the link's own path would turn
    // the link into a plain file. Messages still name the path the user chose.
    const juce::Result linked = gemvane_panel_save::ResolveSaveLink(targetPath, writtenPath);
    if (linked.failed()) return juce::Result::fail(NotSaved(targetPath, linked.getErrorMessage(), existed));
    // A folder that is not there (a documents folder a read-only home could
    // not hold) is named, with why the nearest folder that is cannot take it.
    const juce::File folder = juce::File(writtenPath).getParentDirectory();
    if (!folder.isDirectory())
    {
        juce::File existing = folder;
        // Climbs to the nearest folder that exists. For /a/b/c with only /a present it stops at
        // /a; the root is its own parent, which ends the loop in any case.
        while (!existing.isDirectory() && existing != existing.getParentDirectory())
            existing = existing.getParentDirectory();
        juce::String cause = "the folder " + folder.getFullPathName() + " does not exist";
        // The probe returns 0 when the folder can be written; then the message says only that the
        // folder is missing. The folder is not created here.
        if (const int error = KxProbeWritableFolder(existing.getFullPathName().toStdString()))
            cause << " and " << existing.getFullPathName() << " cannot hold it ("
                  << gemvane_panel_save::Cause(error, 0) << ")";
        return juce::Result::fail(NotSaved(targetPath, cause, false));
    }
    KxSafeFile out;
    const int32_t opened = out.Open(writtenPath.toStdString());
    if (opened != KxSafeFile::kOk)
        return juce::Result::fail(NotSaved(targetPath, gemvane_panel_save::Cause(out.GetError(), opened), existed));
    // Placed after a successful Open, so a save refused earlier leaves the document's stored
    // settings alone, and before the serialising, so the file contains them.
    StoreFileSettings();

    bool written = false;
    // If the stream cannot be created, or there is no adaptor, written stays false and the save
    // ends in the stored-form failure below.
    if (KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0))
    {
        if (adaptor != nullptr) written = synth ? adaptor->WriteSynthContainer(memory) : adaptor->WriteDocument(memory);
        int32_t length = 0;
        char* bytes = written ? memory->CopyContents(&length) : nullptr;
        // A document of 100 bytes copied with its terminator has length 101 and is written as 100.
        // A lone NUL gives length 0, which the next line treats as failure, so an empty file does
        // not replace a good one.
        if (bytes != nullptr && length > 0 && bytes[length - 1] == 0) --length;  // no terminating NUL
        written = bytes != nullptr && length > 0;
        if (written && !out.Write(bytes, static_cast<size_t>(length)))
        {
            KxFree(bytes);
            memory->Release();
            out.Abandon();
            return juce::Result::fail(NotSaved(targetPath, gemvane_panel_save::Cause(out.GetError(), 0), existed));
        }
        KxFree(bytes);
        memory->Release();
    }
    if (!written)
    {
        out.Abandon();
        return juce::Result::fail(NotSaved(targetPath, "the document could not be put into its stored form", existed));
    }
    // Until this succeeds the target still has its old content, so a failure here can also report
    // the old file as unchanged.
    const int32_t committed = out.Commit();
    if (committed != KxSafeFile::kOk)
        return juce::Result::fail(NotSaved(targetPath, gemvane_panel_save::Cause(out.GetError(), committed), existed));
    return juce::Result::ok();
}

// Tells the user when the extension was changed. The chosen file, if there is one, was not touched
// because the data went to the other name, and the message says so.
void Gemvane_FileEditorComponent::TellWrittenName(const juce::File& chosen, const juce::File& target, bool composerOnly)
{
    if (target == chosen) return;
    Gemvane_FileAdaptor* adaptor = GetDocumentAdaptor();
    const bool synth = !composerOnly && adaptor != nullptr && adaptor->IsInSynthContainer();
    juce::String text = composerOnly ? "The composer part of the document was written as a .gemvane file:\n"
                        : synth      ? "The document holds synthesizer sounds, so it was written as a .sylbrin file:\n"
                                     : "The composer document was written as a .gemvane file:\n";
    text << target.getFullPathName();
    if (chosen.existsAsFile()) text << "\n" << chosen.getFileName() << " is unchanged.";
    const juce::String title = "Saved as " + target.getFileName();
    if (Gemvane_Window* window = GetWindow())
        window->ShowInformation(title, text);
    else
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::InfoIcon, title, text);
}

// The callback through which JUCE saves. It writes first and updates the panel's state only after
// success, so a failed save leaves path, title and stamp as they were.
juce::Result Gemvane_FileEditorComponent::saveDocument(const juce::File& file)
{
    m_saveComposerOnly = false;
    const juce::File target = GetSaveTarget(file, false);
    // Only a file the user agreed to lose is replaced under another name.
    if (NeedsReplaceQuestion(file, target, false) && target != file && target != m_agreedReplace)
        return juce::Result::fail(target.getFullPathName() + " exists and was not replaced.");
    const juce::Result written = WriteDocumentFile(target, false);
    if (written.failed())
    {
        m_lastSaveError = written.getErrorMessage();
        return written;
    }
    // Taken after the write, so ChangedOnDisk measures later changes against this panel's own
    // version.
    m_diskStamp = KxFileStamp::Of(target.getFullPathName().toStdString());

    // The path actually written (a synth document chosen as a.txt is a.sylbrin).
    m_documentPath.Assign(target.getFullPathName().toRawUTF8());
    setFile(target);
    m_documentTitle = target.getFileNameWithoutExtension();
    setName(m_documentTitle);
    if (m_recentFiles != nullptr) m_recentFiles->addFile(target);
    // Must follow setFile, which marks the document as changed when the file name differs from the
    // one before.
    setChangedFlag(false);
    TellWrittenName(file, target, false);
    return juce::Result::ok();
}

juce::File Gemvane_FileEditorComponent::getLastDocumentOpened()
{
    if (m_recentFiles != nullptr)
    {
        m_recentFiles->removeNonExistentFiles();
        if (m_recentFiles->getNumFiles() > 0) return m_recentFiles->getFile(m_recentFiles->getNumFiles() - 1);
    }
    Gemvane_Window* window = GetWindow();
    const juce::String folder = window != nullptr ? juce::String(juce::CharPointer_UTF8(window->GetDefaultFolder().GetText()))
                                                  : juce::String();
    // Without a window the folder is empty, and an empty or relative path gives an empty file.
    // juce::File expects absolute paths, so the test comes before one is built.
    if (!juce::File::isAbsolutePath(folder)) return {};
    return juce::File(folder).getChildFile("untitled.gemvane");
}

void Gemvane_FileEditorComponent::setLastDocumentOpened(const juce::File& file)
{
    if (m_recentFiles != nullptr) m_recentFiles->addFile(file);
}

// Returns an opened writer that the caller owns and must commit, or null. The user is told only if
// the file is already there; a failure for a new name, such as a missing folder, just returns
// null.
std::unique_ptr<KxSafeFile> Gemvane_FileEditorComponent::OpenFileForReplace(const juce::String& path,
                                                                            Gemvane_Window* window)
{
    auto out = std::make_unique<KxSafeFile>();
    if (out->Open(path.toStdString()) == KxSafeFile::kOk) return out;
    // The absolute-path test comes first because juce::File must not be built from a relative
    // path.
    if (juce::File::isAbsolutePath(path) && juce::File(path).exists())
    {
        if (window == nullptr) window = GetMainWindow();
        if (window != nullptr) window->SuspendAlwaysOnTop();
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "File could not be replaced",
                                               "The file " + path + " already exists and could not be overwritten!");
        if (window != nullptr) window->ResumeAlwaysOnTop();
    }
    return nullptr;
}

void Gemvane_FileEditorComponent::QueueRecordedMidi(const uint8_t* data, size_t length)
{
    // Any thread (the render thread at the end of a piece): copy and hand over.
    if (data == nullptr || length == 0) return;
    if (length > kGemvaneRecordingMaxBytes)
    {
        ++m_droppedRecordings;
        return;
    }
    // The caller's buffer need not outlive this call. Copying before the lock keeps the allocation
    // out of the spin lock, where the other thread would be busy waiting.
    std::vector<uint8_t> copy(data, data + length);
    {
        const juce::SpinLock::ScopedLockType lock(m_recordingLock);
        // When the queue is full the new recording is dropped and counted, and those already
        // waiting are kept.
        if (m_recordings.size() >= static_cast<size_t>(kGemvaneRecordingQueueMax))
        {
            ++m_droppedRecordings;
            return;
        }
        m_recordings.push_back(std::move(copy));
    }
    // Called after the push and outside the lock, so the handler finds the recording and does not
    // meet a held lock.
    triggerAsyncUpdate();
}

// Writes the waiting recordings on the message thread, oldest first. JUCE may merge several
// triggers into one call, so it loops until the queue is empty; one recording per call could leave
// others behind.
void Gemvane_FileEditorComponent::handleAsyncUpdate()
{
    for (;;)
    {
        std::vector<uint8_t> recording;
        {
            const juce::SpinLock::ScopedLockType lock(m_recordingLock);
            if (m_recordings.empty()) return;
            // Only the move happens under the lock. The disk write below runs without it, so a
            // thread that queues a recording does not spin while a file is written.
            recording = std::move(m_recordings.front());
            m_recordings.pop_front();
        }
        WriteRecordedMidi(recording.data(), recording.size());
    }
}

// Builds the name from the document's base name, local time and tick count. For
// /home/u/song.gemvane the base is song, and the file is named song_, the date and time, then a
// number such as 81234 and .mid. The tick count tells apart recordings made within one second.
juce::String Gemvane_FileEditorComponent::RecordingFilePath(const juce::String& folder, const juce::String& documentPath)
{
    const juce::String base =
        documentPath.fromLastOccurrenceOf("/", false, false).upToLastOccurrenceOf(".", false, false);
    char stamp[255] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local structure rather than one shared between threads. If it fails,
    // stamp stays empty and the tick count alone follows the base name.
    if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S_", &local);
    return folder + "/" + base + "_" + juce::String(stamp) + juce::String(static_cast<juce::uint64>(KxGetTickCount())) + ".mid";
}

// Writes one recording and returns its path, or an empty string on failure. The folder comes from
// the window's preferences, so without a window nothing is written.
juce::String Gemvane_FileEditorComponent::WriteRecordedMidi(const uint8_t* data, size_t length)
{
    Gemvane_Window* window = GetWindow();
    if (window == nullptr || data == nullptr || length == 0) return {};
    const juce::String written = RecordingFilePath(window->GetPreferenceData().GetMidiRecordFolder(),
                                                   juce::String(juce::CharPointer_UTF8(m_documentPath.GetText())));

    std::unique_ptr<KxSafeFile> out = OpenFileForReplace(written, GetWindow());
    if (out == nullptr) return {};
    // Commit runs only if the whole Write succeeded, so a partly written recording does not appear
    // under the final name. The last path is recorded after that, and so still names the previous
    // finished recording when this one fails.
    if (!out->Write(data, length) || out->Commit() != KxSafeFile::kOk) return {};
    m_lastRecordingPath = written;
    return written;
}
