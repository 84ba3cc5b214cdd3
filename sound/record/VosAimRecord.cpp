/*
 * Carries captured audio from an input buffer to an encoder. Open fixes the formats and decides
 * whether blocks must be regrouped. OnCapture drops blocks while muted, paused or stopped and
 * hands the rest to Take, which passes them straight on or collects them in the staging block.
 * Write then applies the length limit and the initial skip before encoding. Control resets the
 * per-take counters when recording starts from the stopped state and flushes the staging remainder
 * after stopping the buffer, while the writer stays open across takes.
 */
#include "sound/record/VosAimRecord.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/VosResult.h"
#include "sound/input/AimSession.h"

VosAimRecord* VosAimRecord::Create(AimSession* session, const VosAimRecordParams* params)
{
    if (!session || !params || params->size == 0)
        return nullptr;
    VosAimRecord* record = new (std::nothrow) VosAimRecord();
    if (!record)
        return nullptr;
    if (!record->KxBase::Init() || !record->Open(session, params))
    {
        delete record;
        return nullptr;
    }
    return record;
}

VosAimRecord::~VosAimRecord()
{
    // The buffer goes first because its callback uses both the writer and the staging block.
    if (m_buffer)
        AimClientDestroyBuffer(m_session, m_buffer);
    if (m_writer)
        m_writer->Release();  // completes the file
    KxFree(m_staging);
}

bool VosAimRecord::Open(AimSession* session, const VosAimRecordParams* params)
{
    m_session = session;
    AimBufferDesc desc;
    desc.size = sizeof desc;
    desc.bitsPerSample = params->input.bitsPerSample;
    desc.sampleRate = params->input.sampleRate;
    desc.channels = params->input.channels;
    desc.capture = &VosAimRecord::OnCapture;
    desc.context = this;
    const intptr_t buffer = AimClientCreateBuffer(session, &desc);
    if (VosFailed(buffer) || buffer == 0)
        return false;
    m_buffer = reinterpret_cast<AIMAudioBuffer*>(buffer);
    m_captured = {desc.bitsPerSample, desc.sampleRate, desc.channels, 0};
    m_captureFrames = desc.framesPerBlock;

    // The copy keeps at most the record's own size (and never more than ours).
    const size_t copy = std::min(sizeof m_params, static_cast<size_t>(std::max(params->size, 0)));
    std::memcpy(&m_params, params, copy);
    m_params.size = static_cast<int32_t>(sizeof m_params);
    m_params.input = m_captured;
    if (m_params.output.bitsPerSample == 0)
        m_params.output.bitsPerSample = m_captured.bitsPerSample;
    if (m_params.output.sampleRate == 0)
        m_params.output.sampleRate = m_captured.sampleRate;
    if (m_params.output.channels == 0)
        m_params.output.channels = m_captured.channels;

    // Goes in as the capture's block length and comes back as the length the writer wants, if the
    // encoder changes it.
    int32_t frames = m_captureFrames;
    const intptr_t writer = CreateAudioEncoder(&frames, &m_params);
    if (VosFailed(writer) || writer == 0)
        return false;
    m_writer = reinterpret_cast<VosEncode*>(writer);
    m_writerFrames = frames > 0 ? frames : m_captureFrames;
    m_bytesPerFrame = m_captured.bitsPerSample / 8 * m_captured.channels;
    m_stagingSize = m_writerFrames * m_bytesPerFrame;
    // A null m_staging is how Take knows that blocks can go straight to the writer. At 16 bits and
    // 2 channels a frame is 4 bytes, so a writer wanting 1152 frames gets a staging block of 4608
    // bytes.
    if (m_writerFrames != m_captureFrames)
    {
        m_staging = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(m_stagingSize)));
        if (!m_staging)
            return false;
    }
    return true;
}

void VosAimRecord::RecomputeLimits()
{
    // The format stays known across takes (it is kept, not cleared), so a
    // limit set for a later take still counts.
    const int64_t frameBytes = static_cast<int64_t>(m_params.input.bitsPerSample / 8) * m_params.input.channels;
    const int32_t maxFrames = m_maxFrames.load();
    const int32_t skipFrames = m_skipFrames.load();
    // A count of -1 lifts the limit, while other negative counts act as 0. At 4 bytes a frame,
    // 44100 frames become 176400 bytes.
    m_maxBytes = (maxFrames == -1 || frameBytes <= 0) ? -1 : frameBytes * std::max(maxFrames, 0);
    m_skipBytes = (skipFrames <= 0 || frameBytes <= 0) ? 0 : frameBytes * skipFrames;
}

int32_t VosAimRecord::SetValue(int32_t key, int32_t value)
{
    switch (key)
    {
    case VOS_AIM_RECORD_KEY_WRITER:
        if (m_writer)
            m_writer->SetValue(1, value);
        break;
    case VOS_AIM_RECORD_KEY_MUTE:
        m_mute = value != 0;
        break;
    case VOS_AIM_RECORD_KEY_MAX_FRAMES:
        // Write reads the limit for each block, so a change also affects a running take.
        m_maxFrames = value;
        RecomputeLimits();
        break;
    case VOS_AIM_RECORD_KEY_SKIP_FRAMES:
        // Counts from the next take: the remaining skip is loaded only when recording starts from
        // the stopped state.
        m_skipFrames = value;
        RecomputeLimits();
        break;
    default:
        break;
    }
    return 0;
}

