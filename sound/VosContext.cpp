/*
 * Ties the sound system's shared state together and decides the order in which it is made and torn
 * down. Init binds the application and loads the recent files, while the audio device waits for
 * the first GetAudioDevice, which takes a pending installed device before it makes one. The sound
 * lock also switches the engine's random generator at its outermost level. Sample-buffer counts
 * and the sound-map cache have locks of their own, so they don't depend on the sound lock.
 */
#include "sound/VosContext.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "base/KxContext.h"
#include "base/KxDialogHooks.h"
#include "base/KxMemory.h"
#include "base/KxRandom.h"
#include "base/StringResource.h"
#include "composer/core/ZnRandom.h"
#include "sound/KxAudioDeviceSetUp.h"
#include "sound/KxDeviceAudioWin32.h"
#include "sound/MruList.h"
#include "sound/VosHostMenuClass.h"
#include "sound/VosResult.h"
#include "sound/VosSndmap.h"

VosContext::VosContext()
{
    m_sndmaps.SetOwnsElements(false);  // the context deletes maps itself
}

VosContext::~VosContext()
{
    delete m_recentFiles;
    m_recentFiles = nullptr;
    if (m_device)
    {
        // Both wait for their callback thread; the sound lock is not held here.
        m_device->StopOutput();
        m_device->StopInput();
    }
    // Servers go only after both directions have stopped, because a running callback could still
    // reach them, and before the device itself.
    delete m_inputServer;
    delete m_outputServer;
    delete m_device;
    m_inputServer = m_outputServer = nullptr;
    m_device = nullptr;
    while (VosSndmap* map = m_sndmaps.RemoveLast())
        delete map;  // whatever its reference count
    delete m_hostMenu;
    delete m_strings;
    // The module goes before the image it is built over.
    SetGmBankModule(nullptr, nullptr);
    SetGmBankImage(nullptr, 0);
    // Cleared only while it still points here, so another context bound since then stays in place.
    if (m_application && m_application->GetSoundContext() == this)
        m_application->SetSoundContext(nullptr);
    delete m_engineRandom;
    m_engineRandom = nullptr;
}

void VosContext::SetGmBankImage(unsigned char* image, int32_t length)
{
    // Setting the same pointer again only updates the length; freeing it would leave m_gmBankImage
    // pointing at released memory.
    if (m_gmBankImage != image)
        KxFree(m_gmBankImage);
    m_gmBankImage = image;
    m_gmBankLength = image ? length : 0;
}

void VosContext::SetGmBankModule(KxBase* module, VosMomDls* bank)
{
    // The caller's reference is taken over without an AddRef, so passing the module already held
    // must not release it.
    if (m_gmBankModule && m_gmBankModule != module)
        m_gmBankModule->Release();
    m_gmBankModule = module;
    m_gmBank = module ? bank : nullptr;
}

bool VosContext::Init(KxContext* application)
{
    // Set before the recent files load, since MruList asks this context for the application to
    // find the documents folder.
    m_application = application;
    m_hostMenu = new VosHostMenuClass(this);
    if (!KxBase::Init())
        return false;
    if (application)
        application->SetSoundContext(this);
    m_recentFiles = new MruList(this, "quenvar/sylbrin/mru.xml");
    // The user's list, else the built-in default; empty when neither reads.
    m_recentFiles->Load();
    return true;
}

// ---------------------------------------------------------------------------
// Sound lock

void VosContext::Lock()
{
    m_soundLock.Lock();
    // Only the outermost lock swaps generators. At depth 2 the override is already this engine's
    // own, and saving it would lose the one Unlock has to put back.
    if (++m_lockDepth == 1 && m_engineRandom)
    {
        m_outerRandom = ZnGetEngineRandomOverride();
        ZnSetEngineRandomOverride(m_engineRandom);
    }
}

void VosContext::Unlock()
{
    if (--m_lockDepth >= 0)
    {
        // Restored before the mutex is released, as the next holder overwrites m_outerRandom.
        if (m_lockDepth == 0 && m_engineRandom)
            ZnSetEngineRandomOverride(m_outerRandom);
        m_soundLock.Unlock();
    }
    else
        m_lockDepth = 0;
}

void VosContext::UseOwnEngineRandom()
{
    // A second call keeps the generator, so its sequence goes on. Call this with the sound lock
    // free: Lock and Unlock both test m_engineRandom, and a change between them would restore an
    // override that was never saved.
    if (m_engineRandom)
        return;
    m_engineRandom = new KxRandom();
    m_engineRandom->SetSeed(0);
}

int32_t VosLockContext(VosContext* context)
{
    if (context)
        context->Lock();
    return 0;
}

void VosUnlockContext(VosContext* context)
{
    if (context)
        context->Unlock();
}

// ---------------------------------------------------------------------------
// Device and options

