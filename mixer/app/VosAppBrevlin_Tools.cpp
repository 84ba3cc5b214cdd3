// The grid tools (copy and paste, randomise track or column, trigger, clear,
// skip, silent), the tools list and the clear menu, the randomiser and
// clearing every track cell. Message thread.
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/cache/AudioCache.h"
#include "mixer/grid/CellVariableData.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/media/ListList.h"

namespace brevlin_tools
{
// Values of m_state.tool, the armed tool that ApplyToolToSelectedCell runs on the selected cell.
// The switch there leaves the value alone, so one choice can serve several cells in turn; only
// kToolMicRecord is reset to kToolNone as it is used.
enum : int32_t
{
    kToolNone = 0,
    kToolCopy = 1,
    kToolRandomTrack = 2,
    kToolRandomColumn = 3,
    kToolTrigger = 4,
    kToolClear = 5,
    kToolSkip = 6,
    kToolSilent = 7,
    // Appears in neither value table below, so it cannot be picked from the tools list or the
    // clear menu.
    kToolMicRecord = 9,  // the next content cell is a microphone recording's target
};

// The tools list and the clear menu: catalogue numbers and values, in order.
const int32_t kToolNumbers[] = {263, 264, 269, 268, 266, 267};
// Runs parallel to kToolNumbers: row 2 shows message 269 and arms kToolRandomColumn. The row count
// is taken from the numbers table, so a shorter value table would be read past its end.
const int32_t kToolValues[] = {kToolCopy, kToolTrigger, kToolRandomColumn, kToolRandomTrack, kToolSkip, kToolSilent};
const int32_t kClearNumbers[] = {265, 1115, 1301, 1347};
// Cases of the switch in ChooseClearItem, not tool values: 2 here arms kToolClear, whereas 2 as a
// tool is kToolRandomTrack.
const int32_t kClearValues[] = {2, 3, 32, 47};

constexpr int32_t kAlertClearEverything = 1345;

bool IsFxKind(int32_t kind)
{
    return kind == kCellGlobalFx || kind == kCellTrackFx;
}

// Effect cells of the mix and of a track take each other's data.
bool KindsMatch(int32_t a, int32_t b)
{
    return a == b || (IsFxKind(a) && IsFxKind(b));
}

// A candidate list entry that is no content: folders, commands, options.
bool IsSpecialEntry(const char* text)
{
    while (text && (*text == ' ' || *text == '\t'))
        ++text;
    // Only the first character after the blanks decides, so "  [x" is special and "x[1]" is
    // content. Null counts as special, which keeps it away from the strchr in Randomise.
    return !text || *text == '(' || *text == '[' || *text == '<' || *text == '+' || *text == '-';
}

// The clear menu's questions: heading and message are catalogue messages
// id and id + 1.
void AskOkCancel(VosAppBrevlin* app, IKxAlertResult* result, int32_t id)
{
    // For id 1345 the heading is message 1345 and the question 1346, so the two texts must stay
    // neighbours in the catalogue.
    app->ShowQuestion(result, 0, app->GetMessageText(id), app->GetMessageText(id + 1), false);
}
}  // namespace brevlin_tools


// Builds a menu in two parallel parts: the visible rows from texts, and m_menuValues, which gives
// the meaning of each row. Both tables must hold at least count entries.
void VosAppBrevlin::FillMenuList(const int32_t* numbers, const int32_t* values, int32_t count,
                                 std::vector<std::string>& texts)
{
    // The catalogue is asked only while texts is empty; later openings reuse the strings kept by
    // the caller.
    if (texts.empty())
        for (int32_t i = 0; i < count; ++i)
            texts.push_back(GetMessageText(numbers[i]));
    KxStringArray rows;
    for (const std::string& text : texts)
        rows.Append(KxString(text.c_str()));
    // Both menus share this one table, and each fill replaces it. ChooseTool and ChooseClearItem
    // therefore have to run while their own menu is the one filled last.
    m_menuValues.assign(values, values + count);
    ListList* menu = GetMenuList();
    menu->FillFromStrings(nullptr, rows, false);
    menu->Select(0, false);
}

