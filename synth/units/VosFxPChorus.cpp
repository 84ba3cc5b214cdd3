/*
 * Holds parameter writes as pending values and hands them to a ChorusModel at the start of the
 * next block that is processed. SetParameter stores a value, raises its dirty flag and notes it in
 * m_valuesSet; Process passes the flagged values on and lowers the flags. SetFormat has to build a
 * model before Process can do any work, and it raises the flags again from m_valuesSet for each
 * model it builds.
 */
#include "synth/units/VosFxPChorus.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "synth/units/VosFxUnitLimits.h"

namespace {

constexpr int32_t kChorusUnity = 0x1000000;
constexpr int32_t kBufferTimeMs = 1000;
constexpr int32_t kMaxDepthUs = 50000;
constexpr int32_t kVoiceCountLog2 = 1;

enum : int32_t
{
    kParamType = 1024,
    kParamGm2Rate = 1025,
    kParamGm2Depth = 1026,
    kParamGm2Feedback = 1027,
};

enum : int32_t
{
    kSetSpeed = 1,
    kSetDepth = 2,
    kSetFeedback = 4,
};

struct ChorusType
{
    int32_t feedback;  // percent
    int32_t speed;     // thousandths of a hertz
    int32_t depth;     // microseconds
};

// General MIDI 2 chorus types 0..5 (chorus 1..4, feedback chorus, flanger).
constexpr ChorusType kTypes[] = {
    {0, 400, 1900}, {4, 1100, 6300}, {6, 400, 6300}, {12, 1100, 5300}, {49, 200, 7800}, {86, 100, 1900},
};

// General MIDI 2 values are MIDI data: 0..127.
int32_t MidiValue(int64_t v)
{
    return v < 0 ? 0 : (v > 127 ? 127 : static_cast<int32_t>(v));
}

} // namespace

VosFxP* VosFxPChorus::Construct(const VosFxInitRecord*)
{
    return new VosFxPChorus;
}

bool VosFxPChorus::Init(const VosFxInitRecord* record)
{
    m_error = 0;
    m_initRecord = VosFxInitRecord{};
    m_ownFormat = VosFxFormat{};
    m_model.reset();
    if (!VosFxP::Init(record))
        return false;
    if (record)
        std::memcpy(&m_initRecord, record,
                    static_cast<size_t>(std::clamp<int32_t>(record->size, 0, sizeof(VosFxInitRecord))));
    m_speedDirty = 0;
    m_depthDirty = 0;
    m_valuesSet = 0;
    m_ownWet = kChorusUnity;
    m_ownDry = 0;
    m_control.Clear();
    return true;
}

int32_t VosFxPChorus::SetFormat(const VosFxFormat* format)
{
    // A failed build is final until Init clears m_error, whereas an unusable format gives -999
    // without being held, so a later good format still works.
    if (m_error)
        return m_error;
    VosFxP::SetFormat(format);
    // The old model goes before the format is checked, so after a refused format Process finds
    // none and returns -999.
    m_model.reset();
    m_ownFormat = m_format;
    if (!VosFxFormatUsable(m_ownFormat))
        return -999;
    m_model.reset(new (std::nothrow) ChorusModel(kBufferTimeMs, kMaxDepthUs, kVoiceCountLog2,
                                                 m_ownFormat.sampleRate, m_ownFormat.channels));
    // With nothrow a failed allocation shows up as null. A model that was made but reports an
    // error is dropped as well, so m_model is either ready to run or null.
    if (!m_model || m_model->GetError())
    {
        m_model.reset();
        m_error = -998;
        return m_error;
    }
    // The new model starts from its own defaults: what was set before goes
    // to it again, or a rate change would silently undo the chorus type.
    m_speedDirty |= (m_valuesSet & kSetSpeed) != 0;
    m_depthDirty |= (m_valuesSet & kSetDepth) != 0;
    m_feedbackDirty |= (m_valuesSet & kSetFeedback) != 0;
    return 0;
}