namespace {

std::atomic<VosAudioDeviceFactory> g_deviceFactory{nullptr};

// A device waiting to be installed in one context's empty slot (see
// VosInstallAudioDevice); the slot is filled only by GetAudioDevice.
struct PendingInstall
{
    std::mutex lock;
    const VosContext* context = nullptr;
    KxDeviceAudio* device = nullptr;
};

PendingInstall& Pending()
{
    static PendingInstall pending;
    return pending;
}

// Empties the slot as it hands the device over, so a device is given out once at most. A slot
// waiting for another context is left alone.
KxDeviceAudio* TakePendingDevice(const VosContext* context)
{
    PendingInstall& p = Pending();
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.context != context)
        return nullptr;
    KxDeviceAudio* device = p.device;
    p.context = nullptr;
    p.device = nullptr;
    return device;
}

}  // namespace

void VosSetAudioDeviceFactory(VosAudioDeviceFactory factory)
{
    g_deviceFactory.store(factory);
}

bool VosInstallAudioDevice(VosContext* context, KxDeviceAudio* device)
{
    if (!context || !device)
        return false;
    static std::mutex installing;  // one install at a time uses the pending slot
    // Held for the whole install, while the slot's own lock is held only for the writes:
    // GetAudioDevice below takes that lock itself and would deadlock on it.
    std::lock_guard<std::mutex> one(installing);
    {
        PendingInstall& p = Pending();
        std::lock_guard<std::mutex> hold(p.lock);
        p.context = context;
        p.device = device;
    }
    KxDeviceAudio* installed = context->GetAudioDevice();
    TakePendingDevice(context);  // not taken: the slot was full
    // True means the context now owns the device and deletes it. On false the context keeps no
    // pointer to it, so it stays with the caller.
    return installed == device;
}

KxDeviceAudio* VosContext::GetAudioDevice()
{
    if (m_device)
        return m_device;
    if (KxDeviceAudio* pending = TakePendingDevice(this))
    {
        m_device = pending;
        return m_device;
    }
    int32_t rate = 0, channels = 0, inRate = 0, inChannels = 0, frames = 0, blocks = 0;
    KxGetDefaultAudioSettings(&rate, &channels, &inRate, &inChannels, &frames, &blocks);
    // The options count only here, when the device is made; changing them later does not alter an
    // existing device.
    if (m_blockFrames > 0)
        frames = m_blockFrames;
    if (m_blockCount > 0)
        blocks = m_blockCount;
    // Stays as the rate when no device can be made. m_device is then still null, so the next call
    // tries again.
    m_sampleRate = rate;
    if (VosAudioDeviceFactory factory = g_deviceFactory.load())
        m_device = factory(m_application, rate, channels, frames, blocks);
    else
        m_device = KxDeviceAudioWin32::Create(m_application, rate, channels, frames, blocks);
    if (m_device)
        m_sampleRate = m_device->GetOutputRate();  // a device may run at another rate than asked
    return m_device;
}

bool VosContext::HasAudioInput() const
{
    return m_device && m_device->HasInput();
}

void VosContext::SetBlockFrames(int32_t frames)
{
    if (frames >= 256 && frames <= 8192)
        m_blockFrames = frames;
}

void VosContext::SetBlockCount(int32_t count)
{
    if (count >= 2 && count <= 32)
        m_blockCount = count;
}

// ---------------------------------------------------------------------------
// Stacks

void VosContext::PushApplication(void* application)
{
    m_applications.push_back(application);
}

void VosContext::RemoveApplication(void* application)
{
    m_applications.erase(std::remove(m_applications.begin(), m_applications.end(), application),
                         m_applications.end());
}

void* VosContext::TopApplication() const
{
    return m_applications.empty() ? nullptr : m_applications.back();
}

void VosContext::PushDialog(KxWidget* dialog)
{
    m_dialogs.push_back(dialog);
}

KxWidget* VosContext::TopDialog() const
{
    return m_dialogs.empty() ? nullptr : m_dialogs.back();
}

void VosContext::PopDialog(KxWidget* dialog)
{
    if (m_dialogs.empty())
        return;
    // Removes the dialog wherever it stands, not only at the top. With A, B, C open, popping B
    // leaves C on top and has its keys set again.
    m_dialogs.erase(std::remove(m_dialogs.begin(), m_dialogs.end(), dialog), m_dialogs.end());
    if (!m_hostMenu)
        return;
    if (m_dialogs.empty())
        m_hostMenu->Clear();
    else
        KxDialogUpdateHostMenu(m_dialogs.back());
}

void VosContext::SetHostMenuHandler(HostMenuHandler handler, void* user)
{
    m_hostMenuHandler = handler;
    m_hostMenuContext = handler ? user : nullptr;
}

bool VosContext::CallHostMenuHandler(const VosHostMenuKeys& keys)
{
    if (!m_hostMenuHandler)
        return false;
    m_hostMenuHandler(this, m_hostMenuContext, keys);
    return true;
}

