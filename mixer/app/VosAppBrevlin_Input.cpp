// The mixer's input: its own posted events and the key table, pointer presses
// on the grid and the magic areas, the long press, the gadgets' presses, the
// lists' choice, activating the selected cell by its kind, the one-cell
// clipboard and clearing cells. Message thread (OnMidiEvent, which only
// posts, is in VosAppBrevlin_Recording.cpp).
#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxSystem.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/BrevlinRecording.h"
#include "mixer/app/IBrevlinHelpViewer.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "platform/KxPlatform.h"
#include "sound/VosContext.h"
#include "sound/hostinfo/VosAppLibHostinfo.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace brevlin_input
{
// The mixer's own events (posted to itself).
enum : int32_t
{
    kEditorFinishedFirst = 0x7FFF86F0,  // the fourth editor slot finished (F1-F3: the editors')
    // The command itself travels in the event's parameter; OnKey hands it to RunTransportCommand.
    kTransportEvent = 0x7FFF86F4,
    kNewMixReadyEvent = 0x7FFF86F9,
};

// Soft-key command codes of the mixer.
enum : int32_t
{
    kCommandCancel = 0x7FFF84F5,
    kCommandPlay = 0x7FFF84F6,
    kCommandCopy = 0x7FFF84F7,
    kCommandForget = 0x7FFF84F8,
    kCommandPaste = 0x7FFF84FD,
};

// A press this long or longer counts as a hold in RunLongPress; anything shorter is a tap.
constexpr uint32_t kLongPressMs = 500;
constexpr uint32_t kHelpTextMs = 3000;
// Scroll step of the page keys inside a list.
constexpr int32_t kListPage = 12;
// Clearing a level cell writes this volume together with the centre pan, so a cleared track
// returns to a fixed level and not to silence.
constexpr int32_t kClearedVolume = 86;
constexpr int32_t kCentrePan = 64;
constexpr int32_t kVideoPageMessage = 1350;
// The question's text is the message right after its title, so the two ids must stay adjacent:
// 1313 and 1314.
constexpr int32_t kClearTrackSettingsTitle = 1313;

// Both FX kinds share their press, key and clipboard handling, which is why an effect copied from
// one kind can be pasted into the other.
bool IsFxKind(int32_t kind)
{
    return kind == kCellGlobalFx || kind == kCellTrackFx;
}

// now at or after then + ms, across the wrap of the 32-bit clock.
bool Elapsed(uint32_t now, uint32_t then, uint32_t ms)
{
    // The subtraction runs unsigned and only its sign is read, so a clock wrap between the two
    // times does no harm. With then = 0xFFFFFF9C, now = 100 and ms = 500, the distance is 200, the
    // result is -300 and the time has not yet elapsed. This holds while the times lie less than
    // 2^31 ms apart.
    return static_cast<int32_t>(now - then - ms) >= 0;
}

// The level-bar cell as one value of the state block.
int32_t LevelCellKey(int32_t column, int32_t row)
{
    // Column 2, row 5 gives 0x00020005. The mask keeps a negative row from spilling its sign bits
    // into the column half.
    return (column << 16) | (row & 0xFFFF);
}

// The selected FX cell pressed: a tap opens its dialog; a hold opens the
// preset chooser on an empty cell and the slot editor on a filled one.
void PressFxCell(VosAppBrevlin& app, const mm_cellinfo* cell, bool held)
{
    // Each opener works on the selected cell or on the mixer, not on the cell passed in, so
    // callers must select the cell first. A null cell that is held goes to the slot editor.
    if (!held)
        app.EditCellFx();
    else if (cell && cell->vars.content.IsEmpty())
        app.EditCellFxByName();
    else
        app.OpenFxSlotEditor(&app, nullptr, nullptr);
}

}  // namespace brevlin_input

// ---------------------------------------------------------------------------
// Selection

void VosAppBrevlin::SelectCell(int32_t column, int32_t row)
{
    BrevlinMixerState& s = m_state;
    // A negative column means the last visible one, so stepping left past column 0 wraps here;
    // without a skin it becomes column 0.
    if (column < 0)
        column = s.skin ? s.skin->GetVisibleColumns() - 1 : 0;
    // Selecting the same cell again leaves the help text's deadline alone, so repeated presses do
    // not prolong it.
    if (column == s.selX && row == s.selY)
        return;
    // A refused cell leaves the old selection and its help deadline untouched.
    if (IsHiddenLevelCell(column, row))
        return;
    s.selX = column;
    s.selY = row;
    s.helpEnd = KxGetTickCount() + brevlin_input::kHelpTextMs;
    // The soft keys are rebuilt only when the kind of cell changes, so moving between cells of one
    // kind costs nothing.
    if (s.hostMenu && s.gridMode == 0)
    {
        const int32_t kind = GetSelectedCellKind();
        if (kind != s.helpLastKind)
        {
            s.helpLastKind = kind;
            UpdateSoftKeys();
        }
    }
}

