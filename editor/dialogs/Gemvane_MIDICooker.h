#pragma once
// The MIDI file cooker: renders the panel's document offline, faster than
// real time and without sound, into a number of Standard MIDI Files, one per
// complete run of the piece, written to the recording folder of the
// preferences. Shown modally by the panel's "MIDI File Cooker" command.
//
// Threads: the controls, the 20 ms timer and the button handler on the message
// thread; the rendering on the dialog's own thread "MIDI Cooker Thread", which
// meets the dialog only through atomics (files made, bytes recorded, a failure)
// and writes each finished file itself. What the thread needs of the panel
// (the document's text, its file name, the folder) is copied at Start.
#include <atomic>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_FileEditorComponent;
class Gemvane_Window;
class KxContext;

class Gemvane_MIDICooker : public juce::Component,
                           public juce::Thread,
                           public juce::Timer,
                           public juce::Button::Listener,
                           public juce::Slider::Listener
{
public:
    static constexpr int kWidth = 345;
    static constexpr int kHeight = 230;
    static constexpr int kTimerMs = 20;
    static constexpr int kStopWaitMs = 10000;
    // Why the last run ended early (shown once, on the message thread).
    enum class Failure : int
    {
        kNone = 0,
        kNoDocumentText,  // the document wrote no text
        kNoPlayer,        // the text made no player or no document
        kNotWritten,      // a finished file could not be written
    };

    explicit Gemvane_MIDICooker(Gemvane_FileEditorComponent& panel);
    // Stops rendering first, then deletes the controls.
    ~Gemvane_MIDICooker() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider*) override {}
    void timerCallback() override;
    // The labels from the counts the thread keeps.
    void ShowCounts();
    void run() override;

    // Start when idle, else Stop.
    void StartOrStop();
    // Stops the thread and the timer; the labels go back to their captions
    // unless the counts of a finished run are to stay shown.
    void StopRendering(bool keepCounts = false);
    bool IsRendering() const { return isThreadRunning() || isTimerRunning(); }
    int GetFilesMade() const { return m_filesMade.load(); }
    // The files this dialog wrote, most recent last (message thread).
    juce::StringArray GetWrittenFiles();
    // What the user is told of a failure: for a file not written, why, named
    // from the folder as it is now and the system's error number.
    static juce::String FailureText(Failure failure, const juce::String& folder, int error);
    // The same for the last run's folder and error (message thread).
    juce::String GetFailureText(Failure failure) const;
    // The pause between blocks and between runs; tests shorten it.
    void SetPauseMs(int ms) { m_pauseMs = ms; }

    juce::TextButton& GetStartButton() { return *m_start; }
    juce::TextButton& GetCloseButton() { return *m_close; }
    juce::Slider& GetSlider() { return *m_slider; }
    juce::Label& GetFilesLabel() { return *m_filesLabel; }
    juce::Label& GetBytesLabel() { return *m_bytesLabel; }
    juce::TextEditor& GetFolderField() { return *m_folder; }

protected:
    // The folder chooser of Change; tests answer themselves.
    virtual juce::File ChooseFolder(const juce::File& start);
    // Tells the user why rendering stopped early (an alert after the modal loop's turn).
    virtual void ReportFailure(Failure failure);
    // The document's composer share text (empty when the adaptor writes none).
    virtual std::string ReadDocumentText();

private:
    static void OnFileMade(void* cooker, const uint8_t* bytes, size_t length);
    void WriteFile(const uint8_t* bytes, size_t length);
    void RunRendering();
    Gemvane_Window* GetWindow() const;

    Gemvane_FileEditorComponent& m_panel;
    std::atomic<int> m_filesMade{0};
    std::atomic<int> m_recordedBytes{0};  // shown: the files written, and the one being recorded
    std::atomic<int64_t> m_writtenBytes{0};  // the sizes of the files written this run
    std::atomic<int> m_failure{0};
    std::atomic<int> m_failureError{0};  // errno of the last file not written
    std::atomic<int> m_target{1};
    int m_pauseMs = 5;
    // Copied at Start for the thread.
    std::string m_text;
    juce::String m_recordFolder;
    juce::String m_documentPath;
    KxContext* m_context = nullptr;
    juce::CriticalSection m_writtenLock;
    juce::StringArray m_written;

    std::unique_ptr<juce::TextButton> m_close;
    std::unique_ptr<juce::Label> m_folderLabel;
    std::unique_ptr<juce::TextEditor> m_folder;
    std::unique_ptr<juce::TextButton> m_start;
    std::unique_ptr<juce::Label> m_filesLabel;
    std::unique_ptr<juce::Slider> m_slider;
    std::unique_ptr<juce::Label> m_countLabel;
    std::unique_ptr<juce::Label> m_bytesLabel;
    std::unique_ptr<juce::TextButton> m_change;
    std::unique_ptr<juce::TextButton> m_view;
};