void VosContext::SetStringResource(StringResource* catalogue)
{
    // Without this test, setting the current catalogue again would delete it and keep the dead
    // pointer.
    if (catalogue == m_strings)
        return;
    delete m_strings;
    m_strings = catalogue;
}

// ---------------------------------------------------------------------------
// Sample buffers

void VosContext::AllocSampleBuffer(int32_t count, int32_t size, VosSampleBuffer* buffer)
{
    if (!buffer)
        return;
    // Multiplied in 64 bits: 70000 by 70000 is 4,900,000,000, which would overflow int32_t. Both
    // signs are tested below because two negative factors give a positive product.
    const int64_t bytes = static_cast<int64_t>(count) * size;
    if (count < 0 || size < 0 || bytes > INT32_MAX)
    {
        *buffer = VosSampleBuffer{nullptr, 0};  // a size the record cannot hold
        return;
    }
    m_bufferLock.Lock();
    ++m_liveBuffers;
    m_bufferLock.Unlock();
    // An empty request still allocates one byte, so its data pointer can be non-null and
    // FreeSampleBuffer will count it off; the recorded size stays 0.
    buffer->data = KxCalloc(static_cast<uint64_t>(bytes > 0 ? bytes : 1), 1);
    buffer->size = static_cast<int32_t>(bytes);
}

void VosContext::AllocRawBuffer(int32_t size, VosSampleBuffer* buffer)
{
    if (!buffer)
        return;
    if (size < 0)
    {
        *buffer = VosSampleBuffer{nullptr, 0};
        return;
    }
    m_bufferLock.Lock();
    ++m_liveBuffers;
    m_bufferLock.Unlock();
    buffer->data = KxMalloc(static_cast<uint64_t>(size > 0 ? size : 1));
    buffer->size = size;
}

void VosContext::FreeSampleBuffer(VosSampleBuffer* buffer)
{
    if (!buffer || !buffer->data)
        return;
    m_bufferLock.Lock();
    --m_liveBuffers;
    m_bufferLock.Unlock();
    KxFree(buffer->data);
    // Cleared so that freeing the same record twice does nothing and the count drops once.
    buffer->data = nullptr;
    buffer->size = 0;
}

int32_t VosContext::GetLiveBufferCount()
{
    m_bufferLock.Lock();
    int32_t n = m_liveBuffers;
    m_bufferLock.Unlock();
    return n;
}

// ---------------------------------------------------------------------------
// Sound maps

VosSndmap* VosContext::OpenSndmap(const void* data, const char* name)
{
    if (!name)
        return nullptr;
    m_sndmaps.Lock();  // re-entrant: look-up and insert are one step
    VosSndmap* found = nullptr;
    if (name[0])
    {
        TKxElementListIterator<VosSndmap> it(m_sndmaps);
        // Names differing only in case share a map: "Kick" finds "KICK". The data argument is then
        // ignored, as it is used only to make a new map.
        while (VosSndmap* map = it.Next())
            if (map->GetName() && VosStrICmp(map->GetName(), name) == 0)
            {
                found = map;
                break;
            }
    }
    if (found)
    {
        found->AddRef();
    }
    else
    {
        found = VosSndmap::CreateAndOpen(this, data, name);
        // A map that cannot be cached is deleted and null returned, because ReleaseSndmap would
        // not find it later.
        if (found && m_sndmaps.Insert(found) != 0)
        {
            delete found;
            found = nullptr;
        }
    }
    m_sndmaps.Unlock();
    return found;
}

VosSndmap* VosContext::GetSndmap(const void* data, const char* name, VosContext* context)
{
    if (context && name && name[0])
        return context->OpenSndmap(data, name);
    // Made without a context or a name and never put in a list, so ReleaseSndmap answers false for
    // it.
    return VosSndmap::CreateAndOpen(nullptr, data, nullptr);
}

bool VosContext::ReleaseSndmap(VosSndmap* map)
{
    m_sndmaps.Lock();
    bool cached = false;
    TKxElementListIterator<VosSndmap> it(m_sndmaps);
    // Compares pointers only; map is not dereferenced until it is found in the list, so a null or
    // unknown pointer just gives false.
    while (VosSndmap* m = it.Next())
        if (m == map)
        {
            cached = true;
            break;
        }
    if (!cached)
    {
        m_sndmaps.Unlock();
        return false;
    }
    // Taken out of the list before the last release and under the same lock, so OpenSndmap cannot
    // find a map about to be deleted.
    if (map->GetState() <= 1)
        m_sndmaps.Remove(map);
    map->ReleaseKeep();
    // Read while the list is still locked; the delete itself waits until after the unlock, so
    // other threads are not held up by it.
    const bool gone = map->GetState() < 1;
    m_sndmaps.Unlock();
    if (gone)
        delete map;
    return true;
}
