/*
 * Loads a JSON mix into the mixer's state, all within the constructor. Parse feeds the text to the
 * JSON parser one character at a time, and each token comes back through Callback to OnEvent.
 * There the first letter of a key selects the mix, a track or a cell, and the integers and strings
 * that follow are read as pairs of id and value. Each pair is written to the state as soon as it
 * is complete, so a text that fails halfway leaves its earlier values in place. The constructor
 * then stops playback and rebuilds the cells in either case.
 */
#include "mixer/mix/Brevlin_JsonParser.h"

#include <cstring>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxJsonParser.h"
#include "base/KxSafePath.h"
#include "editor/rules/GemvaneRulePresets.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinMixText.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"

namespace
{
// The parser takes a plain function, so the object travels as the callbackContext that Parse sets
// to this.
int Callback(void* context, int32_t type, const KxJsonValue* value)
{
    return static_cast<Brevlin_JsonParser*>(context)->OnEvent(type, value);
}

// Low must not exceed high. Callers also use it as a range test: Clamp(v, 0, 2) == v holds only
// for 0, 1 and 2.
int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// The decimal number after a key's first letter, 0 when none; held to int range.
int32_t KeyNumber(const char* key)
{
    // n is at most INT32_MAX before each step, so the 64-bit product cannot overflow. "t12" gives
    // 12, "c" gives 0 and "c3x" gives 3. The key must hold at least its first letter, or key + 1
    // would lie past the terminator.
    int64_t n = 0;
    for (const char* p = key + 1; *p >= '0' && *p <= '9'; ++p)
    {
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX)
            return INT32_MAX;
    }
    return static_cast<int32_t>(n);
}

// Any value but these four falls back to 0.
int32_t PlayMode(int32_t v) { return v == 0 || v == 4 || v == 8 || v == 9 ? v : 0; }

// A rule preset index and the weights text it stands for (empty outside the list).
void SetPreset(int32_t kind, int32_t index, int32_t& flag, KxString& weights)
{
    // Flag 0 and 1 both leave the weights empty; 1 is also the flag set when a mix brings its own
    // weights text. That text must therefore come after the preset's pair, since a later preset
    // overwrites the weights.
    flag = index < 0 ? 0 : index;
    weights.Assign(flag > 1 ? GemvaneRulePresetValues(kind, flag) : "");
}

// An XML-decoded text within the limit, or false.
bool Decoded(const KxString& text, int32_t limit, KxString& out)
{
    // The limit is checked on the encoded text, where "&amp;" counts as five bytes. On false, out
    // is untouched, so the caller's earlier rule or name stays.
    if (text.GetLength() > limit)
        return false;
    out = text;
    XmlDecodeInPlace(out);
    return true;
}
}  // namespace

// Needs a state with both an app and a skin; without them it returns before anything is read or
// changed.
Brevlin_JsonParser::Brevlin_JsonParser(BrevlinMixerState* state, const char* sourcePath, const char* text,
                                       int32_t length, std::set<std::string>* missing, bool acceptMessage,
                                       bool askForMessage)
    : m_state(state), m_app(state ? state->app : nullptr), m_sourcePath(sourcePath), m_missing(missing),
      m_acceptMessage(acceptMessage), m_askForMessage(askForMessage), m_skin(state ? state->skin : nullptr)
{
    if (!m_app || !m_skin)
        return;
    m_trackCount = m_state->trackCount;
    // The skin holds the track cells as part of a larger grid, so track 2, cell 3 is looked up at
    // column m_firstTrackX + 3, row m_firstTrackY + 2.
    m_cellsPerTrack = m_skin->GetCellsPerTrack();
    m_firstTrackX = m_skin->GetFirstTrackCellX();
    m_firstTrackY = m_skin->GetFirstTrackCellY();
    // Set before Parse, because effect texts are restored while the text is still being read.
    m_app->SetMixVersion(3);
    Parse(text, length);
    // Whatever the text held: the tempo's derived values follow the tempo
    // (the bar length is worked out from it where it is used), the mix stops
    // and every cell is rebuilt, then the missing content is listed.
    m_app->StopPlayback(true);
    m_app->ApplyAllCells();
    m_app->ScanMissingPaks(m_loaded, m_missing);
}