// True only for a track volume cell while the level bars are switched off. SelectCell and HitTest
// both ask this, so such a cell can be neither selected nor pressed.
bool VosAppBrevlin::IsHiddenLevelCell(int32_t column, int32_t row)
{
    if (m_options.showVolBar != 0)
        return false;
    const mm_cellinfo* cell = GetCellInfo(column, row);
    return cell && GetCellKind(cell) == kCellTrackVolume;
}

// Moves the selection by rows in the grid and wraps at both ends: with 14 rows, one step down from
// row 13 gives row 0 and one step up from row 0 gives row 13. Outside the grid or without a skin
// the row stays as it is and only the repaint happens.
void VosAppBrevlin::StepRow(int32_t delta)
{
    BrevlinMixerState& s = m_state;
    int32_t row = s.selY;
    if (s.gridMode == 0 && s.skin)
    {
        const int32_t rows = s.skin->GetRowCount();
        row += delta;
        if (row < 0)
            row = rows - 1;
        else if (row >= rows)
            row = 0;
        // The level mode belongs to the cell being left, so a row step ends it.
        s.levelMode = 0;
    }
    SelectCell(s.selX, row);
    Repaint();
}

// Brings the column back into 0 to visible - 1 after a step: with 8 visible columns, -1 becomes 7
// and 8 becomes 0. With no visible column the result is 0.
void VosAppBrevlin::WrapSelectedColumn()
{
    BrevlinMixerState& s = m_state;
    const int32_t visible = s.skin ? s.skin->GetVisibleColumns() : 0;
    if (s.selX < 0)
        s.selX = visible > 0 ? visible - 1 : 0;
    else if (s.selX >= visible)
        s.selX = 0;
}

// ---------------------------------------------------------------------------
// Pointer

int32_t VosAppBrevlin::HitTest(KxMouseEvent* event, int32_t x, int32_t y, int32_t* key, int32_t* hit,
                               int32_t* activated)
{
    using namespace brevlin_input;
    // Returns 2 when a grid cell took the press, 1 when a magic area gave a key, and 0 when there
    // is nothing more for the caller to do. The hit and activated outputs are written only with 2
    // and key only with 1, so the caller must preset them.
    BrevlinMixerState& s = m_state;
    BrevlinSkin* skin = s.skin;
    if (!skin)
        return 0;
    if (s.gridMode == 0)
    {
        for (int32_t row = 0; row < skin->GetRowCount(); ++row)
            for (int32_t column = 0; column < skin->GetVisibleColumns(); ++column)
            {
                const mm_cellinfo* cell = GetCellInfo(column, row);
                // Both edges are included, so a cell at x = 10 with w = 20 covers 10 to 30. If its
                // right neighbour starts at 30, that pixel belongs to the left cell, because the
                // scan goes row by row from the left and the first match wins.
                if (!cell || x < cell->x || x > cell->x + cell->w || y < cell->y || y > cell->y + cell->h)
                    continue;
                // The search ends here, so a magic area lying under a hidden level cell gets no
                // press either.
                if (IsHiddenLevelCell(column, row))
                    return 0;
                // The selection has to move first: the slider, the tools and ActivateSelectedCell
                // below all work on the selected cell.
                SelectCell(column, row);
                if (hit)
                    *hit = 1;
                const int32_t kind = GetCellKind(cell);
                // Pressing a cell of another kind ends the level mode, while pressing a second
                // volume cell keeps it.
                if (s.levelMode && s.levelCell != LevelCellKey(column, row) && kind != kCellTrackVolume)
                    s.levelMode = 0;
                const bool modifier = event && event->isPopupClick;
                int32_t result = 0;
                // These presses are only armed here, because a tap and a hold mean different
                // things; RunLongPress acts on them later. Content and FX cells are armed only
                // with no tool active, and content only without a popup click. A volume cell is
                // armed only with more than one output channel. The rest acts at once.
                if ((kind == kCellContent && !modifier && s.tool == 0) || (IsFxKind(kind) && s.tool == 0) ||
                    (kind == kCellTrackVolume && s.outputChannels > 1))
                {
                    s.pressKind = kind;
                    s.pressX = column;
                    s.pressY = row;
                    // The event's own time is preferred to the current clock, so time spent
                    // waiting in the queue does not shorten or lengthen the measured hold.
                    s.pressTime = event ? event->TimeOr(KxGetTickCount()) : KxGetTickCount();
                    s.pressPointerX = x;
                }
                else if (kind == kCellTrackVolume)
                {
                    OpenTrackLevelSlider();
                }
                else
                {
                    result = ActivateSelectedCell();
                }
                // An armed press reports 0, since nothing has been activated yet.
                if (activated)
                    *activated = result;
                Repaint();
                return 2;
            }
    }
    // Reached in the list modes, or in the grid when no cell lies under the pointer. Unlike the
    // cells, the areas leave out their right and bottom edges, so areas that touch share no pixel;
    // the first match wins.
    const std::vector<BrevlinSkin::MagicArea>& areas = skin->GetMagicAreas();
    const BrevlinSkin::MagicArea* area = nullptr;
    for (const BrevlinSkin::MagicArea& a : areas)
        if (x >= a.x && x < a.x + a.w && y >= a.y && y < a.y + a.h)
        {
            area = &a;
            break;
        }
    if (!area)
        return 0;
    // The right half of an area is no key in the grid; in a list it is.
    const bool rightHalf = x >= area->x + area->w / 2;
    if (s.gridMode == 0)
    {
        if (rightHalf)
            return 0;
        // With a tool or the level mode active, the press only puts that away. It returns 0 so
        // that the same press does not also open the main menu.
        if (s.tool != 0 || s.levelMode)
        {
            s.tool = 0;
            s.levelMode = 0;
            UpdateButton(10);
            UpdateButton(5);
            Repaint();
            return 0;
        }
    }
    else if (rightHalf && IsCurrentListVisible() && areas.size() == 1 && x >= GetWidth() / 2)
    {
        KxGadget_List* gadget = m_currentList->GetListGadget();
        gadget->ScrollTo(gadget->GetCount() > 0 ? gadget->GetCount() - 1 : 0);
        return 0;
    }
    // The cast keeps a key above 127 positive where char is signed, so it can be compared with the
    // key codes.
    if (key)
        *key = static_cast<unsigned char>(area->key);
    return 1;
}

