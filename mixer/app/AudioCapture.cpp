/*
 * Records the input device into an audio file, passing the sound through an effect network on the
 * way. The constructor settles the session and rate, Start builds the file, the record object and
 * the processing units, and Stop takes them down and places the file. While recording, the
 * observer unit calls back with the format and then the blocks, which go to the effect. Hold,
 * maximum and skip values live in members, so they can be set before a recording or during one.
 * The record pointer is shared with the render thread and changes only under the sound lock.
 */
#include "mixer/app/AudioCapture.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "mixer/app/BrevlinSettingsRecords.h"
#include "platform/KxPlatform.h"
#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"
#include "sound/VosFxServices.h"
#include "sound/VosResult.h"
#include "sound/input/AimServer.h"
#include "sound/input/AimSession.h"
#include "sound/input/DsidDevice.h"
#include "sound/record/VosAimRecord.h"
#include "synth/adapt/VosFxPObserver.h"

namespace
{
constexpr int32_t kAudioCaptureMaxFormats = 16;

// The duplex test needs a capture callback to make its buffer, but wants none of the samples.
int32_t AudioCaptureNoCapture(AimCBuffer*, AimCaptureRequest*)
{
    return 0;
}
}  // namespace

// The comparison is strict, so the first of equal rates wins: 44100 mono, 48000 stereo, 48000 mono
// gives 48000 with 2 channels. A channel count other than 2 becomes 1. A list with nothing above
// 8000 still returns true.
bool AudioCaptureChooseFormat(const AomDeviceFormat* formats, int32_t count, int32_t* rate, int32_t* channels)
{
    int32_t bestRate = 8000;
    int32_t bestChannels = 1;
    for (int32_t i = 0; formats && i < count; ++i)
        if (formats[i].sampleRate > bestRate)
        {
            bestRate = formats[i].sampleRate;
            bestChannels = formats[i].channels == 2 ? 2 : 1;
        }
    if (rate) *rate = bestRate;
    if (channels) *channels = bestChannels;
    return formats && count > 0;
}

AudioCapture::AudioCapture(KxContext* app, const AudioCaptureConfig& config) : m_app(app), m_config(config)
{
    KxBase::Init();
    m_inputFxText.Assign(kDefaultInputFx);
    if (!m_config.vos) return;
    m_session = m_config.vos->CreateAudioInputSession();
    if (!m_session) return;
    // A device without an input would record silence (or nothing at all).
    KxDeviceAudio* device = nullptr;
    // The session's own input device comes first; the context's audio device is asked only when
    // the session leads to none.
    if (AimServer* server = m_session->GetServer())
        if (DsidDevice* input = server->GetDevice()) device = input->GetPlatform();
    if (!device) device = m_config.vos->GetAudioDevice();
    if (!device || !device->HasInput())
    {
        // A null session is the mark for "no input" that Start and TestDuplex check.
        m_session->Release();
        m_session = nullptr;
        return;
    }
    AomDeviceFormat listed[kAudioCaptureMaxFormats];
    int32_t count = 0;
    if (m_config.formatList)
    {
        count = m_config.formatList(listed, kAudioCaptureMaxFormats);
        // The answered count may exceed the array, so it is cut before the entries are read.
        if (count > kAudioCaptureMaxFormats) count = kAudioCaptureMaxFormats;
    }
    else if (AomDeviceFormat* formats = m_session->GetFormats(&count))
    {
        if (count > kAudioCaptureMaxFormats) count = kAudioCaptureMaxFormats;
        for (int32_t i = 0; i < count; ++i) listed[i] = formats[i];
        // The session's list belongs to the caller, so it is freed once copied.
        KxFree(formats);
    }
    if (!AudioCaptureChooseFormat(listed, count, &m_rate, &m_channels))
    {
        m_session->Release();
        m_session = nullptr;
    }
}

AudioCapture::~AudioCapture()
{
    // Stop comes before the session goes, because the record was made on it. A recording still
    // running is thereby finished and its file placed.
    Stop();
    if (m_session) m_session->Release();
    m_session = nullptr;
}

