// The window's numbered messages and the document operations they run: new,
// open, close, save, save as, the rules-only save, import, the clipboard and
// mix exports, the folders and the reset of the column widths.
#include <memory>
#include <string>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/StringResource.h"
#include "editor/script/luaConsole.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/dialogs/Gemvane_Preferences.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/templates/Gemvane_TemplateSelector.h"
#include "editor/window/ContentComp.h"
#include "editor/window/GemvaneNoticeBox.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "editor/window/Gemvane_Window.h"
#include "editor/window/IGemvaneLauncher.h"
#include "editor/window/IGemvaneMixEngine.h"
#include "platform/KxClipboard.h"
#include "platform/KxUserFolders.h"
#include "sound/VosContext.h"

namespace gemvane_window_documents
{
// Numbered messages posted to the window are turned into document operations here. The handler
// casts a message back to its own type, looks its pointer up again among the open documents and
// then runs the operation. New and imported documents arrive as adaptors, and AddUntitledPanel
// wraps them in panels. Saves pass through one shared choose-and-write routine, while exports
// first turn the document into text and then hand it to the clipboard, the mix engine or the mail
// launcher. Operations that show a dialog suspend the always-on-top state first and give the value
// they got back to the resume call.
constexpr const char* kFilePatterns = "*.gemvane;*.sylbrin";
constexpr const char* kFailed = "Failed!";
constexpr const char* kNotToClipboard = "File could not be exported to clipboard";
constexpr const char* kNotExported = "File could not be exported";
constexpr const char* kMixCatalogue = "quenvar/brevlin/strings.xml";
constexpr const char* kMailLine = "1363";
constexpr const char* kMailSubject = "Gemvane - generative music";

// Decodes explicitly as UTF-8, because a juce::String built from a plain char pointer expects
// ASCII. Null becomes an empty string, so callers can pass a lookup result straight in.
juce::String Utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}

// ExportedText("File", 1200) gives "File exported to clipboard (1200 characters)". The cast to
// int64 picks one juce::String number constructor, where a bare size_t could be ambiguous.
juce::String ExportedText(const char* what, size_t length)
{
    return juce::String(what) + " exported to clipboard (" + juce::String(static_cast<juce::int64>(length)) +
           " characters)";
}
}  // namespace gemvane_window_documents

// ---- Posting

void Gemvane_Window::PostWindowMessage(int id, void* pointer)
{
    // postMessage takes ownership of the message and deletes it after delivery. The pointer inside
    // is not owned and may be stale on arrival, so the handler must match it against live objects
    // before using it.
    postMessage(new GemvaneWindowMessage(id, pointer));
}

// Carries a path in place of a pointer, since no panel exists yet for the file.
void Gemvane_Window::PostOpenRecent(const juce::String& path)
{
    postMessage(new GemvaneWindowMessage(GemvaneWindowMessage::kOpenRecent, nullptr, path));
}

// The handler maps kRestart to Play and kEnded to Stop on the panel, or only notes the request
// when the window is hosted.
void Gemvane_Window::PostPlayOrStop(Gemvane_FileEditorComponent* panel, bool play)
{
    PostWindowMessage(play ? GemvaneWindowMessage::kRestart : GemvaneWindowMessage::kEnded, panel);
}

// A start ends in PlayInternal on the panel's adaptor and a stop in the panel's Stop, both run
// later from the message queue and not inside this call.
void Gemvane_Window::PostMidiSync(Gemvane_FileEditorComponent* panel, bool start)
{
    PostWindowMessage(start ? GemvaneWindowMessage::kMidiStart : GemvaneWindowMessage::kMidiStop, panel);
}

// ---- The handler

void Gemvane_Window::handleMessage(const juce::Message& message)
{
    // Messages of another type are ignored, as the cast then gives null.
    if (const auto* posted = dynamic_cast<const GemvaneWindowMessage*>(&message)) RunWindowMessage(*posted);
}