// Leaves whichever list or tool mode is open. Mode 1 closes its list first and then shares the
// stopping of the microphone and the preview with modes 2 and 4; mode 3 only cancels its tool. In
// the grid, mode 0, nothing happens, not even the final EndGridModeFully.
void VosAppBrevlin::CancelGridMode()
{
    switch (m_state.gridMode)
    {
    case 1:
        CloseListMode(true);
        [[fallthrough]];
    case 2:
    case 4:
        StopMicRecording(1);
        StopRecordingPreview();
        break;
    case 3:
        CancelTool();
        break;
    default:
        return;
    }
    EndGridModeFully();
}

bool VosAppBrevlin::OnMouseDown(KxMouseEvent* event)
{
    // The second press of a double click is dropped before it can arm or disarm anything.
    if (!event || event->isDoubleClick)
        return true;
    // A new press disarms the previous one before anything else, so a press that only closes a
    // splash cannot leave an old cell armed for the release.
    m_state.pressKind = -1;
    // A press during either splash is used up by closing it and never reaches the cell beneath.
    if (m_splashShown)
    {
        EndSplash();
        return true;
    }
    if (IsPackSplashShown())
    {
        ClosePackSplash();
        return true;
    }
    int32_t key = 0, hit = 0, activated = 0;
    // Grid cells have already been dealt with inside HitTest. The star is the only area key acted
    // on here, and it does what the star key does in DispatchKey.
    if (HitTest(event, event->localX, event->localY, &key, &hit, &activated) == 1 && key == '*')
    {
        if (m_state.gridMode == 0)
            ShowMainMenu();
        else
            CancelGridMode();
    }
    return true;
}

bool VosAppBrevlin::OnMouseUp(KxMouseEvent* event)
{
    // The release carries its own time, so RunLongPress can tell a tap from a hold even when the
    // event is handled late.
    if (IsLongPressArmed())
        RunLongPress(true, event ? event->TimeOr(KxGetTickCount()) : KxGetTickCount());
    return true;
}

