// The compact mix writer: one line of JSON of numbered fields, each written
// only when it differs from the cleared mix. Message thread.
#include <cstring>

#include "base/KxFile.h"
#include "base/KxJsonEscape.h"
#include "base/KxStream.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/mix/BrevlinMixText.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"

namespace
{
// A pair list built with a leading comma before every item.
class Pairs
{
public:
    // Int(0, 120) followed by Int(3, 1) leaves ",0,120,3,1" here, and Body gives "0,120,3,1"; no
    // caller has to know whether its pair is the first.
    void Int(int32_t id, int32_t value) { m_text.AppendFormat(",%d,%d", id, value); }
    // A text already encoded for the JSON string.
    void Raw(int32_t id, const char* encoded)
    {
        // Only the id goes through the format. The text is appended as it is, so a percent sign in
        // it stays a plain character, and the caller must have encoded its quotes and backslashes.
        m_text.AppendFormat(",%d,\"", id);
        m_text.Append(encoded);
        m_text.AppendByte('"');
    }
    void Escaped(int32_t id, const char* text) { Raw(id, KxJsonEscape(text).GetText()); }
    void Squeezed(int32_t id, const KxString& text)
    {
        // SqueezeFxText works in place, so it gets a copy and the cell keeps its own text. The
        // result goes to Raw without KxJsonEscape, so the squeezed form itself has to fit inside a
        // JSON string.
        KxString squeezed(text);
        SqueezeFxText(squeezed);
        Raw(id, squeezed.GetText());
    }
    // Texts the reader XML-decodes: "&" goes as "&amp;" so that a text
    // holding an entity (an embedded document's "&lt;") reads back as it was.
    void Decoded(int32_t id, const char* text)
    {
        KxString amp(text);
        amp.Replace("&", "&amp;");
        Escaped(id, amp.GetText());
    }
    // An embedded composer document: the compact form JSON-escaped as it is;
    // any other form (a document kept from an older mix) with "&" as "&amp;",
    // the one entity its reader decodes for such a text.
    void Document(int32_t id, const KxString& text)
    {
        if (BrevlinIsCompactDocument(text.GetText()))
            Escaped(id, text.GetText());
        else
            Decoded(id, text.GetText());
    }
    // The addition must bring its own leading comma, as the cell blocks do; a track holding
    // nothing but cells then still loses just one comma in Body.
    void Append(const KxString& more) { m_text.Append(more); }
    bool IsEmpty() const { return m_text.IsEmpty(); }
    // The list without its first character (the leading comma).
    const char* Body() const { return m_text.GetText() + (m_text.IsEmpty() ? 0 : 1); }

private:
    KxString m_text;
};
}  // namespace

