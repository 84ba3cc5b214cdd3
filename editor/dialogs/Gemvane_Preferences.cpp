/*
 * Lets the user edit the timer resolution, the automatic recording switch and the recording folder
 * in a modal dialog. ShowModal builds the dialog, runs it and returns when it closes. The
 * constructor fills the controls from the window's preference data, and from then on the controls
 * alone hold the user's changes until OK writes them back. The window is kept by reference, so it
 * has to outlive the dialog.
 */
#include "editor/dialogs/Gemvane_Preferences.h"

#include "editor/dialogs/GemvaneFolderDialogs.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "editor/window/Gemvane_Window.h"

Gemvane_Preferences::Gemvane_Preferences(Gemvane_Window& window) : m_window(window)
{
    namespace F = GemvaneFolderDialogs;
    m_recordingGroup = std::make_unique<juce::GroupComponent>("new group", "Automatic MIDI File Recording");
    addAndMakeVisible(m_recordingGroup.get());
    m_timerGroup = std::make_unique<juce::GroupComponent>("new group", "Timer");
    addAndMakeVisible(m_timerGroup.get());

    m_slider = std::make_unique<juce::Slider>("new slider");
    m_slider->setTooltip("Set the Gemvane timer resolution (milliseconds)");
    // Whole milliseconds from 1 to 10.
    m_slider->setRange(1, 10, 1);
    m_slider->setSliderStyle(juce::Slider::LinearHorizontal);
    m_slider->setTextBoxStyle(juce::Slider::TextBoxLeft, false, 40, 20);
    m_slider->setExplicitFocusOrder(1);
    m_slider->addListener(this);
    addAndMakeVisible(m_slider.get());

    m_accuracyLabel = std::make_unique<juce::Label>("new label", "Accuracy (ms)");
    F::StyleLabel(*m_accuracyLabel);
    addAndMakeVisible(m_accuracyLabel.get());

    m_ok = std::make_unique<juce::TextButton>("new button");
    m_ok->setButtonText("OK");
    m_ok->setExplicitFocusOrder(4);
    m_ok->addListener(this);
    addAndMakeVisible(m_ok.get());
    m_cancel = std::make_unique<juce::TextButton>("new button");
    m_cancel->setButtonText("Cancel");
    m_cancel->setExplicitFocusOrder(5);
    m_cancel->addListener(this);
    addAndMakeVisible(m_cancel.get());

    m_toggle = std::make_unique<juce::ToggleButton>("new toggle button");
    m_toggle->setButtonText("Automatically record to MIDI files?");
    m_toggle->setTooltip("Be sure not to use this setting when using Gemvane in an installation; or you will slowly "
                         "run out of disk space!");
    m_toggle->addListener(this);
    addAndMakeVisible(m_toggle.get());

    m_folderLabel = std::make_unique<juce::Label>("new label", "Record MIDI files to folder:");
    F::StyleLabel(*m_folderLabel);
    addAndMakeVisible(m_folderLabel.get());

    m_folder = std::make_unique<juce::TextEditor>("new text editor");
    F::StyleFolderField(*m_folder);
    addAndMakeVisible(m_folder.get());

    m_change = std::make_unique<juce::TextButton>("change folder button");
    m_change->setButtonText("Change");
    m_change->addListener(this);
    addAndMakeVisible(m_change.get());
    m_view = std::make_unique<juce::TextButton>("view folder button");
    m_view->setButtonText("View");
    m_view->addListener(this);
    addAndMakeVisible(m_view.get());

    const GemvanePreferenceData& data = m_window.GetPreferenceData();
    // The stored values go in without notification, so filling the controls is not taken for a
    // change by the user.
    m_slider->setValue(data.GetTimerMs(), juce::dontSendNotification);
    m_toggle->setToggleState(data.GetAutoRecordMidi(), juce::dontSendNotification);
    F::ShowFolderPath(*m_folder, data.GetMidiRecordFolder());

    // Has to stay last: setting the size calls resized, which places every control without testing
    // for null.
    setSize(kWidth, kHeight);
}

Gemvane_Preferences::~Gemvane_Preferences()
{
    // Deleted in the order they were made.
    m_recordingGroup.reset();
    m_timerGroup.reset();
    m_slider.reset();
    m_accuracyLabel.reset();
    m_ok.reset();
    m_cancel.reset();
    m_toggle.reset();
    m_folderLabel.reset();
    m_folder.reset();
    m_change.reset();
    m_view.reset();
}

