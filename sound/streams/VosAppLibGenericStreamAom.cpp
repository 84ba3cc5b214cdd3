/*
 * Feeds one generic stream to the audio output server. Open makes a session and a buffer, takes
 * the block size from the server and opens the stream in that format. From then on the server
 * pulls: FillCallback checks the request and hands it to Fill, which renders through the stream's
 * Process or writes silence while catching up after a slow render. Transport calls prepare the
 * stream first and start the buffer last, unless the output is held.
 */
#include "sound/streams/VosAppLibGenericStreamAom.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/KxPlatform.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/output/AomSession.h"

namespace {

// Atomic because SetClock can replace it while the render thread loads it in Fill.
std::atomic<VosAppLibGenericStreamAom::Clock> g_genericStreamAomClock{&KxGetTickCount};
// Silent blocks one slow render can ask for: a clock jump (a suspended
// machine) must not silence the stream for minutes.
constexpr uint32_t kMaxSkipBlocks = 100;

}  // namespace

VosAppLibGenericStreamAom::~VosAppLibGenericStreamAom()
{
    Close();
}

// The buffer's fill callback reaches m_stream through this object, so the buffer is destroyed
// first and the stream deleted last. Each member is tested on its own, which lets a half-finished
// Open be cleaned up here too.
void VosAppLibGenericStreamAom::Close()
{
    if (m_buffer && m_session)
        AomClientDestroyBuffer(m_session, m_buffer);
    m_buffer = nullptr;
    if (m_session)
        m_session->Release();
    m_session = nullptr;
    if (m_stream)
        delete m_stream;
    m_stream = nullptr;
}

// Null puts the platform's tick count back.
void VosAppLibGenericStreamAom::SetClock(Clock clock)
{
    g_genericStreamAomClock = clock ? clock : &KxGetTickCount;
}

// An allocation failure inside Open is caught here, so callers meet it as null like any other
// failure. Deleting the client runs Close on whatever Open had made by then.
VosAppLibGenericStreamAom* VosAppLibGenericStreamAom::CreateAndOpen(VosContext* context, const char* name,
                                                                    const VosMomConfig* config, KxStream* stream,
                                                                    const uint8_t* data, int32_t size)
{
    auto* client = new (std::nothrow) VosAppLibGenericStreamAom();
    if (!client)
        return nullptr;
    bool opened = false;
    try
    {
        opened = client->Open(context, name, config, stream, data, size);
    }
    catch (const std::bad_alloc&)
    {
        opened = false;
    }
    if (!opened)
    {
        delete client;
        return nullptr;
    }
    return client;
}

// Session and buffer are made once and kept on a later Open; only the stream is replaced. The
// stream is opened in the buffer's format, since that is the block size Fill will be asked for.
bool VosAppLibGenericStreamAom::Open(VosContext* context, const char* name, const VosMomConfig* config,
                                     KxStream* stream, const uint8_t* data, int32_t size)
{
    if (!context || !KxBase::Init())
        return false;
    if (!m_session)
    {
        m_session = context->CreateAudioOutputSession();
        if (!m_session || VosFailed(reinterpret_cast<intptr_t>(m_session)))
        {
            // The pointer may hold an error code. It is cleared so that Close does not call
            // Release on it.
            m_session = nullptr;
            return false;
        }
    }
    const int32_t rate = context->GetSampleRate();
    if (!m_buffer)
    {
        AomBufferDesc descriptor;
        descriptor.bitsPerSample = 32;
        descriptor.sampleRate = rate;
        descriptor.channels = 2;
        descriptor.fill = &VosAppLibGenericStreamAom::FillCallback;
        descriptor.context = this;
        const intptr_t made = AomClientCreateBuffer(m_session, &descriptor);
        if (made == 0 || VosFailed(made))
        {
            // Without a buffer the session is given up as well, so another Open starts from
            // nothing.
            m_session->Release();
            m_session = nullptr;
            return false;
        }
        m_buffer = reinterpret_cast<AOMAudioBuffer*>(made);
        // Read only after the buffer exists: the block size is not chosen here.
        const int32_t frames = descriptor.framesPerBlock;
        // Samples count both channels and bytes are four a sample: 480 frames make 960 samples and
        // 3840 bytes.
        m_format = VosFxFormat{static_cast<int32_t>(sizeof(VosFxFormat)), rate, 2, frames, frames * 2, frames * 8};
        // Whole milliseconds, cut off: 480 frames at 48000 Hz are 10, 256 at 44100 Hz are 5. Zero
        // turns the overload guard in Fill off.
        m_blockMs = rate > 0 ? static_cast<int32_t>(1000.0f * static_cast<float>(frames) / static_cast<float>(rate)) : 0;
    }
    if (m_stream)
        delete m_stream;
    m_stream = nullptr;

    VosMomConfig moduleConfig{};
    if (config)
    {
        // Changes go into a copy, so the caller's config keeps its own rate and channels.
        std::memcpy(&moduleConfig, config, sizeof moduleConfig);
        moduleConfig.format.sampleRate = rate;
        moduleConfig.format.channels = 2;
    }
    else
        moduleConfig.format.sampleRate = rate;
    moduleConfig.size = sizeof moduleConfig;
    moduleConfig.context = context;
    const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, context, {}};
    const VosAudioFormatHint hint{16, rate, 2, 0};

    VosGenericStreamOpen record{};
    record.size = sizeof record;
    record.stream = stream;
    record.data = data;
    record.dataSize = size;
    record.name = name;
    record.config = &moduleConfig;
    record.init = &init;
    record.format = &m_format;
    record.context = context;
    record.hint = &hint;
    // 0x1000000 is 1.0 in 8.24, so both gains start at unity.
    record.midiGain = 0x1000000;
    record.audioGain = 0x1000000;
    // Fill does not clear the block before it renders. Rendering in place overwrites it, while the
    // mixing path would add to whatever it held.
    record.renderInPlace = 1;
    record.softClip = 1;
    m_blockInfo = VosFxBlockInfo{};
    m_blockInfo.size = sizeof m_blockInfo;
    m_stream = VosAppLibGenericstream::CreateAndOpen(&record);
    return m_stream != nullptr;
}

