// The cell content dialog's hand-over and result, the cell menu, browsing
// the paks, tempo and root changes reaching every cell, and a pak's home.
// Message thread; cell values the audio thread reads change under the sound lock.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "composer/document/Gemvane_File.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/codecs/Codecs.h"
#include "sound/nodes/FxPGemvane.h"
#include "toolkit/dialogs/KxDialog_FileDialog.h"
#include "toolkit/dialogs/KxDialog_PopupMenu.h"

namespace brevlin_cell_menu
{
// Acts mostly on the selected cell, looked up again from selX and selY at each step.
// OpenCellContentDialog copies the cell's length and repeat values into m_cellDialogValues and
// hands the dialog a pointer to them; OnCellContentDialogClosed writes them back and then runs the
// closing code, which can lead on to ShowCellMenu. The menu calls back through CellMenuItemHandler
// both for row texts and for choices. A tempo or root change is first parked in pending fields by
// SetMixTempoAndRoot, then spread over the track cells by ApplyPendingTempoAndRoot.
constexpr int32_t kBrowse = 2;
constexpr int32_t kSkip = 3;
constexpr int32_t kSilent = 4;
constexpr int32_t kStreamSkip = 5;
constexpr int32_t kAudioMode = 6;
constexpr int32_t kStreamSkipStepMs = 10;
constexpr const char kTwoNoBreakSpaces[] = "\xC2\xA0\xC2\xA0";
constexpr const char* kPaksRoot = "quenvar/brevlin/paks";
// A browse request's id (the file dialog's result goes to the mixer).
constexpr int32_t kBrowseRequestId = 2;

// The text from the last "." is one of the MIDI-like extensions.
bool IsMidiLikeContent(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    return dot && (strcasecmp(dot, ".sylbrin") == 0 || strcasecmp(dot, ".mid") == 0 ||
                   strcasecmp(dot, ".gemvane") == 0);
}

// The catalogue's format with its first "%d" replaced by the number (a
// catalogue text is never used as a printf format).
std::string FormatNumber(const char* format, int32_t number)
{
    std::string text(format ? format : "");
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}
}  // namespace brevlin_cell_menu

void VosAppBrevlin::OpenCellContentDialog()
{
    using namespace brevlin_cell_menu;
    mm_cellinfo* cell = GetCellInfo(m_state.selX, m_state.selY);
    if (!cell)
        return;
    CellVariableData& v = cell->vars;
    const char* path = v.content.GetText();
    BrevlinCellContentRequest request;
    request.midiLike = IsMidiLikeContent(path);
    if (v.cellMode == 0 && *path)
    {
        const char* slash = std::strrchr(path, '/');
        // The slash is left off: "x/paks/Foo/a.mid" gives "x/paks/Foo". A file directly in
        // "x/paks" gives a folder without "/paks/", so the pak list is not searched for it.
        const std::string folder(path, slash ? static_cast<size_t>(slash - path) : 0);
        if (folder.find("/paks/") != std::string::npos)
            for (int32_t i = 0; i < m_paks.Count(); ++i)
            {
                const BrevlinPak* pak = m_paks.At(i);
                if (strcasecmp(pak->folderPath.GetText(), folder.c_str()) != 0)
                    continue;
                request.infoLink = pak->infoLink;
                if (pak->displayName.IsNotEmpty())
                    request.pakDisplayName = pak->displayName;
                break;
            }
    }
    const char* slash = std::strrchr(path, '/');
    const char* fileName = slash ? slash + 1 : path;
    int32_t bytes = 0, chars = 0;
    const char* name = ParseContentFileName(fileName, &bytes, &chars, 1);
    if (name && bytes > 0)
        request.titleName.Assign(name, bytes);
    else
        request.titleName.Assign(fileName);
    // selX and selY are grid positions, while tracks and their cells count from the first track
    // cell: if that lies in column 1, selX 3 is index 2.
    const int32_t track = m_state.skin ? m_state.selY - m_state.skin->GetFirstTrackCellY() : -1;
    const int32_t index = m_state.skin ? m_state.selX - m_state.skin->GetFirstTrackCellX() : -1;
    // IsTrack must come before the read of queuedCell[track]. A negative index, left of the track
    // cells, is ruled out so that it cannot equal a negative entry.
    request.locked = IsTrack(track) && m_state.queuedCell && index >= 0 && m_state.queuedCell[track] == index;
    m_cellDialogValues.lengthBars = v.lengthBars;
    m_cellDialogValues.lengthRangeBars = v.lengthRangeBars;
    m_cellDialogValues.repeatBase = v.repeatBase;
    m_cellDialogValues.repeatRange = v.repeatRange;
    // The dialog gets a pointer to the member, so the values are still there when
    // OnCellContentDialogClosed reads them.
    request.values = &m_cellDialogValues;
    request.player = v.player;
    if (s_dialogOpeners.cellContent)
        s_dialogOpeners.cellContent(this, request);
}

