/*
 * Holds the editable sample and DLS wavetables of a synth document, writes them out as document
 * text, and manages the bank modules made from the document's file nodes. The entry trees and the
 * modules are separate: edits change entries, WriteSampleText turns them into text, while
 * PrepareModules and BuildCustomBank create modules and the Load calls assign them through
 * SendAssignment. Modules are found by slot or ordinal in two lists of plain pointers, and m_owned
 * holds the references behind both. AddSampleFile supplies nodes, which have to be present before
 * the modules are made from them.
 */
#include "synth/documents/KxSampleModel.h"

#include <algorithm>
#include <cstring>

#include "base/KxContext.h"
#include "base/KxDialogHooks.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "synth/dls/VosMomDls.h"
#include "synth/documents/DlsCustomBank.h"
#include "synth/documents/VosMomFileNode.h"
#include "synth/documents/SynthDocumentLimits.h"

namespace {

// One hook for the whole program, shared by all models.
KxSynthAlertHook g_alertHook = nullptr;
// Must equal the marker DlsCustomBank.cpp tests for, or unset values would turn into connections.
constexpr int32_t kSampleModelAbsent = -201;

template <typename T>
T* InsertAfter(std::vector<std::unique_ptr<T>>& list, int32_t position, std::unique_ptr<T> entry)
{
    // Taken before the move empties the pointer. It stays valid when the list grows, since the
    // list moves the owning pointers and not the entries.
    T* raw = entry.get();
    size_t at;
    // The position names the entry to insert after. In a list of three, -1 inserts at the front, 1
    // at index 2, and 7 at the end.
    if (position < 0)
        at = 0;
    else if (static_cast<size_t>(position) >= list.size())
        at = list.size();
    else
        at = static_cast<size_t>(position) + 1;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return raw;
}

template <typename T>
void RemoveAt(std::vector<std::unique_ptr<T>>& list, int32_t position)
{
    // An index outside the list is ignored. Removing an entry destroys all it contains, so
    // pointers handed out for it or its children end here.
    if (position >= 0 && static_cast<size_t>(position) < list.size())
        list.erase(list.begin() + position);
}

void AbsentArticulation(DlsNoteArticulationInfo* a)
{
    // Marks every value, including those with no document name. Zero would not do, as it is a real
    // setting.
    a->size = sizeof *a;
    for (int32_t& v : a->values)
        v = kSampleModelAbsent;
}

// The fourteen document attributes, in document order, with their values.
struct SampleModelArticulationName
{
    const char* name;
    int32_t index;
};
// The order here is the order of attributes in the text. A value without a name in this table,
// such as kDlsArtGain, is neither counted nor written.
const SampleModelArticulationName kArticulationNames[14] = {
    {"aedel", kDlsArtEg1Delay},         {"aeatt", kDlsArtEg1Attack},        {"aehol", kDlsArtEg1Hold},
    {"aedec", kDlsArtEg1Decay},         {"aerel", kDlsArtEg1Release},       {"aesus", kDlsArtEg1Sustain},
    {"vlfre", kDlsArtVibratoFrequency}, {"vldel", kDlsArtVibratoDelay},     {"vlpit", kDlsArtVibratoPitch},
    {"vlpcc", kDlsArtVibratoPitchByWheel}, {"mlfre", kDlsArtModLfoFrequency}, {"mldel", kDlsArtModLfoDelay},
    {"mlpit", kDlsArtModLfoPitch},      {"mlpcc", kDlsArtModLfoPitchByWheel},
};

// Writes the present values; the count of them.
int32_t WriteArticulation(KxString* out, const char* tag, const DlsNoteArticulationInfo& a)
{
    // Counted in a pass of its own because the tag may be written only if at least one attribute
    // follows. The caller passes the tag still open, and it is closed here.
    int32_t count = 0;
    for (const SampleModelArticulationName& n : kArticulationNames)
        if (a.values[n.index] != kSampleModelAbsent)
            ++count;
    if (count == 0)
        return 0;
    out->Append(tag);
    for (const SampleModelArticulationName& n : kArticulationNames)
        if (a.values[n.index] != kSampleModelAbsent)
            out->AppendFormat(" %s=\"%d\"", n.name, a.values[n.index]);
    out->Append("/>\n");
    return count;
}

} // namespace


