/*
 * Loads a file whole into one memory block and runs the base class's stream node on it. OpenFile
 * reads and checks the block, passes it to Open and stores it in m_bytes only once Open has
 * succeeded, so until then OpenFile itself must free it. Since the player reads straight from the
 * block, the player is released before the block is freed.
 */
#include "sound/streams/VosAppLibMidistreamFile.h"

#include <new>

#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"
#include "sound/modules/VosMomTypes.h"
#include "sound/modules/VosMomLimits.h"

VosAppLibMidistreamFile::~VosAppLibMidistreamFile()
{
    // The base destructor releases the player too, but it runs after this body, when the bytes
    // would already be freed.
    ReleasePlayer();
    FreeBytes();
}

void VosAppLibMidistreamFile::FreeBytes()
{
    KxFree(m_bytes);
    m_bytes = nullptr;
    m_size = 0;
}

VosAppLibMidistreamFile* VosAppLibMidistreamFile::CreateAndOpenFile(const VosMidistreamOptions* options,
                                                                    const VosFxInitRecord* init,
                                                                    const VosFxFormat* format, const char* path,
                                                                    VosMomConfig* config,
                                                                    const VosMomMidifileFlags* flags)
{
    auto* node = new (std::nothrow) VosAppLibMidistreamFile();
    if (!node)
        return nullptr;
    bool opened = false;
    try
    {
        opened = node->OpenFile(options, init, format, path, config, flags);
    }
    catch (const std::bad_alloc&)
    {
        opened = false;
    }
    if (!opened)
    {
        delete node;
        return nullptr;
    }
    return node;
}

bool VosAppLibMidistreamFile::OpenFile(const VosMidistreamOptions* options, const VosFxInitRecord* init,
                                       const VosFxFormat* format, const char* path, VosMomConfig* config,
                                       const VosMomMidifileFlags* flags)
{
    // The old player reads the old bytes: both go before the new file is read.
    ReleasePlayer();
    FreeBytes();
    if (!path || !*path || !config || !config->context)
        return false;
    int32_t size = 0;
    unsigned char* bytes = ReadFileToMemory(path, &size, config->context->GetAppContext(), nullptr, kVosMidiMaxFileBytes);
    // The result can be an error code carried in the pointer, so a non-null value is no proof of a
    // usable block.
    if (!bytes || VosFailed(reinterpret_cast<intptr_t>(bytes)))
        return false;
    if (size <= 0)
    {
        KxFree(bytes);
        return false;
    }
    if (!Open(options, init, format, bytes, size, config, flags))
    {
        // A failed Open can leave a player behind that already points into these bytes.
        ReleasePlayer();
        KxFree(bytes);
        return false;
    }
    m_bytes = bytes;
    m_size = size;
    return true;
}
