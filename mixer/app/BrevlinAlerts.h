#pragma once
// The answers to the mixer application's questions (the recording ones are in
// BrevlinRecordingAlerts.h). Each is made with new right before its alert,
// handed to it and forgotten; it is told the pressed button once, acts and
// deletes itself (BrevlinAlertAnswer). An alert that cannot be shown
// deletes its answer untold (VosAppBrevlin::ShowQuestion). Message thread.
#include <cstdint>

#include "mixer/app/BrevlinAlertAnswer.h"

// Texts and ids of the questions; catalogue message numbers where the
// question reads its texts from the catalogue.
struct BrevlinAlertTexts
{
    static constexpr int32_t kNewMixId = 99;
    static constexpr const char* kNewMixTitle = "New mix?";
    static constexpr const char* kNewMixText = "Do you want to create a new random mix?";
    static constexpr int32_t kClearLoopsTitle = 1140;
    static constexpr int32_t kClearSettingsTitle = 1313;
    static constexpr int32_t kClearEverythingTitle = 1345;
    static constexpr const char* kOverwriteTitle = "File already exists";
    static constexpr const char* kOverwriteText = "Do you want to overwrite this file?";
    static constexpr const char* kShortenTitle = "%d character 'brevlin' copied to clipboard";
    static constexpr const char* kShortenText =
        "This has been formatted as a short message. There are two variants. Press OK if you use a messaging "
        "app that *does* shorten links by itself, otherwise press Cancel.";
    static constexpr int32_t kCustomMessageTitle = 1365;
    static constexpr int32_t kUnlinkTitle = 512;
    static constexpr int32_t kNotDeletedTitle = 27;
    static constexpr const char* kMicTitle = "Mic Record";
    static constexpr const char* kMicText = "Select the cell to which you wish to record";
    static constexpr const char* kLoadFailedTitle = "The mix couldn't be loaded!";
    static constexpr const char* kLoadFailedText = "The Mix data appears to be invalid!";
    // A mix whose text ends early: what was read is open, the user is told
    // (the load problem heading the mixer uses for content; %s the file name).
    static constexpr const char* kPartialMixTitle = "Problem loading file";
    static constexpr const char* kPartialMixText =
        "Only the first part of %s could be read: the mix ends early, and what followed is missing.";
    static constexpr const char* kPartialImportName = "the imported mix";
    static constexpr const char* kFailedTitle = "Failed!";
    static constexpr const char* kClipboardFailed = "Unable to export this mix to the to clipboard...!";
    // The page that shortens a link, on the mixer's web host.
    static constexpr const char* kShortenPage = "shorten.html";
};

// "Yes": with closeDialogs the visual-settings dialog and the main menu
// close; a random mix is made on the last chosen pak; with restartVisualiser
// the visualiser starts again.
class IKxAlertResult_NewRandomNoDialog : public BrevlinAlertAnswer
{
public:
    IKxAlertResult_NewRandomNoDialog(VosAppBrevlin* app, bool closeDialogs, bool restartVisualiser)
        : BrevlinAlertAnswer(app), m_closeDialogs(closeDialogs), m_restartVisualiser(restartVisualiser)
    {
    }
    // Asks the question (Yes/No, id 99) with a new answer of these flags.
    static bool Ask(VosAppBrevlin* app, bool closeDialogs, bool restartVisualiser);

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    bool m_closeDialogs;
    bool m_restartVisualiser;
};

// "Ok" empties every content cell and reloads it.
class IKxAlertResult_DoClearAllLoops : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// "Ok" clears every track's and cell's settings.
class IKxAlertResult_ClearAllTrackSettings : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// "Ok" clears loops, queues and settings without further questions.
class IKxAlertResult_ClearEverything : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// "Ok": the name (the text) becomes the pending save name and the mix is saved.
class IKxAlertResult_BrevlinOverwriteWarning : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// "Cancel": the link (the text) alone goes on the clipboard and the
// shortening page opens; "Ok" leaves the short message on the clipboard.
class IKxAlertResult_BrevlinShortenUrl : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// "Ok" takes the imported mix's message as the custom text, "Cancel" drops it.
class IKxAlertResult_BrevlinQueryUseCustomMessage : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// "Ok" deletes the FX preset file at the path (the text; a failure says so);
// either way the FX preset menu is shown again.
class IKxAlertResult_BrevlinUnlink : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;
    const char* GetPath() const { return m_text.GetText(); }

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};

// "Ok": the next cell the user picks becomes the recording's target (tool 9).
class IKxAlertResult_VoiceSelectCell : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};