void KxSetSynthAlertHook(KxSynthAlertHook hook)
{
    // Null brings back the toolkit's own alert.
    g_alertHook = hook;
}

void KxSynthAlert(void* dialog, const char* heading, const char* message)
{
    // Without a dialog the message is dropped, so a caller then learns of a problem from return
    // values alone.
    if (!dialog)
        return;
    // A hook of the caller's own first; else the toolkit's alert, which the
    // program installed with its dialog hooks.
    if (g_alertHook)
        g_alertHook(dialog, heading, message);
    else
        KxDialogShowAlert(static_cast<KxWidget*>(dialog), heading, message);
}

KxSampleModel::~KxSampleModel()
{
    // The owner unassigns the banks before it destroys the model.
    ReleaseModules();
}

void KxSampleModel::ReleaseModules()
{
    // The two lists borrow their pointers and are emptied first, so neither refers to a module
    // after its release. Each entry of m_owned stands for one reference to give back.
    m_dlsModules.clear();
    m_customModules.clear();
    for (VosMomDls* module : m_owned)
        module->Release();
    m_owned.clear();
}

KxSampleWavetableEntry* KxSampleModel::AddSampleWavetable(int32_t position)
{
    return InsertAfter(m_sampleWavetables, position, std::make_unique<KxSampleWavetableEntry>());
}

KxSampleInstrumentEntry* KxSampleModel::AddInstrument(KxSampleWavetableEntry* table, int32_t position,
                                                      const DlsInstrumentInfo* info)
{
    // A null table is refused, which lets the result of a failed lookup be passed straight in.
    if (!table)
        return nullptr;
    auto entry = std::make_unique<KxSampleInstrumentEntry>();
    entry->info = DlsInstrumentInfo{};
    entry->info.size = sizeof entry->info;
    // A given record is taken over whole, its size field included. Without one, bank, program and
    // drum flag are 0 and the articulation is absent.
    if (info)
        entry->info = *info;
    else
        AbsentArticulation(&entry->info.articulation);
    return InsertAfter(table->instruments, position, std::move(entry));
}

KxSampleRegionEntry* KxSampleModel::AddRegion(KxSampleInstrumentEntry* instrument, int32_t position,
                                              const DlsRegionInfo* info)
{
    if (!instrument)
        return nullptr;
    auto entry = std::make_unique<KxSampleRegionEntry>();
    DlsRegionInfo& r = entry->info;
    r = DlsRegionInfo{};
    if (info)
    {
        r = *info;
        // The record may come from outside with a full name field, and the name is later printed
        // as a string.
        r.sampleFileName[sizeof r.sampleFileName - 1] = 0;
    }
    else
    {
        r.size = sizeof r;
        // A new region covers all keys and velocities with its root at middle C, and its -1 frames
        // mean the whole wave.
        r.unityNote = 60;
        r.keyHigh = 127;
        r.velocityHigh = 127;
        r.startFrame = r.endFrame = -1;
        AbsentArticulation(&r.articulation);
        r.articulation.values[kDlsArtEg1Delay] = 0;
        r.articulation.values[kDlsArtEg1Attack] = 200;
        r.articulation.values[kDlsArtEg1Hold] = 1000;
        r.articulation.values[kDlsArtEg1Decay] = 100;
        r.articulation.values[kDlsArtEg1Release] = 100;
        r.articulation.values[kDlsArtEg1Sustain] = 0;
        // Matches the six values set just above; the region gets an articulator in the custom bank
        // only if this count is positive.
        r.articulationCount = 6;
    }
    return InsertAfter(instrument->regions, position, std::move(entry));
}

KxDlsWavetableEntry* KxSampleModel::AddDlsWavetable(int32_t position)
{
    auto entry = std::make_unique<KxDlsWavetableEntry>();
    entry->name[0] = 0;
    return InsertAfter(m_dlsWavetables, position, std::move(entry));
}