void VosAppBrevlin::RunLongPress(bool released, uint32_t now)
{
    using namespace brevlin_input;
    BrevlinMixerState& s = m_state;
    if (!IsLongPressArmed())
        return;
    // A release already queued decides, by its own time.
    if (!released && GetSurface() && GetSurface()->IsMouseUpQueued())
        return;
    // For a press at 1000, a release at 1400 is a tap and one at 1500 or later is a hold. Without
    // a release the call waits until the hold is due, so a hold acts while the pointer is still
    // down.
    const bool held = Elapsed(now, s.pressTime, kLongPressMs);
    if (!released && !held)
        return;
    const int32_t kind = s.pressKind;
    const int32_t column = s.pressX, row = s.pressY;
    // Disarmed before the action runs, so a release or another call arriving afterwards cannot run
    // it a second time.
    s.pressKind = -1;
    // The actions below work on the selected cell, so the pressed cell is put into the selection
    // for their duration. It is written directly because SelectCell could refuse it and would also
    // restart the help text.
    const int32_t selX = s.selX, selY = s.selY;
    s.selX = column;
    s.selY = row;
    mm_cellinfo* cell = GetCellInfo(column, row);
    switch (kind)
    {
    case kCellGlobalFx:
    case kCellTrackFx:
        PressFxCell(*this, cell, held);
        break;
    case kCellTrackVolume:
        // An applicable tool takes precedence over the slider.
        if (IsToolApplicable(cell))
            ApplyToolToSelectedCell();
        else
            OpenTrackLevelSlider();
        Repaint();
        break;
    case kCellContent:
    {
        // Without a skin the track is -1. IsTrack has to stay ahead of the playMode lookup, since
        // it guards the index.
        const int32_t track = s.skin ? row - s.skin->GetFirstTrackCellY() : -1;
        if (!held)
            OpenCellContentDialog();
        else if (IsTrack(track) && s.playMode[track].load() == 8)
            PlayCell(column, row);
        else
            ToggleCell(column, row, false);
        break;
    }
    default:
        break;
    }
    // The selection as it was on entry comes back, whatever the action did to it.
    s.selX = selX;
    s.selY = selY;
}

// ---------------------------------------------------------------------------
// Activation

int32_t VosAppBrevlin::ActivateSelectedCell()
{
    // A nonzero result asks the caller to leave the list mode, which OnListNotify and DispatchKey
    // do with EndGridModeFully. In the grid the result is always 0.
    BrevlinMixerState& s = m_state;
    // Only the result 2 of SelectInList closes the list; any other choice keeps it open, reported
    // as 0.
    if (s.gridMode >= 1 && s.gridMode <= 3)
        return SelectInList() == 2 ? 2 : 0;
    if (s.gridMode == 4)
        return ChooseClearItem();
    if (s.gridMode != 0)
        return 0;
    mm_cellinfo* cell = GetCellInfo(s.selX, s.selY);
    const int32_t kind = GetCellKind(cell);
    // Only these five kinds can take a tool, and an applicable tool replaces the cell's own
    // action, so the switch below is not reached.
    const bool tool = (kind == kCellGlobalFx || kind == kCellTrackFx || kind == kCellTrackVolume ||
                       kind == kCellTrackMuteSolo || kind == kCellContent) &&
                      IsToolApplicable(cell);
    if (tool)
    {
        ApplyToolToSelectedCell();
        return 0;
    }
    switch (kind)
    {
    case 1: ToggleMuteSoloMode(); break;
    case 2:
        if (s.playing)
            StopPlayback(false);
        else
            StartPlayback(1, false);
        UpdateButton(29);
        break;
    case 3: BeginMixdown(); break;
    case 4: OpenMixSettings(); break;
    case 5: OnToolsButton(); break;
    case 6:
        // Without an input nothing could be recorded: say so instead.
        if (s.captureDevice)
            ShowSelectRecordCell();
        else
            ShowMessageAlert(BrevlinAlertTexts::kMicTitle, kNoInputText);
        break;
    case 7: ClearAllCells(); break;
    case 8:
    case 9:
    {
        // The two kinds share one tool setting, so choosing one drops the other: with tool 4
        // active, kind 8 sets 5, and pressing kind 8 again sets 0.
        const int32_t which = kind == 8 ? 5 : 4;
        s.tool = s.tool == which ? 0 : which;
        UpdateButton(10);
        UpdateButton(5);
        Repaint();
        break;
    }
    case 10: OnClearButton(); break;
    case kCellGlobalFx:
    case kCellTrackFx: EditCellFx(); break;
    case 12:
        OpenEqualiserEditor();
        Repaint();
        break;
    case kCellTrackVolume:
        // The cell is remembered along with the mode, so HitTest can tell a second press on it
        // from a press elsewhere.
        s.levelMode = s.levelMode ? 0 : 1;
        if (s.levelMode)
            s.levelCell = brevlin_input::LevelCellKey(s.selX, s.selY);
        Repaint();
        break;
    case kCellTrackMuteSolo: ToggleSelectedTrackMuteSolo(); break;
    case kCellContent: OpenCellContentDialog(); break;
    case 16: CycleTrackPlayMode(); break;
    case 19: StoreRecallMuteSolo(); break;
    case 20: ToggleColumnLock(); break;
    case 22: OnVisualiserButton(); break;
    case 23: ShowMainMenu(); break;
    case 28: OpenVideoPage(); break;
    case 29:
        s.panMode = !s.panMode;
        UpdateButton(29);
        Repaint();
        break;
    default: break;
    }
    return 0;
}