void Brevlin_JsonParser::Parse(const char* text, int32_t length)
{
    // A mix over the limit is refused whole.
    if (!text || length < 0 || length > kBrevlinMaxMixFileBytes)
        return;
    KxJsonConfig config;
    KxJsonInitConfig(&config);
    config.callback = &Callback;
    config.callbackContext = this;
    config.depth = kBrevlinMixJsonDepth;
    config.allowComments = 1;
    config.handleFloatsManually = 0;
    KxJsonParser* parser = KxJsonParserNew(&config);
    if (!parser)
        return;
    bool ok = true;
    unsigned char last = 0;
    // The text ends at length or at its first NUL, whichever comes first. The last character taken
    // is remembered for the cut number check below.
    for (int32_t i = 0; i < length && text[i] != 0; ++i)
    {
        last = static_cast<unsigned char>(text[i]);
        if (!KxJsonParserChar(parser, last))
        {
            ok = false;
            break;
        }
    }
    // A number is reported at its delimiter: a text cut in a number gets one,
    // so it keeps the value it was cut after (and then fails the check; a
    // mix never ends in a number).
    if (ok && std::strchr("0123456789.eE+-", last) && last)
        ok = KxJsonParserChar(parser, ',') != 0;
    // Success needs every character accepted and the document closed. A text cut after "g":[0,120
    // still sets the tempo from 120, but fails here because its array is open.
    m_succeeded = ok && KxJsonParserDone(parser) == 1;
    KxJsonParserDelete(parser);
}

// A small state machine: keys choose m_level and the target, then integers and strings alternate
// between id and value through m_idExpected. It returns 1 for every event, so unknown keys and
// unusable values are passed over.
int Brevlin_JsonParser::OnEvent(int32_t type, const KxJsonValue* value)
{
    switch (type)
    {
    case KX_JSON_T_ARRAY_BEGIN:
    case KX_JSON_T_OBJECT_BEGIN:
        ++m_nesting;
        break;
    case KX_JSON_T_ARRAY_END:
    case KX_JSON_T_OBJECT_END:
        if (m_nesting > 0)
            --m_nesting;
        break;
    case KX_JSON_T_KEY:
    {
        const char* key = value && value->text ? value->text : "";
        switch (key[0])
        {
        case 'c':
            // The track comes from the "t" key before it and is not changed here, so all cells of
            // one track block share it: "t2" then "c3" addresses cell 3 of track 2.
            m_cell = KeyNumber(key);
            m_cellInfo = nullptr;
            // Only inside a track block of the grid (a "g" or unknown key, or a
            // track outside the grid, left m_track at -1).
            if (m_track >= 0 && m_track < m_trackCount && m_cell < m_cellsPerTrack)
                m_cellInfo = m_skin->GetCell(m_firstTrackX + m_cell, m_firstTrackY + m_track);
            // A mix that gives no id 1 for this cell thus leaves it in mode 0. The other fields
            // keep what they held until a pair sets them.
            if (m_cellInfo)
                m_cellInfo->vars.cellMode = 0;
            // Level::Cell is set only with a cell found, which is why the cell setters use
            // m_cellInfo without a check. At Level::None pairs are still counted off but dropped.
            m_level = m_cellInfo ? Level::Cell : Level::None;
            m_inBlock = true;
            // A new block starts with an id, even when the block before it ended on an id without
            // a value.
            m_idExpected = true;
            break;
        case 'g':
            // Clearing the track keeps a "c" key that follows without a new "t" from writing into
            // the last track.
            m_track = -1;
            m_cell = -1;
            m_cellInfo = nullptr;
            m_level = Level::Mix;
            m_inBlock = true;
            m_idExpected = true;
            break;
        case 't':
            m_track = KeyNumber(key);
            m_cell = -1;
            m_cellInfo = nullptr;
            m_level = m_track < m_trackCount ? Level::Track : Level::None;
            if (m_level == Level::None)
                m_track = -1;
            m_inBlock = true;
            m_idExpected = true;
            break;
        // Unlike the other keys, this one leaves the level, the track and the pairing as they
        // were.
        case 'm':
            m_inBlock = true;
            break;
        default:
            m_track = -1;
            m_cell = -1;
            m_cellInfo = nullptr;
            m_level = Level::None;
            break;
        }
        break;
    }
    case KX_JSON_T_INTEGER:
        if (!m_inBlock)
            break;
        // After a "g" key, the integers 0, 120, 9, 1 make two pairs: id 0 gets 120 as the tempo,
        // and id 9 gets 1, which switches global harmony on.
        if (m_idExpected)
        {
            m_id = value->integer;
            m_idExpected = false;
        }
        else
        {
            // An id of -1 uses up its value without storing it, so the pairs behind it stay in
            // step.
            if (m_id != -1)
                SetIntValue(value->integer);
            m_idExpected = true;
        }
        break;
    case KX_JSON_T_STRING:
        // A string cannot be an id, so one that arrives where an id is due is ignored and the next
        // integer is still taken as the id.
        if (!m_inBlock || m_idExpected)
            break;
        if (m_id != -1)
            SetTextValue(value->text ? value->text : "", value->length);
        m_idExpected = true;
        break;
    default:  // floats, true, false, null: neither an id nor a value
        break;
    }
    return 1;
}

