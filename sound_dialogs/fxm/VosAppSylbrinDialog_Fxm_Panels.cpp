// The editor's lists and panels: units and kinds, the inputs of a junction,
// the controllers of any other unit, the edits of the buttons and the
// selection of a unit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "sound_dialogs/fxm/VosFxmTextWriter.h"
#include "synth/network/VosFxNetworkLimits.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
// The handlers below are static and get the editor as their untyped context. The cast checks
// nothing, so they must be registered with the editor itself.
VosAppSylbrinDialog_Fxm* Editor(void* context) { return static_cast<VosAppSylbrinDialog_Fxm*>(context); }

void FxmPanelsSetShown(KxGadget* gadget, bool shown)
{
    // Null gadgets are skipped, which lets RefreshPanels loop over whole groups without testing
    // each member.
    if (gadget) gadget->SetVisible(shown);
}

// The number an item text starts with ("3-Reverb" gives 3), or -1.
int32_t LeadingNumber(const char* text)
{
    if (!text || *text < '0' || *text > '9') return -1;
    long value = 0;
    // The bound is tested before each digit, so the value stops at seven digits and cannot
    // overflow: "12345678" gives 1234567.
    for (const char* p = text; *p >= '0' && *p <= '9' && value < 1000000; ++p) value = value * 10 + (*p - '0');
    return static_cast<int32_t>(value);
}

// The row of the first item beginning with the text, or -1.
int32_t FindPrefix(KxGadget* list, const char* prefix)
{
    // Only the length of the prefix is compared, so callers include the separator: "1-" finds
    // "1-Reverb" but not "11-Reverb".
    return VosGadget::FindItem(list, prefix, static_cast<int32_t>(std::strlen(prefix)));
}

void FillNumbers(KxGadget* list, int32_t count)
{
    // Numbers start at 1 while rows start at 0, so row 2 shows "3". A count of zero adds nothing.
    char number[16];
    for (int32_t i = 1; i <= count; ++i)
    {
        std::snprintf(number, sizeof number, "%d", i);
        VosGadget::AddItem(list, number);
    }
}
}  // namespace

// Tells a change of row from the other notifications a list sends to the same handler. A gadget
// that is not a list gives false.
bool VosAppSylbrinDialog_Fxm::Moved(KxGadget* list)
{
    auto* l = VosGadget::AsList(list);
    return l && l->GetLastNotification() == KX_NOTIFY_LIST_MOVED;
}

// Falls back to "reverb" when no row is selected, so the add commands have a kind name to insert.
std::string VosAppSylbrinDialog_Fxm::SelectedKind() const
{
    const char* text = VosGadget::GetSelectedText(m_g.kindList);
    return text && *text ? std::string(text) : std::string("reverb");
}

void VosAppSylbrinDialog_Fxm::FillKindList()
{
    VosGadget::Clear(m_g.kindList);
    for (int32_t k = 0; k < GetKindCount(); ++k)
        if (const VosFxmEditorKind* kind = VosFxmEditorModel::GetKind(k)) VosGadget::AddItem(m_g.kindList, kind->classId.c_str());
    // The lambda captures nothing and gets the editor through the context argument. After sorting,
    // a row no longer equals the index given to GetKind, which is why kinds are looked up by their
    // text.
    VosGadget::Sort(
        m_g.kindList,
        [](void* context, const char* a, const char* b) { return Editor(context)->CompareKinds(a, b); }, this);
}