void VosAppBrevlin::OnCellContentDialogClosed(int32_t code)
{
    BrevlinMixerState& s = m_state;
    // The values are written back whatever the code, and before the switch, because its commands
    // may clear, toggle or play this very cell.
    if (mm_cellinfo* cell = GetCellInfo(s.selX, s.selY))
    {
        CellVariableData& v = cell->vars;
        const BrevlinCellDialogValues& d = m_cellDialogValues;
        Lock();
        if (d.lengthBars != v.lengthBars || d.lengthRangeBars != v.lengthRangeBars)
        {
            v.lengthBars = d.lengthBars;
            v.lengthRangeBars = d.lengthRangeBars;
            if (v.composer)
                SetComposerLength(&v);
        }
        if (d.repeatBase != v.repeatBase || d.repeatRange != v.repeatRange)
        {
            v.repeatBase = d.repeatBase;
            v.repeatRange = d.repeatRange;
        }
        Unlock();
    }
    switch (code)
    {
    case 2:
        ClearSelectedCell(0);
        break;
    case 3:
        OpenCellContentChooser();
        break;
    case 5:
        // EditCellFx takes no cell, so the selection first moves to the effect column of the same
        // row.
        if (s.skin)
            SelectCell(s.skin->GetFxColumn(), s.selY);
        EditCellFx();
        break;
    case 8:
        ToggleCell(s.selX, s.selY, false);
        break;
    case 12:
        ShowCellMenu();
        break;
    case 13:
        PlayCell(s.selX, s.selY);
        break;
    default:  // 1 OK, 4 export, 6 import, 9-11, -1: only the write-back
        break;
    }
}

void VosAppBrevlin::OpenCellContentChooser()
{
    if (s_dialogOpeners.itemSelector)
        s_dialogOpeners.itemSelector(this, 3);
}

void VosAppBrevlin::ShowCellMenu()
{
    using namespace brevlin_cell_menu;
    // Static, since the menu is handed the array itself and may read it after this function
    // returns. The label numbers are 0 because CellMenuItemHandler supplies the texts; the row
    // starting with -1 ends the list.
    static const KxPopupMenuItem kItems[] = {
        {0, kBrowse, nullptr, 0, 0, nullptr},
        {0, kSkip, nullptr, 0, 0, nullptr},
        {0, kSilent, nullptr, 0, 0, nullptr},
        {0, kStreamSkip, nullptr, 0, 0, nullptr},
        {0, kAudioMode, nullptr, 0, 0, nullptr},
        {-1, 0, nullptr, 0, 0, nullptr},
    };
    KxPopupMenuRequest request;
    request.items = kItems;
    request.title = GetMessageText(625);
    request.rowCallback = &VosAppBrevlin::CellMenuItemHandler;
    request.context1 = this;
    KxDialog_PopupMenu::Show(this, request);
}

intptr_t VosAppBrevlin::CellMenuItemHandler(KxPopupMenuRowCall* call)
{
    if (!call || !call->item || !call->context1)
        return -996;
    // Chosen (8) with a tap side keeps its direction bits: left is down.
    int32_t flags = call->code;
    // 10 (8 + 2) becomes 2 and steps down; 12 (8 + 4) becomes 8 and steps up. A plain 1, the
    // request for a row's text, passes unchanged.
    if (flags & 8)
        flags = (flags & 2) ? 2 : 8;
    return static_cast<VosAppBrevlin*>(call->context1)->OnCellMenuRequest(call->item->value, flags);
}