int32_t AudioCapture::TestDuplex()
{
    // Every early return leaves 0, and so does never running the test; Start then stops the output
    // before it records.
    m_duplex = 0;
    if (!m_session) return 0;
    AimBufferDesc desc;
    desc.size = sizeof desc;
    desc.bitsPerSample = 16;
    desc.sampleRate = 16000;
    desc.channels = 1;
    desc.capture = &AudioCaptureNoCapture;
    const intptr_t made = AimClientCreateBuffer(m_session, &desc);
    // The result carries either a buffer pointer or an error code in one integer, so both failure
    // and zero are ruled out before the cast.
    if (VosFailed(made) || made == 0) return 0;
    auto* buffer = reinterpret_cast<AIMAudioBuffer*>(made);
    // The server fills the buffer's geometry when it can serve it.
    const bool answered = desc.framesPerBlock > 0 && desc.bytesPerBlock > 0;
    AimClientStopBuffer(m_session, buffer);
    AimClientDestroyBuffer(m_session, buffer);
    m_duplex = answered ? 1 : 0;
    return m_duplex;
}

int32_t AudioCapture::Start(const char* path, const MM_RecordingFormat& format)
{
    // Finishes an earlier recording first. The error is cleared after that, since Stop may have
    // set it for the old file.
    Stop();
    m_fileError = 0;
    if (!m_session || !path || !*path) return -999;
    m_path.Assign(path);
    // Cleared so that an old errno is not taken for the reason the open failed; EIO stands in when
    // none was set.
    errno = 0;
    KxStream* stream = KxFile::OpenForWriting(KxFile(m_app, path), true);
    if (!stream)
    {
        m_fileError = errno ? errno : EIO;
        return -999;
    }
    m_file = static_cast<KxStream_WriteOnly_File*>(stream);
    m_file->SetKeepExisting(true);

    m_formatName.Assign(format.primaryformat);
    m_subformat.Assign(format.subformat);
    VosAimRecordParams params{};
    params.size = sizeof params;
    params.stream = m_file;
    // These point into member strings, which outlive the caller's format.
    params.formatName = m_formatName.GetText();
    params.option = m_subformat.IsNotEmpty() ? m_subformat.GetText() : nullptr;
    params.input = {format.bitdepth, format.frequency, format.channels, 0};
    params.ownerId = 0;
    params.context = m_config.vos;

    // A device that cannot play while it records: the output stops first.
    if (m_duplex == 0 && m_config.stopOutput) m_config.stopOutput(m_config.callbackContext);

    VosAimRecord* record = VosAimRecordCreate(m_session, &params);
    if (!record)
    {
        // Nothing was recorded: the half-made file goes.
        m_file->Abandon();
        m_file->Release();
        m_file = nullptr;
        return -996;
    }
    // -1 means not set and leaves the record's own value alone. All three settings go in before
    // the record is told to run.
    if (m_maxFrames != -1) record->SetValue(VOS_AIM_RECORD_KEY_MAX_FRAMES, m_maxFrames);
    if (m_skipFrames != -1) record->SetValue(VOS_AIM_RECORD_KEY_SKIP_FRAMES, m_skipFrames);
    if (m_hold.load() == 1) record->SetValue(VOS_AIM_RECORD_KEY_MUTE, 1);

    // The input processing: an observer unit that runs the effect network.
    record->SetEffect(nullptr, 1);
    ReleaseProcessing();
    VosFxInitRecord init{};
    init.size = sizeof init;
    init.context = m_config.vos;
    const intptr_t observer = CreateFxUnitByClass(kObserverClass, &init);
    // A failed unit does not stop the recording; it goes on without the input processing.
    if (observer != 0 && !VosFxIsError(observer))
    {
        m_observer = reinterpret_cast<VosFxP*>(observer);
        VosFxObserverRecord callbacks;
        callbacks.context = this;
        callbacks.format = &AudioCapture::OnObservedFormat;
        callbacks.block = &AudioCapture::OnObservedBlock;
        VosFxSetObserverOnObserverUnit(m_observer, &callbacks);
    }
    if (m_inputFxOn && m_inputFxText.IsNotEmpty())
    {
        VosFxInitRecord network{};
        network.size = sizeof network;
        network.unitText = m_inputFxText.GetText();
        network.unitTextLength = m_inputFxText.GetLength();
        network.context = m_config.vos;
        const intptr_t unit = CreateFxUnitByClass(kNetworkClass, &network);
        if (unit != 0 && !VosFxIsError(unit)) m_effect = reinterpret_cast<VosFxP*>(unit);
    }
    // Attached only now, with m_effect already in place, so the format callback finds the effect
    // and can pass the format on.
    if (m_observer) record->SetEffect(m_observer, 1);

    if (m_config.vos) m_config.vos->Lock();
    m_record = record;
    if (m_config.vos) m_config.vos->Unlock();
    record->Control(VOS_AIM_RECORD_RECORD);
    m_startTime = KxGetTickCount();
    // 0 means stopped, so a tick count that happens to be 0 is moved to 1.
    if (m_startTime == 0) m_startTime = 1;
    m_recordState = VOS_AIM_RECORD_RECORDING;
    return 0;
}

