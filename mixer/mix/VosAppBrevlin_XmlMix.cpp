// The older XML mix form, read only: a marker scanner over element spans
// (version, global, repeated track spans with their cell spans) whose
// attributes are read from each span's start tag. Message thread.
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/KxUtf8.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinMixText.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"

namespace
{
// A span of the text: [begin, end).
struct Span
{
    size_t begin = std::string::npos;
    size_t end = std::string::npos;
    bool Found() const { return begin != std::string::npos; }
};

// The first element span from `from` within [0, limit): the start marker
// (followed by a character that cannot continue a name) up to and with the end marker.
Span FindSpan(const std::string& text, size_t from, size_t limit, const char* start, const char* endMarker)
{
    Span span;
    const size_t n = std::strlen(start);
    for (size_t at = text.find(start, from); at != std::string::npos && at < limit; at = text.find(start, at + 1))
    {
        const char next = at + n < text.size() ? text[at + n] : '\0';
        if (std::isalnum(static_cast<unsigned char>(next)) || next == '_')
            continue;
        const size_t close = text.find(endMarker, at + n);
        span.begin = at;
        span.end = close == std::string::npos || close >= limit ? limit : close + std::strlen(endMarker);
        return span;
    }
    return span;
}

// The start tag of a span: up to its first ">" outside double quotes.
std::string StartTag(const std::string& text, const Span& span)
{
    bool quoted = false;
    for (size_t i = span.begin; i < span.end; ++i)
    {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '>' && !quoted)
            return text.substr(span.begin, i - span.begin);
    }
    return text.substr(span.begin, span.end - span.begin);
}

// The text of name="..." in a start tag (the name after white space).
bool Attribute(const std::string& tag, const char* name, std::string& value)
{
    const std::string key = std::string(name) + "=\"";
    for (size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1))
    {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])))
            continue;
        const size_t first = at + key.size();
        const size_t close = tag.find('"', first);
        value = tag.substr(first, close == std::string::npos ? std::string::npos : close - first);
        return true;
    }
    return false;
}

// Leading digits with an optional sign, 0 when none, held to the int range.
int32_t ToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if ((n = n * 10 + (text[i] - '0')) > int64_t(INT32_MAX) + 1)
            break;
    n = negative ? -n : n;
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

bool IntAttribute(const std::string& tag, const char* name, int32_t& value)
{
    std::string text;
    if (!Attribute(tag, name, text))
        return false;
    value = ToInt(text);
    return true;
}

int32_t XmlMixClamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// The root element's start tag, "<Brevlin" in any case followed by a character
// that cannot continue a name.
bool HasRootElement(const std::string& text)
{
    static const char kRoot[] = "<brevlin";
    const size_t n = sizeof kRoot - 1;
    for (size_t at = text.find('<'); at != std::string::npos && at + n <= text.size(); at = text.find('<', at + 1))
    {
        if (strncasecmp(text.c_str() + at, kRoot, n) != 0)
            continue;
        const char next = at + n < text.size() ? text[at + n] : '\0';
        if (!std::isalnum(static_cast<unsigned char>(next)) && next != '_')
            return true;
    }
    return false;
}
}  // namespace

bool BrevlinIsXmlMixText(const char* data, int32_t length)
{
    if (!data || length <= 0)
        return false;
    size_t n = static_cast<size_t>(length);
    // A writer of C strings may have stored the terminator.
    if (data[n - 1] == '\0')
        --n;
    // Text as XML has it: no NUL or other control character but tab and line
    // breaks. The markup is ASCII; only a quoted value (a file name) may
    // hold bytes of another encoding than UTF-8.
    bool quoted = false;
    for (size_t i = 0; i < n;)
    {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c < 0x80)
        {
            if (c == '"')
                quoted = !quoted;
            ++i;
            continue;
        }
        const int step = KxUtf8CharLength(data + i);
        if (i + static_cast<size_t>(step) <= n &&
            KxUtf8IsLegal(reinterpret_cast<const uint8_t*>(data + i), step))
            i += static_cast<size_t>(step);
        else if (quoted)
            ++i;
        else
            return false;
    }
    // The form's own marks: its root element, or a span that carries a mix.
    const std::string text(data, n);
    return HasRootElement(text) || FindSpan(text, 0, n, "<global", "</global>").Found() ||
           FindSpan(text, 0, n, "<track", "</track>").Found();
}

