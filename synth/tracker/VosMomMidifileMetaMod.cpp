/*
 * Turns a tracker module into a custom DLS bank plus timed messages for an output module. Open
 * keeps the borrowed pointers and calls BuildBank, which parses the bytes, fills matching node,
 * instrument and region tables and has the bank built from them. Sequence then passes the parsed
 * song through Send, so it needs a successful Open with an output first. Teardown, also run by the
 * destructor, undoes the registration.
 */
#include "synth/tracker/VosMomMidifileMetaMod.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/KxMemory.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/VosContext.h"
#include "synth/dls/VosMomDls.h"
#include "synth/documents/DlsCustomBank.h"
#include "synth/documents/VosMomFileNode.h"

namespace {

constexpr int32_t kAbsentValue = -201;
// What an empty sample slot plays: one silent frame.
const int8_t kSilentFrame[1] = {0};

// The member name of sample i: "sample_" and two letters ('a' + i / 10, 'a' + i % 10).
void SampleName(int32_t index, char (&name)[10])
{
    // Index 23 gives "sample_cd"; seven fixed characters, two letters and the terminator fill the
    // ten bytes exactly.
    std::memcpy(name, "sample_", 7);
    name[7] = static_cast<char>('a' + index / 10);
    name[8] = static_cast<char>('a' + index % 10);
    name[9] = 0;
}

}  // namespace

// Sample i becomes node i, instrument i and region i, so the index ties the three together. A
// failure returns at once and leaves the tables part filled; BuildBank releases them.
int32_t VosMomMidifileMetaMod::MakeBankTables()
{
    const int32_t count = m_module.GetSampleCount();
    KxContext* application = m_sound ? m_sound->GetAppContext() : nullptr;
    try
    {
        m_nodes = new VosMomFileNodeCollection(application, true);
        m_instruments.assign(static_cast<size_t>(count), DlsInstrumentInfo{});
        m_regions.assign(static_cast<size_t>(count), DlsRegionInfo{});
        for (int32_t i = 0; i < count; ++i)
        {
            const ModSample& s = m_module.GetSample(i);
            char name[10];
            SampleName(i, name);
            VosMomFileNode* node = m_nodes->InsertAt(i);
            if (!node)
                return -998;
            node->SetName(name);
            node->kind = VOS_FILENODE_SAMPLE;
            node->raw = 1;
            // Signed 8-bit mono, read in place from the module's bytes.
            node->format = VosPcmFormat{8, s.rate, 1, 0};
            // An empty slot still gets a node, because leaving it out would shift the later
            // samples away from their program numbers.
            if (s.length > 0)
                node->SetData(const_cast<int8_t*>(s.data), s.length, false);
            else
                node->SetData(const_cast<int8_t*>(kSilentFrame), 1, false);

            DlsInstrumentInfo& instrument = m_instruments[static_cast<size_t>(i)];
            instrument.size = sizeof(DlsInstrumentInfo);
            instrument.bank = 0;
            instrument.program = i;
            instrument.regionCount = 1;
            instrument.firstRegion = i;

            DlsRegionInfo& region = m_regions[static_cast<size_t>(i)];
            region.size = sizeof(DlsRegionInfo);
            // The region refers to its sample by the same string that was given to the node, so
            // the two must stay identical.
            std::memcpy(region.sampleFileName, name, sizeof name);
            // Note 60 is what period 428 maps to, so that period plays the sample at its own rate.
            region.unityNote = 60;
            region.keyLow = region.velocityLow = 0;
            region.keyHigh = region.velocityHigh = 127;
            region.startFrame = region.endFrame = -1;
            region.loopCount = s.looped ? 1 : 0;
            region.loopStart = s.loopStart;
            // The loop never runs past the sample's end.
            const int32_t room = s.length - s.loopStart;
            // With length 1000, loop start 900 and loop length 200, room is 100 and the loop is
            // cut to 100; a start at or past the end gives 0.
            region.loopLength = s.loopLength < room ? s.loopLength : (room > 0 ? room : 0);
            region.articulationCount = 1;
            region.articulation.size = sizeof region.articulation;
            for (int32_t& value : region.articulation.values)
                value = kAbsentValue;
            // Volume 64 is 1.0 in 8.24.
            region.articulation.values[kDlsArtGain] = s.volume << 18;
        }
    }
    catch (const std::bad_alloc&)
    {
        return -998;
    }
    return 0;
}

