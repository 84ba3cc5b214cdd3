#include "synth/tracker/VosMomMidifileMetaMod.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/KxMemory.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomSniff.h"
#include "synth/dls/VosMomDls.h"

namespace {

// One pool wave, cue, instrument and region per sample. The 8-bit signed
// samples are widened to 16 bits, the layout every wave player takes.
int32_t FillBank(DlsCollection* collection, const ModModule& module)
{
    const int32_t count = module.GetSampleCount();
    try
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const ModSample& s = module.GetSample(i);
            std::vector<int16_t> wide(static_cast<size_t>(s.length > 0 ? s.length : 1), 0);
            for (int32_t n = 0; n < s.length; ++n)
                wide[static_cast<size_t>(n)] = static_cast<int16_t>(s.data[n] * 256);
            DlsWaveClass image;
            image.format = {1, 1, static_cast<uint32_t>(s.rate), static_cast<uint32_t>(s.rate) * 2u, 2, 16};
            image.length = static_cast<uint32_t>(s.length);
            image.data = collection->AddConvertedPcm(wide.data(), static_cast<uint32_t>(wide.size() * 2), 16, 1);
            if (!image.data)
                return -998;
            DlsWaveSample sample{};
            sample.unityNote = 60;
            sample.loopCount = s.looped ? 1 : 0;
            sample.loopStart = static_cast<uint32_t>(s.loopStart);
            sample.loopLength = static_cast<uint32_t>(s.loopLength);
            if (!collection->AddPoolWave(static_cast<uint32_t>(i), image, &sample))
                return -999;
        }
        collection->cues = static_cast<DlsPoolCue*>(KxCalloc(static_cast<uint64_t>(count), sizeof(DlsPoolCue)));
        if (!collection->cues)
            return -998;
        collection->cueCount = static_cast<uint32_t>(count);
        for (int32_t i = 0; i < count; ++i)
            collection->cues[i].offset = static_cast<uint32_t>(i);
        if (collection->BindPoolCues() != 0)
            return -998;

        collection->instruments =
            static_cast<DlsInstrument**>(KxCalloc(static_cast<uint64_t>(count), sizeof(DlsInstrument*)));
        if (!collection->instruments)
            return -998;
        for (int32_t i = 0; i < count; ++i)
        {
            auto* instrument = new DlsInstrument(collection);
            collection->instruments[i] = instrument;
            collection->instrumentCount = static_cast<uint32_t>(i + 1);
            instrument->bank = 0;
            instrument->program = static_cast<uint32_t>(i);
            instrument->regions = static_cast<DlsRegion**>(KxCalloc(1, sizeof(DlsRegion*)));
            if (!instrument->regions)
                return -998;
            auto* region = new DlsRegion(instrument);
            instrument->regions[0] = region;
            instrument->regionCount = 1;
            region->poolIndex = static_cast<uint32_t>(i);
            // Volume 64 is 1.0 in 8.24.
            region->fixedGain = module.GetSample(i).volume << 18;
        }
        collection->BindRegionWaves();
    }
    catch (const std::bad_alloc&)
    {
        return -998;
    }
    return 0;
}

}  // namespace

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
    const int32_t result = FillBank(bank->GetCollection(), m_module);
    if (result != 0)
    {
        bank->Release();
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

int32_t VosMomMidifileMetaMod::Send(void* self, uint32_t message, int32_t time)
{
    auto* mod = static_cast<VosMomMidifileMetaMod*>(self);
    return mod->m_output ? mod->m_output->SendMessage(message, time) : -999;
}

int32_t VosMomMidifileMetaMod::Sequence()
{
    if (!m_output || !m_bank)
        return -999;
    return m_module.Sequence(&VosMomMidifileMetaMod::Send, this);
}

void VosMomMidifileMetaMod::Teardown()
{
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
