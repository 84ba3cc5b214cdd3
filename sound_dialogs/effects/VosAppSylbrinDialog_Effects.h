#pragma once
// VosAppSylbrinDialog_Effects: the effects panel of a playing synth document
// ("quenvar/sylbrin/effects"). It holds the global effect network and one
// insert network per line (MIDI channel) as texts, opens the effect-network
// editor on one of them at a time, applies every change at once to the
// synthesizer through the document's stream node and reports the whole
// effects text to its opener (onChange). Every 500 ms it shows the notes
// sounding on each line; a line can be muted (the synthesizer's key 32).
//
// The opener's record is a VosFxDialogOpenParams (its text fields are not
// read); its callbacks get the panel as their dialog argument (see
// VosSylbrinPanelOf). The panel never closes itself.
// User-interface (JUCE message) thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "sound/streams/VosAppLibMidistream.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/effects/VosSylbrinPanelTexts.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fxm/VosFxmEditorTypes.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxGadget;
class VosSylbrinPanelQuestion;
struct VosSoftSynthLineRecord;

// The panel behind the dialog argument of its opener's callbacks.
inline VosAppSylbrinDialog* VosSylbrinPanelOf(VosFxDialog* dialog)
{
    return reinterpret_cast<VosAppSylbrinDialog*>(dialog);
}

// What the panels send to the stream node (keys of the synthesizer).
enum : int32_t
{
    kVosPanelKeyEffects = 16,
    kVosPanelKeyVoiceNetwork = 17,
    kVosPanelKeyEffectsController = 28,
    kVosPanelKeyEffectsInput = 29,
    kVosPanelKeyVoiceController = 30,
    kVosPanelKeyVoiceInput = 31,
    kVosPanelKeyMute = 32,  // line | 0x80000000 mutes, the line alone unmutes
};
constexpr uint32_t kVosPanelMuteBit = 0x80000000u;

class VosAppSylbrinDialog_Effects : public VosAppSylbrinDialog, public ISylbrinFxmEdit
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/effects/gui.xml";
    static constexpr int32_t kCloseEditorMessage = 0x7FFF86E9;
    static constexpr int32_t kActivityMessage = 0x7FFF86EA;
    static constexpr int32_t kCloseEditorDelayMs = 50;
    static constexpr int32_t kActivityPeriodMs = 500;
    // Alert result ids.
    enum : int32_t
    {
        kClearGlobalQuestion = 1,
        kClearChannelQuestion = 2,
        kClearAllQuestion = 3,
    };

    explicit VosAppSylbrinDialog_Effects(KxHostSurface* surface);
    // Closes the editor, unmutes lines 0..15 when there is a stream node,
    // leaves the dialog stack.
    ~VosAppSylbrinDialog_Effects() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Effects"; }
    using VosAppSylbrinDialog::GetContext;
    // model: a SampleEditorSettings (may be null); openRecord: a
    // VosFxDialogOpenParams, copied no further than its size and ours.
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    // After Cancel the opening text, else the effects text (the editor's
    // text taken first). Free with KxFree; null when memory ran out.
    char* GetText() override;
    int32_t SetFormat(const void* format) override;

    // ---- ISylbrinFxmEdit (the open network editor reports here)
    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm* editor, int32_t unitNumber, const char* nonDefault,
                             const char* all) override;
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm* editor, const char* text, int32_t length) override;
    intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layoutPath,
                            const VosFxDialogOpenParams* params) override;
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm* editor, const VosFxmControllerInfo* info) override;
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm* editor, const VosFxmInputInfo* info) override;
    const char* GetFilePath(VosAppSylbrinDialog_Fxm* editor) override;
    int32_t OnFile(VosAppSylbrinDialog_Fxm* editor, const char* path) override;
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t) override { return 0; }

    // ---- Actions (the layout's handlers call these; tests may too)
    void OkAction();
    void Cancel();
    // Opens the network editor on a slot (0 global, n line n - 1).
    void EditSlot(int32_t slot);
    int32_t ReadEffectsText(const char* text, int32_t length);
    std::string WriteEffectsText() const { return VosWriteEffectsText(m_slots); }
    void ApplyEffects();
    void ImportText(const char* text, int32_t length);
    void ExportToClipboard();
    void ImportFromClipboard();
    void Refresh();
    void RebuildLineList();
    void SelectLine();
    void ShowActivity();
    void TakeNetworkText();
    void CloseNetworkEditor();
    // An alert's answer (the one-shot results report here).
    void OnQuestionAnswer(int32_t id, bool confirmed);
    void ForgetQuestion(VosSylbrinPanelQuestion* question);

    // ---- State, for openers and tests
    const std::string& GetSlot(int32_t slot) const { return m_slots[slot]; }
    int32_t GetCurrentLine() const { return m_line; }
    int32_t GetEditedSlot() const { return m_editedSlot; }
    bool IsMuted(int32_t line) const { return line >= 0 && line < kVosPanelLineCount && m_mute[line] != 0; }
    bool IsCancelled() const { return m_cancelled; }
    VosAppSylbrinDialog* GetEditor() const { return m_editor; }
    const VosFxDialogOpenParams& GetOpenParams() const { return m_open; }
    const std::string& GetOpeningText() const { return m_openingText; }
    const ListeningMap& GetActivity() const { return m_activity; }

