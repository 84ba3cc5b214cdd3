/*
 * Renders a graph node block by block for an output buffer and guards the callback against
 * overload. Init gathers the event module, the session and the buffer, then gives the node its
 * format. Each pull arrives in FillCallback, which finds the adaptor in the request's context and
 * passes the block to Fill. Fill either writes silence or runs the node, hands back its event list
 * and times the run. The slow-render mark and the clock are shared by all adaptors, while the
 * count of silent blocks belongs to one adaptor.
 */
#include "sound/output/VosFxAdaptorAom.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/KxPlatform.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"
#include "sound/modules/VosMomR.h"
#include "sound/output/AomSession.h"

namespace {

// Shared by every adaptor; only output callback threads touch it.
std::atomic<bool> g_slowRender{false};
std::atomic<VosFxAdaptorAom::Clock> g_clock{&KxGetTickCount};

}  // namespace

VosFxAdaptorAom::~VosFxAdaptorAom()
{
    if (m_session)
    {
        if (m_buffer)
        {
            AomClientStopBuffer(m_session, m_buffer);
            AomClientDestroyBuffer(m_session, m_buffer);
        }
        m_session->Release();
    }
    // After the buffer: no fill can hand it a list any more.
    if (m_ownModule)
        m_ownModule->Release();
    m_ownModule = nullptr;
}

bool VosFxAdaptorAom::Init(VosContext* context, const VosFxAdaptorAomDesc* descriptor)
{
    if (!KxBase::Init())
        return false;
    // A session or module already present means an earlier Init succeeded; a second one is
    // refused, as it would overwrite the owned pointers.
    if (!context || !descriptor || descriptor->size < static_cast<int32_t>(sizeof(VosFxAdaptorAomDesc)) ||
        !descriptor->buffer || !descriptor->node || m_session || m_ownModule)
        return false;
    // The sound module that takes back the event lists a node leaves in the
    // block record. A bare queue module does it: the lists' nodes come from
    // the shared node pool, so no second synthesizer is needed.
    m_ownModule = VosMomR::CreateAndOpen(context, nullptr);
    if (!m_ownModule)
        return false;
    m_session = context->CreateAudioOutputSession();
    if (!m_session)
    {
        m_ownModule->Release();
        m_ownModule = nullptr;
        return false;
    }
    AomBufferDesc* d = descriptor->buffer;
    d->bitsPerSample = 32;
    d->fill = &VosFxAdaptorAom::FillCallback;
    d->context = this;
    const intptr_t created = AomClientCreateBuffer(m_session, d);
    // The call returns a pointer or a failure code in one integer, so both a failure and 0 are
    // ruled out before the cast below.
    if (VosFailed(created) || created == 0)
    {
        m_session->Release();
        m_session = nullptr;
        m_ownModule->Release();
        m_ownModule = nullptr;
        return false;
    }
    m_buffer = reinterpret_cast<AOMAudioBuffer*>(created);
    m_format.size = sizeof(VosFxFormat);
    // Read after the create call, so the format follows the geometry that call left in the
    // descriptor. With 256 frames and 2 channels this gives 512 samples and 2048 bytes.
    m_format.sampleRate = d->sampleRate;
    m_format.channels = d->channels;
    m_format.framesPerBlock = d->framesPerBlock;
    m_format.samplesPerBlock = d->framesPerBlock * d->channels;
    m_format.bytesPerBlock = m_format.samplesPerBlock * 4;
    SetNode(descriptor->node, m_format);
    return true;
}

int32_t VosFxAdaptorAom::Start()
{
    if (!m_session || !m_buffer)
        return -999;
    m_process = VosFxBlockInfo{};
    m_process.size = sizeof(VosFxBlockInfo);
    AomClientStopBuffer(m_session, m_buffer);
    // Silence still owed from an earlier run would otherwise replace the first blocks of this one.
    ClearSkipCount();
    return AomClientStartBuffer(m_session, m_buffer, nullptr);
}

int32_t VosFxAdaptorAom::Stop()
{
    if (!m_session || !m_buffer)
        return -999;
    return AomClientStopBuffer(m_session, m_buffer);
}

VosFxAdaptorAom* VosFxAdaptorAomCreate(VosContext* context, const VosFxAdaptorAomDesc* descriptor)
{
    auto* adaptor = new (std::nothrow) VosFxAdaptorAom;
    if (!adaptor)
        return nullptr;
    if (!adaptor->Init(context, descriptor))
    {
        // Init may have stopped halfway; the destructor skips whatever is still null.
        adaptor->Release();
        return nullptr;
    }
    return adaptor;
}

void VosFxAdaptorAom::SetNode(VosFxP* node, const VosFxFormat& format)
{
    m_node = node;
    m_blockBytes = format.framesPerBlock * format.channels * 4;
    // Microseconds: a millisecond unit is 0 for blocks under 1 ms and would switch the guard off.
    m_blockMicroseconds = format.sampleRate > 0 && format.framesPerBlock > 0
                              ? std::max<int64_t>(1, static_cast<int64_t>(format.framesPerBlock) * 1000000 /
                                                         format.sampleRate)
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
        // Disarms the mark, so after the silence it again takes two over-long renders to skip.
        g_slowRender = false;
        return 0;
    }
    // Loaded once so that both readings come from the same clock even if SetClock runs meanwhile.
    const Clock clock = g_clock.load();
    const uint32_t t0 = clock();
    m_process.outputEvents = nullptr;
    const int32_t result = m_node ? m_node->Process(block, &m_process) : 0;
    if (m_process.outputEvents)
    {
        if (m_release)
            m_release(m_module, m_process.outputEvents);
        else if (m_ownModule)
            m_ownModule->FreeEventList(m_process.outputEvents);
        m_process.outputEvents = nullptr;
    }
    const uint32_t elapsed = clock() - t0;  // unsigned: the tick count may wrap
    const int64_t elapsedMicroseconds = static_cast<int64_t>(elapsed) * 1000;
    if (m_blockMicroseconds > 0 && elapsedMicroseconds > m_blockMicroseconds)
    {
        // 256 frames at 48000 Hz last 5333 microseconds. A 12 ms render with the mark set gives
        // 12000 / 5333 + 1 = 3 silent blocks, and the exchange uses the mark up. Without the mark,
        // the render only sets it. A render in time does not clear it, so the two slow ones need
        // not be adjacent.
        if (g_slowRender.exchange(false))
            m_skipCount = static_cast<int32_t>(
                std::min<int64_t>(elapsedMicroseconds / m_blockMicroseconds + 1, INT32_MAX));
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
