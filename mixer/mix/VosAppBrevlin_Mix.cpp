// Clearing a mix, the FX cells, applying the cells after a read and the
// missing-pak scan: what the two mix readers share. Message thread.
#include <cstdio>
#include <cstring>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/cache/AudioCache.h"
#include "sound/VosFxServices.h"
#include "sound/graph/VosFxP.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinMixText.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "sound/dsp/VosDspTables.h"
#include "synth/network/VosFxM.h"

namespace
{
constexpr int32_t kMixCentrePan = 64;
}  // namespace

mm_cellinfo* VosAppBrevlin::GetTrackCell(int32_t track, int32_t cell) const
{
    BrevlinSkin* skin = m_state.skin;
    // The range check comes before GetCell because a row or column outside the tracks can be
    // another kind of cell. With the first track cell at column 2, row 1, track 3 and cell 4 give
    // column 6, row 4.
    if (!skin || track < 0 || track >= m_state.trackCount || cell < 0 || cell >= skin->GetCellsPerTrack())
        return nullptr;
    return skin->GetCell(skin->GetFirstTrackCellX() + cell, skin->GetFirstTrackCellY() + track);
}

mm_cellinfo* VosAppBrevlin::GetTrackFxCell(int32_t track) const
{
    BrevlinSkin* skin = m_state.skin;
    if (!skin || track < 0 || track >= m_state.trackCount)
        return nullptr;
    return skin->GetCell(skin->GetFxColumn(), skin->GetFirstTrackCellY() + track);
}

mm_cellinfo* VosAppBrevlin::GetMainFxCell() const
{
    BrevlinSkin* skin = m_state.skin;
    if (!skin)
        return nullptr;
    int32_t column = -1, row = -1;
    skin->GetSpecialPosition(kCellGlobalFx, &column, &row);
    // GetCell reads row -1 as the global cell: a skin without one has none.
    return row >= 0 ? skin->GetCell(skin->GetFxColumn(), row) : nullptr;
}

void VosAppBrevlin::SetTrackLockedCell(int32_t track, int32_t cell)
{
    if (!IsTrack(track) || !m_state.lockedCell)
        return;
    const int32_t cells = m_state.skin ? m_state.skin->GetCellsPerTrack() : 0;
    // With 8 cells per track 7 is kept, and 8 or any negative number becomes -1, no lock. Without
    // a skin the count is 0, so each number ends as -1.
    m_state.lockedCell[track] = cell >= 0 && cell < cells ? cell : -1;
}

void VosAppBrevlin::RestoreFxText(KxString& text, bool attribute) const
{
    ::RestoreFxText(text, attribute, m_mixVersion);
}

// False leaves the cell's text as it was; null or empty text clears it and counts as success. Only
// the text changes here, the running effect stays until RebuildEffectSlot.
bool VosAppBrevlin::SetFxCellText(mm_cellinfo* cell, const char* text)
{
    if (!cell)
        return false;
    const char* t = text ? text : "";
    if (!*t || *t == '<')
    {
        if (std::strlen(t) > static_cast<size_t>(kBrevlinMaxFxTextBytes))
            return false;
        cell->vars.content.Assign(t);
        return true;
    }
    // Anything else names an effect preset; only ".fxm" files of the effect
    // folder are read (a mix must not pull other files into the next mix).
    KxString contents;
    if (!BrevlinReadFxmFile(m_state.vos ? m_state.vos->GetAppContext() : GetContext(), t, contents))
        return false;
    // RebuildEffectSlot passes the cell's own content as the name, so the content may be replaced
    // only now, after the file is read.
    cell->vars.content = contents;
    return true;
}

// Slot 0 is the mix's effect and slot t + 1 track t's, so trackCount itself is a valid slot. The
// cell's text is the source: callers set or clear it first. An empty text, an unreadable preset, a
// refused budget or a failed build all leave the slot empty.
void VosAppBrevlin::RebuildEffectSlot(int32_t slot, bool keepBypass)
{
    BrevlinMixerState& s = m_state;
    if (slot < 0 || slot > s.trackCount || !s.fxBypass || !s.fx)
        return;
    mm_cellinfo* cell = slot == 0 ? GetMainFxCell() : GetTrackFxCell(slot - 1);
    KxBase* unit = nullptr;
    if (cell && cell->vars.content.IsNotEmpty())
    {
        // A preset name becomes its text (only ".fxm" files of the effect folder).
        if (cell->vars.content.GetText()[0] != '<' && !SetFxCellText(cell, cell->vars.content.GetText()))
            cell->vars.content.Clear();
        const char* text = cell->vars.content.GetText();
        if (text[0] == '<' && EffectSlotFitsBudget(slot, text, cell->vars.content.GetLength()))
        {
            VosFxInitRecord record{};
            record.size = sizeof record;
            record.unitText = text;
            record.unitTextLength = cell->vars.content.GetLength();
            record.context = s.vos;
            const intptr_t made = CreateFxUnitByClass("quenvar/sylbrin/m/class", &record);
            // The result is a pointer or a small negative error code in one integer: 0 and -1024
            // to -1 mean no unit.
            if (made != 0 && !(made >= -1024 && made <= -1))
                unit = reinterpret_cast<KxBase*>(made);
        }
    }
    // An empty slot gives its share of the mix budget back. The list grows only in
    // EffectSlotFitsBudget, so the slot may not have an entry yet.
    if (!unit && static_cast<size_t>(slot) < m_fxSlotCosts.size())
        m_fxSlotCosts[static_cast<size_t>(slot)] = FxSlotCost();
    // The engine lets go of the old chain before it is released.
    KxBase* old = s.fx[slot];
    s.fx[slot] = unit;
    EngineCommand(8, slot);
    if (old)
        old->Release();
    // ClearMix resets the bypass; ApplyAllCells keeps it, as the mix just read may have set it.
    if (!keepBypass)
        s.fxBypass[slot] = 0;
    // Every road that changes a slot (a load, a clear, a read mix) shows it.
    UpdateEffectTitle(slot);
}

