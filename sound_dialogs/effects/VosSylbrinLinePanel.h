#pragma once
// VosSylbrinLinePanel: what the effects and voice-network panels share. Both
// show the sixteen lines (MIDI channels) of a playing synth document, keep
// their networks as texts, open the effect-network editor on one of them at
// a time, send every change to the synthesizer through the document's stream
// node and show the notes sounding on each line every 500 ms.
//
// The opener's record is a VosFxDialogOpenParams; its callbacks get the panel
// as their dialog argument (see VosSylbrinPanelOf). The panel never closes
// itself. User-interface (JUCE message) thread only.
#include <cstdint>
#include <string>

#include "sound/streams/VosAppLibMidistream.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/effects/VosSylbrinPanelTexts.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fxm/VosFxmEditorTypes.h"

class KxGadget;
struct KxLayoutCallback;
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

class VosSylbrinLinePanel : public VosAppSylbrinDialog, public ISylbrinFxmEdit
{
public:
    static constexpr int32_t kCloseEditorMessage = 0x7FFF86E9;
    static constexpr int32_t kActivityMessage = 0x7FFF86EA;
    static constexpr int32_t kCloseEditorDelayMs = 50;
    static constexpr int32_t kActivityPeriodMs = 500;

    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    // After Cancel the opening text, else the panel's text (the editor's
    // text taken first). Free with KxFree; null when memory ran out.
    char* GetText() override;
    int32_t SetFormat(const void* format) override;

    // ---- ISylbrinFxmEdit: what both panels answer alike
    intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layoutPath,
                            const VosFxDialogOpenParams* params) override;
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm* editor, const VosFxmControllerInfo* info) override;
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm* editor, const VosFxmInputInfo* info) override;
    const char* GetFilePath(VosAppSylbrinDialog_Fxm* editor) override;
    int32_t OnFile(VosAppSylbrinDialog_Fxm* editor, const char* path) override;

    // ---- Actions (the layout's handlers call these; tests may too)
    void OkAction();
    // Closes the editor, restores the opening text, reports to the opener.
    void Cancel();
    // Reads a text; when it is well formed, applies and shows it.
    void ImportText(const char* text, int32_t length);
    void ExportToClipboard();
    void ImportFromClipboard();
    void ShowActivity();
    void CloseNetworkEditor();
    virtual void TakeNetworkText() = 0;
    virtual void SelectLine() = 0;

    // ---- State, for openers and tests
    int32_t GetCurrentLine() const { return m_line; }
    bool IsCancelled() const { return m_cancelled; }
    VosAppSylbrinDialog* GetEditor() const { return m_editor; }
    const VosFxDialogOpenParams& GetOpenParams() const { return m_open; }
    const std::string& GetOpeningText() const { return m_openingText; }
    const ListeningMap& GetActivity() const { return m_activity; }
    // The layout handlers' and the editor's user pointer back to the panel.
    static VosSylbrinLinePanel* FromUser(void* user) { return static_cast<VosSylbrinLinePanel*>(user); }

protected:
    struct PanelKeys
    {
        int32_t controller;
        int32_t input;
        const char* importFailure;  // the alert's message for a bad clipboard text
    };

    VosSylbrinLinePanel(KxHostSurface* surface, const PanelKeys& keys);

    // The open steps up to the gadgets: the record (no more of it than ours),
    // the model block, the layout, the common gadgets, an empty state and
    // the opening text kept (not yet read). False when any fails.
    bool BeginOpen(KxWidget* parent, void* model, const void* openRecord, const char* layoutPath,
                   const KxLayoutCallback* handlers);
    // On the stack, the soft keys, the activity display started.
    void FinishOpen();
    // Opens the network editor on a text; true when it opened.
    bool OpenNetworkEditor(const std::string& text, int32_t voiceCount, int32_t flags);

    virtual int32_t ReadText(const char* text, int32_t length) = 0;
    virtual std::string WriteText() const = 0;
    // After a well-formed text was read: sent to the synthesizer and shown.
    virtual void ApplyAndShow() = 0;
    virtual std::string LineItem(int32_t line, bool withActivity) const = 0;
    // The line (-1 the global network) the open editor's connections belong to.
    virtual int32_t EditedLine() const = 0;

    VosAppLibMidistream* StreamNode() const { return m_model ? m_model->streamNode : nullptr; }
    int32_t SampleRate() const { return m_model ? m_model->format.sampleRate : 0; }
    VosFxDialog* AsDialogArgument()
    {
        return reinterpret_cast<VosFxDialog*>(static_cast<VosAppSylbrinDialog*>(this));
    }
    // True when the list's last notification was a move of its selection.
    static bool ListMoved(KxGadget* list);
    static char* HeapCopy(const std::string& text);

    static void OnOkButton(KxGadget*, void* panel);
    static void OnCancelButton(KxGadget*, void* panel);
    static void OnImportButton(KxGadget*, void* panel);
    static void OnExportButton(KxGadget*, void* panel);

    struct CommonGadgets
    {
        KxGadget* ok = nullptr;
        KxGadget* exportButton = nullptr;
        KxGadget* importButton = nullptr;
        KxGadget* lines = nullptr;
    };

    VosFxDialogOpenParams m_open{};
    SampleEditorSettings* m_model = nullptr;
    SampleEditorSettings m_ownModel;  // stands in when the opener gives none
    CommonGadgets m_common;
    VosAppSylbrinDialog* m_editor = nullptr;
    int32_t m_line = 0;
    std::string m_openingText;
    bool m_cancelled = false;
    bool m_opened = false;
    ListeningMap m_activity{};

private:
    static void OnEditorClosed(void* panel, VosAppSylbrinDialog_Fxm* editor, void* callerValue);
    int32_t SendConnection(int32_t key, const void* connection);

    PanelKeys m_keys;
};
