/*
 * Joins the sound system's synth-file handling to a sample-synth model and, through a sink, to the
 * playing module. Loading parses a container into the model and hands back its MIDI and composer
 * data; the text getters and readers then show and change the networks and effects of that same
 * model. Saving walks the model's file nodes, puts the new composer text in place of the music
 * node and leaves out samples and DLS banks that the wavetables do not name. SetOutput decides
 * whether the model's line and bank messages have a module to reach.
 */
#include "synth/documents/VosSynthDocument.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/modules/VosMomVrd.h"
#include "synth/documents/SynthDocumentLimits.h"
#include "synth/documents/SynthTextScan.h"
#include "synth/engine/VosMomRSoftDls1.h"

int32_t VosSoftSynthModuleSink::SetValue(int32_t key, const VosSoftSynthLineRecord* record)
{
    // A missing module or record answers -999. Otherwise the record travels as an integer holding
    // its address, so it has to stay valid for the length of the call.
    if (!m_module || !record)
        return -999;
    return static_cast<int32_t>(m_module->SetValue(key, reinterpret_cast<intptr_t>(record)));
}

int32_t VosSoftSynthModuleSink::RegisterBank(const KxBankAssignment* assignment)
{
    // The cast gives null both for no module and for a module of another class, so the one test
    // below refuses either with -1.
    auto* synth = dynamic_cast<VosMomRSoft*>(m_module);
    if (!synth || !assignment)
        return -1;
    VosBankAssignment record{};
    record.size = sizeof record;
    record.bank = assignment->bank;
    record.kind = assignment->kind;
    record.targetBank = assignment->targetBank;
    record.targetProgram = assignment->targetProgram;
    record.sourceBank = assignment->sourceBank;
    record.sourceProgram = assignment->sourceProgram;
    return synth->RegisterBank(&record);
}

// ---------------------------------------------------------------------------

// The model goes first and unassigns its banks through the sink, which
// still names the module.
VosSynthDocument::~VosSynthDocument() = default;

VosMomSynthDocument* VosSynthDocument::Create(KxContext* context)
{
    return new (std::nothrow) VosSynthDocument(context);
}

void VosSynthDocument::SetOutput(VosMom* output)
{
    m_sink.SetModule(output);
    // Without an output the model gets no sink at all, so the sink is installed only while it has
    // a module behind it.
    m_model.SetModule(output ? &m_sink : nullptr);
}

int32_t VosSynthDocument::Load(const uint8_t* data, int32_t size, VosMomSynthDocumentMusic* music, KxString* error)
{
    KxSynthLoadResult result;
    const int32_t loaded = m_model.LoadContainer(data, size, &result);
    // The message is copied before the result is judged, so error is overwritten on success too,
    // while music is filled only when loading returned 0.
    if (error)
        error->Assign(result.error.GetText());
    if (loaded != 0)
        return loaded;
    if (music)
    {
        music->midiData = result.midiData;
        music->midiSize = result.midiLength;
        music->composerData = result.composerData;
        music->composerSize = result.composerLength;
    }
    return 0;
}

void VosSynthDocument::GetVoiceNetworksText(KxString* text)
{
    if (text)
        text->Assign(m_model.GetSynthModel().BuildVoiceNetworksText().GetText());
}

void VosSynthDocument::GetEffectsText(KxString* text)
{
    if (text)
        text->Assign(m_model.GetSynthModel().BuildEffectsText().GetText());
}

bool VosSynthDocument::ReadVoiceNetworks(const char* text)
{
    return m_model.GetSynthModel().ReadVoiceNetworks(text);
}

bool VosSynthDocument::ReadEffects(const char* text)
{
    return text && m_model.GetSynthModel().ReadEffects(text);
}

