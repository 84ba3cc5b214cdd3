#pragma once
// The unit factory: one table maps class identifiers to the classes of the
// sound graph. Identifiers match as whole texts without regard to case, row by
// row; the first matching row decides. A row answers only once its class is
// registered; until then its identifiers answer -999 like unknown ones.
//
// Classes register through VosFxRegisterClass from VosFxSetUp (synth/
// VosFxSetUp.h), called once in each program's set-up and in the test mains,
// before any audio runs; never from a static initialiser (the linker drops
// those from static libraries). Creation: any thread holding the sound lock
// when the graph is live; allocates, so not the audio thread.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

// Constructs one object of a class, not yet initialised (state -999). The
// record is the caller's set-up record (may be null); only the composer node
// reads it here. Throwing std::bad_alloc is fine: the factory answers -998.
using VosFxConstructor = VosFxP* (*)(const VosFxInitRecord* record);

// One row of the class table.
struct VosFxClassInfo
{
    const char* identifiers[3];  // any one matches; unused slots null
    const char* className;
    const char* displayName;     // GetInfo 21 of the unit, or null
    const char* layout;          // GetInfo 2 of the unit, or null
};

// The row whose identifiers hold classId (whole text, case ignored), or null.
const VosFxClassInfo* VosFxFindClass(const char* classId);
// The rows in table order; count receives their number.
const VosFxClassInfo* VosFxGetClassTable(int32_t* count);

// Sets the constructor of the row holding classId (null unregisters);
// 0, or -999 when no row holds the identifier. Set-up only.
int32_t VosFxRegisterClass(const char* classId, VosFxConstructor construct);
// The constructor registered for the row holding classId, or null.
VosFxConstructor VosFxGetConstructor(const char* classId);

// The factory: the new object (initialised, one reference), 0 for a successful
// probe (the object is made and deleted at once), -999 when no registered row
// holds the identifier or the object's Init returns false, -998 when memory
// for the object cannot be had. Nothing stays allocated on failure.
intptr_t VosFxCreateUnit(const char* classId, const VosFxInitRecord* record);