// Runs in two passes over the same id: the first takes over an edit still in progress, the second
// does the work. Swapping them would write or close a document without the last typed value.
void Gemvane_Window::RunWindowMessage(const GemvaneWindowMessage& message)
{
    using M = GemvaneWindowMessage;
    const GemvaneWindowMessage* posted = &message;
    // A panel closed since the message was posted is no longer in the area.
    Gemvane_FileEditorComponent* panel = FindDocumentPanel(posted->pointer);
    // What these write or close includes the value being typed.
    switch (posted->id)
    {
    case M::kClose:
    case M::kSave:
    case M::kSaveAs:
    case M::kExportSynth:
    case M::kSaveAsRules:
    case M::kExportRules:
    case M::kExportMix:
    case M::kMailMix: TakeEditInProgress(); break;
    default: break;
    }
    switch (posted->id)
    {
    // Needs no panel pointer: EndFeedback resets whichever panel is marked as playing.
    case M::kHostStopped: EndFeedback(); break;
    case M::kRestart:
    case M::kEnded:
        if (panel == nullptr) break;
        // When hosted, the request is only stored, and a later one overwrites an earlier one not
        // yet picked up. Otherwise the panel acts at once.
        if (m_hosted)
            m_pendingTransport = posted->id;
        else if (posted->id == M::kRestart)
            panel->Play();
        else
            panel->Stop();
        break;
    case M::kMidiStart:
        // Without sync: a play that waits for the clock would wait for this very start.
        if (panel != nullptr && panel->GetFileAdaptor() != nullptr) panel->GetFileAdaptor()->PlayInternal();
        break;
    case M::kMidiStop:
        if (panel != nullptr) panel->Stop();
        break;
    case M::kHostStarted:
        if (panel == nullptr) break;
        panel->ResetRecordingDisplay();
        // Marks this panel as the playing one. Without that, timerCallback would find no playing
        // panel and stop the timer at its first tick.
        StartFeedback(panel);
        startTimer(kPlayTimerMs);
        break;
    case M::kNew: ChooseTemplate(); break;
    case M::kNewFromTemplate: NewFromTemplateSelection(posted->pointer); break;
    case M::kOpen: Open(); break;
    case M::kClose:
    {
        // Searched among all documents and not taken from the panel lookup, because the script
        // console can be closed too and is not a file editor. If nothing matches, document stays
        // null and Close only refreshes the menu.
        juce::Component* document = nullptr;
        for (int i = 0; m_panel != nullptr && i < m_panel->getNumDocuments(); ++i)
            if (m_panel->getDocument(i) == posted->pointer) document = m_panel->getDocument(i);
        Close(document);
        break;
    }
    case M::kSave:
        if (panel != nullptr) Save(panel);
        break;
    case M::kSaveAs:
        if (panel != nullptr) SaveAs(panel);
        break;
    case M::kExportSynth:
        if (panel != nullptr) ExportSynthToClipboard(panel);
        break;
    case M::kSaveAsRules:
        if (panel != nullptr) SaveAsRules(panel);
        break;
    case M::kExportRules:
        if (panel != nullptr) ExportRulesToClipboard(panel);
        break;
    case M::kResetColumnWidths: ConfirmResetColumnWidths(); break;
    case M::kScriptWindow: ShowScriptConsole(); break;
    case M::kPreferences: ShowPreferences(); break;
    case M::kOpenRecent:
        // A document just opened has nothing to save, so its unsaved mark is cleared and closing
        // it straight away asks no question. A path that did not open gives null and is skipped.
        if (posted->path.isNotEmpty())
            if (Gemvane_FileEditorComponent* opened = OpenNamedPath(posted->path)) opened->ClearUnsavedChanges();
        break;
    case M::kDataFolder:
    case M::kSynthTgFolder:
    case M::kSynthFxFolder:
    // The four folder ids share one call; ShowFolder picks the folder from the id.
    case M::kMidiRecordingsFolder: ShowFolder(posted->id); break;
    case M::kExportMix:
    case M::kMailMix:
        // Both ids build the same mix. The flag is true only for kMailMix and decides between mail
        // and clipboard at the end.
        if (panel != nullptr) ExportMix(panel, posted->id == M::kMailMix);
        break;
    default: break;
    }
}

