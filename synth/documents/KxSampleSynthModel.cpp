/*
 * Turns the text of a synth document into a sample model, a synth model and engine bank
 * assignments, and writes it back. ReadDocument walks from one "<" to the next and hands each
 * element it knows to a reader; wavetable elements load banks into the engine as they are read,
 * while their text gathers in m_sampleText. WriteDocument joins the kept midi element, the text
 * built by m_synthModel and m_sampleText. A failed read leaves what it had loaded so far, so
 * ApplySampleText clears both models and reads the former text again.
 */
#include "synth/documents/KxSampleSynthModel.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "synth/dls/VosMomDls.h"
#include "synth/documents/SynthDocumentLimits.h"
#include "synth/documents/SynthTextScan.h"

namespace {

// Returned when the text or a limit is at fault; -1 is returned when the engine side refuses a
// bank or patch. Callers here treat every non-zero result as failure.
constexpr int32_t kMalformed = -999;
// Put into every articulation value before the attributes are read, so a value the tag does not
// give differs from one given as 0.
constexpr int32_t kSampleSynthModelAbsent = -201;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The tag name at pos (after "<") followed by white space, case ignored.
bool TagThenSpace(const char* text, int32_t end, int32_t pos, const char* name)
{
    const int32_t n = static_cast<int32_t>(std::strlen(name));
    // The length test comes before text[pos + n] is read. With the name "midi", "<midi file="
    // matches but "<midi>" does not, since ">" is no white space.
    return SynthStartsNoCase(text, end, pos, name) && pos + n < end && IsSpace(text[pos + n]);
}

// An attribute ` name="` (or at the tag's first byte) inside [from, to):
// the offset of its value, or -1.
int32_t FindAttribute(const char* text, int32_t from, int32_t to, const char* name)
{
    std::string marker = name;
    marker += "=\"";
    for (int32_t at = SynthFind(text, to, from, marker.c_str()); at >= 0;
         at = SynthFind(text, to, at + 1, marker.c_str()))
        if (at > from && IsSpace(text[at - 1]))
            return at + static_cast<int32_t>(marker.size());
    return -1;
}

int32_t IntAttribute(const char* text, int32_t from, int32_t to, const char* name, int32_t fallback)
{
    const int32_t at = FindAttribute(text, from, to, name);
    // The fallback covers a missing attribute only; one that is present is read by SynthReadInt
    // whatever its value holds.
    return at < 0 ? fallback : SynthReadInt(text, to, at);
}

struct SampleSynthModelArticulationName
{
    const char* name;
    int32_t index;
};
// Maps attribute names to slots of the values array. ReadArticulation looks up only these names,
// so an attribute not listed here is ignored.
const SampleSynthModelArticulationName kNames[14] = {
    {"aedel", kDlsArtEg1Delay},         {"aeatt", kDlsArtEg1Attack},           {"aehol", kDlsArtEg1Hold},
    {"aedec", kDlsArtEg1Decay},         {"aerel", kDlsArtEg1Release},          {"aesus", kDlsArtEg1Sustain},
    {"vlfre", kDlsArtVibratoFrequency}, {"vldel", kDlsArtVibratoDelay},        {"vlpit", kDlsArtVibratoPitch},
    {"vlpcc", kDlsArtVibratoPitchByWheel}, {"mlfre", kDlsArtModLfoFrequency}, {"mldel", kDlsArtModLfoDelay},
    {"mlpit", kDlsArtModLfoPitch},      {"mlpcc", kDlsArtModLfoPitchByWheel},
};

// The articulation tag inside [from, to): false when malformed.
bool ReadArticulation(const char* text, int32_t from, int32_t to, const char* tag, DlsNoteArticulationInfo* a,
                      int32_t* count)
{
    // No tag is not an error: the count becomes 0 and the record stays as the caller zeroed it. A
    // tag that is found must end in "/>" before the limit.
    const int32_t at = SynthFind(text, to, from, tag);
    if (at < 0)
    {
        *count = 0;
        return true;
    }
    const int32_t close = SynthFind(text, to, at, "/>");
    if (close < 0)
        return false;
    a->size = sizeof *a;
    for (int32_t& v : a->values)
        v = kSampleSynthModelAbsent;
    *count = 0;
    for (const SampleSynthModelArticulationName& n : kNames)
    {
        // The search stops at this tag's "/>", so attributes of a later tag are not taken. The
        // count is the number of names found: aeatt and aerel alone give 2, and the other values
        // keep the absent mark.
        const int32_t value = FindAttribute(text, at, close, n.name);
        if (value >= 0)
        {
            a->values[n.index] = SynthReadInt(text, close, value);
            ++*count;
        }
    }
    return true;
}

} // namespace

