#pragma once
// The client side of the audio input server. A client opens an AimSession
// (VosContext::CreateAudioInputSession), creates input buffers with a
// descriptor and a capture callback, starts and stops them, destroys each
// and finally releases the session. Every call takes the sound lock (any
// thread but the capture thread; a call from inside a capture callback
// works but leaves a final stop of the input to the next call). The output
// server's client side is the same code (sound/audioserver).
//
// AimClientCreateBuffer returns the AIMAudioBuffer pointer or a failure code
// in -1024..-1 (test with VosFailed): -999 for a null or unusable argument
// or a closed session, -998 when memory runs out.
#include <cstdint>

#include "sound/audioserver/VosAudioClientT.h"
#include "sound/input/AimTypes.h"
#include "sound/output/AomTypes.h"

class KxDeviceAudio;
class AimServer;
class AimCSession;
class AimCBuffer;
class AimSession;
class AIMClient;
class AIMAudioBuffer;
class DsidDevice;
class MyAimBufferGuardLockScoped;
class SampleRateConversionGroup;
class SrcgManager;
class VosFxP;

// The input side's types for the shared client code.
struct AimFamily
{
    using Server = AimServer;
    using CSession = AimCSession;
    using CBuffer = AimCBuffer;
    using Client = AIMClient;
    using AudioBuffer = AIMAudioBuffer;
    using Session = AimSession;
    using BufferDesc = AimBufferDesc;
    using DeviceFormat = AomDeviceFormat;
    using Device = DsidDevice;
    using Guard = MyAimBufferGuardLockScoped;
    using Groups = SrcgManager;
    using Group = SampleRateConversionGroup;
    static constexpr const char* kServerRecordName = "AIM";
    static constexpr int32_t kServerWords = aim_record::kServerWords;
    static constexpr int32_t kSessionNumberWord = aim_record::kSessionNumber;
    static constexpr const char* kSessionRecordName = "AIMSes";
    static constexpr int32_t kSessionWords = aim_record::kSessionWords;
    static constexpr int32_t kSessionVolumeWord = 0;
    static constexpr const char* kBufferRecordName = "AIMBuf";
    static constexpr int32_t kBufferWords = aim_record::kBufferWords;
    static void InitServerWords(int32_t* words);
    // Installs the device's platform callbacks; a null device removes them.
    static void SetDeviceCallbacks(KxDeviceAudio* platform, DsidDevice* device);
    // A client call made from inside a capture callback (capture thread, mid-delivery).
    static bool CallbackRunning(AimServer* server);
    static void ReadDeviceFormat(DsidDevice& device, AomDeviceFormat* block);
};

class AIMClient : public VosAudioClientT<AimFamily>
{
};

class AIMAudioBuffer : public VosAudioBufferT<AimFamily>
{
};

class AimSession : public VosAudioSessionT<AimFamily>
{
public:
    explicit AimSession(AimServer* server) : VosAudioSessionT<AimFamily>(server) {}
};

extern template class VosAudioClientT<AimFamily>;
extern template class VosAudioBufferT<AimFamily>;
extern template class VosAudioSessionT<AimFamily>;
extern template class VosAudioGuardT<AimFamily>;

// The AIMAudioBuffer, or -999 / -998. Bits 8, 16 or 32; channels 1 or 2;
// the server fills the descriptor's geometry. The buffer starts inactive.
intptr_t AimClientCreateBuffer(AimSession* session, AimBufferDesc* descriptor);
// Starts capturing into the buffer (and the platform input). 0 or -999.
int32_t AimClientStartBuffer(AimSession* session, AIMAudioBuffer* buffer);
// Stopping the last active buffer stops the platform input after the call. 0 or -999.
int32_t AimClientStopBuffer(AimSession* session, AIMAudioBuffer* buffer);
// 0, or -999 (nothing but the client buffer deleted on a closed session).
int32_t AimClientDestroyBuffer(AimSession* session, AIMAudioBuffer* buffer);
// Mode bit 0: 1 runs the unit on the wanted format, 0 on the group block in
// the device's channels. Null removes it. 0, -999, or -998 for memory.
int32_t AimClientSetEffect(AimSession* session, AIMAudioBuffer* buffer, VosFxP* unit, int32_t mode);