// ---- New, open, close

luaConsole* Gemvane_Window::ShowScriptConsole()
{
    // The window keeps at most one console: an open one is brought to the front, and a new one is
    // made only when the search finds none. Null means there is no document area or it refused the
    // console.
    if (m_panel == nullptr) return nullptr;
    for (int i = 0; i < m_panel->getNumDocuments(); ++i)
        if (auto* open = dynamic_cast<luaConsole*>(m_panel->getDocument(i)))
        {
            m_panel->setActiveDocument(open);
            open->setVisible(true);
            return open;
        }
    auto* console = new luaConsole(this);
    console->setName(luaConsole::kName);
    // The last argument makes the document area delete the console when it is removed. If the area
    // refuses it, ownership never passed over, so it is deleted here.
    if (!m_panel->addDocument(console, juce::Colour(luaConsole::kDocumentBackground), true))
    {
        delete console;
        return nullptr;
    }
    if (m_content != nullptr) m_content->menuItemsChanged();
    return console;
}

// Tells the user why no chooser appears. ChooseFile then returns an empty file, which its callers
// treat like a cancel.
bool Gemvane_Window::MayShowFileChooser()
{
    if (KxJuceCanReadUserDirsFile()) return true;
    ShowWarning(kChooserRefusedTitle, kChooserRefusedText);
    return false;
}

juce::File Gemvane_Window::ChooseFile(bool forSaving, const juce::String& title, const juce::File& start,
                                      const juce::String& patterns)
{
    // JUCE's own chooser: the desktop's would be another program reading our paths.
    if (!MayShowFileChooser()) return juce::File();
    juce::FileChooser chooser(title, start, patterns, false);
    // The false argument switches off the chooser's own question about overwriting an existing
    // file.
    const bool chosen = forSaving ? chooser.browseForFileToSave(false) : chooser.browseForFileToOpen();
    return chosen ? chooser.getResult() : juce::File();
}

Gemvane_FileEditorComponent* Gemvane_Window::Open()
{
    const juce::String folder = gemvane_window_documents::Utf8(GetDefaultFolder().GetText());
    // juce::File expects an absolute path, so any other default folder is replaced by an empty
    // file and the chooser picks its own starting place.
    const juce::File start = juce::File::isAbsolutePath(folder) ? juce::File(folder) : juce::File();
    const bool wasOnTop = SuspendAlwaysOnTop();
    const juce::File chosen =
        ChooseFile(false, "Please choose a file to open...", start, gemvane_window_documents::kFilePatterns);
    // Restored before the returns below, so a cancelled or refused choice leaves the window as it
    // was.
    ResumeAlwaysOnTop(wasOnTop);
    if (chosen == juce::File()) return nullptr;
    // The user chose it: a file that cannot be read is named as such, with
    // why, not blamed on its form (a command line's unreadable path stays
    // silent). Checked without reading or waiting: a pipe must not hang us.
    const juce::String refusal = RefusedFileText(chosen.getFullPathName());
    if (refusal.isNotEmpty())
    {
        ShowWarning(kLoadAlertTitle, refusal);
        return nullptr;
    }
    Gemvane_FileEditorComponent* panel = OpenPath(chosen.getFullPathName());
    // Only a file that really opened enters the recent list.
    if (panel != nullptr) m_recentFiles.addFile(chosen);
    return panel;
}