// Both models are given the address of the same m_nodes, so they work on one collection of file
// members.
KxSampleSynthModel::KxSampleSynthModel(KxContext* context)
    : m_context(context), m_nodes(context, true), m_sampleModel(context, &m_nodes), m_synthModel(context, &m_nodes)
{
}

KxSampleSynthModel::~KxSampleSynthModel()
{
    // Assignments first: the banks must outlive every name the engine keeps.
    if (m_module)
        m_sampleModel.UnloadAllBanks();
}

// Call this before ReadDocument: without a module LoadBank and LoadPatch answer -1, and a document
// that holds such items is then refused.
void KxSampleSynthModel::SetModule(VosSoftSynthSink* module)
{
    m_module = module;
    m_sampleModel.SetModule(module);
    m_synthModel.SetModule(module);
}

// Reads one dlswavetable element: finds the DLS member it names, makes sure that member's slot has
// a module, then sends each load child to the engine and records it in the model. On success pos
// lies just past the "<" of the closing tag.
int32_t KxSampleSynthModel::ReadDlsWavetable(const char* text, int32_t end, int32_t lt, int32_t* pos)
{
    const int32_t close = SynthFind(text, end, lt, "</dlswavetable>");
    if (close < 0)
        return kMalformed;
    // 15 is the length of "</dlswavetable>", so the element is kept whole, closing tag included.
    m_sampleText.AppendBytes(text + lt, close + 15 - lt);
    const int32_t value = FindAttribute(text, lt, close, "file");
    if (value < 0)
        return kMalformed;
    const int32_t quote = SynthFind(text, close, value, "\"");
    // The name must leave room for its zero byte: 199 bytes fit the 200 byte field, 200 are
    // refused. The memcpy into entry->name relies on this.
    if (quote < 0 || quote - value >= kSynthDlsNameBytes || m_sampleModel.GetDlsWavetableCount() >= kSynthMaxWavetables)
        return kMalformed;
    const std::string name(text + value, static_cast<size_t>(quote - value));
    int32_t slot = 0;
    VosMomFileNode* found = nullptr;
    // The slot counts DLS members only. With members sample, DLS A, DLS B, the name of B gives
    // slot 1, not 2. This must stay in step with the order in which module slots are numbered.
    for (int32_t i = 0; i < m_nodes.GetCount() && !found; ++i)
    {
        VosMomFileNode* node = m_nodes.GetNode(i);
        if (node->kind != VOS_FILENODE_DLS)
            continue;
        if (KxStrICmp(node->GetName(), name.c_str()) == 0)
            found = node;
        else
            ++slot;
    }
    if (!found)
        return kMalformed;
    KxDlsWavetableEntry* entry = m_sampleModel.AddDlsWavetable(m_sampleModel.GetDlsWavetableCount());
    std::memcpy(entry->name, name.c_str(), name.size() + 1);
    // Elements that name the same member share its slot, so the module is created once and used
    // again by the later ones.
    if (!m_sampleModel.HasDlsModule(slot))
    {
        VosMomDls* module = m_sampleModel.CreateModule(found->GetData(), found->GetSize());
        if (!module)
            return kMalformed;
        if (!m_sampleModel.SetDlsModule(slot, module))
        {
            // SetDlsModule takes over the reference only when it succeeds; after a refusal the
            // reference is still held here and must be dropped.
            module->Release();
            return kMalformed;
        }
    }
    int32_t child = SynthFind(text, close, quote + 1, "<");
    while (child >= 0)
    {
        const int32_t childEnd = SynthFind(text, close, child, "/>");
        if (childEnd < 0 || static_cast<int32_t>(entry->items.size()) >= kSynthMaxLoadItems)
            return kMalformed;
        KxBankAssignment* item = m_sampleModel.AddLoadItem(entry, static_cast<int32_t>(entry->items.size()));
        if (SynthStartsNoCase(text, end, child, "<loadall"))
        {
            // The answer does not decide the read, and the item keeps the kind it had from
            // AddLoadItem.
            m_sampleModel.LoadAll(slot);
        }
        else if (SynthStartsNoCase(text, end, child, "<loadbank"))
        {
            // The attribute frbank fills the target and tobank the source. For frbank="3"
            // tobank="0" the item holds target 3 and source 0, and the call is LoadBank(slot, 3,
            // 0). The patch item below pairs frpatch and topatch the same way.
            item->kind = VOS_BANK_LOAD_BANK_ITEM;
            item->sourceBank = IntAttribute(text, child, childEnd, "tobank", 0);
            item->targetBank = IntAttribute(text, child, childEnd, "frbank", 0);
            if (m_sampleModel.LoadBank(slot, item->targetBank, item->sourceBank) != 0)
                return -1;
        }
        else if (SynthStartsNoCase(text, end, child, "<loadpatch"))
        {
            item->kind = VOS_BANK_LOAD_PATCH_ITEM;
            item->sourceBank = IntAttribute(text, child, childEnd, "tobank", 0);
            item->targetBank = IntAttribute(text, child, childEnd, "frbank", 0);
            item->sourceProgram = IntAttribute(text, child, childEnd, "topatch", 0);
            item->targetProgram = IntAttribute(text, child, childEnd, "frpatch", 0);
            if (m_sampleModel.LoadPatch(slot, item->targetBank, item->sourceBank, item->targetProgram,
                                        item->sourceProgram) != 0)
                return -1;
        }
        child = SynthFind(text, close, childEnd + 2, "<");
    }
    *pos = close + 1;
    return 0;
}

