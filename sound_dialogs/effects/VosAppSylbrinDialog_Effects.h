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

#include "sound_dialogs/effects/VosSylbrinLinePanel.h"
#include "toolkit/dialogs/KxDialogResults.h"

class VosSylbrinPanelQuestion;

class VosAppSylbrinDialog_Effects : public VosSylbrinLinePanel
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/effects/gui.xml";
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

    // ---- ISylbrinFxmEdit (the open network editor reports here)
    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm* editor, int32_t unitNumber, const char* nonDefault,
                             const char* all) override;
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm* editor, const char* text, int32_t length) override;
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t) override { return 0; }

    // ---- Actions (the layout's handlers call these; tests may too)
    // Opens the network editor on a slot (0 global, n line n - 1).
    void EditSlot(int32_t slot);
    int32_t ReadEffectsText(const char* text, int32_t length);
    std::string WriteEffectsText() const { return VosWriteEffectsText(m_slots); }
    void ApplyEffects();
    void Refresh();
    void RebuildLineList();
    void SelectLine() override;
    void TakeNetworkText() override;
    // An alert's answer (the one-shot results report here).
    void OnQuestionAnswer(int32_t id, bool confirmed);
    void ForgetQuestion(VosSylbrinPanelQuestion* question);

    // ---- State, for openers and tests
    const std::string& GetSlot(int32_t slot) const { return m_slots[slot]; }
    int32_t GetEditedSlot() const { return m_editedSlot; }
    bool IsMuted(int32_t line) const { return line >= 0 && line < kVosPanelLineCount && m_mute[line] != 0; }

protected:
    int32_t ReadText(const char* text, int32_t length) override { return ReadEffectsText(text, length); }
    std::string WriteText() const override { return WriteEffectsText(); }
    void ApplyAndShow() override;
    std::string LineItem(int32_t line, bool withActivity) const override;
    int32_t EditedLine() const override { return m_editedSlot - 1; }

private:
    struct Gadgets
    {
        KxGadget* globalUse = nullptr;
        KxGadget* lineUse = nullptr;
        KxGadget* lineMute = nullptr;
    };

    static const KxLayoutCallback* Handlers();
    // Sends a keyed value to the stream node; false without one.
    bool Send(int32_t key, intptr_t value);
    bool SendRecord(int32_t key, VosSoftSynthLineRecord* record);
    void SetSlot(int32_t slot, const char* text, size_t length);
    void Ask(VosSylbrinPanelQuestion* question, const char* heading, const char* message);
    // The line's item: "%d (in use)" when not muted, else "%d".
    void ShowLineInUse();

    static void OnLineList(KxGadget* list, void* panel);
    static void OnGlobalUse(KxGadget* box, void* panel);
    static void OnLineUse(KxGadget* box, void* panel);
    static void OnLineMute(KxGadget* box, void* panel);
    static void OnGlobalEdit(KxGadget*, void* panel);
    static void OnLineEdit(KxGadget*, void* panel);
    static void OnClearAllButton(KxGadget*, void* panel);

    Gadgets m_g;
    int32_t m_editedSlot = 0;
    uint32_t m_mute[kVosPanelLineCount] = {};
    std::string m_slots[kVosEffectsSlotCount];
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
