// The cells' composition values and how they reach a cell's live composer:
// rule replacements of the cell and of the mix, the harmonise flags, pitch
// offset and root, and the set-up of a new composer cell. Message thread;
// the running document changes under its lock (the sound lock), since the
// audio thread composes from the same rule instances.
#include <cstdio>
#include <cstring>

#include "composer/core/ZnGlobals.h"
#include "composer/document/GemvaneDocPiece.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/document/GemvaneParameterTable.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "sound/VosContext.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/nodes/FxPGemvane.h"

namespace
{
constexpr const char* kDroneMakerFolder = "/KX_DedizIvori1/";
constexpr int32_t kLengthUnitsId = 324;
constexpr int32_t kPieceLengthId = 15;
constexpr int32_t kPieceLengthRangeId = 16;
constexpr const char* kSecondsLength = "32000";

// Holds the document's lock for a scope; nothing without a document.
class DocumentLock
{
public:
    explicit DocumentLock(FxPGemvane* node) : m_document(node ? node->GetDocument() : nullptr)
    {
        if (m_document) m_document->Lock();
    }
    ~DocumentLock()
    {
        if (m_document) m_document->Unlock();
    }
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    Gemvane_File* m_document;
};

}  // namespace

void VosAppBrevlin::Lock()
{
    if (m_state.vos) m_state.vos->Lock();
}

void VosAppBrevlin::Unlock()
{
    if (m_state.vos) m_state.vos->Unlock();
}

bool VosAppBrevlin::LoadDocument(void* cellRecord, const char* file, const char* bytes, int32_t length)
{
    auto* cell = static_cast<CellVariableData*>(cellRecord);
    if (!cell || !cell->composer) return false;
    unsigned char* read = nullptr;
    if (!bytes || length <= 0)
    {
        // Bounded before it is read (the size is looked up first).
        int32_t size = 0;
        int32_t result = 0;
        read = file && *file ? ReadMixFile(file, &size, &result, kGemvaneMaxStoredDocumentBytes) : nullptr;
        if (!read || size <= 0)
        {
            KxFree(read);
            return false;
        }
        bytes = reinterpret_cast<const char*>(read);
        length = size;
    }
    bool loaded = false;
    if (length <= kGemvaneMaxStoredDocumentBytes)
    {
        // Without the sound lock: the node reads the document and deletes the
        // one it replaces outside it (the render waited for both); the node
        // stops, so nothing plays the new document before its set-up.
        loaded = cell->composer->LoadDocument(bytes, length);
        if (loaded) SetupCellComposer(cell);
    }
    KxFree(read);
    return loaded;
}

CellVariableData* VosAppBrevlin::GetSelectedCellData() const
{
    mm_cellinfo* cell = GetCellInfo(m_state.selX, m_state.selY);
    return cell ? &cell->vars : nullptr;
}

void VosAppBrevlin::SetCellRoot(int32_t root)
{
    CellVariableData* cell = GetSelectedCellData();
    if (!cell) return;
    cell->rule.root = root;
    DocumentLock lock(cell->composer);
    if (cell->composer) cell->composer->SetRoot(root);
}

void VosAppBrevlin::SetCellPitchOffset(int32_t offset)
{
    CellVariableData* cell = GetSelectedCellData();
    if (!cell) return;
    cell->rule.pitchOffset = offset;
    DocumentLock lock(cell->composer);
    if (cell->composer) cell->composer->SetPitchOffset(offset);
}

void VosAppBrevlin::SetCellHarmonizeWithOthers(bool on)
{
    CellVariableData* cell = GetSelectedCellData();
    if (!cell || !cell->composer) return;
    cell->rule.harmonizeWithOthers = on;
    DocumentLock lock(cell->composer);
    cell->composer->SetHarmonizeWithOthers(on);
}

void VosAppBrevlin::SetCellOthersHarmonizeWithMe(bool on)
{
    CellVariableData* cell = GetSelectedCellData();
    if (!cell || !cell->composer) return;
    cell->rule.othersHarmonizeWithMe = on;
    DocumentLock lock(cell->composer);
    cell->composer->SetOthersHarmonizeWithMe(on);
}

void VosAppBrevlin::ApplyRuleOverride(FxPGemvane* node, int32_t kind, const char* mixText, int32_t mixFlag,
                                      const char* cellText, int32_t cellFlag)
{
    if (!node) return;
    // Any set flag is in force: mixes store preset indexes in the same field.
    const char* text = "";
    bool on = false;
    if (cellFlag != 0)
    {
        text = cellText ? cellText : "";
        on = true;
    }
    else if (mixFlag != 0)
    {
        text = mixText ? mixText : "";
        on = true;
    }
    DocumentLock lock(node);
    if (kind == kScaleRule) node->SetLiveScaleRule(on, text);
    else node->SetLiveHarmonyRule(on, text);
}

FxPGemvane* VosAppBrevlin::SetCellRule(int32_t kind, const char* text, int32_t flag, CellVariableData* cell)
{
    if (!cell) cell = GetSelectedCellData();
    if (!cell || !cell->composer) return nullptr;
    GemvaneRule& rule = cell->rule;
    if (kind == kScaleRule)
    {
        // The cell's own text may be the one passed in: copy before assigning.
        const KxString value(text ? text : "");
        rule.scaleRule = value;
        rule.scaleRuleOn = flag;
        ApplyRuleOverride(cell->composer, kind, m_mixScaleRule.GetText(), m_mixScaleRuleOn, rule.scaleRule.GetText(),
                          rule.scaleRuleOn);
    }
    else if (kind == kHarmonyRule)
    {
        const KxString value(text ? text : "");
        rule.harmonyRule = value;
        rule.harmonyRuleOn = flag;
        ApplyRuleOverride(cell->composer, kind, m_mixHarmonyRule.GetText(), m_mixHarmonyRuleOn,
                          rule.harmonyRule.GetText(), rule.harmonyRuleOn);
    }
    return cell->composer;
}

