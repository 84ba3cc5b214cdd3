#pragma once
// The network view's adapters: pressing a node of a document's network view
// opens a sound-design panel in the view's panel area through one of them.
//
//   KxSynthEditor    the network editor on a line's voice network ("Synth" nodes)
//   KxEffectEditor   the network editor on a line's effect network, or on the
//                    global one (node "GlobFX")
//   KxSampleEditor   the samples panel, DLS mode (node "DLS") or sample mode
//
// An adapter fills the panel's open record, writes every live edit into the
// document's synth model (fetched from the document adaptor at each use),
// which keeps the texts and passes the change on to the playing synthesizer,
// and deletes itself when the panel's OK or Cancel closes it: its destructor
// releases the host and tells the view (IGemvaneEditorObserver). The panel
// itself is released later, never inside its own callback.
// Message thread only.
#include <cstdint>
#include <string>

#include "editor/network/IGemvaneEditor.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/fxm/VosFxmEditorTypes.h"

class Gemvane_FileAdaptor;
class KxContext;
class KxGemvaneFxmPanelConstrainerWidget;
class KxSampleSynthModel;
class VosAppSylbrinDialog;
class VosAppSylbrinDialog_Samples2;

// What a network adapter shows over its editor when the node's stored text
// does not read (the editor then starts from an empty network; OK without an
// edit and Cancel keep the stored text).
constexpr const char* kUnreadableNetworkHeading = "Network not readable";
constexpr const char* kUnreadableNetworkMessage =
    "The network stored for this node could not be read, so it plays nothing. Add units to replace it, or "
    "Cancel to keep the stored text.";

// What the two network adapters share; they derive, in this order, from
// ISylbrinFxmEdit, ISylbrinFxmOpen and IGemvaneEditor.
class KxGemvaneNetworkEditor : public ISylbrinFxmEdit, public ISylbrinFxmOpen, public IGemvaneEditor
{
public:
    // Releases the host, then tells the view.
    ~KxGemvaneNetworkEditor() override;

    // Always "", and nothing: the adapters keep no network files.
    const char* GetFilePath(VosAppSylbrinDialog_Fxm*) override { return ""; }
    int32_t OnFile(VosAppSylbrinDialog_Fxm*, const char*) override { return 0; }
    // The unit's dialog on the host, told the rate: the dialog, or null.
    intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layoutPath,
                            const VosFxDialogOpenParams* params) override;
    // Mode "c": null. Otherwise a new write-only stream on the path under the
    // documents folder (an existing file truncated, no folder made), or null;
    // a path that is absolute or climbs out with ".." is refused.
    KxStream* OpenStream(VosAppSylbrinDialog_Fxm* editor, const char* path, const char* mode) override;

    // IGemvaneEditor: the sounds against those at the open (or the open's own
    // set-up) or at the last save.
    bool HasUnsavedChange() override;
    void TakeAsSaved() override;

    int32_t GetLine() const { return m_line; }
    const std::string& GetText() const { return m_text; }
    const std::string& GetSavedText() const { return m_savedText; }
    const SampleEditorSettings& GetSettings() const { return m_settings; }
    VosAppSylbrinDialog* GetPanel() const { return m_editor; }
    KxGemvaneFxmPanelConstrainerWidget* GetHost() const { return m_host; }

protected:
    KxGemvaneNetworkEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                           Gemvane_FileAdaptor* document);
    KxSampleSynthModel* Model() const;
    // Takes the open editor's text into m_text.
    void TakeEditorText();
    // Opens the network editor on m_text; false (no editor) when it fails.
    bool OpenEditor(int32_t voiceCount, uint32_t flags);
    // The panel's OK and Cancel: the panel released later, the adapter deleted.
    static void OnClosed(void* adapter, VosAppSylbrinDialog_Fxm* editor, void* callerValue);
    // Puts back the network the node held before the editor opened.
    virtual void RestoreSavedNetwork() = 0;

    IGemvaneEditorObserver* m_view;
    KxGemvaneFxmPanelConstrainerWidget* m_host;  // one reference
    KxContext* m_context;
    Gemvane_FileAdaptor* m_document;
    int32_t m_line = 0;
    std::string m_savedText;
    std::string m_text;
    SampleEditorSettings m_settings{};
    VosAppSylbrinDialog* m_editor = nullptr;
    std::string m_soundsWhenOpened;  // the model's sounds, to tell a real change at the close
    std::string m_soundsAfterOpen;   // the same once the editor has reported its opening network
    std::string m_soundsSaved;       // the same when a save took them (none before)
    bool m_taken = false;            // whether m_soundsSaved holds them
    bool m_changed = false;          // set when OK or Cancel closes it
};