// Works as a toggle: with any tool armed, including the clear tool, a press only disarms it, and
// the list opens on the next press.
void VosAppBrevlin::OnToolsButton()
{
    if (m_state.tool != brevlin_tools::kToolNone)
    {
        m_state.tool = brevlin_tools::kToolNone;
        m_copyStep = 0;
    }
    else
    {
        OpenToolsList();
    }
    UpdateToolButtons();
    Repaint();
}

void VosAppBrevlin::OpenToolsList()
{
    using namespace brevlin_tools;
    EnterGridMode(3);
    FreezeCurrentList();
    FillMenuList(kToolNumbers, kToolValues, static_cast<int32_t>(std::size(kToolNumbers)), m_toolTexts);
    ShowCurrentListOnly();
}

// Turns the selected row into the armed tool through m_menuValues. With no valid selection the
// tool stays as it was; the result is 2 either way.
int32_t VosAppBrevlin::ChooseTool()
{
    ListList* menu = GetMenuList();
    const int32_t index = menu->GetSelectedIndex();
    if (index < 0 || index >= static_cast<int32_t>(m_menuValues.size()))
        return 2;
    m_state.tool = m_menuValues[static_cast<size_t>(index)];
    // Step 1 means the next cell is copied from; step 0 with the copy tool armed means paste.
    if (m_state.tool == brevlin_tools::kToolCopy)
        m_copyStep = 1;
    UpdateToolButtons();
    return 2;
}

void VosAppBrevlin::CancelTool()
{
    m_state.tool = brevlin_tools::kToolNone;
    m_copyStep = 0;
    UpdateToolButtons();
}

// Returns 2 when the press only disarmed the clear tool, and 0 when it opened the menu.
int32_t VosAppBrevlin::OnClearButton()
{
    using namespace brevlin_tools;
    if (m_state.tool == kToolClear)
    {
        m_state.tool = kToolNone;
        UpdateToolButtons();
        return 2;
    }
    EnterGridMode(4);
    FreezeCurrentList();
    FillMenuList(kClearNumbers, kClearValues, static_cast<int32_t>(std::size(kClearNumbers)), m_clearTexts);
    ShowCurrentListOnly();
    return 0;
}

// Only value 2 arms a tool that then waits for a cell; the other entries act on the whole mix or
// lead to a question first.
int32_t VosAppBrevlin::ChooseClearItem()
{
    using namespace brevlin_tools;
    const int32_t index = GetMenuList()->GetSelectedIndex();
    if (index < 0 || index >= static_cast<int32_t>(m_menuValues.size()))
        return 2;
    switch (m_menuValues[static_cast<size_t>(index)])
    {
    case 2:
        m_state.tool = kToolClear;
        UpdateToolButtons();
        return 2;
    case 3:
        ClearAllLoops(true);
        return 2;
    case 32:
        ConfirmClearAllTrackSettings(true);
        return 2;
    case 47:
        AskClearEverything();
        return 2;
    default:
        return 0;
    }
}

void VosAppBrevlin::AskClearEverything()
{
    using namespace brevlin_tools;
    AskOkCancel(this, new (std::nothrow) IKxAlertResult_ClearEverything(this), kAlertClearEverything);
}

// Tells whether the armed tool suits this cell, without changing anything. Tools apply in grid
// mode 0 only, so not while the tools list (mode 3) or the clear menu (mode 4) is open.
bool VosAppBrevlin::IsToolApplicable(const mm_cellinfo* cell) const
{
    using namespace brevlin_tools;
    const int32_t tool = m_state.tool;
    if (m_state.gridMode != 0 || !cell)
        return false;
    const int32_t kind = GetCellKind(cell);
    // When pasting, the copied kind matters as well: a content cell takes only content, an effect
    // cell only effect data.
    const bool paste = tool == kToolCopy && m_copyStep == 0;
    switch (kind)
    {
    case kCellGlobalFx:
    case kCellTrackFx:
        if (tool == kToolCopy)
            return !paste || KindsMatch(kind, m_copiedKind);
        return tool == kToolClear;
    case kCellTrackVolume:
    case kCellTrackMuteSolo:
        return tool == kToolRandomTrack || tool == kToolRandomColumn || tool == kToolClear;
    case kCellContent:
        return tool != kToolNone && (!paste || m_copiedKind == kCellContent);
    default:
        return false;
    }
}