KxBankAssignment* KxSampleModel::AddLoadItem(KxDlsWavetableEntry* table, int32_t position)
{
    if (!table)
        return nullptr;
    auto item = std::make_unique<KxBankAssignment>();
    std::memset(item.get(), 0, sizeof *item);
    item->size = sizeof *item;
    // With this kind a new item is written as <loadall/>, which already satisfies the check for at
    // least one item in WriteSampleText.
    item->kind = VOS_BANK_LOAD_ALL_ITEM;
    return InsertAfter(table->items, position, std::move(item));
}

void KxSampleModel::RemoveSampleWavetable(int32_t position) { RemoveAt(m_sampleWavetables, position); }
void KxSampleModel::RemoveDlsWavetable(int32_t position) { RemoveAt(m_dlsWavetables, position); }

void KxSampleModel::RemoveInstrument(KxSampleWavetableEntry* table, int32_t position)
{
    if (table)
        RemoveAt(table->instruments, position);
}

void KxSampleModel::RemoveRegion(KxSampleInstrumentEntry* instrument, int32_t position)
{
    if (instrument)
        RemoveAt(instrument->regions, position);
}

void KxSampleModel::RemoveLoadItem(KxDlsWavetableEntry* table, int32_t position)
{
    if (table)
        RemoveAt(table->items, position);
}

// Modules go together with the entries, so a pointer obtained from GetDlsModule or GetCustomModule
// must not be used afterwards without a reference of its own.
void KxSampleModel::Clear()
{
    ClearSampleWavetables();
    ClearDlsWavetables();
    ReleaseModules();
}

KxSampleWavetableEntry* KxSampleModel::GetSampleWavetable(int32_t i) const
{
    return i >= 0 && i < GetSampleWavetableCount() ? m_sampleWavetables[static_cast<size_t>(i)].get() : nullptr;
}

KxDlsWavetableEntry* KxSampleModel::GetDlsWavetable(int32_t i) const
{
    return i >= 0 && i < GetDlsWavetableCount() ? m_dlsWavetables[static_cast<size_t>(i)].get() : nullptr;
}

int32_t KxSampleModel::SendAssignment(int32_t kind, VosMomDls* bank, int32_t targetBank, int32_t targetProgram,
                                      int32_t sourceBank, int32_t sourceProgram)
{
    // The same -1 covers every assignment call on a model that has no synth module attached.
    if (!m_module)
        return -1;
    KxBankAssignment a{};
    a.size = sizeof a;
    a.kind = kind;
    a.bank = bank;
    a.targetBank = targetBank;
    a.targetProgram = targetProgram;
    a.sourceBank = sourceBank;
    a.sourceProgram = sourceProgram;
    // The record lives on this stack frame, so its address is good only for the duration of the
    // call.
    return m_module->RegisterBank(&a);
}

int32_t KxSampleModel::LoadAll(int32_t slot)
{
    return SendAssignment(VOS_BANK_ASSIGN_ALL, GetDlsModule(slot), 0, 0, 0, 0);
}

int32_t KxSampleModel::LoadBank(int32_t slot, int32_t frbank, int32_t tobank)
{
    VosMomDls* bank = GetDlsModule(slot);
    if (!bank)
        return -1;
    // The "from" number goes into targetBank and the "to" number into sourceBank: LoadBank(0, 3,
    // 5) sends target 3 and source 5. WriteSampleText pairs the same names, so both places have to
    // change together.
    return SendAssignment(VOS_BANK_ASSIGN_BANK, bank, frbank, 0, tobank, 0);
}

int32_t KxSampleModel::LoadPatch(int32_t slot, int32_t frbank, int32_t tobank, int32_t frpatch, int32_t topatch)
{
    // Same pairing as LoadBank: frbank 1, tobank 2, frpatch 10 and topatch 20 send target 1/10 and
    // source 2/20.
    return SendAssignment(VOS_BANK_ASSIGN_PATCH, GetDlsModule(slot), frbank, frpatch, tobank, topatch);
}

bool KxSampleModel::UnloadAllBanks()
{
    // Also false when no synth module is attached, because SendAssignment then returns -1.
    return SendAssignment(VOS_BANK_UNLOAD_ALL, nullptr, 0, 0, 0, 0) == 0;
}

bool KxSampleModel::HasDlsModule(int32_t slot) const
{
    return GetDlsModule(slot) != nullptr;
}

VosMomDls* KxSampleModel::GetDlsModule(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_dlsModules.size() ? m_dlsModules[static_cast<size_t>(slot)]
                                                                        : nullptr;
}