// Rebuilds the unit list from the model and settles the selection. Callers may pass a position
// that an edit has made invalid.
void VosAppSylbrinDialog_Fxm::RefillUnitList(int32_t selection)
{
    VosGadget::Clear(m_g.unitList);
    FillNumbers(m_g.unitList, GetUnitCount());
    if (RegisterUnitKinds())
    {
        // Copied into a string because FillKindList clears the list the text belongs to. The kind
        // is then found again by name, since its row may have moved.
        const std::string kept = VosGadget::GetSelectedText(m_g.kindList) ? VosGadget::GetSelectedText(m_g.kindList) : "";
        FillKindList();
        VosGadget::Select(m_g.kindList, VosGadget::FindItem(m_g.kindList, kept.c_str()));
    }
    // With 3 units, 5 becomes 2 and -7 becomes -1; without units the result is -1, meaning no
    // selection.
    if (GetUnitCount() == 0) selection = -1;
    else if (selection >= GetUnitCount()) selection = GetUnitCount() - 1;
    else if (selection < -1) selection = -1;
    m_selected = selection;
    if (m_selected >= 0)
    {
        VosGadget::Select(m_g.unitList, m_selected);
        if (const VosFxmEditorUnit* unit = SelectedUnit())
            if (auto* kinds = VosGadget::AsList(m_g.kindList))
            {
                // The kind list follows the selected unit, so the next add offers the same kind.
                // If the kind is not listed, the row stays where it was.
                const int32_t row = kinds->FindItem(unit->kind.c_str(), -1, true);
                if (row >= 0) kinds->SetSelectedIndex(row);
            }
    }
    RefreshPanels();
}

// Rebuilds both connection panels from the selected unit. Besides filling gadgets it writes the
// unit's rate into the model. No selection or an unknown kind leaves the connection lists empty.
void VosAppSylbrinDialog_Fxm::RefreshPanels()
{
    VosFxmEditorUnit* unit = SelectedUnit();
    const VosFxmEditorKind* kind = unit && unit->hasKind ? FindKind(unit->kind.c_str()) : nullptr;
    // 1. Rate from the kind.
    if (unit && kind) unit->controlRate = kind->controlRate;
    // Checked means not control rate; without a selected unit the box is unchecked.
    VosGadget::SetChecked(m_g.rateBox, unit && !unit->controlRate);
    // 2. Every connection list empty.
    for (KxGadget* list :
         {m_g.inputList, m_g.inputSourceList, m_g.controllerList, m_g.controllerSourceList, m_g.controllerParamList})
        VosGadget::Clear(list);
    const bool junction = kind && kind->acceptsInputs;
    // Long names are cut off by snprintf, but the number stands first, so LeadingNumber still
    // reads the item.
    char item[96];
    if (unit && junction)
    {
        // 3. A junction's inputs and their possible sources.
        if (!unit->inputs.empty())
        {
            FillNumbers(m_g.inputList, static_cast<int32_t>(unit->inputs.size()));
            // Source 0 is the network input. It is offered only to a junction that does not run at
            // control rate.
            if (!unit->controlRate) VosGadget::AddItem(m_g.inputSourceList, "0");
            // Only units before the selected one may feed it, so no loop can be chosen here. The
            // item shows the position plus 1: for the unit at position 3 the candidates are
            // numbered 1 to 3.
            for (int32_t p = 0; p < m_selected; ++p)
            {
                const VosFxmEditorUnit* earlier = GetUnit(p);
                // A junction mixes only units of its own rate.
                if (!earlier || earlier->controlRate != unit->controlRate) continue;
                std::snprintf(item, sizeof item, "%d-%s", p + 1, ShortUnitName(*earlier).c_str());
                VosGadget::AddItem(m_g.inputSourceList, item);
            }
        }
    }
    else if (unit && kind && ControlInputCount(kind) > 0)
    {
        // 4. Controllers, the control-rate units before it, the parameters.
        FillNumbers(m_g.controllerList, static_cast<int32_t>(unit->controllers.size()));
        // The candidates again come before the selected unit, but here they must run at control
        // rate whatever the rate of the selected unit.
        for (int32_t p = 0; p < m_selected; ++p)
        {
            const VosFxmEditorUnit* earlier = GetUnit(p);
            if (!earlier || !earlier->controlRate) continue;
            std::snprintf(item, sizeof item, "%d-%s", p + 1, ShortUnitName(*earlier).c_str());
            VosGadget::AddItem(m_g.controllerSourceList, item);
        }
        for (int32_t k = 0; k < ControlInputCount(kind); ++k)
        {
            const VosFxControlInput* entry = ControlInputAt(kind, k);
            // An entry with parameter id 0 is not offered as a target.
            if (!entry || entry->parameterId == 0) continue;
            // Gives "5 - Depth" with a name and plain "5" without one. RefreshControllerDisplay
            // searches for exactly these two forms, so a change here must be made there too.
            if (entry->name && *entry->name)
                std::snprintf(item, sizeof item, "%d - %s", entry->parameterId, entry->name);
            else
                std::snprintf(item, sizeof item, "%d", entry->parameterId);
            VosGadget::AddItem(m_g.controllerParamList, item);
        }
    }
    // 5. The first rows and the displays.
    VosGadget::Select(m_g.inputList, 0);
    // Rows are selected before the displays are refreshed, because those read the selected row.
    // This also resets a row the user had chosen, so EditNetwork selects a newly added row again
    // afterwards.
    VosGadget::Select(m_g.controllerList, 0);
    RefreshInputDisplay();
    RefreshControllerDisplay();
    // 6. One panel or the other.
    const bool hasInputs = unit && !unit->inputs.empty();
    const bool hasControllers = unit && !unit->controllers.empty();
    // A junction keeps its frame and add button even without inputs, so that a first input can be
    // added; the rest appears with the inputs.
    if (unit && junction)
    {
        for (KxGadget* g : {m_g.controllersFrame, m_g.controllerList, m_g.controllerSourceList,
                            m_g.controllerParamList, m_g.controllerParamLabel, m_g.controllerScaleText,
                            m_g.controllerKnob, m_g.controllerLabel, m_g.controllerAdd, m_g.controllerDelete})
            FxmPanelsSetShown(g, false);
        FxmPanelsSetShown(m_g.inputsFrame, true);
        FxmPanelsSetShown(m_g.inputAdd, true);
        for (KxGadget* g : {m_g.inputList, m_g.inputSourceList, m_g.inputKnob, m_g.inputLabel, m_g.inputScaleText,
                            m_g.inputDelete})
            FxmPanelsSetShown(g, hasInputs);
    }
    else
    {
        // This branch also serves the case of no selected unit, where the controller frame and
        // parameter label remain as the empty panel.
        for (KxGadget* g : {m_g.inputsFrame, m_g.inputList, m_g.inputSourceList, m_g.inputKnob, m_g.inputLabel,
                            m_g.inputScaleText, m_g.inputAdd, m_g.inputDelete})
            FxmPanelsSetShown(g, false);
        FxmPanelsSetShown(m_g.controllersFrame, true);
        FxmPanelsSetShown(m_g.controllerParamLabel, true);
        for (KxGadget* g : {m_g.controllerList, m_g.controllerSourceList, m_g.controllerParamList,
                            m_g.controllerKnob, m_g.controllerLabel, m_g.controllerScaleText})
            FxmPanelsSetShown(g, hasControllers);
        // A controller needs a source, so the button is hidden when none is listed. The first unit
        // of a network has no earlier unit and therefore never shows it.
        FxmPanelsSetShown(m_g.controllerAdd, VosGadget::GetCount(m_g.controllerSourceList) > 0);
        FxmPanelsSetShown(m_g.controllerDelete, hasControllers);
    }
    // 7.
    Repaint();
}

