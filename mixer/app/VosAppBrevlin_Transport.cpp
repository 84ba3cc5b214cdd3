// The transport: starting and stopping the mix (the engine server lives
// while it plays), queueing, triggering and stopping cells, the column lock
// and the output format.
#include <chrono>
#include <thread>

#include "platform/KxPlatform.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/cache/AudioCache.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/modules/VosMomR.h"

namespace brevlin_transport
{
constexpr int32_t kTransportEvent = 0x7FFF86F4;
constexpr int32_t kStopWaitMs = 300;

void DefaultSleep(int32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Holds the wait that StopPlayback uses. It must not be null, since it is called without a test;
// SetSleepHook keeps this rule by turning null into DefaultSleep.
VosAppBrevlin::SleepHook g_sleep = &DefaultSleep;
}  // namespace brevlin_transport

using namespace brevlin_transport;

void VosAppBrevlin::SetSleepHook(SleepHook hook)
{
    g_sleep = hook ? hook : &DefaultSleep;
}

// Without a server a command does nothing and gives 0, so callers may send one without checking
// first. Commands about a cell take its position from commandX and commandY, which must be set
// before the call.
int32_t VosAppBrevlin::EngineCommand(int32_t command, intptr_t argument)
{
    return m_state.server ? BrevlinSvr::Command(&m_state, command, argument) : 0;
}

// The stop has to go out while the pointer is still set, because EngineCommand tests it. Clearing
// the pointer afterwards makes a second call harmless.
void VosAppBrevlin::ReleaseServer()
{
    if (!m_state.server) return;
    EngineCommand(BrevlinSvr::kStop);
    m_state.server->Release();
    m_state.server = nullptr;
}

// Tells a new server about the effects and loops already in the grid. Effect chains are numbered
// as in ReloadEffectSlot, 0 for the main one and track plus 1 for the others.
void VosAppBrevlin::AnnounceGridToEngine()
{
    BrevlinSkin* skin = m_state.skin;
    if (!skin || !m_state.server) return;
    // The loop below uses the command position for each content cell, so the caller's values are
    // saved here and put back at the end.
    const int32_t savedX = m_state.commandX, savedY = m_state.commandY;
    for (int32_t column = 0; column < skin->GetColumnCount(); ++column)
        for (int32_t row = 0; row < skin->GetRowCount(); ++row)
        {
            mm_cellinfo* cell = skin->GetCell(column, row);
            if (!cell) continue;
            const int32_t kind = GetCellKind(cell);
            if (kind == kCellGlobalFx)
                EngineCommand(BrevlinSvr::kSetFxChain, 0);
            else if (kind == kCellTrackFx)
                EngineCommand(BrevlinSvr::kSetFxChain, row - skin->GetFirstTrackCellY() + 1);
            else if (kind == kCellContent)
            {
                // The start values are applied before kLoadCell, so the engine loads the cell with
                // them in place.
                ApplyCellStartValues(column, row);
                m_state.commandX = column;
                m_state.commandY = row;
                EngineCommand(BrevlinSvr::kLoadCell);
            }
        }
    m_state.commandX = savedX;
    m_state.commandY = savedY;
}

// Applies changes that were held back until the next start. A pendingTempo of 0 and an empty root
// mean nothing waits, and then the cells are not reloaded.
void VosAppBrevlin::ApplyTempoAndRootAtStart()
{
    BrevlinMixerState& s = m_state;
    if (s.pendingTempo == 0 && m_pendingRoot.IsEmpty()) return;
    if (s.pendingTempo != 0)
    {
        s.tempo.SetBpm(s.pendingTempo);
        // A new tempo drops the server, so StartPlayback makes another and announces the grid to
        // it. A change of root alone keeps the server.
        ReleaseServer();
    }
    // The cell players are released before the root changes, and ApplyAllCells runs last so that
    // it works with the new tempo and root.
    ReleaseCellPlayers();
    if (m_pendingRoot.IsNotEmpty()) m_rootName = m_pendingRoot;
    s.pendingTempo = 0;
    m_pendingRoot.Clear();
    ApplyAllCells();
}

void VosAppBrevlin::StartPlayback(int32_t, bool)
{
    BrevlinMixerState& s = m_state;
    // A microphone recording on a device that records while it plays ends.
    if (AudioCapture* capture = GetCapture())
        if (capture->GetDuplex() != 0 && s.server && capture->IsActive()) StopMicRecording(0);
    // A tempo or root change waits for the start.
    ApplyTempoAndRootAtStart();
    // This comes after the pending changes because they may release the server. A server that
    // already exists is kept and gets no second announcement.
    if (!s.server && BrevlinSvr::Create(&s)) AnnounceGridToEngine();
    s.playStart = KxGetTickCount();
    s.playElapsed = 0;
    SetPlaying(true);
    EngineCommand(BrevlinSvr::kStart);
    Repaint();
    UpdateSoftKeys();
}

// Ends the mix and gives up the server. Unless forced, it does nothing beyond closing the
// visualiser when the playing flag is off. With a server it holds the calling thread for the
// length of the wait.
void VosAppBrevlin::StopPlayback(bool force)
{
    CloseVisualiser();
    if (!m_state.playing && !force) return;
    // Without a server no engine is there to be stopped, so only the counters are reset.
    if (!m_state.server) ClearEngineCounters();
    StopMixdownIfRecording();
    if (m_state.server)
    {
        // The fade-out block reaches the output before the stop.
        EngineCommand(BrevlinSvr::kFadeOut);
        g_sleep(kStopWaitMs);
        EngineCommand(BrevlinSvr::kStop);
    }
    SetPlaying(false);
    m_state.playElapsed = 0;
    UpdateSoftKeys();
    Repaint();
    ReleaseServer();
    if (m_midiOut) m_midiOut->ClearPending();
}

// Command 0 stops and 1 starts. Any other number is refused with false and changes nothing. The
// stop is forced, so it also releases a server that is idle.
bool VosAppBrevlin::RunTransportCommand(int32_t command)
{
    if (command == 0) StopPlayback(true);
    else if (command == 1) StartPlayback(0, true);
    else return false;
    return true;
}

void VosAppBrevlin::PostTransportCommand(int32_t command)
{
    // The cast through uint32_t keeps a negative command from filling the upper half of the 64-bit
    // value: -1 is posted as 0xFFFFFFFF.
    PostMessage(kTransportEvent, static_cast<uint64_t>(static_cast<uint32_t>(command)));
}

// Accepts content cells inside the track area whose cellMode is not 1. The track and cell indexes
// may be unset or out of range when the result is false, so they may be used only after true.
bool VosAppBrevlin::IsQueueableCell(int32_t column, int32_t row, int32_t* track, int32_t* cell) const
{
    const mm_cellinfo* info = GetCellInfo(column, row);
    BrevlinSkin* skin = m_state.skin;
    if (!info || !skin || GetCellKind(info) != kCellContent || info->vars.cellMode == 1) return false;
    *track = row - skin->GetFirstTrackCellY();
    *cell = column - skin->GetFirstTrackCellX();
    return *track >= 0 && *track < m_state.trackCount && *cell >= 0 && *cell < skin->GetCellsPerTrack();
}

// Sends the request but leaves queuedCell alone. Keeping that record is the task of ToggleCell.
void VosAppBrevlin::QueueCell(int32_t column, int32_t row)
{
    int32_t t = 0, n = 0;
    if (!IsQueueableCell(column, row, &t, &n)) return;
    m_state.commandX = column;
    m_state.commandY = row;
    EngineCommand(m_state.playMode[t] == 8 ? BrevlinSvr::kTriggerCell : BrevlinSvr::kQueueCell);
}

// Keeps queuedCell, which holds one cell index per track or -1 for none, in step with what the
// engine is told. Force always takes the track's cell out, whichever cell of the track was named.
void VosAppBrevlin::ToggleCell(int32_t column, int32_t row, bool force)
{
    int32_t t = 0, n = 0;
    if (!IsQueueableCell(column, row, &t, &n)) return;
    BrevlinMixerState& s = m_state;
    bool queued = s.queuedCell[t] == n;
    const int32_t mode = s.playMode[t];
    // In mode 8, with trigger at 1, pressing the queued cell again triggers it once more and
    // leaves it queued. If queuedCell is 2 and cell 2 is pressed, the method ends here with 2
    // still recorded.
    if (mode == 8 && !force && s.queuedCell[t] != -1 && s.trigger[t] == 1)
    {
        QueueCell(column, row);
        if (queued)
        {
            Repaint();
            return;
        }
        s.queuedCell[t] = -1;
        queued = false;
    }
    // In the other modes a second press takes the cell out. Mode 4 also asks the engine to stop at
    // the bar, which needs the command position set first.
    if ((mode != 8 && queued) || force)
    {
        s.queuedCell[t] = -1;
        if (mode == 4)
        {
            s.commandX = column;
            s.commandY = row;
            EngineCommand(BrevlinSvr::kStopAtBar);
        }
    }
    else
    {
        s.queuedCell[t] = n;
        QueueCell(column, row);
    }
    Repaint();
}

// In mode 0 the cell is sent to the engine without being recorded in queuedCell, so pressing it
// again sends it again. The other modes go through ToggleCell, where a press can also take a cell
// out.
void VosAppBrevlin::PlayCell(int32_t column, int32_t row)
{
    int32_t t = 0, n = 0;
    if (!IsQueueableCell(column, row, &t, &n)) return;
    if (m_state.playMode[t] != 0)
    {
        ToggleCell(column, row, false);
        return;
    }
    m_state.commandX = column;
    m_state.commandY = row;
    EngineCommand(BrevlinSvr::kQueueCell);
}

// Runs over the whole grid and relies on ToggleCell to pass over cells that cannot be queued.
void VosAppBrevlin::UnqueueAllCells()
{
    BrevlinSkin* skin = m_state.skin;
    if (!skin) return;
    for (int32_t row = 0; row < skin->GetRowCount(); ++row)
        for (int32_t column = 0; column < skin->GetColumnCount(); ++column) ToggleCell(column, row, true);
}

// Takes a grid column, not an index within the track. Tracks with a cell of their own in
// queuedCell are passed over, and the cells sent here are not recorded there.
void VosAppBrevlin::QueueColumn(int32_t column)
{
    BrevlinSkin* skin = m_state.skin;
    if (!skin) return;
    for (int32_t t = 0; t < m_state.trackCount; ++t)
    {
        const int32_t row = skin->GetFirstTrackCellY() + t;
        const mm_cellinfo* cell = GetCellInfo(column, row);
        if (!cell || cell->vars.cellMode == 1 || m_state.queuedCell[t] != -1) continue;
        m_state.commandX = column;
        m_state.commandY = row;
        EngineCommand(BrevlinSvr::kQueueCell);
    }
}

void VosAppBrevlin::ToggleColumnLock()
{
    BrevlinSkin* skin = m_state.skin;
    if (!skin) return;
    const int32_t c = m_state.selX;
    const int32_t first = skin->GetFirstTrackCellX();
    if (c < first || c > first + skin->GetCellsPerTrack()) return;
    const int32_t index = c - first;
    if (index == m_state.lockedColumn)
        m_state.lockedColumn = -1;
    else
    {
        // The lock is stored relative to the first track column, while QueueColumn expects the
        // grid column. With the first track column at 3 and the selection at 5, lockedColumn is 2
        // and column 5 is queued.
        m_state.lockedColumn = index;
        QueueColumn(c);
    }
    Repaint();
}

// Both flags are read before anything stops, because they decide at the end which state to return
// to. The stop is unforced and returns early when nothing plays, so the server is released
// separately.
void VosAppBrevlin::SetAudioFormat(int32_t rate, int32_t channels)
{
    BrevlinMixerState& s = m_state;
    const bool wasPlaying = s.playing;
    const bool hadServer = s.server != nullptr;
    StopPlayback(false);
    ReleaseServer();
    ReleaseCellPlayers();
    // The new format empties the cache: no cell may keep an entry it frees
    // (the cells' reload below would release it, the engine read it).
    if (BrevlinSkin* skin = s.skin)
        for (int32_t r = 0; r < skin->GetRowCount(); ++r)
            for (int32_t c = 0; c < skin->GetColumnCount(); ++c)
                if (mm_cellinfo* cell = skin->GetCell(c, r)) cell->vars.cacheEntry = nullptr;
    s.outputRate = rate;
    // Any channel count other than 1 becomes 2. The frame size follows from it at 4 bytes per
    // channel, so stereo gives 8.
    s.outputChannels = channels == 1 ? 1 : 2;
    s.bytesPerFrame = 4 * s.outputChannels;
    if (auto* cache = m_cache)
    {
        const int32_t format[4] = {16, s.outputRate, s.outputChannels, 0};
        cache->SetFormat(format);
    }
    if (BrevlinSvr::Create(&s))
    {
        EngineCommand(BrevlinSvr::kStart);
        EngineCommand(BrevlinSvr::kStop);
    }
    ApplyAllCells();
    // A mix that was playing starts again. If there was no server before, the one made above is
    // released by a forced stop, which is needed because the playing flag is off. A server that
    // was idle before is replaced by an idle one.
    if (wasPlaying)
        StartPlayback(0, true);
    else if (!hadServer)
        StopPlayback(true);
    if (s.panMode && s.outputChannels == 1) Repaint();
}
