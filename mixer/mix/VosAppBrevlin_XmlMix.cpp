// The older XML mix form, read only: a marker scanner over element spans
// (version, global, repeated track spans with their cell spans) whose
// attributes are read from each span's start tag. The same scan tells
// whether a text is such a mix, and whether it ends inside one. Message thread.
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <vector>

#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinMixText.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"

namespace
{
// A span of the text: [begin, end), closed when its end marker or a
// self-closing start tag ends it inside the limit.
struct Span
{
    size_t begin = std::string::npos;
    size_t end = std::string::npos;
    bool closed = false;
    bool Found() const { return begin != std::string::npos; }
};

// The index of the ">" that ends the start tag at `at`, outside double
// quotes; npos when the limit comes first.
size_t StartTagEnd(const std::string& text, size_t at, size_t limit)
{
    bool quoted = false;
    for (size_t i = at; i < limit && i < text.size(); ++i)
    {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '>' && !quoted)
            return i;
    }
    return std::string::npos;
}

// The first element span from `from` within [0, limit): the start marker
// (followed by a character that cannot continue a name) up to and with the
// end marker, or the start tag alone when it closes itself ("/>").
Span FindSpan(const std::string& text, size_t from, size_t limit, const char* start, const char* endMarker)
{
    Span span;
    const size_t n = std::strlen(start);
    const size_t m = std::strlen(endMarker);
    for (size_t at = text.find(start, from); at != std::string::npos && at < limit; at = text.find(start, at + 1))
    {
        const char next = at + n < text.size() ? text[at + n] : '\0';
        if (std::isalnum(static_cast<unsigned char>(next)) || next == '_')
            continue;
        span.begin = at;
        const size_t tagEnd = StartTagEnd(text, at, limit);
        if (tagEnd != std::string::npos && text[tagEnd - 1] == '/')
        {
            span.end = tagEnd + 1;
            span.closed = true;
            return span;
        }
        const size_t close = text.find(endMarker, at + n);
        span.closed = close != std::string::npos && close + m <= limit;
        span.end = span.closed ? close + m : limit;
        return span;
    }
    return span;
}

// The start tag of a span: up to its first ">" outside double quotes, or the
// whole span when the text ends inside the tag (`complete` false).
std::string StartTag(const std::string& text, const Span& span, bool* complete = nullptr)
{
    const size_t end = StartTagEnd(text, span.begin, span.end);
    if (complete)
        *complete = end != std::string::npos;
    return text.substr(span.begin, (end == std::string::npos ? span.end : end) - span.begin);
}

// The text of name="..." in a start tag (the name after white space). A value
// the text ends inside is no value.
bool Attribute(const std::string& tag, const char* name, std::string& value)
{
    const std::string key = std::string(name) + "=\"";
    for (size_t at = tag.find(key); at != std::string::npos; at = tag.find(key, at + 1))
    {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])))
            continue;
        const size_t first = at + key.size();
        const size_t close = tag.find('"', first);
        if (close == std::string::npos)
            return false;
        value = tag.substr(first, close - first);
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

// Whether a start tag carries a value of the form: one of its number
// attributes holding a number, or one of its text attributes not empty.
bool HasSetting(const std::string& tag, std::initializer_list<const char*> numbers,
                std::initializer_list<const char*> texts)
{
    std::string value;
    for (const char* name : numbers)
    {
        if (!Attribute(tag, name, value))
            continue;
        size_t i = value.find_first_not_of(" \t\r\n");
        if (i != std::string::npos && (value[i] == '-' || value[i] == '+'))
            ++i;
        if (i < value.size() && value[i] >= '0' && value[i] <= '9')
            return true;
    }
    for (const char* name : texts)
        if (Attribute(tag, name, value) && !value.empty())
            return true;
    return false;
}

// Where the root element "<Brevlin" (any case, followed by a character that
// cannot continue a name) starts; npos without one.
size_t FindRootElement(const std::string& text)
{
    static const char kRoot[] = "<brevlin";
    const size_t n = sizeof kRoot - 1;
    for (size_t at = text.find('<'); at != std::string::npos && at + n <= text.size(); at = text.find('<', at + 1))
    {
        if (strncasecmp(text.c_str() + at, kRoot, n) != 0)
            continue;
        const char next = at + n < text.size() ? text[at + n] : '\0';
        if (!std::isalnum(static_cast<unsigned char>(next)) && next != '_')
            return at;
    }
    return std::string::npos;
}

// What the reader takes from a text: the start tags of the spans it reads
// and how the text holds them.
struct XmlMixTrack
{
    std::string tag;
    std::vector<std::string> cells;
};