VosMomDls* KxSampleModel::GetCustomModule(int32_t ordinal) const
{
    return ordinal >= 0 && static_cast<size_t>(ordinal) < m_customModules.size()
               ? m_customModules[static_cast<size_t>(ordinal)]
               : nullptr;
}

// Success passes the caller's reference to the model, as none is added here. After false the
// caller still has it.
bool KxSampleModel::SetDlsModule(int32_t slot, VosMomDls* module)
{
    if (slot < 0 || slot > 65535)
        return false;
    // Gaps are filled with null: slot 4 on an empty list gives five entries, of which 0 to 3 stay
    // free.
    if (static_cast<size_t>(slot) >= m_dlsModules.size())
        m_dlsModules.resize(static_cast<size_t>(slot) + 1, nullptr);
    // An occupied slot is refused rather than replaced, since its module may already be assigned.
    if (m_dlsModules[static_cast<size_t>(slot)])
        return false;
    m_dlsModules[static_cast<size_t>(slot)] = module;
    if (module)
        m_owned.push_back(module);
    return true;
}

// Null data with length 0 opens an empty bank, ready for BuildCustom. The caller receives the one
// reference and has to enter it in m_owned.
VosMomDls* KxSampleModel::CreateModule(const void* data, int32_t length) const
{
    VosMomDlsOptions options{};
    options.size = sizeof options;
    options.context = m_context ? m_context->GetSoundContext() : nullptr;
    return CreateDlsModule(data, length, &options);
}

int32_t KxSampleModel::BuildCustomBank(int32_t ordinal, int32_t instrumentCount, int32_t regionCount,
                                       const DlsInstrumentInfo* instruments, const DlsRegionInfo* regions)
{
    if (ordinal < 0 || ordinal > 65535)
        return -1;
    // Creates every missing ordinal on the way: ordinal 2 on an empty list makes three modules,
    // the first two still empty. A failure in between keeps those already made.
    while (m_customModules.size() <= static_cast<size_t>(ordinal))
    {
        VosMomDls* module = CreateModule(nullptr, 0);
        if (!module)
            return -1;
        m_owned.push_back(module);
        m_customModules.push_back(module);
    }
    // A reference to the list entry, so the assignments below change the list itself. Adding to
    // m_owned does not disturb it.
    VosMomDls*& slot = m_customModules[static_cast<size_t>(ordinal)];
    // The entry can be null after a failed creation in PrepareModules or a failed build in an
    // earlier call.
    if (!slot)
    {
        slot = CreateModule(nullptr, 0);
        if (!slot)
            return -1;
        m_owned.push_back(slot);
    }
    VosMomDlsCustom custom;
    custom.nodes = m_nodes;
    custom.instrumentCount = instrumentCount;
    custom.instruments = instruments;
    custom.regionCount = regionCount;
    custom.regions = regions;
    const int32_t result = slot->BuildCustom(&custom);
    // This range covers the builder's codes -999 and -998. The partly built module is dropped
    // because a collection that has cues refuses another build; the emptied entry gets a fresh
    // module on the next call.
    if (result >= -1024 && result <= -1)
    {
        // Not yet assigned anywhere: the model's reference is the only one.
        m_owned.erase(std::find(m_owned.begin(), m_owned.end(), slot));
        slot->Release();
        slot = nullptr;
        return result;
    }
    // The result is now that of the assignment: a negative value here leaves the finished bank in
    // the model.
    return SendAssignment(VOS_BANK_ASSIGN_ALL, slot, 0, 0, 0, 0);
}

// Appends to both lists, so a second call without ReleaseModules would shift the numbering.
void KxSampleModel::PrepareModules(int32_t dlsCount, int32_t sampleWavetableCount)
{
    // The count acts as a switch: if positive, every DLS node gets a module, however many were
    // asked for.
    if (dlsCount > 0 && m_nodes)
    {
        for (int32_t i = 0; i < m_nodes->GetCount(); ++i)
        {
            const VosMomFileNode* node = m_nodes->GetNode(i);
            if (node->kind != VOS_FILENODE_DLS)
                continue;
            // The module reads the node's bytes in place, so the node has to keep them for as long
            // as the module lives.
            VosMomDls* module = CreateModule(node->GetData(), node->GetSize());
            // A failed module is entered as null, which keeps slot numbers equal to the order of
            // the DLS nodes.
            m_dlsModules.push_back(module);
            if (module)
                m_owned.push_back(module);
        }
    }
    for (int32_t i = 0; i < sampleWavetableCount; ++i)
    {
        VosMomDls* module = CreateModule(nullptr, 0);
        m_customModules.push_back(module);
        if (module)
            m_owned.push_back(module);
    }
}