int32_t VosAppLibGenericStreamAom::StartBuffer()
{
    if (!m_session || !m_buffer)
        return VOSMOM_BAD_INPUT;
    AomBufferStartParams params;
    params.volume = kStartVolume;
    params.pan = kStartPan;
    return AomClientStartBuffer(m_session, m_buffer, &params);
}

// Unlike Play, this does not stop the buffer or the stream first.
int32_t VosAppLibGenericStreamAom::PlayFromStart(int32_t positionMs)
{
    // Silent blocks still owed from an earlier overload must not cut off the new start.
    m_skipCount = 0;
    if (m_stream)
        m_stream->PlayFrom(positionMs);
    return m_outputHeld ? 0 : StartBuffer();
}

// Stop also rewinds to 0, so a position of -1, for which the stream does no seek of its own, plays
// from there. The buffer starts last, when the stream is ready to render.
int32_t VosAppLibGenericStreamAom::Play(uint8_t flag, int32_t positionMs)
{
    Stop();
    m_skipCount = 0;
    if (m_stream)
        m_stream->Play(flag, positionMs);
    return m_outputHeld ? 0 : StartBuffer();
}

int32_t VosAppLibGenericStreamAom::Stop()
{
    if (m_session && m_buffer)
        AomClientStopBuffer(m_session, m_buffer);
    if (!m_stream)
        return 0;
    m_stream->Stop();
    return m_stream->Seek(0);
}

// The info value can be a handler, zero or an error code; without a player it is zero. Everything
// but a handler comes back as null.
VosMomMidifileMeta* VosAppLibGenericStreamAom::GetInnerModule()
{
    VosMomMidifilePlayer* player = GetPlayer();
    const intptr_t handler = player ? player->GetInfo(VOSMOMFILE_INFO_HANDLER) : 0;
    return VosFailed(handler) ? nullptr : reinterpret_cast<VosMomMidifileMeta*>(handler);
}

VosMomMidifileMeta* VosAppLibGenericStreamAom::GetSynthContainer()
{
    VosMomMidifileMeta* inner = GetInnerModule();
    return inner && inner->GetKind() == 1 ? inner : nullptr;
}

bool VosAppLibGenericStreamAom::WriteSynthContainer(KxStream* stream)
{
    VosMomMidifileMeta* container = GetSynthContainer();
    return stream && container && container->Save(stream);
}

bool VosAppLibGenericStreamAom::SetEventObserver(const VosMomObserverRecord* record)
{
    if (!GetPlayer())
        return false;
    // Key 35 of the player's output module: its event observer.
    SetPlayerValue(35, reinterpret_cast<intptr_t>(record));
    return true;
}

// Renders one block and measures how long that took. If it took longer than the block lasts, the
// next calls write silence without rendering, which gives the thread its time back. Skipped blocks
// are counted as filled too.
int32_t VosAppLibGenericStreamAom::Fill(int32_t* block)
{
    if (!block)
        return 0;
    m_filledBlocks.fetch_add(1, std::memory_order_release);
    if (m_skipCount > 0)
    {
        --m_skipCount;
        std::memset(block, 0, static_cast<size_t>(m_format.bytesPerBlock));
        return 0;
    }
    const Clock clock = g_genericStreamAomClock.load(std::memory_order_relaxed);
    const uint32_t t0 = clock();
    // Cleared for every block, so that the stream is not given pointers from the previous one.
    m_blockInfo.outputEvents = nullptr;
    m_blockInfo.clearedWord = nullptr;
    const int32_t result = m_stream ? m_stream->Process(block, &m_blockInfo) : 0;
    if (!m_stream)
        std::memset(block, 0, static_cast<size_t>(m_format.bytesPerBlock));
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const uint32_t elapsed = clock() - t0;
    if (m_blockMs > 0 && elapsed > static_cast<uint32_t>(m_blockMs))
    {
        // An overloaded render thread catches up with silent blocks.
        const uint32_t skip = elapsed / static_cast<uint32_t>(m_blockMs) + 1;
        // With 10 ms blocks, a render of 35 ms skips 35 / 10 + 1 = 4 blocks. A jump of 5000 ms
        // would ask for 501 and is held to 100, one second of silence.
        m_skipCount = static_cast<int32_t>(skip > kMaxSkipBlocks ? kMaxSkipBlocks : skip);
    }
    return result;
}

int32_t VosAppLibGenericStreamAom::FillCallback(AomCBuffer*, AomFillRequest* request)
{
    if (!request || !request->context || !request->data)
        return 0;
    auto* client = static_cast<VosAppLibGenericStreamAom*>(request->context);
    // Fill writes a full block of the format whatever was requested, so a smaller request would be
    // overrun.
    if (request->byteCount != client->m_format.bytesPerBlock)
    {
        // Not the block the stream was opened for: silence rather than a partial render.
        if (request->byteCount > 0)
            std::memset(request->data, 0, static_cast<size_t>(request->byteCount));
        return 0;
    }
    return client->Fill(static_cast<int32_t*>(request->data));
}
