#pragma once
// BrevlinVisualSettingsDialog: the mixer's visualiser settings. The chosen
// visualiser runs as a live preview in "visualpanel" while the dialog is
// open (a timed message redraws it every 50 ms); lists, boxes and radios
// write the current setting and its default for new mixes at once; the word
// pool is edited in a text area and stored when the dialog closes. Its
// buttons lead on to the mixer's other screens (CloseWithAction). One is
// open at a time (process-wide). A full-size child (an alert) pauses the
// preview until it goes. Message thread.
#include <cstdint>
#include <vector>

#include "base/KxString.h"
#include "mixer/app/BrevlinAlertAnswer.h"
#include "toolkit/dialogs/KxDialog.h"

class KxGadget_List;
class KxGadget_Button;
class KxGadget_TextArea;
class KxGadget_Toggle;
class VosAppBrevlin;

class BrevlinVisualSettingsDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/visualsettings/gui.xml";
    // The preview's timed message and its period.
    static constexpr int32_t kTickMessage = 0x7FFF86EA;
    static constexpr int32_t kTickMs = 50;
    // The word pool's length in UTF-8 characters.
    static constexpr int32_t kMaxWords = 140;
    // The maker's page of shared mixes (the long press of "openbutton").
    static constexpr const char* kSharedMixesPage = "https://brevlin.org/mixes/";

    // The closing actions.
    enum Action : int32_t
    {
        kOpenMenu = 0,        // the main menu dialog
        kFullVisualiser = 1,  // the visualiser over the whole mixer
        kBackToMixer = 2,     // nothing further
        kSaveMix = 3,         // the save-name entry
        kOpenUserMixes = 5,   // the user's mixes
        kMixdown = 6,         // the mixdown recording dialog
    };

    // What "cancelbutton" puts back.
    struct Snapshot
    {
        KxString visualiser;
        KxString particles;
        int32_t values[7] = {};
        int32_t tapMode = 0;
    };

    // Seams: the clipboard, whether mail is offered and the mixdown opener
    // (tests install fakes; null restores the default).
    using ClipboardReader = char* (*)(int32_t* size);  // malloc'd, freed with KxFree
    using ClipboardWriter = int (*)(const char* text);
    using MailCheck = bool (*)();
    using MixdownOpener = void (*)(VosAppBrevlin* app);
    static void SetClipboard(ClipboardReader reader, ClipboardWriter writer);
    static void SetMailCheck(MailCheck check);
    static void SetMixdownOpener(MixdownOpener opener);

    explicit BrevlinVisualSettingsDialog(VosAppBrevlin* app);
    // Forgets the open-dialog pointer and leaves the dialog stack.
    ~BrevlinVisualSettingsDialog() override;

    // Builds and opens the dialog on the application (the open one when
    // there is one); null when the build fails.
    static BrevlinVisualSettingsDialog* Show(VosAppBrevlin* app);
    // The mixer's hooks: visualSettings, closeVisualSettings.
    static bool OpenHook(VosAppBrevlin* app) { return Show(app) != nullptr; }
    static void CloseIfOpen(VosAppBrevlin* app);
    // Closes the open one before the mixer goes: words stored, no action.
    static void CloseForTeardown(VosAppBrevlin* app);
    // The open dialog, or null.
    static BrevlinVisualSettingsDialog* GetOpen() { return s_open; }
    bool Build();

    // Stops the preview, stores the words (cut to kMaxWords with an alert),
    // closes, then runs the action.
    void CloseWithAction(int32_t action);
    // Snapshot back into the current settings, closes, full visualiser.
    void Cancel();

    const char* GetName() const override { return "BrevlinVisualSettingsDialog"; }
    // The preview tick; Escape, OK and Cancel close with action 1.
    bool OnKey(KxKeyEvent* event) override;
    // Both soft keys carry OK and no label.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    void OnGadgetGone(KxWidget* gadget) override;
    // A child as large as the dialog pauses the preview until it goes.
    void AddChild(KxWidget* child, int32_t layer) override;
    void RemoveChild(KxWidget* child) override;

    const Snapshot& GetSnapshot() const { return m_snapshot; }
    KxGadget* Find(const char* name) const { return FindGadget(name); }
    KxGadget_List* GetVisualiserList() const { return m_visualiserList; }
    KxGadget_List* GetShapeList() const { return m_shapeList; }
    KxGadget_TextArea* GetTextArea() const { return m_words; }
    KxWidget* GetPanel() const { return m_panel; }
    int32_t GetCoveringCount() const { return static_cast<int32_t>(m_covering.size()); }
    bool IsClosing() const { return m_closing; }
    // Alerts this dialog showed (import, export), and the last heading.
    int32_t GetAlertCount() const { return m_alertCount; }
    const KxString& GetLastAlert() const { return m_lastAlert; }

