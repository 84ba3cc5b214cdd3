/*
 * Plays a copy of the document's text again and again on a background thread and writes a file
 * each time a recording ends. StartOrStop copies the inputs and starts the timer and the thread;
 * RunRendering then plays block by block until the target is reached or an exit is asked for.
 * Ending a pass stops the player, which leads through OnFileMade to WriteFile. The thread reports
 * back through atomics and a locked list of paths, and the timer turns the atomics into labels,
 * alerts and the end of the run.
 */
#include "editor/dialogs/Gemvane_MIDICooker.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/PlayingFile.h"
#include "editor/dialogs/GemvaneFolderDialogs.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxSafeFile.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomP.h"
#include "sound/streams/VosOfflinePlayer.h"

namespace gemvane_cooker
{
constexpr const char* kFilesText = "Recorded Files:";
constexpr const char* kBytesText = "Recorded KB:";
constexpr int kBlockFrames = 1024;

}  // namespace gemvane_cooker

juce::String Gemvane_MIDICooker::FailureText(Failure failure, const juce::String& folder, int error)
{
    switch (failure)
    {
    case Failure::kNoDocumentText: return "The document could not be written for rendering.";
    case Failure::kNoPlayer: return "The document could not be rendered.";
    case Failure::kNotWritten: break;
    // kNone gives an empty text, which ReportFailure takes as nothing to show.
    default: return {};
    }
    juce::String cause;
    const juce::File place(folder);
    // The state of the folder goes before the error number: a folder that does not exist is named
    // as such whatever the error was. For an existing folder, EACCES gives "it is write protected"
    // with the system's text in brackets, and 0 gives the general sentence at the end.
    if (folder.isEmpty() || !juce::File::isAbsolutePath(folder))
        cause = "no recording folder is set";
    else if (place.existsAsFile())
        cause = "it is a file, not a folder";
    else if (!place.isDirectory())
        cause = "it does not exist";
    else if (error == EACCES || error == EPERM || error == EROFS)
        cause = "it is write protected (" + juce::String(juce::CharPointer_UTF8(std::strerror(error))) + ")";
    else if (error != 0)
        cause = juce::String(juce::CharPointer_UTF8(std::strerror(error)));
    else
        cause = "the file could not be written";
    return "A MIDI file could not be written to the recording folder " + folder + ": " + cause + ".";
}

juce::String Gemvane_MIDICooker::GetFailureText(Failure failure) const
{
    return FailureText(failure, m_recordFolder, m_failureError.load());
}

Gemvane_MIDICooker::Gemvane_MIDICooker(Gemvane_FileEditorComponent& panel)
    : juce::Thread("MIDI Cooker Thread"), m_panel(panel)
{
    namespace F = GemvaneFolderDialogs;
    auto button = [this](std::unique_ptr<juce::TextButton>& b, const char* name, const char* text) {
        b = std::make_unique<juce::TextButton>(name);
        b->setButtonText(text);
        b->addListener(this);
        addAndMakeVisible(b.get());
    };
    auto label = [this](std::unique_ptr<juce::Label>& l, const char* text) {
        l = std::make_unique<juce::Label>("new label", text);
        F::StyleLabel(*l);
        addAndMakeVisible(l.get());
    };
    button(m_close, "new button", "Close");
    m_close->setExplicitFocusOrder(4);
    label(m_folderLabel, "Record MIDI files to folder:");
    m_folder = std::make_unique<juce::TextEditor>("new text editor");
    F::StyleFolderField(*m_folder);
    addAndMakeVisible(m_folder.get());
    button(m_start, "new button", "Start");
    label(m_filesLabel, gemvane_cooker::kFilesText);
    m_slider = std::make_unique<juce::Slider>("new slider");
    // Whole numbers from 1 to 100, so a run has a target of at least one file.
    m_slider->setRange(1, 100, 1);
    m_slider->setSliderStyle(juce::Slider::LinearHorizontal);
    m_slider->setTextBoxStyle(juce::Slider::TextBoxLeft, false, 80, 20);
    m_slider->addListener(this);
    addAndMakeVisible(m_slider.get());
    label(m_countLabel, "Files to Create:");
    label(m_bytesLabel, gemvane_cooker::kBytesText);
    button(m_change, "change folder button", "Change");
    button(m_view, "view folder button", "View");

    if (Gemvane_Window* window = GetWindow()) F::ShowFolderPath(*m_folder, window->GetPreferenceData().GetMidiRecordFolder());
    // Setting the size calls resized, which uses the controls without null tests, so this has to
    // stay after their creation.
    setSize(kWidth, kHeight);
}

