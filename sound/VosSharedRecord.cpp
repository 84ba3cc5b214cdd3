/*
 * Builds record names and registers, finds and releases records in the application context reached
 * through a VosContext. When either context is absent, registering and finding give null and
 * releasing does nothing.
 */
#include "sound/VosSharedRecord.h"

#include <cstdio>
#include <cstring>

#include "base/KxContext.h"
#include "base/KxStr.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"

int VosStrICmp(const char* a, const char* b)
{
    // Two nulls compare equal; a single null gives -1 on the left and 1 on the right.
    if (!a || !b)
        return a == b ? 0 : (a ? 1 : -1);
    return KxStrICmp(a, b);
}

int32_t VosMakeRecordName(char* buffer, size_t bufferSize, const char* prefix, int32_t number)
{
    if (!buffer || bufferSize == 0)
        return 0;
    int n = std::snprintf(buffer, bufferSize, "%s%d", prefix ? prefix : "", static_cast<int>(number));
    if (n < 0)
    {
        buffer[0] = 0;
        return 0;
    }
    // snprintf returns the uncut length, so a cut name reports bufferSize - 1 instead. "AOMSes"
    // with 12 in an 8-byte buffer gives n = 8, stores "AOMSes1" and returns 7.
    return static_cast<int32_t>(static_cast<size_t>(n) < bufferSize ? n : bufferSize - 1);
}

KxNda* VosRegisterSharedRecord(VosContext* context, void* data, const char* name, int32_t size)
{
    KxContext* app = context ? context->GetAppContext() : nullptr;
    return app ? app->AddNda(name, data, size) : nullptr;
}

void* VosFindSharedRecord(VosContext* context, const char* name)
{
    KxContext* app = context ? context->GetAppContext() : nullptr;
    return app ? app->FindNdaData(name) : nullptr;
}

void VosReleaseSharedRecord(VosContext* context, const char* name)
{
    KxContext* app = context ? context->GetAppContext() : nullptr;
    KxNda* block = app ? app->FindNda(name) : nullptr;
    if (block)
        block->Release();
}

int32_t* VosBindSharedRecord(VosContext* context, const char* recordName, char* name, size_t size, int32_t* fallback)
{
    if (!name || size == 0)
        return fallback;
    // Leaves room for the NUL: with size 4, "AOMSes" becomes "AOM", and the lookup below uses that
    // cut name.
    const size_t n = recordName ? strnlen(recordName, size - 1) : 0;
    std::memcpy(name, recordName ? recordName : "", n);
    name[n] = 0;
    auto* record = static_cast<int32_t*>(VosFindSharedRecord(context, name));
    return record ? record : fallback;
}
