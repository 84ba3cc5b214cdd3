// The one set-up of a program that plays installs every piece a document or
// a MIDI file needs; a piece left out would only show as silence or a -999.
#include <gtest/gtest.h>

#include "composer/runtime/ZnTriggerEngine.h"
#include "sound/VosFxServices.h"
#include "sound/graph/VosFxP.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomRFactory.h"
#include "sound/modules/VosMomSniff.h"
#include "synth/VosSynthSetUp.h"

TEST(SynthSetUp, OneCallInstallsEveryPieceAPlayingProgramNeeds)
{
    // Start from nothing, as a program does.
    ZnSetTriggerEngineFactory(nullptr);
    VosSetFxUnitFactory(nullptr);
    VosMomRegisterSynth(nullptr);
    VosMomRegisterMetaHandler(VOSMOM_KIND_MOD, nullptr);
    VosFxInitRecord record{};
    record.size = sizeof record;
    ASSERT_EQ(-999, CreateFxUnitByClass("reverb", &record));

    VosSynthSetUp();
    VosSynthSetUp();  // again: harmless

    EXPECT_NE(nullptr, ZnGetTriggerEngineFactory()) << "trigger scripts would not run";
    EXPECT_TRUE(VosMomSynthRegistered()) << "MIDI would have no synthesizer";
    EXPECT_NE(nullptr, VosMomGetMetaHandlerCreator(VOSMOM_KIND_MOD)) << "tracker modules would not open";
    for (const char* id : {"reverb", "chorus", "tg", "vos/fx/p/gemvane/class"})
    {
        const intptr_t unit = CreateFxUnitByClass(id, &record);
        EXPECT_GT(unit, 0) << id;
        if (unit > 0) reinterpret_cast<VosFxP*>(unit)->Release();
    }
}