// True means the caller may close the document now. For a file panel, the window has by then
// dropped its own references to it, so the caller should go on and close it.
bool Gemvane_Window::AgreeToClose(juce::Component* document)
{
    TakeEditInProgress();
    Gemvane_FileEditorComponent* panel = FindDocumentPanel(document);
    if (panel == nullptr) return document != nullptr;  // the script console closes without a question
    const bool wasOnTop = SuspendAlwaysOnTop();
    bool close = !panel->HasUnsavedChanges();
    // Any answer other than kSaved, such as a cancel or a failed save, keeps the document open.
    if (!close) close = panel->SaveIfNeededAndUserAgrees() == Gemvane_FileEditorComponent::SaveAnswer::kSaved;
    ResumeAlwaysOnTop(wasOnTop);
    // The answer may have come after the panel went (the program quitting meanwhile).
    if (!close || FindDocumentPanel(panel) != panel) return false;
    // Must come before the panel is deleted: the timer and the render would otherwise go on using
    // a playing panel or an attached document that no longer exists.
    ForgetPanel(panel);
    return true;
}

void Gemvane_Window::Close(juce::Component* document)
{
    // AgreeToClose has already asked about unsaved changes, so the false argument keeps the
    // document area from checking again. The area removes the document later, not within this
    // call.
    if (m_panel != nullptr && document != nullptr && AgreeToClose(document))
        m_panel->closeDocumentAsync(document, false, nullptr);
    if (m_content != nullptr) m_content->menuItemsChanged();
}

// Clears a reference only if it points at this panel, so closing one document leaves the playback
// of another alone. Detaching matters because the render publishes from the attached document
// through OnNoteEventFeedback.
void Gemvane_Window::ForgetPanel(Gemvane_FileEditorComponent* panel)
{
    if (m_currentPanel == panel) m_currentPanel = nullptr;
    if (m_playingPanel == panel) m_playingPanel = nullptr;
    if (panel != nullptr && m_publish.GetAttached() == panel->GetGemvaneFile()) m_publish.Detach();
}

// Takes over the adaptor in every case. Without a document area it is deleted here; after
// BindDocument only the panel is deleted on failure. A null adaptor gives null, so a failed load
// can be passed straight in.
Gemvane_FileEditorComponent* Gemvane_Window::AddUntitledPanel(Gemvane_FileAdaptor* adaptor, const char* fileName)
{
    if (adaptor == nullptr) return nullptr;
    if (m_panel == nullptr)
    {
        delete adaptor;
        return nullptr;
    }
    const juce::String folder = gemvane_window_documents::Utf8(GetDefaultFolder().GetText());
    // With the default folder /home/user/songs and untitled.gemvane the path is
    // /home/user/songs/untitled.gemvane. If the folder is not absolute, the bare file name is
    // used.
    const juce::String path =
        juce::File::isAbsolutePath(folder) ? juce::File(folder).getChildFile(fileName).getFullPathName() : fileName;
    auto* panel = new Gemvane_FileEditorComponent(m_application, this);
    panel->setSize(m_panel->getWidth(), m_panel->getHeight());
    panel->BindDocument(path, adaptor, &m_recentFiles);
    panel->SetDocumentTitle("Untitled");
    panel->setName("Untitled");
    if (!m_panel->addDocument(panel, juce::Colour(Gemvane_FileEditorComponent::kDocumentAreaBackground), true))
    {
        delete panel;
        return nullptr;
    }
    panel->ClearUnsavedChanges();
    // The document already carries a path, but no file was written. With this flag off, Save opens
    // the chooser and does not write to that path unasked.
    panel->SetSavedToFile(false);
    UpdatePlayThisFile(panel);
    return panel;
}

// Only the choice is made here. The document is built when the posted message arrives, after the
// modal dialog has returned.
void Gemvane_Window::ChooseTemplate()
{
    auto selector = std::make_unique<Gemvane_TemplateSelector>(this);
    const bool wasOnTop = SuspendAlwaysOnTop();
    RunTemplateDialog(selector.get(), kNewTemplateTitle);
    ResumeAlwaysOnTop(wasOnTop);
    if (!selector->IsChosen()) return;
    // The window keeps the selector until its message comes: a window closed
    // first deletes it, and a message that is not the pending one does nothing.
    m_pendingTemplate = std::move(selector);
    // The pointer serves as a key: NewFromTemplateSelection acts only if it still equals the
    // pending selector.
    PostWindowMessage(GemvaneWindowMessage::kNewFromTemplate, m_pendingTemplate.get());
}