// True lets the build go ahead. A fitting effect's cost is recorded for the slot; a refusal shows
// an alert and leaves the record alone, and RebuildEffectSlot then clears it.
bool VosAppBrevlin::EffectSlotFitsBudget(int32_t slot, const char* text, int32_t length)
{
    const BrevlinMixerState& s = m_state;
    VosFxFormat format{};
    format.size = sizeof format;
    format.sampleRate = s.outputRate > 0 ? s.outputRate : 44100;
    format.channels = s.outputChannels == 1 ? 1 : 2;
    format.framesPerBlock = 1024;
    format.samplesPerBlock = format.framesPerBlock * format.channels;
    format.bytesPerBlock = format.samplesPerBlock * 4;
    FxSlotCost cost;
    if (VosFxM::EstimateTextBytes(text, length, format, &cost.bytes, &cost.units, &cost.nanos) != 0)
        return true;  // the builder refuses a damaged text itself
    if (m_fxSlotCosts.size() <= static_cast<size_t>(slot))
        m_fxSlotCosts.resize(static_cast<size_t>(slot) + 1);
    // The slot's old effect is left out, as the new one replaces it: with 30 units elsewhere,
    // going from 10 to 12 is tested as 42, not 52.
    FxSlotCost others;
    for (size_t i = 0; i < m_fxSlotCosts.size(); ++i)
        if (i != static_cast<size_t>(slot))
        {
            others.units += m_fxSlotCosts[i].units;
            others.bytes += m_fxSlotCosts[i].bytes;
            others.nanos += m_fxSlotCosts[i].nanos;
        }
    char why[200] = "";
    const long long mb = 1 << 20;
    // The slot's own limits come before the mix's, and the first one broken picks the message. Ten
    // million nanos are one percent, so a sum of 620000000 shows as 62%; the int64_t cast keeps a
    // large percent limit from overflowing int.
    if (cost.units > kBrevlinMaxFxUnitsPerSlot)
        std::snprintf(why, sizeof why, "This effect has %d units; one effect may have %d.", cost.units,
                      kBrevlinMaxFxUnitsPerSlot);
    else if (cost.bytes > kBrevlinMaxFxSlotBytes)
        std::snprintf(why, sizeof why, "This effect would need %lld MB; one effect may use %lld MB.",
                      static_cast<long long>(cost.bytes) / mb, static_cast<long long>(kBrevlinMaxFxSlotBytes) / mb);
    else if (others.units + cost.units > kBrevlinMaxFxUnitsPerMix)
        std::snprintf(why, sizeof why, "With this effect the mix would have %d effect units; a mix may have %d.",
                      others.units + cost.units, kBrevlinMaxFxUnitsPerMix);
    else if (others.bytes + cost.bytes > kBrevlinMaxFxMixBytes)
        std::snprintf(why, sizeof why, "With this effect the mix's effects would need %lld MB; they may use %lld MB.",
                      static_cast<long long>(others.bytes + cost.bytes) / mb,
                      static_cast<long long>(kBrevlinMaxFxMixBytes) / mb);
    else if (others.nanos + cost.nanos > int64_t(kBrevlinMaxFxTimePercent) * 10000000)
        std::snprintf(why, sizeof why, "With this effect the mix's effects would take %lld%% of the processor; they may take %d%%.",
                      static_cast<long long>((others.nanos + cost.nanos) / 10000000), kBrevlinMaxFxTimePercent);
    if (why[0])
    {
        ShowListAlert("Problem loading file", why);
        return false;
    }
    m_fxSlotCosts[static_cast<size_t>(slot)] = cost;
    return true;
}

