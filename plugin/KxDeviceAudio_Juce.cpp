/*
 * Runs the engine's sound through a JUCE audio device, or without hardware when the environment or
 * a failed setup rules it out. Samples pass through two rings of fixed-length blocks, interleaved
 * and in 32-bit fixed point: the device callback plays from the output ring and has the render
 * function refill what it used up, and gathers input in the other ring for the capture function. A
 * start count shared by input and output opens the device at the first start and closes it at the
 * last stop. The output ring is filled before the callback is attached, and the callback is
 * detached before the rings are freed.
 */
#include "plugin/KxDeviceAudio_Juce.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "plugin/KxDeviceAudio_Juce_Plugin.h"
#include "base/KxContext.h"
#include "sound/KxAudioDeviceSetUp.h"
#include "sound/output/VosFxAdaptorAom.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"

namespace {

// The plug-in build's defaults, replaced by every KxDeviceAudio_Juce::Create.
std::atomic<int32_t> g_defaultRate{44100};
std::atomic<int32_t> g_defaultChannels{2};
std::atomic<int32_t> g_defaultFrames{1024};
std::atomic<int32_t> g_defaultBlocks{6};

// Input and output report the same rate and channel count, as one device serves both. A null
// pointer skips that value.
void PluginDefaultAudioSettings(int32_t* outputRate, int32_t* outputChannels, int32_t* inputRate,
                                int32_t* inputChannels, int32_t* framesPerBlock, int32_t* blockCount)
{
    if (outputRate) *outputRate = g_defaultRate.load();
    if (outputChannels) *outputChannels = g_defaultChannels.load();
    if (inputRate) *inputRate = g_defaultRate.load();
    if (inputChannels) *inputChannels = g_defaultChannels.load();
    if (framesPerBlock) *framesPerBlock = g_defaultFrames.load();
    if (blockCount) *blockCount = g_defaultBlocks.load();
}

KxDeviceAudio* MakePluginDevice(KxContext* context, int32_t rate, int32_t channels, int32_t frames, int32_t blocks)
{
    // The factory's argument order differs from Create's: blocks and frames go first here, rate
    // and channels last.
    return KxDeviceAudio_Juce::Create(blocks, frames, context, rate, channels);
}

// Whether the environment asks for a real device (GEMVANE_AUDIO unset or "alsa").
bool WantsRealDevice()
{
    // An empty value counts as unset. With any other text than "alsa" no device manager is made,
    // so the rings are set up but no callback drains them.
    const char* choice = std::getenv("GEMVANE_AUDIO");
    return !choice || !*choice || std::strcmp(choice, "alsa") == 0;
}

// The host paces the plug-in's render and its time is the host's sample
// count: a block its thread took long over (a busy machine, an offline
// render) must not buy silent blocks, which would put every later note
// behind the host (off its grid where the host gives no position).
uint32_t NoTimePassesInARender()
{
    return 0;
}

// Full scale is 2^24: a sample of 8388608 becomes 0.5. Nothing is clipped here, so larger samples
// pass 1.0.
constexpr float kFixedToFloat = 5.9604645e-08f;  // 2^-24

}  // namespace

// Must run before the engine asks for its default settings or makes a device through the factory.
// Both stream clocks get a function that returns a constant, so the time they measure for a render
// is 0.
void KxPluginAudioSetUp()
{
    KxSetDefaultAudioSettingsFunction(&PluginDefaultAudioSettings);
    VosSetAudioDeviceFactory(&MakePluginDevice);
    VosAppLibGenericStreamAom::SetClock(&NoTimePassesInARender);
    VosFxAdaptorAom::SetClock(&NoTimePassesInARender);
}

