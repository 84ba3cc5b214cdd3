#pragma once
#include <cstddef>
#include <cstdint>

class VosContext;
class KxNda;

// Named shared records: small blocks of 32-bit words that the sound servers
// publish in the application context's named data ("AOM", "AOMSes" + n, ...).

// Writes prefix and number ("%s%d"), cut to fit the buffer. The length written.
int32_t VosMakeRecordName(char* buffer, size_t bufferSize, const char* prefix, int32_t number);
// Registers a block under the name; null when the name is taken or no context.
KxNda* VosRegisterSharedRecord(VosContext* context, void* data, const char* name, int32_t size);
// The data of the record of that name, or null.
void* VosFindSharedRecord(VosContext* context, const char* name);
// Releases the registration (the data block stays with its owner).
void VosReleaseSharedRecord(VosContext* context, const char* name);
// A client's view of a server record: copies the record's name into `name`
// (at most size - 1 bytes, then a NUL) and answers the record of that name,
// or `fallback` (the server's own words) when the context has none.
int32_t* VosBindSharedRecord(VosContext* context, const char* recordName, char* name, size_t size, int32_t* fallback);