bool KxSampleModel::AddSampleFile(const char* path)
{
    if (!path || !m_nodes || !m_context)
        return false;
    // Everything from the last dot on is compared, so a dot in a folder name with none in the file
    // name matches no known ending.
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return false;
    KxFileSystem* files = m_context->GetFileSystem();
    KxStatRecord record{};
    if (!files || files->Stat(path, &record) != 0)
        return false;
    int32_t kind;
    if (KxStrICmp(dot, ".dls") == 0)
        kind = VOS_FILENODE_DLS;
    else if (KxStrICmp(dot, ".ogg") == 0 || KxStrICmp(dot, ".wav") == 0)
        kind = VOS_FILENODE_SAMPLE;
    else
        return false;
    for (int32_t i = 0; i < m_nodes->GetCount(); ++i)
    {
        const VosMomFileNode* node = m_nodes->GetNode(i);
        // The file is already present with the same kind, which counts as success; its bytes are
        // not read again.
        if (node->kind == kind && KxStrICmp(node->GetName(), path) == 0)
            return true;
    }
    int32_t size = 0;
    unsigned char* bytes = files->ReadFile(path, &size, true, kSynthMaxFileBytes);
    if (!bytes)
        return false;
    // Appended at the end, so the order of the existing nodes, and the slots derived from it,
    // stays as it was.
    VosMomFileNode* node = m_nodes->InsertAt(m_nodes->GetCount());
    node->SetData(bytes, size, true);
    node->SetName(path);
    node->kind = kind;
    node->userFile = true;
    return true;
}

