// Stand-in for Gemvane_File::Load until the stored-form readers land (delete this file
// then): no bytes read as an empty document, anything else is not understood.
#include "composer/Gemvane_File.h"

int32_t Gemvane_File::Load(const char* bytes, int32_t length)
{
    if (!bytes || length < 4)
        return 0;
    return -1;
}
