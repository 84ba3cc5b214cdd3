/*
 * Tells what kind of music file a block of bytes is and opens the handler that plays it.
 * VosMomAnalyseFile tests the whole block, writes the kind to the caller's record and, for three
 * kinds, makes a handler through the creator table; the record then owns it. VosMomDocumentSniff
 * answers a narrower question on bytes that arrive in pieces, so its scan must agree with
 * IsGemvaneText and keep its place between calls. The channel state at the end is separate: it
 * holds bank selects back until a program change.
 */
#include "sound/modules/VosMomSniff.h"

#include <algorithm>
#include <cstring>

#include "base/KxStr.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomMidifileMetaGemvane.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"

const char kSylbrinShareTextPrefix[] = "http://sylbrin.org/?sbn3";
const char kSylbrinOldShareTextPrefix[] = "http://sylbrin.org/?sbn2";
// The size counts the ending NUL: 24 + 1 = 25. The old prefix is compared with the same length
// constant.
static_assert(sizeof(kSylbrinShareTextPrefix) == kSylbrinShareTextPrefixLength + 1, "24-byte prefix");

namespace {

bool StartsWith(const uint8_t* data, int32_t size, const char* text, int32_t length)
{
    return size >= length && std::memcmp(data, text, static_cast<size_t>(length)) == 0;
}

// The text up to the first NUL or the length, whichever comes first: a buffer
// without a NUL is never read past its end.
bool ContainsText(const uint8_t* data, int32_t length, const char* needle)
{
    const void* nul = std::memchr(data, 0, static_cast<size_t>(length));
    const size_t end = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : static_cast<size_t>(length);
    const size_t n = std::strlen(needle);
    for (size_t i = 0; i + n <= end; ++i)
    {
        if (std::memcmp(data + i, needle, n) == 0)
            return true;
    }
    return false;
}

VosMomMetaCreator g_creators[10] = {};

char LowerAscii(uint8_t c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Tab text: a line "File" (any case) followed by a line that starts with a
// TAB, as the document loader reads it; text before that line is allowed.
bool IsGemvaneTabText(const uint8_t* data, int32_t length)
{
    const void* nul = std::memchr(data, 0, static_cast<size_t>(length));
    const int32_t end = nul ? static_cast<int32_t>(static_cast<const uint8_t*>(nul) - data) : length;
    // Each pass looks at one line. In "File\r\n\tx" the word gives k = 4, the optional CR is
    // skipped, and LF at 5 with TAB at 6 gives true. "File 1" fails, as the line must end right
    // after the word.
    for (int32_t line = 0; line < end;)
    {
        int32_t k = 0;
        while (k < 4 && line + k < end && LowerAscii(data[line + k]) == "file"[k])
            ++k;
        int32_t at = line + k;
        if (k == 4)
        {
            if (at < end && data[at] == '\r')
                ++at;
            if (at + 1 < end && data[at] == '\n' && data[at + 1] == '\t')
                return true;
        }
        const void* newline = std::memchr(data + line, '\n', static_cast<size_t>(end - line));
        if (!newline)
            break;
        line = static_cast<int32_t>(static_cast<const uint8_t*>(newline) - data) + 1;
    }
    return false;
}

// A ZIP archive with a member whose name holds ".gemvane", as the document
// loader looks for one.
bool IsGemvaneZip(const uint8_t* data, int32_t length)
{
    if (!StartsWith(data, length, "PK\x03\x04", 4))
        return false;
    KxStream* source = KxCreateMemoryBlockStream(data, length);
    if (!source)
        return false;
    KxZipFile* zip = KxZipFile::Create(nullptr, source);
    bool found = false;
    if (zip)
    {
        for (int32_t i = 0; i < zip->GetItemCount() && !found; ++i)
        {
            const KxZipItem* item = zip->GetItem(i);
            found = item && KxStrStr(item->GetStoredName().GetText(), ".gemvane") != nullptr;
        }
        zip->Release();
    }
    source->Release();
    return found;
}

}  // namespace

void VosMomRegisterMetaHandler(int32_t kind, VosMomMetaCreator creator)
{
    if (kind == VOSMOM_KIND_CONTAINER || kind == VOSMOM_KIND_MOD || kind == VOSMOM_KIND_COMPOSER)
        g_creators[kind] = creator;
}

VosMomMetaCreator VosMomGetMetaHandlerCreator(int32_t kind)
{
    if (kind < 0 || kind >= 10)
        return nullptr;
    // A registered creator wins over the built-in one. The MOD kind has no built-in, so until one
    // is registered the answer is null and VosMomAnalyseFile refuses such files.
    if (g_creators[kind])
        return g_creators[kind];
    // The document handlers are the sound system's own.
    if (kind == VOSMOM_KIND_COMPOSER)
        return &VosMomMidifileMetaGemvane::Create;
    if (kind == VOSMOM_KIND_CONTAINER)
        return &VosMomMidifileMetaVrd::Create;
    return nullptr;
}

// replacementData points into the handler's document, so it must go when the handler is released.
// soundContext is cleared too and has to be set again before the next analysis that needs it.
void VosMomMetaAnalyse::Reset()
{
    if (handler)
        handler->Release();
    replacementSize = 0;
    replacementData = nullptr;
    kind = 0;
    handlerPlays = 0;
    handler = nullptr;
    outputObject = nullptr;
    handlerFlag = 0;
    openFlags = nullptr;
    soundContext = nullptr;
    module = nullptr;
}

// Tries the cheap prefixes before the ZIP and tab searches. The optional flag is zeroed first, so
// a false answer leaves it defined. After "<?xml" only the root name counts: such a block is not
// tried as tab text.
bool IsGemvaneText(const void* data, int32_t length, int32_t* shareFlag)
{
    if (shareFlag)
        *shareFlag = 0;
    if (!data || length <= 0)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (StartsWith(bytes, length, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength))
    {
        if (shareFlag)
            *shareFlag = 1;
        return true;
    }
    if (StartsWith(bytes, length, "<?xml", 5))
        return ContainsText(bytes, length, "<gemvane>");
    return StartsWith(bytes, length, "{\"n\":", 5) || IsGemvaneZip(bytes, length) ||
           IsGemvaneTabText(bytes, length);
}

bool IsSylbrinShareText(const void* data, int32_t length, int32_t* flag)
{
    if (flag)
        *flag = 0;
    if (!data || length <= 0)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (StartsWith(bytes, length, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength))
    {
        if (flag)
            *flag = 1;
        return true;
    }
    return StartsWith(bytes, length, kSylbrinOldShareTextPrefix, kSylbrinShareTextPrefixLength);
}

// Collects 24 bytes before judging, however they are split. Feeding 10 and then 20 bytes stays
// undecided after the first call; the second takes 14 to fill the head, classifies it and scans
// the other 6.
VosMomDocumentSniff::Verdict VosMomDocumentSniff::Feed(const uint8_t* bytes, size_t length)
{
    if (m_verdict != kUndecided || !bytes)
        return m_verdict;
    if (m_form == Form::kHead)
    {
        const size_t take = std::min(kHeadBytes - m_headLength, length);
        std::memcpy(m_head + m_headLength, bytes, take);
        m_headLength += take;
        bytes += take;
        length -= take;
        if (m_headLength < kHeadBytes)
            return m_verdict;
        Classify();
    }
    Scan(bytes, length);
    return m_verdict;
}

// A file under 24 bytes has not filled the head, so it is classified here from what came. What is
// still undecided after that becomes kNot.
VosMomDocumentSniff::Verdict VosMomDocumentSniff::End()
{
    if (m_verdict == kUndecided && m_form == Form::kHead)
        Classify();
    if (m_verdict == kUndecided)
        m_verdict = kNot;
    return m_verdict;
}

void VosMomDocumentSniff::Classify()
{
    const uint8_t* head = m_head;
    const int32_t n = static_cast<int32_t>(m_headLength);
    if (StartsWith(head, n, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength) ||
        StartsWith(head, n, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength) || StartsWith(head, n, "VRD2", 4) ||
        StartsWith(head, n, "SYL2", 4) || StartsWith(head, n, "{\"n\":", 5) || StartsWith(head, n, "PK\x03\x04", 4))
    {
        m_verdict = kMay;
        return;
    }
    m_form = StartsWith(head, n, "<?xml", 5) ? Form::kXml : Form::kTab;
    // The scan starts at the file's first byte.
    Scan(m_head, m_headLength);
}

void VosMomDocumentSniff::Scan(const uint8_t* bytes, size_t length)
{
    static constexpr char kFile[] = "file";
    static constexpr char kRoot[] = "<gemvane>";
    static constexpr int32_t kRootLength = sizeof kRoot - 1;
    // m_matched and m_line live in the object, so a word cut in two by a Feed boundary is still
    // found. A verdict from Classify makes the following Scan do nothing.
    for (size_t i = 0; i < length && m_verdict == kUndecided; ++i)
    {
        const uint8_t c = bytes[i];
        // Both forms are read only up to the first NUL.
        if (c == 0)
        {
            m_verdict = kNot;
            break;
        }
        if (m_form == Form::kXml)
        {
            // '<' opens the name and appears nowhere else in it.
            m_matched = c == static_cast<uint8_t>(kRoot[m_matched]) ? m_matched + 1 : (c == '<' ? 1 : 0);
            // In "<<gemvane>" the second '<' fails against 'g' but counts as a new start, so
            // m_matched goes 1, 1, 2 and on to 9.
            if (m_matched == kRootLength)
                m_verdict = kMay;
            else if (m_matched == 0)
                i = SkipTo('<', bytes, i, length);
            continue;
        }
        // Follows IsGemvaneTabText one byte at a time. "MThd" followed by a zero byte goes to
        // kRest at 'M'; the skip that starts at 'T' then meets the NUL and gives kNot.
        switch (m_line)
        {
        case Line::kAfterLf:
            if (c == '\t')
            {
                m_verdict = kMay;
                break;
            }
            // That LF ended the line: this byte starts the next one.
            m_line = Line::kWord;
            m_matched = 0;
            [[fallthrough]];
        case Line::kWord:
            if (LowerAscii(c) == kFile[m_matched])
            {
                if (++m_matched == 4)
                    m_line = Line::kAfterWord;
            }
            else
            {
                // An LF that breaks the match already ends the line, so the next byte starts a new
                // one. After another byte the rest is skipped, since the word only counts at the
                // line's start: "ffile" does not match.
                m_line = c == '\n' ? Line::kWord : Line::kRest;
                m_matched = 0;
            }
            break;
        case Line::kAfterWord:
            m_line = c == '\r' ? Line::kAfterCr : (c == '\n' ? Line::kAfterLf : Line::kRest);
            break;
        case Line::kAfterCr:
            m_line = c == '\n' ? Line::kAfterLf : Line::kRest;
            break;
        case Line::kRest:
            if (c == '\n')
            {
                m_line = Line::kWord;
                m_matched = 0;
            }
            else
                i = SkipTo('\n', bytes, i, length);
            break;
        }
    }
}

// Stops one short because the loop's ++i follows: in "abc\nF" from 0 the LF is at 3, so 2 is
// returned and the loop goes on at 3. The skipped span is searched for a NUL, which the loop would
// otherwise miss.
size_t VosMomDocumentSniff::SkipTo(uint8_t stop, const uint8_t* bytes, size_t at, size_t length)
{
    // Whole spans at once: a long text costs what a search of its bytes costs.
    const size_t from = at + 1;
    const void* found = std::memchr(bytes + from, stop, length - from);
    const size_t end = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes) : length;
    if (std::memchr(bytes + from, 0, end - from))
    {
        m_verdict = kNot;
        return length;
    }
    // The loop's next byte is the stop byte, or none.
    return end - 1;
}

