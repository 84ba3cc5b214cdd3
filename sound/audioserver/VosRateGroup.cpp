/*
 * Releases a rate group's converter, if it has one, when the group goes.
 */
#include "sound/audioserver/VosRateGroupsT.h"

#include "sound/dsp/KxDspLibSrconv.h"

VosRateGroup::~VosRateGroup()
{
    if (m_converter)
        m_converter->Release();
}