Gemvane_MIDICooker::~Gemvane_MIDICooker()
{
    // The thread uses members of this object, and the timer callback uses the labels, so both have
    // to end before anything is deleted. StopRendering also sets texts on the button and labels,
    // which is a second reason to call it before the resets.
    StopRendering();
    {
        // Taken once more after the thread's end: what it wrote is ours now.
        const juce::ScopedLock lock(m_writtenLock);
        m_written.clear();
    }
    m_close.reset();
    m_folderLabel.reset();
    m_folder.reset();
    m_start.reset();
    m_filesLabel.reset();
    m_slider.reset();
    m_countLabel.reset();
    m_bytesLabel.reset();
    m_change.reset();
    m_view.reset();
}

Gemvane_Window* Gemvane_MIDICooker::GetWindow() const
{
    return m_panel.GetWindow();
}

void Gemvane_MIDICooker::paint(juce::Graphics& g)
{
    GemvaneFolderDialogs::PaintBackground(g, *this);
}

void Gemvane_MIDICooker::resized()
{
    m_close->setBounds(240, 16, 88, 24);
    m_folderLabel->setBounds(15, 162, 150, 24);
    m_folder->setBounds(16, 192, 312, 24);
    GemvaneFolderDialogs::ShowFolderPath(*m_folder, m_folder->getText());  // fitted to its width
    m_start->setBounds(16, 16, 88, 24);
    m_filesLabel->setBounds(16, 96, 150, 24);
    m_slider->setBounds(128, 64, 208, 24);
    m_countLabel->setBounds(16, 64, 104, 24);
    m_bytesLabel->setBounds(16, 128, 150, 24);
    m_change->setBounds(176, 160, 71, 24);
    m_view->setBounds(256, 160, 71, 24);
}

juce::File Gemvane_MIDICooker::ChooseFolder(const juce::File& start)
{
    return GemvaneFolderDialogs::ChooseFolder(GetWindow(), start);
}

void Gemvane_MIDICooker::ReportFailure(Failure failure)
{
    const juce::String text = GetFailureText(failure);
    if (text.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "MIDI File Cooker", text);
}

void Gemvane_MIDICooker::buttonClicked(juce::Button* button)
{
    if (button == m_close.get())
    {
        if (Gemvane_Window* window = GetWindow()) window->GetPreferenceData().SetMidiRecordFolder(m_folder->getText());
        // Without a surrounding DialogWindow, or when that is not modal, nothing is closed here.
        if (auto* holder = findParentComponentOfClass<juce::DialogWindow>())
            if (holder->isCurrentlyModal()) holder->exitModalState(1);
    }
    else if (button == m_start.get())
    {
        StartOrStop();
    }
    else if (button == m_change.get())
    {
        const juce::String shown = m_folder->getText();
        // A path that is not absolute, such as an empty field, makes the chooser start from a
        // default File. An answer that is not an existing directory leaves the field as it was.
        const juce::File chosen = ChooseFolder(juce::File::isAbsolutePath(shown) ? juce::File(shown) : juce::File());
        if (chosen != juce::File() && chosen.isDirectory()) GemvaneFolderDialogs::ShowFolderPath(*m_folder, chosen.getFullPathName());
    }
    else if (button == m_view.get())
    {
        GemvaneFolderDialogs::ViewFolder(GetWindow(), m_folder->getText());
    }
}

void Gemvane_MIDICooker::StartOrStop()
{
    // The button's text is what tells idle from running, so it has to match the "Start" that
    // StopRendering sets.
    if (m_start->getButtonText() != "Start")
    {
        StopRendering();
        return;
    }
    m_start->setButtonText("Stop");
    // Cleared before the timer starts, not just in RunRendering: with 5 files left over from the
    // last run and the slider at 5, the first tick could otherwise end the new run at once.
    m_filesMade = 0;
    m_recordedBytes = 0;
    m_failure = 0;
    // The thread keeps this target for the whole run, while timerCallback compares with the slider
    // as it stands. Moving it from 10 to 3 ends the run once 3 files are made; moving it up does
    // not lengthen the run.
    m_target = static_cast<int>(m_slider->getValue());

    // What the thread needs, copied here: the document may not be read from it.
    m_text = ReadDocumentText();
    Gemvane_Window* window = GetWindow();
    m_recordFolder = window != nullptr ? window->GetPreferenceData().GetMidiRecordFolder() : juce::String();
    m_documentPath = juce::String(juce::CharPointer_UTF8(m_panel.GetDocumentPath().GetText()));
    m_context = window != nullptr ? window->GetAppContext() : nullptr;

    // timerCallback takes a thread that is not running as the end of the run. Timer callbacks come
    // on the message thread, which is busy here, so no tick can fall between these two calls.
    startTimer(kTimerMs);
    startThread();
}