// Reads one samplewavetable element into instrument and region records, builds its custom bank
// from them, then adds the same records to the model. The text is repaired in place, so it must be
// writable. The regions vector runs on through all elements of a document, which makes
// kSynthMaxRegions a limit for the whole document.
int32_t KxSampleSynthModel::ReadSampleWavetable(char* text, int32_t end, int32_t lt, int32_t* pos, int32_t ordinal,
                                                std::vector<DlsRegionInfo>& regions)
{
    const int32_t close = SynthFind(text, end, lt, "</samplewavetable>");
    if (close < 0 || ordinal >= kSynthMaxWavetables)
        return kMalformed;
    // Repairs: an instrument start tag written as an empty element opens the
    // instrument; "//>" loses its first "/".
    // Each line is scanned once: the bytes up to where the last repair scan
    // stopped hold no "/>" and no line end.
    int32_t scanned = lt;
    // Only the rest of the line is searched, so tags on later lines keep their "/>". A start tag
    // <inst patch="0"/> becomes <inst patch="0" > and can then be closed by "</inst>". Writing a
    // space instead of removing a byte keeps end, lt and close valid.
    for (int32_t at = SynthFind(text, close, lt, "<inst patch=\""); at >= 0;
         at = SynthFind(text, close, at + 1, "<inst patch=\""))
    {
        int32_t i = at > scanned ? at : scanned;
        for (; i + 1 < close && text[i] != '\n'; ++i)
            if (text[i] == '/' && text[i + 1] == '>')
            {
                text[i] = ' ';
                break;
            }
        scanned = i;
    }
    for (int32_t at = SynthFind(text, close, lt, "//>"); at >= 0; at = SynthFind(text, close, at + 1, "//>"))
        text[at] = ' ';
    // Appended after the repairs, so the kept text, and any document written from it, holds the
    // repaired form. 18 is the length of "</samplewavetable>".
    m_sampleText.AppendBytes(text + lt, close + 18 - lt);

    std::vector<DlsInstrumentInfo> instruments;
    std::vector<int32_t> firstEntry;
    int32_t cursor = lt;
    for (;;)
    {
        const int32_t inst = SynthFind(text, close, cursor, "<inst");
        if (inst < 0)
            break;
        const int32_t instEnd = SynthFind(text, close, inst, "</inst>");
        const int32_t tagEnd = SynthFind(text, close, inst, ">");
        if (instEnd < 0 || tagEnd < 0 || static_cast<int32_t>(instruments.size()) >= kSynthMaxInstruments)
            return kMalformed;
        DlsInstrumentInfo info{};
        info.size = sizeof info;
        const int32_t patch = FindAttribute(text, inst, tagEnd, "patch");
        if (patch < 0)
            return kMalformed;
        // The program must lie in the MIDI range 0 to 127. The patch attribute is required, while
        // bank and isdrum fall back to 0.
        info.program = SynthReadInt(text, tagEnd, patch);
        if (info.program < 0 || info.program > 127)
            return kMalformed;
        info.bank = IntAttribute(text, inst, tagEnd, "bank", 0);
        info.drum = IntAttribute(text, inst, tagEnd, "isdrum", 0);
        if (!ReadArticulation(text, inst, instEnd, "<iart", &info.articulation, &info.articulationCount))
            return kMalformed;
        // An index into the shared vector, not into this element: if earlier elements gave 3
        // regions, the first instrument here starts at 3.
        info.firstRegion = static_cast<int32_t>(regions.size());
        int32_t regionCursor = tagEnd;
        for (;;)
        {
            const int32_t rgn = SynthFind(text, instEnd, regionCursor, "<rgn");
            if (rgn < 0)
                break;
            // A region needs its own "</rgn>" inside the instrument, because its loop and
            // articulation are searched between the two tags.
            const int32_t rgnEnd = SynthFind(text, instEnd, rgn, "</rgn>");
            const int32_t rgnTagEnd = SynthFind(text, instEnd, rgn, ">");
            if (rgnEnd < 0 || rgnTagEnd < 0 || static_cast<int32_t>(regions.size()) >= kSynthMaxRegions)
                return kMalformed;
            const int32_t file = FindAttribute(text, rgn, rgnTagEnd, "file");
            const int32_t pitch = FindAttribute(text, rgn, rgnTagEnd, "pitch");
            if (file < 0 || pitch < 0)
                return kMalformed;
            DlsRegionInfo r{};
            r.size = sizeof r;
            const int32_t quote = SynthFind(text, rgnTagEnd, file, "\"");
            if (quote >= 0)
            {
                if (quote - file >= static_cast<int32_t>(sizeof r.sampleFileName))
                    return kMalformed;  // the record cannot hold the name
                // The record was zeroed and the name is shorter than the field, so a zero byte
                // always ends it.
                std::memcpy(r.sampleFileName, text + file, static_cast<size_t>(quote - file));
            }
            r.unityNote = SynthReadInt(text, rgnTagEnd, pitch);
            // Missing key or velocity limits give the full range 0 to 127. A missing start or end
            // becomes -1, which keeps it apart from a given frame 0.
            r.keyLow = IntAttribute(text, rgn, rgnTagEnd, "kmin", 0);
            r.keyHigh = IntAttribute(text, rgn, rgnTagEnd, "kmax", 127);
            r.velocityLow = IntAttribute(text, rgn, rgnTagEnd, "vmin", 0);
            r.velocityHigh = IntAttribute(text, rgn, rgnTagEnd, "vmax", 127);
            r.startFrame = IntAttribute(text, rgn, rgnTagEnd, "start", -1);
            r.endFrame = IntAttribute(text, rgn, rgnTagEnd, "end", -1);
            r.loopCount = IntAttribute(text, rgn, rgnTagEnd, "loop", 0);
            // The loop child is separate from the loop attribute read into loopCount above.
            // Without the child, type, start and length stay 0.
            const int32_t loop = SynthFind(text, rgnEnd, rgnTagEnd, "<loop");
            if (loop >= 0)
            {
                const int32_t loopEnd = SynthFind(text, rgnEnd, loop, "/>");
                if (loopEnd < 0)
                    return kMalformed;
                r.loopType = IntAttribute(text, loop, loopEnd, "type", 0);
                r.loopStart = IntAttribute(text, loop, loopEnd, "start", 0);
                r.loopLength = IntAttribute(text, loop, loopEnd, "length", 0);
            }
            if (!ReadArticulation(text, rgn, rgnEnd, "<art", &r.articulation, &r.articulationCount))
                return kMalformed;
            regions.push_back(r);
            ++info.regionCount;
            regionCursor = rgnEnd + 6;
        }
        // An instrument without regions refuses the document, as does an element without
        // instruments.
        if (info.regionCount == 0)
            return kMalformed;
        instruments.push_back(info);
        cursor = instEnd + 7;
    }
    if (instruments.empty())
        return kMalformed;
    // The whole regions vector is passed, since firstRegion counts from its start. A failed build
    // does not end the read: the model entries are still added, so the element stays in the
    // document.
    m_sampleModel.BuildCustomBank(ordinal, static_cast<int32_t>(instruments.size()),
                                  static_cast<int32_t>(regions.size()), instruments.data(), regions.data());
    KxSampleWavetableEntry* table = m_sampleModel.AddSampleWavetable(m_sampleModel.GetSampleWavetableCount());
    for (const DlsInstrumentInfo& info : instruments)
    {
        KxSampleInstrumentEntry* entry =
            m_sampleModel.AddInstrument(table, static_cast<int32_t>(table->instruments.size()), &info);
        for (int32_t j = 0; j < info.regionCount; ++j)
            m_sampleModel.AddRegion(entry, static_cast<int32_t>(entry->regions.size()),
                                    &regions[static_cast<size_t>(info.firstRegion + j)]);
    }
    *pos = close;
    return 0;
}