intptr_t VosAppBrevlin::OnCellMenuRequest(int32_t entry, int32_t flags)
{
    using namespace brevlin_cell_menu;
    mm_cellinfo* cell = GetCellInfo(m_state.selX, m_state.selY);
    if (flags == 1)
    {
        int32_t message = 0;
        std::string text;
        switch (entry)
        {
        case kBrowse: message = 500; break;
        case kSkip: message = 460; break;
        case kSilent: message = 461; break;
        case kStreamSkip:
            text = FormatNumber(GetMessageText(561), cell ? cell->vars.startPosition : 0);
            break;
        case kAudioMode: message = !cell || cell->vars.recordingOption == 1 ? 1150 : 1151; break;
        default: return -999;
        }
        // Built in a member because a pointer to it is returned; the next row's text overwrites
        // it.
        m_cellMenuText.Assign(kTwoNoBreakSpaces);
        m_cellMenuText.Append(message ? GetMessageText(message) : text.c_str());
        return reinterpret_cast<intptr_t>(m_cellMenuText.GetText());
    }
    if (flags != 2 && flags != 4 && flags != 8)
        return -996;
    switch (entry)
    {
    case kBrowse:
        BrowsePakFolders();
        return 0;
    case kSkip:
    {
        ClearSelectedCell(0);
        BrevlinSkin* skin = m_state.skin;
        const int32_t track = skin ? m_state.selY - skin->GetFirstTrackCellY() : -1;
        const int32_t cells = skin ? skin->GetCellsPerTrack() : 0;
        // Counts the track's cells already in mode 1. With 8 cells and 6 skips, 6 + 1 < 8 lets
        // this one skip too; with 7 skips it is refused. Without a skin cells is 0 and the test
        // fails.
        int32_t skips = 0;
        for (int32_t c = 0; c < cells; ++c)
            if (const mm_cellinfo* other = GetTrackCell(track, c))
                skips += other->vars.cellMode == 1 ? 1 : 0;
        // At least one cell of a track never skips.
        if (cell && IsTrack(track) && skips + 1 < cells)
            cell->vars.cellMode = 1;
        Repaint();
        return 0;
    }
    case kSilent:
        ClearSelectedCell(0);
        if (cell)
            cell->vars.cellMode = 2;
        Repaint();
        return 0;
    case kStreamSkip:
        if (cell)
        {
            // Worked out in 64 bits so that a step up near INT32_MAX cannot overflow, then
            // clamped: 5 stepped down gives -5 and becomes 0.
            const int64_t next = int64_t(cell->vars.startPosition) + (flags == 2 ? -1 : 1) * kStreamSkipStepMs;
            cell->vars.startPosition = next < 0 ? 0 : next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
        }
        return 2;
    case kAudioMode:
        if (cell)
        {
            cell->vars.recordingOption = cell->vars.recordingOption == 1 ? 0 : 1;
            m_options.lemrl2 = cell->vars.recordingOption;
            ReplaceCellContent(m_state.selX, m_state.selY);
        }
        return 2;
    default:
        return -999;
    }
}

void VosAppBrevlin::BrowsePakFolders()
{
    using namespace brevlin_cell_menu;
    KxFileDialogRequest request;
    request.flags = 2;
    request.folder = m_currentPak.folderPath.GetText();
    request.extraFavourite = kPaksRoot;
    if (const Codecs* codecs = m_state.codecs)
    {
        KxString filter;
        codecs->BuildFileFilter(filter);
        request.types = filter.GetText();
    }
    request.requestId = kBrowseRequestId;
    request.receiver = this;
    KxDialog_FileDialog::Show(this, request);
}

void VosAppBrevlin::SetMixTempoAndRoot(int32_t tempo, const char* root)
{
    // A copy first: the root may be the mixer's own name (GetMixRootName).
    const std::string copy = root ? root : "";
    const char* name = copy.c_str();
    // Set here as well as through the pending root, because ApplyPendingTempoAndRoot passes over
    // an empty one: a null or empty root clears the name only here.
    m_rootName.Assign(name);
    m_tempoRootPending = true;
    // 0 means "keep the tempo" to ApplyPendingTempoAndRoot, so it must not be raised to the
    // minimum like other values below it.
    m_pendingMixTempo = tempo == 0 ? 0
                        : tempo < kBrevlinMinMixTempo ? kBrevlinMinMixTempo
                        : tempo > kBrevlinMaxMixTempo ? kBrevlinMaxMixTempo : tempo;
    m_pendingMixRoot.Assign(name);
    ApplyPendingTempoAndRoot();
}

void VosAppBrevlin::ApplyMixTempoToComposer(CellVariableData& cell)
{
    Gemvane_File* document = cell.composer ? cell.composer->GetDocument() : nullptr;
    if (!document)
        return;
    // Tempo and root go in under one lock, so the audio thread does not meet the new tempo with
    // the old root.
    Lock();
    const int32_t bpm = m_state.tempo.GetBpm();
    GemvaneDocSetTwoParams(document, bpm < 1 ? 1 : bpm);
    GemvaneDocSetParamAll(document, m_rootName.GetText());
    Unlock();
}

