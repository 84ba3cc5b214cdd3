/*
 * Passes a network's block format and its blocks to callbacks the owner installs through
 * SetObserver. Init clears the callbacks, so the record must be set after Init, and before
 * SetFormat if the owner is to hear that format.
 */
#include "synth/adapt/VosFxPObserver.h"

#include <algorithm>
#include <cstring>

VosFxP* VosFxPObserver::Construct(const VosFxInitRecord*)
{
    return new VosFxPObserver;
}

bool VosFxPObserver::Init(const VosFxInitRecord* record)
{
    m_observerContext = nullptr;
    m_formatCallback = nullptr;
    m_blockCallback = nullptr;
    return VosFxP::Init(record);
}

int32_t VosFxPObserver::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    if (format)
    {
        m_observedFormat = VosFxFormat{};
        // Copies no more than the caller's size field states and no more than VosFxFormat holds. A
        // negative size counts as 0, and fields not covered keep their defaults.
        const size_t n = std::min(sizeof(VosFxFormat), static_cast<size_t>(std::max(format->size, 0)));
        std::memcpy(&m_observedFormat, format, n);
    }
    if (m_formatCallback)
        m_formatCallback(this, format, m_observerContext);
    return 0;
}

int32_t VosFxPObserver::Process(int32_t* block, void* blockContext)
{
    return m_blockCallback ? m_blockCallback(this, block, m_observerContext, blockContext) : 0;
}

int32_t VosFxPObserver::SetObserver(void* observerRecord)
{
    const auto* record = static_cast<const VosFxObserverRecord*>(observerRecord);
    // A refused record leaves the callbacks set earlier in place.
    if (!record || record->size < static_cast<int32_t>(sizeof(VosFxObserverRecord)))
        return -999;
    m_observerContext = record->context;
    m_formatCallback = record->format;
    m_blockCallback = record->block;
    return 0;
}