// Returns 0 at the end of the text, also for an empty one. Only m_sampleText is cleared here and
// entries are added to what the models hold, so clear them before reading again, as rebuild in
// ApplySampleText does.
int32_t KxSampleSynthModel::ReadDocument(const char* source, int32_t length)
{
    m_sampleText.Clear();
    if (!source || length < 0 || length > kSynthMaxDocumentBytes)
        return kMalformed;
    // A private copy, because ReadSampleWavetable writes its repairs into the text while the
    // caller's buffer is const.
    std::string copy(source, static_cast<size_t>(length));
    char* text = &copy[0];
    const int32_t end = length;
    std::vector<DlsRegionInfo> regions;
    int32_t ordinal = 0;
    int32_t pos = 0;
    // Closers searched from each opener are remembered, so the scan stays one pass.
    SynthForwardFind greater(">"), midiEnd("/midi>"), emptyEnd("/>");
    for (;;)
    {
        const int32_t lt = SynthFind(text, end, pos, "<");
        if (lt < 0)
            return 0;
        // A ">" after the "<" is required, which also ensures that text[lt + 1] lies inside the
        // text.
        if (greater.Find(text, end, lt) < 0)
            return kMalformed;
        const int32_t name = lt + 1;
        if (text[name] == '!')
        {
            const int32_t stop = SynthFind(text, end, name, "-->");
            if (stop < 0)
                return kMalformed;
            // The scan resumes behind the comment, so elements inside it load nothing.
            pos = stop + 3;
        }
        else if (text[name] == '?')
        {
            const int32_t stop = SynthFind(text, end, name, "?>");
            if (stop < 0)
                return kMalformed;
            pos = stop + 2;
        }
        else if (TagThenSpace(text, end, name, "midi"))
        {
            // The closing tag is looked for first, since a "/>" may belong to a child of the
            // element.
            int32_t stop = midiEnd.Find(text, end, lt);
            if (stop >= 0)
                stop += 6;
            else if ((stop = emptyEnd.Find(text, end, lt)) >= 0)
                stop += 2;
            else
                return kMalformed;
            m_midiElement.Assign(text + lt, stop - lt);
            const int32_t file = SynthFind(text, stop, lt, "file=\"");
            if (file < 0)
                return kMalformed;
            // The scan goes on inside the file value, not behind the element, so tags nested in
            // the element are still seen.
            pos = file + 6;
        }
        else if (TagThenSpace(text, end, name, "dlswavetable"))
        {
            const int32_t r = ReadDlsWavetable(text, end, lt, &pos);
            if (r != 0)
                return r;
        }
        else if (TagThenSpace(text, end, name, "samplewavetable>"))
        {
            // The ordinal counts these elements from 0 in document order and picks the custom
            // module slot that the bank is built in.
            const int32_t r = ReadSampleWavetable(text, end, lt, &pos, ordinal++, regions);
            if (r != 0)
                return r;
        }
        else if (SynthStartsNoCase(text, end, name, "effects"))
        {
            const int32_t stop = SynthFind(text, end, lt, "</effects>");
            if (stop < 0)
                return kMalformed;
            // ReadEffects takes a string without a length, so the element is copied out to end it
            // with a zero byte.
            const std::string block(text + lt, static_cast<size_t>(stop + 10 - lt));
            m_synthModel.ReadEffects(block.c_str());
            pos = stop;
        }
        else if (SynthStartsNoCase(text, end, name, "fxms"))
        {
            // A start tag without white space after the name, such as "<fxms>", refuses the
            // document instead of being passed over.
            if (!TagThenSpace(text, end, name, "fxms"))
                return kMalformed;
            const int32_t stop = SynthFind(text, end, lt, "</fxms>");
            if (stop < 0)
                return kMalformed;
            const std::string block(text + lt, static_cast<size_t>(stop + 7 - lt));
            m_synthModel.SetVoiceNetworkText(block.c_str());
            pos = stop;
        }
        else
        {
            // Unknown tags and closing tags are stepped over by one byte, not by element, so their
            // children are still read. The outer <syl> is passed this way.
            pos = lt + 1;
        }
    }
}