// LoadMix clears first and then reads, and the compact writer leaves out values equal to the
// cleared ones. A mix field without a reset here would carry the last mix's value into the next.
// The current tempo and root name are not set here.
void VosAppBrevlin::ClearMix()
{
    BrevlinMixerState& s = m_state;
    // 1. Every player and effect let go (the engine first).
    ReleaseCellPlayers();
    // 2. Pending changes go.
    s.pendingTempo = 0;
    m_pendingRoot.Clear();
    // 3. No locked column, no mix effect.
    s.lockedColumn = -1;
    if (mm_cellinfo* fx = GetMainFxCell())
        fx->vars.content.Clear();
    RebuildEffectSlot(0, false);
    // 4. Track modes and mute states.
    for (int32_t t = 0; t < s.trackCount; ++t)
    {
        s.playMode[t] = 0;
        s.muteSolo[t] = 0;
        s.muteSoloStored[t] = 0;
        // Not the final value: step 8 sets -1, no lock.
        s.lockedCell[t] = 0;
    }
    s.muteSoloStoredFlag = false;
    s.muteSoloMode = 3;
    // 5. Mix-wide rules.
    SetGlobalHarmony(true);
    SetStrict(true);
    m_mixScaleRule.Clear();
    m_mixScaleRuleOn = 0;
    m_mixHarmonyRule.Clear();
    m_mixHarmonyRuleOn = 0;
    // 6-7. Messages, visual settings from the user's defaults, recording mode.
    m_visual.custom.Clear();
    m_pendingMessage.Clear();
    m_visual.visualiser = m_visualDefaults.visualiser;
    m_visual.particles = m_visualDefaults.particles;
    // A new mix keeps these user defaults; LoadMix puts fixed values over them, because a compact
    // text leaves out settings equal to those fixed values.
    for (int i = 0; i < 7; ++i)
        m_visual.values[i] = m_visualDefaults.values[i];
    m_mixdown.recmode = 0;
    // 8. Tracks and their cells.
    for (int32_t t = 0; t < s.trackCount; ++t)
    {
        SetTrackVolume(t, m_newRandomize.volmax86);
        s.pan[t] = kMixCentrePan;
        s.muteSolo[t] = 0;
        s.lockedCell[t] = -1;
        if (mm_cellinfo* fx = GetTrackFxCell(t))
            fx->vars.content.Clear();
        RebuildEffectSlot(t + 1, false);
        for (int32_t c = 0; s.skin && c < s.skin->GetCellsPerTrack(); ++c)
            if (mm_cellinfo* cell = GetTrackCell(t, c))
            {
                cell->vars.ResetMixValues();
                ReloadCell(cell);
            }
    }
    m_mixPathFromMix = false;
    // 9. Content no cell holds any more leaves the cache. 10. A new mix path.
    if (m_cache)
        m_cache->Purge();
    // A share text that brings no path of its own starts from the path chosen here, as LoadMix has
    // no file name to use then.
    ChooseNewMixPath();
    Repaint();
}

void VosAppBrevlin::ApplyAllCells()
{
    BrevlinMixerState& s = m_state;
    RebuildEffectSlot(0, true);
    for (int32_t t = 0; t < s.trackCount; ++t)
    {
        RebuildEffectSlot(t + 1, true);
        for (int32_t c = 0; s.skin && c < s.skin->GetCellsPerTrack(); ++c)
        {
            mm_cellinfo* cell = GetTrackCell(t, c);
            if (!cell)
                continue;
            CellVariableData& v = cell->vars;
            // An empty cell never carries composer texts.
            if (v.content.IsEmpty())
                for (int32_t i = 0; i < CellVariableData::kOptionalTexts; ++i)
                    if (v.optionalOn[i] || v.optionalText[i].IsNotEmpty())
                    {
                        v.ClearOptionalTexts();
                        break;
                    }
            // Runs for empty cells too. ScanMissingPaks goes by each cell's loadFailed, so the
            // cells must be reloaded before it.
            ReloadCell(cell);
        }
    }
}

void VosAppBrevlin::ScanMissingPaks(const std::vector<std::pair<int32_t, int32_t>>& cells,
                                    std::set<std::string>* missing)
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (!missing || !app)
        return;
    for (const auto& at : cells)
    {
        // The pairs hold the cell first and the track second, the other way round from
        // GetTrackCell.
        const mm_cellinfo* cell = GetTrackCell(at.second, at.first);
        if (!cell || !cell->vars.loadFailed)
            continue;
        if (!BrevlinIsAllowedContentPath(app, cell->vars.content.GetText()))
        {
            // A refused path gets a line of its own and never reaches the pak lookup below. The
            // set keeps equal lines once, so a pak used by ten cells is listed once.
            missing->insert(BrevlinRefusedContentLine(cell->vars.content.GetText()));
            continue;
        }
        KxString pak, folder;
        if (!BrevlinPakOfContentPath(cell->vars.content.GetText(), pak, folder))
            continue;
        // Only a pak whose folder is not there is listed; a cell whose file alone is missing from
        // an existing folder adds nothing.
        if (!KxFile(app, KxMakeDocumentsPath(app, folder.GetText())).IsFolder())
            missing->insert(pak.GetText());
    }
}