// Runs the armed tool on the cell at selX, selY. The kind is tested before the switch because the
// cases use cell->vars without further checks; volume and mute/solo cells pass only for the
// randomisers and clear.
void VosAppBrevlin::ApplyToolToSelectedCell()
{
    using namespace brevlin_tools;
    BrevlinMixerState& s = m_state;
    mm_cellinfo* cell = GetCellInfo(s.selX, s.selY);
    const int32_t kind = GetCellKind(cell);
    const int32_t tool = s.tool;
    if (kind == kCellTrackVolume || kind == kCellTrackMuteSolo)
    {
        if (tool != kToolRandomTrack && tool != kToolRandomColumn && tool != kToolClear)
            return;
    }
    else if (!IsFxKind(kind) && kind != kCellContent)
    {
        return;
    }
    switch (tool)
    {
    case kToolCopy:
        if (m_copyStep == 1)
        {
            // One buffer is made at the first copy and reused afterwards. If the allocation fails,
            // the step stays 1, so the next cell is again a copy source.
            if (!m_copyBuffer)
                m_copyBuffer = new (std::nothrow) CellVariableData();
            if (!m_copyBuffer)
                return;
            m_copyStep = 0;
            m_copyBuffer->CopyValues(cell->vars, true);
            // The loaded objects stay the cell's: the buffer keeps no reference
            // that could outlive them.
            m_copyBuffer->sampleChunks = nullptr;
            m_copyBuffer->sampleChunkCount = 0;
            m_copyBuffer->sampleBytes = 0;
            m_copyBuffer->player = nullptr;
            m_copyBuffer->audioStream = nullptr;
            m_copyBuffer->cacheEntry = nullptr;
            m_copyBuffer->pak = nullptr;
            m_copyBuffer->composer = nullptr;
            m_copyBuffer->cellPlayer = nullptr;
            m_copiedKind = kind;
            m_copiedMode = cell->vars.cellMode;
        }
        else if (m_copyBuffer && KindsMatch(kind, m_copiedKind))
        {
            // The step stays 0 after a paste, so the same buffer can be pasted into further cells.
            cell->vars.CopyValues(*m_copyBuffer, false);
            cell->vars.cellMode = m_copiedMode;
            // The buffer carries settings but no loaded objects, so the target has to load its own
            // from the pasted values.
            if (IsFxKind(kind))
                ReloadEffectSlot(cell, s.selY);
            else
                LoadCellContent(s.selX, s.selY);
        }
        Repaint();
        break;
    case kToolRandomTrack:
        Randomise(-1, s.selY);
        Repaint();
        break;
    case kToolRandomColumn:
        Randomise(s.selX, -1);
        Repaint();
        break;
    case kToolTrigger:
        QueueCell(s.selX, s.selY);
        break;
    case kToolClear:
        cell->vars.ClearUserValues();
        ClearCell(s.selX, s.selY, 0);
        break;
    case kToolSkip:
        ClearCell(s.selX, s.selY, 1);
        break;
    case kToolSilent:
        ClearCell(s.selX, s.selY, 2);
        break;
    case kToolMicRecord:
        if (kind != kCellContent) break;
        // Disarmed before the dialog opens, so one arming serves one recording.
        s.tool = kToolNone;
        UpdateToolButtons();
        OpenMicRecordDialog();
        Repaint();
        break;
    default:
        break;
    }
}