std::string Gemvane_MIDICooker::ReadDocumentText()
{
    std::string text;
    Gemvane_FileAdaptor* adaptor = m_panel.GetFileAdaptor();
    KxStream_ReadWrite_Memory* memory = adaptor != nullptr ? KxCreateMemoryStream(0) : nullptr;
    if (memory == nullptr) return text;
    int32_t length = 0;
    // A missing adaptor or stream, a failed write and a length of zero all lead to an empty text,
    // which RunRendering reports as kNoDocumentText.
    char* bytes = adaptor->WriteDocument(memory) ? memory->CopyContents(&length) : nullptr;
    if (bytes != nullptr && length > 0) text.assign(bytes, static_cast<size_t>(length));
    // The copied bytes are freed here, after text has taken its own copy of them.
    KxFree(bytes);
    memory->Release();
    return text;
}

void Gemvane_MIDICooker::StopRendering(bool keepCounts)
{
    // Both loops of RunRendering test this flag. stopThread then blocks the caller for up to
    // kStopWaitMs, so the rendering thread must not wait for the message thread.
    signalThreadShouldExit();
    stopThread(kStopWaitMs);
    stopTimer();
    if (m_start != nullptr) m_start->setButtonText("Start");
    if (keepCounts) return;
    if (m_filesLabel != nullptr) m_filesLabel->setText(gemvane_cooker::kFilesText, juce::dontSendNotification);
    if (m_bytesLabel != nullptr) m_bytesLabel->setText(gemvane_cooker::kBytesText, juce::dontSendNotification);
}

void Gemvane_MIDICooker::ShowCounts()
{
    // 1536 bytes show as "Recorded: 1.5 KB".
    m_bytesLabel->setText(juce::String::formatted("Recorded: %0.1f KB", m_recordedBytes.load() / 1024.0),
                          juce::dontSendNotification);
    m_filesLabel->setText(gemvane_cooker::kFilesText + juce::String(m_filesMade.load()), juce::dontSendNotification);
}

void Gemvane_MIDICooker::timerCallback()
{
    ShowCounts();
    // Taking the value and clearing it in one step means a stored failure is reported once.
    // Several failed files between two ticks give a single alert.
    const auto failure = static_cast<Failure>(m_failure.exchange(0));
    if (failure == Failure::kNoDocumentText || failure == Failure::kNoPlayer)
    {
        // Nothing can be rendered: back to Start, and say so.
        StopRendering();
        ReportFailure(failure);
        return;
    }
    // A file that could not be written does not end the run; the thread goes on to the next pass.
    if (failure != Failure::kNone) ReportFailure(failure);
    // Enough files, or the thread ended by itself: the run's counts stay shown.
    if (static_cast<int>(m_slider->getValue()) <= m_filesMade.load() || !isThreadRunning())
    {
        StopRendering(true);
        ShowCounts();  // the thread has ended: the last file's bytes are in
    }
}

juce::StringArray Gemvane_MIDICooker::GetWrittenFiles()
{
    // The list is copied under the lock because WriteFile may be adding to it on the rendering
    // thread.
    const juce::ScopedLock lock(m_writtenLock);
    return m_written;
}

void Gemvane_MIDICooker::OnFileMade(void* cooker, const uint8_t* bytes, size_t length)
{
    // The rendering thread: the file is written here, nothing is shown.
    static_cast<Gemvane_MIDICooker*>(cooker)->WriteFile(bytes, length);
}

void Gemvane_MIDICooker::WriteFile(const uint8_t* bytes, size_t length)
{
    // Counted before the write is tried, so a failed file also counts towards the target: with a
    // target of 3 and a folder that refuses every file, the run still ends after three.
    ++m_filesMade;
    const juce::String path = Gemvane_FileEditorComponent::RecordingFilePath(m_recordFolder, m_documentPath);
    KxSafeFile out;
    // The chain stops at the first step that fails, so Commit is reached just when the whole
    // content was written. Null or empty content fails without opening a file.
    const bool written = bytes != nullptr && length > 0 && out.Open(path.toStdString()) == KxSafeFile::kOk &&
                         out.Write(bytes, length) && out.Commit() == KxSafeFile::kOk;
    if (!written)
    {
        // The error number is stored before the failure code. The timer acts on the code and then
        // reads the number, so the other order could show the cause of an earlier failure.
        m_failureError = out.GetError();
        m_failure = static_cast<int>(Failure::kNotWritten);
        return;
    }
    // What the label shows is what went to disk.
    m_writtenBytes += static_cast<int64_t>(length);
    // The sum is kept in 64 bits; the figure for the label is an int and stops at 0x7fffffff
    // instead of overflowing.
    m_recordedBytes = static_cast<int>(juce::jmin<int64_t>(m_writtenBytes.load(), 0x7fffffff));
    const juce::ScopedLock lock(m_writtenLock);
    m_written.add(path);
}