void Gemvane_Window::RunTemplateDialog(Gemvane_TemplateSelector* selector, const juce::String& title)
{
    // Blocks until the dialog is closed and does not take ownership of the selector, so the caller
    // can still ask it for the choice. Of the two flags, the first lets Escape close the dialog
    // and the second keeps it from being resized.
    juce::DialogWindow::showModalDialog(title, selector, nullptr, juce::Colour(Gemvane_TemplateSelector::kBackground),
                                        true, false);
}

// A null pointer asks for the simple document directly. A pointer other than the pending
// selector's belongs to a choice already used or replaced, and gives null without touching the
// pending one.
Gemvane_FileEditorComponent* Gemvane_Window::NewFromTemplateSelection(void* pointer)
{
    std::unique_ptr<Gemvane_TemplateSelector> selector;
    if (pointer != nullptr)
    {
        if (pointer != m_pendingTemplate.get()) return nullptr;
        selector = std::move(m_pendingTemplate);
    }
    Gemvane_FileAdaptor* adaptor = nullptr;
    if (selector != nullptr && selector->GetTemplateStream() != nullptr)
    {
        juce::MemoryBlock bytes;
        // Reads one byte past the limit so that an oversized template shows itself: it arrives as
        // limit + 1 bytes and AdaptorFor refuses it, where a read of exactly the limit would look
        // like a complete file.
        selector->GetTemplateStream()->readIntoMemoryBlock(bytes, static_cast<ssize_t>(kGemvaneDocumentFileMaxBytes + 1));
        selector->ReleaseTemplateStream();
        // The bytes are in memory now, so the stream and its selector can go before the load,
        // which may show a warning.
        selector.reset();
        // An empty template ends here with no document, unlike one that fails to load, which falls
        // back to the simple document.
        if (bytes.getSize() == 0) return nullptr;
        // The false argument means the bytes are not copied, so the block must outlive the stream.
        juce::MemoryInputStream in(bytes, false);
        adaptor = NewFromTemplate(&in);
        // A template that does not load was warned about: start from the simple document.
        if (adaptor == nullptr) adaptor = NewSimpleFile();
    }
    else
    {
        selector.reset();
        adaptor = NewSimpleFile();
    }
    if (adaptor == nullptr) return nullptr;
    // Read before the call below, which takes over the adaptor and may delete it.
    const bool synth = adaptor->IsInSynthContainer();
    Gemvane_FileEditorComponent* panel = AddUntitledPanel(adaptor, synth ? "untitled.sylbrin" : "untitled.gemvane");
    if (m_content != nullptr) m_content->menuItemsChanged();
    return panel;
}

// A failed import has already shown its alert and passes through AddUntitledPanel as null. The
// menu is refreshed either way.
Gemvane_FileEditorComponent* Gemvane_Window::ImportClipboardDocument()
{
    Gemvane_FileEditorComponent* panel = AddUntitledPanel(ImportFromClipboard(), "untitled.gemvane");
    if (m_content != nullptr) m_content->menuItemsChanged();
    return panel;
}

// ---- Saving

