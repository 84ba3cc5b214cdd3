// The older XML mix form, read only: a marker scanner over element spans
// (version, global, repeated track spans with their cell spans) whose
// attributes are read from each span's start tag. One forward walk over the
// text reads it, and the same walk tells whether it is such a mix and whether
// it ends inside one: every byte is looked at a bounded number of times,
// whatever quotes and markers a shared text holds. Message thread.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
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

// The ">" that ends a start tag: the first at or after the tag's "<" with an
// even count of double quotes between them. Asked in text order, each quote
// parity keeps its next answer, so a text with an odd quote in every tag is
// walked once, not once per tag. Asked out of order, it starts again.
class TagEnds
{
public:
    explicit TagEnds(const std::string& text) : m_text(text) {}

    // The index of the ">" ending the start tag at `at`; npos when the limit
    // (or the text's end) comes first.
    size_t End(size_t at, size_t limit)
    {
        if (at < m_at)
        {
            m_at = 0;
            m_parity = 0;
            m_known[0] = m_known[1] = false;
        }
        for (; m_at < at; ++m_at)
            m_parity ^= m_text[m_at] == '"' ? 1 : 0;
        size_t& next = m_next[m_parity];
        if (!m_known[m_parity] || next < at)
        {
            next = Find(at);
            m_known[m_parity] = true;
        }
        return next < limit && next < m_text.size() ? next : std::string::npos;
    }

private:
    // The first ">" from `from` outside the quotes opened after `from`.
    size_t Find(size_t from) const
    {
        bool quoted = false;
        for (size_t i = from; i < m_text.size(); ++i)
        {
            if (m_text[i] == '"')
                quoted = !quoted;
            else if (m_text[i] == '>' && !quoted)
                return i;
        }
        return std::string::npos;
    }

    const std::string& m_text;
    size_t m_at = 0;      // the quote parity is known up to here
    int m_parity = 0;     // of the quotes before m_at
    size_t m_next[2] = {std::string::npos, std::string::npos};
    bool m_known[2] = {false, false};
};

// `needle` starting at or after `from` and before `limit` (it may run past
// the limit); npos without one. The search looks no further than it must.
size_t FindBefore(const std::string& text, const char* needle, size_t n, size_t from, size_t limit)
{
    const std::string_view view(text.data(), std::min(text.size(), limit + n - 1));
    return view.find(std::string_view(needle, n), from);
}

// The first element span from `from` within [0, limit): the start marker
// (followed by a character that cannot continue a name) up to and with the
// end marker, or the start tag alone when it closes itself ("/>"). Both
// markers are looked for inside the limit only.
Span FindSpan(const std::string& text, TagEnds& ends, size_t from, size_t limit, const char* start,
              const char* endMarker)
{
    Span span;
    const size_t n = std::strlen(start);
    const size_t m = std::strlen(endMarker);
    for (size_t at = FindBefore(text, start, n, from, limit); at != std::string::npos;
         at = FindBefore(text, start, n, at + 1, limit))
    {
        const char next = at + n < text.size() ? text[at + n] : '\0';
        if (std::isalnum(static_cast<unsigned char>(next)) || next == '_')
            continue;
        span.begin = at;
        const size_t tagEnd = ends.End(at, limit);
        if (tagEnd != std::string::npos && text[tagEnd - 1] == '/')
        {
            span.end = tagEnd + 1;
            span.closed = true;
            return span;
        }
        // Closed only when the whole end marker lies inside the limit.
        const size_t close = limit < at + n + m ? std::string::npos
                                                : std::string_view(text.data(), limit).find(endMarker, at + n);
        span.closed = close != std::string::npos;
        span.end = span.closed ? close + m : limit;
        return span;
    }
    return span;
}