int32_t VosAppBrevlin::ApplyPendingTempoAndRoot()
{
    BrevlinMixerState& s = m_state;
    // The flag drops before the work starts, so a call made from within that work returns here
    // instead of starting over.
    if (!m_tempoRootPending)
        return s.trackCount;
    // 1-2.
    m_tempoRootPending = false;
    if (m_pendingMixRoot.IsNotEmpty())
    {
        m_rootName = m_pendingMixRoot;
        m_pendingMixRoot.Clear();
    }
    if (m_pendingMixTempo != 0)
    {
        // The tempo goes in before the values derived from it, and all of it before the cells,
        // since ApplyMixTempoToComposer reads the BPM from s.tempo.
        s.tempo.SetBpm(m_pendingMixTempo);
        m_pendingMixTempo = 0;
        UpdateTempoDerived();
        if (s.server)
        {
            Lock();
            static_cast<BrevlinSvr*>(s.server)->RefreshBarLength();
            Unlock();
        }
    }
    // 3. The marks, per track cell: tempo applied, reload pending.
    const int32_t cells = s.skin ? s.skin->GetCellsPerTrack() : 0;
    const size_t count = static_cast<size_t>(s.trackCount > 0 ? s.trackCount : 0) * static_cast<size_t>(cells);
    std::vector<char> applied(count, 0), pending(count, 0);
    // 4.
    for (int32_t t = 0; t < s.trackCount; ++t)
        for (int32_t c = 0; c < cells; ++c)
        {
            // The marks lie track by track: with 8 cells per track, cell 3 of track 2 is at 2 * 8
            // + 3 = 19.
            const size_t at = static_cast<size_t>(t) * cells + c;
            mm_cellinfo* cell = GetTrackCell(t, c);
            // A cell already reloaded along with an earlier one holding the same file is passed
            // over; otherwise a file used in three cells would be reloaded three times.
            if (!cell || applied[at] || cell->vars.content.IsEmpty())
                continue;
            CellVariableData& v = cell->vars;
            // t and c count from the first track cell, but ReplaceCellContent takes grid
            // positions, so FindCell translates; a cell it cannot find is left alone.
            int32_t column = 0, row = 0;
            if (!FindCell(cell, &column, &row))
                continue;
            // The kind of content decides how much is redone: a composer only takes new
            // parameters, a stream is replaced in its own cell, and decoded audio is reloaded in
            // every track cell sharing the file.
            if (v.composer)
            {
                ApplyMixTempoToComposer(v);
                applied[at] = 1;
            }
            else if (v.audioStream)
            {
                ReplaceCellContent(column, row);
                applied[at] = 1;
            }
            else if (v.player || v.sampleChunks)
            {
                // Every cell holding the same decoded audio lets go of it
                // first, so the cache decodes it anew for the new tempo.
                const std::string path = v.content.GetText();
                // Goes over the whole grid, this cell included. path is a copy because the Clear
                // below empties the very text it was taken from.
                for (int32_t t2 = 0; t2 < s.trackCount; ++t2)
                    for (int32_t c2 = 0; c2 < cells; ++c2)
                    {
                        mm_cellinfo* other = GetTrackCell(t2, c2);
                        if (!other || path != other->vars.content.GetText())
                            continue;
                        other->vars.content.Clear();
                        ReloadCell(other);
                        pending[static_cast<size_t>(t2) * cells + c2] = 1;
                    }
                // A second pass, so that no cell loads before the last one has let go; a cell
                // reloaded while another still held the audio could be given the old decoding
                // again.
                for (int32_t t2 = 0; t2 < s.trackCount; ++t2)
                    for (int32_t c2 = 0; c2 < cells; ++c2)
                    {
                        const size_t at2 = static_cast<size_t>(t2) * cells + c2;
                        mm_cellinfo* other = GetTrackCell(t2, c2);
                        if (!other || !pending[at2])
                            continue;
                        other->vars.content.Assign(path.c_str());
                        ReloadCell(other);
                        // pending is shared by all files, so a mark left standing would make the
                        // next file's pass assign its path to this cell.
                        pending[at2] = 0;
                        applied[at2] = 1;
                    }
            }
        }
    Repaint();
    return s.trackCount;
}

int32_t VosAppBrevlin::OpenPakHome(BrevlinPak* pak)
{
    StopPlayback(false);
    // A null pak or a failed selection leaves the label as it was; the mix list opens either way.
    if (pak && SelectPak(pak->displayName.GetText(), 0, true))
    {
        m_pakHomeLabel.Assign(GetMessageText(1162));
        m_pakHomeLabel.Append(m_currentPak.displayName);
    }
    ShowMixList();
    return 0;
}

void VosAppBrevlin::LoadCellEffect(int32_t column, int32_t row, bool clearBypass)
{
    mm_cellinfo* cell = GetCellInfo(column, row);
    if (!cell || !m_state.skin)
        return;
    const int32_t kind = GetCellKind(cell);
    // Slot 0 is the global effect and the tracks follow from 1, so the third track row gives 2 + 1
    // = 3 and trackCount itself is still a valid slot. Other kinds keep -1 and nothing is rebuilt.
    int32_t slot = -1;
    if (kind == kCellGlobalFx)
        slot = 0;
    else if (kind == kCellTrackFx)
        slot = row - m_state.skin->GetFirstTrackCellY() + 1;
    if (slot < 0 || slot > m_state.trackCount)
        return;
    // An open editor would write into the slot being replaced.
    CloseFxSlotEditor();
    RebuildEffectSlot(slot, !clearBypass);
}
