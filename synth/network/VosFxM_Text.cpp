// The network text: its reader (the network's set-up) and the exact form the
// network editor writes.
#include <cstring>

#include "base/KxString.h"
#include "base/KxUtf8.h"
#include "sound/graph/VosFxParameterText.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxM.h"
#include "synth/network/VosFxNetworkCost.h"
#include "synth/network/VosFxNetworkLimits.h"

namespace {

constexpr size_t kMTextNone = std::string::npos;

bool MTextIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An attribute's value: the text between the quotes after "name=", where the
// name starts an attribute of the element in [from, end). Other attributes'
// values are stepped over whole, so a name inside a value (a parameter text
// holding "c=" or "i=") is never taken for an attribute, and searches never
// leave the element.
enum class Found
{
    // Also the answer when another attribute's quote stays open before the name is reached.
    absent,
    present,
    broken,  // the name is there, its value does not close inside the element
};

// Walks the element name by name. Looking for "c=" in p="c=3" c="1#2,1." from 0: the name p does
// not match, its value closes at 6 and is skipped whole, then c at 8 matches and the value runs
// from 11 up to the quote at 17. valueStart and valueEnd are written only when the answer is
// present.
Found FindAttribute(const std::string& text, const char* name, size_t from, size_t end, size_t* valueStart,
                    size_t* valueEnd)
{
    const size_t nameLength = std::strlen(name);  // the "=" included
    size_t i = from;
    while (i < end)
    {
        if (MTextIsBlank(text[i]))
        {
            ++i;
            continue;
        }
        if (text[i] == '"')
        {
            // A quoted run that follows no name: stepped over.
            const size_t close = text.find('"', i + 1);
            if (close == kMTextNone || close >= end)
                return Found::absent;
            i = close + 1;
            continue;
        }
        size_t j = i;
        while (j < end && text[j] != '=' && text[j] != '"' && !MTextIsBlank(text[j]))
            ++j;
        if (j >= end || text[j] != '=')
        {
            // i now rests on the blank or quote that ended the word; the tests at the top of the
            // loop step over it, quoted run included.
            i = j;  // a word without a value
            continue;
        }
        // name carries its "=", hence j + 1 - i. Comparing the whole length keeps "t=" from
        // matching the end of a longer name such as "rt=".
        const bool match = j + 1 - i == nameLength && text.compare(i, nameLength, name) == 0;
        const size_t open = j + 1;
        if (open >= end || text[open] != '"')
        {
            if (match)
                return Found::broken;
            i = open;
            continue;
        }
        const size_t close = text.find('"', open + 1);
        // An open quote takes up the rest of the element, so no later attribute can be found
        // either.
        if (close == kMTextNone || close >= end)
            return match ? Found::broken : Found::absent;
        if (match)
        {
            *valueStart = open + 1;
            *valueEnd = close;
            return Found::present;
        }
        i = close + 1;
    }
    return Found::absent;
}

std::string Trim(const std::string& s)
{
    size_t a = 0;
    size_t b = s.size();
    while (a < b && MTextIsBlank(s[a]))
        ++a;
    while (b > a && MTextIsBlank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// A whole decimal integer, optional sign; false for anything else.
bool ParseInteger(const std::string& raw, int32_t* out)
{
    const std::string s = Trim(raw);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    // Catches an empty or blank value as well as a sign standing alone.
    if (i == s.size())
        return false;
    int64_t value = 0;
    for (; i < s.size(); ++i)
    {
        if (s[i] < '0' || s[i] > '9')
            return false;
        // Too large a number is refused, not clamped, and the loop leaves before 64 bits could
        // overflow. The magnitude is tested before the sign is applied, so the lowest value
        // accepted is -2147483647.
        value = value * 10 + (s[i] - '0');
        if (value > INT32_MAX)
            return false;
    }
    *out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

// A real as an 8.24 value; false when it holds no digit.
bool ParseReal(const std::string& raw, int32_t* out)
{
    const std::string s = Trim(raw);
    bool digit = false;
    // Only the set of characters is checked here, not their order; a lower-case "e" is enough
    // because the text has been lowered by then. The conversion itself is left to ParseFxValue.
    for (char c : s)
    {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != '-' && c != '+' && c != 'e')
            return false;
    }
    if (!digit)
        return false;
    *out = ParseFxValue(s.c_str(), 1);
    return true;
}

// The ";"-separated entries of an attribute value; empty ones are skipped.
std::vector<std::string> SplitEntries(const std::string& value)
{
    std::vector<std::string> entries;
    size_t start = 0;
    // "1,1.;;2,.5;" gives the two entries "1,1." and "2,.5". The last separator leaves start equal
    // to the size, which yields one more empty piece; after it start passes the size and the loop
    // ends.
    while (start <= value.size())
    {
        size_t end = value.find(';', start);
        if (end == kMTextNone)
            end = value.size();
        std::string entry = Trim(value.substr(start, end - start));
        if (!entry.empty())
            entries.push_back(entry);
        start = end + 1;
    }
    return entries;
}

// Whether a kind can be written back as it was read: well-formed UTF-8
// without the angle brackets a written value leaves out (a kind that lost
// them could name another kind, a control unit or a junction).
bool KindWritesBack(const std::string& kind)
{
    // A kind read as "<j>" would be written as "j" and come back as a junction, so ReadElement
    // refuses it. A quote needs no test, because FindAttribute ends the value at the first one.
    for (size_t i = 0; i < kind.size();)
    {
        if (kind[i] == '<' || kind[i] == '>')
            return false;
        uint32_t codePoint = 0;
        int length = 0;
        if (KxUtf8DecodeChar(kind.c_str() + i, false, &codePoint, &length) != KX_UTF8_OK || length < 1)
            return false;
        i += static_cast<size_t>(length);
    }
    return true;
}

// Writes an 8.24 value, where 0x1000000 is 1. Values other than the three spelled out here are
// printed to three decimals, so finer parts of a gain or scale are not kept in the text.
void AppendFixed(KxString* out, int32_t value)
{
    if (value == 0)
        out->Append("0.");
    else if (value == 0x1000000)
        out->Append("1.");
    else if (value == 0x2000000)
        out->Append("2.");
    else
    {
        char printed[64];
        FormatFxFixed(printed, sizeof printed, value, 3);
        // Zero at three places reads back as 0: "-0." would not read back as written.
        out->Append(std::strcmp(printed, "-0.") == 0 ? "0." : printed);
    }
}

// A value written between quotes: the bytes that would end it or the element
// are left out, so what was written always reads back.
void AppendQuoted(KxString* out, const std::string& value)
{
    // For records filled by ReadElement, only a "<" in a parameter text can be dropped here: the
    // kind has passed KindWritesBack, and ReadUnitText allows no ">" inside an element.
    out->AppendByte('"');
    for (char c : value)
        if (c != '"' && c != '<' && c != '>' && c != 0)
            out->AppendByte(c);
    out->AppendByte('"');
}

} // namespace

// Fills the network from its text in one pass, handing each unit element to ReadElement in order.
// The order matters, because a unit's number is its position and links refer to those numbers. On
// an error the records read so far stay in the network and the two processing orders are not
// built.
int32_t VosFxM::ReadUnitText(VosFxM* network, const char* text, int32_t length)
{
    if (!network || !text || length < 1 || length > kVosFxMaxNetworkTextBytes)
        return -999;
    std::string lower(text, static_cast<size_t>(length));
    // The text ends at its first NUL byte, as a C string would.
    const size_t nul = lower.find('\0');
    if (nul != std::string::npos)
        lower.resize(nul);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');

    network->Clear();
    // It takes index 0, so the first unit gets number 1 and a source of 0 can mean the network
    // input.
    network->m_records.emplace_back();  // record 0: the network input

    size_t pos = 0;
    for (;;)
    {
        const size_t lt = lower.find('<', pos);
        if (lt == kMTextNone)
            break;
        // A "<" with no ">" after it marks a text cut off inside a tag, which fails as a whole.
        if (lower.find('>', lt) == kMTextNone)
            return -999;
        if (lt + 1 < lower.size() && lower[lt + 1] == '!')
        {
            const size_t end = lower.find("-->", lt);
            if (end == kMTextNone)
                return -999;
            pos = end + 3;
            continue;
        }
        if (lt + 1 < lower.size() && lower[lt + 1] == '?')
        {
            const size_t end = lower.find("?>", lt);
            if (end == kMTextNone)
                return -999;
            pos = end + 2;
            continue;
        }
        // The blank after the name is required, so "<units" is not a unit. Other tags, the
        // surrounding "<fxm>" among them, are passed over without an error.
        if (lower.compare(lt + 1, 4, "unit") != 0 || lt + 5 >= lower.size() || !MTextIsBlank(lower[lt + 5]))
        {
            pos = lt + 1;
            continue;
        }
        // The first ">" after the "<" must be the one in "/>". In <unit t="a"><unit t="b"/> the
        // search for "/>" reaches the second element while the first ">" comes earlier, so the
        // text is refused and the two are not merged.
        const size_t close = lower.find("/>", lt + 6);
        if (close == kMTextNone || lower.find('>', lt) != close + 1)
            return -999;
        const int32_t result = network->ReadElement(lower, lt + 6, close);
        if (result != 0)
            return result;
        pos = close + 2;
    }
    network->FinishReading();
    return 0;
}

// Reads one element lying in [start, end): checks its attributes, appends its record, links it to
// earlier records and, unless only the structure is wanted, makes its unit.
int32_t VosFxM::ReadElement(const std::string& text, size_t start, size_t end)
{
    // The new record's index in m_records. Record 0 is counted too, so with a limit of 4 the
    // numbers 1 to 4 pass and 5 is refused.
    const int32_t number = GetRecordCount();
    if (number > kVosFxMaxNetworkUnits)
        return -999;

    size_t kindStart = 0;
    size_t kindEnd = 0;
    // The long name is tried only when the short one is absent; a short one whose value does not
    // close fails the element.
    Found kind = FindAttribute(text, "t=", start, end, &kindStart, &kindEnd);
    if (kind == Found::absent)
        kind = FindAttribute(text, "type=", start, end, &kindStart, &kindEnd);
    if (kind != Found::present)
        return -999;
    const std::string kindText = text.substr(kindStart, kindEnd - kindStart);
    if (!KindWritesBack(kindText))
        return -999;

    size_t pStart = 0, pEnd = 0, iStart = 0, iEnd = 0, cStart = 0, cEnd = 0;
    Found params = FindAttribute(text, "p=", start, end, &pStart, &pEnd);
    if (params == Found::absent)
        params = FindAttribute(text, "param=", start, end, &pStart, &pEnd);
    const Found inputs = FindAttribute(text, "i=", start, end, &iStart, &iEnd);
    const Found controls = FindAttribute(text, "c=", start, end, &cStart, &cEnd);
    // Checked before the record is appended, so a broken attribute adds nothing to the network.
    if (params == Found::broken || inputs == Found::broken || controls == Found::broken)
        return -999;

    // The kind text alone decides the role: "j" is an audio junction, "j/c" a control junction,
    // "c/" at the start a control unit, and everything else an audio unit.
    const bool controlJunction = kindText == "j/c";
    const bool junction = kindText == "j" || controlJunction;
    const bool control = controlJunction || kindText.compare(0, 2, "c/") == 0;
    // Only junctions list their inputs with i=.
    if (inputs == Found::present && !junction)
        return -999;

    m_records.emplace_back();
    UnitRecord& record = m_records.back();
    record.kind = kindText;
    if (params == Found::present)
        record.parameters = text.substr(pStart, pEnd - pStart);
    record.number = number;
    record.control = control;
    record.junction = junction;

    if (controls == Found::present)
    {
        for (const std::string& entry : SplitEntries(text.substr(cStart, cEnd - cStart)))
        {
            // An entry reads source#parameter,scale: "2#5,.5" links control unit 2 to parameter 5
            // with a scale of one half. The comma is looked for after the "#".
            const size_t hash = entry.find('#');
            const size_t comma = entry.find(',', hash == kMTextNone ? 0 : hash);
            if (hash == kMTextNone || comma == kMTextNone)
                return -999;
            int32_t source = 0, parameterId = 0, scale = 0;
            if (!ParseInteger(entry.substr(0, hash), &source) ||
                !ParseInteger(entry.substr(hash + 1, comma - hash - 1), &parameterId) ||
                !ParseReal(entry.substr(comma + 1), &scale))
                return -999;
            // A source must be an earlier control unit. Because links only lead from lower to
            // higher numbers, they cannot form a loop, and number order always places a source
            // before its target.
            if (source < 1 || source >= number || parameterId < 0 || !m_records[source].control)
                return -999;
            // Control and audio links share one limit.
            if (static_cast<int32_t>(m_controlLinks.size() + m_audioLinks.size()) >= kVosFxMaxNetworkConnections)
                return -999;
            UnitRecord& target = m_records[number];
            int32_t accumulator = -1;
            for (size_t k = 0; k < target.accumulators.size(); ++k)
                if (target.accumulators[k].parameterId == parameterId)
                    accumulator = static_cast<int32_t>(k);
            // Links to the same parameter share one accumulator: c="1#5,1.;2#5,.5;1#7,1." gives
            // the links accumulators 0, 0 and 1.
            if (accumulator < 0)
            {
                accumulator = static_cast<int32_t>(target.accumulators.size());
                target.accumulators.push_back({parameterId, 0});
            }
            const int32_t link = static_cast<int32_t>(m_controlLinks.size());
            // The first field is the link's place in the target's input list, so it has to be
            // taken before the link is added there. Both ends store the link's index, which stays
            // valid when m_controlLinks grows.
            m_controlLinks.push_back({static_cast<int32_t>(target.inControl.size()), scale, source, number,
                                      parameterId, accumulator});
            m_records[source].outControl.push_back(link);
            target.inControl.push_back(link);
        }
    }
    if (inputs == Found::present)
    {
        for (const std::string& entry : SplitEntries(text.substr(iStart, iEnd - iStart)))
        {
            const size_t comma = entry.find(',');
            if (comma == kMTextNone)
                return -999;
            int32_t source = 0, gain = 0;
            if (!ParseInteger(entry.substr(0, comma), &source) || !ParseReal(entry.substr(comma + 1), &gain))
                return -999;
            // An audio junction takes audio sources, including the network input 0; a control
            // junction takes control units only. Here too the source must come earlier in the
            // text.
            if (source < 0 || source >= number || (controlJunction && source == 0) ||
                m_records[source].control != control)
                return -999;
            if (static_cast<int32_t>(m_controlLinks.size() + m_audioLinks.size()) >= kVosFxMaxNetworkConnections)
                return -999;
            UnitRecord& target = m_records[number];
            const int32_t link = static_cast<int32_t>(m_audioLinks.size());
            m_audioLinks.push_back({static_cast<int32_t>(target.inAudio.size()), gain, source, number});
            m_records[source].outAudio.push_back(link);
            target.inAudio.push_back(link);
        }
    }

    // The unit itself; a kind that makes nothing keeps its number, empty.
    if (m_structureOnly)
        return 0;
    VosFxInitRecord setUp{};
    setUp.size = sizeof setUp;
    setUp.context = m_context;
    // The two junction kinds are short names for fixed classes; for other units the lowered kind
    // is itself the class id.
    const char* classId = controlJunction ? "quenvar/sylbrin/m/j/c/class"
                          : junction      ? "quenvar/sylbrin/m/j/class"
                                          : record.kind.c_str();
    const intptr_t made = VosFxCreateUnit(classId, &setUp);
    // Running out of memory stops the reading. Other failures leave the record without a unit, so
    // the numbers of later units still fit their links.
    if (made == -998)
        return -998;
    if (!VosFxIsError(made) && made != 0)
    {
        UnitRecord& self = m_records[number];
        self.unit = reinterpret_cast<VosFxP*>(made);
        // Each pointer stays null unless the unit really is of that class, so the object decides
        // here and not the kind text.
        self.audioJunction = dynamic_cast<VosFxMJ*>(self.unit);
        self.controlJunction = dynamic_cast<VosFxMJC*>(self.unit);
        // The record keeps its parameter text even when no unit was made, so WriteText can still
        // write it.
        if (!self.parameters.empty())
            self.unit->SetParametersText(self.parameters.c_str());
    }
    return 0;
}

// Splits the units into two lists, each in number order. An audio junction 1, a control unit 2 and
// an effect 3 give the control order 2 and the audio order 0, 1, 3. Sources have lower numbers
// than their targets, so both lists place a source before the units it feeds.
void VosFxM::FinishReading()
{
    m_controlOrder.clear();
    m_audioOrder.clear();
    m_audioOrder.push_back(0);
    for (const UnitRecord& record : m_records)
    {
        if (record.number == 0)
            continue;
        (record.control ? m_controlOrder : m_audioOrder).push_back(record.number);
    }
}

// Writes every unit in number order, including records without a unit. Numbers are not written but
// follow from the position, so leaving a unit out would shift the sources named in later links.
void VosFxM::WriteText(KxString* out) const
{
    if (!out)
        return;
    out->Append("<fxm>");
    for (const UnitRecord& record : m_records)
    {
        if (record.number == 0)
            continue;
        out->Append("<unit t=");
        AppendQuoted(out, record.kind);
        // ReadElement does not look at r=; it works out the control role from the kind.
        if (record.control)
            out->Append(" r=\"c\"");
        if (!record.parameters.empty())
        {
            out->Append(" p=");
            AppendQuoted(out, record.parameters);
        }
        if (!record.inAudio.empty())
        {
            out->Append(" i=\"");
            for (size_t k = 0; k < record.inAudio.size(); ++k)
            {
                const AudioLink& link = m_audioLinks[record.inAudio[k]];
                if (k)
                    out->AppendByte(';');
                // Gives entries such as "0,1.;2,1.", the source,gain form ReadElement splits.
                out->AppendFormat("%d,", link.source);
                AppendFixed(out, link.gain);
            }
            out->AppendByte('"');
        }
        if (!record.inControl.empty())
        {
            out->Append(" c=\"");
            for (size_t k = 0; k < record.inControl.size(); ++k)
            {
                const ControlLink& link = m_controlLinks[record.inControl[k]];
                if (k)
                    out->AppendByte(';');
                out->AppendFormat("%d#%d,", link.source, link.parameterId);
                AppendFixed(out, link.scale);
            }
            out->AppendByte('"');
        }
        out->Append("/>");
    }
    out->Append("</fxm>\n");
}

// Runs the ordinary reader on a temporary network that makes no units, so a malformed text fails
// here just as it does in a real set-up. The outputs are written on success only; units and
// nanosPerSecond may be null, bytes may not.
int32_t VosFxM::EstimateTextBytes(const char* text, int32_t length, const VosFxFormat& format, int64_t* bytes,
                                  int32_t* units, int64_t* nanosPerSecond)
{
    VosFxM reader;
    reader.m_structureOnly = true;
    const int32_t result = ReadUnitText(&reader, text, length);
    if (result != 0)
        return result;
    int64_t total = 0;
    int64_t nanos = 0;
    // Record 0 is the network input and not a unit, so it adds no cost and is taken off the unit
    // count below.
    for (const UnitRecord& record : reader.m_records)
        if (record.number != 0)
        {
            total += VosFxUnitCostBytes(record.kind, format);
            nanos += VosFxUnitCostNanos(record.kind, format);
        }
    *bytes = total;
    if (nanosPerSecond)
        *nanosPerSecond = nanos;
    if (units)
        *units = reader.GetRecordCount() - 1;
    return 0;
}