void VosAppSylbrinDialog_Fxm::RefreshInputDisplay()
{
    // Knob and label are set to zero first, so the early return below leaves a neutral display
    // when no input is selected.
    VosGadget::SetPosition(m_g.inputKnob, VosFxmValueToKnob(0));
    VosGadget::SetText(m_g.inputLabel, VosFxmKnobLabel(0).c_str());
    const VosFxmEditorUnit* unit = SelectedUnit();
    const int32_t row = VosGadget::GetSelected(m_g.inputList);
    if (!unit || row < 0 || row >= static_cast<int32_t>(unit->inputs.size())) return;
    const VosFxmInputInfo& input = unit->inputs[static_cast<size_t>(row)];
    VosGadget::SetPosition(m_g.inputKnob, VosFxmValueToKnob(input.gain));
    VosGadget::SetText(m_g.inputLabel, VosFxmKnobLabel(input.gain).c_str());
    // Source 0 (the network input) matches no "%d-" item: the selection stays.
    char prefix[16];
    // The dash belongs to the search: source 1 must not find "12-".
    std::snprintf(prefix, sizeof prefix, "%d-", input.source);
    const int32_t at = FindPrefix(m_g.inputSourceList, prefix);
    if (at >= 0) VosGadget::Select(m_g.inputSourceList, at);
}

