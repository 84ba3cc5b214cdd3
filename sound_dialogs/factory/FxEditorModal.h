#pragma once
// FxEditorModal: the parameter dialog of one live unit that the caller owns
// (the mixer's master equaliser). Every change is stored in the caller's
// string and applied to the unit at once, under the sound lock, so it is
// heard while the user drags; Cancel's restoring report puts both back. The
// object lives from OpenFxEditorModal until the dialog's OK or Cancel and then
// deletes itself. User-interface (JUCE message) thread; the unit's processing
// runs on the audio thread.
#include "base/KxString.h"

class KxWidget;
class VosFxDialog;
class VosFxP;

class FxEditorModal
{
public:
    // Copies the caller's text (the dialog opens on it); the unit and the
    // string stay the caller's and must outlive the dialog.
    FxEditorModal(VosFxP* unit, KxWidget* parent, KxString* callerText);
    virtual ~FxEditorModal();
    FxEditorModal(const FxEditorModal&) = delete;
    FxEditorModal& operator=(const FxEditorModal&) = delete;

    // Opens the unit's dialog; nothing happens without a unit or for a unit
    // that has no layout path (control random unit, junctions).
    void Run();
    // The open dialog, or null.
    VosFxDialog* GetDialog() const { return m_dialog; }

private:
    static void OnChange(void* self, VosFxDialog* dialog, void* callerValue, const char* nonDefault,
                         const char* all);
    static void OnClose(void* self, VosFxDialog* dialog, void* callerValue);

    VosFxP* m_unit;
    KxWidget* m_parent;
    KxString m_text;
    KxString* m_callerText;
    VosFxDialog* m_dialog = nullptr;
};

// Makes and runs an FxEditorModal. Answers it while its dialog is open, or
// null when no dialog could be opened (nothing is shown, the string keeps its
// content, the object is already gone).
FxEditorModal* OpenFxEditorModal(VosFxP* unit, KxWidget* parent, KxString* text);

// The mixer's command for its master equaliser: the equaliser unit, the
// mixer application widget and the mixer's stored equaliser text.
FxEditorModal* EditMixerEqualiser(KxWidget* mixerApplication, VosFxP* equaliser, KxString* storedText);
