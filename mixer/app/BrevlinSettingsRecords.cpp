/*
 * Completes the settings records' defaults: numbers come from the header's initialisers, text
 * buffers are filled in the constructors here.
 */
#include "mixer/app/BrevlinSettingsRecords.h"

#include <cstring>

void BrevlinNewRandomizeValues::CopyFrom(const BrevlinNewRandomizeValues& other)
{
    if (&other != this)
        *this = other;
}

MM_RecordingFormat::MM_RecordingFormat()
{
    // Without an initialiser in the class these bytes would be indeterminate until something wrote
    // them.
    std::memset(primaryformat, 0, sizeof primaryformat);
    std::memset(subformat, 0, sizeof subformat);
    std::strcpy(primaryformat, "WAV");
}

BrevlinMixdownRecordValues::BrevlinMixdownRecordValues()
{
    std::memset(folderpath, 0, sizeof folderpath);
    std::memset(name, 0, sizeof name);
}

BrevlinMicRecordValues::BrevlinMicRecordValues()
{
    std::memset(name, 0, sizeof name);
    std::memset(folderpath, 0, sizeof folderpath);
}
