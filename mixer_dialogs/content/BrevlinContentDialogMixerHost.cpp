/*
 * Passes each request from the content dialog to the mixer that is current at that moment, keeping
 * no mixer pointer between calls. Setters, edit commands and closing notices hand their arguments
 * on unchanged, so checking them is left to the mixer. The two queries about the selected cell go
 * through one shared lookup that reads the selection from the mixer state and fetches the cell's
 * record.
 */
#include "mixer_dialogs/content/BrevlinContentDialogMixerHost.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"

namespace
{
// Takes a null app so that callers can pass GetCurrent() straight in. The selection is read afresh
// on each call, and the result can be null, so callers test it before use.
mm_cellinfo* SelectedCell(VosAppBrevlin* app)
{
    if (!app)
        return nullptr;
    const BrevlinMixerState& s = app->GetMixerState();
    return app->GetCellInfo(s.selX, s.selY);
}
}  // namespace

BrevlinContentDialogMixerHost& BrevlinContentDialogMixerHost::Get()
{
    static BrevlinContentDialogMixerHost host;
    return host;
}

void BrevlinContentDialogMixerHost::SetCellHarmonizeWithOthers(bool on)
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->SetCellHarmonizeWithOthers(on);
}

void BrevlinContentDialogMixerHost::SetCellOthersHarmonizeWithMe(bool on)
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->SetCellOthersHarmonizeWithMe(on);
}

void BrevlinContentDialogMixerHost::SetCellPitchOffset(int32_t semitones)
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->SetCellPitchOffset(semitones);
}

void BrevlinContentDialogMixerHost::SetCellRoot(int32_t root)
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->SetCellRoot(root);
}

void BrevlinContentDialogMixerHost::SetSelectedCellRule(int32_t kind, const char* text, int32_t index)
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->SetSelectedCellRule(kind, text, index);
}

const char* BrevlinContentDialogMixerHost::GetMixRootName() const
{
    VosAppBrevlin* app = VosAppBrevlin::GetCurrent();
    // The fallback is a real note name, so with no mixer the caller still gets text it can
    // display.
    return app ? app->GetMixRootName() : "C";
}

void BrevlinContentDialogMixerHost::OnCellDialogClosed()
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->OnCellDialogClosed();
}

const GemvaneRule* BrevlinContentDialogMixerHost::GetSelectedCellRule()
{
    mm_cellinfo* cell = SelectedCell(VosAppBrevlin::GetCurrent());
    // This is the address of the rule within the cell's record, not a copy. Fetch it again after
    // the selection changes, because the old pointer still refers to the earlier cell.
    return cell ? &cell->vars.rule : nullptr;
}

bool BrevlinContentDialogMixerHost::SelectedCellHasComposer()
{
    mm_cellinfo* cell = SelectedCell(VosAppBrevlin::GetCurrent());
    return cell && cell->vars.composer;
}

void BrevlinContentDialogMixerHost::OnCellContentDialogClosed(int32_t code)
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->OnCellContentDialogClosed(code);
}

void BrevlinContentDialogMixerHost::EditCellDocument()
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->EditCellDocument();
}

void BrevlinContentDialogMixerHost::EditCellFxms()
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->EditCellFxms();
}

void BrevlinContentDialogMixerHost::EditCellEffects()
{
    if (VosAppBrevlin* app = VosAppBrevlin::GetCurrent())
        app->EditCellEffects();
}
