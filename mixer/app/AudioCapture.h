#pragma once
// AudioCapture: the mixer's microphone capture. It owns the mixer's session
// on the audio input server, chooses the input's rate, and records the input
// through a VosAimRecord into an audio file, optionally through an input
// effect network (by default a compressor) carried by an observer unit.
//
// The file is written to a temporary file beside its path and put in place
// by Stop, never over a file that appeared meanwhile (then a numbered name
// is used: GetPath tells which).
//
// Threads: everything on the message thread, except EndHold (the render
// thread's count-in, which takes the sound lock); the observer callbacks run
// on the wave-in thread inside the sound system.
#include <atomic>
#include <cstdint>

#include "base/KxBase.h"
#include "base/KxString.h"
#include "sound/graph/VosFxP.h"
#include "sound/output/AomTypes.h"

class AimSession;
class KxContext;
class KxStream_WriteOnly_File;
class VosAimRecord;
class VosContext;
struct MM_RecordingFormat;

// A format list standing in for the input session's (tests): fills formats
// (up to max) and answers how many there are.
using AudioCaptureFormatList = int32_t (*)(AomDeviceFormat* formats, int32_t max);

// Given to the constructor (copied).
struct AudioCaptureConfig
{
    int32_t size = sizeof(AudioCaptureConfig);
    VosContext* vos = nullptr;
    void* callbackContext = nullptr;
    // Called before a start on a device that cannot play and record at once:
    // the mix and any preview stop before the microphone opens.
    void (*stopOutput)(void* context) = nullptr;
    // Null: the input session's own list.
    AudioCaptureFormatList formatList = nullptr;
};

// The highest rate above 8000 Hz among the formats with its channel count;
// 8000 Hz mono when none is higher. False when the list is empty.
bool AudioCaptureChooseFormat(const AomDeviceFormat* formats, int32_t count, int32_t* rate, int32_t* channels);

class AudioCapture : public KxBase
{
public:
    static constexpr const char* kObserverClass = "quenvar/sylbrin/p/observer/class";
    static constexpr const char* kNetworkClass = "quenvar/sylbrin/m/class";
    static constexpr const char* kDefaultInputFx =
        "<fxm> <unit t=\"compressor\" p=\"1024=0;1025=.022;1026=.344;1027=2.6;1028=-20.;1029=-2.;"
        "1030=6.4;1031=6.4\"/></fxm>";

    // Opens the input session and chooses the rate; without an input the
    // capture exists but cannot start.
    AudioCapture(KxContext* app, const AudioCaptureConfig& config);
    ~AudioCapture() override;

    // True while an output file is open.
    bool IsActive() const { return m_file != nullptr; }
    // 1 when a 16-bit 16 kHz mono input buffer can be made and queried (run
    // while the mix plays), else 0; kept.
    int32_t TestDuplex();
    // Records into a file at path (a temporary one until Stop). 0; -999 (no
    // input, or the file does not open); -996 (no recording object).
    int32_t Start(const char* path, const MM_RecordingFormat& format);
    // Ends the recording and puts the file in place; true when one was open.
    bool Stop();
    // Why the last Start could not open its file, or why the last Stop could
    // not put its file in place (a write failed or the move did not happen):
    // an error number, 0 when all went well.
    int GetFileError() const { return m_fileError; }
    // Stored, and passed at once to a running recording.
    void SetHold(bool on);
    void SetMaxFrames(int32_t frames);  // -1: no limit
    void SetSkipFrames(int32_t frames);
    // Render thread: the count-in is over, the recording starts now.
    void EndHold();

    AimSession* GetInputSession() const { return m_session; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetChannels() const { return m_channels; }
    int32_t GetDuplex() const { return m_duplex; }
    // Millisecond tick of the start; 0 when stopped.
    uint32_t GetStartTime() const { return m_startTime; }
    bool GetHold() const { return m_hold.load() != 0; }
    int32_t GetMaxFrames() const { return m_maxFrames; }
    int32_t GetSkipFrames() const { return m_skipFrames; }
    int32_t GetRecordState() const { return m_recordState; }
    bool IsInputFxEnabled() const { return m_inputFxOn; }
    void SetInputFxEnabled(bool on) { m_inputFxOn = on; }
    const char* GetInputFxText() const { return m_inputFxText.GetText(); }
    void SetInputFxText(const char* text) { m_inputFxText.Assign(text ? text : ""); }
    // The text the FX slot editor edits in place (the microphone settings' "Input FX").
    KxString* GetInputFxTextHolder() { return &m_inputFxText; }
    // The input effect network of the running recording (the settings
    // dialog's slot editor swaps it here).
    VosFxP* GetEffectUnit() const { return m_effect; }
    VosFxP** GetInputFxHolder() { return &m_effect; }
    // The recording's path: the one asked for, or after Stop the one used.
    const char* GetPath() const { return m_path.GetText(); }
    // The running recording has written its maximum length.
    bool ReachedMaximum() const;
    int64_t GetBytesWritten() const;

private:
    static void OnObservedFormat(VosFxP* unit, const VosFxFormat* format, void* context);
    static int32_t OnObservedBlock(VosFxP* unit, int32_t* block, void* context, void* blockContext);
    void ReleaseProcessing();

    KxContext* m_app;
    AudioCaptureConfig m_config;
    KxStream_WriteOnly_File* m_file = nullptr;
    AimSession* m_session = nullptr;
    int32_t m_rate = 8000;
    int32_t m_channels = 1;
    int32_t m_duplex = 0;
    VosAimRecord* m_record = nullptr;  // swapped under the sound lock
    uint32_t m_startTime = 0;
    VosFxP* m_observer = nullptr;
    bool m_formatKnown = false;
    VosFxFormat m_format{};
    VosFxP* m_effect = nullptr;
    bool m_inputFxOn = true;
    KxString m_inputFxText;
    int32_t m_recordState = 1;
    std::atomic<int32_t> m_hold{0};
    int32_t m_maxFrames = -1;
    int32_t m_skipFrames = -1;
    KxString m_path;
    KxString m_formatName;
    KxString m_subformat;
    int m_fileError = 0;
};
