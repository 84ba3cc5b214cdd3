#pragma once
#include <cstdint>
#include <vector>

#include "base/KxBase.h"
#include "base/KxElementList.h"
#include "base/KxMutex.h"
#include "base/KxWaitedMutex.h"

class AomSession;
class AimSession;
class KxContext;
class KxDeviceAudio;
class KxRandom;
class KxWidget;
class MruList;
class StringResource;
class VosHostMenuClass;
struct VosHostMenuKeys;
class VosSndmap;
class VosMomDls;

// Memory handed out by the sample-buffer functions.
struct VosSampleBuffer
{
    void* data;
    int32_t size;
};

// The one object through which the sound system reaches shared state: the
// sound lock, the platform audio device (made on first use), the servers, the
// decoded-sound cache, the dialog and application stacks, the host soft-key
// menu, the recent-files list, the string catalogue and the block options.
class VosContext : public KxBase
{
public:
    VosContext();
    ~VosContext() override;

    using KxBase::Init;
    // Binds to the application context (which points back), makes the host
    // menu and the recent-files list. False when KxBase::Init fails.
    virtual bool Init(KxContext* application);
    KxContext* GetAppContext() const { return m_application; }

    // The sound lock: re-entrant for its holder. Taken by every render and
    // capture callback and by every client call of the servers.
    void Lock();
    // An unlock without a matching lock resets the depth and leaves the mutex.
    void Unlock();
    int32_t GetLockDepth() const { return m_lockDepth; }
    // Whether another thread (the render) waits for the sound lock while the
    // caller does not hold it: an edit that takes the lock for a swap lets it
    // go first. Any thread.
    bool OthersWaitForLock() const { return m_soundLock.OthersWaiting(); }
    // Gives this engine a composer generator of its own (self-seeded): from
    // then on, whoever holds the sound lock draws from it instead of the
    // process's one, so that engines of one process (plug-in instances) never
    // share a generator nor each other's draws. Before the engine plays.
    void UseOwnEngineRandom();
    KxRandom* GetOwnEngineRandom() const { return m_engineRandom; }

    // The platform device, created on the first call from the defaults and the
    // options; null when it cannot be made. User-interface thread.
    KxDeviceAudio* GetAudioDevice();
    // Whether the device exists and has input; never creates it.
    bool HasAudioInput() const;
    // Frames per block, 256..8192; other values are ignored. 0 = device default.
    void SetBlockFrames(int32_t frames);
    int32_t GetAudioBlockFrames() const { return m_blockFrames; }
    // Blocks in the output ring, 2..32; other values are ignored. 0 = device default.
    void SetBlockCount(int32_t count);
    int32_t GetBlockCount() const { return m_blockCount; }
    void SetSampleRate(int32_t rate) { m_sampleRate = rate; }
    int32_t GetSampleRate() const { return m_sampleRate; }

    // The output and input servers (owned; made by the servers' own code on
    // first use, deleted here after the device has stopped).
    KxBase* GetOutputServer() const { return m_outputServer; }
    KxBase* GetInputServer() const { return m_inputServer; }
    void SetOutputServer(KxBase* server) { m_outputServer = server; }
    void SetInputServer(KxBase* server) { m_inputServer = server; }
    // A new output session; the output server is made on first use. Null
    // when memory runs out. Allocates: not for the audio thread.
    AomSession* CreateAudioOutputSession();
    AimSession* CreateAudioInputSession();  // defined in sound/input/AimServer.cpp

    // Application and dialog stacks (user-interface thread only).
    void PushApplication(void* application);
    void RemoveApplication(void* application);
    void* TopApplication() const;
    void PushDialog(KxWidget* dialog);
    KxWidget* TopDialog() const;
    // Removes the dialog; the one now on top sets its soft keys again (through
    // the toolkit's hook, base/KxDialogHooks.h), or the host menu clears the
    // keys when none is left.
    void PopDialog(KxWidget* dialog);