// Samples stay when a sample-wavetable region plays them, DLS banks when the
// DLS wavetable list names them (names compared exactly).
bool VosSynthDocument::Keeps(const VosMomFileNode& node)
{
    const KxSampleModel& samples = m_model.GetSampleModel();
    const char* name = node.GetName();
    if (node.kind == VOS_FILENODE_TEXT || node.kind == VOS_FILENODE_MUSIC)
        return true;
    if (node.kind == VOS_FILENODE_DLS)
    {
        for (int32_t i = 0; i < samples.GetDlsWavetableCount(); ++i)
            if (std::strcmp(samples.GetDlsWavetable(i)->name, name) == 0)
                return true;
        return false;
    }
    // Whatever is neither text, music nor a DLS bank is treated as a sample. The comparison stops
    // at the size of the region's name field, so a field filled to its last byte is not read past
    // its end.
    for (int32_t i = 0; i < samples.GetSampleWavetableCount(); ++i)
        for (const auto& instrument : samples.GetSampleWavetable(i)->instruments)
            for (const auto& region : instrument->regions)
                if (std::strncmp(region->info.sampleFileName, name, sizeof region->info.sampleFileName) == 0)
                    return true;
    return false;
}

bool VosSynthDocument::Save(const uint8_t* composerText, int32_t composerSize, KxStream* stream, KxString* error)
{
    if (!composerText || composerSize <= 0 || !stream)
        return false;
    VosMomFileNodeCollection& nodes = m_model.GetNodes();
    VosMomFileNode* music = nullptr;
    // Only the first music node takes the new text; a later one is written with its own data, as
    // Keeps accepts that kind.
    for (int32_t i = 0; i < nodes.GetCount() && !music; ++i)
        if (nodes.GetNode(i)->kind == VOS_FILENODE_MUSIC)
            music = nodes.GetNode(i);
    if (!music || !IsGemvaneText(music->GetData(), music->GetSize(), nullptr))
    {
        if (error)
            error->Assign("The synth file holds no composer document!");
        return false;
    }
    // The document text as the model stands now (edited networks and effects included).
    KxString document;
    if (!m_model.WriteDocument(nullptr, &document))
    {
        if (error)
            error->Assign("Error writing the synth document!");
        return false;
    }
    VosMomVrdMembers kept;
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
    {
        const VosMomFileNode* node = nodes.GetNode(i);
        if (node == music)
            kept.Add(node->GetName(), composerText, composerSize);
        else if (Keeps(*node))
            kept.Add(node->GetName(), node->GetData(), node->GetSize());
    }
    // Written whole in memory first, so a failure leaves the caller's stream as it was.
    KxStream_ReadWrite_Memory* written = KxCreateMemoryStream(0);
    if (!written)
        return false;
    int32_t size = 0;
    char* bytes = nullptr;
    if (VosMomVrdWrite(written, kept, error, 0, nodes.GetContext()))
        bytes = written->CopyContents(&size);
    written->Release();
    // The music node's copy is allocated before the caller's stream is touched, and the test below
    // skips the write without it, so running out of memory here changes neither stream nor node.
    // The extra byte holds a terminating zero.
    void* copy = bytes ? KxMalloc(static_cast<uint64_t>(composerSize) + 1) : nullptr;
    const bool ok = copy && stream->Write(bytes, size) == size;
    KxFree(bytes);
    if (!ok)
    {
        KxFree(copy);
        // A text already in error, such as the writer's own, is kept; only an empty one gets the
        // general message.
        if (error && error->GetLength() == 0)
            error->Assign("Error writing the synth file!");
        return false;
    }
    // The music member now holds what was saved.
    std::memcpy(copy, composerText, static_cast<size_t>(composerSize));
    static_cast<uint8_t*>(copy)[composerSize] = 0;
    // The node takes the block over, so it is not freed here, and the size given leaves out the
    // terminator.
    music->SetData(copy, composerSize, true);
    return true;
}

void VosSynthDocumentSetUp()
{
    VosMomRegisterSynthDocument(VosSynthDocument::Create);
}