void Brevlin_JsonParser::SetIntValue(int32_t value)
{
    switch (m_level)
    {
    case Level::Mix: SetMixInt(value); break;
    case Level::Track: SetTrackInt(value); break;
    case Level::Cell: SetCellInt(value); break;
    case Level::None: break;
    }
}

void Brevlin_JsonParser::SetTextValue(const char* text, int32_t length)
{
    if (length < 0)
        return;
    const KxString value(text, length);
    switch (m_level)
    {
    case Level::Mix: SetMixText(value); break;
    case Level::Track: SetTrackText(value); break;
    case Level::Cell: SetCellText(value); break;
    case Level::None: break;
    }
}

void Brevlin_JsonParser::SetCellInt(int32_t value)
{
    CellVariableData& d = m_cellInfo->vars;
    switch (m_id)
    {
    // A value outside the range becomes 0, not the nearest bound: 5 gives mode 0 rather than 2.
    // The repeat and length fields below are clamped to the bound instead.
    case 1: d.cellMode = Clamp(value, 0, 2) == value ? value : 0; break;
    case 2: d.startPosition = value < 0 ? 0 : value; break;
    case 3: d.recordingOption = value == 1 ? 1 : 0; break;
    case 5: d.repeatBase = Clamp(value, 0, kBrevlinMaxRepeat); break;
    case 6: d.lengthBars = Clamp(value, 0, kBrevlinMaxCellBars); break;
    case 7: d.value7 = value; break;
    case 8: d.value8 = value; break;
    case 9: d.repeatRange = Clamp(value, -kBrevlinMaxRepeat, kBrevlinMaxRepeat); break;
    case 10: d.lengthRangeBars = Clamp(value, 0, kBrevlinMaxCellBars); break;
    case 11: d.rule.harmonizeWithOthers = value > 0; break;
    case 12: d.rule.othersHarmonizeWithMe = value > 0; break;
    // Ids 13 and 15 name a preset, while 14 and 16 carry the weights as text and arrive in
    // SetCellText; whichever comes later in the mix wins.
    case 13: SetPreset(VosAppBrevlin::kScaleRule, value, d.rule.scaleRuleOn, d.rule.scaleRule); break;
    case 15: SetPreset(VosAppBrevlin::kHarmonyRule, value, d.rule.harmonyRuleOn, d.rule.harmonyRule); break;
    case 17: d.rule.pitchOffset = Clamp(value, -kBrevlinMaxSemitones, kBrevlinMaxSemitones); break;
    case 18: d.rule.root = Clamp(value, -kBrevlinMaxSemitones, kBrevlinMaxSemitones); break;
    default: break;  // 4 is reserved
    }
}