KxDeviceAudio_Juce* KxDeviceAudio_Juce::Create(int32_t blockCount, int32_t framesPerBlock, KxContext* context,
                                               int32_t sampleRate, int32_t channels)
{
    // Out-of-range requests are adjusted, not refused: 1 block of 32 frames becomes 2 blocks of
    // 64. The rate is taken as given.
    blockCount = std::clamp(blockCount, 2, 32);
    framesPerBlock = std::clamp(framesPerBlock, 64, 8192);
    channels = std::clamp(channels, 1, 2);
    // Stored before the constructor runs, because that may replace the default rate with the one
    // the hardware really uses.
    g_defaultRate.store(sampleRate);
    g_defaultChannels.store(channels);
    g_defaultFrames.store(framesPerBlock);
    g_defaultBlocks.store(blockCount);
    try
    {
        return new KxDeviceAudio_Juce(context, blockCount, framesPerBlock, sampleRate, channels);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

KxDeviceAudio_Juce::KxDeviceAudio_Juce(KxContext* context, int32_t blockCount, int32_t framesPerBlock,
                                       int32_t sampleRate, int32_t channels)
    : m_context(context),
      m_sampleRate(sampleRate),
      m_channels(channels),
      m_framesPerBlock(framesPerBlock),
      m_samplesPerBlock(channels * framesPerBlock),
      m_blockCount(blockCount),
      m_outputBlocks(static_cast<size_t>(blockCount)),
      m_needsRender(static_cast<size_t>(blockCount), 1),
      m_inputBlocks(static_cast<size_t>(blockCount)),
      m_inputFull(static_cast<size_t>(blockCount), 0)
{
    // The blocks are still empty here; Open gives them their storage. When initialise reports an
    // error the manager is dropped, and later code takes a null manager to mean no hardware.
    if (WantsRealDevice())
    {
        m_manager = std::make_unique<juce::AudioDeviceManager>();
        if (m_manager->initialise(channels, channels, nullptr, false).isNotEmpty())
            m_manager.reset();
        else if (ApplySetup().isEmpty())
        {
            if (juce::AudioIODevice* running = m_manager->getCurrentAudioDevice())
                m_sampleRate = static_cast<int32_t>(running->getCurrentSampleRate());
            else
                m_sampleRate = 44100;
            // The running device may have settled on another rate than was asked for, so later
            // defaults follow the real one.
            g_defaultRate.store(m_sampleRate);
        }
    }
    KxRegisterAudioDevice(m_context, this);
}

KxDeviceAudio_Juce::~KxDeviceAudio_Juce()
{
    // Close needs the manager to detach the callback, so the manager goes last.
    Close();
    KxUnregisterAudioDevice(m_context, this);
    m_manager.reset();
}

// Needs a manager. Returns an empty string on success, otherwise JUCE's error text.
juce::String KxDeviceAudio_Juce::ApplySetup()
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    m_manager->getAudioDeviceSetup(setup);
    // The context's names are used only when the device type knows them.
    if (juce::AudioIODeviceType* type = m_manager->getCurrentDeviceTypeObject())
    {
        if (m_context)
        {
            const juce::String out = juce::String::fromUTF8(m_context->GetOutputDeviceName().GetText());
            const juce::String in = juce::String::fromUTF8(m_context->GetInputDeviceName().GetText());
            if (type->getDeviceNames(false).contains(out))
                setup.outputDeviceName = out;
            if (type->getDeviceNames(true).contains(in))
                setup.inputDeviceName = in;
        }
    }
    // A fixed request, whatever m_sampleRate holds: callers read the rate back from the running
    // device afterwards.
    setup.sampleRate = 44100.0;
    setup.bufferSize = m_framesPerBlock;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    return m_manager->setAudioDeviceSetup(setup, true);
}

bool KxDeviceAudio_Juce::StartOutput()
{
    KxStopOtherAudioDevices(m_context, this);
    // StartInput counts here too: after one output and one input start the count is 2, and the
    // first stop leaves the device open.
    if (m_startCount++ == 0)
        Open();
    return true;
}

void KxDeviceAudio_Juce::StopOutput()
{
    // The test for a positive count makes a surplus stop harmless; otherwise the count would go
    // negative and the next start would not open the device.
    if (m_startCount > 0 && --m_startCount == 0)
        Close();
}

bool KxDeviceAudio_Juce::StartInput()
{
    return StartOutput();
}

void KxDeviceAudio_Juce::StopInput()
{
    StopOutput();
}

void KxDeviceAudio_Juce::Open()
{
    // Detaches the callback and closes the device first, so nothing reads the rings while they are
    // rebuilt; ApplySetup then opens the device again.
    Close();
    if (m_manager)
    {
        if (ApplySetup().isNotEmpty())
            m_manager.reset();
        else if (juce::AudioIODevice* running = m_manager->getCurrentAudioDevice())
            m_sampleRate = static_cast<int32_t>(running->getCurrentSampleRate());
    }
    for (int32_t i = 0; i < m_blockCount; ++i)
    {
        m_outputBlocks[static_cast<size_t>(i)].assign(static_cast<size_t>(m_samplesPerBlock), 0);
        m_inputBlocks[static_cast<size_t>(i)].assign(static_cast<size_t>(m_samplesPerBlock), 0);
        m_needsRender[static_cast<size_t>(i)] = 1;
        m_inputFull[static_cast<size_t>(i)] = 0;
    }
    // The last field is the block's size in bytes: 2 channels of 1024 frames are 2048 samples, or
    // 8192 bytes.
    const KxDeviceAudioFormat format{static_cast<int32_t>(sizeof(KxDeviceAudioFormat)), m_sampleRate, m_channels,
                                     m_framesPerBlock, m_samplesPerBlock, m_samplesPerBlock * 4};
    // Both sides learn the format, with the real rate, before the first render below.
    if (m_inputOpened)
        m_inputOpened(m_inputContext, &format);
    if (m_outputOpened)
        m_outputOpened(m_outputContext, &format);
    m_playIndex = m_playOffset = m_renderIndex = 0;
    m_inputWriteIndex = m_inputWriteOffset = m_inputDeliverIndex = 0;
    RenderPending();  // the whole ring ahead
    // Set before the callback is attached, since a callback that finds it false plays silence.
    m_open = true;
    if (m_manager)
    {
        m_manager->addAudioCallback(this);
        m_callbackAdded = true;
    }
}

void KxDeviceAudio_Juce::Close()
{
    if (m_callbackAdded && m_manager)
        m_manager->removeAudioCallback(this);  // waits for a running callback
    m_callbackAdded = false;
    if (m_manager)
        m_manager->closeAudioDevice();
    m_open = false;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    for (auto& block : m_outputBlocks)
        std::vector<int32_t>().swap(block);
    for (auto& block : m_inputBlocks)
        std::vector<int32_t>().swap(block);
}

void KxDeviceAudio_Juce::RenderPending()
{
    // Ends after at most one lap, because each pass clears the flag it tested. With 6 blocks, a
    // block just played is rendered again to sound after the other 5.
    while (m_needsRender[static_cast<size_t>(m_renderIndex)])
    {
        std::vector<int32_t>& block = m_outputBlocks[static_cast<size_t>(m_renderIndex)];
        // Cleared first, so a render that writes nothing leaves silence and not the previous lap's
        // sound.
        std::fill(block.begin(), block.end(), 0);
        if (m_render && !block.empty())
            m_render(m_outputContext, block.data(), &m_outputStatus);
        m_needsRender[static_cast<size_t>(m_renderIndex)] = 0;
        m_renderIndex = (m_renderIndex + 1) % m_blockCount;
    }
}

// The caller keeps `frames` within the rest of the current block; the equality test below relies
// on it to see the block's end.
void KxDeviceAudio_Juce::TakeInput(const float* const* input, int channels, int offset, int frames)
{
    std::vector<int32_t>& block = m_inputBlocks[static_cast<size_t>(m_inputWriteIndex)];
    for (int c = 0; c < std::min<int>(channels, m_channels); ++c)
    {
        if (!input[c])
            continue;
        for (int f = 0; f < frames; ++f)
            block[static_cast<size_t>((m_inputWriteOffset + f) * m_channels + c)] =
                KxDeviceAudio_Juce_Plugin::HostToFixed(input[c][offset + f]);
    }
    m_inputWriteOffset += frames;
    if (m_inputWriteOffset == m_framesPerBlock)
    {
        m_inputFull[static_cast<size_t>(m_inputWriteIndex)] = 1;
        m_inputWriteIndex = (m_inputWriteIndex + 1) % m_blockCount;
        m_inputWriteOffset = 0;
    }
}

void KxDeviceAudio_Juce::PlayOutput(float* const* output, int channels, int offset, int frames)
{
    const std::vector<int32_t>& block = m_outputBlocks[static_cast<size_t>(m_playIndex)];
    for (int c = 0; c < channels; ++c)
    {
        if (!output[c])
            continue;
        float* d = output[c] + offset;
        // Device channels beyond the engine's get silence: a mono engine sounds on the first
        // channel alone.
        if (c >= m_channels)
        {
            std::fill(d, d + frames, 0.0f);
            continue;
        }
        // Interleaved: with 2 channels, offset 100, frame 3 of channel 1 is sample (100 + 3) * 2 +
        // 1 = 207.
        for (int f = 0; f < frames; ++f)
            d[f] = static_cast<float>(block[static_cast<size_t>((m_playOffset + f) * m_channels + c)]) * kFixedToFloat;
    }
    m_playOffset += frames;
    if (m_playOffset == m_framesPerBlock)
    {
        // A block is handed back for rendering once its last frame is played, never while part of
        // it is still to come.
        m_needsRender[static_cast<size_t>(m_playIndex)] = 1;
        m_playIndex = (m_playIndex + 1) % m_blockCount;
        m_playOffset = 0;
    }
}

void KxDeviceAudio_Juce::audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                                          float* const* outputChannelData, int numOutputChannels,
                                                          int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    if (!m_open || numSamples <= 0)
    {
        for (int c = 0; c < numOutputChannels; ++c)
            if (outputChannelData && outputChannelData[c])
                std::fill(outputChannelData[c], outputChannelData[c] + numSamples, 0.0f);
        return;
    }
    // Device callbacks need not match the block length: both rings carry over.
    int position = 0;
    while (inputChannelData && numInputChannels > 0 && position < numSamples)
    {
        // Splits at block ends: with 1024-frame blocks and 900 frames already written, a callback
        // of 480 is taken as 124 and then 356.
        const int k = std::min(m_framesPerBlock - m_inputWriteOffset, numSamples - position);
        TakeInput(inputChannelData, numInputChannels, position, k);
        position += k;
    }
    // Full blocks go out in the order they were filled, before this callback renders. The flag is
    // cleared even without a capture function, or the loop would not end.
    while (m_inputFull[static_cast<size_t>(m_inputDeliverIndex)])
    {
        if (m_capture)
            m_capture(m_inputContext, m_inputBlocks[static_cast<size_t>(m_inputDeliverIndex)].data(), &m_inputStatus,
                      0);
        m_inputFull[static_cast<size_t>(m_inputDeliverIndex)] = 0;
        m_inputDeliverIndex = (m_inputDeliverIndex + 1) % m_blockCount;
    }
    position = 0;
    while (outputChannelData && position < numSamples)
    {
        const int k = std::min(m_framesPerBlock - m_playOffset, numSamples - position);
        PlayOutput(outputChannelData, numOutputChannels, position, k);
        position += k;
        // Refilling inside the loop lets one callback outlast the ring: 512 frames from 2 blocks
        // of 64 still get new sound in each block.
        RenderPending();
    }
}
