#pragma once
#include <cstdint>

#include "base/KxElementList.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMidiEventList.h"
#include "base/KxNda.h"
#include "base/KxString.h"

class KxSkin;
class KxTempoSync;
class VosContext;

// The root object of one running instance: its virtual file system, the
// registries of named data blocks and cached files, the MIDI event queue and
// clock, the audio device names, the tempo-sync slot, the product name and
// the current skin. It mounts the content folders. No lock of its own: the
// registries lock per operation, the MIDI queue has its own mutex.
class KxContext
{
public:
    // The desktop passes "Gemvane"; the option flag has no use yet (pass false).
    KxContext(const char* productName, bool option);
    // Deletes the taken MIDI events and every named block still registered;
    // the cached files and, last, the mounts go with the members.
    virtual ~KxContext();

    KxContext(const KxContext&) = delete;
    KxContext& operator=(const KxContext&) = delete;

    KxFileSystem* GetFileSystem() { return &m_fileSystem; }

    // Named data blocks (names compared exactly). AddNda refuses (null) a name
    // already registered; the block starts with the caller's one reference,
    // whose release unregisters and deletes it. Any thread.
    KxNda* AddNda(const char* name, void* data, int32_t size);
    KxNda* FindNda(const char* name);
    void* FindNdaData(const char* name);
    void RemoveNda(KxNda* block);  // unlinks only
    void ReleaseNdas();            // deletes every block; the destructor's job

    // Cached files (names compared without regard to case). AddCachedFile
    // refuses a listed name and answers null when the file cannot be read.
    // Allocates and reads files: not for the audio thread.
    KxCachedFile* AddCachedFile(const char* name);
    KxCachedFile* FindCachedFile(const char* name);
    void RemoveCachedFile(KxCachedFile* file);  // unlinks only
    void ReleaseCachedFiles();                  // nothing: the list owns what is left

    // The current skin, set by the skin itself when it becomes active.
    KxSkin* GetSkin() const { return m_skin; }
    void SetSkin(KxSkin* skin) { m_skin = skin; }

    // One tempo-sync object per context: it sets itself when created and
    // clears the slot (null) when destroyed.
    void SetTempoSync(KxTempoSync* tempoSync) { m_tempoSync = tempoSync; }
    KxTempoSync* GetTempoSync() const { return m_tempoSync; }

    // The sound-system context bound to this context (set by its Init).
    void SetSoundContext(VosContext* sound) { m_soundContext = sound; }
    VosContext* GetSoundContext() const { return m_soundContext; }

    // MIDI queue and clock. AdvanceMidiTime runs on the audio thread under the
    // sound lock; it allocates nothing.
    KxMidiEventList& GetMidiQueue() { return m_midiQueue; }
    void EnableMidiQueue(bool enabled) { m_midiQueueEnabled = enabled; }
    bool IsMidiQueueEnabled() const { return m_midiQueueEnabled; }
    // Deletes the events taken last time, moves the clock by delta and, when
    // the queue is enabled, takes the events now due (not after the clock).
    void AdvanceMidiTime(int64_t delta);
    int64_t GetMidiTime() const { return m_midiTime; }
    int64_t GetPreviousMidiTime() const { return m_previousMidiTime; }
    // Events taken by the last advance (owned by the context), or null.
    kx_midi_event* GetTakenEvents() const { return m_takenEvents; }

    // Cache of the user's two-letter language (20 bytes, empty until asked).
    char* GetLanguageCache() { return m_language; }

    void SetErrorText(const char* text) { m_errorText.Assign(text ? text : ""); }
    const KxString& GetErrorText() const { return m_errorText; }

    // Audio device names: the chosen ones and the lists the editor's menus show.
    KxString& GetOutputDeviceName() { return m_outputDeviceName; }
    KxString& GetInputDeviceName() { return m_inputDeviceName; }
    KxStringArray& GetOutputDeviceNames() { return m_outputDeviceNames; }
    KxStringArray& GetInputDeviceNames() { return m_inputDeviceNames; }
    // Stores the listed names ("Wave Out" / "Wave In" when a list is empty) and
    // chooses the first of each when no name is chosen yet.
    void SetAudioDeviceNames(const KxStringArray& outputs, const KxStringArray& inputs);

    const KxString& GetProductName() const { return m_productName; }
    bool GetOption() const { return m_option; }

    // Content folders: "quenvar/brevlin/" + ui, vexapaks, paks, zips under
    // base, in that order; with createFolders the last three are created first.
    void MountContentFolders(const char* base, bool createFolders);
    // Mounts the ZIP and ZIX archives of one folder in listing order, skipping
    // the on-disk copies of built-in archives. Answers how many were mounted.
    int32_t MountFolder(const KxFile& folder);
    int32_t MountFolderArchives(const char* folder);
    // Whether a file name is one of the on-disk copies of built-in archives
    // that content folders never mount (exact, case-sensitive).
    static bool IsBuiltInArchiveCopy(const char* name);

    // The content folders, in order, under a base folder.
    static const char* const kContentFolders[4];

private:
    KxFileSystem m_fileSystem;
    TKxElementList<KxNda> m_ndas;
    TKxElementList<KxCachedFile> m_cachedFiles;
    KxMidiEventList m_midiQueue;
    bool m_midiQueueEnabled = false;
    kx_midi_event* m_takenEvents = nullptr;
    int64_t m_previousMidiTime = 0;
    int64_t m_midiTime = 0;
    char m_language[20] = {};
    KxString m_errorText;
    KxString m_outputDeviceName;
    KxString m_inputDeviceName;
    KxStringArray m_outputDeviceNames;
    KxStringArray m_inputDeviceNames;
    KxTempoSync* m_tempoSync = nullptr;
    KxString m_productName;
    KxSkin* m_skin = nullptr;
    VosContext* m_soundContext = nullptr;
    bool m_option = false;
};

// The mixer's mount order: the four content folders under the all-users
// application-data folder first, then the user's documents folder without
// creating folders, so that shared content wins over the user's own.
void KxMountMixerContentFolders(KxContext* context, const char* commonAppDataFolder, const char* documentsFolder);

// Local date and time as "%Y%m%d_%H%M%S" (20261213_062000), for file names.
void KxDateStamp(KxString& out);
// The same for a given local time.
void KxDateStamp(KxString& out, int year, int month, int day, int hour, int minute, int second);