// Uses the member at m_documentNode if it holds text, otherwise the first text member; null when
// there is none.
VosMomFileNode* KxSampleSynthModel::DocumentNode()
{
    VosMomFileNode* node = m_nodes.GetNode(m_documentNode);
    if (node && node->kind == VOS_FILENODE_TEXT)
        return node;
    for (int32_t i = 0; i < m_nodes.GetCount(); ++i)
        if (m_nodes.GetNode(i)->kind == VOS_FILENODE_TEXT)
            return m_nodes.GetNode(i);
    return nullptr;
}

// A null sampleText keeps the current sample part. The text is complete in out even when false is
// returned because there is no text member or no memory.
bool KxSampleSynthModel::WriteDocument(const char* sampleText, KxString* out)
{
    if (sampleText)
        m_sampleText.Assign(sampleText);
    out->Assign("<?xml version=\"1.0\"?>\n<syl>\n");
    out->Append(m_midiElement);
    out->Append(m_synthModel.BuildEffectsText());
    out->Append(m_synthModel.BuildVoiceNetworksText());
    out->Append(m_sampleText);
    out->Append("</syl>");
    VosMomFileNode* node = DocumentNode();
    if (!node)
        return false;
    auto* copy = static_cast<char*>(KxMalloc(static_cast<uint64_t>(out->GetLength()) + 1));
    if (!copy)
        return false;
    std::memcpy(copy, out->GetText(), static_cast<size_t>(out->GetLength()) + 1);
    // The node gets the buffer, and it is not freed here. The size passed leaves out the final
    // zero byte.
    node->SetData(copy, out->GetLength(), true);
    return true;
}

