// New mixes on a pak, the random filling of a mix from the selected paks,
// the random variation of tempo and root, and the random pool. The draws
// come from the application's own generator. Message thread.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "editor/rules/GemvaneRulePresets.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinRandomKits.h"
#include "mixer/skin/BrevlinSkin.h"

namespace brevlin_new_mix
{
const char kNewMixEffect[] = "quenvar/brevlin/fx/Reverb-Light ambience.fxm";
constexpr int32_t kTapTrackCells = 4;
constexpr int32_t kTapPlayMode = 9;
constexpr int32_t kMinRandomTempo = 10;
constexpr int32_t kNewMixReadyEvent = 0x7FFF86F9;
constexpr int32_t kNewMixReadyDelayMs = 10;

bool IsDocumentName(const char* name) { return BrevlinIsDocumentItemName(name); }

int32_t ClampTo(int64_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : static_cast<int32_t>(v);
}
}  // namespace brevlin_new_mix

namespace
{
// 0..n inclusive (its negation for a negative n): one draw.
int64_t NewMixSignedDraw(KxRandom& random, int64_t n)
{
    const int64_t m = n < 0 ? -n : n;
    const int64_t draw = m >= 0xFFFFFFFFll ? random.Next() : random.NextBelow(static_cast<uint32_t>(m + 1));
    return n < 0 ? -draw : draw;
}
}  // namespace

int32_t VosAppBrevlin::RandomBetween(int32_t a, int32_t b)
{
    return static_cast<int32_t>(a + NewMixSignedDraw(m_random, static_cast<int64_t>(b) - a));
}

int32_t VosAppBrevlin::VaryByPercent(int32_t value, int32_t percent)
{
    if (percent < 1)
        return value;
    const bool adds = m_random.NextBelow(100) > 49;
    const int64_t change = static_cast<int64_t>(value) * NewMixSignedDraw(m_random, percent) / 100;
    return brevlin_new_mix::ClampTo(adds ? value + change : value - change, INT32_MIN, INT32_MAX);
}

bool VosAppBrevlin::PickRandomName(const std::vector<std::string>& names, std::string& name)
{
    name.clear();
    if (names.empty())
        return false;
    name = names[m_random.NextBelow(static_cast<uint32_t>(names.size()))];
    return true;
}

void VosAppBrevlin::BuildRandomPool(std::vector<std::string>& pool, int32_t genPercent)
{
    for (int32_t i = 0; i < m_paks.Count(); ++i)
        AddPakCandidates(pool, *m_paks.At(i), genPercent);
}

int32_t VosAppBrevlin::AddPakCandidates(std::vector<std::string>& pool, const BrevlinPak& pak, int32_t genPercent)
{
    if (std::strcmp(pak.folderName.GetText(), kBrevlinRestsPakFolder) == 0 || !pak.kitFlag || !pak.listedFlag)
        return 0;
    int32_t looked = 0;
    for (const KxString& item : pak.items)
    {
        ++looked;
        const bool document = brevlin_new_mix::IsDocumentName(item.GetText());
        // A curated pair is dropped without a draw.
        if (document && m_newRandomize.ucf && BrevlinIsKitExcluded(pak.folderName.GetText(), item.GetText()))
            continue;
        const int64_t draw = NewMixSignedDraw(m_random, 100);
        if (draw > (document ? genPercent : 100 - genPercent))
            continue;
        if (static_cast<int32_t>(pool.size()) >= kBrevlinMaxRandomPool)
            continue;
        pool.push_back(std::string("quenvar/brevlin/paks/") + pak.folderName.GetText() + "/" + item.GetText());
    }
    return looked;
}

void VosAppBrevlin::BuildTapTrackPool(std::vector<std::string>& pool)
{
    pool.clear();
    if (m_newRandomize.ucf)
        FillTapTrackList(pool);
    else
        BuildRandomPool(pool, 100);
}

void VosAppBrevlin::RandomiseTempoAndRoot()
{
    const BrevlinNewRandomizeValues& r = m_newRandomize;
    if (r.tempo > 0)
    {
        int32_t tempo = VaryByPercent(m_state.tempo.GetBpm(), r.tempo);
        if (tempo < brevlin_new_mix::kMinRandomTempo)
            tempo = brevlin_new_mix::kMinRandomTempo;
        if (tempo > kBrevlinMaxMixTempo)
            tempo = kBrevlinMaxMixTempo;
        m_state.tempo.SetBpm(tempo);
        UpdateTempoDerived();
    }
    if (r.rmr == 1)
        m_rootName.Assign(PitchClassName(static_cast<int32_t>(m_random.NextBelow(12)), 1));
}