struct XmlMixParse
{
    std::string version;  // the version span's start tag, empty without one
    bool hasGlobal = false;
    std::string global;
    std::vector<XmlMixTrack> tracks;
    // A track, cell or global setting of the form.
    bool settings = false;
    // The root element opens, and closes after it.
    bool rootOpens = false;
    bool rootCloses = false;
    // The text ends inside a span or a start tag that the reader reads.
    bool cut = false;
};

// The text up to its first zero byte, as the older form was always read.
std::string XmlMixText(const char* data, int32_t length)
{
    if (!data || length <= 0)
        return std::string();
    return std::string(data, strnlen(data, static_cast<size_t>(length)));
}

XmlMixParse ParseXmlMix(const std::string& text)
{
    XmlMixParse parse;
    bool complete = true;
    const auto tagOf = [&](const Span& span) {
        std::string tag = StartTag(text, span, &complete);
        if (!complete || !span.closed)
            parse.cut = true;
        return tag;
    };

    const size_t root = FindRootElement(text);
    if (root != std::string::npos)
    {
        parse.rootOpens = true;
        const size_t rootEnd = StartTagEnd(text, root, text.size());
        parse.rootCloses = rootEnd != std::string::npos &&
                           (text[rootEnd - 1] == '/' || strcasestr(text.c_str() + rootEnd, "</brevlin>") != nullptr);
    }

    const Span version = FindSpan(text, 0, text.size(), "<version", "</version>");
    if (version.Found())
        parse.version = tagOf(version);

    const Span global = FindSpan(text, 0, text.size(), "<global", "</global>");
    if (global.Found())
    {
        parse.hasGlobal = true;
        parse.global = tagOf(global);
        parse.settings |= HasSetting(parse.global, {"msmt", "msss", "tstop", "tsbottom", "tempo", "lock", "fxd"},
                                     {"root", "fx"});
    }

    size_t at = 0;
    for (int32_t spans = 0; spans < kBrevlinMaxXmlMixSpans; ++spans)
    {
        const Span track = FindSpan(text, at, text.size(), "<track", "</track>");
        if (!track.Found())
            break;
        at = track.end;
        XmlMixTrack read;
        read.tag = tagOf(track);
        parse.settings |= HasSetting(
            read.tag, {"id", "midivol", "volume", "pan", "rule", "mutesolo", "mutesolosaved", "celllock", "fxd"}, {"fx"});
        // Cells inside the track span, after its start tag.
        size_t cellAt = track.begin + read.tag.size();
        for (; spans < kBrevlinMaxXmlMixSpans; ++spans)
        {
            const Span cell = FindSpan(text, cellAt, track.end, "<cell", "</cell>");
            if (!cell.Found())
                break;
            cellAt = cell.end;
            read.cells.push_back(tagOf(cell));
            parse.settings |= HasSetting(read.cells.back(), {"id", "type", "sskip", "mrl2"}, {"file"});
        }
        parse.tracks.push_back(std::move(read));
    }
    return parse;
}
}  // namespace

BrevlinXmlMixRead BrevlinReadsAsXmlMix(const char* data, int32_t length)
{
    if (!data || length <= 0 || length > kBrevlinMaxMixFileBytes)
        return BrevlinXmlMixRead::kNoMix;
    const XmlMixParse parse = ParseXmlMix(XmlMixText(data, length));
    if (!parse.settings && !parse.rootCloses)
        return BrevlinXmlMixRead::kNoMix;
    return parse.cut || (parse.rootOpens && !parse.rootCloses) ? BrevlinXmlMixRead::kPartial
                                                                : BrevlinXmlMixRead::kWhole;
}

bool VosAppBrevlin::ReadXmlMix(const char* sourcePath, const char* data, int32_t length,
                               std::set<std::string>* missing)
{
    (void)sourcePath;
    // This form reports no missing paks, only content it will not open.
    BrevlinMixerState& s = m_state;
    if (!data || length < 0 || length > kBrevlinMaxMixFileBytes || !s.skin)
        return false;
    const XmlMixParse parse = ParseXmlMix(XmlMixText(data, length));
    const int32_t cells = s.skin->GetCellsPerTrack();
    int32_t value = 0;
    std::string attribute;

    // 1. The version.
    m_mixVersion = 0;
    if (IntAttribute(parse.version, "value", value))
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
    if (parse.hasGlobal)
    {
        const std::string& tag = parse.global;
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
    for (const XmlMixTrack& track : parse.tracks)
    {
        const std::string& tag = track.tag;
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
        for (const std::string& cellTag : track.cells)
        {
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