private:
    struct Gadgets
    {
        KxGadget* ok = nullptr;
        KxGadget* exportButton = nullptr;
        KxGadget* importButton = nullptr;
        KxGadget* lines = nullptr;
        KxGadget* globalUse = nullptr;
        KxGadget* lineUse = nullptr;
        KxGadget* lineMute = nullptr;
    };

    static const KxLayoutCallback* Handlers();
    VosAppLibMidistream* StreamNode() const { return m_model ? m_model->streamNode : nullptr; }
    // Sends a keyed value to the stream node; false without one.
    bool Send(int32_t key, intptr_t value);
    bool SendRecord(int32_t key, VosSoftSynthLineRecord* record);
    void SetSlot(int32_t slot, const char* text, size_t length);
    void Ask(VosSylbrinPanelQuestion* question, const char* heading, const char* message);
    // The line's item: "%d (in use)" when not muted, else "%d".
    void ShowLineInUse();
    std::string LineItem(int32_t line, bool withActivity) const;
    int32_t SampleRate() const { return m_model ? m_model->format.sampleRate : 0; }

    static void OnOkButton(KxGadget*, void* panel);
    static void OnCancelButton(KxGadget*, void* panel);
    static void OnLineList(KxGadget* list, void* panel);
    static void OnGlobalUse(KxGadget* box, void* panel);
    static void OnLineUse(KxGadget* box, void* panel);
    static void OnLineMute(KxGadget* box, void* panel);
    static void OnGlobalEdit(KxGadget*, void* panel);
    static void OnLineEdit(KxGadget*, void* panel);
    static void OnImportButton(KxGadget*, void* panel);
    static void OnExportButton(KxGadget*, void* panel);
    static void OnClearAllButton(KxGadget*, void* panel);
    static void OnEditorClosed(void* panel, VosAppSylbrinDialog_Fxm* editor, void* callerValue);

    VosFxDialogOpenParams m_open{};
    SampleEditorSettings* m_model = nullptr;
    SampleEditorSettings m_ownModel;  // stands in when the opener gives none
    Gadgets m_g;
    VosAppSylbrinDialog* m_editor = nullptr;
    int32_t m_editedSlot = 0;
    int32_t m_line = 0;
    uint32_t m_mute[kVosPanelLineCount] = {};
    std::string m_slots[kVosEffectsSlotCount];
    std::string m_openingText;
    bool m_cancelled = false;
    bool m_opened = false;
    ListeningMap m_activity{};
    std::vector<VosSylbrinPanelQuestion*> m_questions;
};

// The one-shot answer of the effects panel's clear questions: reports to
// the panel while it lives (the panel forgets it when it goes first).
class VosSylbrinPanelQuestion : public KxAlertResult_OneShot
{
public:
    VosSylbrinPanelQuestion(VosAppSylbrinDialog_Effects* panel, int32_t kind) : m_panel(panel), m_kind(kind) {}
    ~VosSylbrinPanelQuestion() override;
    void ForgetPanel() { m_panel = nullptr; }

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    VosAppSylbrinDialog_Effects* m_panel;
    int32_t m_kind;
};

// "Clear Global FX?": confirmed clears the global network, refused checks the box again.
class IKxAlertResult_FxClearGlobal : public VosSylbrinPanelQuestion
{
public:
    explicit IKxAlertResult_FxClearGlobal(VosAppSylbrinDialog_Effects* panel)
        : VosSylbrinPanelQuestion(panel, VosAppSylbrinDialog_Effects::kClearGlobalQuestion)
    {
    }
};

// "Clear Channel FX?": the current line's network.
class IKxAlertResult_FxClearChannel : public VosSylbrinPanelQuestion
{
public:
    explicit IKxAlertResult_FxClearChannel(VosAppSylbrinDialog_Effects* panel)
        : VosSylbrinPanelQuestion(panel, VosAppSylbrinDialog_Effects::kClearChannelQuestion)
    {
    }
};

// "Clear all FX?": every network.
class IKxAlertResult_FxClearAll : public VosSylbrinPanelQuestion
{
public:
    explicit IKxAlertResult_FxClearAll(VosAppSylbrinDialog_Effects* panel)
        : VosSylbrinPanelQuestion(panel, VosAppSylbrinDialog_Effects::kClearAllQuestion)
    {
    }
};
