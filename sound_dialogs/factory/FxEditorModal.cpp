/*
 * Opens the dialog of one effect unit and carries its changes to the unit and to the caller's
 * string. OpenFxEditorModal creates the object and Run creates the dialog; after that the dialog's
 * callbacks drive the object, which they receive as user data. Closing by OK or Cancel deletes the
 * object, so a returned pointer is valid only until then.
 */
#include "sound_dialogs/factory/FxEditorModal.h"

#include <new>

#include "sound/VosContext.h"
#include "sound/graph/VosFxP.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "toolkit/dialogs/KxStockDialog.h"

// The caller's string may be null; otherwise OnChange writes to it, so it must outlive the dialog.
FxEditorModal::FxEditorModal(VosFxP* unit, KxWidget* parent, KxString* callerText)
    : m_unit(unit), m_parent(parent), m_text(callerText ? callerText->GetText() : ""), m_callerText(callerText)
{
}

FxEditorModal::~FxEditorModal() = default;

void FxEditorModal::Run()
{
    if (!m_unit || !m_parent || m_dialog) return;
    const char* layout = reinterpret_cast<const char*>(m_unit->GetInfo(kVosFxInfoLayout));
    if (!layout) return;
    VosFxDialogOpenParams open;
    open.parent = m_parent;
    open.soundContext = m_parent->GetVosContext();
    open.parameterText = m_text.GetText();
    open.parameterTextLength = m_text.GetLength();
    open.userData = this;
    open.callerValue = nullptr;
    open.onOk = &FxEditorModal::OnClose;
    open.onCancel = &FxEditorModal::OnClose;
    open.onChange = &FxEditorModal::OnChange;
    const intptr_t result = CreateFxDialogForUnit(layout, m_parent, &open);
    // An error or 0 leaves m_dialog null, which tells OpenFxEditorModal that nothing opened.
    if (!VosSoundDialogFailed(result) && result != 0) m_dialog = reinterpret_cast<VosFxDialog*>(result);
}

void FxEditorModal::OnChange(void* self, VosFxDialog* dialog, void*, const char* nonDefault, const char* all)
{
    FxEditorModal* modal = static_cast<FxEditorModal*>(self);
    if (!modal || !nonDefault || !all) return;
    // The full text is stored, not just the non-default part, and this happens even without a
    // unit.
    if (modal->m_callerText) modal->m_callerText->Assign(all);
    if (!modal->m_unit) return;
    // The unit runs on the audio thread: its parameters change under the
    // sound lock of its engine.
    VosContext* context = modal->m_unit->GetContext();
    // A unit without a context of its own is changed under the lock of the context the dialog was
    // opened with.
    if (!context && dialog) context = dialog->GetOpenParams().soundContext;
    VosSoundLockScoped lock(context);
    modal->m_unit->SetParametersText(all);
}

void FxEditorModal::OnClose(void* self, VosFxDialog* dialog, void*)
{
    // OK and Cancel both end here and no text is written, so the unit and the caller's string keep
    // what the last OnChange gave them.
    FxEditorModal* modal = static_cast<FxEditorModal*>(self);
    if (!modal) return;
    if (dialog)
    {
        // Off the screen and the dialog stack now, released a moment later; a
        // second key press in between no longer reaches this object.
        dialog->ForgetOpener();
        KxHideAndReleaseLater(dialog);
    }
    modal->m_dialog = nullptr;
    delete modal;
}

FxEditorModal* OpenFxEditorModal(VosFxP* unit, KxWidget* parent, KxString* text)
{
    FxEditorModal* modal = new (std::nothrow) FxEditorModal(unit, parent, text);
    if (!modal) return nullptr;
    modal->Run();
    // Without a dialog no close callback will come to delete the object, so it is deleted here.
    if (!modal->GetDialog())
    {
        delete modal;
        return nullptr;
    }
    return modal;
}

FxEditorModal* EditMixerEqualiser(KxWidget* mixerApplication, VosFxP* equaliser, KxString* storedText)
{
    return OpenFxEditorModal(equaliser, mixerApplication, storedText);
}
