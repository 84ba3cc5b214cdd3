// Track and cell operations of the mixer grid: mute and solo, play modes,
// levels, clearing, content by name, the playing flag and stopping, the
// audio format and the loop-length hook. Message thread.
#include <cstring>
#include <new>

#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/VosAppBrevlin.h"
#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "sound/VosContext.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/dsp/VosDspTables.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"

namespace
{
constexpr int32_t kDefaultLevelStep = 10;
constexpr int32_t kClearedVolume = 86;
constexpr int32_t kCentrePan = 64;
constexpr int32_t kFixOne = 0x1000000;         // 1.0 in 8.24

// Volume and pan share the range 0 to 127, and the code that sets a level passes through here or
// repeats the same limits in 64 bits.
int32_t ClampLevel(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

// The volume is clamped before it is used as an index, so 200 reads entry 127 and -5 reads entry
// 0. Without a gain table the result is 0.
int32_t GainOf(int32_t volume)
{
    const int32_t* gains = GetMidiGainTable();
    return gains ? gains[ClampLevel(volume)] : 0;
}

// OpenTrackLevelSlider passes its own this pointer as the context, so the cast here must name
// exactly VosAppBrevlin. Passing a base class pointer there would break it.
void OnLevelSliderChanged(KxGadget*, void* context, int32_t value)
{
    if (context) static_cast<VosAppBrevlin*>(context)->OnTrackLevelSlider(value);
}
}  // namespace

// Only a missing skin gives -1 by intent. A selection above the first track row also gives a
// negative number, and one below the last track gives a number past the end, so callers pass the
// result through IsTrack before indexing with it.
int32_t VosAppBrevlin::GetSelectedTrack() const
{
    if (!m_state.skin) return -1;
    return m_state.selY - m_state.skin->GetFirstTrackCellY();
}

// Guards each per-track array access in the track operations. It tests muteSolo alone, so the pan,
// volume, gain and play mode arrays have to exist whenever muteSolo does.
bool VosAppBrevlin::IsTrack(int32_t track) const
{
    return track >= 0 && track < m_state.trackCount && m_state.muteSolo;
}

int32_t VosAppBrevlin::GetLevelStep() const
{
    return m_state.skin ? m_state.skin->GetSkinValue("volcell", "increment", kDefaultLevelStep) : kDefaultLevelStep;
}

// Sets one track's state and then settles the others. State 3 is solo, and 1 marks a track
// silenced only because another one is solo. The argument -1 toggles between 0 and the current
// muteSoloMode.
void VosAppBrevlin::SetTrackMuteSolo(int32_t track, int32_t state)
{
    if (!IsTrack(track)) return;
    BrevlinMixerState& s = m_state;
    if (state == -1) state = s.muteSolo[track] == s.muteSoloMode ? 0 : s.muteSoloMode;
    s.muteSolo[track] = state;
    bool anySolo = false;
    for (int32_t t = 0; t < s.trackCount; ++t)
        anySolo = anySolo || s.muteSolo[t] == 3;
    // Only 0 and 1 are exchanged here, so a state of 2 set by the user survives a solo. With
    // tracks 0, 0, 2, soloing the first gives 3, 1, 2, and toggling it again in the same mode
    // gives back 0, 0, 2.
    for (int32_t t = 0; t < s.trackCount; ++t)
    {
        if (anySolo && s.muteSolo[t] == 0) s.muteSolo[t] = 1;
        else if (!anySolo && s.muteSolo[t] == 1) s.muteSolo[t] = 0;
    }
    Repaint();
}

void VosAppBrevlin::ToggleSelectedTrackMuteSolo() { SetTrackMuteSolo(GetSelectedTrack(), -1); }

// Switches what a later toggle applies, 3 or 2. The tracks keep the states they have, so a track
// at 3 toggled in mode 2 goes to 2 and needs a second toggle to reach 0.
void VosAppBrevlin::ToggleMuteSoloMode()
{
    m_state.muteSoloMode = m_state.muteSoloMode == 3 ? 2 : 3;
    UpdateCellButtons();
    Repaint();
}

// Works as a two-way switch on muteSoloStoredFlag. The first call saves the states and sets each
// track to 0, the second puts the saved states back and overwrites whatever was changed in
// between.
void VosAppBrevlin::StoreRecallMuteSolo()
{
    BrevlinMixerState& s = m_state;
    if (!s.muteSolo || !s.muteSoloStored) return;
    if (!s.muteSoloStoredFlag)
    {
        for (int32_t t = 0; t < s.trackCount; ++t)
        {
            s.muteSoloStored[t] = s.muteSolo[t];
            s.muteSolo[t] = 0;
        }
        s.muteSoloStoredFlag = true;
    }
    else
    {
        for (int32_t t = 0; t < s.trackCount; ++t)
            s.muteSolo[t] = s.muteSoloStored[t];
        s.muteSoloStoredFlag = false;
    }
    UpdateCellButtons();
    Repaint();
}

// Steps the selected track through 0, 8, 4, 9 and back to 0. A value outside this cycle also goes
// to 0. ToggleCell and PlayCell choose their behaviour by these numbers.
void VosAppBrevlin::CycleTrackPlayMode()
{
    const int32_t track = GetSelectedTrack();
    if (!IsTrack(track)) return;
    int32_t mode = m_state.playMode[track];
    switch (mode)
    {
    case 0: mode = 8; break;
    case 8: mode = 4; break;
    case 4: mode = 9; break;
    default: mode = 0; break;
    }
    m_state.playMode[track] = mode;
    Repaint();
}

// Volume and gain must change together, since the gain is looked up from the clamped volume.
// Writing the volume directly would leave the old gain in place. There is no repaint here, so
// callers do that themselves.
void VosAppBrevlin::SetTrackVolume(int32_t track, int32_t volume)
{
    if (!IsTrack(track)) return;
    m_state.volume[track] = ClampLevel(volume);
    m_state.gain[track] = GainOf(m_state.volume[track]);
}

void VosAppBrevlin::StepTrackLevel(int32_t steps)
{
    const int32_t track = GetSelectedTrack();
    if (!IsTrack(track)) return;
    // The sum is made in 64 bits and limited before it is narrowed, so a large step count cannot
    // wrap round. With a step of 10, a level of 125 raised once gives 135 and ends at 127.
    const int64_t delta = int64_t(steps) * GetLevelStep();
    const int64_t base = m_state.panMode ? m_state.pan[track].load() : m_state.volume[track];
    const int64_t value = base + delta;
    const int32_t level = value < 0 ? 0 : value > 127 ? 127 : static_cast<int32_t>(value);
    if (m_state.panMode) m_state.pan[track] = level;
    else SetTrackVolume(track, level);
    Repaint();
}

void VosAppBrevlin::OpenTrackLevelSlider()
{
    const int32_t track = GetSelectedTrack();
    if (!IsTrack(track)) return;
    m_state.pressKind = 0;  // a pending long press is cancelled
    KxGadgetParams_Slider params;
    params.parent = this;
    params.steps = 128;
    params.position = m_state.panMode ? m_state.pan[track].load() : m_state.volume[track];
    params.callback = &OnLevelSliderChanged;
    params.context = this;
    // The track is remembered because the selection can move while the popup is open.
    // OnTrackLevelSlider changes this track, not the one selected at that moment.
    m_levelSliderTrack = track;
    KxGadget_Slider::OpenPopup(params, nullptr, nullptr);
}

// The track is checked again on each change, as the track count may differ from when the slider
// opened. Pan mode is also read anew, so the value goes to pan or volume by the mode in force now.
// The clamped value is returned even when no track takes it.
int32_t VosAppBrevlin::OnTrackLevelSlider(int32_t value)
{
    const int32_t track = m_levelSliderTrack;
    value = ClampLevel(value);
    if (!IsTrack(track)) return value;
    if (m_state.panMode) m_state.pan[track] = value;
    else SetTrackVolume(track, value);
    Repaint();
    return value;
}

void VosAppBrevlin::StepMasterVolume(int32_t steps)
{
    const int64_t value = int64_t(m_state.masterVolume) + int64_t(steps) * GetLevelStep();
    SetMasterVolume(value < 0 ? 0 : value > 127 ? 127 : static_cast<int32_t>(value));
    Repaint();
}

// Resets volume and pan by track, then walks the grid for settings that belong to cells. Effects
// and mute states are therefore reset only where the skin has a cell for them. Loop content and
// play modes stay as they are.
void VosAppBrevlin::ClearAllTrackSettings()
{
    BrevlinMixerState& s = m_state;
    for (int32_t t = 0; t < s.trackCount; ++t)
    {
        SetTrackVolume(t, kClearedVolume);
        s.pan[t] = kCentrePan;
    }
    BrevlinSkin* skin = s.skin;
    const int32_t rows = skin ? skin->GetRowCount() : 0;
    const int32_t columns = skin ? skin->GetColumnCount() : 0;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
        {
            mm_cellinfo* cell = skin->GetCell(column, row);
            if (!cell) continue;
            switch (cell->kind)
            {
            case kCellGlobalFx:
            case kCellTrackFx:
                // The cell must be emptied before ReloadEffectSlot, which builds the slot's unit
                // from what the cell holds.
                cell->vars.content.Clear();
                cell->vars.cellMode = 0;
                ReloadEffectSlot(cell, row);
                break;
            case kCellTrackMuteSolo:
                // Tracks are cleared one at a time, and the states settle as the last solo goes.
                // From 1, 3, clearing the first track leaves it at 1 because the second is still
                // solo; clearing the second then brings both to 0.
                SetTrackMuteSolo(row - skin->GetFirstTrackCellY(), 0);
                break;
            case kCellContent:
                // Under the sound lock, as the cell dialog sets them: a playing track
                // reads the length and repeats as it chooses its next cell.
                Lock();
                cell->vars.ClearUserValues();
                // The composer's length is set after the user values are cleared and within the
                // same lock, so a reader holding the lock does not see the state between the two
                // steps.
                if (cell->vars.composer) SetComposerLength(&cell->vars);
                Unlock();
                break;
            default:
                break;
            }
        }
    Repaint();
}

// With ask set, this only puts the question and returns at once with the loops untouched. The
// clearing needs a call with ask false. Effect cells and track levels are left alone.
void VosAppBrevlin::ClearAllLoops(bool ask)
{
    if (ask)
    {
        ShowQuestion(new (std::nothrow) IKxAlertResult_DoClearAllLoops(this), 0, GetMessageText(1140),
                     GetMessageText(1141), false);
        return;
    }
    BrevlinSkin* skin = m_state.skin;
    const int32_t rows = skin ? skin->GetRowCount() : 0;
    const int32_t columns = skin ? skin->GetColumnCount() : 0;
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
        {
            mm_cellinfo* cell = skin->GetCell(column, row);
            if (!cell || cell->kind != kCellContent) continue;
            cell->vars.content.Clear();
            ReloadCell(cell);
        }
    Repaint();
}

// Fills a cell from a name picked in a list. Null counts as an empty name. The result is 2 on each
// path, even when there is no such cell, so it tells the caller nothing about success.
int32_t VosAppBrevlin::SetCellContentByName(int32_t column, int32_t row, const char* name)
{
    mm_cellinfo* cell = GetCellInfo(column, row);
    if (!cell) return 2;
    const char* text = name ? name : "";
    // Leading spaces are skipped only to recognise a special entry. The content is assigned from
    // text, so any spaces in front of an ordinary name are kept.
    const char* p = text;
    while (*p == ' ') ++p;
    // A list's special entries ("[...]", "-[...]") empty the cell.
    if (p[0] == '[' || (p[0] == '-' && p[1] == '['))
    {
        cell->vars.content.Clear();
    }
    else
    {
        cell->vars.startPosition = 0;
        if (m_micDialogOpen) cell->vars.recordingOption = m_micRecordOption;
        cell->vars.content.Assign(text);
    }
    cell->vars.cellMode = 0;
    // Only content cells are reloaded here. A cell of another kind gets its new content and mode,
    // and its caller has to act on them.
    if (cell->kind == kCellContent)
    {
        cell->vars.ClearOptionalTexts();
        // Content put in a cell by name is named when it does not load, even
        // when its file is gone (it went after it was chosen).
        ++m_pickedContentLoads;
        ReloadCell(cell);
        --m_pickedContentLoads;
    }
    return 2;
}

// The buttons are updated on each call, even when the flag keeps its value, while the status line
// follows real changes only.
void VosAppBrevlin::SetPlaying(bool playing)
{
    const bool changed = m_state.playing != playing;
    m_state.playing = playing;
    if (changed) RefreshStatusLine();
    UpdateCellButtons();
}

// The stop is forced because a server can exist while the playing flag is off, as SetAudioFormat
// may leave it. An unforced stop would return before releasing that server.
void VosAppBrevlin::OnCaptureInterrupted()
{
    if (m_state.server) StopPlayback(true);
    StopRecordingPreview();
}

// Leaving state 0 for another state stops the mix first, while playState still holds 0. Changes
// between other states do not touch playback.
void VosAppBrevlin::SetPlayState(int32_t state)
{
    if (state != m_state.playState && m_state.playState == 0) StopPlayback(false);
    m_state.playState = state;
}

BrevlinAudioFormat VosAppBrevlin::GetAudioFormat() const
{
    BrevlinAudioFormat format;
    format.rate = m_state.outputRate;
    format.channels = m_state.outputChannels;
    return format;
}

// Rounds a loop to whole bars of its own meter and returns the length of that many bars of the
// mix. With a loop bar of 88200 frames and a mix bar of 105840, a loop of 170000 counts as 2 bars
// and becomes 211680.
int32_t VosAppBrevlin::QuantiseLoopLength(int32_t length, int32_t rateFactor, const KxTempo& meter) const
{
    const int32_t bar = SamplesPerBar(m_state.outputRate, meter);
    const int32_t mixBar = SamplesPerBar(m_state.outputRate, m_state.tempo);
    // Adding half a bar rounds to the nearest bar. A loop shorter than half a bar gives 0 bars and
    // so a result of 0, which AudioCache::Decode replaces with the original length when it comes
    // from its length hook.
    const int64_t bars = (int64_t(length) + bar / 2) / bar;
    const int64_t frames = bars * mixBar;
    // A loop a little short of its whole bars (a trimmed tail) is not stretched,
    // however many bars it spans.
    if (rateFactor == kFixOne && meter.GetBpm() == m_state.tempo.GetBpm() &&
        meter.GetBeatsPerBar() == m_state.tempo.GetBeatsPerBar() && frames * 15 / 16 <= length &&
        length <= frames)
        return length;
    return frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames);
}

