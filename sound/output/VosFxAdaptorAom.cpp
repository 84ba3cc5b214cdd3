#include "sound/output/VosFxAdaptorAom.h"

#include <cstring>

#include "platform/KxPlatform.h"

namespace {

// Shared by every adaptor; only output callback threads touch it.
std::atomic<bool> g_slowRender{false};
std::atomic<VosFxAdaptorAom::Clock> g_clock{&KxGetTickCount};

}  // namespace

void VosFxAdaptorAom::SetNode(VosFxP* node, const VosFxFormat& format)
{
    m_node = node;
    m_blockBytes = format.framesPerBlock * format.channels * 4;
    m_blockMilliseconds = format.sampleRate > 0
                              ? static_cast<int32_t>(1000.0f * static_cast<float>(format.framesPerBlock) /
                                                     static_cast<float>(format.sampleRate))
                              : 0;
    m_process = VosFxBlockInfo{};
    m_process.size = sizeof(VosFxBlockInfo);
    if (m_node)
        m_node->SetFormat(&format);
}

void VosFxAdaptorAom::SetSoundModule(void* module, EventListRelease release)
{
    m_module = module;
    m_release = release;
}

int32_t VosFxAdaptorAom::Fill(int32_t* block)
{
    if (m_skipCount > 0)
    {
        --m_skipCount;
        if (m_blockBytes > 0)
            std::memset(block, 0, static_cast<size_t>(m_blockBytes));
        g_slowRender = false;
        return 0;
    }
    const Clock clock = g_clock.load();
    const uint32_t t0 = clock();
    m_process.outputEvents = nullptr;
    const int32_t result = m_node ? m_node->Process(block, &m_process) : 0;
    if (m_process.outputEvents)
    {
        if (m_release)
            m_release(m_module, m_process.outputEvents);
        m_process.outputEvents = nullptr;
    }
    const uint32_t elapsed = clock() - t0;  // unsigned: the tick count may wrap
    if (m_blockMilliseconds > 0 && elapsed > static_cast<uint32_t>(m_blockMilliseconds))
    {
        if (g_slowRender.exchange(false))
            m_skipCount = static_cast<int32_t>(elapsed / static_cast<uint32_t>(m_blockMilliseconds)) + 1;
        else
            g_slowRender = true;
    }
    return result;
}

int32_t VosFxAdaptorAom::FillCallback(AomCBuffer*, AomFillRequest* request)
{
    auto* adaptor = request ? static_cast<VosFxAdaptorAom*>(request->context) : nullptr;
    return adaptor ? adaptor->Fill(static_cast<int32_t*>(request->data)) : 0;
}

void VosFxAdaptorAom::SetClock(Clock clock)
{
    g_clock = clock ? clock : &KxGetTickCount;
}

bool VosFxAdaptorAom::GetSlowRenderMark()
{
    return g_slowRender.load();
}

void VosFxAdaptorAom::ClearSlowRenderMark()
{
    g_slowRender = false;
}