int32_t VosAimRecord::Control(int32_t command)
{
    const int32_t state = m_state.load();
    switch (command)
    {
    case VOS_AIM_RECORD_STOP:
        if (state == VOS_AIM_RECORD_STOPPED)
            return 0;
        // After this no capture callback runs for the buffer, so the staging
        // block is ours alone.
        AimClientStopBuffer(m_session, m_buffer);
        m_state = VOS_AIM_RECORD_STOPPED;
        // What is left is shorter than a writer block and goes out at its actual length, or is
        // dropped when muted.
        if (m_stagingFill > 0)
        {
            if (!m_mute)
                Write(m_staging, m_stagingFill);
            m_stagingFill = 0;
        }
        return 0;
    case VOS_AIM_RECORD_PAUSE:
        // The buffer keeps running; OnCapture discards its blocks until the state changes back. A
        // partly filled staging block is kept and continued on resume.
        if (state == VOS_AIM_RECORD_RECORDING)
            m_state = VOS_AIM_RECORD_PAUSED;
        return 0;
    case VOS_AIM_RECORD_RECORD:
        if (state == VOS_AIM_RECORD_PAUSED)
        {
            m_state = VOS_AIM_RECORD_RECORDING;
        }
        else if (state == VOS_AIM_RECORD_STOPPED)
        {
            // Reset before the state change and the buffer start, so the first captured block
            // meets fresh counters.
            m_bytesWritten = 0;
            m_reachedMax = false;
            m_skipLeft = m_skipBytes.load();
            m_stagingFill = 0;
            m_state = VOS_AIM_RECORD_RECORDING;
            AimClientStartBuffer(m_session, m_buffer);
        }
        return 0;
    default:
        return 0;
    }
}

int32_t VosAimRecord::SetEffect(VosFxP* unit, int32_t mode)
{
    return AimClientSetEffect(m_session, m_buffer, unit, mode);
}

int32_t VosAimRecord::OnCapture(AimCBuffer*, AimCaptureRequest* request)
{
    auto* self = static_cast<VosAimRecord*>(request->context);
    if (!self || self->m_mute || !self->m_writer || self->m_state.load() != VOS_AIM_RECORD_RECORDING)
        return 0;
    self->Take(static_cast<const uint8_t*>(request->data), request->byteCount);
    return 0;
}

void VosAimRecord::Take(const uint8_t* data, int32_t bytes)
{
    if (!m_staging)
    {
        Write(data, std::min(bytes, m_stagingSize));
        return;
    }
    while (bytes > 0)
    {
        // With 4608 bytes of staging and captures of 1920, the third capture adds 768 to the 3840
        // held, which completes a block, and its other 1152 bytes begin the next.
        const int32_t n = std::min(bytes, m_stagingSize - m_stagingFill);
        std::memcpy(m_staging + m_stagingFill, data, static_cast<size_t>(n));
        m_stagingFill += n;
        data += n;
        bytes -= n;
        if (m_stagingFill == m_stagingSize)
        {
            Write(m_staging, m_stagingSize);
            m_stagingFill = 0;
        }
    }
}

void VosAimRecord::Write(const uint8_t* data, int32_t bytes)
{
    int64_t n = bytes;
    const int64_t maxBytes = m_maxBytes.load();
    const int64_t written = m_bytesWritten.load();
    // With a limit of 1000 bytes and 900 written, a block of 200 is cut to 100; once the limit is
    // reached, n becomes 0.
    if (maxBytes >= 0 && written + n > maxBytes)
        n = std::max<int64_t>(0, maxBytes - written);
    const int64_t skip = std::min(m_skipLeft.load(), n);
    if (skip > 0)
    {
        m_skipLeft -= skip;
        data += skip;
        n -= skip;
    }
    if (n > 0)
    {
        VosEncodeWrite(m_writer, data, static_cast<int32_t>(n));
        m_bytesWritten += n;
    }
    // Only flags the end: the state stays as it is, and later blocks are cut to nothing until the
    // limit is raised or a new take starts.
    if (maxBytes >= 0 && m_bytesWritten.load() >= maxBytes)
        m_reachedMax = true;
}

// ---------------------------------------------------------------------------

VosAimRecord* VosAimRecordCreate(AimSession* session, const VosAimRecordParams* params)
{
    return VosAimRecord::Create(session, params);
}

int32_t VosAimRecordSetValue(VosAimRecord* record, int32_t key, int32_t value)
{
    return record ? record->SetValue(key, value) : -999;
}

int32_t VosAimRecordControl(VosAimRecord* record, int32_t command)
{
    return record ? record->Control(command) : -999;
}

int32_t VosAimRecordSetEffect(VosAimRecord* record, VosFxP* unit, int32_t mode)
{
    return record ? record->SetEffect(unit, mode) : -999;
}