void VosAppBrevlin::EnterListFolder(ListList* list, const char* itemText)
{
    std::string folder;
    // EnterItem fills in the folder to scan; when it refuses the item, the list stays as it was.
    if (!list || !list->EnterItem(itemText, folder))
        return;
    // Mode 1 lists content and goes through the mixer's own scan; the other lists scan by
    // themselves without a filter.
    if (m_state.gridMode == 1)
        ScanContentFolder(list, folder.c_str(), false, 0);
    else
        list->ScanFolder(folder.c_str(), nullptr, nullptr, nullptr, 0, nullptr);
    // A sub-folder shows its way back up first; the top folder its first entry.
    if (list->SelectByName("(..)", false) < 0)
        list->Select(0, false);
}

void VosAppBrevlin::OpenMixSettings()
{
    // The dialogs are reached through registered function pointers, so an opener that was not
    // registered makes the command do nothing.
    if (s_dialogOpeners.mixSettings)
        s_dialogOpeners.mixSettings(this);
}

void VosAppBrevlin::OpenEqualiserEditor()
{
    // The editor gets the address of the mixer's own setting, so it works on the member itself and
    // not on a copy.
    if (s_dialogOpeners.equaliserEditor && m_state.equaliser)
        s_dialogOpeners.equaliserEditor(this, m_state.equaliser, &m_equaliserSetting);
}

void VosAppBrevlin::OpenVideoPage()
{
    // Only an http or https address is launched.
    LaunchUrl(GetMessageText(brevlin_input::kVideoPageMessage));
}

// ---------------------------------------------------------------------------
// Gadgets and the lists' choice

void VosAppBrevlin::OnButton(KxWidget* gadget, uint64_t)
{
    OnGadgetPressed(gadget);
}

void VosAppBrevlin::OnGadgetPressed(KxWidget* gadget)
{
    BrevlinMixerState& s = m_state;
    if (!gadget)
        return;
    // A gadget that is no button gives null here and so counts as a short press.
    KxGadget_Button* button = dynamic_cast<KxGadget_Button*>(gadget);
    const bool longPress = button && button->WasLongPress();
    // The cancel button is hidden on every gadget press, before the gadget is identified; its own
    // press is still recognised below because only the pointers are compared.
    if (KxGadget_Button* cancel = GetTopButton(kListCancelButton))
        cancel->Hide();
    if (gadget == GetTopButton(kMenuButton))
    {
        // The menu button works only in the grid; with a list or tool mode open its press is
        // ignored.
        if (s.gridMode != 0)
            return;
        if (longPress)
            AskNewMixForVisualiser();
        else
            ShowMainMenu();
        return;
    }
    if (gadget == GetTopButton(kListCancelButton))
    {
        CancelGridMode();
        return;
    }
    if (gadget == GetTopButton(kVisualSettingsButton))
    {
        OpenVisualSettingsForVisualiser();
        return;
    }
    if (gadget == GetTopButton(kVisualiserButton))
    {
        OnVisualiserButton();
        return;
    }
    if (gadget == GetTopButton(kHelpButton))
    {
        // Without a registered viewer the press does nothing.
        if (IBrevlinHelpViewer* viewer = OpenHelp())
            viewer->Show();
        return;
    }
    // Title button n stands for the cell n rows below the first global FX cell: if that is in row
    // 2, button 1 selects row 3. The position starts at -1, so a skin that sets none ends the
    // press here.
    for (int32_t slot = 0; slot < static_cast<int32_t>(m_fxTitleButtons.size()); ++slot)
    {
        if (gadget != m_fxTitleButtons[size_t(slot)] || !s.skin)
            continue;
        int32_t column = -1, row = -1;
        s.skin->GetSpecialPosition(kCellGlobalFx, &column, &row);
        if (column < 0 || row < 0)
            return;
        SelectCell(column, row + slot);
        Repaint();
        mm_cellinfo* cell = GetCellInfo(column, row + slot);
        // Same order as for a pressed cell: an applicable tool first, otherwise the tap or hold of
        // an FX cell.
        if (IsToolApplicable(cell))
            ApplyToolToSelectedCell();
        else
            brevlin_input::PressFxCell(*this, cell, longPress);
        return;
    }
    // Button 3 selects column 3 of row 0 and button 9 selects column 2 of row 13. The selection
    // must come before the activation, which takes no cell of its own.
    for (int32_t i = 0; i < 15; ++i)
    {
        if (gadget != m_cellButtons[i])
            continue;
        // Columns 0-6 of row 0, then columns 0-7 of the last button row.
        SelectCell(i < 7 ? i : i - 7, i < 7 ? 0 : 13);
        ActivateSelectedCell();
        Repaint();
        return;
    }
}

void VosAppBrevlin::OnListNotify(KxWidget*, uint64_t, int32_t code)
{
    // The list's choice is the select command.
    if (code != KX_NOTIFY_LIST_CHOSEN)
        return;
    // The list stays open on a result of 0, for example when the chosen entry did not finish the
    // choice.
    if (ActivateSelectedCell() != 0)
        EndGridModeFully();
}