bool AudioCapture::Stop()
{
    m_startTime = 0;
    // The pointer is taken away under the lock, so EndHold either finishes with the record first
    // or finds null. The slower stop and release then run outside the lock.
    if (m_config.vos) m_config.vos->Lock();
    VosAimRecord* record = m_record;
    m_record = nullptr;
    if (m_config.vos) m_config.vos->Unlock();
    if (record)
    {
        record->Control(VOS_AIM_RECORD_STOP);
        m_recordState = VOS_AIM_RECORD_STOPPED;
        record->Release();  // completes the file's header
    }
    // Only after the record has stopped, because the observer's callbacks use m_effect.
    ReleaseProcessing();
    // Returning here leaves m_fileError alone, so the reason for a failed Start survives a later
    // Stop.
    if (!m_file) return false;
    m_fileError = 0;
    // Asked before Commit, to keep the recording's own failure apart from the placing. A write
    // error such as ENOSPC is reported ahead of errno, and EIO is the last resort.
    const bool writeFailed = m_file->HasWriteFailed();
    const int writeError = m_file->GetWriteError();
    errno = 0;
    if (m_file->Commit() == 0)
        m_path.Assign(m_file->GetPlacedPath());
    else
        m_fileError = writeFailed && writeError ? writeError : (errno ? errno : EIO);
    m_file->Release();
    m_file = nullptr;
    return true;
}

void AudioCapture::ReleaseProcessing()
{
    if (m_observer) m_observer->Release();
    m_observer = nullptr;
    // The next effect must not process until its recording has announced a format.
    m_formatKnown = false;
    if (m_effect) m_effect->Release();
    m_effect = nullptr;
}

void AudioCapture::SetHold(bool on)
{
    // No lock is needed to read m_record here: it is swapped only on this same message thread.
    m_hold = on ? 1 : 0;
    if (m_record) m_record->SetValue(VOS_AIM_RECORD_KEY_MUTE, on ? 1 : 0);
}

void AudioCapture::EndHold()
{
    // Runs on the render thread, so the lock keeps Stop from releasing the record between the test
    // and the call.
    if (m_config.vos) m_config.vos->Lock();
    m_hold = 0;
    // Only an atomic of the recording changes here.
    if (m_record) m_record->SetValue(VOS_AIM_RECORD_KEY_MUTE, 0);
    if (m_config.vos) m_config.vos->Unlock();
}

void AudioCapture::SetMaxFrames(int32_t frames)
{
    m_maxFrames = frames;
    // Unlike Start, this passes -1 on too, which lifts the limit of a running recording.
    if (m_record) m_record->SetValue(VOS_AIM_RECORD_KEY_MAX_FRAMES, frames);
}

void AudioCapture::SetSkipFrames(int32_t frames)
{
    m_skipFrames = frames;
    if (m_record) m_record->SetValue(VOS_AIM_RECORD_KEY_SKIP_FRAMES, frames);
}

bool AudioCapture::ReachedMaximum() const
{
    return m_record && m_record->ReachedMaximum();
}

int64_t AudioCapture::GetBytesWritten() const
{
    // Falls back to 0 once Stop has run, so the count must be read before.
    return m_record ? m_record->GetBytesWritten() : 0;
}

void AudioCapture::OnObservedFormat(VosFxP*, const VosFxFormat* format, void* context)
{
    auto* self = static_cast<AudioCapture*>(context);
    if (!self || !format) return;
    self->m_format = *format;
    self->m_formatKnown = true;
    if (self->m_effect)
    {
        self->m_effect->SetFormat(format);
        self->m_effect->SetParameter(kVosFxParamReset, 0);
    }
}

int32_t AudioCapture::OnObservedBlock(VosFxP*, int32_t* block, void* context, void* blockContext)
{
    auto* self = static_cast<AudioCapture*>(context);
    // The effect gets the observed block itself, not a copy. Without an effect or a known format
    // the block is left as it came.
    if (self && self->m_effect && self->m_formatKnown) self->m_effect->Process(block, blockContext);
    return 0;
}