juce::FileBasedDocument::SaveResult Gemvane_Window::SaveAsChosenFile(Gemvane_FileEditorComponent* panel,
                                                                      bool composerOnly)
{
    // Set while the names are worked out, because getSuggestedSaveAsFile is asked under this flag
    // both for the starting file and for a name typed without an extension.
    panel->SetSaveComposerOnly(composerOnly);
    const juce::File current = panel->getFile();
    // Starts from the document's own file, or from the last opened one if it has none yet.
    const juce::File start = panel->getSuggestedSaveAsFile(current != juce::File() ? current : panel->getLastDocumentOpened());
    juce::File chosen =
        ChooseFile(true, "Choose a Gemvane file to save as...", start, gemvane_window_documents::kFilePatterns);
    // A typed "song" has no extension and goes through the suggestion, while "song.gemvane" is
    // kept as it is.
    if (chosen != juce::File() && chosen.getFileExtension().isEmpty()) chosen = panel->getSuggestedSaveAsFile(chosen);
    // Cleared before the cancel check, so no way out leaves the panel in rules-only mode. The save
    // below follows the parameter, not the flag.
    panel->SetSaveComposerOnly(false);
    if (chosen == juce::File()) return juce::FileBasedDocument::userCancelledSave;
    return composerOnly ? panel->SaveComposerPart(chosen) : panel->SaveWholeDocument(chosen, true);
}

juce::FileBasedDocument::SaveResult Gemvane_Window::Save(Gemvane_FileEditorComponent* panel)
{
    const bool wasOnTop = SuspendAlwaysOnTop();
    // Writes in place only when the document was saved to a file and has one. An untitled document
    // fails the first test and goes to the chooser.
    const juce::FileBasedDocument::SaveResult result = panel->IsSavedToFile() && panel->getFile() != juce::File()
                                                           ? panel->SaveWholeDocument(panel->getFile(), false)
                                                           : SaveAsChosenFile(panel);
    ResumeAlwaysOnTop(wasOnTop);
    return result;
}

void Gemvane_Window::SaveAs(Gemvane_FileEditorComponent* panel)
{
    const bool wasOnTop = SuspendAlwaysOnTop();
    SaveAsChosenFile(panel);
    ResumeAlwaysOnTop(wasOnTop);
}

void Gemvane_Window::SaveAsRules(Gemvane_FileEditorComponent* panel)
{
    const bool wasOnTop = SuspendAlwaysOnTop();
    SaveAsChosenFile(panel, true);
    ResumeAlwaysOnTop(wasOnTop);
}

// ---- Exports

std::string Gemvane_Window::WriteDocumentText(Gemvane_FileEditorComponent* panel, bool synth, bool& adaptorFailed)
{
    // Starts as failed so that the early return counts as a failure. False with an empty text
    // means the adaptor wrote successfully but left nothing, which ExportSynthToClipboard reports
    // in different words.
    adaptorFailed = true;
    Gemvane_FileAdaptor* adaptor = panel->GetFileAdaptor();
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    if (adaptor == nullptr || memory == nullptr)
    {
        if (memory != nullptr) memory->Release();
        return {};
    }
    const bool written = synth ? adaptor->WriteSynthContainer(memory) : adaptor->WriteDocument(memory);
    std::string text;
    if (written)
    {
        adaptorFailed = false;
        int32_t length = 0;
        // CopyContents hands over a buffer that must be freed with KxFree. Zero bytes at its end
        // are trimmed, so five bytes "abc", 0, 0 become a text of length 3 and the reported size
        // matches what is copied.
        if (char* bytes = memory->CopyContents(&length))
        {
            while (length > 0 && bytes[length - 1] == 0) --length;
            text.assign(bytes, static_cast<size_t>(length));
            KxFree(bytes);
        }
    }
    // Reached whether or not the write succeeded, so the stream is released in both cases.
    memory->Release();
    return text;
}

int Gemvane_Window::PutOnClipboard(const char* text)
{
    // Zero means success; callers treat any other value as a failure.
    return KxSetClipboardText(text);
}

// Writes the synth container form, where ExportRulesToClipboard writes the plain document form.
// The clipboard is touched only once there is text to put on it, so a failed write leaves its
// contents alone.
void Gemvane_Window::ExportSynthToClipboard(Gemvane_FileEditorComponent* panel)
{
    using namespace gemvane_window_documents;
    const bool wasOnTop = SuspendAlwaysOnTop();
    bool adaptorFailed = false;
    const std::string text = WriteDocumentText(panel, true, adaptorFailed);
    if (adaptorFailed)
        ShowWarning(kFailed, kNotToClipboard);
    else if (text.empty())
        ShowWarning(kFailed, "Gemvane file could not be exported to clipboard");
    else if (PutOnClipboard(text.c_str()) != 0)
        ShowWarning(kFailed, kNotToClipboard);
    else
        ShowInformation("Done!", ExportedText("File", text.size()));
    ResumeAlwaysOnTop(wasOnTop);
}