// Replaces out with text of the form {"m":[{"g":[...]},{"t0":[...,{"c2":[...]}]}]}: the mix, then
// its tracks, each with its cells inside. It is not read-only: leftover composer texts of empty
// cells are cleared on the way.
void VosAppBrevlin::BuildCompactMix(const char* mixPath, KxString& out)
{
    const BrevlinMixerState& s = m_state;
    out.Assign("{\"m\":[{\"g\":[");

    Pairs global;
    // A tempo still waiting to be applied is saved in place of the current one, as is a waiting
    // root below; 0 means none waits. Fields 0 to 2 are written in every case, so the global list
    // is never empty.
    global.Int(0, s.pendingTempo != 0 ? s.pendingTempo : s.tempo.GetBpm());
    // Roots and paths are escaped too: one quote in either used to end the
    // readable part of the mix.
    global.Escaped(1, m_pendingRoot.IsNotEmpty() ? m_pendingRoot.GetText() : m_rootName.GetText());
    // The stored path keeps only the file name of mixPath and puts it under the current pak, so
    // "a/b/My.brevlin" becomes the pak's folder plus "My.brevlin".
    KxFile path(GetContext(), "quenvar/brevlin/paks");
    path.AppendComponent(m_pakName.GetText());
    const char* file = mixPath ? mixPath : "";
    for (const char* p = file; *p; ++p)
        if (*p == '/' || *p == '\\')
            file = p + 1;
    path.AppendComponent(file);
    global.Escaped(2, path.GetText());
    // 3 is what ClearMix leaves. A test like this and the reset value belong together: if one
    // changes alone, a left-out field reads back as something else.
    if (s.muteSoloMode != 3)
        global.Int(3, s.muteSoloMode);
    if (s.muteSoloStoredFlag)
        global.Int(4, 1);
    if (s.lockedColumn != -1)
        global.Int(5, s.lockedColumn);
    const mm_cellinfo* mainFx = GetMainFxCell();
    if (mainFx && mainFx->vars.content.IsNotEmpty())
    {
        global.Squeezed(7, mainFx->vars.content);
        if (s.fxBypass && s.fxBypass[0] != 0)
            global.Int(8, s.fxBypass[0]);
    }
    if (!m_globalHarmony)
        global.Int(9, 0);
    if (m_mixScaleRuleOn != 0)
    {
        global.Int(10, m_mixScaleRuleOn);
        if (m_mixScaleRuleOn == 1)
            global.Decoded(11, m_mixScaleRule.GetText());
    }
    if (m_mixHarmonyRuleOn != 0)
    {
        global.Int(12, m_mixHarmonyRuleOn);
        if (m_mixHarmonyRuleOn == 1)
            global.Decoded(13, m_mixHarmonyRule.GetText());
    }
    if (!m_strict)
        global.Int(14, 0);
    // A mix with this text is also written with the version 4 link prefix by WriteMixArchive,
    // since the reader takes field 15 only from such a link.
    if (m_visual.custom.IsNotEmpty())
        global.Decoded(15, m_visual.custom.GetText());
    // Field id sits at index id - 16, so field 21 is v[5]. The values left out are those LoadMix
    // sets before reading (1, but 0 at index 1), not the user's defaults that ClearMix puts in.
    const int32_t* v = m_visual.values;  // global fields 16 to 22
    if (v[0] == 0)
        global.Int(16, 0);
    if (v[1] != 0)
        global.Int(17, v[1]);
    for (int32_t id : {18, 19, 20})
        if (v[id - 16] == 0)
            global.Int(id, 0);
    for (int32_t id : {21, 22})
        if (v[id - 16] != 1)
            global.Int(id, v[id - 16]);
    if (!m_visual.visualiser.Equals("Vortex"))
        global.Decoded(23, m_visual.visualiser.GetText());
    if (!m_visual.particles.Equals("Rain"))
        global.Decoded(24, m_visual.particles.GetText());
    out.Append(global.Body());
    out.Append("]}");

    for (int32_t t = 0; t < s.trackCount; ++t)
    {
        Pairs track;
        if (s.volume[t] != 86)
            track.Int(0, s.volume[t]);
        if (s.pan[t] != 64)
            track.Int(1, s.pan[t]);
        if (s.playMode[t] != 0)
            track.Int(2, s.playMode[t]);
        if (s.muteSolo[t] != 0)
            track.Int(3, s.muteSolo[t]);
        if (s.muteSoloStored[t] != 0)
            track.Int(4, s.muteSoloStored[t]);
        if (s.lockedCell[t] != -1)
            track.Int(5, s.lockedCell[t]);
        const mm_cellinfo* fx = GetTrackFxCell(t);
        if (fx && fx->vars.content.IsNotEmpty())
        {
            track.Squeezed(6, fx->vars.content);
            if (s.fxBypass && s.fxBypass[t + 1] != 0)
                track.Int(7, s.fxBypass[t + 1]);
        }
        for (int32_t c = 0; s.skin && c < s.skin->GetCellsPerTrack(); ++c)
        {
            mm_cellinfo* cell = GetTrackCell(t, c);
            if (!cell)
                continue;
            CellVariableData& d = cell->vars;
            // Has to run before fields 19 to 21 are looked at, or an empty cell would be stored
            // with composer texts.
            if (d.content.IsEmpty())
                for (int32_t i = 0; i < CellVariableData::kOptionalTexts; ++i)
                    if (d.optionalOn[i] || d.optionalText[i].IsNotEmpty())
                    {
                        d.ClearOptionalTexts();
                        break;
                    }
            Pairs pairs;
            if (d.content.IsNotEmpty())
                pairs.Escaped(0, d.content.GetText());
            if (d.content.IsEmpty() && d.cellMode != 0)
                pairs.Int(1, d.cellMode);
            if (d.startPosition != 0)
                pairs.Int(2, d.startPosition);
            if (d.recordingOption == 1)
                pairs.Int(3, 1);
            if (d.repeatBase > 1)
                pairs.Int(5, d.repeatBase);
            if (d.lengthBars != 0)
                pairs.Int(6, d.lengthBars);
            if (d.value7 != 0)
                pairs.Int(7, d.value7);
            if (d.value8 != 0)
                pairs.Int(8, d.value8);
            if (d.repeatRange != 0)
                pairs.Int(9, d.repeatRange);
            if (d.lengthRangeBars != 0)
                pairs.Int(10, d.lengthRangeBars);
            if (!d.rule.harmonizeWithOthers)
                pairs.Int(11, 0);
            if (!d.rule.othersHarmonizeWithMe)
                pairs.Int(12, 0);
            if (d.rule.scaleRuleOn != 0)
            {
                pairs.Int(13, d.rule.scaleRuleOn);
                if (d.rule.scaleRuleOn == 1)
                    pairs.Decoded(14, d.rule.scaleRule.GetText());
            }
            if (d.rule.harmonyRuleOn != 0)
            {
                pairs.Int(15, d.rule.harmonyRuleOn);
                if (d.rule.harmonyRuleOn == 1)
                    pairs.Decoded(16, d.rule.harmonyRule.GetText());
            }
            if (d.rule.pitchOffset != 0)
                pairs.Int(17, d.rule.pitchOffset);
            if (d.rule.root != 0)
                pairs.Int(18, d.rule.root);
            // The on flag decides, not the text: a text that is switched off is left out.
            if (d.optionalOn[0])
                pairs.Squeezed(19, d.optionalText[0]);
            if (d.optionalOn[1])
                pairs.Squeezed(20, d.optionalText[1]);
            if (d.optionalOn[2])
                pairs.Document(21, d.optionalText[2]);
            // A cell at its cleared values leaves no block, so blocks are told apart by the number
            // in their name, not by position.
            if (pairs.IsEmpty())
                continue;
            KxString block;
            block.Format(",{\"c%d\":[", c);
            block.Append(pairs.Body());
            block.Append("]}");
            track.Append(block);
        }
        if (track.IsEmpty())
            continue;
        // The global object always stands before the track objects, so the leading comma is right
        // for the first written track too, whatever its number.
        out.AppendFormat(",{\"t%d\":[", t);
        out.Append(track.Body());
        out.Append("]}");
    }
    out.Append("]}");
}

bool VosAppBrevlin::WriteCompactMix(const char* mixPath, KxStream* stream)
{
    KxString text;
    BuildCompactMix(mixPath, text);
    if (stream)
        stream->Write(text.GetText(), text.GetLength());
    return true;
}