void VosAppBrevlin::FillRandomMix(bool level, int32_t firstTrack)
{
    (void)level;  // no step of the filling depends on it
    using namespace brevlin_new_mix;
    BrevlinMixerState& s = m_state;
    const BrevlinNewRandomizeValues& r = m_newRandomize;
    if (!s.skin)
        return;
    std::vector<std::string> pool;
    BuildRandomPool(pool, r.genpercent);
    const int32_t cellsPerTrack = s.skin->GetCellsPerTrack();
    const int32_t tracksToFill = std::min(s.trackCount, r.tracks);
    m_randomising = true;
    for (int32_t t = std::max(firstTrack, 0); t <= kTapTrack && t < s.trackCount; ++t)
    {
        int32_t cells = std::min(std::max(r.cells, 0), cellsPerTrack);
        const bool tap = t == kTapTrack;
        if (tap)
        {
            s.playMode[t] = kTapPlayMode;
            SetTrackLockedCell(t, 0);
            BuildTapTrackPool(pool);
            cells = std::min(kTapTrackCells, cellsPerTrack);
        }
        else if (t >= tracksToFill)
        {
            continue;
        }
        for (int32_t c = 0; c < cells; ++c)
        {
            mm_cellinfo* cell = GetTrackCell(t, c);
            if (!cell || cell->vars.cellMode != 0)
                continue;
            CellVariableData& v = cell->vars;
            const int32_t draw = static_cast<int32_t>(m_random.NextBelow(100));
            if (r.FillsCell(draw) || tap)
            {
                std::string name;
                if (!PickRandomName(pool, name))
                    continue;
                v.content.Assign(name.c_str());
                v.cellMode = 0;
                if (!IsDocumentName(name.c_str()))
                {
                    v.repeatBase = ClampTo(RandomBetween(r.repmin, r.repmax), 0, kBrevlinMaxRepeat);
                    v.repeatRange = ClampTo(RandomBetween(0, r.reprange), -kBrevlinMaxRepeat, kBrevlinMaxRepeat);
                }
                else if (tap)
                {
                    v.lengthBars = 0;
                    v.lengthRangeBars = 0;
                }
                else if (r.gbmin > 0)
                {
                    v.lengthBars = ClampTo(RandomBetween(r.gbmin, r.gbmax), 0, kBrevlinMaxCellBars);
                    v.lengthRangeBars = ClampTo(RandomBetween(0, r.gbrange), 0, kBrevlinMaxCellBars);
                }
                ReloadCell(cell);
            }
            else
            {
                v.repeatBase = ClampTo(RandomBetween(r.repmin, r.repmax), 0, kBrevlinMaxRepeat);
                v.repeatRange = ClampTo(RandomBetween(0, r.reprange), -kBrevlinMaxRepeat, kBrevlinMaxRepeat);
                if (v.repeatBase != 0 && v.repeatRange != 0)
                    ReloadCell(cell);
            }
        }
    }
    m_randomising = false;
    Repaint();
}

void VosAppBrevlin::RandomiseUsedCells()
{
    using namespace brevlin_new_mix;
    BrevlinMixerState& s = m_state;
    if (!s.skin)
        return;
    std::vector<std::string> pool;
    BuildRandomPool(pool, m_newRandomize.genpercent);
    std::vector<std::string> tapPool;
    bool tapPoolBuilt = false;
    m_randomising = true;
    for (int32_t t = 0; t < s.trackCount; ++t)
        for (int32_t c = 0; c < s.skin->GetCellsPerTrack(); ++c)
        {
            mm_cellinfo* cell = GetTrackCell(t, c);
            if (!cell)
                continue;
            CellVariableData& v = cell->vars;
            const bool tap = t == kTapTrack;
            if (!tap && (v.cellMode != 0 || v.content.IsEmpty()))
                continue;
            if (!std::strchr(v.content.GetText(), '/'))
                continue;
            if (tap)
            {
                s.playMode[t] = kTapPlayMode;
                SetTrackLockedCell(t, 0);
                if (!tapPoolBuilt)
                {
                    BuildTapTrackPool(tapPool);
                    tapPoolBuilt = true;
                }
                v.lengthBars = 0;
                v.lengthRangeBars = 0;
                v.repeatRange = 0;
                v.repeatBase = 1;
            }
            std::string name;
            if (!PickRandomName(tap ? tapPool : pool, name))
                continue;
            v.content.Assign(name.c_str());
            v.cellMode = 0;
            ReloadCell(cell);
        }
    m_randomising = false;
    Repaint();
}

