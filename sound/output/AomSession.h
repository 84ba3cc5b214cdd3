#pragma once
// The client side of the audio output server. A client opens an AomSession
// (VosContext::CreateAudioOutputSession), creates buffers in it with a
// descriptor and a fill callback, starts and stops them, destroys each of its
// buffers and finally releases the session. Every call takes the sound lock
// (user-interface or any non-render thread; a call from inside a fill
// callback works but leaves a final stop of the output to the next call).
// The input server's client side is the same code (sound/audioserver).
//
// Calls returning a buffer return either the AOMAudioBuffer pointer or a
// failure code in -1024..-1 (test with VosFailed): -999 for a null argument
// or a closed session, -998 when memory runs out.
#include <cstdint>

#include "sound/audioserver/VosAudioClientT.h"
#include "sound/output/AomTypes.h"

class KxDeviceAudio;
class AomServer;
class AomCSession;
class AomCBuffer;
class AomSession;
class AOMClient;
class AOMAudioBuffer;
class AomSrcg;
class AomSrcgManager;
class DsfxDevice;
class MyAomBufferGuardLockScoped;

// The output side's types for the shared client code.
struct AomFamily
{
    using Server = AomServer;
    using CSession = AomCSession;
    using CBuffer = AomCBuffer;
    using Client = AOMClient;
    using AudioBuffer = AOMAudioBuffer;
    using Session = AomSession;
    using BufferDesc = AomBufferDesc;
    using DeviceFormat = AomDeviceFormat;
    using Device = DsfxDevice;
    using Guard = MyAomBufferGuardLockScoped;
    using Groups = AomSrcgManager;
    using Group = AomSrcg;
    static constexpr const char* kServerRecordName = "AOM";
    static constexpr int32_t kServerWords = 30;
    static constexpr int32_t kSessionNumberWord = 0;  // in the "AOM" record
    static constexpr const char* kSessionRecordName = "AOMSes";
    static constexpr int32_t kSessionWords = aom_record::kSessionWords;
    static constexpr int32_t kSessionVolumeWord = aom_record::kSessionVolume;
    static constexpr const char* kBufferRecordName = "AOMBuf";
    static constexpr int32_t kBufferWords = aom_record::kBufferWords;
    static void InitServerWords(int32_t* words);
    // Installs the device's platform callbacks; a null device removes them.
    static void SetDeviceCallbacks(KxDeviceAudio* platform, DsfxDevice* device);
    // A client call made from inside a fill (render thread, under the mix).
    static bool CallbackRunning(AomServer* server);
    static void ReadDeviceFormat(DsfxDevice& device, AomDeviceFormat* block);
};

class AOMClient : public VosAudioClientT<AomFamily>
{
};

class AOMAudioBuffer : public VosAudioBufferT<AomFamily>
{
    // The "AOMBuf" record: volume and pan requests written here (word 10 with
    // flag 11, word 12 with flag 13) are taken by the next mix.
};

class AomSession : public VosAudioSessionT<AomFamily>
{
public:
    explicit AomSession(AomServer* server) : VosAudioSessionT<AomFamily>(server) {}
};

extern template class VosAudioClientT<AomFamily>;
extern template class VosAudioBufferT<AomFamily>;
extern template class VosAudioSessionT<AomFamily>;
extern template class VosAudioGuardT<AomFamily>;

// The AOMAudioBuffer, or -999 / -998. The server fills the descriptor's
// geometry; the buffer starts inactive. Bits 8, 16 or 32, channels 1 or 2.
intptr_t AomClientCreateBuffer(AomSession* session, AomBufferDesc* descriptor);
// Volume 127 and pan 64 without params; starts the mixing device. 0 or -999.
int32_t AomClientStartBuffer(AomSession* session, AOMAudioBuffer* buffer, const AomBufferStartParams* params);
// Stopping the last active buffer stops the platform output after the call returns. 0 or -999.
int32_t AomClientStopBuffer(AomSession* session, AOMAudioBuffer* buffer);
// Destroys the server buffer (when it is in the session) and deletes the
// client buffer. 0, or -999 (nothing deleted when called from inside a fill).
int32_t AomClientDestroyBuffer(AomSession* session, AOMAudioBuffer* buffer);