void Gemvane_MIDICooker::run()
{
    // The work is in a method of its own so that its early returns also come back here and pass
    // through the lock below.
    RunRendering();
    // The lock the destructor takes after the thread's end: whatever the
    // thread did is seen as done before the dialog goes.
    const juce::ScopedLock lock(m_writtenLock);
}

void Gemvane_MIDICooker::RunRendering()
{
    const int target = m_target.load();
    m_filesMade = 0;
    m_recordedBytes = 0;
    m_writtenBytes = 0;
    if (m_text.empty())
    {
        m_failure = static_cast<int>(Failure::kNoDocumentText);
        return;
    }
    VosFxFormat format{};
    std::unique_ptr<VosOfflinePlayer> player(VosCreateOfflinePlayer(
        m_context, m_text.data(), static_cast<int32_t>(m_text.size()), gemvane_cooker::kBlockFrames, &format));
    Gemvane_File* document = player != nullptr ? player->GetDocument() : nullptr;
    // A missing player and a player without a document end in the same failure.
    if (document == nullptr)
    {
        m_failure = static_cast<int>(Failure::kNoPlayer);
        return;
    }
    // Set once for all passes. The document keeps calling with this pointer until the matching
    // call at the end of the method takes it back.
    document->SetMidiRecording(true, &Gemvane_MIDICooker::OnFileMade, this);

    VosContext* sound = m_context->GetSoundContext();
    VosMomConfig open{};
    open.size = sizeof open;
    open.format.size = sizeof open.format;
    open.format.flags = 1;
    open.context = sound;
    VosMomP* module = VosMomP::CreateAndOpen(sound, &open);

    // The buffer receives each rendered block but its samples are not used; the events and the
    // recording are what count here. It falls back to 2048 samples when the format gives no
    // positive size.
    std::vector<int32_t> buffer(static_cast<size_t>(format.samplesPerBlock > 0 ? format.samplesPerBlock : 2048));
    int h = 0;
    while (!threadShouldExit())
    {
        VosFxBlockInfo record{};
        record.size = sizeof record;
        // The bytes of the files already written in this run. The recording in progress is added
        // on top, so with 3000 bytes written and 500 recorded the label's figure is 3500, and it
        // does not drop back when a new pass begins.
        const int64_t base = m_writtenBytes.load();
        h = 0;
        player->Start(&format);
        player->SetPosition(0);
        bool broken = false;
        while (!threadShouldExit())
        {
            // A negative result ends the whole run, not just this pass, but the player is still
            // stopped first.
            if (player->RenderBlock(buffer.data(), &record) < 0)
            {
                broken = true;
                break;
            }
            if (record.outputEvents != nullptr)
            {
                if (module != nullptr)
                {
                    module->SendEventList(record.outputEvents);
                    // Nothing renders the module: its queue is emptied so a long run cannot grow it.
                    module->FreeEventList(module->TakeDueEvents(-1, 0, 0));
                }
                // Freed after the module has been given the list, and cleared because the same
                // record serves the next block.
                player->FreeEvents(record.outputEvents);
                record.outputEvents = nullptr;
            }
            // The lock covers both fetching the playing file and reading its counter. The figure
            // is copied into h so that the lock is released before the shown count is updated.
            document->Lock();
            if (PlayingFile* playing = document->GetPlayingFile())
            {
                const int64_t bytes = playing->IsRecording() ? playing->GetRecordedBytes() : -1;
                // -1 stands for not recording and leaves the shown count alone through the test of
                // h below.
                h = static_cast<int>(juce::jlimit<int64_t>(-1, 0x3fffffff, bytes));
            }
            document->Unlock();
            if (h > 0) m_recordedBytes = static_cast<int>(juce::jmin<int64_t>(base + h, 0x7fffffff));
            if (player->HasEnded() == 1) break;
            // The sleep is not cut short by the exit signal, so a longer pause also delays
            // stopping by up to its length.
            if (m_pauseMs > 0) juce::Thread::sleep(m_pauseMs);
        }
        player->Stop();  // ends the recording, which reports the file
        if (broken)
        {
            m_failure = static_cast<int>(Failure::kNoPlayer);
            break;
        }
        // Stopping the player has already led to WriteFile, so the count includes the file of this
        // pass.
        if (m_filesMade.load() >= target) break;
        if (m_pauseMs > 0) juce::Thread::sleep(m_pauseMs);
    }
    // Taken back while the player, and with it the document, still exists; the player is deleted
    // when the method returns.
    document->SetMidiRecording(false, nullptr, nullptr);
    if (module != nullptr) module->Release();
}
