/*
 * Wraps a particle generator in the voice interface. Init creates the generator, SetFormat passes
 * on the block layout and keeps a copy for Process, and Process clears the block, has the
 * generator render one channel into it and spreads that to stereo. Notes go to the generator and
 * also, with blank sample and articulation records, to the base class. Until a format has arrived,
 * Process leaves the block untouched.
 */
#include "synth/tonegen/VosFxPTgParticle.h"

#include <cstring>
#include <new>

#include "sound/VosContext.h"

namespace {

constexpr int32_t kTgParticleOne = 0x1000000;

const VosFxControlInput kParticleInputs[] = {
    {1280, 1293, "Frequency", 1, 0, kTgParticleOne, kTgParticleOne}, {1281, 1294, "Harmonics", 1, 0, kTgParticleOne, kTgParticleOne},
    {1282, 1295, "Velocity", 1, 0, kTgParticleOne, kTgParticleOne},  {1283, 1296, "Amplitude", 1, 0, kTgParticleOne, kTgParticleOne},
    {1284, 1297, "Attack", 1, 0, kTgParticleOne, kTgParticleOne},    {1285, 1298, "Sustain", 1, 0, kTgParticleOne, kTgParticleOne},
    {1286, 1299, "Decay", 1, 0, kTgParticleOne, kTgParticleOne},     {1287, 1300, "Pause", 1, 0, kTgParticleOne, kTgParticleOne},
    {1291, 1301, "Elements", 1, 0, kTgParticleOne, kTgParticleOne},
};
// The leading 9 has to equal the number of rows above, so adding an input means changing both.
const VosFxControlInputTable kParticleInputTable = {9, sizeof(VosFxControlInput), kParticleInputs};

}  // namespace

VosFxP* VosFxPTgParticle::Construct(const VosFxInitRecord*)
{
    return new VosFxPTgParticle;
}

VosFxPTgParticle::~VosFxPTgParticle()
{
    delete m_particles;
}

bool VosFxPTgParticle::Init(const VosFxInitRecord* record)
{
    m_particleFormat = VosFxFormat{};
    if (!m_particles)
    {
        // A repeated Init keeps the existing generator; a failed allocation becomes a false return
        // instead of an exception.
        m_particles = new (std::nothrow) HvSynthParticle;
        if (!m_particles)
            return false;
    }
    return VosFxPTg::Init(record);
}

int32_t VosFxPTgParticle::SetFormat(const VosFxFormat* format)
{
    if (format)
    {
        m_particleFormat = *format;
        if (m_particles)
            m_particles->SetFormat(format->sampleRate, format->framesPerBlock, format->samplesPerBlock,
                                   format->channels);
    }
    return VosFxPTg::SetFormat(format);
}

int32_t VosFxPTgParticle::Process(int32_t* block, void*)
{
    if (!block || m_particleFormat.framesPerBlock <= 0)
        return 0;
    // Cleared before the m_particles test, so a unit without its generator still gives silence.
    if (m_particleFormat.bytesPerBlock > 0)
        std::memset(block, 0, static_cast<size_t>(m_particleFormat.bytesPerBlock));
    if (!m_particles)
        return 0;
    VosSoundLockScoped lock(m_context);
    const int32_t frames = m_particleFormat.framesPerBlock;
    m_particles->Render(block, frames);
    // Widening in place has to run from the last frame down: with 4 frames, entry 3 moves to 6 and
    // 7 first. Counting up would overwrite entry 1 before it was read.
    if (m_particleFormat.channels == 2)
        for (int32_t i = frames - 1; i >= 0; --i)
            block[2 * i] = block[2 * i + 1] = block[i];
    return 0;
}

int32_t VosFxPTgParticle::SetParameter(int32_t id, int64_t value64)
{
    if (!m_particles)
        return VosFxPTg::SetParameter(id, value64);
    if (id == kVosFxParamNoteOn)
    {
        const auto* note = reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value64);
        if (!note)
            return 0;
        m_particles->NoteOn(note->key, note->velocity);
        VOS_FXSYNTH_NOTEINFO copy;
        copy.CopyFrom(*note);
        m_ownNoteData.Reset();
        m_ownArticulation.Reset();
        for (int32_t& v : m_ownArticulation.values)
            v = kDlsValueAbsent;
        // The copy lasts only for this call, but the records it points to are members and stay
        // valid afterwards.
        copy.noteData = &m_ownNoteData;
        copy.articulation = &m_ownArticulation;
        return VosFxPTg::SetParameter(id, reinterpret_cast<intptr_t>(&copy));
    }
    if (id == kVosFxParamReleaseAll)
    {
        // Handled here alone; the base is not told.
        m_particles->Restart();
        return 0;
    }
    // A result of 0 means the generator took the parameter. Other ids go to the base with all 64
    // bits, since a value can carry a pointer.
    if (m_particles->SetParameter(id, static_cast<int32_t>(value64)) == 0)
        return 0;
    return VosFxPTg::SetParameter(id, value64);
}

intptr_t VosFxPTgParticle::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/tg/particle/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kParticleInputTable);
        case 7: return 1;
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Tone: Particle");
        case 23: return 0;
        default: return VosFxPTg::GetInfo(selector);
    }
}

int32_t VosFxPTgParticle::SetParametersText(const char* text)
{
    // One lock spans reset and parsing, so Process cannot render a block with the defaults in
    // between.
    VosSoundLockScoped lock(m_context);
    if (m_particles)
        m_particles->ResetParameters();
    return VosFxPTg::SetParametersText(text);
}