void VosAppBrevlin::ClearEngineCounters()
{
    // Only without a server: nothing renders, so the clock is ours to clear.
    BrevlinMixerState& s = m_state;
    s.clockPulses = 0;
    s.pulseOffset = 0;
    s.clockMs = 0;
    s.framesPlayed = 0;
    s.frameOffset = 0;
    s.msOffset = 0;
}

void VosAppBrevlin::RefreshStatusLine() {}

void VosAppBrevlin::ReloadEffectSlot(const mm_cellinfo* cell, int32_t row)
{
    // The main FX cell is slot 0; a track's FX cell the track's slot. The
    // slot's unit is made again from the cell (none for an empty cell).
    if (!cell || !m_state.skin) return;
    int32_t slot = -1;
    if (cell->kind == kCellGlobalFx) slot = 0;
    else if (cell->kind == kCellTrackFx) slot = row - m_state.skin->GetFirstTrackCellY() + 1;
    // The upper limit includes trackCount because slot 0 is not a track. With 8 tracks the valid
    // slots are 0 to 8.
    if (slot < 0 || slot > m_state.trackCount) return;
    // The editor is closed before the slot's unit is replaced, and the title is updated last so
    // that it follows the rebuilt slot.
    CloseFxSlotEditor();
    RebuildEffectSlot(slot, false);
    UpdateEffectTitle(slot);
}