// ---------------------------------------------------------------------------
// Keys and the mixer's own events

void VosAppBrevlin::ForgetEditor(int32_t slot)
{
    // A reference to the slot itself, so that setting it to null below really empties the slot and
    // a second event cannot release the same editor again.
    KxBase*& editor = m_state.editors[slot];
    if (editor)
    {
        // A widget is given up through ReleaseLater and anything else at once.
        if (KxWidget* widget = dynamic_cast<KxWidget*>(editor))
            widget->ReleaseLater();
        else
            editor->Release();
        editor = nullptr;
    }
    // The focus, grid mode and soft keys are restored even when the slot was already empty.
    RestoreFocus();
    EndGridMode();
    UpdateSoftKeys();
}

bool VosAppBrevlin::OnKey(KxKeyEvent* event)
{
    using namespace brevlin_input;
    if (!event)
        return false;
    // A key the open list hands back while it is offered to it.
    if (m_offeringKeyToList)
        return false;
    // The order of the stages matters: the mixer's own events must get through before a splash can
    // swallow them, and the visualiser must be asked before the key table acts on a grid it
    // covers.
    const int32_t code = event->code;
    // 1. The mixer's own events (the tick and quit also end the splash's wait).
    if (OnEditorDone(code))
        return true;
    if (code == kEditorFinishedFirst)
    {
        ForgetEditor(0);
        return true;
    }
    if (code == kTransportEvent)
    {
        RunTransportCommand(static_cast<int32_t>(event->parameter));
        return true;
    }
    if (code == kBrevlinCountInEvent)
    {
        Repaint();
        return true;
    }
    if (code == kNewMixReadyEvent)
    {
        // The menu is closed before playback starts with the new mix.
        if (s_dialogOpeners.closeMainMenu)
            s_dialogOpeners.closeMainMenu(this);
        StartPlayback(0, true);
        return true;
    }
    if (code == kBrevlinNoteEvent)
    {
        if (m_state.visualiser)
            m_state.visualiser->OnNoteMessage(static_cast<uint32_t>(event->parameter));
        // The note counts as handled even without a visualiser, so it never reaches the key table
        // as a key code.
        return true;
    }
    // 2. The tick, quit, and any other event while the splash shows.
    if (OnTickEvent(event))
        return true;
    if (IsPackSplashShown())
    {
        ClosePackSplash();
        return true;
    }
    // A full-window visualiser covers the grid: the keys are its own (Escape
    // stops it), not the hidden grid's.
    if ((event->target == this || !event->target) && m_state.visualiserRunning && m_state.visualiser &&
        m_state.visualiser->GetRealParent() == this)
        return m_state.visualiser->OnKey(event);
    // 3. The key table, for keys to the application or to the open list.
    KxWidget* listWidget = m_currentList ? m_currentList->GetListGadget() : nullptr;
    // An event without a target is taken as meant for the application. Keys for any widget other
    // than the open list go to the base class and skip the table.
    const bool toApplication = event->target == this || event->target == nullptr;
    if (!toApplication && (!listWidget || event->target != listWidget))
        return KxWidget::OnKey(event);
    bool used = DispatchKey(event, toApplication);
    // 4. A key to the application that the table did not use goes to the
    // visible list (a used one would act twice: Return chose twice).
    if (!used && toApplication && !IsPopupOpen() && IsCurrentListVisible())
    {
        // An unused key comes back from the list into OnKey. The flag makes that inner call return
        // false at once; without it the key would be offered to the list again and again.
        m_offeringKeyToList = true;
        used = listWidget->OnKey(event);
        m_offeringKeyToList = false;
    }
    return used;
}

KxWidget* VosAppBrevlin::RouteKeyToTopDialog(void* context, KxWidget* focus)
{
    // Picks the widget that gets a key, given the one that has the focus. A null context leaves
    // both pointers null, so the focus is simply returned. The top dialog is checked for being
    // alive before anything is called on it.
    auto* app = static_cast<VosAppBrevlin*>(context);
    KxHostSurface* surface = app ? app->GetSurface() : nullptr;
    KxWidget* top = app && app->m_state.vos ? app->m_state.vos->TopDialog() : nullptr;
    // Only a shown dialog over this mixer takes the keys; with none, and
    // inside the top one, the focus keeps them.
    if (!surface || !top || top == app || top == focus || !surface->IsWidgetAlive(top) || !app->ContainsWidget(top) ||
        !top->IsShowing())
        return focus;
    if (focus && top->ContainsWidget(focus))
        return focus;
    return top;
}

