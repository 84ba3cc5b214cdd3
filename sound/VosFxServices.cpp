#include "sound/VosFxServices.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStr.h"

VosFxP::~VosFxP()
{
    if (m_scratch)
        KxFree(m_scratch);
}

bool VosFxP::Init(const VosFxInitRecord* record)
{
    m_format = VosFxFormat{};
    if (m_scratch)
        KxFree(m_scratch);
    m_scratch = nullptr;
    m_dryLevel = 0;
    m_wetLevel = 0x1000000;
    m_context = nullptr;
    if (record)
    {
        // Only the bytes the record says it has, and never more than 40.
        VosFxInitRecord copy{};
        const size_t n = static_cast<size_t>(std::clamp<int32_t>(record->size, 0, 40));
        std::memcpy(&copy, record, std::min(n, sizeof copy));
        if (n >= offsetof(VosFxInitRecord, context) + sizeof(VosContext*))
            m_context = copy.context;
    }
    return KxBase::Init();
}

void VosFxP::SetFormat(const VosFxFormat* format)
{
    if (format)
        m_format = *format;
}

int32_t VosFxP::Process(int32_t*, VosFxBlockInfo*)
{
    return 0;
}

int32_t VosFxP::SetParameter(int32_t id, int32_t value)
{
    if (id == 0)
        m_dryLevel = value;
    else if (id == 1)
        m_wetLevel = value;
    return 0;
}

int32_t VosFxP::SetParameterText(int32_t id, const char* text)
{
    if (!text)
        return 0;
    int32_t value;
    if (std::strchr(text, '.'))
    {
        double v = KxAtoF(text) * 16777216.0;
        value = static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    }
    else
    {
        value = KxAtoL(text);
    }
    return SetParameter(id, value);
}

intptr_t VosFxP::GetInfo(int32_t selector)
{
    switch (selector)
    {
        case 0: return m_dryLevel;
        case 1: return m_wetLevel;
        case 20: return reinterpret_cast<intptr_t>(m_context);
        default: return 0;
    }
}

int32_t VosFxP::Query(int32_t, void*)
{
    return 0;
}

void VosFxP::BeginWetDry(int32_t*, VosFxBlockInfo*)
{
}

void VosFxP::EndWetDry(int32_t*, VosFxBlockInfo*)
{
}

int32_t VosFxP::SetParametersText(const char*, int32_t)
{
    return 0;
}

const char* VosFxP::GetDisplayName()
{
    return GetName();
}

// ---------------------------------------------------------------------------

namespace {
std::atomic<VosSoundDecoder> g_decoder{nullptr};
}

void VosSetSoundDecoder(VosSoundDecoder decoder)
{
    g_decoder.store(decoder);
}

intptr_t DecodeSoundToMemory(const void* data, VosSoundFormat* format, int32_t* frames,
                             const VosDecodeRequest* request)
{
    if (!data)
        return -999;
    VosSoundDecoder decoder = g_decoder.load();
    if (!decoder)
        return -998;
    return decoder(data, format, frames, request);
}
