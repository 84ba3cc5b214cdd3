#pragma once
// VosAppSylbrinDialog_Fxms: the voice-network panel of a playing synth
// document ("quenvar/sylbrin/fxms"). A line (MIDI channel) plays through the
// synthesizer's built-in wavetable voices (voice count 0, "Wavetable") or
// through a voice network copied once per voice. The panel holds one network
// text and one voice count per line, opens the effect-network editor on the
// current line's network, sends every change at once to the synthesizer
// through the document's stream node, and answers its opener a text of
// "<fxms" elements. Every 500 ms it shows the notes sounding on each line.
//
// The opener's record is a VosFxDialogOpenParams (text fields and onChange
// not read); its callbacks get the panel as their dialog argument. The panel
// never closes itself. User-interface (JUCE message) thread only.
#include <cstdint>
#include <string>

#include "sound/streams/VosAppLibMidistream.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/effects/VosSylbrinPanelTexts.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fxm/VosFxmEditorTypes.h"

class KxGadget;
struct VosSoftSynthLineRecord;

class VosAppSylbrinDialog_Fxms : public VosAppSylbrinDialog, public ISylbrinFxmEdit
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/fxms/gui.xml";
    static constexpr int32_t kCloseEditorMessage = 0x7FFF86E9;
    static constexpr int32_t kActivityMessage = 0x7FFF86EA;
    static constexpr int32_t kCloseEditorDelayMs = 50;
    static constexpr int32_t kActivityPeriodMs = 500;
    // "Wavetable", then "1" to this.
    static constexpr int32_t kListedVoices = 16;
    // The count an edit of a line on the built-in voices starts with.
    static constexpr int32_t kFirstEditVoices = 4;

    explicit VosAppSylbrinDialog_Fxms(KxHostSurface* surface);
    // Closes the editor, leaves the dialog stack.
    ~VosAppSylbrinDialog_Fxms() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Fxms"; }
    using VosAppSylbrinDialog::GetContext;
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    // After Cancel the opening text, else the voice-networks text (the
    // editor's text taken first). Free with KxFree; null when memory ran out.
    char* GetText() override;
    int32_t SetFormat(const void* format) override;

    // ---- ISylbrinFxmEdit
    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm* editor, int32_t unitNumber, const char* nonDefault,
                             const char* all) override;
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm* editor, const char* text, int32_t length) override;
    intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layoutPath,
                            const VosFxDialogOpenParams* params) override;
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm* editor, const VosFxmControllerInfo* info) override;
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm* editor, const VosFxmInputInfo* info) override;
    const char* GetFilePath(VosAppSylbrinDialog_Fxm* editor) override;
    int32_t OnFile(VosAppSylbrinDialog_Fxm* editor, const char* path) override;
    // Selects the count in "polylist" and applies it.
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm* editor, int32_t count) override;

    // ---- Actions (the layout's handlers call these; tests may too)
    void OkAction();
    void Cancel();
    // Edits the current line's network (a line on the built-in voices first gets 4).
    void EditLine();
    // The selected "polylist" item becomes the current line's voice count.
    void ApplyVoiceCount();
    int32_t ReadVoiceNetworksText(const char* text, int32_t length);
    std::string WriteVoiceNetworksText() const { return VosWriteVoiceNetworksText(m_voices, m_texts); }
    void SendLine(int32_t line, int32_t count, const std::string& text);
    void SendAllLines();
    void ImportText(const char* text, int32_t length);
    void ExportToClipboard();
    void ImportFromClipboard();
    void RebuildLineList();
    void SelectLine();
    void ShowActivity();
    void TakeNetworkText();
    void CloseNetworkEditor();

    // ---- State, for openers and tests
    int32_t GetVoices(int32_t line) const { return line >= 0 && line < kVosPanelLineCount ? m_voices[line] : 0; }
    const std::string& GetLineText(int32_t line) const { return m_texts[line]; }
    int32_t GetCurrentLine() const { return m_line; }
    int32_t GetCurrentVoices() const { return m_currentVoices; }
    bool IsCancelled() const { return m_cancelled; }
    VosAppSylbrinDialog* GetEditor() const { return m_editor; }
    const ListeningMap& GetActivity() const { return m_activity; }

private:
    struct Gadgets
    {
        KxGadget* ok = nullptr;
        KxGadget* exportButton = nullptr;
        KxGadget* importButton = nullptr;
        KxGadget* lines = nullptr;
        KxGadget* poly = nullptr;
    };

    static const KxLayoutCallback* Handlers();
    VosAppLibMidistream* StreamNode() const { return m_model ? m_model->streamNode : nullptr; }
    std::string LineItem(int32_t line, bool withActivity) const;
    void SetLineItem(int32_t line);
    int32_t SampleRate() const { return m_model ? m_model->format.sampleRate : 0; }
    VosFxDialog* AsDialogArgument() { return reinterpret_cast<VosFxDialog*>(static_cast<VosAppSylbrinDialog*>(this)); }

    static void OnOkButton(KxGadget*, void* panel);
    static void OnCancelButton(KxGadget*, void* panel);
    static void OnLineList(KxGadget* list, void* panel);
    static void OnPolyList(KxGadget* list, void* panel);
    static void OnEditButton(KxGadget*, void* panel);
    static void OnImportButton(KxGadget*, void* panel);
    static void OnExportButton(KxGadget*, void* panel);
    static void OnEditorClosed(void* panel, VosAppSylbrinDialog_Fxm* editor, void* callerValue);

    VosFxDialogOpenParams m_open{};
    SampleEditorSettings* m_model = nullptr;
    SampleEditorSettings m_ownModel;
    Gadgets m_g;
    VosAppSylbrinDialog* m_editor = nullptr;
    int32_t m_line = 0;
    int32_t m_currentVoices = 0;
    int32_t m_voices[kVosPanelLineCount] = {};
    std::string m_texts[kVosPanelLineCount];
    std::string m_openingText;
    bool m_cancelled = false;
    bool m_opened = false;
    ListeningMap m_activity{};
};
