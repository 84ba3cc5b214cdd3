/*
 * Defines the fakes' shared static members and their starting values.
 */
#include "FakeSynthModule.h"

FakeSynthModule* FakeSynthModule::last = nullptr;
int32_t FakeSynthModule::made = 0;
int32_t FakeSynthRegistration::bankReads = 0;
bool FakeSynthRegistration::bankReadable = true;