bool VosAppBrevlin::ReadXmlMix(const char* sourcePath, const char* data, int32_t length,
                               std::set<std::string>* missing)
{
    (void)sourcePath;
    // This form reports no missing paks, only content it will not open.
    BrevlinMixerState& s = m_state;
    if (!data || length < 0 || length > kBrevlinMaxMixFileBytes || !s.skin)
        return false;
    const std::string text(data, strnlen(data, static_cast<size_t>(length)));
    const int32_t cells = s.skin->GetCellsPerTrack();
    int32_t value = 0;
    std::string attribute;

    // 1. The version.
    m_mixVersion = 0;
    const Span version = FindSpan(text, 0, text.size(), "<version", "</version>");
    if (version.Found() && IntAttribute(StartTag(text, version), "value", value))
        m_mixVersion = value;

    // Sets an FX cell from an fx attribute; false when the text cannot be set.
    auto readFx = [&](const std::string& tag, mm_cellinfo* cell, int32_t slot) {
        if (s.fxBypass)
            s.fxBypass[slot] = 0;
        if (!Attribute(tag, "fx", attribute))
            return true;
        if (attribute.size() > static_cast<size_t>(kBrevlinMaxFxTextBytes))
            return false;
        KxString fx(attribute.c_str());
        RestoreFxText(fx, false);
        if (!SetFxCellText(cell, fx.GetText()))
            return false;
        if (IntAttribute(tag, "fxd", value) && s.fxBypass)
            s.fxBypass[slot] = value != 0 ? 1 : 0;
        RebuildEffectSlot(slot, true);
        return true;
    };

    // 2. The global span.
    const Span global = FindSpan(text, 0, text.size(), "<global", "</global>");
    if (global.Found())
    {
        const std::string tag = StartTag(text, global);
        if (IntAttribute(tag, "msmt", value))
            s.muteSoloMode = value == 2 ? 2 : 3;
        if (IntAttribute(tag, "msss", value))
            s.muteSoloStoredFlag = value != 0;
        s.tempo.SetBeatsPerBar(4);
        s.tempo.SetBeatUnit(4);
        if (IntAttribute(tag, "tstop", value))
            s.tempo.SetBeatsPerBar(XmlMixClamp(value, 1, kBrevlinMaxBeatsPerBar));
        if (IntAttribute(tag, "tsbottom", value))
            s.tempo.SetBeatUnit(value == 2 || value == 4 || value == 8 || value == 16 ? value : 4);
        if (IntAttribute(tag, "tempo", value))
        {
            const int32_t tempo = XmlMixClamp(value, kBrevlinMinMixTempo, kBrevlinMaxMixTempo);
            if (tempo != s.tempo.GetBpm())
                s.tempo.SetBpm(tempo);
        }
        if (Attribute(tag, "root", attribute) && attribute.size() <= static_cast<size_t>(kBrevlinMaxNameBytes))
            m_rootName.Assign(attribute.c_str());
        if (IntAttribute(tag, "lock", value) && value >= 0 && value < cells)
            s.lockedColumn = value;
        if (!readFx(tag, GetMainFxCell(), 0))
            return false;
    }

    // 3. The track spans, each with its cell spans.
    size_t at = 0;
    for (int32_t spans = 0; spans < kBrevlinMaxXmlMixSpans; ++spans)
    {
        const Span track = FindSpan(text, at, text.size(), "<track", "</track>");
        if (!track.Found())
            break;
        at = track.end;
        const std::string tag = StartTag(text, track);
        int32_t t = 0;
        IntAttribute(tag, "id", t);
        if (t < 0 || t >= s.trackCount)
            continue;
        int32_t volume = 127;
        if (IntAttribute(tag, "midivol", value))
            volume = value;
        else if (IntAttribute(tag, "volume", value))
            volume = MidiValueFromGain(value);
        SetTrackVolume(t, XmlMixClamp(volume, 0, 127));
        s.pan[t] = IntAttribute(tag, "pan", value) ? XmlMixClamp(value, 0, 127) : 64;
        if (IntAttribute(tag, "rule", value))
            s.playMode[t] = value == 0 || value == 4 || value == 8 || value == 9 ? value : 0;
        if (IntAttribute(tag, "mutesolo", value))
            s.muteSolo[t] = value >= 0 && value <= 3 ? value : 0;
        if (IntAttribute(tag, "mutesolosaved", value))
            s.muteSoloStored[t] = value >= 0 && value <= 3 ? value : 0;
        if (IntAttribute(tag, "celllock", value))
            SetTrackLockedCell(t, value);
        if (!readFx(tag, GetTrackFxCell(t), t + 1))
            return false;
        // Cells inside the track span, after its start tag.
        size_t cellAt = track.begin + tag.size();
        for (; spans < kBrevlinMaxXmlMixSpans; ++spans)
        {
            const Span cellSpan = FindSpan(text, cellAt, track.end, "<cell", "</cell>");
            if (!cellSpan.Found())
                break;
            cellAt = cellSpan.end;
            const std::string cellTag = StartTag(text, cellSpan);
            int32_t c = 0;
            IntAttribute(cellTag, "id", c);
            mm_cellinfo* cell = GetTrackCell(t, c);
            if (!cell)
                continue;
            CellVariableData& d = cell->vars;
            d.cellMode = 0;
            // A path the loader may not open is kept, unplayed, and named in the load alert.
            if (Attribute(cellTag, "file", attribute) && !attribute.empty())
            {
                KxContext* context = s.vos ? s.vos->GetAppContext() : GetContext();
                d.content.Assign(BrevlinKeepsContentPath(context, attribute.c_str()) ? attribute.c_str() : "");
                if (missing && d.content.IsNotEmpty() && !BrevlinIsAllowedContentPath(context, attribute.c_str()))
                    missing->insert(BrevlinRefusedContentLine(attribute.c_str()));
            }
            if (IntAttribute(cellTag, "type", value))
                d.cellMode = value >= 0 && value <= 2 ? value : 0;
            if (IntAttribute(cellTag, "sskip", value))
                d.startPosition = value < 0 ? 0 : value;
            if (IntAttribute(cellTag, "mrl2", value))
                d.recordingOption = value == 1 ? 1 : 0;
        }
    }

    // 4. The tempo's derived values follow it where used; stop, rebuild.
    StopPlayback(true);
    ApplyAllCells();
    return true;
}