// Replaces the sample part and reads the whole document again, so that models and engine follow
// the new text. False means the text was refused or could not be stored, or that reading it failed
// and the former document was read back.
bool KxSampleSynthModel::ApplySampleText(const char* sampleText)
{
    if (!KxSampleModel::IsSampleText(sampleText))
        return false;
    VosMomFileNode* node = DocumentNode();
    if (!node)
        return false;
    // Copied before WriteDocument, which replaces the data of this node. WriteDocument in turn
    // must run before rebuild, which clears the midi element and the synth model it writes from.
    const std::string previous(reinterpret_cast<const char*>(node->GetData()), static_cast<size_t>(node->GetSize()));
    const KxString previousSample = m_sampleText;
    KxString document;
    if (!WriteDocument(sampleText, &document))
        return false;
    auto rebuild = [&](const char* text, int32_t length) {
        // Unassign before the model drops its references to the banks.
        m_sampleModel.UnloadAllBanks();
        // Both models and the midi element are emptied first, because ReadDocument adds to them
        // and would otherwise leave every entry twice.
        m_synthModel.Clear();
        m_sampleModel.Clear();
        m_midiElement.Clear();
        for (int32_t i = 0; i < m_nodes.GetCount(); ++i)
        {
            VosMomFileNode* n = m_nodes.GetNode(i);
            if (n->kind == VOS_FILENODE_SAMPLE || n->kind == VOS_FILENODE_DLS)
                ReloadFileNode(n, "", nullptr);
        }
        return ReadDocument(text, length);
    };
    if (rebuild(document.GetText(), document.GetLength()) == 0)
        return true;
    // Back to the document that was in force: member, model and engine agree.
    auto* copy = static_cast<char*>(KxMalloc(previous.size() + 1));
    if (copy)
    {
        std::memcpy(copy, previous.c_str(), previous.size() + 1);
        node->SetData(copy, static_cast<int32_t>(previous.size()), true);
    }
    // Reads from the local copy, which does not depend on the node's data. ReadDocument also
    // refills m_sampleText and m_midiElement from the former text.
    rebuild(previous.c_str(), static_cast<int32_t>(previous.size()));
    return false;
}

// Takes the sample part from the edited model and hands it to the callback; user, dialog and flag
// are passed on as they are. The document member is not written here. When the writer fails,
// m_sampleText keeps its value and the callback is not called.
bool KxSampleSynthModel::ApplySampleChanges(int32_t flag, KxSampleTextCallback callback, void* user, void* dialog)
{
    KxString text;
    // The writer's "Cannot apply!" alerts go to the dialog that applies.
    m_sampleModel.SetAlertParent(dialog);
    const int32_t written = m_sampleModel.WriteSampleText(&text);
    // Reset before the result is tested, so the dialog pointer is not kept after a failure either.
    m_sampleModel.SetAlertParent(nullptr);
    if (written != 0)
        return false;
    m_sampleText = text;
    if (callback)
        callback(user, dialog, m_sampleText.GetText(), flag);
    return true;
}