FxPGemvane* VosAppBrevlin::ApplyCellRules(CellVariableData* cell)
{
    if (!cell || !cell->composer) return nullptr;
    // One hold of the (re-entrant) lock: the composer never sees half the values.
    DocumentLock lock(cell->composer);
    const GemvaneRule& rule = cell->rule;
    SetCellRule(kScaleRule, rule.scaleRule.GetText(), rule.scaleRuleOn, cell);
    SetCellRule(kHarmonyRule, rule.harmonyRule.GetText(), rule.harmonyRuleOn, cell);
    FxPGemvane* node = cell->composer;
    node->SetHarmonizeWithOthers(rule.harmonizeWithOthers);
    node->SetOthersHarmonizeWithMe(rule.othersHarmonizeWithMe);
    node->SetPitchOffset(rule.pitchOffset);
    node->SetRoot(rule.root);
    return node;
}

void VosAppBrevlin::SetComposerLength(CellVariableData* cell)
{
    if (!cell || !cell->composer) return;
    Gemvane_File* document = cell->composer->GetDocument();
    if (!document) return;
    DocumentLock lock(cell->composer);
    if (cell->lengthBars != 0)
    {
        char bars[16], range[16];
        std::snprintf(bars, sizeof bars, "%d", static_cast<int>(cell->lengthBars));
        std::snprintf(range, sizeof range, "%d", static_cast<int>(cell->lengthRangeBars));
        GemvaneDocSetPieceParam(document, kLengthUnitsId, "Bars");
        GemvaneDocSetPieceParam(document, kPieceLengthId, bars);
        GemvaneDocSetPieceParam(document, kPieceLengthRangeId, range);
    }
    else
    {
        GemvaneDocSetPieceParam(document, kLengthUnitsId, "Seconds");
        GemvaneDocSetPieceParam(document, kPieceLengthId, kSecondsLength);
        GemvaneDocSetPieceParam(document, kPieceLengthRangeId, "0");
    }
    // A playing piece ends by the new length, not the one it started with.
    GemvaneDocRefreshPiece(document);
}

FxPGemvane* VosAppBrevlin::SetupCellComposer(CellVariableData* cell)
{
    if (!cell || !cell->composer) return nullptr;
    FxPGemvane* node = cell->composer;
    DocumentLock lock(node);
    if (std::strstr(cell->content.GetText(), kDroneMakerFolder)) node->IgnoreLiveScaleRule();
    if (Gemvane_File* document = node->GetDocument())
    {
        const int32_t bpm = m_state.tempo.GetBpm();
        GemvaneDocSetTwoParams(document, bpm < 1 ? 1 : bpm);
        GemvaneDocSetParamAll(document, m_state.rootName ? m_state.rootName->GetText() : "");
    }
    SetComposerLength(cell);
    return ApplyCellRules(cell);
}

void VosAppBrevlin::SetMixRule(int32_t kind, const char* text, int32_t flag)
{
    KxString* storedText = kind == kScaleRule ? &m_mixScaleRule : kind == kHarmonyRule ? &m_mixHarmonyRule : nullptr;
    int32_t* storedFlag = kind == kScaleRule ? &m_mixScaleRuleOn : kind == kHarmonyRule ? &m_mixHarmonyRuleOn : nullptr;
    if (!storedText) return;
    const char* newText = text ? text : "";
    if (*storedFlag == 0 && flag == 0) return;
    if (*storedFlag == flag && std::strcmp(storedText->GetText(), newText) == 0) return;
    storedText->Assign(newText);
    *storedFlag = flag;
    BrevlinSkin* skin = m_state.skin;
    if (!skin) return;
    for (int32_t t = 0; t < skin->GetTrackCount(); ++t)
        for (int32_t i = 0; i < skin->GetCellsPerTrack(); ++i)
        {
            mm_cellinfo* cell = skin->GetCell(skin->GetFirstTrackCellX() + i, skin->GetFirstTrackCellY() + t);
            if (!cell || !cell->vars.composer) continue;
            const GemvaneRule& rule = cell->vars.rule;
            if (kind == kScaleRule)
                ApplyRuleOverride(cell->vars.composer, kind, storedText->GetText(), flag, rule.scaleRule.GetText(),
                                  rule.scaleRuleOn);
            else
                ApplyRuleOverride(cell->vars.composer, kind, storedText->GetText(), flag, rule.harmonyRule.GetText(),
                                  rule.harmonyRuleOn);
        }
}

void VosAppBrevlin::GetMixRule(int32_t kind, KxString* text, int32_t* flag) const
{
    const KxString* storedText = kind == kScaleRule ? &m_mixScaleRule : kind == kHarmonyRule ? &m_mixHarmonyRule : nullptr;
    const int32_t stored = kind == kScaleRule ? m_mixScaleRuleOn : kind == kHarmonyRule ? m_mixHarmonyRuleOn : 0;
    if (text) text->Assign(storedText ? storedText->GetText() : "");
    if (flag) *flag = stored;
}

void VosAppBrevlin::SetGlobalHarmony(bool on)
{
    m_globalHarmony = on;
    ZnSetGlobalHarmony(on);
}

void VosAppBrevlin::SetStrict(bool on)
{
    m_strict = on;
    ZnSetStrictScale(on);
}