void VosAppSylbrinDialog_Fxm::RefreshControllerDisplay()
{
    const VosFxmEditorUnit* unit = SelectedUnit();
    const int32_t row = VosGadget::GetSelected(m_g.controllerList);
    // Null when there is no unit or no valid row; the knob and label then show 0 and the two
    // selection lists are left alone.
    const VosFxmControllerInfo* controller =
        unit && row >= 0 && row < static_cast<int32_t>(unit->controllers.size()) ? &unit->controllers[size_t(row)]
                                                                                  : nullptr;
    char text[24];
    if (controller)
    {
        std::snprintf(text, sizeof text, "%d-", controller->source);
        const int32_t at = FindPrefix(m_g.controllerSourceList, text);
        // Falling back to the first row affects only the display. The model keeps its source until
        // the user moves the selection.
        VosGadget::Select(m_g.controllerSourceList, at >= 0 ? at : 0);
        std::snprintf(text, sizeof text, "%d", controller->parameterId);
        int32_t param = VosGadget::FindItem(m_g.controllerParamList, text);
        if (param < 0)
        {
            // The text after the number keeps id 5 from finding the item of id 50.
            std::snprintf(text, sizeof text, "%d - ", controller->parameterId);
            param = FindPrefix(m_g.controllerParamList, text);
        }
        VosGadget::Select(m_g.controllerParamList, param >= 0 ? param : 0);
    }
    const int32_t scale = controller ? controller->scale : 0;
    VosGadget::SetPosition(m_g.controllerKnob, VosFxmValueToKnob(scale));
    VosGadget::SetText(m_g.controllerLabel, VosFxmKnobLabel(scale).c_str());
}

// ---- Reports and edits

void VosAppSylbrinDialog_Fxm::ReportText(const char* text)
{
    // A null text, as from a failed writeFxmText, is not reported.
    if (m_open.edit && text) m_open.edit->OnNetworkText(this, text, static_cast<int32_t>(std::strlen(text)));
}

void VosAppSylbrinDialog_Fxm::ReportNetworkText()
{
    // Without a listener the text is not built at all. With one, the buffer is freed right after
    // the call, so a listener that needs the text later must copy it.
    if (!m_open.edit) return;
    char* text = writeFxmText(*this);
    ReportText(text);
    KxFree(text);
}

// The common end of a change to the units: the listener gets the new text, then the lists are
// rebuilt, which also brings m_selected into range, before the view is laid out and painted.
void VosAppSylbrinDialog_Fxm::ReportAndRefresh()
{
    ReportNetworkText();
    RefillUnitList(m_selected);
    LayoutView();
    Repaint();
}

