/*
 * Puts a lock, parameter routing and an error state around an HvSynthDelay that does the echo
 * itself. Init creates the model and SetFormat readies it for a format; the result stays in
 * m_error and decides whether Process runs the model at all. SetParameter passes values straight
 * on, apart from the control inputs under m_mutex, which Process holds while the model runs, so
 * those changes fall between two blocks.
 */
#include "synth/units/VosFxPDelay.h"

#include <cstring>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "synth/units/VosFxUnitLimits.h"

namespace {

constexpr int32_t kDelayUnity = 0x1000000;

enum : int32_t
{
    kParamTaps = 1024,
    kParamExponent = 1025,
    kParamMultiplier = 1026,
    kParamDecay = 1027,
    kParamSpread = 1028,
    kParamPhase = 1029,
    kControlFirst = 1040,
    kControlLast = 1045,
    kParamSyncMode = 1046,
};

// Fields in record order: kind, lowest, span, initial.
const VosFxControlInput kDelayInputs[] = {
    {kParamTaps, 1040, "Number of Taps", 1, 4, 1, 4},
    {kParamExponent, 0, "Delay Time Multiplier", 1, 9, 0, 10},
    {kParamMultiplier, 0, "Delay Time Fine", 1, kDelayUnity, kDelayUnity, 2 * kDelayUnity},
    {kVosFxParamDry, 1042, "Dry Level", 1, 0, 0, kDelayUnity},
    {kVosFxParamWet, 1041, "Wet Level", 1, kDelayUnity, 0, kDelayUnity},
    {kParamDecay, 1043, "Decay", 1, 10066330, kDelayUnity, kDelayUnity},
    {kParamSpread, 1044, "Ping Pong Frequency", 1, 0x400000, 0, 0x800000},
    {kParamPhase, 1045, "Ping Pong Phase", 1, 0x800000, 0, kDelayUnity},
};
// The count must match the number of rows above.
const VosFxControlInputTable kTable = {8, sizeof(VosFxControlInput), kDelayInputs};

// Releases the mutex on every way out of a scope, which the early returns below rely on. The mutex
// is held by reference and must outlive the holder.
struct Hold
{
    explicit Hold(KxMutex& mutex) : mutex(mutex) { mutex.Lock(); }
    ~Hold() { mutex.Unlock(); }
    KxMutex& mutex;
};

} // namespace

VosFxP* VosFxPDelay::Construct(const VosFxInitRecord*)
{
    return new VosFxPDelay;
}

VosFxPDelay::~VosFxPDelay() = default;

bool VosFxPDelay::Init(const VosFxInitRecord* record)
{
    m_ownFormat = VosFxFormat{};
    m_error = 0;
    // The context is read only from a full-size record. Without a context there is no tempo sync,
    // and the model is created with null in its place.
    m_soundContext = record && record->size >= static_cast<int32_t>(sizeof(VosFxInitRecord)) ? record->context : nullptr;
    KxContext* application = m_soundContext ? m_soundContext->GetAppContext() : nullptr;
    m_tempoSync = application ? application->GetTempoSync() : nullptr;
    {
        Hold hold(m_mutex);
        // Swapped under the lock, so Process cannot be using the model that is destroyed here.
        m_model.reset(HvSynthDelay::Create(this, m_tempoSync));
    }
    if (!m_model)
        return false;
    return VosFxP::Init(record);
}

int32_t VosFxPDelay::SetFormat(const VosFxFormat* format)
{
    // Null leaves the format and the error as they were. Otherwise m_error takes the new result,
    // so a good format clears an earlier failure.
    if (!format)
        return -999;
    std::memcpy(&m_ownFormat, format, sizeof m_ownFormat);
    VosFxP::SetFormat(format);
    Hold hold(m_mutex);
    if (!VosFxFormatUsable(m_ownFormat))
        return m_error = -999;
    m_error = m_model ? m_model->SetFormat(m_ownFormat) : -999;
    return m_error;
}

int32_t VosFxPDelay::Process(int32_t* block, void*)
{
    // On an error the block is left untouched.
    if (m_error)
        return m_error;
    Hold hold(m_mutex);
    if (m_model)
    {
        m_model->Process(block, m_ownFormat.samplesPerBlock);
        m_model->ClearControls();
    }
    return 0;
}

int32_t VosFxPDelay::SetParameter(int32_t id, int64_t value)
{
    const int32_t v = static_cast<int32_t>(value);
    // Without a model, as after an Init that could not create one, every id goes to the base
    // class.
    if (!m_model)
        return VosFxP::SetParameter(id, value);
    if (id >= kControlFirst && id <= kControlLast)
    {
        // Ids 1040..1045 become control indexes 0..5, so 1043 sets index 3.
        m_model->SetControl(id - kControlFirst, v);
        return 0;
    }
    switch (id)
    {
        case kVosFxParamDry:
        {
            // The level goes to the model and to the base class, whose result is returned.
            Hold hold(m_mutex);
            m_model->SetOwnDry(v);
            return VosFxP::SetParameter(id, value);
        }
        case kVosFxParamWet:
        {
            Hold hold(m_mutex);
            m_model->SetOwnWet(v);
            return VosFxP::SetParameter(id, value);
        }
        case kVosFxParamReset:
        {
            Hold hold(m_mutex);
            m_model->Clear();
            return 0;
        }
        case kParamTaps:
        {
            Hold hold(m_mutex);
            m_model->SetTaps(v);
            return 0;
        }
        case kParamExponent:
        {
            Hold hold(m_mutex);
            m_model->SetExponent(v);
            return 0;
        }
        case kParamMultiplier:
        {
            Hold hold(m_mutex);
            m_model->SetMultiplier(v);
            return 0;
        }
        case kParamDecay:
        {
            Hold hold(m_mutex);
            m_model->SetDecay(v);
            return 0;
        }
        case kParamSpread:
        {
            Hold hold(m_mutex);
            m_model->SetSpread(v);
            return 0;
        }
        case kParamPhase:
        {
            Hold hold(m_mutex);
            m_model->SetPhase(v);
            return 0;
        }
        case kParamSyncMode:
        {
            Hold hold(m_mutex);
            m_model->SetSyncMode(v);
            return 0;
        }
        default: return VosFxP::SetParameter(id, value);
    }
}

intptr_t VosFxPDelay::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/delay/gui2");
        // The table is static, so its address stays valid for the whole run and must not be freed.
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(&kTable);
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Delay");
        default: return VosFxP::GetInfo(selector);
    }
}

HvSynthDelay::Inspection VosFxPDelay::Inspect()
{
    // The lock keeps the record from being taken in the middle of a block; without a model it is a
    // default one.
    Hold hold(m_mutex);
    return m_model ? m_model->Inspect() : HvSynthDelay::Inspection{};
}