// A value of -1 leaves that direction open: (-1, selY) covers one track, (selX, -1) one column.
// Volume, pan and mute/solo change only in a column run; a track run touches content cells alone.
void VosAppBrevlin::Randomise(int32_t column, int32_t row)
{
    using namespace brevlin_tools;
    BrevlinMixerState& s = m_state;
    if (!s.skin)
        return;
    const int32_t selX = s.selX;
    const int32_t selY = s.selY;
    m_randomising = true;
    const int32_t firstX = s.skin->GetFirstTrackCellX();
    const int32_t firstY = s.skin->GetFirstTrackCellY();
    const int32_t columns = firstX + s.skin->GetCellsPerTrack();
    const int32_t rows = firstY + s.trackCount;
    // Starts at 0 rather than firstX so that the columns left of the track cells are reached too.
    for (int32_t x = 0; x < columns; ++x)
    {
        if (column != -1 && x != column)
            continue;
        for (int32_t y = 0; y < rows; ++y)
        {
            if (row != -1 && y != row)
                continue;
            mm_cellinfo* cell = GetCellInfo(x, y);
            const int32_t kind = GetCellKind(cell);
            const int32_t track = y - firstY;
            // Rows above the first track give a negative track number; IsTrack keeps those from
            // indexing s.pan.
            if (kind == kCellTrackVolume && column != -1 && IsTrack(track))
            {
                // In pan mode the cell stands for the pan, drawn from 0 to 127. Volumes are drawn
                // from 28 to 127, so no track becomes silent by chance.
                if (s.panMode)
                    s.pan[track] = static_cast<int32_t>(m_random.NextBelow(128));
                else
                    SetTrackVolume(track, 28 + static_cast<int32_t>(m_random.NextBelow(100)));
            }
            else if (kind == kCellTrackMuteSolo && column != -1 && IsTrack(track))
            {
                // Draws 0 to 49 out of 0 to 99 pass, so about half of the tracks are touched.
                if (m_random.NextBelow(100) <= 49)
                    SetTrackMuteSolo(track, -1);
            }
            else if (kind == kCellContent && cell->vars.cellMode == 0)
            {
                // The list is filled as for the visited cell.
                s.selX = x;
                s.selY = y;
                ListList* list = GetCandidateList();
                ScanContentFolder(list, m_currentPak.folderPath.GetText(), false, 0);
                // The selection was moved only for the scan; it goes back before anything else in
                // the loop uses it.
                s.selX = selX;
                s.selY = selY;
                std::vector<std::string> candidates;
                const int32_t total = list->GetPinnedCount() + list->GetMainCount();
                // Pinned entries come first in the list and are skipped.
                for (int32_t i = list->GetPinnedCount(); i < total; ++i)
                {
                    const char* text = list->GetItem(i);
                    if (IsSpecialEntry(text))
                        continue;
                    // An entry with a slash is taken as a full path; a bare name gets the list's
                    // folder in front, so that it compares equal to the stored content.
                    candidates.push_back(std::strchr(text, '/') ? text : list->GetFolder() + "/" + text);
                }
                const uint32_t n = static_cast<uint32_t>(candidates.size());
                // With fewer than two candidates there is nothing to vary, and the cell keeps its
                // content.
                if (n <= 1)
                    continue;
                uint32_t at = m_random.NextBelow(n);
                // If the draw hits the current content, the next candidate is taken, wrapping at
                // the end: with n = 5, index 4 becomes 0.
                if (candidates[at] == cell->vars.content.GetText())
                    at = (at + 1) % n;
                cell->vars.content.Assign(candidates[at].c_str());
                cell->vars.ClearOptionalTexts();
                LoadCellContent(x, y);
            }
        }
    }
    m_randomising = false;
    // Purged once after all cells are loaded, not per cell.
    if (m_cache)
        m_cache->Purge();
    s.selX = selX;
    s.selY = selY;
    Repaint();
}

// Visits only the track cells, from firstX and firstY on, so volume, mute/solo and the rows above
// the tracks are left alone.
void VosAppBrevlin::ClearAllCells()
{
    BrevlinMixerState& s = m_state;
    if (!s.skin)
        return;
    const int32_t firstX = s.skin->GetFirstTrackCellX();
    const int32_t firstY = s.skin->GetFirstTrackCellY();
    for (int32_t t = 0; t < s.trackCount; ++t)
        for (int32_t c = 0; c < s.skin->GetCellsPerTrack(); ++c)
        {
            const mm_cellinfo* cell = GetCellInfo(firstX + c, firstY + t);
            // Cells in mode 1 or 2 keep their state; clearing them takes the clear tool on the
            // cell itself.
            if (cell && cell->vars.cellMode != 1 && cell->vars.cellMode != 2)
                ClearCell(firstX + c, firstY + t, 0);
        }
    Repaint();
}
