/*
 * Runs two set-up steps in sequence, trigger engines before DSP tables.
 */
#include "sound/VosSoundSetUp.h"

#include "composer/script/GemvaneTriggerEngine.h"
#include "sound/dsp/VosDspTables.h"

void VosSoundSetUp()
{
    GemvaneInstallTriggerEngines();
    VosDspTablesWarmUp();
}
