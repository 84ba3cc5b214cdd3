/*
 * Keeps the voice network, voice count and effects of each line plus the global effects as text,
 * and passes changes to the synthesizer module as records. Voice networks read from a document or
 * set by an editor all go through SetVoiceNetworkText, which checks a block, keeps it and sends
 * it. ReadEffects checks the whole effects text before it changes anything. The Build methods
 * compose document text from the kept parts, so an edit has to reach those parts to be saved.
 * Without a module the texts are still kept and nothing is sent.
 */
#include "synth/documents/KxSynthModel.h"

#include <cstring>

#include "synth/documents/SynthDocumentLimits.h"
#include "synth/documents/SynthTextScan.h"
#include "synth/documents/VosSoftSynthSink.h"

namespace {

// Null counts as an empty text, which lets the readers below reject it through their normal
// checks.
int32_t Length(const char* text)
{
    return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// Line and polyphony of an "<fxms" block; false without a usable line.
bool BlockLine(const char* block, int32_t end, int32_t* line)
{
    // The leading space keeps the search from matching the tail of a longer attribute name. The
    // pattern is four characters long, so for l="3" the number is read at l + 4.
    const int32_t l = SynthFind(block, end, 0, " l=\"");
    if (l < 0)
        return false;
    *line = SynthReadInt(block, end, l + 4);
    return *line >= 0 && *line < kSynthLineCount;
}

bool IsEmptyNetwork(const KxString& text)
{
    return text.IsEmpty() || text.StartsWith("<fxm></fxm>") == 0;
}

} // namespace

KxSynthModel::KxSynthModel(KxContext*, VosMomFileNodeCollection*) {}

// Resets the kept state only: the module stays attached and is not told, so whatever it plays has
// to be replaced by later sends.
void KxSynthModel::Clear()
{
    for (int32_t i = 0; i < kSynthLineCount; ++i)
    {
        m_voiceNetworks[i].Clear();
        m_polyphony[i] = 0;
        m_lineEffects[i].Clear();
    }
    m_globalEffects.Clear();
    m_voiceNetworksText.Clear();
    m_effectsText.Clear();
}

// The record lives on the stack and points to the caller's text, so both are valid for the length
// of the SetValue call. Fields not set here stay zero. Line -1 is used for effects that are not
// tied to a single line.
void KxSynthModel::SendText(int32_t key, int32_t line, const char* text, int32_t length)
{
    if (!m_module)
        return;
    VosSoftSynthLineRecord record{};
    record.size = sizeof record;
    record.line = line;
    record.text = text;
    record.textLength = length;
    m_module->SetValue(key, &record);
}

// Uses the same keys as SendText for voice networks and effects; what differs is the record, where
// text stays null and parameters and unit are filled in.
void KxSynthModel::SendUnit(int32_t key, int32_t line, int32_t unit, const char* parameters)
{
    if (!m_module)
        return;
    VosSoftSynthLineRecord record{};
    record.size = sizeof record;
    record.line = line;
    record.parameters = parameters;
    record.unit = unit;
    m_module->SetValue(key, &record);
}

void KxSynthModel::SendConnection(int32_t key, int32_t line, const void* connection)
{
    if (!m_module)
        return;
    VosSoftSynthLineRecord record{};
    record.size = sizeof record;
    record.line = line;
    record.connection = connection;
    m_module->SetValue(key, &record);
}

// Every line is set through the block setter, which also keeps the network:
// what plays is what a save writes.
bool KxSynthModel::ReadVoiceNetworks(const char* text)
{
    if (!text)
        return false;
    const auto end = static_cast<int32_t>(strnlen(text, kSynthMaxDocumentBytes));
    // Blocks are gathered first and applied after the scan, so each line is set once. If a line
    // occurs twice, the later block decides.
    KxString blocks[kSynthLineCount];
    for (int32_t pos = 0;;)
    {
        const int32_t start = SynthFind(text, end, pos, "<fxms");
        const int32_t close = start < 0 ? -1 : SynthFind(text, end, start, "</fxms>");
        // A block that is never closed ends the scan, but the blocks gathered before it are still
        // applied.
        if (close < 0)
            break;
        pos = close + 7;
        // The attributes are searched only up to the end of the opening tag, so an l=" or p="
        // inside the network is not mistaken for the block's own.
        const int32_t tagEnd = SynthFind(text, close, start, ">");
        const int32_t l = tagEnd < 0 ? -1 : SynthFind(text, tagEnd, start, "l=\"");
        if (l < 0)
            continue;
        const int32_t line = SynthReadInt(text, tagEnd, l + 3);
        if (line < 0 || line >= kSynthLineCount)
            continue;
        // The voice count in either attribute form; outside its range the line is emptied.
        int32_t p = SynthFind(text, tagEnd, start, " p=\"");
        // Covers attributes written without a space between them, as in l="3"p="8". Both patterns
        // are four characters long, so p + 4 is the first digit in either case. A missing count is
        // read as 0.
        if (p < 0)
            p = SynthFind(text, tagEnd, start, "\"p=\"");
        const int32_t polyphony = p < 0 ? 0 : SynthReadInt(text, tagEnd, p + 4);
        // Cleared before the checks, so a faulty later block also drops an earlier good one for
        // the same line.
        blocks[line].Clear();
        const int32_t open = SynthFindNoCase(text, close, tagEnd, "<fxm>");
        if (polyphony < 0 || polyphony > kSynthMaxPolyphony ||
            (open >= 0 && SynthFindNoCase(text, close, open, "</fxm>") < 0))
            continue;
        // The opening tag is written anew because SetVoiceNetworkText accepts only the form with
        // spaces: l="3"p="8" becomes l="3" p="8". The content between the tags is taken over
        // unchanged.
        blocks[line].Format("<fxms l=\"%d\" p=\"%d\">", line, polyphony);
        KxString inner;
        inner.Assign(text + tagEnd + 1, close - tagEnd - 1);
        blocks[line].Append(inner);
        blocks[line].Append("</fxms>");
    }
    for (int32_t line = 0; line < kSynthLineCount; ++line)
    {
        // A line the text does not mention gets a block without a network, which empties it;
        // otherwise it would keep the network of the previous text.
        if (blocks[line].IsEmpty())
            blocks[line].Format("<fxms l=\"%d\" p=\"0\"> </fxms>", line);
        SetVoiceNetworkText(blocks[line].GetText());
    }
    return true;
}

// Nothing is stored or sent until the line, the voice count and the tags have passed, so a refused
// block leaves the line as it was.
void KxSynthModel::SetVoiceNetworkText(const char* block)
{
    const int32_t end = Length(block);
    int32_t line = 0;
    if (!BlockLine(block, end, &line))
        return;
    const int32_t p = SynthFind(block, end, 0, " p=\"");
    if (p < 0)
        return;
    int32_t polyphony = SynthReadInt(block, end, p + 4);
    if (polyphony < 0 || polyphony > kSynthMaxPolyphony)
        return;
    KxString network;
    const int32_t open = SynthFindNoCase(block, end, 0, "<fxm>");
    if (open >= 0)
    {
        const int32_t close = SynthFindNoCase(block, end, 0, "</fxm>");
        if (close < 0 || close < open)
            return;
        // Keeps the text from the opening tag through the closing one, whose length is the 6. In
        // <fxms l="3" p="8"><fxm></fxm></fxms> open is 18 and close is 23, which gives 11
        // characters.
        network.Assign(block + open, close + 6 - open);
    }
    else
    {
        // A line without a network has no voices of its own, so the kept count is 0 whatever the
        // block says.
        polyphony = 0;
    }
    m_voiceNetworks[line] = network;
    m_polyphony[line] = polyphony;
    SendText(VOS_SOFTSYNTH_KEY_VOICE_NETWORK, line, block, end);
}

bool KxSynthModel::SetLineVoiceNetwork(int32_t line, int32_t polyphony, const char* network)
{
    if (line < 0 || line >= kSynthLineCount)
        return false;
    KxString block;
    // The block has no <fxm>, so SetVoiceNetworkText clears the kept network and count of the
    // line.
    if (!network || !network[0])
        block.Format("<fxms l=\"%d\" p=\"%d\"></fxms>", line, polyphony);
    else
        block.Format("<fxms l=\"%d\" p=\"%d\">%s</fxms>", line, polyphony, network);
    SetVoiceNetworkText(block.GetText());
    return true;
}

bool KxSynthModel::SetLineEffects(int32_t line, const char* network)
{
    if (line < 0 || line >= kSynthLineCount)
        return false;
    m_lineEffects[line].Assign(network ? network : "");
    KxString block;
    block.Format("<effects><fxline line=\"%d\">%s</fxline></effects>", line, network ? network : "");
    SendText(VOS_SOFTSYNTH_KEY_EFFECTS, line, block.GetText(), block.GetLength());
    return true;
}

bool KxSynthModel::SetGlobalEffects(const char* network)
{
    m_globalEffects.Assign(network ? network : "");
    KxString block;
    block.Format("<effects>%s</effects>", network ? network : "");
    SendText(VOS_SOFTSYNTH_KEY_EFFECTS, -1, block.GetText(), block.GetLength());
    return true;
}

bool KxSynthModel::ReadEffects(const char* text)
{
    const int32_t end = Length(text);
    if (!SynthStartsNoCase(text, end, 0, "<effects"))
        return false;
    // Read into temporaries: a malformed block changes nothing.
    KxString lines[kSynthLineCount];
    KxString global;
    // The length of "<effects", so the search starts behind the tag name and any attributes are
    // skipped over.
    const int32_t body = 8;
    const int32_t e = SynthFindNoCase(text, end, body, "</effects>");
    if (e < 0)
        return false;
    // The first network in the text may be the global one or belong to the first line block; the
    // loop below settles which. A global network is therefore recognised only if it stands before
    // the line blocks, which is where BuildEffectsText puts it.
    int32_t g = SynthFindNoCase(text, end, body, "<fxm");
    int32_t gEnd = -1;
    if (g >= 0)
    {
        gEnd = SynthFindNoCase(text, end, g, "/fxm>");
        if (gEnd < 0 || gEnd > e)
            return false;
    }
    int32_t f = SynthFindNoCase(text, end, body, "<fxline");
    while (f >= 0)
    {
        if (f > e)
            return false;
        const int32_t close = SynthFindNoCase(text, end, f, "</fxline>");
        if (close < 0 || close > e)
            return false;
        const int32_t marker = SynthFindNoCase(text, end, f, "line=\"");
        if (marker < 0 || marker > close)
            return false;
        const int32_t line = SynthReadInt(text, end, marker + 6);
        if (line < 0 || line >= kSynthLineCount)
            return false;
        // The network must end before this line block does. An empty line block makes the search
        // run on into the next one, and the test on netEnd then refuses the whole text.
        const int32_t net = SynthFindNoCase(text, end, f, "<fxm");
        if (net < 0 || net > e)
            return false;
        const int32_t netEnd = SynthFindNoCase(text, end, net, "/fxm>");
        if (netEnd < 0 || netEnd > close)
            return false;
        lines[line].Assign(text + net, netEnd + 5 - net);
        // The first network turned out to belong to this line, so there is no global one. In
        // <effects><fxline line="2"><fxm></fxm></fxline></effects> both searches stop at the same
        // <fxm.
        if (net == g)
            g = -1;
        f = SynthFindNoCase(text, end, close + 9, "<fxline");
    }
    if (g >= 0)
        global.Assign(text + g, gEnd + 5 - g);
    m_effectsText.Assign(text, end);
    m_globalEffects = global;
    // Lines without a block are overwritten with empty text, so the new effects replace the old
    // ones completely.
    for (int32_t i = 0; i < kSynthLineCount; ++i)
        m_lineEffects[i] = lines[i];
    SendText(VOS_SOFTSYNTH_KEY_EFFECTS, -1, text, end);
    return true;
}

// Returns a reference to a member that the next call, ReadEffects or Clear overwrites, so a caller
// who needs the text longer has to copy it. Lines without effects are left out, since ReadEffects
// refuses an empty line block.
const KxString& KxSynthModel::BuildEffectsText()
{
    m_effectsText.Assign("<effects a=\"1\">");
    if (m_globalEffects.IsNotEmpty())
        m_effectsText.Append(m_globalEffects);
    for (int32_t line = 0; line < kSynthLineCount; ++line)
        if (m_lineEffects[line].IsNotEmpty())
            m_effectsText.AppendFormat("<fxline line=\"%d\">%s</fxline>", line, m_lineEffects[line].GetText());
    m_effectsText.Append("</effects>");
    return m_effectsText;
}

// Lines without a network are left out, and ReadVoiceNetworks empties the lines it does not find,
// so the text restores the same state. The returned member is rebuilt by the next call.
const KxString& KxSynthModel::BuildVoiceNetworksText()
{
    m_voiceNetworksText.Clear();
    for (int32_t line = 0; line < kSynthLineCount; ++line)
        if (m_voiceNetworks[line].IsNotEmpty())
            m_voiceNetworksText.AppendFormat("<fxms l=\"%d\" p=\"%d\">%s</fxms>", line, m_polyphony[line],
                                             m_voiceNetworks[line].GetText());
    return m_voiceNetworksText;
}

// Sends the text without keeping it, so neither the getters nor BuildEffectsText reflect it;
// ReadEffects is the call that does both.
bool KxSynthModel::SendEffectsText(const char* text)
{
    SendText(VOS_SOFTSYNTH_KEY_EFFECTS, -1, text, Length(text));
    return true;
}

const char* KxSynthModel::GetLineVoiceNetwork(int32_t line) const
{
    return m_voiceNetworks[line >= 0 && line < kSynthLineCount ? line : 0].GetText();
}

const char* KxSynthModel::GetLineEffects(int32_t line) const
{
    return m_lineEffects[line >= 0 && line < kSynthLineCount ? line : 0].GetText();
}

int32_t KxSynthModel::GetLinePolyphony(int32_t line) const
{
    return line >= 0 && line < kSynthLineCount ? m_polyphony[line] : 0;
}

bool KxSynthModel::LineHasEffects(int32_t line) const
{
    return line >= 0 && line < kSynthLineCount && !IsEmptyNetwork(m_lineEffects[line]);
}

bool KxSynthModel::HasGlobalEffects() const
{
    return !IsEmptyNetwork(m_globalEffects);
}

bool KxSynthModel::LineHasCustomVoiceNetwork(int32_t line) const
{
    if (line < 0 || line >= kSynthLineCount)
        return false;
    const KxString& text = m_voiceNetworks[line];
    return !IsEmptyNetwork(text) && text.StartsWith("<fxm><unit t=\"tg\"/></fxm>") != 0;
}

// Picks the kept text that a live setter replaces. Line -1 means the global effects and exists for
// effects only; any other line out of range gives null, and no text is stored.
KxString* KxSynthModel::Target(int32_t line, bool voice)
{
    if (line < 0 || line >= kSynthLineCount)
        return line == -1 && !voice ? &m_globalEffects : nullptr;
    return voice ? &m_voiceNetworks[line] : &m_lineEffects[line];
}

// A null text leaves the kept one alone, so only the module hears of the change; a given text
// replaces the whole network. The macro ends in its own semicolon, which is why its uses have
// none, and it expects a parameter called text.
#define KX_LIVE_TEXT(line, voice)                  \
    if (text)                                      \
        if (KxString* target = Target(line, voice)) \
            target->Assign(text);

// The record goes to the module as an opaque pointer and is not written into the kept text. For
// the change to be saved, the caller must also pass the full network text that contains it.
bool KxSynthModel::SetLineEffectsInputGain(int32_t line, const void* record, const char* text)
{
    KX_LIVE_TEXT(line, false)
    SendConnection(VOS_SOFTSYNTH_KEY_EFFECTS_INPUT, line, record);
    return true;
}

bool KxSynthModel::SetGlobalEffectsInputGain(const void* record, const char* text)
{
    KX_LIVE_TEXT(-1, false)
    SendConnection(VOS_SOFTSYNTH_KEY_EFFECTS_INPUT, -1, record);
    return true;
}

bool KxSynthModel::SetLineVoiceInputGain(int32_t line, const void* record, const char* text)
{
    KX_LIVE_TEXT(line, true)
    SendConnection(VOS_SOFTSYNTH_KEY_VOICE_INPUT, line, record);
    return true;
}

bool KxSynthModel::SetLineEffectsControllerScale(int32_t line, const void* record, const char* text)
{
    KX_LIVE_TEXT(line, false)
    SendConnection(VOS_SOFTSYNTH_KEY_EFFECTS_CONTROLLER, line, record);
    return true;
}

bool KxSynthModel::SetGlobalEffectsControllerScale(const void* record, const char* text)
{
    KX_LIVE_TEXT(-1, false)
    SendConnection(VOS_SOFTSYNTH_KEY_EFFECTS_CONTROLLER, -1, record);
    return true;
}

bool KxSynthModel::SetLineVoiceControllerScale(int32_t line, const void* record, const char* text)
{
    KX_LIVE_TEXT(line, true)
    SendConnection(VOS_SOFTSYNTH_KEY_VOICE_CONTROLLER, line, record);
    return true;
}

// Takes the change in two forms: parameters holds the new values of one unit for the module, text
// the complete network to keep.
bool KxSynthModel::SetLineEffectsUnitParameters(int32_t line, int32_t unit, const char* parameters, const char* text)
{
    KX_LIVE_TEXT(line, false)
    SendUnit(VOS_SOFTSYNTH_KEY_EFFECTS, line, unit, parameters);
    return true;
}

bool KxSynthModel::SetGlobalEffectsUnitParameters(int32_t unit, const char* parameters, const char* text)
{
    KX_LIVE_TEXT(-1, false)
    SendUnit(VOS_SOFTSYNTH_KEY_EFFECTS, -1, unit, parameters);
    return true;
}

// Shares its key with SetVoiceNetworkText but changes a single unit, and the kept voice count
// stays as it is.
bool KxSynthModel::SetLineVoiceUnitParameters(int32_t line, int32_t unit, const char* parameters, const char* text)
{
    KX_LIVE_TEXT(line, true)
    SendUnit(VOS_SOFTSYNTH_KEY_VOICE_NETWORK, line, unit, parameters);
    return true;
}