VosMomMidifileMetaMod::~VosMomMidifileMetaMod()
{
    Teardown();
}

VosMomMidifileMeta* VosMomMidifileMetaMod::Create(KxContext*)
{
    return new (std::nothrow) VosMomMidifileMetaMod();
}

bool VosMomMidifileMetaMod::Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record)
{
    m_output = output;
    m_data = data;
    m_size = size;
    m_sound = record ? record->soundContext : nullptr;
    if (record && record->openFlags)
    {
        m_transpose = record->openFlags->transpose;
        if (m_output)
            m_output->SetValue(VOSMOM_KEY_MOD_TRANSPOSE, m_transpose);
    }
    if (!VosMomMidifileMeta::Init(output, record) || BuildBank() != 0)
        return false;
    const char* title = m_module.GetTitle();
    if (title[0] && record && record->module)
    {
        VosMomMidifileText text{24, 1, static_cast<int32_t>(std::strlen(title)), title};
        static_cast<VosMomMidifile*>(record->module)->SetIndexedValue(VOSMOMFILE_KEY_TEXT, &text);
    }
    return true;
}

// m_bank is set only once the bank is fully built, so a non-null m_bank is the sign that Sequence
// may run and that Teardown has a bank to remove. The error exits leave it as it was.
int32_t VosMomMidifileMetaMod::BuildBank()
{
    if (m_module.Parse(m_data, m_size) != 0)
        return -999;
    if (m_output)
        m_output->SetValue(VOSMOM_KEY_MOD_CHANNELS, m_module.GetChannels());
    VosMomDlsOptions options{16, 0, m_sound};
    VosMomDls* bank = CreateDlsModule(nullptr, 0, &options);
    if (!bank || !bank->GetCollection())
    {
        if (bank)
            bank->Release();
        return -999;
    }
    // The samples as members of a file-node collection, one instrument and
    // region each, built by the custom-bank builder.
    int32_t result = MakeBankTables();
    if (result == 0)
    {
        VosMomDlsCustom custom;
        custom.nodes = m_nodes;
        custom.instrumentCount = static_cast<int32_t>(m_instruments.size());
        custom.instruments = m_instruments.data();
        custom.regionCount = static_cast<int32_t>(m_regions.size());
        custom.regions = m_regions.data();
        result = bank->BuildCustom(&custom);
    }
    if (result != 0)
    {
        bank->Release();
        ReleaseBankTables();
        return result;
    }
    m_bank = bank;
    if (m_output)
    {
        VosMomBankCommand command;
        command.bank = m_bank;
        command.operation = VOSMOM_BANK_REGISTER;
        m_output->Command(&command);  // an output without custom banks plays the GM bank instead
    }
    return 0;
}

// The plain function that ModModule calls back, with this object as its context. Without an output
// it returns -999, which stops sequencing at the first message.
int32_t VosMomMidifileMetaMod::Send(void* self, uint32_t message, int32_t time)
{
    auto* mod = static_cast<VosMomMidifileMetaMod*>(self);
    return mod->m_output ? mod->m_output->SendMessage(message, time) : -999;
}

// Transpose is not added to the messages here; Open only told it to the output.
int32_t VosMomMidifileMetaMod::Sequence()
{
    if (!m_output || !m_bank)
        return -999;
    return m_module.Sequence(&VosMomMidifileMetaMod::Send, this);
}

void VosMomMidifileMetaMod::ReleaseBankTables()
{
    delete m_nodes;
    m_nodes = nullptr;
    m_instruments.clear();
    m_regions.clear();
}

// Setting m_bank to null at the end keeps a second call, such as the destructor's after an
// explicit one, from sending another remove command.
void VosMomMidifileMetaMod::Teardown()
{
    ReleaseBankTables();
    if (!m_bank)
        return;
    if (m_output)
    {
        VosMomBankCommand command;
        command.bank = m_bank;
        command.operation = VOSMOM_BANK_REMOVE;
        m_output->Command(&command);
    }
    m_bank->Release();
    m_bank = nullptr;
}

void VosTrackerSetUp()
{
    VosMomRegisterMetaHandler(VOSMOM_KIND_MOD, &VosMomMidifileMetaMod::Create);
}
