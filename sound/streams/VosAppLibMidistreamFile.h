#pragma once
// VosAppLibMidistreamFile: the MIDI stream node opened from a file path. It
// reads the whole file into memory and keeps the bytes for as long as the
// player plays them. Open and OpenFile come from the controlling side and
// allocate; Process is the base's (audio thread).
#include <cstdint>

#include "sound/streams/VosAppLibMidistream.h"

class VosAppLibMidistreamFile : public VosAppLibMidistream
{
public:
    VosAppLibMidistreamFile() = default;
    // Releases the player before the bytes it reads from.
    ~VosAppLibMidistreamFile() override;

    // A node opened on the file, or null. Allocates: not for the audio thread.
    static VosAppLibMidistreamFile* CreateAndOpenFile(const VosMidistreamOptions* options,
                                                      const VosFxInitRecord* init, const VosFxFormat* format,
                                                      const char* path, VosMomConfig* config,
                                                      const VosMomMidifileFlags* flags);

    // Reads the file whole (through the configuration's application context:
    // disk or the built-in archives) and opens it as Open does. The bytes are
    // kept on success and freed on failure; false for an unreadable or empty
    // file.
    virtual bool OpenFile(const VosMidistreamOptions* options, const VosFxInitRecord* init, const VosFxFormat* format,
                          const char* path, VosMomConfig* config, const VosMomMidifileFlags* flags);

    const char* GetName() const override { return "VosAppLibMidistreamFile"; }
    int32_t GetFileSize() const { return m_size; }

private:
    void FreeBytes();

    unsigned char* m_bytes = nullptr;  // KxMalloc; read by the player
    int32_t m_size = 0;
};