int Gemvane_Preferences::ShowModal(Gemvane_Window& window)
{
    Gemvane_Preferences dialog(window);
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = kTitle;
    options.dialogBackgroundColour = juce::Colour(GemvaneFolderDialogs::kBackground);
    // The dialog lives on this stack frame, so the dialog window must not own it; an owned one
    // would be deleted by the window and then a second time on return.
    options.content.setNonOwned(&dialog);
    options.componentToCentreAround = &window;
    // Closing by Escape or the title bar does not pass through buttonClicked, so like Cancel it
    // stores nothing.
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // The state returned here is handed to ResumeAlwaysOnTop after the modal loop, so the two
    // calls have to stay paired around runModal.
    const bool wasOnTop = window.SuspendAlwaysOnTop();
    const int result = options.runModal();
    window.ResumeAlwaysOnTop(wasOnTop);
    return result;
}

void Gemvane_Preferences::paint(juce::Graphics& g)
{
    GemvaneFolderDialogs::PaintBackground(g, *this);
}

void Gemvane_Preferences::resized()
{
    m_recordingGroup->setBounds(16, 112, 344, 150);
    m_timerGroup->setBounds(16, 16, 344, 72);
    m_slider->setBounds(136, 40, 208, 24);
    m_accuracyLabel->setBounds(32, 40, 88, 24);
    m_ok->setBounds(168, 280, 88, 24);
    m_cancel->setBounds(264, 280, 88, 24);
    m_toggle->setBounds(32, 144, 248, 24);
    m_folderLabel->setBounds(32, 184, 150, 24);
    m_folder->setBounds(32, 216, 312, 24);
    GemvaneFolderDialogs::ShowFolderPath(*m_folder, m_folder->getText());  // fitted to its width
    m_change->setBounds(192, 184, 71, 24);
    m_view->setBounds(272, 184, 71, 24);
}

juce::File Gemvane_Preferences::ChooseFolder(const juce::File& start)
{
    return GemvaneFolderDialogs::ChooseFolder(&m_window, start);
}

void Gemvane_Preferences::CloseDialog()
{
    // The dialog keeps no pointer to the window that holds it and looks it up among its parents;
    // without a modal one nothing happens. OK and Cancel both end with 1, so the result of
    // ShowModal does not tell them apart.
    if (auto* holder = findParentComponentOfClass<juce::DialogWindow>())
        if (holder->isCurrentlyModal()) holder->exitModalState(1);
}

void Gemvane_Preferences::buttonClicked(juce::Button* button)
{
    if (button == m_ok.get())
    {
        // This branch is the one place where the dialog changes the preferences, so a folder
        // picked with Change is lost on Cancel.
        GemvanePreferenceData& data = m_window.GetPreferenceData();
        const int ms = static_cast<int>(m_slider->getValue());
        // The slider has its own range, set in the constructor. The clamp keeps the stored value
        // within the limits of the preference data even if one of the two ranges is changed alone.
        data.SetTimerMs(juce::jlimit(GemvanePreferenceData::kMinTimerMs, GemvanePreferenceData::kMaxTimerMs, ms));
        data.SetAutoRecordMidi(m_toggle->getToggleState());
        data.SetMidiRecordFolder(m_folder->getText());
        CloseDialog();
    }
    else if (button == m_cancel.get())
    {
        CloseDialog();
    }
    else if (button == m_change.get())
    {
        const juce::String shown = m_folder->getText();
        // juce::File expects an absolute path, so any other text, including an empty field, starts
        // the chooser from a default File.
        const juce::File start = juce::File::isAbsolutePath(shown) ? juce::File(shown) : juce::File();
        const juce::File chosen = ChooseFolder(start);
        // A default File or a path that is not an existing directory leaves the field unchanged.
        if (chosen != juce::File() && chosen.isDirectory()) GemvaneFolderDialogs::ShowFolderPath(*m_folder, chosen.getFullPathName());
    }
    else if (button == m_view.get())
    {
        // Works on the text in the field, so a newly chosen folder can be viewed before OK stores
        // it.
        GemvaneFolderDialogs::ViewFolder(&m_window, m_folder->getText());
    }
}