int32_t VosAppBrevlin::NewMix(const char* pakDisplayName, bool withEffect, bool withScale, bool fillTapTrack)
{
    using namespace brevlin_new_mix;
    // 1-2.
    if (m_state.playing)
        StopPlayback(false);
    if (!SelectPak(pakDisplayName ? pakDisplayName : "", 0, true))
        return -1;
    // 3. The title and the pak's splash pictures (not a splash of the pak
    // before it that is still up).
    m_pakHomeLabel.Assign(GetMessageText(1162));
    m_pakHomeLabel.Append(m_currentPak.displayName);
    ClosePackSplash();
    ShowPackSplash(false);
    // 4.
    ClearMix();
    // 5.
    if (withScale)
    {
        const int32_t index = GemvaneRulePresetIndexByName(kScaleRule, m_scaleName.GetText());
        if (index >= 0)
        {
            m_mixScaleRuleOn = index;
            m_mixScaleRule.Assign(GemvaneRulePresetValues(kScaleRule, index));
        }
    }
    // 6.
    if (withEffect)
    {
        if (SetFxCellText(GetMainFxCell(), kNewMixEffect))
            RebuildEffectSlot(0, false);
        RandomiseTempoAndRoot();
        FillRandomMix(true, 0);
    }
    else if (fillTapTrack && m_state.trackCount > kTapTrack)
    {
        // Only a skin with a tap track has its cells.
        FillRandomMix(true, kTapTrack);
    }
    return 0;
}

bool VosAppBrevlin::IsListedPak(const BrevlinPak* pak) const
{
    for (int32_t i = 0; pak && i < m_paks.Count(); ++i)
        if (m_paks.At(i) == pak)
            return true;
    return false;
}

BrevlinDialogOpeners VosAppBrevlin::s_dialogOpeners;

void VosAppBrevlin::SetDialogOpeners(const BrevlinDialogOpeners& openers) { s_dialogOpeners = openers; }

const BrevlinDialogOpeners& VosAppBrevlin::GetDialogOpeners() { return s_dialogOpeners; }

void VosAppBrevlin::ShowNewMixDialog()
{
    m_pendingNewMixPak = nullptr;
    if (s_dialogOpeners.newMix)
        s_dialogOpeners.newMix(this, &m_newRandomize, &m_pendingNewMixPak);
}

void VosAppBrevlin::StartNewMix(bool withEffect, BrevlinPak* pak, bool withScale)
{
    if (!pak || !IsListedPak(pak))
        return;
    EndGridMode();
    NewMix(pak->displayName.GetText(), withEffect, withScale, true);
    EndGridMode();
}

void VosAppBrevlin::OnNewMixDialogResult(int32_t result)
{
    using namespace brevlin_new_mix;
    BrevlinPak* pak = IsListedPak(m_pendingNewMixPak) ? m_pendingNewMixPak : nullptr;
    if (!pak)
        return;
    switch (result)
    {
    case 1:
        StartNewMix(false, pak, true);
        if (mm_cellinfo* fx = GetMainFxCell())
        {
            fx->vars.content.Assign(kNewMixEffect);
            int32_t column = 0, row = 0;
            if (FindCell(fx, &column, &row))
                LoadCellEffect(column, row, true);
        }
        PostTimedMessage(kNewMixReadyEvent, kNewMixReadyDelayMs);
        break;
    case 2:
        StartNewMix(true, pak, true);
        PostTimedMessage(kNewMixReadyEvent, kNewMixReadyDelayMs);
        break;
    case 3:
        SetFromMixMode(true);
        if (s_dialogOpeners.closeMainMenu) s_dialogOpeners.closeMainMenu(this);
        OpenUserContent();
        break;
    default:
        break;
    }
}

void VosAppBrevlin::NewMixFromLastPak()
{
    const char* last = m_options.lastSelected.GetText();
    BrevlinPak* found = nullptr;
    for (int32_t i = 0; i < m_paks.Count() && !found; ++i)
        if (!*last || std::strcmp(m_paks.At(i)->displayName.GetText(), last) == 0)
            found = m_paks.At(i);
    if (!found)
        return;
    m_pendingNewMixPak = found;
    StartNewMix(true, found, true);
}