// Runs one button command on the model. The result starts as "nothing", so a case that breaks out
// early changes and reports nothing; only "done" leads to a report and a refresh.
void VosAppSylbrinDialog_Fxm::EditNetwork(EditCommand command)
{
    int32_t result = kVosFxmEditNothing;
    int32_t newInputRow = -1, newControllerRow = -1;
    // The cases use this pointer only before they change the model. Code added after an insert or
    // delete should fetch the unit again.
    VosFxmEditorUnit* unit = SelectedUnit();
    switch (command)
    {
    case kAddAfter:
    case kAddBefore:
    {
        CloseUnitDialog();
        // The new unit goes behind position p, and -1 means the front. With position 2 selected,
        // "after" inserts at 3 and "before" at 2; with position 0, "before" gives p = -1 and
        // inserts at 0. With nothing selected both insert at 0.
        const int32_t p = command == kAddAfter ? m_selected : std::max(m_selected - 1, -1);
        result = InsertUnit(p, SelectedKind().c_str());
        if (result == kVosFxmEditDone) m_selected = p + 1;
        break;
    }
    case kDeleteUnit:
        CloseUnitDialog();
        // m_selected keeps its value, so the following unit moves under the selection. Deleting
        // position 2 of 3 units leaves 2, which RefillUnitList lowers to 1.
        if (m_selected >= 0) result = DeleteUnit(m_selected);
        break;
    case kAddInput:
    {
        const VosFxmEditorKind* kind = unit && unit->hasKind ? FindKind(unit->kind.c_str()) : nullptr;
        if (!kind || !kind->acceptsInputs) break;
        const int32_t row = VosGadget::GetSelected(m_g.inputList);
        result = AddInput(m_selected, row);
        // The new input follows the selected row. With no row selected, row is -1 and the new
        // input is row 0.
        newInputRow = row + 1;
        break;
    }
    case kDeleteInput:
    {
        const int32_t row = VosGadget::GetSelected(m_g.inputList);
        if (!unit || row < 0) break;
        // The row leaves the gadget before the model is changed. If the model then reports that
        // nothing was done, RefreshPanels below brings the row back.
        VosGadget::DeleteItem(m_g.inputList, row);
        result = DeleteInput(m_selected, row);
        break;
    }
    case kAddController:
    {
        // Repeats the condition under which the add button is shown: without a possible source no
        // controller is made.
        if (!unit || !unit->hasKind || !FindKind(unit->kind.c_str()) ||
            VosGadget::GetCount(m_g.controllerSourceList) <= 0)
            break;
        const int32_t row = VosGadget::GetSelected(m_g.controllerList);
        result = AddController(m_selected, row);
        newControllerRow = row + 1;
        break;
    }
    case kDeleteController:
    {
        const int32_t row = VosGadget::GetSelected(m_g.controllerList);
        if (!unit || row < 0) break;
        VosGadget::DeleteItem(m_g.controllerList, row);
        result = DeleteController(m_selected, row);
        break;
    }
    }
    if (result == kVosFxmEditRefused)
    {
        // The network is at a bound: nothing changed, and the user is told.
        char text[160];
        // Only the two unit commands run into the limit on units; a refusal of the others is
        // explained by the limit on connections.
        if (command == kAddAfter || command == kAddBefore)
            std::snprintf(text, sizeof text, "A network may hold at most %d units.", kVosFxMaxNetworkUnits);
        else
            std::snprintf(text, sizeof text, "A network may hold at most %d connections.", kVosFxMaxNetworkConnections);
        KxDialog_Alert::ShowMessage(this, kNetworkFullHeading, text);
        return;
    }
    if (result != kVosFxmEditDone)
    {
        // Nothing changed: the panels show the model again.
        if (command == kDeleteInput || command == kDeleteController) RefreshPanels();
        return;
    }
    ReportAndRefresh();
    // The refresh has put the selection on the first row, so the new row is selected now and its
    // knob and source shown.
    if (newInputRow >= 0)
    {
        VosGadget::Select(m_g.inputList, newInputRow);
        RefreshInputDisplay();
        Repaint();
    }
    if (newControllerRow >= 0)
    {
        VosGadget::Select(m_g.controllerList, newControllerRow);
        RefreshControllerDisplay();
        Repaint();
    }
}

// Moves the selection without reporting a text, since the network does not change. Position -1
// selects no unit; a position outside the list closes the unit dialog but keeps the selection.
void VosAppSylbrinDialog_Fxm::SelectUnit(int32_t position)
{
    CloseUnitDialog();
    if (position < -1 || position >= GetUnitCount()) return;
    m_selected = position;
    VosGadget::Select(m_g.unitList, position);
    if (const VosFxmEditorUnit* unit = SelectedUnit())
        if (auto* kinds = VosGadget::AsList(m_g.kindList))
        {
            // As in RefillUnitList, the kind list follows the unit when its kind is listed.
            const int32_t row = kinds->FindItem(unit->kind.c_str(), -1, true);
            if (row >= 0) kinds->SetSelectedIndex(row);
        }
    RefreshPanels();
    LayoutView();
    Repaint();
}

// ---- Handlers