// Writes sample wavetables first, then DLS wavetables, leaving out most attributes that equal
// their defaults. The checks come after or during the writing, so after -1 the buffer holds
// partial text that must not be used.
int32_t KxSampleModel::WriteSampleText(KxString* out)
{
    out->Clear();
    bool anyTable = false;
    for (const auto& table : m_sampleWavetables)
    {
        for (size_t k = 0; k < table->instruments.size(); ++k)
        {
            KxSampleInstrumentEntry& inst = *table->instruments[k];
            // The opening tag comes with the first instrument and the closing one with the last,
            // so a table without instruments leaves no trace in the text.
            if (k == 0)
                out->Append("<samplewavetable>\n");
            out->AppendFormat("  <inst patch=\"%d\"", inst.info.program);
            if (inst.info.bank != 0)
                out->AppendFormat(" bank=\"%d\"", inst.info.bank);
            if (inst.info.drum != 0)
                out->AppendFormat(" isdrum=\"%d\"", inst.info.drum);
            out->Append(">\n");
            // Writing also refreshes the stored count in the model, so it agrees with the values
            // after edits.
            inst.info.articulationCount = WriteArticulation(out, "    <iart", inst.info.articulation);
            for (auto& entry : inst.regions)
            {
                DlsRegionInfo& r = entry->info;
                r.sampleFileName[sizeof r.sampleFileName - 1] = 0;
                out->AppendFormat("    <rgn pitch=\"%d\" file=\"%s\"", r.unityNote, r.sampleFileName);
                // The values left out here and below are those AddRegion gives a new region, so
                // the two sets of defaults have to stay equal.
                if (r.keyLow != 0)
                    out->AppendFormat(" kmin=\"%d\"", r.keyLow);
                if (r.keyHigh != 127)
                    out->AppendFormat(" kmax=\"%d\"", r.keyHigh);
                if (r.velocityLow != 0)
                    out->AppendFormat(" vmin=\"%d\"", r.velocityLow);
                if (r.velocityHigh != 127)
                    out->AppendFormat(" vmax=\"%d\"", r.velocityHigh);
                if (r.startFrame != -1)
                    out->AppendFormat(" start=\"%d\"", r.startFrame);
                if (r.endFrame != -1)
                    out->AppendFormat(" end=\"%d\"", r.endFrame);
                if (r.loopCount != 0)
                    out->AppendFormat(" loop=\"%d\"", r.loopCount);
                out->Append(">");
                // The loop element appears if any of its three fields is set; the loop count is
                // separate, as an attribute of the region.
                if (r.loopType != 0 || r.loopStart != 0 || r.loopLength != 0)
                {
                    out->Append("\n      <loop");
                    if (r.loopType != 0)
                        out->AppendFormat(" type=\"%d\"", r.loopType);
                    if (r.loopStart != 0)
                        out->AppendFormat(" start=\"%d\"", r.loopStart);
                    if (r.loopLength != 0)
                        out->AppendFormat(" length=\"%d\"", r.loopLength);
                    out->Append("/>\n");
                }
                r.articulationCount = WriteArticulation(out, "    <art", r.articulation);
                out->Append("</rgn>\n");
            }
            out->Append("  </inst>\n");
            if (k + 1 == table->instruments.size())
                out->Append("</samplewavetable>");
            anyTable = true;
        }
    }
    if (anyTable)
        out->Append("\n");
    // A table without instruments passes this check; an instrument without regions does not.
    for (const auto& table : m_sampleWavetables)
        for (const auto& inst : table->instruments)
            if (inst->regions.empty())
            {
                KxSynthAlert(m_alertParent, "Cannot apply!", "You *must* have a region for every instrument.");
                return -1;
            }
    for (const auto& table : m_dlsWavetables)
    {
        table->name[sizeof table->name - 1] = 0;
        out->AppendFormat("<dlswavetable file=\"%s\">", table->name);
        bool wrote = false;
        for (const auto& item : table->items)
        {
            if (item->kind == VOS_BANK_LOAD_ALL_ITEM)
            {
                out->Append("<loadall/>");
            }
            else if (item->kind == VOS_BANK_LOAD_BANK_ITEM)
            {
                out->Append("<loadbank");
                // sourceBank is written as tobank and targetBank as frbank, the pairing LoadBank
                // and LoadPatch use.
                if (item->sourceBank != 0)
                    out->AppendFormat(" tobank=\"%d\"", item->sourceBank);
                if (item->targetBank != 0)
                    out->AppendFormat(" frbank=\"%d\"", item->targetBank);
                out->Append("/>");
            }
            else if (item->kind == VOS_BANK_LOAD_PATCH_ITEM)
            {
                out->Append("<loadpatch");
                if (item->sourceBank != 0)
                    out->AppendFormat(" tobank=\"%d\"", item->sourceBank);
                if (item->targetBank != 0)
                    out->AppendFormat(" frbank=\"%d\"", item->targetBank);
                if (item->sourceProgram != 0)
                    out->AppendFormat(" topatch=\"%d\"", item->sourceProgram);
                if (item->targetProgram != 0)
                    out->AppendFormat(" frpatch=\"%d\"", item->targetProgram);
                out->Append("/>");
            }
            else
            {
                // An item of another kind writes nothing and does not count, so a table holding
                // only such items is reported as empty.
                continue;
            }
            wrote = true;
        }
        if (!wrote)
        {
            KxSynthAlert(m_alertParent, "Cannot apply!", "You *must* have a Dls Item for every Dls Wavetable");
            return -1;
        }
        out->Append("</dlswavetable>\n");
    }
    return 0;
}

// A quick test for closing tags, not a parse: order, nesting and the number of elements are not
// examined.
bool KxSampleModel::IsSampleText(const char* text)
{
    // No text is valid, as a document need not have any wavetables.
    if (!text || !text[0])
        return true;
    // The space or ">" after the name ends it, so a longer tag name that merely begins the same
    // way does not demand a closing tag.
    if ((std::strstr(text, "<dlswavetable ") || std::strstr(text, "<dlswavetable>")) &&
        !std::strstr(text, "</dlswavetable>"))
        return false;
    if ((std::strstr(text, "<samplewavetable ") || std::strstr(text, "<samplewavetable>")) &&
        !std::strstr(text, "</samplewavetable>"))
        return false;
    return true;
}