// An empty text and a clipboard that refuses share one message here. The empty test comes first,
// so an empty text never replaces what the clipboard holds.
void Gemvane_Window::ExportRulesToClipboard(Gemvane_FileEditorComponent* panel)
{
    using namespace gemvane_window_documents;
    const bool wasOnTop = SuspendAlwaysOnTop();
    bool adaptorFailed = false;
    const std::string text = WriteDocumentText(panel, false, adaptorFailed);
    if (adaptorFailed)
        ShowWarning(kFailed, kNotToClipboard);
    else if (text.empty() || PutOnClipboard(text.c_str()) != 0)
        ShowWarning(kFailed, "Gemvane file could not be exported to clipboard");
    else
        ShowInformation("Done!", ExportedText("Gemvane file", text.size()));
    ResumeAlwaysOnTop(wasOnTop);
}

// Looks in the catalogue already loaded into the sound context first, then reads the file. If both
// fail the result is empty and the mail goes out without this line.
juce::String Gemvane_Window::MixMailLine()
{
    using namespace gemvane_window_documents;
    if (m_sound != nullptr && m_sound->GetStringResource() != nullptr)
    {
        const char* line = m_sound->GetStringResource()->Lookup(kMailLine);
        // A missing or empty entry falls through to the file below.
        if (line != nullptr && line[0] != 0) return gemvane_window_documents::Utf8(line);
    }
    // The mixer loads its catalogue into the context when it starts; a
    // factory-made engine may not have, so read it here.
    StringResource catalogue(kMixCatalogue, m_application);
    // The text is copied into the returned string before the local catalogue is destroyed.
    return catalogue.GetStatus() == 0 ? gemvane_window_documents::Utf8(catalogue.Lookup(kMailLine)) : juce::String();
}

void Gemvane_Window::ExportMix(Gemvane_FileEditorComponent* panel, bool byMail)
{
    using namespace gemvane_window_documents;
    const char* failure = byMail ? kNotExported : kNotToClipboard;
    const bool wasOnTop = SuspendAlwaysOnTop();
    bool adaptorFailed = false;
    const std::string text = WriteDocumentText(panel, true, adaptorFailed);
    // Without text no engine is made, so a failed write and a missing engine both end in the
    // single failure branch below.
    std::unique_ptr<IGemvaneMixEngine> engine = text.empty() ? nullptr : CreateGemvaneMixEngine(m_sound);
    // The title is the file's name without its extension, "Untitled" for a new document.
    juce::String name = panel->getDocumentTitle();
    if (name.isEmpty()) name = "Untitled";
    // Lives outside the engine, since it is still read after the engine has been destroyed.
    KxString mix;
    const bool exported =
        engine != nullptr && engine->ExportShareTextAsMix(name.toRawUTF8(), text.c_str(), mix) && mix.IsNotEmpty();
    if (engine != nullptr)
    {
        // The mixer registers its own skin in the context for its work and takes it
        // away with it: the editor's skin (node buttons, dialogs) comes back.
        engine.reset();
        if (GemvaneHostSkins* skins = GemvaneHostSkins::Find(m_application)) skins->RestoreRegistration();
    }
    if (!exported)
    {
        ShowWarning(kFailed, failure);
    }
    else if (!byMail)
    {
        if (PutOnClipboard(mix.GetText()) != 0)
            ShowWarning(kFailed, failure);
        else
            ShowInformation("Done!", ExportedText("File", std::strlen(mix.GetText())));
    }
    else
    {
        // For a document titled Song the body is 'Song' in quotes, a blank line, the catalogue
        // line, another blank line and then the mix text.
        const std::string body = "'" + name.toStdString() + "'\n\n" + MixMailLine().toStdString() + "\n\n" + mix.GetText();
        // One program argument carries the whole body: a larger one is refused, not cut.
        if (body.size() > kGemvaneMailBodyMaxBytes || !GetLauncher().SendEmail("", kMailSubject, body))
            ShowWarning(kFailed, failure);
    }
    ResumeAlwaysOnTop(wasOnTop);
}

