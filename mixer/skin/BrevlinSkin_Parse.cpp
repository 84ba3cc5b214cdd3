/*
 * Fills the mixer's grid, cell kinds, tracks and drawing values from the skin text. ParseMixerSkin
 * drives it in a fixed order: the cell table has to exist before kinds and bounds are written into
 * it, and "ui" has to be read before "colours", which takes defaults from it. Elements and their
 * numbers are found by plain text search within spans, while the four string tables go through an
 * XML parser at the end. Values stay in the skin's design units until Rescale, run by Load,
 * converts them by the axis noted beside each attribute.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "mixer/skin/BrevlinSkin.h"
#include "mixer/skin/BrevlinSkinLimits.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/skin/KxTextScan.h"

namespace
{
// One scalar of a mixer element: its default and the axis it rescales on
// ('x' horizontal, 'y' vertical, '-' kept).
struct Attr
{
    const char* element;
    const char* name;
    int32_t def;
    // Rescale changes just the 'x' and 'y' values. Colours, indexes and flags must have '-', or a
    // screen of another size would alter them.
    char axis;
};

// ReadElementValues takes the defaults from this table and Rescale the axes, so a row here is
// enough to have a plain number read and scaled, provided that ParseMixerSkin passes its element
// to ReadElementValues. The "grid" rows are not read that way; ParseMixerSkin stores those three
// itself.
const Attr kAttrs[] = {
    {"grid", "fxcolind", 0, '-'}, {"grid", "kitlockedc", 0xB0DF08, '-'}, {"grid", "kitmissingc", 0xFF0000, '-'},
    {"volcell", "cellind", 0, '-'}, {"volcell", "volpixheight", 0, 'y'}, {"volcell", "y", 0, 'y'},
    {"volcell", "x", 0, 'x'}, {"volcell", "w", 0, 'x'}, {"volcell", "alwaysshowslider", 0, '-'},
    {"volcell", "increment", 10, '-'},
    {"list", "x", 0, 'x'}, {"list", "y", 0, 'y'}, {"list", "w", 0, 'x'}, {"list", "h", 0, 'y'},
    {"list", "lbc", 0xFFFFFF, '-'}, {"list", "ltc", 0, '-'}, {"list", "lstbc", 0xD2D8D4, '-'},
    {"list", "lsttc", 0x505050, '-'}, {"list", "lst2bc", 0xD2D8D4, '-'}, {"list", "lst2tc", 0x505050, '-'},
    {"list", "lstecbc", 0xD2D8D4, '-'}, {"list", "lstectc", 0x505050, '-'}, {"list", "leph", 2, '-'},
    {"list", "lcorner_transparentcolour", 0, '-'}, {"list", "lgrabber_transparentcolour", 0, '-'},
    {"list", "litemdepth", 0, 'y'}, {"list", "lseparatorflag", 0, '-'}, {"list", "lseparatorcolour", 0, '-'},
    {"ksplash", "x", 0, 'x'}, {"ksplash", "y", 0, 'y'}, {"ksplash", "w", 0, 'x'}, {"ksplash", "h", 0, 'y'},
    {"ksplash", "c", 0, '-'},
    {"splash", "versionx", 0, 'x'}, {"splash", "versiony", 0, 'y'}, {"splash", "versionw", 0, 'x'},
    {"splash", "versionh", 0, 'y'}, {"splash", "versionf", 0, '-'}, {"splash", "versionc", 0, '-'},
    {"splash", "iconx", 0, 'x'}, {"splash", "icony", 0, 'y'}, {"splash", "iconw", 0, 'x'}, {"splash", "iconh", 0, 'y'},
    {"splash", "string1x", 0, 'x'}, {"splash", "string1y", 0, 'y'}, {"splash", "string1w", 0, 'x'},
    {"splash", "string1h", 0, 'y'}, {"splash", "string1f", 0, '-'}, {"splash", "string1c", 0, '-'},
    {"splash", "string1m", 0, '-'},
    {"splash", "string2x", 0, 'x'}, {"splash", "string2y", 0, 'y'}, {"splash", "string2w", 0, 'x'},
    {"splash", "string2h", 0, 'y'}, {"splash", "string2f", 0, '-'}, {"splash", "string2c", 0, '-'},
    {"splash", "string2m", 0, '-'},
    {"vis", "x", 0, 'x'}, {"vis", "y", 0, 'y'}, {"vis", "w", 0, 'x'}, {"vis", "h", 0, 'y'},
    {"draw", "menubuttonx", 0, 'x'}, {"draw", "menubuttony", 0, 'y'}, {"draw", "menubuttonw", 0, 'x'},
    {"draw", "menubuttonh", 0, 'y'}, {"draw", "vissetbuttonx", 0, 'x'}, {"draw", "vissetbuttony", 0, 'y'},
    {"draw", "vissetbuttonw", 0, 'x'}, {"draw", "vissetbuttonh", 0, 'y'}, {"draw", "cancelbuttonx", 0, 'x'},
    {"draw", "cancelbuttony", 0, 'y'}, {"draw", "cancelbuttonw", 0, 'x'}, {"draw", "cancelbuttonh", 0, 'y'},
    {"draw", "visbuttonx", 0, 'x'}, {"draw", "visbuttony", 0, 'y'}, {"draw", "visbuttonw", 0, 'x'},
    {"draw", "visbuttonh", 0, 'y'}, {"draw", "helptextx", 0, 'x'}, {"draw", "helptexty", 0, 'y'},
    {"draw", "helptextw", 0, 'x'}, {"draw", "helptexth", 0, 'y'}, {"draw", "timetextx", 0, 'x'},
    {"draw", "timetexty", 0, 'y'}, {"draw", "timetextw", 0, 'x'}, {"draw", "timetexth", 0, 'y'},
    {"draw", "mote1x", 0, 'x'}, {"draw", "mote2x", 0, 'x'}, {"draw", "mote3x", 0, 'x'}, {"draw", "mote4x", 0, 'x'},
    {"draw", "motey", 0, 'y'}, {"draw", "moteh", 0, 'y'}, {"draw", "barx", 0, 'x'}, {"draw", "bary", 0, 'y'},
    {"draw", "barw", 0, 'x'}, {"draw", "barh", 0, 'y'}, {"draw", "barc-loop", 0x0000FF, '-'},
    {"draw", "barc-inf", 0x0000FF, '-'}, {"draw", "barc-general", 0x0000FF, '-'}, {"draw", "genx", 0, 'x'},
    {"draw", "geny", 0, 'y'}, {"draw", "genw", 0, 'x'}, {"draw", "genh", 0, 'y'}, {"draw", "repeatx", 0, 'x'},
    {"draw", "repeaty", 0, 'y'}, {"draw", "repeatw", 0, 'x'}, {"draw", "repeath", 0, 'y'},
    {"draw", "cellplay", 0x0000FF, '-'}, {"draw", "pbx", 0, 'x'}, {"draw", "pby", 0, 'y'}, {"draw", "pbc", 0, '-'},
    {"draw", "pbf", 0, 'y'}, {"draw", "pbsi", 0, '-'}, {"draw", "pba", 3, '-'}, {"draw", "sbw", 0, 'x'},
    {"ui", "fontmainmenu", 0, 'y'}, {"ui", "fontlist", 0, 'y'}, {"ui", "fontcell", 0, 'y'},
    {"ui", "fonttempo", 0, 'y'}, {"ui", "fonttitle", 0, 'y'}, {"ui", "fonttime", 0, 'y'}, {"ui", "fonthelp", 0, 'y'},
    {"ui", "focuscol", 0, '-'}, {"ui", "focuslockcol", 0, '-'}, {"ui", "macrotargcol", 0, '-'},
    {"ui", "specialcol", 0, '-'}, {"ui", "nonreccol", 0, '-'}, {"ui", "boxborderwidth", 1, 'x'},
    {"colours", "panbarfillc", 0xFF0000, '-'}, {"colours", "filecelltextc", 0, '-'},
    {"colours", "gemvanecelltextc", 0, '-'}, {"colours", "timetextfillc", 0, '-'}, {"colours", "cfxtextc", 0x0000FF, '-'},
    {"close", "tfs", 9, 'y'}, {"close", "tc", 0, '-'}, {"close", "ta", 0, '-'}, {"close", "ox", 0, 'x'},
    {"close", "oy", 0, 'y'}, {"close", "tx", 0, 'x'}, {"close", "ty", 0, 'y'}, {"close", "ti1", -1, '-'},
    {"close", "ti2", -1, '-'}, {"close", "ti3", -1, '-'}, {"close", "ti4", -1, '-'},
};

// Values defaulted from others, and kept out of the table above.
const Attr kDerived[] = {
    {"ui", "fontviewhelp", 0, 'y'}, {"ui", "tfocuscol", 0, '-'}, {"list", "helpitemdepth", 0, 'y'},
    {"colours", "titletextc", 0, '-'}, {"colours", "timetextc", 0, '-'}, {"colours", "helptextc", 0, '-'},
    {"colours", "volbarfillc", 0, '-'}, {"close", "ts", 0, '-'},
    {"helppanel", "x1", 0, 'x'}, {"helppanel", "x2", 0, 'x'}, {"helppanel", "y1", 0, 'y'}, {"helppanel", "y2", 0, 'y'},
};

// The keys of the four tables: attribute and table key.
struct TableKey
{
    const char* attribute;
    const char* key;
};

// One attribute may fill several keys: "amp" serves "amplifier" and "c/amplifier", "junction"
// serves "j/c" and "j". GetFxCellSkinString and GetEffectCellImage look up the keys, which may
// hold a "/" that an XML attribute name cannot. The null row ends the list.
const TableKey kFxCell[] = {
    {"amp", "amplifier"}, {"amp", "c/amplifier"}, {"envelope", "c/envelope"}, {"lfo", "c/lfo"}, {"chorus", "chorus"},
    {"compressor", "compressor"}, {"delay", "delay"}, {"distortion", "distortion"}, {"equaliser", "equaliser"},
    {"reverbfast", "fastreverb"}, {"filter", "filter"}, {"overdrive", "overdrive"}, {"reverb", "reverb"},
    {"dsynth", "tg/dsynth"}, {"oscillator", "tg/osc"}, {"particle", "tg/particle"}, {"wavetable", "tg"},
    {"junction", "j/c"}, {"junction", "j"}, {"random", "c/random"}, {"empty", "empty"}, {nullptr, nullptr}};
const TableKey kCellButtons[] = {
    {"volume", "volume"}, {"pan", "pan"}, {"solo", "solo"}, {"mute", "mute"}, {"play", "play"}, {"stop", "stop"},
    {"rec-on", "rec-on"}, {"rec-off", "rec-off"}, {"mixsettings", "mixsettings"}, {"mic", "mic"}, {"eq", "eq"},
    {"video", "video"}, {"storerecall-on", "storerecall-on"}, {"storerecall-off", "storerecall-off"},
    {"lock1-on", "lock1-on"}, {"lock1-off", "lock1-off"}, {"lock2-on", "lock2-on"}, {"lock2-off", "lock2-off"},
    {"lock3-on", "lock3-on"}, {"lock3-off", "lock3-off"}, {"lock4-on", "lock4-on"}, {"lock4-off", "lock4-off"},
    {"clear-on", "clear-on"}, {"clear-off", "clear-off"}, {"tools-on", "tools-on"}, {"tools-off", "tools-off"},
    {nullptr, nullptr}};
// The keys are the folder texts of the replaceable rows in kImageTable. ResolveImagePath finds an
// entry by that text, so a new replaceable row needs its key here.
const TableKey kCellOverlays[] = {
    {"trackrule-oneshot", "trackrule-oneshot"}, {"trackrule-sequence", "trackrule-sequence"},
    {"trackrule-loop", "trackrule-loop"}, {"trackrule-tap", "trackrule-tap"}, {"trackmute", "trackmute"},
    {"tracksolo", "tracksolo"}, {"moteicon", "moteicon"}, {"genicon", "genicon"}, {"repeaticon", "repeaticon"},
    {"silentcell", "silentcell"}, {"skipcell", "skipcell"}, {"brevlin-wordmark", "brevlin-wordmark"},
    {"mixerblank", "mixerblank"}, {nullptr, nullptr}};
const TableKey kGemvaneCells[] = {
    {"gemvane_voice", "gemvane_voice"}, {"gemvane_voice_rhythmic", "gemvane_voice_rhythmic"},
    {"gemvane_voice_ambient", "gemvane_voice_ambient"}, {"gemvane_voice_follows", "gemvane_voice_follows"},
    {"gemvane_voice_repeatbar", "gemvane_voice_repeatbar"},
    {"gemvane_voice_fixedpattern", "gemvane_voice_fixedpattern"},
    {"gemvane_voice_listening", "gemvane_voice_listening"}, {"gemvane_midi", "gemvane_midi"},
    {"gemvane_synth", "gemvane_synth"}, {"gemvane_trackfx", "gemvane_trackfx"},
    {"gemvane_globalfx", "gemvane_globalfx"}, {"gemvane_sample_dls", "gemvane_sample_dls"},
    {"gemvane_sample_audio", "gemvane_sample_audio"}, {nullptr, nullptr}};

// Names, key lists and m_tables run in the same order, which GetTable repeats in its own list.
const char* const kTableNames[4] = {"fxcell", "cellbuttons", "celloverlays", "gemvanecells"};
const TableKey* const kTableKeys[4] = {kFxCell, kCellButtons, kCellOverlays, kGemvaneCells};

// The element from "<name" to the first "</name>" after it; both must exist
// (a self-closing element is not found). Plain text, case kept.
KxTextSpan FindElement(const char* text, int32_t length, const char* name)
{
    KxTextSpan span;
    const std::string open = std::string("<") + name;
    const std::string close = std::string("</") + name + ">";
    const char* end = text + length;
    const char* at = nullptr;
    for (const char* p = text; p + open.size() <= static_cast<size_t>(end - text) + text; ++p)
    {
        // The loop bound leaves room for the whole tag text, so the compare stays inside the
        // buffer, which need not end in a NUL.
        if (std::memcmp(p, open.data(), open.size()) == 0)
        {
            at = p;
            break;
        }
    }
    if (!at)
        return span;
    for (const char* p = at + open.size(); p + close.size() <= static_cast<size_t>(end - text) + text; ++p)
    {
        if (std::memcmp(p, close.data(), close.size()) == 0)
        {
            // The span runs from the opening "<" past the closing tag, so attributes of nested
            // elements lie inside it too, and FindAttr gives the first match.
            span.begin = at;
            span.end = p + close.size();
            return span;
        }
    }
    return span;
}

// The value of name="..." in the element: from after the quote to the
// closing quote (or the element's end); invalid when absent.
KxTextSpan FindAttr(KxTextSpan element, const char* name)
{
    KxTextSpan span;
    if (!element.IsValid())
        return span;
    const std::string marker = std::string(name) + "=\"";
    const size_t n = marker.size();
    // Looking for "x" in the "splash" element passes over "versionx" and "iconx", because the
    // character before the match is a letter.
    for (const char* p = element.begin; p + n <= element.end; ++p)
    {
        if (std::memcmp(p, marker.data(), n) != 0)
            continue;
        // A longer attribute name ending in this one is not this one.
        if (p > element.begin && (std::isalnum(static_cast<unsigned char>(p[-1])) || p[-1] == '_' || p[-1] == '-'))
            continue;
        span.begin = p + n;
        const char* q = static_cast<const char*>(std::memchr(span.begin, '"', static_cast<size_t>(element.end - span.begin)));
        span.end = q ? q : element.end;
        return span;
    }
    return span;
}

// A default worked out from a skin's numbers, held to int32.
int32_t Saturated(int64_t v)
{
    // Callers do the sum in 64 bits: twice 2000000000 is 4000000000 and is held at 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// An invalid element span gives an invalid value span and with it the default, which is how a
// missing optional element ends up with defaults throughout. An attribute that is present but
// unreadable does not fall back to def; it gives what KxScanNumber makes of it.
int32_t IntAttr(KxTextSpan element, const char* name, int32_t def, bool* found = nullptr)
{
    const KxTextSpan v = FindAttr(element, name);
    if (found)
        *found = v.IsValid();
    return v.IsValid() ? KxScanNumber(v.begin, v.end, nullptr, true) : def;
}

// Reads list entries of up to `width` integers: ':' between entries, ','
// between values, blanks allowed before a value. A value may be a range
// "first-last" when ranges is set (both stored). Calls take(values, count)
// per entry; stops at the end or at an entry that lacks a value.
template <typename Take>
void ReadList(KxTextSpan value, int32_t width, bool ranges, int32_t maxEntries, Take take)
{
    if (!value.IsValid())
        return;
    const char* p = value.begin;
    const char* end = value.end;
    // For "2-3,7,16:5,1,4" with width 3 and ranges set, take gets {2,3}, {7,7}, {16,16} and then
    // {5,5}, {1,1}, {4,4}.
    for (int32_t entry = 0; entry < maxEntries && p < end; ++entry)
    {
        // An entry has room for sixteen values, so width must not exceed that; the callers pass 2,
        // 3 or 5.
        int32_t values[16][2] = {};
        int32_t count = 0;
        bool broken = false;
        while (count < width)
        {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
                ++p;
            // An empty place, as in "4,,7", ends the whole list and not just this entry, as does
            // text that is no number.
            if (p >= end || *p == ':' || *p == ',')
            {
                broken = true;
                break;
            }
            const char* stop = p;
            values[count][0] = KxScanNumber(p, end, &stop, true);
            // A single value is stored as a range of one, so callers can treat both forms alike.
            values[count][1] = values[count][0];
            if (stop == p)
            {
                broken = true;
                break;
            }
            p = stop;
            if (ranges && p < end && *p == '-')
            {
                const char* stop2 = p + 1;
                values[count][1] = KxScanNumber(p + 1, end, &stop2, true);
                if (stop2 == p + 1)
                {
                    broken = true;
                    break;
                }
                p = stop2;
            }
            ++count;
            if (count < width)
            {
                if (p < end && *p == ',')
                    ++p;
                else
                    break;
            }
        }
        // A broken entry does not reach take, and take ends the list by returning false. After an
        // accepted entry the rest up to the ':' is skipped, so with width 2 the text "1,2,3:4,5"
        // gives (1,2) and (4,5).
        if (broken || !take(values, count, broken))
            return;
        // On to the next entry.
        while (p < end && *p != ':')
            ++p;
        if (p < end)
            ++p;
    }
}
}  // namespace

void BrevlinSkin::SetValue(const char* element, const char* attribute, int32_t value)
{
    m_values[std::string(element) + "." + attribute] = value;
}

// Stores a value for each kAttrs row of the element, whether or not the file has it, then works
// out the defaults that depend on other values. A required element that is missing is refused
// before anything is stored.
int32_t BrevlinSkin::ReadElementValues(const char* text, int32_t length, const char* element, bool required)
{
    const KxTextSpan span = FindElement(text, length, element);
    if (!span.IsValid() && required)
        return kBrevlinSkinRefused;
    for (const Attr& a : kAttrs)
        if (std::strcmp(a.element, element) == 0)
            SetValue(a.element, a.name, IntAttr(span, a.name, a.def));
    if (std::strcmp(element, "ui") == 0)
    {
        const int32_t fontList = GetSkinValue("ui", "fontlist");
        SetValue("ui", "fontviewhelp", IntAttr(span, "fontviewhelp", fontList));
        SetValue("ui", "tfocuscol", IntAttr(span, "tfocuscol", GetSkinValue("ui", "focuscol")));
        // "helpitemdepth" belongs to the list but follows "fontviewhelp".
        const KxTextSpan list = FindElement(text, length, "list");
        // A "fontviewhelp" of 12 gives a default depth of 24. Both are still in design units here;
        // Rescale later scales each by its own kDerived row.
        const int32_t depth = Saturated(2 * int64_t{GetSkinValue("ui", "fontviewhelp")});
        SetValue("list", "helpitemdepth", IntAttr(list, "helpitemdepth", depth));
    }
    else if (std::strcmp(element, "colours") == 0)
    {
        // Taken from m_values, so "ui" must have been read from the same text first; otherwise
        // these colours would default to an older value or to 0.
        const int32_t special = GetSkinValue("ui", "specialcol");
        for (const char* name : {"titletextc", "timetextc", "helptextc", "volbarfillc"})
            SetValue("colours", name, IntAttr(span, name, special));
    }
    else if (std::strcmp(element, "close") == 0)
    {
        SetValue("close", "ts", IntAttr(span, "ts", Saturated(int64_t{GetSkinValue("close", "tfs")} + 2)));
    }
    else if (std::strcmp(element, "splash") == 0)
    {
        // Kept as text for image 30, whose path ResolveImagePath reads from here.
        const KxTextSpan icon = FindAttr(span, "iconpath");
        m_texts["splash.iconpath"] = icon.ToString();
    }
    return 0;
}

// Creates the cell table on the first parse. m_gridRead is set later, in step 5, so a parse
// refused before that point has CreateTable run again next time. Once it is set, the existing
// table is kept and a later skin's "viscellsx" and "cellsy" are not read.
bool BrevlinSkin::ReadGrid(const char* text, int32_t length)
{
    const KxTextSpan grid = FindElement(text, length, "grid");
    if (!grid.IsValid())
        return false;
    if (!m_gridRead)
    {
        const int32_t visible = IntAttr(grid, "viscellsx", 0);
        const int32_t rows = IntAttr(grid, "cellsy", 0);
        if (!CreateTable(visible, rows))
            return false;
    }
    return true;
}

int32_t BrevlinSkin::ParseMixerSkin(const char* text, int32_t length)
{
    if (!text || length <= 0 || length > kBrevlinSkinMaxTextBytes)
        return kBrevlinSkinRefused;
    // 1. The grid and its cell table.
    if (!ReadGrid(text, length))
        return kBrevlinSkinRefused;

    // 2. Cell kinds, then the magic areas.
    const KxTextSpan cellList = FindElement(text, length, "celllist");
    if (!cellList.IsValid())
        return kBrevlinSkinRefused;
    // One body serves both lists; the flag picks the setter. The inner lambda copies the flag,
    // since applyKinds has returned by the time ReadList calls back.
    auto applyKinds = [this](bool advanced) {
        return [this, advanced](int32_t (*v)[2], int32_t count, bool) {
            // An entry is columns, rows, kind. A short one, or a range that runs backwards such as
            // 5-2, ends the list and leaves the earlier entries applied.
            if (count < 3 || v[0][1] < v[0][0] || v[1][1] < v[1][0])
                return false;
            // Only the part of a range inside the grid is walked: a range
            // may run to 2^31 - 1.
            const int32_t c0 = std::max(v[0][0], 0), c1 = std::min(v[0][1], m_visibleColumns);
            // Columns run up to m_visibleColumns itself because the table has one column more than
            // the visible ones, whereas rows end at m_rows - 1. With 10 rows, 0-2147483647 walks
            // rows 0 to 9.
            const int32_t r0 = std::max(v[1][0], 0), r1 = std::min(v[1][1], m_rows - 1);
            for (int32_t c = c0; c <= c1; ++c)
                for (int32_t r = r0; r <= r1; ++r)
                {
                    if (advanced)
                        SetCellAdvancedKind(c, r, v[2][0]);
                    else
                        SetCellKind(c, r, v[2][0]);
                }
            // A range wholly outside the grid sets nothing but still counts as read, so the
            // entries after it are applied.
            return true;
        };
    };
    ReadList(FindAttr(cellList, "value"), 3, true, kBrevlinSkinMaxListEntries, applyKinds(false));
    m_magic.clear();
    {
        const KxTextSpan magic = FindAttr(cellList, "magic");
        if (magic.IsValid())
        {
            const char* p = magic.begin;
            while (p < magic.end && static_cast<int32_t>(m_magic.size()) < kBrevlinSkinMaxMagic)
            {
                MagicArea area;
                // An area is written x,y,w,h,key: "10,20,30,40,m" gives the rectangle and the key
                // 'm'. The pointers let one loop fill the four numbers in that order.
                int32_t* fields[4] = {&area.x, &area.y, &area.w, &area.h};
                bool ok = true;
                for (int32_t i = 0; i < 4 && ok; ++i)
                {
                    while (p < magic.end && (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t'))
                        ++p;
                    const char* stop = p;
                    *fields[i] = KxScanNumber(p, magic.end, &stop, true);
                    // Each number needs a comma after it, the fourth as well, since the key
                    // follows. The bound is tested before the character is read.
                    ok = stop != p && stop < magic.end && *stop == ',';
                    p = stop + 1;
                }
                if (!ok || p >= magic.end)
                    break;
                // One character, taken right after the comma with no blanks skipped; whatever
                // follows it up to the ':' is ignored.
                area.key = *p;
                m_magic.push_back(area);
                while (p < magic.end && *p != ':')
                    ++p;
                if (p < magic.end)
                    ++p;
            }
        }
    }

    // 3. Advanced kinds.
    const KxTextSpan advList = FindElement(text, length, "celladvlist");
    if (advList.IsValid())
        ReadList(FindAttr(advList, "value"), 3, true, kBrevlinSkinMaxListEntries, applyKinds(true));

    // 4. Column and row bounds.
    const KxTextSpan boundsX = FindElement(text, length, "cellboundsx");
    if (!boundsX.IsValid())
        return kBrevlinSkinRefused;
    // Reset before reading, because the lambda uses the count as its index. ReadList stops after
    // kBrevlinSkinMaxBounds entries, which is 20, the size of m_colBounds; raising the limit means
    // enlarging the array.
    m_colBoundCount = 0;
    ReadList(FindAttr(boundsX, "value"), 2, false, kBrevlinSkinMaxBounds, [this](int32_t (*v)[2], int32_t count, bool) {
        if (count < 2)
            return false;
        m_colBounds[m_colBoundCount][0] = v[0][0];
        m_colBounds[m_colBoundCount][1] = v[1][0];
        ++m_colBoundCount;
        return true;
    });
    const KxTextSpan boundsY = FindElement(text, length, "cellboundsy");
    if (!boundsY.IsValid())
        return kBrevlinSkinRefused;
    m_rowBoundCount = 0;
    ReadList(FindAttr(boundsY, "value"), 2, false, kBrevlinSkinMaxBounds, [this](int32_t (*v)[2], int32_t count, bool) {
        if (count < 2)
            return false;
        m_rowBounds[m_rowBoundCount][0] = v[0][0];
        m_rowBounds[m_rowBoundCount][1] = v[1][0];
        ++m_rowBoundCount;
        return true;
    });

    // 5. The rest of the grid; the tracks; the bounds into the cells.
    const KxTextSpan grid = FindElement(text, length, "grid");
    if (!m_gridRead)
    {
        // Each number is held to the table's bound before any sum: a skin
        // may give the largest integer. Held numbers fail the check below.
        const auto held = [](int32_t v) { return std::clamp(v, -1, kBrevlinSkinMaxBounds + 1); };
        // 2147483647 is held at 21, so adding 1 below cannot overflow. A negative number becomes
        // -1 and fails the tests for less than 0.
        m_tracks = held(IntAttr(grid, "trackcount", 0));
        m_cellsPerTrack = held(IntAttr(grid, "cellsintrack", 0));
        m_cellsPerTrackCopy = m_cellsPerTrack;
        m_cellsPerTrackPlus1 = m_cellsPerTrack + 1;
        m_firstTrackCellX = held(IntAttr(grid, "firsttrackcellx", 0));
        m_firstTrackCellY = held(IntAttr(grid, "firsttrackcelly", 0));
        // From here on a later parse keeps the table and these track numbers, while "fxcolind",
        // the track table and the bounds are read anew.
        m_gridRead = true;
    }
    SetValue("grid", "fxcolind", IntAttr(grid, "fxcolind", 0));
    // The engine indexes cells by these values: a grid whose tracks, content
    // cells or FX column fall outside the table is refused.
    const int32_t fx = GetSkinValue("grid", "fxcolind");
    // Tracks take rows and their cells take columns, counted from the first track cell: 8 tracks
    // from row 1 need at least 9 rows, and 4 cells from column 2 at least 6 columns. The FX column
    // is an index, so it must be below m_columns.
    if (m_tracks < 0 || m_tracks > kBrevlinSkinMaxTracks || m_cellsPerTrack < 0 || m_firstTrackCellX < 0
        || m_firstTrackCellY < 0 || m_firstTrackCellY + m_tracks > m_rows
        || m_firstTrackCellX + m_cellsPerTrack > m_columns || fx < 0 || fx >= m_columns)
        return kBrevlinSkinRefused;
    m_trackTable.clear();
    {
        // Entries are colour,name,message,alignment; the name is text.
        const KxTextSpan tracks = FindAttr(grid, "tracks");
        const char* p = tracks.begin;
        while (tracks.IsValid() && p < tracks.end && static_cast<int32_t>(m_trackTable.size()) < kBrevlinSkinMaxTracks)
        {
            while (p < tracks.end && (*p == ' ' || *p == '\r' || *p == '\n' || *p == '\t'))
                ++p;
            const char* entryEnd = static_cast<const char*>(std::memchr(p, ':', static_cast<size_t>(tracks.end - p)));
            if (!entryEnd)
                entryEnd = tracks.end;
            TrackEntry e;
            const char* stop = p;
            e.colour = static_cast<uint32_t>(KxScanNumber(p, entryEnd, &stop, true));
            if (stop == p || stop >= entryEnd || *stop != ',')
                break;
            const char* name = stop + 1;
            const char* comma = static_cast<const char*>(std::memchr(name, ',', static_cast<size_t>(entryEnd - name)));
            const char* nameEnd = comma ? comma : entryEnd;
            // Trailing blanks do not count, so a name of spaces is taken as missing and ends the
            // table. The text itself is not kept; TrackEntry has no place for it.
            while (nameEnd > name && (nameEnd[-1] == ' ' || nameEnd[-1] == '\n' || nameEnd[-1] == '\r'))
                --nameEnd;
            if (nameEnd <= name)
                break;
            // Message and alignment are optional: "255,Drums" leaves -1 and 0, "255,Drums,12,1"
            // gives message 12 and alignment 1.
            if (comma)
            {
                const char* m = comma + 1;
                e.message = KxScanNumber(m, entryEnd, &stop, true);
                if (stop < entryEnd && *stop == ',')
                    e.alignment = KxScanNumber(stop + 1, entryEnd, nullptr, true);
            }
            m_trackTable.push_back(e);
            p = entryEnd < tracks.end ? entryEnd + 1 : tracks.end;
        }
    }
    CopyCellBounds();
    // Set by hand since "grid" is not passed to ReadElementValues; the defaults repeat those in
    // kAttrs and must be kept equal to them.
    SetValue("grid", "kitlockedc", IntAttr(grid, "kitlockedc", 0xB0DF08));
    SetValue("grid", "kitmissingc", IntAttr(grid, "kitmissingc", 0xFF0000));

    // 6. Grid lines, the special row, the help panel.
    m_lines.clear();
    const KxTextSpan lines = FindElement(text, length, "celllines");
    if (lines.IsValid())
        ReadList(FindAttr(lines, "value"), 5, false, kBrevlinSkinMaxLines, [this](int32_t (*v)[2], int32_t count, bool) {
            // The five numbers are stored flat, line after line, and Rescale tells them apart by
            // index modulo 5. A short entry's numbers are stored as well, after which the list
            // ends.
            for (int32_t i = 0; i < count; ++i)
                m_lines.push_back(v[i][0]);
            return count == 5;
        });
    const KxTextSpan help = FindElement(text, length, "helppanel");
    // Zeros stand for a missing panel or a missing second number. They are stored below in either
    // case, so no value of an earlier parse remains.
    int32_t hx[2] = {0, 0}, hy[2] = {0, 0};
    if (help.IsValid())
    {
        ReadList(FindAttr(help, "x"), 2, false, 1, [&hx](int32_t (*v)[2], int32_t count, bool) {
            for (int32_t i = 0; i < count; ++i)
                hx[i] = v[i][0];
            return true;
        });
        ReadList(FindAttr(help, "y"), 2, false, 1, [&hy](int32_t (*v)[2], int32_t count, bool) {
            for (int32_t i = 0; i < count; ++i)
                hy[i] = v[i][0];
            return true;
        });
    }
    SetValue("helppanel", "x1", hx[0]);
    SetValue("helppanel", "x2", hx[1]);
    SetValue("helppanel", "y1", hy[0]);
    SetValue("helppanel", "y2", hy[1]);

    // 7. The drawing elements.
    for (const char* required : {"volcell", "list", "ksplash", "splash", "vis", "draw", "ui"})
        if (ReadElementValues(text, length, required, true) != 0)
            return kBrevlinSkinRefused;
    // These two may be missing and then get defaults throughout, so the result needs no check.
    // They come after "ui" for the sake of "specialcol".
    ReadElementValues(text, length, "colours", false);
    ReadElementValues(text, length, "close", false);

    // 8. The four tables, from the file parsed as XML.
    for (auto& table : m_tables)
        table.clear();
    // The parser is given the length up to the first NUL: it never reads past it.
    const std::string xml(text, static_cast<size_t>(length));
    tinyxml2::XMLDocument doc;
    doc.Parse(xml.c_str(), std::strlen(xml.c_str()));
    // Text that does not parse as XML, or has another root, leaves the tables empty but does not
    // refuse the skin: the values above were found without the parser.
    const tinyxml2::XMLElement* root = doc.Error() ? nullptr : doc.FirstChildElement("mmskin");
    for (int32_t t = 0; root && t < 4; ++t)
    {
        const tinyxml2::XMLElement* e = root->FirstChildElement(kTableNames[t]);
        if (!e)
            continue;
        // An absent attribute adds no key, so the lookups treat it as missing; with "amp" present
        // both of its keys get the same text.
        for (const TableKey* k = kTableKeys[t]; k->attribute; ++k)
            if (const char* value = e->Attribute(k->attribute))
                m_tables[t][k->key] = value;
    }
    return 0;
}

// Converts what the parse stored from design units to the surface's size. It must run once per
// parse: the results overwrite their sources, so a second run would scale them twice.
void BrevlinSkin::Rescale()
{
    const KxPoint screen = GetSurface() ? GetSurface()->GetSizeValue() : KxPoint{0, 0};
    // The skin file's "screen" size is the size its coordinates are written for.
    const KxPoint design = {GetScreenWidth(), GetScreenHeight()};
    if (screen.x <= 0 || screen.y <= 0 || design.x <= 0 || design.y <= 0
        || (screen.x == design.x && screen.y == design.y))
        return;
    // A design of 800 by 600 on a surface of 1600 by 900 gives 2.0 and 1.5; the two axes are
    // independent, so proportions may change.
    m_scaleX = static_cast<float>(screen.x) / static_cast<float>(design.x);
    m_scaleY = static_cast<float>(screen.y) / static_cast<float>(design.y);
    auto sx = [this](int32_t v) { return ScaleCoordinate(v, m_scaleX); };
    auto sy = [this](int32_t v) { return ScaleCoordinate(v, m_scaleY); };
    for (const Attr* table : {kAttrs, kDerived})
    {
        const size_t n = table == kAttrs ? sizeof kAttrs / sizeof kAttrs[0] : sizeof kDerived / sizeof kDerived[0];
        for (size_t i = 0; i < n; ++i)
        {
            const Attr& a = table[i];
            if (a.axis == '-')
                continue;
            const std::string key = std::string(a.element) + "." + a.name;
            auto it = m_values.find(key);
            if (it != m_values.end())
                it->second = a.axis == 'x' ? sx(it->second) : sy(it->second);
        }
    }
    for (MagicArea& m : m_magic)
    {
        m.x = sx(m.x);
        m.w = sx(m.w);
        m.y = sy(m.y);
        m.h = sy(m.h);
    }
    // Within a line, numbers 0 and 2 are horizontal, 1 and 3 vertical, and 4 is kept. Index 7 is
    // number 2 of the second line and takes the horizontal scale.
    for (size_t i = 0; i < m_lines.size(); ++i)
        m_lines[i] = (i % 5 == 0 || i % 5 == 2) ? sx(m_lines[i]) : (i % 5 == 1 || i % 5 == 3) ? sy(m_lines[i]) : m_lines[i];
    auto scaleCell = [&](mm_cellinfo& c) {
        c.x = sx(c.x);
        c.lastX = sx(c.lastX);
        c.y = sy(c.y);
        c.lastY = sy(c.lastY);
        // Worked out from the scaled ends and not scaled on its own, so width and position agree;
        // no 1 is added here, unlike in CopyCellBounds.
        c.w = BrevlinCellSpan(c.x, c.lastX, 0);
        c.h = BrevlinCellSpan(c.y, c.lastY, 0);
    };
    for (int32_t i = 0; m_table && i < m_columns * m_rows; ++i)
        scaleCell(m_table[i]);
    // The global cell is not part of m_table. Load fills it just before, so it too is still in
    // design units here.
    scaleCell(m_global);
    RescaleBaseMetrics(m_scaleX, m_scaleY);
}