bool VosAppBrevlin::DispatchKey(KxKeyEvent* event, bool toApplication)
{
    using namespace brevlin_input;
    // Returns whether the key was used. This matters to OnKey, which offers an unused key to the
    // visible list, so each case has to return false for keys the list should handle.
    BrevlinMixerState& s = m_state;
    const int32_t code = event->code;
    const bool grid = s.gridMode == 0;
    // Page keys in a list: the host's scroll direction may reverse them.
    const bool reversed = s.hostinfo && s.hostinfo->GetInfo(VOS_HOSTINFO_KIND1, nullptr) == 1;
    switch (code)
    {
    case ' ':
    case '1':
    case kCommandPlay:
        if (!grid)
            return false;
        if (s.playing)
            StopPlayback(false);
        else
            StartPlayback(1, true);
        return true;
    case '#':
    case KX_KEY_HASH:
        if (grid)
            Repaint();
        else if (IsCurrentListVisible())
            m_currentList->Select(0, false);
        // Used up even when no list is visible.
        return true;
    case '*':
    case KX_KEY_STAR:
    case KX_KEY_APP1:
    case KX_KEY_APP2:
    case KX_KEY_ESCAPE:
    case kCommandCancel:
        if (grid)
            ShowMainMenu();
        else
            CancelGridMode();
        return true;
    case '0':
    case KX_KEY_DELETE:
        // The key counts as used whether or not anything was cleared; only a successful clear
        // leaves the list mode.
        if (ClearSelectedCell(0))
            EndGridModeFully();
        return true;
    case '2':
    case '8':
        if (grid)
            StepRow(code == '2' ? -1 : 1);
        else
            ScrollCurrentList(code == '2' ? -1 : 1);
        return true;
    case KX_KEY_UP:
    case KX_KEY_PAGEUP:
    case KX_KEY_DOWN:
    case KX_KEY_PAGEDOWN:
        // In a list the arrow and page keys are left for the list itself, whereas 2 and 8 above
        // scroll it from here.
        if (!grid)
            return false;
        StepRow(code == KX_KEY_UP || code == KX_KEY_PAGEUP ? -1 : 1);
        return true;
    case '3':
        if (grid)
            PlayCell(s.selX, s.selY);
        else
            ScrollCurrentList(reversed ? -kListPage : kListPage);
        return true;
    case '9':
        if (grid)
            OnToolsButton();
        else
            ScrollCurrentList(reversed ? kListPage : -kListPage);
        return true;
    case '4':
    case '6':
    case KX_KEY_LEFT:
    case KX_KEY_RIGHT:
    {
        const int32_t step = code == '4' || code == KX_KEY_LEFT ? -1 : 1;
        if (grid)
            StepAction(step);
        else if (s.gridMode == 1)
            ToggleMixListOptions(step);
        else if (s.gridMode == 4 && ChooseClearItem() != 0)
            EndGridModeFully();
        else
            return false;
        return true;
    }
    case '5':
    case KX_KEY_SELECT:
    {
        // A key sent to the list itself is not handled here; the list's choice arrives through
        // OnListNotify instead.
        if (!toApplication)
            return false;
        const int32_t kind = GetSelectedCellKind();
        // The cell shortcuts are the grid's; in a list the entry is chosen.
        if (grid && kind == kCellContent && s.tool == 0)
        {
            // On a content cell Select opens the dialog while 5 toggles the cell. With a tool
            // active neither happens, and ActivateSelectedCell applies the tool.
            if (code == KX_KEY_SELECT)
                OpenCellContentDialog();
            else
                ToggleCell(s.selX, s.selY, false);
        }
        else if (grid && IsFxKind(kind) && s.tool == 0)
        {
            EditCellFx();
        }
        else if (ActivateSelectedCell() != 0)
        {
            EndGridModeFully();
        }
        return true;
    }
    case 'E':
    case 'e':
        if ((grid && IsFxKind(GetSelectedCellKind())) || s.gridMode == 2)
        {
            OpenFxSlotEditor(this, nullptr, nullptr);
            return true;
        }
        return false;
    case 'T':
    case 't':
        if (!grid)
            return false;
        s.tool = s.tool == 4 ? 0 : 4;
        UpdateButton(10);
        UpdateButton(5);
        UpdateSoftKeys();
        Repaint();
        return true;
    case 'h':
        ShowMainMenu();
        return true;
    case 'm':
        // The mode is set first because the toggle depends on it, and it is not put back here
        // afterwards.
        s.muteSoloMode = 2;
        ToggleSelectedTrackMuteSolo();
        return true;
    case kCommandCopy:
    case kCommandForget:
    case kCommandPaste:
        if (!grid)
            return false;
        CellClipboardCommand(code);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Clipboard and clearing

void VosAppBrevlin::CellClipboardCommand(int32_t code)
{
    using namespace brevlin_input;
    // The clipboard holds one cell's kind, text and mode. Copy fills all three, while Forget
    // clears only the text and leaves the kind and mode in place.
    BrevlinMixerState& s = m_state;
    mm_cellinfo* cell = GetCellInfo(s.selX, s.selY);
    if (s.gridMode == 0 && cell)
    {
        const int32_t kind = GetCellKind(cell);
        if (code == kCommandCopy)
        {
            s.clipboardKind = kind;
            m_clipboardPath.Assign(cell->vars.content.GetText());
            s.clipboardMode = cell->vars.cellMode;
        }
        else if (code == kCommandForget)
        {
            m_clipboardPath.Clear();
        }
        else if (code == kCommandPaste &&
                 (kind == s.clipboardKind || (IsFxKind(kind) && IsFxKind(s.clipboardKind))) &&
                 (kind != kCellContent || BrevlinIsAllowedContentPath(GetContext(), m_clipboardPath.GetText())))
        {
            // Reached only when the kinds match or both are FX kinds. A content path is checked
            // when pasting and not when copying, so a path that is not allowed can be copied but
            // never lands in a content cell.
            cell->vars.content.Assign(m_clipboardPath.GetText());
            cell->vars.cellMode = s.clipboardMode;
            // The cell now holds new text only; the matching load makes the mixer take up the
            // effect or content it names.
            if (IsFxKind(kind))
                LoadCellEffect(s.selX, s.selY, false);
            else if (kind == kCellContent)
                LoadCellContent(s.selX, s.selY);
            Repaint();
        }
    }
    // Refreshed even when nothing was copied or pasted.
    UpdateSoftKeys();
}

bool VosAppBrevlin::ClearCell(int32_t column, int32_t row, int32_t cellMode)
{
    using namespace brevlin_input;
    BrevlinMixerState& s = m_state;
    mm_cellinfo* cell = GetCellInfo(column, row);
    // Cells can be cleared only in the grid and in the effect list, mode 2. The result says
    // whether this cell was handled, and the delete key uses it to decide on leaving the mode.
    if (!cell || !s.skin || (s.gridMode != 0 && s.gridMode != 2))
        return false;
    int32_t kind = GetCellKind(cell);
    // In the effect list every cell is cleared as an effect cell.
    if (s.gridMode == 2)
        kind = kCellGlobalFx;
    const int32_t track = row - s.skin->GetFirstTrackCellY();
    switch (kind)
    {
    case kCellTrackVolume:
        if (!IsTrack(track))
            return false;
        // Volume and pan share one cell, so both are reset together.
        SetTrackVolume(track, kClearedVolume);
        s.pan[track] = kCentrePan;
        return true;
    case kCellTrackMuteSolo:
        // Back to audible: a toggle by the button mode could make a muted
        // track solo; a track silenced by another's solo stays as it is.
        if (IsTrack(track) && (s.muteSolo[track].load() == 2 || s.muteSolo[track].load() == 3))
            SetTrackMuteSolo(track, 0);
        return true;
    case kCellContent:
    {
        cell->vars.startPosition = 0;
        cell->vars.ClearOptionalTexts();
        cell->vars.content.Clear();
        // Only this cell leaves the queue: another queued cell of the track plays on.
        const int32_t index = column - s.skin->GetFirstTrackCellX();
        // The queue counts columns from the first track column: if that is 2, a cell in column 5
        // has index 3. IsTrack again guards the array access.
        if (IsTrack(track) && s.queuedCell[track].load() == index)
            ToggleCell(column, row, true);
        LoadCellContent(column, row);
        // Stored after the load, so the caller's mode is what remains whatever the load does to
        // the cell.
        cell->vars.cellMode = cellMode;
        Repaint();
        return true;
    }
    case kCellGlobalFx:
    case kCellTrackFx:
        cell->vars.content.Clear();
        // Effect cells always go back to mode 0; the caller's cellMode counts only for content
        // cells.
        cell->vars.cellMode = 0;
        LoadCellEffect(column, row, false);
        Repaint();
        return true;
    default:
        return false;
    }
}

bool VosAppBrevlin::ClearSelectedCell(int32_t cellMode)
{
    return ClearCell(m_state.selX, m_state.selY, cellMode);
}

void VosAppBrevlin::ConfirmClearAllTrackSettings(bool ask)
{
    using namespace brevlin_input;
    // Without the question the settings are cleared at once. Otherwise this call only shows it,
    // and the clearing is left to the result object, which is given this mixer.
    if (!ask)
    {
        ClearAllTrackSettings();
        return;
    }
    ShowQuestion(new (std::nothrow) IKxAlertResult_ClearAllTrackSettings(this), 0,
                 GetMessageText(kClearTrackSettingsTitle), GetMessageText(kClearTrackSettingsTitle + 1), false);
}