void VosAppSylbrinDialog_Fxm::OnOkButton(KxGadget*, void* e) { Editor(e)->OkAction(); }
void VosAppSylbrinDialog_Fxm::OnCancelButton(KxGadget*, void* e) { Editor(e)->CancelAction(); }
void VosAppSylbrinDialog_Fxm::OnOpenButton(KxGadget*, void* e) { Editor(e)->OpenFileList(); }
void VosAppSylbrinDialog_Fxm::OnSaveButton(KxGadget*, void* e) { Editor(e)->AskSaveName(); }
void VosAppSylbrinDialog_Fxm::OnImportButton(KxGadget*, void* e) { Editor(e)->ImportFromClipboard(); }
void VosAppSylbrinDialog_Fxm::OnExportButton(KxGadget*, void* e) { Editor(e)->ExportToClipboard(); }
// The add and delete buttons all go through EditNetwork, which keeps limits, reports and refreshes
// in one place.
void VosAppSylbrinDialog_Fxm::OnAddBefore(KxGadget*, void* e) { Editor(e)->EditNetwork(kAddBefore); }
void VosAppSylbrinDialog_Fxm::OnAddAfter(KxGadget*, void* e) { Editor(e)->EditNetwork(kAddAfter); }
void VosAppSylbrinDialog_Fxm::OnDeleteUnit(KxGadget*, void* e) { Editor(e)->EditNetwork(kDeleteUnit); }
void VosAppSylbrinDialog_Fxm::OnEditUnit(KxGadget*, void* e) { Editor(e)->OpenUnitDialog(); }
void VosAppSylbrinDialog_Fxm::OnInputAdd(KxGadget*, void* e) { Editor(e)->EditNetwork(kAddInput); }
void VosAppSylbrinDialog_Fxm::OnInputDelete(KxGadget*, void* e) { Editor(e)->EditNetwork(kDeleteInput); }
void VosAppSylbrinDialog_Fxm::OnControllerAdd(KxGadget*, void* e) { Editor(e)->EditNetwork(kAddController); }
void VosAppSylbrinDialog_Fxm::OnControllerDelete(KxGadget*, void* e) { Editor(e)->EditNetwork(kDeleteController); }

void VosAppSylbrinDialog_Fxm::OnUnitList(KxGadget* list, void* e)
{
    if (!Moved(list)) return;
    Editor(e)->SelectUnit(VosGadget::GetSelected(list));
}

void VosAppSylbrinDialog_Fxm::OnKindList(KxGadget* list, void* e)
{
    auto* l = VosGadget::AsList(list);
    // Merely moving through the kinds leaves the unit dialog open; it only changes what
    // SelectedKind returns for the next add.
    if (l && l->GetLastNotification() == KX_NOTIFY_LIST_CHOSEN) Editor(e)->CloseUnitDialog();
}

void VosAppSylbrinDialog_Fxm::OnPolyList(KxGadget* list, void* e)
{
    VosAppSylbrinDialog_Fxm* self = Editor(e);
    if (!Moved(list) || !self->m_open.edit) return;
    const int32_t count = LeadingNumber(VosGadget::GetSelectedText(list));
    // The voice count is passed on to the listener and not stored here. An item without a leading
    // number, or with 0, is ignored.
    if (count > 0) self->m_open.edit->OnVoiceCount(self, count);
}

void VosAppSylbrinDialog_Fxm::OnInputList(KxGadget* list, void* e)
{
    if (!Moved(list)) return;
    // Picking another input changes only what is displayed, so nothing is reported.
    Editor(e)->RefreshInputDisplay();
    Editor(e)->Repaint();
}

void VosAppSylbrinDialog_Fxm::OnControllerList(KxGadget* list, void* e)
{
    if (!Moved(list)) return;
    Editor(e)->RefreshControllerDisplay();
    Editor(e)->Repaint();
}

void VosAppSylbrinDialog_Fxm::OnInputSource(KxGadget* list, void* e)
{
    VosAppSylbrinDialog_Fxm* self = Editor(e);
    VosFxmEditorUnit* unit = self->SelectedUnit();
    const int32_t row = VosGadget::GetSelected(self->m_g.inputList);
    const int32_t source = LeadingNumber(VosGadget::GetSelectedText(list));
    // Sources count from 1 and m_selected from 0, so "not above m_selected" means "before this
    // unit": for the unit at position 3, sources 0 to 3 pass. The row is checked too, as the input
    // list may have no selection.
    if (!Moved(list) || !unit || row < 0 || row >= static_cast<int32_t>(unit->inputs.size()) || source < 0 ||
        source > self->m_selected)
        return;
    unit->inputs[size_t(row)].source = source;
    self->ReportNetworkText();
    self->Repaint();
}

