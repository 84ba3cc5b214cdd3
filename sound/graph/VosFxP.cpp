/*
 * Supplies the default behaviour a graph node inherits: format storage, parameter entry,
 * information queries and the mixing of dry and wet signal. Init resets everything, so SetFormat
 * has to follow it; that call allocates the dry buffer so that block processing need not.
 * BeginWetDry goes before a node's own processing and EndWetDry after it when the answer was 2.
 * Settings from text pass through ParseFxValue and the address check before they reach the virtual
 * SetParameter.
 */
#include "sound/graph/VosFxP.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/dsp/VosMixKernels.h"
#include "sound/graph/VosFxParameterText.h"

namespace {

constexpr int32_t kUnity = 0x1000000;

// A plain function the text parser can call. The void pointer must have been made from a VosFxP*,
// as SetParametersText does, for the cast back to be valid.
int32_t SetParameterTextOf(void* unit, int32_t id, const char* valueText)
{
    return static_cast<VosFxP*>(unit)->SetParameterText(id, valueText);
}

} // namespace

VosFxP::~VosFxP()
{
    KxFree(m_dryCopy);
}

bool VosFxP::Init(const VosFxInitRecord* record)
{
    m_format = VosFxFormat{};
    KxFree(m_dryCopy);
    m_dryCopy = nullptr;
    m_dryCopySamples = 0;
    m_dryLevel = 0;
    m_wetLevel = kUnity;
    m_context = nullptr;
    if (record)
    {
        // Only the bytes the record says it has, and never more than 40.
        VosFxInitRecord copy{};
        const size_t n = static_cast<size_t>(std::clamp<int32_t>(record->size, 0, 40));
        std::memcpy(&copy, record, std::min(n, sizeof copy));
        // With 8-byte pointers the context ends at byte 32: a record of size 32 supplies it, one
        // of size 24 leaves it null.
        if (n >= offsetof(VosFxInitRecord, context) + sizeof(VosContext*))
            m_context = copy.context;
    }
    return KxBase::Init();
}

int32_t VosFxP::BlockSamples() const
{
    const int32_t n = m_format.samplesPerBlock;
    // A count of 0 makes the gain and mix kernels do nothing, so an unset or oversized format
    // leaves blocks untouched.
    return n > 0 && n <= kVosFxMaxBlockSamples ? n : 0;
}

bool VosFxP::EnsureDryCopy(int32_t samples)
{
    if (samples <= 0)
        return false;
    if (m_dryCopy && m_dryCopySamples == samples)
        return true;
    // Pointer and count are cleared before allocating, so a failure leaves no stale buffer or size
    // behind.
    KxFree(m_dryCopy);
    m_dryCopy = nullptr;
    m_dryCopySamples = 0;
    try
    {
        m_dryCopy = static_cast<int32_t*>(KxMalloc(static_cast<uint64_t>(samples) * sizeof(int32_t)));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_dryCopySamples = samples;
    return true;
}

int32_t VosFxP::SetFormat(const VosFxFormat* format)
{
    if (!format)
        return 0;
    VosFxFormat copy{};
    const size_t n = static_cast<size_t>(std::clamp<int32_t>(format->size, 0, sizeof(VosFxFormat)));
    // Fields past the given size stay 0. A size of 16 stops just before samplesPerBlock, which
    // then means no dry copy and unscaled blocks.
    std::memcpy(&copy, format, n);
    m_format = copy;
    // A missing dry copy stays missing: the dry part is then left out.
    EnsureDryCopy(BlockSamples());
    return 0;
}

int32_t VosFxP::Process(int32_t*, void*)
{
    return 0;
}

int32_t VosFxP::SetParameter(int32_t id, int64_t value)
{
    if (id == kVosFxParamDry)
        m_dryLevel = static_cast<int32_t>(value);
    else if (id == kVosFxParamWet)
        m_wetLevel = static_cast<int32_t>(value);
    return 0;
}

int32_t VosFxP::SetParameterText(int32_t id, const char* text)
{
    return SetParameterNumber(id, ParseFxValue(text, 0));
}

int32_t VosFxP::SetParameterNumber(int32_t id, int32_t value)
{
    // Tested before the virtual call, because a subclass may use the value of such an id as a
    // pointer.
    if (TakesAddress(id))
        return -999;
    return SetParameter(id, value);
}

bool VosFxP::TakesAddress(int32_t id)
{
    // Ids 514 and 515 are absent, so outside numbers for them go through to SetParameter.
    switch (id)
    {
        case kVosFxParamInputGain:
        case kVosFxParamControlScale:
        case kVosFxParamUnitParameter:
        case kVosFxParamNoteOn:
        case kVosFxParamNoteOff:
        case kVosFxParamReleaseAll:
        case kVosFxParamResetAll: return true;
        default: return false;
    }
}

intptr_t VosFxP::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case kVosFxInfoDry: return m_dryLevel;
        case kVosFxInfoWet: return m_wetLevel;
        case kVosFxInfoContext: return reinterpret_cast<intptr_t>(m_context);
        default: return 0;
    }
}

intptr_t VosFxP::Query(int32_t, void*)
{
    return 0;
}

int32_t VosFxP::BeginWetDry(int32_t* block)
{
    const int32_t n = block ? BlockSamples() : 0;
    // Wet is tested first, so with both levels 0 the block is silenced and the answer is 0.
    if (m_wetLevel == 0)
    {
        VosGainApply(n, block, m_dryLevel);
        return 0;
    }
    if (m_dryLevel == 0)
    {
        VosGainApply(n, block, m_wetLevel);
        return 1;
    }
    // Sized by SetFormat. The audio thread allocates nothing: when that
    // allocation failed the dry part is left out.
    if (m_dryCopy && m_dryCopySamples == n)
        VosGainCopy(n, m_dryCopy, block, m_dryLevel);
    // Scaling in place has to follow the copy, or the dry part would carry the wet gain too. An
    // input of 1.0 with dry 0.25 and wet 0.5 keeps 4194304 aside and leaves 8388608 in the block.
    VosGainApply(n, block, m_wetLevel);
    return 2;
}

int32_t VosFxP::EndWetDry(int32_t* block)
{
    const int32_t n = block ? BlockSamples() : 0;
    // The copy already carries the dry level, hence unity here. Call this after an answer of 2:
    // after 0 or 1 the buffer was not refilled for this block.
    if (m_dryCopy && m_dryCopySamples == n)
        VosMixAdd(n, block, m_dryCopy, kUnity);
    return 0;
}

int32_t VosFxP::SetParametersText(const char* text)
{
    // The point in a value matters: "1=1.;" sets the wet level to 16777216, while "1=1;" sets it
    // to 1, close to silence.
    return ParseFxParameterText(this, text, SetParameterTextOf);
}

int32_t VosFxP::SetUnitParametersText(int32_t, const char*)
{
    return 0;
}

void VosFxP::ReleaseNote()
{
}

void VosFxP::AddInput(const int32_t*, int32_t)
{
}

int32_t VosFxP::SetObserver(void*)
{
    return 0;
}

int32_t VosFxP::IsObserver()
{
    return 0;
}

const char* VosFxP::GetDisplayName()
{
    // The base GetInfo answers 0 for this selector, which leads to the fallback name.
    const char* name = reinterpret_cast<const char*>(GetInfo(kVosFxInfoDisplayName));
    return name ? name : "Unknown";
}

int32_t VosFxSetObserverOnObserverUnit(VosFxP* unit, void* observerRecord)
{
    if (!unit || unit->IsObserver() != 1)
        return 0;
    return unit->SetObserver(observerRecord);
}