bool IsModFile(int32_t size, const uint8_t* data)
{
    static const char* const kTags[] = {"M.K.", "FLT4", "M!K!", "OCTA", "FLT8", "CD81", "TDZ1", "TDZ2",
                                        "TDZ3", "2CHN", "3CHN", "4CHN", "5CHN", "6CHN", "7CHN", "8CHN",
                                        "9CHN", "10CH", "11CH", "12CH", "13CH", "14CH", "15CH", "16CH"};
    // The tag takes bytes 1080 to 1083, so 1084 is the smallest size that holds it.
    if (!data || size < 1084)
        return false;
    for (const char* tag : kTags)
    {
        if (std::memcmp(data + 1080, tag, 4) == 0)
            return true;
    }
    return false;
}

// Wants exactly two colons in the whole block, with either nothing or an '=' between them.
// "tune:d=4,o=5:c" passes: first colon at 4, '=' at 6. "12:30:15" has no '=' and fails.
bool IsRtttlText(int32_t size, const uint8_t* data)
{
    if (!data || size <= 0)
        return false;
    int32_t colons = 0;
    int32_t first = -1;
    for (int32_t i = 0; i < size; ++i)
    {
        if (data[i] == ':')
        {
            if (first < 0)
                first = i;
            ++colons;
        }
    }
    if (colons != 2)
        return false;
    if (first + 1 < size && data[first + 1] == ':')
        return true;
    for (int32_t i = first + 1; i < size && data[i] != ':'; ++i)
    {
        if (data[i] == '=')
            return true;
    }
    return false;
}

