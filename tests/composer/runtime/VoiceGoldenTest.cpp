// Golden run: a reference document with several voice types, composed with a fixed seed,
// must give the stored event list. A change that alters the music shows up here; when the
// change is meant, regenerate with GEMVANE_UPDATE_GOLDEN=1 and review the difference.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "StoredEvents.h"
#include "VoiceTestSupport.h"

namespace {

std::string ComposeReference()
{
    VoiceTestDocument d;
    Gemvane_File_ObjectInstance* lead = d.FirstVoice(); // "Default": Rhythmic with two-note chords
    VoiceTestDocument::Set(lead, "Chord Depth", "2");
    VoiceTestDocument::Set(lead, "Pitch", "48");
    VoiceTestDocument::Set(lead, "Repeat Bar History", "4");

    Gemvane_File_ObjectInstance* ambient = d.AddVoice("Pad");
    VoiceTestDocument::Set(ambient, "Voice Type", "Ambient");
    VoiceTestDocument::Set(ambient, "Ambient Units", "Beats (60ths of a)");
    VoiceTestDocument::Set(ambient, "Ambient Gap Min", "60");
    VoiceTestDocument::Set(ambient, "Ambient Gap Range", "120");
    VoiceTestDocument::Set(ambient, "Ambient Duration", "120");
    VoiceTestDocument::Set(ambient, "Ambient Duration Range", "240");

    Gemvane_File_ObjectInstance* follower = d.AddVoice("Echo");
    VoiceTestDocument::Set(follower, "Voice Type", "Follows");
    VoiceTestDocument::Set(follower, "Follow Named Voice", "Default");
    VoiceTestDocument::Set(follower, "Follow Strategy", "Interval Within Scale Rule");
    VoiceTestDocument::Set(follower, "Follow Shift/Interval", "2");
    VoiceTestDocument::Set(follower, "Follow Delay Unit", "Beats (60ths of a)");
    VoiceTestDocument::Set(follower, "Follow Delay", "15");

    Gemvane_File_ObjectInstance* repeat = d.AddVoice("Again");
    VoiceTestDocument::Set(repeat, "Voice Type", "Repeat Bar");
    VoiceTestDocument::Set(repeat, "Repeat Bars Percent", "80");
    VoiceTestDocument::Set(repeat, "Articulation Minimum", "60");
    VoiceTestDocument::Set(repeat, "Articulation Range", "30");
    VoiceTestDocument::Set(repeat, "Articulation Change", "10");

    d.Start(12345);
    std::ostringstream out;
    for (const VoiceTestEvent& e : d.Play(8))
        out << e.time << ' ' << e.status << ' ' << e.data1 << ' ' << e.data2 << '\n';
    return out.str();
}

TEST(VoiceGolden, ReferenceDocumentComposesTheStoredEvents)
{
    const std::string composed = ComposeReference();
    EXPECT_EQ(composed, ComposeReference()) << "one seed, one piece";

    ExpectStoredEvents(composed, "voice_golden_events.txt", "the music changed; if that is meant, regenerate the golden file");
}

} // namespace