private:
    // One of the seven visual values and the gadget that shows it.
    struct ValueBox
    {
        const char* name;
        int32_t index;
        KxGadget_Toggle* box;
    };

    void TakeSnapshot();
    void ShowValues();
    void StartPreview();
    void ShowPlaying(bool playing);
    void OnTick();
    // Posts the tick unless one is on its way.
    void EnsureTicking();
    void OnLongPress(KxWidget* gadget);
    void Import();
    void Export();
    void ShowMessage(const char* heading, const char* message);
    void SetValue(int32_t index, int32_t value);
    void SetMessageMode(bool message);
    bool HasTapTrack() const;
    // Words from the area into the settings; true when they were cut.
    bool StoreWords();
    void Close();

    static BrevlinVisualSettingsDialog* s_open;

    VosAppBrevlin* m_app;
    Snapshot m_snapshot;
    ValueBox m_boxes[6] = {{"brevlinwordswithyourwordscheckbox", 0, nullptr},
                           {"showlyriccheckbox", 2, nullptr},
                           {"generatewordswhenshowingmessagecheckbox", 3, nullptr},
                           {"randomisemessage", 4, nullptr},
                           {"musicevents", 5, nullptr},
                           {"tapevents", 6, nullptr}};
    KxGadget_Toggle* m_messageRadio = nullptr;
    KxGadget_Toggle* m_wordsRadio = nullptr;
    KxGadget_Toggle* m_tapBox = nullptr;
    KxGadget_List* m_visualiserList = nullptr;
    KxGadget_List* m_shapeList = nullptr;
    KxGadget_TextArea* m_words = nullptr;
    KxWidget* m_panel = nullptr;
    KxGadget* m_title = nullptr;
    KxGadget* m_mixer = nullptr;
    KxGadget* m_cancel = nullptr;
    KxGadget* m_open = nullptr;
    KxGadget* m_post = nullptr;
    KxGadget* m_vis = nullptr;
    KxGadget* m_import = nullptr;
    KxGadget* m_export = nullptr;
    KxGadget* m_clear = nullptr;
    KxGadget* m_save = nullptr;
    KxGadget* m_play = nullptr;
    KxGadget* m_stop = nullptr;
    KxGadget* m_defaults = nullptr;
    std::vector<KxWidget*> m_covering;  // full-size children added after the build
    bool m_built = false;
    bool m_closing = false;
    bool m_tickPending = false;
    int32_t m_alertCount = 0;
    KxString m_lastAlert;
};

// "OK": the new-mix defaults take the current visualiser settings (the seven
// values and both names; not the words).
class IKxAlertResult_VisSettingsSaveAsDefaults : public BrevlinAlertAnswer
{
public:
    using BrevlinAlertAnswer::BrevlinAlertAnswer;
    static constexpr const char* kTitle = "Save settings as new defaults?";
    static constexpr const char* kText =
        "Do you want to save the current visualiser settings as the default settings for new mixes?";

protected:
    void OnAnswer(int32_t id, bool firstButton) override;
};