bool IsIMelodyText(int32_t size, const uint8_t* data)
{
    // The word ends with the 13th byte, and at least one more has to follow. The six bytes before
    // it are not checked.
    return data && size >= 14 && std::memcmp(data + 6, "IMELODY", 7) == 0;
}

// Recognises first, then makes the handler. Kinds that get no handler here, such as SMAF, answer
// VOSMOM_BAD_INPUT but leave their kind in the record; VOSMOM_UNSUPPORTED means no test matched.
// The loose RTTTL test has to stay behind the fixed signatures, or their files could pass by their
// colons.
int32_t VosMomAnalyseFile(VosMomMetaAnalyse* record, int32_t size, const uint8_t* data, VosMom* output,
                          const VosMomMidifileFlags* flags)
{
    if (!record || !data || size < 4)
        return VOSMOM_BAD_INPUT;
    record->openFlags = flags;
    if (StartsWith(data, size, "MThd", 4))
    {
        record->kind = VOSMOM_KIND_SMF;
        return VOSMOM_OK;
    }
    if (IsGemvaneText(data, size, nullptr))
    {
        record->kind = VOSMOM_KIND_COMPOSER;
        VosMomSetValue(output, VOSMOM_KEY_HANDLER_FLAG, 0);
    }
    else if (StartsWith(data, size, "VRD2", 4) || StartsWith(data, size, "SYL2", 4) ||
             StartsWith(data, size, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength))
    {
        record->kind = VOSMOM_KIND_CONTAINER;
        record->handlerFlag = 0;
        VosMomSetValue(output, VOSMOM_KEY_HANDLER_FLAG, 0);
    }
    else if (StartsWith(data, size, "MMMD", 4))
        record->kind = VOSMOM_KIND_SMAF;
    else if (StartsWith(data, size, "melo", 4))
        record->kind = VOSMOM_KIND_MFI;
    else if (StartsWith(data, size, "XMF_", 4))
    {
        record->kind = size > 4 && data[4] == '1' ? VOSMOM_KIND_XMF1 : VOSMOM_KIND_XMF;
        record->handlerFlag = 0;
    }
    else if (IsModFile(size, data))
    {
        record->kind = VOSMOM_KIND_MOD;
        record->handlerFlag = 0;
        VosMomSetValue(output, VOSMOM_KEY_HANDLER_FLAG, 0);
    }
    else if (IsRtttlText(size, data))
        record->kind = VOSMOM_KIND_RTTTL;
    else if (IsIMelodyText(size, data))
        record->kind = VOSMOM_KIND_IMELODY;
    else
        return VOSMOM_UNSUPPORTED;

    const int32_t kind = record->kind;
    if (kind != VOSMOM_KIND_CONTAINER && kind != VOSMOM_KIND_MOD && kind != VOSMOM_KIND_COMPOSER)
        return VOSMOM_BAD_INPUT;
    // MOD and composer handlers are marked as playing at once; a container only if its open sets
    // outputObject, tested below.
    if (kind != VOSMOM_KIND_CONTAINER)
        record->handlerPlays = 1;
    const VosMomMetaCreator creator = VosMomGetMetaHandlerCreator(kind);
    KxContext* application = record->soundContext ? record->soundContext->GetAppContext() : nullptr;
    VosMomMidifileMeta* handler = creator ? creator(application) : nullptr;
    if (!handler)
        return VOSMOM_BAD_INPUT;
    if (record->handler)
        record->handler->Release();
    record->handler = nullptr;
    // Cleared before Open so that the test afterwards sees only what this handler set. The old
    // handler is gone by now, so a failed open leaves the record with none.
    record->outputObject = nullptr;
    if (!handler->Open(data, size, output, record))
    {
        handler->Release();
        return VOSMOM_BAD_INPUT;
    }
    record->handler = handler;
    if (record->outputObject)
        record->handlerPlays = 1;
    return VOSMOM_OK;
}

void HvSynthNoteState::Init(uint8_t isDrum)
{
    program = 0;
    bankHigh = 0;
    bankLow = 0;
    drum = isDrum;
    pendingMsb = 0;
    pendingLsb = -1;
    defaultDrum = isDrum;
}

// Drops an earlier LSB, so a pair has to come MSB first: LSB 2 and then MSB 1 selects high 0, low
// 1.
void HvSynthNoteState::SetBankMsb(uint8_t value)
{
    pendingMsb = value;
    pendingLsb = -1;
}

void HvSynthNoteState::SetBankLsb(uint8_t value)
{
    pendingLsb = value;
}

// MSB 1 with LSB 2 gives high 1, low 2. MSB 5 alone gives high 0, low 5, whereas MSB 5 with LSB 0
// gives high 5, low 0. The pending values stay, so the next program change uses the same bank.
void HvSynthNoteState::SetProgram(uint8_t newProgram)
{
    program = newProgram;
    if (pendingLsb < 0)
    {
        bankHigh = 0;
        bankLow = pendingMsb;
    }
    else
    {
        bankHigh = pendingMsb;
        bankLow = static_cast<uint8_t>(pendingLsb);
    }
    // Each program change puts back the drum setting given to Init.
    drum = defaultDrum;
}