// ---- Column widths, folders, pages, messages

void Gemvane_Window::ShowPreferences()
{
    Gemvane_Preferences::ShowModal(*this);
}

void Gemvane_Window::ConfirmResetColumnWidths()
{
    // The box does not block, so the state is resumed in its callback and not at the end of this
    // method.
    const bool wasOnTop = SuspendAlwaysOnTop();
    juce::Component::SafePointer<Gemvane_Window> window(this);
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "Are you sure?",
                                       "This will reset all column widths to their default values!", {}, {}, nullptr,
                                       juce::ModalCallbackFunction::create([window, wasOnTop](int button) {
                                           // The answer can come after the window was destroyed;
                                           // the safe pointer is then null and nothing is touched.
                                           if (window == nullptr) return;
                                           window->ResumeAlwaysOnTop(wasOnTop);
                                           // Button 1 is OK. Cancel gives 0 and only restores the
                                           // always-on-top state.
                                           if (button == 1) window->ResetColumnWidths();
                                       }));
}

void Gemvane_Window::ShowFolder(int messageId)
{
    // The fixed names are relative to the documents folder. The recordings folder is a full path
    // from the preferences, so it is opened in its own case and returns before the shared code.
    const char* name = nullptr;
    switch (messageId)
    {
    case GemvaneWindowMessage::kDataFolder: name = "quenvar"; break;
    case GemvaneWindowMessage::kSynthTgFolder: name = "quenvar/brevlin/tg"; break;
    case GemvaneWindowMessage::kSynthFxFolder: name = "quenvar/brevlin/fx"; break;
    case GemvaneWindowMessage::kMidiRecordingsFolder:
    {
        // A path read from the preferences: only a folder that exists is opened.
        const juce::String folder = m_preferences.GetMidiRecordFolder();
        if (juce::File::isAbsolutePath(folder) && juce::File(folder).isDirectory())
            GetLauncher().OpenFolder(folder.toStdString());
        return;
    }
    default: return;
    }
    const KxString path = KxMakeDocumentsPath(m_application, name);
    const KxFile folder(m_application, path);
    // Created on first use, so that the file manager has a folder to show.
    if (!folder.Exists()) folder.CreateFolder();
    GetLauncher().OpenFolder(path.GetText());
}

// A launcher set on the window takes precedence; otherwise the system's is used.
IGemvaneLauncher& Gemvane_Window::GetLauncher()
{
    return m_launcher != nullptr ? *m_launcher : GemvaneSystemLauncher();
}

bool Gemvane_Window::OpenWebPage(const char* path)
{
    const std::string address = GemvaneWebPageAddress(m_preferences.GetWebHost().toStdString(), path);
    // An empty address means no page could be formed, and the launcher is then not called. False
    // covers this as well as a launch that failed.
    return !address.empty() && GetLauncher().OpenWebPage(address);
}

void Gemvane_Window::ShowInformation(const juce::String& title, const juce::String& text)
{
    const bool wasOnTop = SuspendAlwaysOnTop();
    juce::Component::SafePointer<Gemvane_Window> window(this);
    // Restores the exact state found before the notice, and only if the window still exists when
    // the notice is closed.
    GemvaneNoticeBox::Show(juce::MessageBoxIconType::InfoIcon, title, text, this, [window, wasOnTop] {
        if (window != nullptr) window->ResumeAlwaysOnTop(wasOnTop);
    });
}