void VosAppSylbrinDialog_Fxm::OnControllerSource(KxGadget* list, void* e)
{
    VosAppSylbrinDialog_Fxm* self = Editor(e);
    VosFxmEditorUnit* unit = self->SelectedUnit();
    const int32_t row = VosGadget::GetSelected(self->m_g.controllerList);
    const int32_t source = LeadingNumber(VosGadget::GetSelectedText(list));
    // Unlike an input, a controller cannot use source 0, the network input, so the lowest source
    // is 1.
    if (!Moved(list) || !unit || row < 0 || row >= static_cast<int32_t>(unit->controllers.size()) || source < 1 ||
        source > self->m_selected)
        return;
    unit->controllers[size_t(row)].source = source;
    self->ReportNetworkText();
    self->Repaint();
    // Reads the model back into the lists and the knob, so the display matches what was stored.
    self->RefreshControllerDisplay();
}

void VosAppSylbrinDialog_Fxm::OnControllerParam(KxGadget* list, void* e)
{
    VosAppSylbrinDialog_Fxm* self = Editor(e);
    VosFxmEditorUnit* unit = self->SelectedUnit();
    const int32_t row = VosGadget::GetSelected(self->m_g.controllerList);
    const int32_t id = LeadingNumber(VosGadget::GetSelectedText(list));
    // Works for both item forms, "5" and "5 - Depth", because only the leading number is read.
    if (!Moved(list) || !unit || row < 0 || row >= static_cast<int32_t>(unit->controllers.size()) || id < 0) return;
    unit->controllers[size_t(row)].parameterId = id;
    self->ReportNetworkText();
    self->Repaint();
    self->RefreshControllerDisplay();
}

void VosAppSylbrinDialog_Fxm::OnInputKnob(KxGadget* knob, void* e)
{
    VosAppSylbrinDialog_Fxm* self = Editor(e);
    VosFxmEditorUnit* unit = self->SelectedUnit();
    const int32_t row = VosGadget::GetSelected(self->m_g.inputList);
    if (!unit || row < 0 || row >= static_cast<int32_t>(unit->inputs.size())) return;
    VosFxmInputInfo& input = unit->inputs[size_t(row)];
    // The value is stored before the label is made, so the label shows the gain as the model holds
    // it. A turn of the knob reports just this gain and not the whole network text.
    input.gain = VosFxmKnobToValue(VosGadget::GetPosition(knob));
    VosGadget::SetText(self->m_g.inputLabel, VosFxmKnobLabel(input.gain).c_str());
    if (!self->m_open.edit) return;
    // The unit number is set on a copy, which leaves the model's entry untouched. It counts from
    // 1: position 0 is reported as unit 1.
    VosFxmInputInfo report = input;
    report.unitNumber = self->m_selected + 1;
    self->m_open.edit->OnInputGain(self, &report);
}

void VosAppSylbrinDialog_Fxm::OnControllerKnob(KxGadget* knob, void* e)
{
    VosAppSylbrinDialog_Fxm* self = Editor(e);
    VosFxmEditorUnit* unit = self->SelectedUnit();
    const int32_t row = VosGadget::GetSelected(self->m_g.controllerList);
    // With no controller selected the knob has nothing to change, and the label is left as it is.
    if (!unit || row < 0 || row >= static_cast<int32_t>(unit->controllers.size())) return;
    VosFxmControllerInfo& controller = unit->controllers[size_t(row)];
    controller.scale = VosFxmKnobToValue(VosGadget::GetPosition(knob));
    VosGadget::SetText(self->m_g.controllerLabel, VosFxmKnobLabel(controller.scale).c_str());
    if (!self->m_open.edit) return;
    // Again a copy with the unit number counted from 1; the listener gets its address, which is
    // valid only during the call.
    VosFxmControllerInfo report = controller;
    report.unitNumber = self->m_selected + 1;
    self->m_open.edit->OnControllerScale(self, &report);
}
