/*
 * Keeps two process-wide function pointers, one that makes nodes and one that decodes sounds, and
 * forwards each request to whichever function is installed. Both are atomic, so installing and
 * calling may happen on different threads.
 */
#include "sound/VosFxServices.h"

#include <atomic>

namespace {
std::atomic<VosSoundDecoder> g_decoder{nullptr};
std::atomic<VosFxUnitFactory> g_unitFactory{nullptr};
}

void VosSetFxUnitFactory(VosFxUnitFactory factory)
{
    g_unitFactory.store(factory);
}

intptr_t CreateFxUnitByClass(const char* classId, const VosFxInitRecord* record)
{
    // Loaded once, so a removal on another thread cannot turn the pointer null between test and
    // call.
    VosFxUnitFactory factory = g_unitFactory.load();
    if (!factory)
        return -999;
    return factory(classId, record);
}

intptr_t VosCreateFxUnit(const char* classId, const VosFxInitRecord* record)
{
    return CreateFxUnitByClass(classId, record);
}

void VosSetSoundDecoder(VosSoundDecoder decoder)
{
    g_decoder.store(decoder);
}

intptr_t DecodeSoundToMemory(const void* data, VosSoundFormat* format, int32_t* frames,
                             const VosDecodeRequest* request)
{
    if (!data)
        return -999;
    VosSoundDecoder decoder = g_decoder.load();
    if (!decoder)
        return -998;
    return decoder(data, format, frames, request);
}
