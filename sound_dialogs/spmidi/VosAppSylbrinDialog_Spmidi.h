#pragma once
// VosAppSylbrinDialog_Spmidi: the SP-MIDI panel ("quenvar/sylbrin/spmidi").
// It lists the lines (MIDI channels) of a MIDI file that play notes with
// their peak polyphony, lets the user put them in priority order, and after
// every change hands the opener a new file tagged with the MIP message of
// that order. It also sets the model's chosen polyphony. Cancel after a
// change asks first and then hands back the file as it was opened.
// The model is the opener's SampleEditorSettings (midiFile, mipMessage,
// soundContext read; chosenPolyphony written); the work itself is done by a
// VosSpmidiTagger. User-interface (JUCE message) thread only.
#include <cstdint>

#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/spmidi/VosSpmidiTagger.h"
#include "toolkit/dialogs/KxDialogResults.h"

class KxGadget;
class VosAppSylbrinDialog_Spmidi;
struct KxLayoutCallback;

// The opener's record: the unit dialogs' record (userData, callerValue, onOk
// and onCancel used; their dialog argument is the panel), then the file's
// callbacks. A null callback is skipped.
struct VosSpmidiOpenParams : VosFxDialogOpenParams
{
    VosSpmidiOpenParams() { size = sizeof(VosSpmidiOpenParams); }
    void* midiUserData = nullptr;
    // The model's chosenPolyphony changed.
    void (*onPolyphonyChanged)(void* midiUserData) = nullptr;
    // A new file: data (KxMalloc, one NUL after size bytes) is the
    // receiver's from then on.
    void (*onMidiFileData)(void* midiUserData, uint8_t* data, int32_t size) = nullptr;
};

// "Cancel changes": confirmed, the opening copy goes back to the opener and
// the panel reports Cancel; refused, nothing. One-shot: it deletes itself
// whatever the answer; an answer after the panel went does nothing.
class IKxAlertResult_SpMidi : public KxAlertResult_OneShot
{
public:
    explicit IKxAlertResult_SpMidi(VosAppSylbrinDialog_Spmidi* panel) : m_panel(panel) {}
    ~IKxAlertResult_SpMidi() override;
    // The panel is going: answers reach nobody.
    void ForgetPanel() { m_panel = nullptr; }

protected:
    void OnAnswer(int32_t id, bool firstButton) override;

private:
    VosAppSylbrinDialog_Spmidi* m_panel;
};

class VosAppSylbrinDialog_Spmidi : public VosAppSylbrinDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/spmidi/gui.xml";
    static constexpr const char* kUseSystemLimit = "Use System Limit";
    static constexpr int32_t kPolyphonyChoices = 256;

    explicit VosAppSylbrinDialog_Spmidi(KxHostSurface* surface) : VosAppSylbrinDialog(surface) {}
    // Leaves the dialog stack; an open question is cut off from the panel.
    ~VosAppSylbrinDialog_Spmidi() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Spmidi"; }
    // model: SampleEditorSettings; openRecord: VosSpmidiOpenParams (at least
    // up to onChange). False when the layout does not build.
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;
    // Escape and the Cancel soft key run Cancel, the OK soft key OK.
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;

    // The steps behind the buttons and lists.
    void AnalyseFile();
    void MoveLineUp();
    void MoveLineDown();
    void RecomputeMip();
    // The tagged file (see VosSpmidiTagger::Rewrite).
    int32_t RewriteMidiFile(uint8_t** data, int32_t* size) const { return m_tagger.Rewrite(data, size); }
    void OkAction();
    // Asks first while the opening copy is held, else reports Cancel.
    void CancelAction();
    // The question's confirmed answer.
    void ConfirmCancel();
    void ForgetQuestion(IKxAlertResult_SpMidi* question);
    void ChoosePolyphony();

    const VosSpmidiTagger& GetTagger() const { return m_tagger; }
    const VosSpmidiOpenParams& GetOpenParams() const { return m_open; }
    IKxAlertResult_SpMidi* GetQuestion() const { return m_question; }

private:
    static const KxLayoutCallback* Handlers();
    static void OnOkButton(KxGadget* gadget, void* user);
    static void OnCancelButton(KxGadget* gadget, void* user);
    static void OnPolyList(KxGadget* gadget, void* user);
    static void OnUpButton(KxGadget* gadget, void* user);
    static void OnDownButton(KxGadget* gadget, void* user);
    VosFxDialog* AsDialogArgument()
    {
        return reinterpret_cast<VosFxDialog*>(static_cast<VosAppSylbrinDialog*>(this));
    }
    // "Line=%d, Poly=%d MIP=%d" for a position of the order.
    void ItemText(int32_t position, char* text, size_t size) const;
    // Exchanges the item at index with the one below and recomputes.
    void MoveItem(int32_t index, int32_t to);

    VosSpmidiOpenParams m_open;
    struct SampleEditorSettings* m_model = nullptr;
    VosContext* m_soundContext = nullptr;
    KxGadget* m_lines = nullptr;
    KxGadget* m_poly = nullptr;
    KxGadget* m_peakText = nullptr;
    VosSpmidiTagger m_tagger;
    IKxAlertResult_SpMidi* m_question = nullptr;
    bool m_opened = false;
};