// The network editor on one line's voice network.
class KxSynthEditor : public KxGemvaneNetworkEditor
{
public:
    // nodeLine 1..16. The open adapter, or null (no model, a line outside
    // 1..16, or an editor that did not open: the adapter is gone again).
    static KxSynthEditor* Open(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                               Gemvane_FileAdaptor* document, int32_t nodeLine);

    // Answers as the network adapters do: 1 for the live sends, 0 for texts.
    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm* editor, int32_t unitNumber, const char* nonDefault,
                             const char* all) override;
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm* editor, const char* text, int32_t length) override;
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm* editor, const VosFxmControllerInfo* info) override;
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm* editor, const VosFxmInputInfo* info) override;
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm* editor, int32_t count) override;

    int32_t GetVoices() const { return m_voices; }

private:
    using KxGemvaneNetworkEditor::KxGemvaneNetworkEditor;
    void RestoreSavedNetwork() override;
    int32_t m_voices = 0;
    int32_t m_savedVoices = 0;  // the line's voice count before the editor opened
};

// The network editor on one line's effect network, or the global one.
class KxEffectEditor : public KxGemvaneNetworkEditor
{
public:
    // A node named "GlobFX" edits the global network, any other the line of
    // nodeLine (1..16). The open adapter, or null as for KxSynthEditor.
    static KxEffectEditor* Open(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                Gemvane_FileAdaptor* document, const char* nodeName, int32_t nodeLine);

    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm* editor, int32_t unitNumber, const char* nonDefault,
                             const char* all) override;
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm* editor, const char* text, int32_t length) override;
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm* editor, const VosFxmControllerInfo* info) override;
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm* editor, const VosFxmInputInfo* info) override;
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t) override { return 0; }

    bool IsGlobal() const { return m_global != 0; }

private:
    using KxGemvaneNetworkEditor::KxGemvaneNetworkEditor;
    void RestoreSavedNetwork() override;
    int32_t m_global = 0;
};

// The samples panel in DLS mode (node "DLS") or sample mode (any other).
class KxSampleEditor : public IGemvaneEditor
{
public:
    static KxSampleEditor* Open(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                Gemvane_FileAdaptor* document, const char* nodeName);
    // Releases the host, then tells the view.
    ~KxSampleEditor() override;

    // IGemvaneEditor: the sounds against those at the open or the last save.
    bool HasUnsavedChange() override;
    void TakeAsSaved() override;

    VosAppSylbrinDialog* GetPanel() const { return m_panel; }
    bool IsDlsMode() const { return m_dls; }

private:
    KxSampleEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                   Gemvane_FileAdaptor* document);
    KxSampleSynthModel* Model() const;
    static void OnClosed(void* adapter, VosAppSylbrinDialog_Samples2* panel, void* callerValue);
    static int32_t OnApplyText(void* adapter, VosAppSylbrinDialog_Samples2* panel, const char* text, int32_t reloaded);
    static int32_t OnImportFile(void* adapter, VosAppSylbrinDialog_Samples2* panel, const char* path);

    IGemvaneEditorObserver* m_view;
    KxGemvaneFxmPanelConstrainerWidget* m_host;  // one reference
    KxContext* m_context;
    Gemvane_FileAdaptor* m_document;
    SampleEditorSettings m_settings{};
    VosAppSylbrinDialog* m_panel = nullptr;
    bool m_dls = false;
    std::string m_soundsWhenOpened;
    std::string m_soundsSaved;  // the same when a save took them (none before)
    bool m_taken = false;       // whether m_soundsSaved holds them
    bool m_changed = false;
};

// The document's sounds as text: voice networks, effects and the sample
// part; equal texts mean no edit reached the document. "" without a model.
std::string KxGemvaneSoundsText(KxSampleSynthModel* model);

// The maker the network view calls (registered by VosSoundDialogsSetUp):
// "GlobFX" and "Effects" nodes an effect editor, "DLS" and "Samples" the
// samples panel, "Synth" a voice-network editor; null for any other node.
IGemvaneEditor* KxMakeGemvaneEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                    Gemvane_FileAdaptor* document, const char* nodeName, int32_t nodeLine);