// The start tag of a span: up to its first ">" outside double quotes, or the
// whole span when the text ends inside the tag (`complete` false).
std::string StartTag(const std::string& text, TagEnds& ends, const Span& span, bool* complete = nullptr)
{
    const size_t end = ends.End(span.begin, span.end);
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

// Where the text's first element starts when it is the form's root
// "<Brevlin" (any case, followed by a character that cannot continue a name):
// after a byte-order mark, white space, declarations and comments only.
// npos otherwise.
size_t FindRootElement(const std::string& text)
{
    size_t at = text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0;
    for (;;)
    {
        while (at < text.size() && std::strchr(" \t\r\n", text[at]) && text[at] != '\0')
            ++at;
        size_t end = std::string::npos;
        if (text.compare(at, 2, "<?") == 0)
            end = (end = text.find("?>", at + 2)) == std::string::npos ? end : end + 2;
        else if (text.compare(at, 4, "<!--") == 0)
            end = (end = text.find("-->", at + 4)) == std::string::npos ? end : end + 3;
        else
            break;
        if (end == std::string::npos)
            return std::string::npos;
        at = end;
    }
    static const char kRoot[] = "<brevlin";
    const size_t n = sizeof kRoot - 1;
    if (at + n > text.size() || strncasecmp(text.c_str() + at, kRoot, n) != 0)
        return std::string::npos;
    const char next = at + n < text.size() ? text[at + n] : '\0';
    return std::isalnum(static_cast<unsigned char>(next)) || next == '_' ? std::string::npos : at;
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
    // The text's first element is the root, and the root closes.
    bool rootFirst = false;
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

// The spans the reader reads, in one forward walk: the version and global
// spans each have their own walk (they may stand anywhere), the tracks and
// their cells share one.
XmlMixParse ParseXmlMix(const std::string& text)
{
    XmlMixParse parse;
    bool complete = true;
    const auto tagOf = [&](TagEnds& ends, const Span& span) {
        std::string tag = StartTag(text, ends, span, &complete);
        if (!complete || !span.closed)
            parse.cut = true;
        return tag;
    };

    const size_t root = FindRootElement(text);
    if (root != std::string::npos)
    {
        parse.rootFirst = true;
        const size_t rootEnd = TagEnds(text).End(root, text.size());
        parse.rootCloses = rootEnd != std::string::npos &&
                           (text[rootEnd - 1] == '/' || strcasestr(text.c_str() + rootEnd, "</brevlin>") != nullptr);
    }

    TagEnds versionEnds(text);
    const Span version = FindSpan(text, versionEnds, 0, text.size(), "<version", "</version>");
    if (version.Found())
        parse.version = tagOf(versionEnds, version);

    TagEnds globalEnds(text);
    const Span global = FindSpan(text, globalEnds, 0, text.size(), "<global", "</global>");
    if (global.Found())
    {
        parse.hasGlobal = true;
        parse.global = tagOf(globalEnds, global);
        parse.settings |= HasSetting(parse.global, {"msmt", "msss", "tstop", "tsbottom", "tempo", "lock", "fxd"},
                                     {"root", "fx"});
    }

    TagEnds ends(text);
    size_t at = 0;
    for (int32_t spans = 0; spans < kBrevlinMaxXmlMixSpans; ++spans)
    {
        const Span track = FindSpan(text, ends, at, text.size(), "<track", "</track>");
        if (!track.Found())
            break;
        at = track.end;
        XmlMixTrack read;
        read.tag = tagOf(ends, track);
        parse.settings |= HasSetting(
            read.tag, {"id", "midivol", "volume", "pan", "rule", "mutesolo", "mutesolosaved", "celllock", "fxd"}, {"fx"});
        // Cells inside the track span, after its start tag.
        size_t cellAt = track.begin + read.tag.size();
        for (; spans < kBrevlinMaxXmlMixSpans; ++spans)
        {
            const Span cell = FindSpan(text, ends, cellAt, track.end, "<cell", "</cell>");
            if (!cell.Found())
                break;
            cellAt = cell.end;
            read.cells.push_back(tagOf(ends, cell));
            parse.settings |= HasSetting(read.cells.back(), {"id", "type", "sskip", "mrl2"}, {"file"});
        }
        parse.tracks.push_back(std::move(read));
    }
    return parse;
}

// What a parse tells: a mix when the root comes first and the reader takes a
// global setting or a track from the text.
BrevlinXmlMixRead ShapeOf(const XmlMixParse& parse)
{
    if (!parse.rootFirst || (!parse.settings && parse.tracks.empty()))
        return BrevlinXmlMixRead::kNoMix;
    return parse.cut || !parse.rootCloses ? BrevlinXmlMixRead::kPartial : BrevlinXmlMixRead::kWhole;
}
}  // namespace

BrevlinXmlMixRead BrevlinReadsAsXmlMix(const char* data, int32_t length)
{
    if (!data || length <= 0 || length > kBrevlinMaxMixFileBytes)
        return BrevlinXmlMixRead::kNoMix;
    const std::string text = XmlMixText(data, length);
    // Another kind of text is told by its start, unread.
    if (FindRootElement(text) == std::string::npos)
        return BrevlinXmlMixRead::kNoMix;
    return ShapeOf(ParseXmlMix(text));
}

bool VosAppBrevlin::ReadXmlMix(const char* sourcePath, const char* data, int32_t length,
                               std::set<std::string>* missing, BrevlinXmlMixRead* shape)
{
    (void)sourcePath;
    // This form reports no missing paks, only content it will not open.
    BrevlinMixerState& s = m_state;
    if (shape)
        *shape = BrevlinXmlMixRead::kNoMix;
    if (!data || length < 0 || length > kBrevlinMaxMixFileBytes || !s.skin)
        return false;
    const std::string text = XmlMixText(data, length);
    // Asked what the text is, one that does not start as a mix is not parsed.
    if (shape && FindRootElement(text) == std::string::npos)
        return false;
    const XmlMixParse parse = ParseXmlMix(text);
    if (shape && (*shape = ShapeOf(parse)) == BrevlinXmlMixRead::kNoMix)
        return false;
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