    VosHostMenuClass* GetHostMenu() const { return m_hostMenu; }
    MruList* GetRecentFiles() const { return m_recentFiles; }
    // The host's soft-key handler: called with this context first, the
    // handler's own pointer, and the keys. Null uninstalls.
    using HostMenuHandler = void (*)(VosContext* context, void* user, const VosHostMenuKeys& keys);
    void SetHostMenuHandler(HostMenuHandler handler, void* user);
    // Calls the installed handler; false (nothing called) when none is installed.
    bool CallHostMenuHandler(const VosHostMenuKeys& keys);
    // Takes ownership of the catalogue of the sound-system dialogs.
    void SetStringResource(StringResource* catalogue);
    StringResource* GetStringResource() const { return m_strings; }

    // Sample buffers, counted while alive. Allocate: not for the audio thread.
    void AllocSampleBuffer(int32_t count, int32_t size, VosSampleBuffer* buffer);  // zero-filled
    void AllocRawBuffer(int32_t size, VosSampleBuffer* buffer);                    // uncleared
    void FreeSampleBuffer(VosSampleBuffer* buffer);
    int32_t GetLiveBufferCount();

    // Decoded sounds shared by name (case ignored); an empty name is never
    // found, so each such call makes and caches a new map.
    VosSndmap* OpenSndmap(const void* data, const char* name);
    // With a context and a name as OpenSndmap; otherwise a new uncached map.
    static VosSndmap* GetSndmap(const void* data, const char* name, VosContext* context);
    // The release of a cached map; false when the map is not in the cache.
    bool ReleaseSndmap(VosSndmap* map);
    int32_t GetSndmapCount() { return m_sndmaps.Count(); }

    // The General MIDI bank image (KxMalloc, owned) and the shared bank module
    // over it (owned reference; `bank` is the same object as the synthesizer
    // sees it), made once by the module factory. Freed with the context, the
    // module before its image. Controlling thread.
    void SetGmBankImage(unsigned char* image, int32_t length);
    unsigned char* GetGmBankImage() const { return m_gmBankImage; }
    int32_t GetGmBankLength() const { return m_gmBankLength; }
    void SetGmBankModule(KxBase* module, VosMomDls* bank);
    KxBase* GetGmBankModule() const { return m_gmBankModule; }
    VosMomDls* GetGmBank() const { return m_gmBank; }

    // External MIDI: soft-synth modules started while it is on play the
    // application context's incoming MIDI list instead of their own queue.
    void SetExternalMidi(bool on) { m_externalMidi = on ? 1 : 0; }
    bool IsExternalMidi() const { return m_externalMidi != 0; }

private:
    KxContext* m_application = nullptr;
    TKxElementList<VosSndmap> m_sndmaps;
    int32_t m_sampleRate = 22050;
    std::vector<void*> m_applications;
    std::vector<KxWidget*> m_dialogs;
    KxWaitedMutex m_soundLock;
    int32_t m_lockDepth = 0;
    KxRandom* m_engineRandom = nullptr;    // owned; null: the process's generator
    KxRandom* m_outerRandom = nullptr;     // the holder's generator before the lock
    KxBase* m_outputServer = nullptr;
    KxBase* m_inputServer = nullptr;
    KxDeviceAudio* m_device = nullptr;
    HostMenuHandler m_hostMenuHandler = nullptr;
    void* m_hostMenuContext = nullptr;
    VosHostMenuClass* m_hostMenu = nullptr;
    KxMutex m_bufferLock;
    int32_t m_liveBuffers = 0;
    MruList* m_recentFiles = nullptr;
    int32_t m_blockFrames = 0;
    int32_t m_blockCount = 0;
    StringResource* m_strings = nullptr;
    unsigned char* m_gmBankImage = nullptr;
    int32_t m_gmBankLength = 0;
    KxBase* m_gmBankModule = nullptr;
    VosMomDls* m_gmBank = nullptr;
    uint8_t m_externalMidi = 0;
};

// Free-function forms of the sound lock; VosLockContext answers 0.
int32_t VosLockContext(VosContext* context);
void VosUnlockContext(VosContext* context);

// Holds the sound lock of a context for one scope; a null context holds nothing.
class VosSoundLockScoped
{
public:
    explicit VosSoundLockScoped(VosContext* context) : m_context(context) { VosLockContext(m_context); }
    ~VosSoundLockScoped() { VosUnlockContext(m_context); }
    VosSoundLockScoped(const VosSoundLockScoped&) = delete;
    VosSoundLockScoped& operator=(const VosSoundLockScoped&) = delete;

private:
    VosContext* m_context;
};
