/*
 * Runs one effect unit in place over a buffer that holds a single tick of 32-bit samples. Two
 * flags steer it: m_cleared stays set until the unit writes its output into the buffer, and
 * m_hasInput is set once a send with a positive level has asked for the buffer. Each tick needs
 * the order sends, Process, AddTo, because the next tick's first send or Process wipes the output
 * that AddTo reads. Format and buffer size are fixed in Init.
 */
#include "synth/engine/VosMomRSoftDls1Mixer.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/VosFxServices.h"
#include "synth/engine/HvSynthUtil.h"
#include "synth/engine/HvSynthLimits.h"
#include "synth/fx/VosFxUnit.h"

VosMomRSoftDls1Mixer* VosMomRSoftDls1Mixer::Create(const char* unitClass, int32_t framesPerTick, int32_t channels,
                                                   int32_t sampleRate, VosContext* context)
{
    auto* bus = new (std::nothrow) VosMomRSoftDls1Mixer();
    if (!bus)
        return nullptr;
    // Init can fail after the unit exists; the destructor then releases what was made.
    if (!bus->Init(unitClass, framesPerTick, channels, sampleRate, context)) {
        delete bus;
        return nullptr;
    }
    return bus;
}

VosMomRSoftDls1Mixer::~VosMomRSoftDls1Mixer()
{
    KxFree(m_buffer);
    if (m_unit)
        m_unit->Release();
}

bool VosMomRSoftDls1Mixer::Init(const char* unitClass, int32_t framesPerTick, int32_t channels, int32_t sampleRate,
                                VosContext* context)
{
    if (!KxBase::Init())
        return false;
    if (!unitClass || (channels != 1 && channels != 2) || framesPerTick < 1 ||
        framesPerTick > kHvSynthMaxFramesPerTick || sampleRate < 1)
        return false;
    VosFxInitRecord record{};
    record.size = sizeof record;
    record.context = context;
    const intptr_t made = CreateFxUnitByClass(unitClass, &record);
    // One return value carries a pointer, zero or an error number, so both failures are ruled out
    // before the cast.
    if (made == 0 || VosFxIsError(made))
        return false;
    m_unit = reinterpret_cast<VosFxP*>(made);
    VosFxFormat format{};
    format.size = sizeof format;
    format.sampleRate = sampleRate;
    format.channels = channels;
    format.framesPerBlock = framesPerTick;
    // For 64 stereo frames this gives 128 samples and 512 bytes.
    format.samplesPerBlock = framesPerTick * channels;
    format.bytesPerBlock = framesPerTick * channels * 4;
    m_unit->SetFormat(&format);
    // With any dry share, the sends themselves would pass into AddTo's mix beside the effect.
    m_unit->SetParameter(kVosFxParamDry, 0);
    m_unit->SetParameter(kVosFxParamWet, 0x1000000);
    m_channels = channels;
    m_sampleRate = sampleRate;
    m_framesPerTick = framesPerTick;
    m_cleared = 0;
    m_hasInput = 0;
    try {
        m_buffer = static_cast<int32_t*>(KxCalloc(static_cast<uint64_t>(framesPerTick) * channels, 4));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VosMomRSoftDls1Mixer::Clear()
{
    if (m_buffer)
        std::memset(m_buffer, 0, static_cast<size_t>(m_framesPerTick) * m_channels * 4);
}

int32_t* VosMomRSoftDls1Mixer::BeginSend(int32_t level)
{
    if (!m_buffer)
        return nullptr;
    // This comes before the level test, so even a send at level 0 removes the previous tick's
    // output.
    if (!m_cleared) {
        Clear();
        m_cleared = 1;
        m_hasInput = 0;
    }
    if (level <= 0)
        return nullptr;
    m_hasInput = 1;
    return m_buffer;
}

void VosMomRSoftDls1Mixer::AddSend(const int32_t* block, int32_t level)
{
    if (int32_t* buffer = BeginSend(level))
        HvSynthSendAdd(m_framesPerTick * m_channels, block, buffer, level);
}

int32_t VosMomRSoftDls1Mixer::Process()
{
    if (!m_buffer)
        return 0;
    // Reached when no send came this tick: the buffer still holds the last output, which AddTo
    // would otherwise mix in again.
    if (!m_cleared) {
        Clear();
        m_cleared = 1;
    }
    if (m_hasInput) {
        m_unit->Process(m_buffer, nullptr);
        m_cleared = 0;  // the buffer now holds the unit's output
    }
    m_hasInput = 0;
    return 0;
}

int32_t VosMomRSoftDls1Mixer::AddTo(int32_t* position, int32_t n, int32_t* accumulation)
{
    if (!m_buffer || !position)
        return 0;
    if (n < 0)
        n = 0;
    if (n > m_framesPerTick)
        n = m_framesPerTick;
    // With 64 stereo frames per tick and n = 40, samples 0 to 79 go to position, and 80 to 127 go
    // to accumulation from index 0. A null accumulation leaves that tail out.
    const int32_t first = n * m_channels;
    const int32_t all = m_framesPerTick * m_channels;
    // Added as unsigned so that an overflow wraps; signed overflow would be undefined behaviour.
    for (int32_t i = 0; i < first; ++i)
        position[i] = static_cast<int32_t>(static_cast<uint32_t>(position[i]) + static_cast<uint32_t>(m_buffer[i]));
    if (accumulation)
        for (int32_t i = first; i < all; ++i)
            accumulation[i - first] = static_cast<int32_t>(static_cast<uint32_t>(accumulation[i - first]) +
                                                           static_cast<uint32_t>(m_buffer[i]));
    return 0;
}

int32_t VosMomRSoftDls1Mixer::SetUnitParameter(int32_t id, int64_t value)
{
    // Output already in the buffer would otherwise still be mixed in after the reset.
    if (id == kVosFxParamReset)
        Clear();
    return m_unit ? m_unit->SetParameter(id, value) : 0;
}
