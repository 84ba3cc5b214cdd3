/*
 * Runs a drum synthesizer behind the interface of the wavetable voice. Init creates the drum,
 * SetFormat gives it the format, and Process renders from it alone without calling the base's
 * Process. Parameters go to the drum first and on to the base when the drum does not take them or
 * when both need them; a note-on triggers the drum and then reaches the base with blank sample
 * records. Init has to come before SetFormat, because it clears the format that Process checks.
 */
#include "synth/tonegen/VosFxPTgDsynth.h"

#include <cstring>
#include <new>

#include "sound/VosContext.h"

namespace {

constexpr int32_t kTgDsynthOne = 0x1000000;

const VosFxControlInput kDrumInputs[] = {
    {1281, 1307, "F Att Level", 1, 0, 0, kTgDsynthOne},
    {1282, 1308, "F Attack", 1, 0, 0, kTgDsynthOne},
    {1283, 1309, "F Decay", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1284, 1310, "F Delay", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1285, 1311, "F EMod", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1286, 1312, "F Freq", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1287, 1313, "F Q", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1288, 1314, "F Rate", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1291, 1315, "A Level1", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1292, 1316, "Attack1", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1293, 1317, "Decay1", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1294, 1318, "Delay1", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1295, 1319, "Env Mod1", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1296, 1320, "Freq1", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1297, 1321, "Osc Mod1", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1298, 1322, "Rate1", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1299, 1323, "A Level2", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1300, 1324, "Attack2", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1301, 1325, "Decay2", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1302, 1326, "Delay2", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1303, 1327, "Env Mod2", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1304, 1328, "Freq2", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1305, 1329, "Osc Mod2", 1, 0, kTgDsynthOne, kTgDsynthOne},
    {1306, 1330, "Rate2", 1, 0, kTgDsynthOne, kTgDsynthOne},
};
// The row count is written by hand, so it has to change together with kDrumInputs. GetInfo hands
// out the address of this table, which is why it has static storage.
const VosFxControlInputTable kDrumInputTable = {24, sizeof(VosFxControlInput), kDrumInputs};

}  // namespace

VosFxP* VosFxPTgDsynth::Construct(const VosFxInitRecord*)
{
    return new VosFxPTgDsynth;
}

VosFxPTgDsynth::~VosFxPTgDsynth()
{
    delete m_drum;
}

bool VosFxPTgDsynth::Init(const VosFxInitRecord* record)
{
    // Until the next SetFormat the frame count is 0, so Process returns without touching the
    // block. A repeated Init keeps the existing drum and only clears the format.
    m_drumFormat = VosFxFormat{};
    if (!m_drum)
    {
        m_drum = new (std::nothrow) HvSynthDrum;
        if (!m_drum)
            return false;
    }
    return VosFxPTg::Init(record);
}

int32_t VosFxPTgDsynth::SetFormat(const VosFxFormat* format)
{
    // A null format leaves the drum and the stored copy as they were; the base still gets the
    // call.
    if (format)
    {
        m_drumFormat = *format;
        if (m_drum)
            m_drum->SetFormat(format->sampleRate, format->samplesPerBlock);
    }
    return VosFxPTg::SetFormat(format);
}

int32_t VosFxPTgDsynth::Process(int32_t* block, void*)
{
    if (!block || !m_drum || m_drumFormat.framesPerBlock <= 0)
        return 0;
    VosSoundLockScoped lock(m_context);
    const int32_t frames = m_drumFormat.framesPerBlock;
    m_drum->Render(block, frames);
    // The drum renders mono into the front of the block, which is then spread in place. Going from
    // the last frame down keeps unread samples intact: with 4 frames, sample 3 goes to slots 6 and
    // 7 first. Going upwards, frame 0 would overwrite sample 1 before it was read.
    if (m_drumFormat.channels == 2)
        for (int32_t i = frames - 1; i >= 0; --i)
            block[2 * i] = block[2 * i + 1] = block[i];
    return 0;
}

int32_t VosFxPTgDsynth::SetParameter(int32_t id, int64_t value64)
{
    const auto value = static_cast<int32_t>(value64);
    if (!m_drum)
        return VosFxPTg::SetParameter(id, value64);
    switch (id)
    {
        case kVosFxParamNoteOn:
        {
            const auto* note = reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value64);
            if (!note)
                return 0;
            m_drum->NoteOn(note->key, note->velocity);
            // The base keeps the bookkeeping; its sample playback is not used.
            VOS_FXSYNTH_NOTEINFO copy;
            // The caller's note stays unchanged; only the copy is pointed at the blank records.
            // Those are this class's own members, which hide the base members of the same names.
            copy.CopyFrom(*note);
            m_ownNoteData.Reset();
            m_ownArticulation.Reset();
            // Every articulation value is marked absent, so the base gets no envelope or gain
            // settings from the caller's instrument.
            for (int32_t& v : m_ownArticulation.values)
                v = kDlsValueAbsent;
            copy.noteData = &m_ownNoteData;
            copy.articulation = &m_ownArticulation;
            return VosFxPTg::SetParameter(id, reinterpret_cast<intptr_t>(&copy));
        }
        case kVosFxParamReset:
            m_drum->Reset();
            return VosFxPTg::SetParameter(id, value64);
        // Pitch offsets go to both sides, whatever the drum answers, so the base's pitch
        // bookkeeping follows the drum.
        case HvSynthDrum::kSemitone:
        case HvSynthDrum::kOctave:
        case HvSynthDrum::kFine:
            m_drum->SetParameter(id, value);
            return VosFxPTg::SetParameter(id, value64);
        default:
            // An answer of 0 means the drum took the parameter; any other answer passes it on to
            // the base.
            if (m_drum->SetParameter(id, value) == 0)
                return 0;
            return VosFxPTg::SetParameter(id, value64);
    }
}

intptr_t VosFxPTgDsynth::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/tg/dsynth/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kDrumInputTable);
        case 7: return 1;
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Tone: DSynth");
        case 23: return 0;
        default: return VosFxPTg::GetInfo(selector);
    }
}

int32_t VosFxPTgDsynth::SetParametersText(const char* text)
{
    // The lock spans both the reset and the new text, so no block is rendered with the defaults in
    // between.
    VosSoundLockScoped lock(m_context);
    if (m_drum)
        m_drum->ResetParameters();
    return VosFxPTg::SetParametersText(text);
}