void Brevlin_JsonParser::SetTrackInt(int32_t value)
{
    BrevlinMixerState& s = *m_state;
    const int32_t t = m_track;
    switch (m_id)
    {
    case 0: m_app->SetTrackVolume(t, Clamp(value, 0, 127)); break;
    case 1: s.pan[t] = Clamp(value, 0, 127); break;
    case 2: s.playMode[t] = PlayMode(value); break;
    case 3: s.muteSolo[t] = Clamp(value, 0, 3) == value ? value : 0; break;
    case 4: s.muteSoloStored[t] = Clamp(value, 0, 3) == value ? value : 0; break;
    case 5: m_app->SetTrackLockedCell(t, value); break;
    // Effect slot 0 is the main mix, written by id 8 in SetMixInt, so track t uses slot t + 1. The
    // array may be absent.
    case 7: if (s.fxBypass) s.fxBypass[t + 1] = value != 0 ? 1 : 0; break;
    default: break;
    }
}

void Brevlin_JsonParser::SetMixInt(int32_t value)
{
    BrevlinMixerState& s = *m_state;
    BrevlinVisualSettings& visual = m_app->GetVisualSettings();
    switch (m_id)
    {
    case 0:
    {
        const int32_t tempo = Clamp(value, kBrevlinMinMixTempo, kBrevlinMaxMixTempo);
        if (tempo != s.tempo.GetBpm())
            s.tempo.SetBpm(tempo);
        break;
    }
    case 3: s.muteSoloMode = value == 2 ? 2 : 3; break;
    case 4: s.muteSoloStoredFlag = value != 0; break;
    case 5:
        // A column outside the grid is ignored, and the locked column stays as it was.
        if (value >= 0 && value < m_cellsPerTrack)
            s.lockedColumn = value;
        break;
    case 8: if (s.fxBypass) s.fxBypass[0] = value != 0 ? 1 : 0; break;
    case 9: m_app->SetGlobalHarmony(value > 0); break;
    case 14: m_app->SetStrict(value > 0); break;
    case 10: SetPreset(VosAppBrevlin::kScaleRule, value, m_app->m_mixScaleRuleOn, m_app->m_mixScaleRule); break;
    case 12: SetPreset(VosAppBrevlin::kHarmonyRule, value, m_app->m_mixHarmonyRuleOn, m_app->m_mixHarmonyRule); break;
    // The id less 16 is the index: 16 sets values[0], 18 sets values[2] and 22 sets values[6]. Any
    // positive number counts as on.
    case 16: case 18: case 19: case 20: case 21: case 22: visual.values[m_id - 16] = value > 0 ? 1 : 0; break;
    // Here only 0 and 1 are taken as they are; 5 gives 0, where the ids above would give 1.
    case 17: visual.values[1] = value == 0 || value == 1 ? value : 0; break;
    default: break;
    }
}

void Brevlin_JsonParser::SetCellText(const KxString& text)
{
    CellVariableData& d = m_cellInfo->vars;
    KxContext* app = m_state->vos ? m_state->vos->GetAppContext() : nullptr;
    switch (m_id)
    {
    case 0:
        // A path the loader may not open is kept, unplayed, and named in the load alert.
        if (BrevlinKeepsContentPath(app, text.GetText()))
        {
            d.content = text;
            // Records cell and track for the ScanMissingPaks call at the end of the constructor.
            // An empty path is kept too, so it is listed as well.
            m_loaded.emplace_back(m_cell, m_track);
        }
        else
        {
            // A refused path empties the cell, so content from before the load does not stay under
            // the new settings.
            d.content.Clear();
        }
        break;
    case 14:
        if (Decoded(text, kBrevlinMaxFxTextBytes, d.rule.scaleRule))
            d.rule.scaleRuleOn = 1;
        break;
    case 16:
        if (Decoded(text, kBrevlinMaxFxTextBytes, d.rule.harmonyRule))
            d.rule.harmonyRuleOn = 1;
        break;
    case 19:
    case 20:
        if (text.GetLength() <= kBrevlinMaxEmbeddedTextBytes)
        {
            // Ids 19, 20 and 21 fill texts 0, 1 and 2. A text over the limit is dropped whole and
            // its switch is left alone.
            const int i = m_id - 19;
            d.optionalText[i] = text;
            m_app->RestoreFxText(d.optionalText[i], false);
            d.optionalOn[i] = true;
        }
        break;
    case 21:
        if (text.GetLength() <= kBrevlinMaxEmbeddedTextBytes)
        {
            d.optionalText[2] = text;
            // This is a composer document, not an effect text: turning its single quotes into
            // double quotes, as for version 3 effects, would change its content.
            DecodeEmbeddedDocument(d.optionalText[2]);
            d.optionalOn[2] = true;
        }
        break;
    default: break;
    }
}