int32_t VosFxPChorus::Process(int32_t* block, void*)
{
    if (m_error)
        return m_error;
    if (!m_model)
        return -999;
    m_control.Apply(this, m_ownDry, m_ownWet);
    // A result of 0, as for a null block, skips the model and leaves the dirty flags up, so
    // pending values wait for the next block that runs.
    const int32_t r = block ? BeginWetDry(block) : 0;
    if (r != 0)
    {
        if (m_feedbackDirty)
        {
            m_model->SetFeedback(m_feedback);
            m_feedbackDirty = 0;
        }
        if (m_depthDirty)
        {
            m_model->SetDepth(m_depth);
            m_depthDirty = 0;
        }
        if (m_speedDirty)
        {
            m_model->SetSpeed(m_speed);
            m_speedDirty = 0;
        }
        if (m_ownFormat.channels == 2)
            m_model->ProcessStereo(block, m_ownFormat.framesPerBlock);
        else
            m_model->ProcessMono(block, m_ownFormat.framesPerBlock);
        if (r == 2)
            EndWetDry(block);
    }
    // Control values count for one block and are dropped even when the model was skipped.
    m_control.Clear();
    return 0;
}

int32_t VosFxPChorus::SetParameter(int32_t id, int64_t value)
{
    if (m_control.Set(id, value))
        return 0;
    switch (id)
    {
        case kVosFxParamDry:
            m_ownDry = static_cast<int32_t>(value);
            return VosFxP::SetParameter(id, value);
        case kVosFxParamWet:
            m_ownWet = static_cast<int32_t>(value);
            return VosFxP::SetParameter(id, value);
        case kVosFxParamReset:
            if (m_model)
                m_model->Reset();
            return 0;
        case kParamType:
        {
            const int64_t type = static_cast<int32_t>(value);
            // An unknown type is ignored without an error and the current values stay.
            if (type < 0 || type >= static_cast<int64_t>(sizeof kTypes / sizeof kTypes[0]))
                return 0;
            m_feedback = kTypes[type].feedback;
            m_speed = kTypes[type].speed;
            m_depth = kTypes[type].depth;
            m_feedbackDirty = m_speedDirty = m_depthDirty = 1;
            m_valuesSet = kSetSpeed | kSetDepth | kSetFeedback;
            return 0;
        }
        case kParamGm2Rate:
            // One step is 0.122 Hz: 64 gives 64000 x 0.122 = 7808 thousandths, about 7.8 Hz.
            m_speed = static_cast<int32_t>(static_cast<float>(MidiValue(static_cast<int32_t>(value)) * 1000) * 0.122f);
            m_speedDirty = 1;
            m_valuesSet |= kSetSpeed;
            return 0;
        case kParamGm2Depth:
            // 0 gives 312 after the fraction of 312.5 is cut, and 127 gives 40000, below the
            // kMaxDepthUs of 50000 the model is built with.
            m_depth = static_cast<int32_t>(
                static_cast<float>(MidiValue(static_cast<int32_t>(value)) * 1000 + 1000) * 0.3125f);
            m_depthDirty = 1;
            m_valuesSet |= kSetDepth;
            return 0;
        case kParamGm2Feedback:
            // 127 x 0.763 = 96.9 is cut to 96, so feedback set here stays under 100 percent.
            m_feedback = static_cast<int32_t>(static_cast<float>(MidiValue(static_cast<int32_t>(value))) * 0.763f);
            m_feedbackDirty = 1;
            m_valuesSet |= kSetFeedback;
            return 0;
        default: return VosFxP::SetParameter(id, value);
    }
}

intptr_t VosFxPChorus::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoLayout: return reinterpret_cast<intptr_t>("quenvar/sylbrin/p/chorus/gui2");
        case kVosFxInfoControlInputs: return reinterpret_cast<intptr_t>(VosFxLevelControlTable());
        case kVosFxInfoDisplayName: return reinterpret_cast<intptr_t>("Chorus (Quenvar)");
        default: return VosFxP::GetInfo(selector);
    }
}