void Brevlin_JsonParser::SetTrackText(const KxString& text)
{
    if (m_id != 6)
        return;
    // Restoring works in place and the argument is const, hence the copy. The text must be stored
    // before the rebuild, which is given only the slot number.
    KxString fx(text);
    m_app->RestoreFxText(fx, false);
    m_app->SetFxCellText(m_app->GetTrackFxCell(m_track), fx.GetText());
    m_app->RebuildEffectSlot(m_track + 1, true);
}

void Brevlin_JsonParser::SetMixText(const KxString& text)
{
    BrevlinVisualSettings& visual = m_app->GetVisualSettings();
    switch (m_id)
    {
    case 1:
        // A name that is too long is ignored rather than cut, and the earlier name stays.
        if (text.GetLength() <= kBrevlinMaxNameBytes)
            m_state->rootName->Assign(text.GetText());
        break;
    case 2:
    {
        // The path a later save and the pak selection use: a pak folder and
        // a file name in the paks folder only; anything else keeps the path
        // the mixer had.
        if (!BrevlinIsStoredMixPath(text.GetText()))
            break;
        m_app->m_mixPathFromMix = true;
        m_state->mixPath->Assign(text.GetText());
        KxContext* app = m_state->vos ? m_state->vos->GetAppContext() : nullptr;
        // When the mix was read from an archive entry and names a different path for itself, the
        // entry's own path wins.
        if (app && m_sourcePath.IsNotEmpty() && !m_sourcePath.Equals(text) &&
            app->GetFileSystem()->HasArchiveEntry(m_sourcePath.GetText()))
            m_state->mixPath->Assign(m_sourcePath.GetText());
        break;
    }
    case 7:
    {
        KxString fx(text);
        m_app->RestoreFxText(fx, false);
        m_app->SetFxCellText(m_app->GetMainFxCell(), fx.GetText());
        m_app->RebuildEffectSlot(0, true);
        break;
    }
    case 11:
        if (Decoded(text, kBrevlinMaxFxTextBytes, m_app->m_mixScaleRule))
            m_app->m_mixScaleRuleOn = 1;
        break;
    case 13:
        if (Decoded(text, kBrevlinMaxFxTextBytes, m_app->m_mixHarmonyRule))
            m_app->m_mixHarmonyRuleOn = 1;
        break;
    case 15:
    {
        KxString message;
        if (!m_acceptMessage || !Decoded(text, kBrevlinMaxFxTextBytes, message))
            break;
        KxString cut;
        // The cut comes after decoding, so it cannot split an entity such as "&amp;" and it counts
        // the characters of the plain message.
        cut.AssignChars(message.GetText(), kBrevlinMaxMessageChars);
        // Only one of the two places holds the message: it waits in m_pendingMessage when the user
        // is to be asked, else it goes straight into the visual settings. The other is cleared, so
        // no older message remains there.
        if (m_askForMessage)
        {
            visual.custom.Clear();
            m_app->m_pendingMessage = cut;
        }
        else
        {
            m_app->m_pendingMessage.Clear();
            visual.custom = cut;
        }
        break;
    }
    case 23:
    {
        KxString name;
        if (Decoded(text, kBrevlinMaxNameBytes, name))
            visual.visualiser = name;
        break;
    }
    case 24:
    {
        KxString name;
        // "Circle" is stored as "Rain"; other names are kept as read, without a check against a
        // list.
        if (Decoded(text, kBrevlinMaxNameBytes, name))
            visual.particles = name.Equals("Circle") ? KxString("Rain") : name;
        break;
    }
    default: break;
    }
}
