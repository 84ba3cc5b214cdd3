// Writes the built-in content packs under ROOT/quenvar/brevlin/paks/: each
// pack's "pak.xml", catalogue and licence text, composer documents (share
// texts built through the document model), synth documents (composer
// documents in the synth container), short MIDI files written by the
// composer's MIDI file writer, and audio loops: those MIDI parts rendered by
// the soft synthesizer on the General MIDI bank, as WAV or, named ".ogg",
// encoded to Ogg Vorbis by oggenc. Beside the packs it writes the drum
// samples "quenvar/brevlin/data/GenDrumWtable/" (each note of the bank's
// drum kit rendered and encoded to Ogg Vorbis) and the single-cycle waves
// "quenvar/brevlin/data/VAVadiv/" (computed, WAV). The build runs it
// (resources/CMakeLists.txt); the packs' splash pictures are drawn by
// gemvane_skin_art and committed.
//
//   gemvane_content_paks ROOT GM_ROOT OGGENC
//
// GM_ROOT holds "quenvar/brevlin/data/kx_gm.dls" (the generated bank);
// OGGENC is the path of oggenc. Loops are few, one bar long and mono at
// 22050 Hz: the packs are embedded in both deliverables and written on every
// clean build.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxMidiEventList.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/MidiFileWriter.h"
#include "platform/KxSafeFile.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "synth/VosSynthSetUp.h"
#include "tools/common/GemvaneDocumentBuilder.h"

namespace
{
using gemvanedoc::Instance;

// A 4/4 bar is 4 * 480 = 1920 ticks. The note tables and KitPart have such ticks written out as
// plain numbers, so a change here alone would put them out of step with the part's end that
// MidiBytes computes.
constexpr int32_t kTicksPerBeat = 480;
constexpr int32_t kLoopRate = 22050;
// Frames per Render call. The synthesizer is told this size in its configuration and the buffer in
// RenderMono is sized from it, so both must keep using the same constant.
constexpr int32_t kRenderBlock = 1024;
constexpr int32_t kDrumRate = 44100;
// Peak of rendered audio, about -3 dBFS: the synthesizer leaves headroom for
// many voices, a loop or a drum hit has a few.
constexpr int32_t kRenderPeak = 23197;
// The single-cycle waves: one cycle of this many frames at 44100 Hz.
constexpr int32_t kCycleFrames = 512;
// Played at this rate as it stands, one cycle of 512 frames repeats about 86.1 times a second.
constexpr int32_t kCycleRate = 44100;

// Set by main: the oggenc program.
const char* g_oggenc = nullptr;

// ---------------------------------------------------------------------------
// What the packs hold

// One note of a part: start and length in ticks (480 a beat).
struct Note
{
    // Counted from the start of the part, not from the bar: the second bar of a two-bar part
    // begins at tick 1920.
    int32_t tick;
    int32_t length;
    int32_t pitch;
    int32_t velocity;
};

// A one-channel part of one or more bars in 4/4; channel 9 plays drums.
struct Part
{
    // Exactly 9 also makes MidiBytes leave out the program change, so program has no effect there.
    int32_t channel;
    int32_t program;  // 0-based General MIDI program
    // Sets the length of the rendered loop and the time of the closing event. It is not derived
    // from the notes, so notes and bars have to be kept in step by hand.
    int32_t bars;
    std::vector<Note> notes;
};

struct Loop
{
    // A name that ends in ".ogg" is encoded to Ogg Vorbis by RenderLoop instead; another name gets
    // WAV bytes.
    const char* file;  // rendered to WAV
    Part part;
};

struct MidiItem
{
    // The bytes from MidiBytes are written under this name as they are, without a pass through the
    // synthesizer.
    const char* file;
    Part part;
};

// A small composer document: one voice over the pack's root and scale.
struct Doc
{
    const char* file;  // ".gemvane" or ".sylbrin" (the document in the synth container)
    const char* title;
    // The number at the front counts from 1, while Part::program counts from 0: "005-Electric
    // Piano 1" is the sound that a part asks for with program 4.
    const char* patch;
    int32_t pitch;
    int32_t range;
    const char* rhythm;  // weights of the nine durations
    int32_t chordDepth;
    int32_t reverb;
};

struct Pack
{
    // Names the folder and goes into the paths in pak.xml. WritePack also compares it to decide
    // which pack gets the example mix.
    const char* folder;
    // Beats a minute, used for the MIDI files, the documents' "Tempo" and the length of the loops,
    // where it is a divisor and so must not be 0. The loop files carry the same number in their
    // names, typed by hand: "d_96-Soft kit-s.wav" belongs to tempo 96.
    int32_t tempo;
    const char* root;
    const char* displayName;
    const char* about;
    std::vector<Doc> docs;
    std::vector<Loop> loops;
    std::vector<MidiItem> midis;
};

const char kHeldRhythm[] = "1 .5 .8 .1 .2 0 0 0 0";
const char kFlowRhythm[] = ".2 .3 .8 .4 1 .3 .6 0 .2";
const char kQuickRhythm[] = "0 0 .3 .2 .8 .3 1 .2 .4";
const char kSlowRhythm[] = "1 .6 .5 .1 .1 0 0 0 0";

// Drums of one bar: kick, snare or side stick, closed or pedal hat.
Part KitPart(int32_t snare, int32_t hat, int32_t hatStep)
{
    // The bar is filled group by group, so the notes are not in time order; MidiBytes sorts them.
    // The program 0 is a filler, as channel 9 gets no program change.
    Part part{9, 0, 1, {}};
    // Ticks 0 and 960 are beats 1 and 3; the snare takes 480 and 1440, beats 2 and 4.
    for (int32_t beat : {0, 960})
        part.notes.push_back({beat, 120, 36, 110});
    for (int32_t beat : {480, 1440})
        part.notes.push_back({beat, 120, snare, 96});
    // hatStep must be above 0, or the loop would not end. A step of 240 gives 8 hats and 120 gives
    // 16, with the louder 80 on the four beats and 56 between them. With 480 there are four hats,
    // each of them on a beat and loud.
    for (int32_t t = 0; t < 1920; t += hatStep)
        part.notes.push_back({t, 60, hat, t % 480 == 0 ? 80 : 56});
    return part;
}

// The entries fill the fields of Pack by position, so an empty {} for documents, loops or MIDI
// files has to stay in its place. The order of the list is the order of writing, and main stops at
// the first pack that fails.
std::vector<Pack> MakePacks()
{
    std::vector<Pack> packs;
    // ExampleMix names this pack's folder and its "c_EP 4ths chord circle-k.gemvane" as plain
    // text, so a rename here has to be made there too.
    packs.push_back(
        {"KX_RarAre1_DMaj",
         96,
         "D",
         "RarAre 1 (D Major)",
         "Electric piano circles, bowed glass and a soft kit in D major",
         {{"c_EP 4ths chord circle-k.gemvane", "EP 4ths Chord Circle", "005-Electric Piano 1", 57, 12, kHeldRhythm, 3,
           50},
          {"c_EP 4ths circle melody-k.gemvane", "EP 4ths Circle Melody", "005-Electric Piano 1", 69, 12, kFlowRhythm,
           1, 40},
          {"u_Bowed glass-k.sylbrin", "Bowed Glass", "093-Pad 5 (bowed)", 62, 12, kSlowRhythm, 2, 90}},
         {{"d_96-Soft kit-s.wav", KitPart(38, 42, 240)},
          {"b_96-Round bass-o.wav", {0, 38, 1, {{0, 400, 38, 100}, {720, 200, 45, 90}, {960, 400, 38, 100},
                                                 {1440, 400, 42, 90}}}}},
         {{"Circle steps.mid", {0, 4, 2, {{0, 900, 62, 80}, {960, 900, 67, 76}, {1920, 900, 71, 80},
                                          {2880, 900, 64, 76}}}}}});
    // Three notes that share tick 0 make a chord: 50, 54 and 57 are D, F sharp and A. They end at
    // tick 1800, before the bar's end at 1920.
    packs.push_back({"KX_RarAre2_DMaj",
                     100,
                     "D",
                     "RarAre 2 (D Major)",
                     "Saw leads and a warm pad in D major",
                     {{"l_Saw plex-k.sylbrin", "Saw Plex", "082-Lead 2 (sawtooth)", 62, 12, kQuickRhythm, 1, 30}},
                     {{"u_100-Warm pad-k.wav", {0, 89, 1, {{0, 1800, 50, 70}, {0, 1800, 54, 64}, {0, 1800, 57, 64}}}}},
                     {}});
    packs.push_back({"KX_RarAre6",
                     90,
                     "G",
                     "RarAre 6",
                     "Celesta droplets in G",
                     {{"c_BC_droplets-ks.sylbrin", "BC Droplets", "009-Celesta", 72, 14, kQuickRhythm, 1, 70}},
                     {},
                     {{"Droplets.mid", {0, 8, 1, {{0, 200, 79, 80}, {480, 200, 74, 70}, {960, 200, 71, 76},
                                                  {1440, 200, 67, 70}}}}}});
    packs.push_back(
        {"KX_RarAre7",
         60,
         "D",
         "RarAre 7",
         "Delayed droplets, a portamento synth and a soft melody",
         {{"l_Droplet_delay(halftime)-ks.sylbrin", "Droplet Delay (halftime)", "099-FX 3 (crystal)", 74, 12,
           kSlowRhythm, 1, 90},
          {"l_Droplet_delay-ks.sylbrin", "Droplet Delay", "099-FX 3 (crystal)", 74, 12, kFlowRhythm, 1, 90},
          {"l_Portasynth_delay(halftime)-ks.sylbrin", "Portasynth Delay (halftime)", "081-Lead 1 (square)", 62, 12,
           kSlowRhythm, 1, 60},
          {"l_Soft_melody-ks.sylbrin", "Soft Melody", "012-Vibraphone", 69, 12, kFlowRhythm, 1, 50}},
         {},
         {}});
    packs.push_back(
        {"KX_BellsMetalsArps",
         110,
         "C",
         "Bells, Metals and Arps",
         "Bells, glockenspiel and plucked arpeggios",
         {{"c_Saw_fizz_stabs-as.sylbrin", "Saw Fizz Stabs", "082-Lead 2 (sawtooth)", 60, 12, kQuickRhythm, 2, 30},
          {"l_EmPiano_lead-as.sylbrin", "EmPiano Lead", "005-Electric Piano 1", 67, 12, kFlowRhythm, 1, 40},
          {"l_Simple_bright_bell-as.sylbrin", "Simple Bright Bell", "010-Glockenspiel", 79, 12, kFlowRhythm, 1, 60},
          {"l_Simple_bright_bell2-as.sylbrin", "Simple Bright Bell 2", "010-Glockenspiel", 84, 10, kSlowRhythm, 1,
           60},
          {"l_Simple_clear_bell-as.sylbrin", "Simple Clear Bell", "113-Tinkle Bell", 76, 12, kFlowRhythm, 1, 70},
          {"l_Simple_clear_bell2-as.sylbrin", "Simple Clear Bell 2", "015-Tubular Bells", 72, 12, kSlowRhythm, 1,
           70}},
         {},
         {}});
    packs.push_back({"KX_VozAroriviz1_Synth",
                     85,
                     "E",
                     "VozAroriviz 1 Synth",
                     "Sine tones, a harp chord and a glockenspiel pattern",
                     {{"sine wave developer.sylbrin", "Sine Wave Developer", "089-Pad 1 (new age)", 64, 12,
                       kSlowRhythm, 1, 60},
                      {"ambient octave harp chord micro 1.sylbrin", "Ambient Octave Harp Chord", "047-Orchestral Harp",
                       52, 24, kHeldRhythm, 3, 80},
                      {"glockenspiel pattern developer.sylbrin", "Glockenspiel Pattern Developer", "010-Glockenspiel",
                       76, 12, kQuickRhythm, 1, 50}},
                     {},
                     {}});
    // ExampleMix refers to both loops and to the MIDI file of this pack by name, and WritePack
    // tests for this folder name. Changing any of them here alone would leave the mix pointing at
    // files that are not written.
    packs.push_back(
        {"KX_DedizIvori1",
         100,
         "D",
         "DedizIvori 1",
         "Glass keys and a brush beat, with an example mix",
         {{"c_Drone-k.gemvane", "Drone", "090-Pad 2 (warm)", 50, 7, kHeldRhythm, 3, 90}},
         {{"l_100-Glass keys-k.wav", {0, 11, 1, {{0, 220, 74, 90}, {480, 220, 78, 80}, {960, 220, 81, 86},
                                                   {1440, 220, 78, 80}}}},
          {"d_100-Brush beat-s.wav", KitPart(37, 44, 480)}},
         {{"Ivory steps.mid", {0, 0, 1, {{0, 400, 62, 80}, {480, 400, 66, 76}, {960, 400, 69, 80},
                                         {1440, 400, 74, 76}}}}}});
    // Composer documents of RizArure 1 and 2 and VozAroriviz 1, and audio
    // loops of RizArure 1 and 2 encoded to Ogg Vorbis.
    packs.push_back(
        {"KX_ZN_RizArure1",
         120,
         "A",
         "RizArure 1 (Composer)",
         "Generated marimba walks, nylon guitar figures and slow strings in A",
         {{"c_Marimba walk-k.gemvane", "Marimba Walk", "013-Marimba", 57, 12, kFlowRhythm, 1, 40},
          {"l_Nylon figures-k.gemvane", "Nylon Figures", "025-Acoustic Guitar (nylon)", 64, 12, kQuickRhythm, 1, 50},
          {"u_Slow strings-k.gemvane", "Slow Strings", "049-String Ensemble 1", 57, 12, kSlowRhythm, 3, 80}},
         {},
         {}});
    // At tempo 120 one bar is 4 * 60 * 22050 / 120 = 44100 frames, two seconds of sound.
    packs.push_back({"KX_RizArure1_OWt",
                     120,
                     "A",
                     "RizArure 1 (Audio Loops)",
                     "A tight kit, a picked bass and a marimba hook in A, as audio loops",
                     {},
                     {{"d_120-Tight kit-s.ogg", KitPart(38, 42, 240)},
                      {"b_120-Picked bass-o.ogg", {0, 34, 1, {{0, 220, 45, 100}, {480, 220, 45, 86}, {960, 220, 52, 96},
                                                                {1440, 220, 43, 90}}}},
                      {"l_120-Marimba hook-k.ogg", {0, 12, 1, {{0, 200, 69, 90}, {240, 200, 72, 76}, {720, 200, 76, 86},
                                                                 {1200, 200, 74, 80}, {1440, 400, 69, 84}}}}},
                     {}});
    packs.push_back({"KX_ZN_RizArure2",
                     126,
                     "E",
                     "RizArure 2 (Composer)",
                     "Generated organ stabs and a square-wave arpeggio in E",
                     {{"c_Organ stabs-k.gemvane", "Organ Stabs", "017-Drawbar Organ", 59, 12, kQuickRhythm, 3, 40},
                      {"l_Square arp-k.gemvane", "Square Arp", "081-Lead 1 (square)", 71, 12, kQuickRhythm, 1, 30}},
                     {},
                     {}});
    // The organ plays two chords of three notes each: 64, 68, 71 from tick 0 and 69, 73, 76 from
    // tick 960. Each lasts 900 ticks, which leaves a gap of 60 before the next chord or the end of
    // the bar.
    packs.push_back({"KX_RizArure2_OWt",
                     126,
                     "E",
                     "RizArure 2 (Audio Loops)",
                     "An open-hat kit, a synth bass and organ chords in E, as audio loops",
                     {},
                     {{"d_126-Open hat kit-s.ogg", KitPart(40, 46, 480)},
                      {"b_126-Synth bass-o.ogg", {0, 38, 1, {{0, 300, 40, 100}, {480, 200, 40, 80}, {720, 200, 47, 90},
                                                               {1200, 300, 45, 92}, {1680, 200, 47, 84}}}},
                      {"u_126-Organ chords-k.ogg", {0, 16, 1, {{0, 900, 64, 70}, {0, 900, 68, 64}, {0, 900, 71, 64},
                                                                 {960, 900, 69, 70}, {960, 900, 73, 64},
                                                                 {960, 900, 76, 64}}}}},
                     {}});
    packs.push_back({"KX_ZN_VozAroriviz1",
                     85,
                     "E",
                     "VozAroriviz 1 (Composer)",
                     "Generated choir swells and a flute line in E",
                     {{"c_Choir swells-k.gemvane", "Choir Swells", "053-Choir Aahs", 59, 12, kHeldRhythm, 3, 90},
                      {"l_Flute line-k.gemvane", "Flute Line", "074-Flute", 71, 12, kFlowRhythm, 1, 60}},
                     {},
                     {}});
    // KitPart's hat slot holds note 70 here, Maracas in the key map of kDrumNames, and the snare
    // slot holds 37, the side stick.
    packs.push_back({"KX_RarAre3_DMaj",
                     104,
                     "D",
                     "RarAre 3 (D Major)",
                     "Kalimba steps over a shaker kit in D major",
                     {{"l_Kalimba steps-k.sylbrin", "Kalimba Steps", "109-Kalimba", 69, 12, kQuickRhythm, 1, 50}},
                     {{"d_104-Shaker kit-s.wav", KitPart(37, 70, 240)}},
                     {{"Kalimba steps.mid", {0, 108, 1, {{0, 200, 74, 86}, {480, 200, 78, 76}, {960, 200, 81, 82},
                                                         {1200, 200, 78, 72}, {1440, 400, 74, 80}}}}}});
    packs.push_back({"KX_RarAre4_DMaj",
                     92,
                     "D",
                     "RarAre 4 (D Major)",
                     "Harp rain and warm strings over a fretless bass in D major",
                     {{"c_Harp rain-k.gemvane", "Harp Rain", "047-Orchestral Harp", 62, 24, kQuickRhythm, 2, 70},
                      {"u_Warm strings-k.sylbrin", "Warm Strings", "050-String Ensemble 2", 57, 12, kSlowRhythm, 3,
                       80}},
                     {{"b_92-Fretless bass-o.wav", {0, 35, 1, {{0, 700, 38, 96}, {960, 400, 45, 88}, {1440, 400, 43, 88}}}}},
                     {}});
    // This part has two bars, so its ticks run to 3840 and the notes from 1920 on are the second
    // bar.
    packs.push_back({"KX_RarAre5_DMaj",
                     112,
                     "D",
                     "RarAre 5 (D Major)",
                     "A vibraphone call and answer in D major",
                     {{"l_Vibes call-k.sylbrin", "Vibes Call", "012-Vibraphone", 69, 12, kFlowRhythm, 1, 60}},
                     {},
                     {{"Vibes call.mid", {0, 11, 2, {{0, 400, 74, 86}, {480, 400, 73, 76}, {960, 900, 69, 80},
                                                     {1920, 400, 71, 82}, {2400, 400, 73, 76}, {2880, 900, 74, 84}}}}}});
    packs.push_back({"KX_RuviZured1",
                     72,
                     "F",
                     "RuviZured 1",
                     "A dark warm pad and a slow night piano in F",
                     {{"u_Dark pad-k.gemvane", "Dark Pad", "090-Pad 2 (warm)", 53, 12, kHeldRhythm, 3, 90},
                      {"l_Night piano-k.gemvane", "Night Piano", "001-Acoustic Grand Piano", 65, 12, kSlowRhythm, 1,
                       60}},
                     {},
                     {}});
    // A hat step of 120 puts 16 hats in the bar, four to each beat.
    packs.push_back({"KX_RuviZured2",
                     140,
                     "C",
                     "RuviZured 2",
                     "Quick pizzicato runs over a busy kit in C",
                     {{"l_Pluck run-k.gemvane", "Pluck Run", "046-Pizzicato Strings", 67, 12, kQuickRhythm, 1, 40}},
                     {{"d_140-Busy kit-s.wav", KitPart(38, 42, 120)}},
                     {}});
    return packs;
}

// The example mix of "KX_DedizIvori1", in the compact mix form: the pack's
// loops, its MIDI file and a composer document of the default pack.
std::string ExampleMix()
{
    // The paths start at "quenvar/" and leave out the output root, so the mix does not depend on
    // where the tool was told to write.
    const std::string paks = "quenvar/brevlin/paks/";
    const std::string own = paks + "KX_DedizIvori1/";
    // cell(2, path) gives {"t2":[{"c0":[0,"path"]}]}. The path goes in without escaping, so it
    // must hold no quote or backslash.
    auto cell = [](int track, const std::string& path) {
        return "{\"t" + std::to_string(track) + "\":[{\"c0\":[0,\"" + path + "\"]}]}";
    };
    // The four cells take tracks 0 to 3. The commas and the closing "]}" are placed by hand, so a
    // further cell needs a comma of its own.
    return "{\"m\":[{\"g\":[0,100,1,\"D\",2,\"" + own + "Example-DedizIvori1-B.brevlin\"]}," +
           cell(0, own + "d_100-Brush beat-s.wav") + "," + cell(1, own + "l_100-Glass keys-k.wav") + "," +
           cell(2, own + "Ivory steps.mid") + "," +
           cell(3, paks + "KX_RarAre1_DMaj/c_EP 4ths chord circle-k.gemvane") + "]}";
}

// ---------------------------------------------------------------------------
// Writers

bool MakeFolders(const std::string& path)
{
    // Makes each leading part of the path in turn: "a/b" gives "a", then "a/b". The result of
    // mkdir is ignored because a folder that is already there makes it fail too. Starting at 1
    // keeps the slash of an absolute path from yielding an empty name.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    // This check alone decides the result: it fails when a folder could not be made, when a plain
    // file holds the name, and for an empty path.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Also takes binary content, as WAV, Ogg and MIDI bytes come through here: the size is passed on,
// so zero bytes in the text do not end it. A failure is reported here, so callers just return
// false.
bool WriteText(const std::string& path, const std::string& text)
{
    if (KxSafeWriteFile(path, text.data(), text.size()) == KxSafeFile::kOk)
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

// A format-1 MIDI file of the part at the tempo; empty on failure.
std::vector<uint8_t> MidiBytes(const Part& part, int32_t tempo)
{
    // The part becomes a flat list of events, which is sorted by time, fed to the MIDI file writer
    // on a memory stream and copied out. An empty result means failure, and WritePack tests for
    // it.
    std::vector<uint8_t> out;
    struct Event
    {
        int64_t time;
        uint8_t status, data1, data2;
    };
    std::vector<Event> events;
    const uint8_t channel = static_cast<uint8_t>(part.channel & 15);
    // Added first, so that the stable sort below keeps it ahead of the notes that also start at
    // tick 0; otherwise the first note could sound with another program.
    if (part.channel != 9)
        events.push_back({0, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(part.program), 0});
    for (const Note& n : part.notes)
    {
        // One note becomes two events: {720, 200, 45, 90} is switched on at tick 720 and off at
        // tick 920.
        events.push_back({n.tick, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(n.pitch),
                          static_cast<uint8_t>(n.velocity)});
        events.push_back({n.tick + n.length, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(n.pitch), 0});
    }
    // The last event marks the part's whole length.
    const int64_t end = int64_t(part.bars) * 4 * kTicksPerBeat;
    // One bar ends at tick 1920, two at 3840. The event is a note-off for pitch 0, which no part
    // here plays, so it adds length without stopping a note.
    events.push_back({end, static_cast<uint8_t>(0x80 | channel), 0, 0});
    // The sort has to be stable: events at one time that are not split by the note-off rule, such
    // as the program change and the first notes, keep the order in which they were added.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        // At one time, note-offs go before note-ons.
        if (a.time != b.time)
            return a.time < b.time;
        // When a pitch ends at the tick where it is struck again, the off must come first, or it
        // would silence the new note. It follows that a note needs a length above 0: otherwise its
        // off would be placed ahead of its own on.
        return (a.status & 0xF0) == 0x80 && (b.status & 0xF0) != 0x80;
    });
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    if (!stream)
        return out;
    MidiFileWriter writer;
    writer.Begin(kTicksPerBeat, stream, 4, 4, tempo);
    for (const Event& e : events)
    {
        // A program change message has a single data byte, so it is 2 bytes long with its status;
        // note messages are 3.
        const bool program = (e.status & 0xF0) == 0xC0;
        kx_midi_event event(e.time, e.status, e.data1, e.data2, program ? 2 : 3);
        writer.AddEvent(&event, -1);
    }
    writer.Write();
    int32_t size = 0;
    // The copied bytes are freed with KxFree on their own, after the stream has been released.
    char* bytes = stream->CopyContents(&size);
    stream->Release();
    if (bytes && size > 0)
        out.assign(bytes, bytes + size);
    KxFree(bytes);
    return out;
}

// Appends the low bytes of value, lowest first, as RIFF files need: 0x1234 in 2 bytes becomes 34
// 12. bytes must not go above 4, since a shift by 32 or more is undefined for a 32-bit value.
void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Renders the MIDI file through the synthesizer for exactly `frames` frames
// at `rate`, mixed to mono and scaled to kRenderPeak; empty on failure.
std::vector<int16_t> RenderMono(VosContext* sound, const std::vector<uint8_t>& midi, int64_t frames, int32_t rate,
                                const std::string& what)
{
    // The braces zero the fields that are not set below. The structure and the format inside it
    // each carry their own size.
    VosMomConfig config{};
    config.size = sizeof config;
    config.mode = 1;
    config.context = sound;
    config.format.size = sizeof config.format;
    config.format.sampleRate = rate;
    // The render is stereo and is mixed down below; the buffer's size and the 2 * i indexing
    // depend on this number.
    config.format.channels = 2;
    config.format.framesPerBlock = kRenderBlock;
    config.polyphony = 16;
    const VosMomMidifileFlags flags{sizeof(VosMomMidifileFlags), 0, 0, 0, sound};
    VosMomMidifilePlayer* player =
        VosMomMidifilePlayer::CreateAndOpen(&config, midi.data(), static_cast<int32_t>(midi.size()), &flags);
    if (!player)
    {
        const KxString& reason = sound->GetAppContext()->GetErrorText();
        std::fprintf(stderr, "%s: the synthesizer cannot open its part %s\n", what.c_str(), reason.GetText());
        return {};
    }
    // The output is obtained from the player and is not released here, so it is used only before
    // the player's Release.
    VosMom* output = player->GetOutput();
    player->Play();
    std::vector<int32_t> block(static_cast<size_t>(kRenderBlock) * 2);
    std::vector<int64_t> mono;
    mono.reserve(static_cast<size_t>(frames));
    // Starts at 1 rather than 0 so that a silent render is divided by 1 below and stays all zeros.
    int64_t peak = 1;
    // Whole blocks are rendered and the surplus of the last one is dropped. For 55125 frames that
    // is 54 calls, of which the last gives 55125 - 53 * 1024 = 853 frames.
    for (int64_t done = 0; done < frames; done += kRenderBlock)
    {
        output->Render(block.data(), nullptr);
        const int64_t take = std::min<int64_t>(kRenderBlock, frames - done);
        for (int64_t i = 0; i < take; ++i)
        {
            // Left and right are added in 64 bits, since two 32-bit samples can exceed 32 bits.
            // The sum is not halved, as the scaling to the peak below sets the level anyway.
            mono.push_back(int64_t(block[size_t(2 * i)]) + block[size_t(2 * i + 1)]);
            peak = std::max<int64_t>(peak, mono.back() < 0 ? -mono.back() : mono.back());
        }
    }
    player->Stop();
    player->Release();
    std::vector<int16_t> out;
    out.reserve(mono.size());
    // The loudest sample lands on 23197 and a sample of half its size on 11598, with fractions
    // dropped. Each render is scaled by its own peak, so the loudness of one loop or drum against
    // another is not kept.
    for (int64_t v : mono)
        out.push_back(static_cast<int16_t>(v * kRenderPeak / peak));
    return out;
}

// A mono 16-bit WAV file of the samples.
std::string WavBytes(const std::vector<int16_t>& samples, int32_t rate)
{
    std::string data;
    data.reserve(samples.size() * 2);
    // Only the low 16 bits are written: -2 widens to 0xFFFFFFFE and is stored as FE FF, the same
    // value in two's complement.
    for (int16_t v : samples)
        PutLe(data, static_cast<uint32_t>(static_cast<int32_t>(v)), 2);
    std::string wav = "RIFF";
    // The RIFF size counts what follows it: 4 for "WAVE", 8 + 16 for the format chunk, 8 for the
    // data chunk's head and the samples. For 55125 samples that is 36 + 110250 = 110286.
    PutLe(wav, static_cast<uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    // The format chunk in order: its size of 16, format 1 for PCM, one channel, the rate, bytes a
    // second, bytes a frame and bits a sample. The figures after the rate follow from mono and 16
    // bits, so they change together.
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, 1, 2);
    PutLe(wav, static_cast<uint32_t>(rate), 4);
    PutLe(wav, static_cast<uint32_t>(rate * 2), 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    // Two bytes a sample make this size even, so the chunk needs no padding byte.
    PutLe(wav, static_cast<uint32_t>(data.size()), 4);
    return wav + data;
}

// Encodes the samples to an Ogg Vorbis file with oggenc, which reads the WAV
// bytes from its standard input and writes the stream to its standard output
// (the same bytes as from and to files): the file is written through the
// safe writer, so a build cut short leaves no half-written or intermediate
// file. A fixed stream serial number keeps the bytes the same on every build.
bool WriteOgg(const std::string& path, const std::vector<int16_t>& samples, int32_t rate)
{
    const std::string wav = WavBytes(samples, rate);
    int toEncoder[2], fromEncoder[2];
    // Close-on-exec keeps the encoder from inheriting these ends. If it held the writing end of
    // its own input, it would never see that input end.
    if (pipe2(toEncoder, O_CLOEXEC) != 0)
        return false;
    if (pipe2(fromEncoder, O_CLOEXEC) != 0)
    {
        close(toEncoder[0]);
        close(toEncoder[1]);
        return false;
    }
    // The arguments are writable arrays because posix_spawn takes pointers to non-const char.
    // After "-o", the first "-" is standard output; the last one names standard input as the file
    // to read.
    char quiet[] = "-Q", quality[] = "-q", level[] = "3", serial[] = "-s", number[] = "1", out[] = "-o",
         standard[] = "-";
    char* args[] = {const_cast<char*>(g_oggenc), quiet, quality, level, serial, number, out, standard, standard,
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made on 0 and 1 lose the close-on-exec flag, so they are the two pipe ends that
    // stay open in the encoder.
    posix_spawn_file_actions_adddup2(&actions, toEncoder[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromEncoder[1], 1);
    pid_t pid = 0;
    // The path is used as given: unlike posix_spawnp, this makes no search through PATH.
    const bool spawned = posix_spawn(&pid, g_oggenc, &actions, nullptr, args, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // These two ends belong to the encoder. While this process still held the writing end of the
    // output pipe, the read below would never return 0.
    close(toEncoder[0]);
    close(fromEncoder[1]);
    // Fed and drained at once: either pipe may fill while the other waits.
    std::string ogg;
    size_t fed = 0;
    bool ok = spawned;
    // From here on -1 means that the input end is closed, which the poll count and the final close
    // both look at.
    int feed = spawned ? toEncoder[1] : -1;
    if (!spawned)
        close(toEncoder[1]);
    while (ok)
    {
        // Once the input has been closed, only the first entry is polled.
        pollfd ends[2] = {{fromEncoder[0], POLLIN, 0}, {feed, POLLOUT, 0}};
        if (poll(ends, feed >= 0 ? 2 : 1, -1) < 0)
        {
            // A signal that interrupts poll is no failure: the loop simply asks again.
            ok = errno == EINTR;
            continue;
        }
        if (feed >= 0 && (ends[1].revents & (POLLOUT | POLLERR | POLLHUP)))
        {
            const ssize_t n = write(feed, wav.data() + fed, wav.size() - fed);
            if (n > 0)
                fed += static_cast<size_t>(n);
            // Closing this end after the last byte is how the encoder learns that its input is
            // complete. After a failed write it is closed as well, and ok ends the loop.
            if (n < 0 || fed == wav.size())
            {
                ok = n >= 0;
                close(feed);
                feed = -1;
            }
        }
        // A hang-up is read too: output may still be in the pipe, and the read that returns 0 is
        // what ends the loop.
        if (ends[0].revents & (POLLIN | POLLHUP | POLLERR))
        {
            char block[65536];
            const ssize_t n = read(fromEncoder[0], block, sizeof block);
            // Zero bytes mean that the writing end is closed and all output has been taken, so the
            // loop ends with ok still true.
            if (n == 0)
                break;
            if (n > 0)
                ogg.append(block, static_cast<size_t>(n));
            else
                ok = errno == EINTR;
        }
    }
    // Still open when the output ended before all input was written. Both ends must be closed
    // before waitpid, or an encoder that waits for more input, or for room for its output, would
    // never end.
    if (feed >= 0)
        close(feed);
    close(fromEncoder[0]);
    int status = -1;
    // Collects the ended child. When nothing was spawned, status keeps its -1 and the test below
    // fails.
    if (spawned)
        waitpid(pid, &status, 0);
    // A nonzero status covers both an error exit and an end by a signal. Nothing has been written
    // to the target at this point, so a failure leaves no partial file.
    if (!ok || status != 0 || ogg.empty())
    {
        std::fprintf(stderr, "%s: oggenc failed\n", path.c_str());
        return false;
    }
    return WriteText(path, ogg);
}

// Renders a one-part MIDI file to a loop file: WAV, or Ogg Vorbis when the
// name ends ".ogg".
bool RenderLoop(VosContext* sound, const std::vector<uint8_t>& midi, int64_t frames, const std::string& path)
{
    // Both formats start from the same samples, which differ only in how they are packed. An empty
    // result means that the part could not be opened, and RenderMono has then reported it.
    const std::vector<int16_t> samples = RenderMono(sound, midi, frames, kLoopRate, path);
    if (samples.empty())
        return false;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0)
        return WriteOgg(path, samples, kLoopRate);
    return WriteText(path, WavBytes(samples, kLoopRate));
}

// ---------------------------------------------------------------------------
// The drum samples and the single-cycle waves

// The General MIDI drum kit's notes, named as in the General MIDI key map.
const char* const kDrumNames[] = {
    "Acoustic Bass Drum", "Bass Drum 1",    "Side Stick",     "Acoustic Snare", "Hand Clap",      "Electric Snare",
    "Low Floor Tom",      "Closed Hi-Hat",  "High Floor Tom", "Pedal Hi-Hat",   "Low Tom",        "Open Hi-Hat",
    "Low-Mid Tom",        "Hi-Mid Tom",     "Crash Cymbal 1", "High Tom",       "Ride Cymbal 1",  "Chinese Cymbal",
    "Ride Bell",          "Tambourine",     "Splash Cymbal",  "Cowbell",        "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2",      "Hi Bongo",       "Low Bongo",      "Mute Hi Conga",  "Open Hi Conga",  "Low Conga",
    "High Timbale",       "Low Timbale",    "High Agogo",     "Low Agogo",      "Cabasa",         "Maracas",
    "Short Whistle",      "Long Whistle",   "Short Guiro",    "Long Guiro",     "Claves",         "Hi Wood Block",
    "Low Wood Block",     "Mute Cuica",     "Open Cuica",     "Mute Triangle",  "Open Triangle"};
// The note of the first name: kDrumNames[i] belongs to note 35 + i, so names must not be left out
// or reordered.
constexpr int32_t kFirstDrumNote = 35;
// Taken from the table, so it follows when names are added. The 47 names cover notes 35 to 81.
constexpr int32_t kDrumCount = static_cast<int32_t>(sizeof kDrumNames / sizeof kDrumNames[0]);
// A hit is rendered for this long, then its silent tail is cut (cymbals
// still ringing are faded out at the end).
constexpr int64_t kDrumFrames = kDrumRate * 3;

// Cuts the tail below -60 dB of the peak, keeping 10 ms after the last louder
// sample and fading the last 20 ms out.
void TrimTail(std::vector<int16_t>& samples, int32_t rate)
{
    // Stays 0 for a silent hit, which then gets the minimum length below.
    size_t last = 0;
    // The threshold is 23197 / 1000 = 23 in whole numbers. It is tied to kRenderPeak and not
    // measured, so the samples must already be scaled as RenderMono leaves them.
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(int32_t(samples[i])) > kRenderPeak / 1000)
            last = i;
    // At 44100 Hz this keeps 441 samples after the last loud one, but not more than there are.
    const size_t keep = std::min(samples.size(), last + 1 + size_t(rate / 100));
    // At least a twentieth of a second remains, 2205 samples at 44100 Hz. A shorter input is
    // filled up with zeros by the resize.
    samples.resize(std::max<size_t>(keep, size_t(rate / 20)));
    const size_t fade = std::min(samples.size(), size_t(rate / 50));
    // At 44100 Hz the fade covers 882 samples. The factor goes from 882/882 at the first to 1/882
    // at the last, so the hit ends near zero without a click.
    for (size_t i = 0; i < fade; ++i)
    {
        int16_t& v = samples[samples.size() - fade + i];
        v = static_cast<int16_t>(int64_t(v) * int64_t(fade - i) / int64_t(fade));
    }
}

// Each drum note, struck alone on channel 10 at velocity 110, as
// "<note> <name>.ogg".
bool WriteDrumSamples(VosContext* sound, const std::string& root)
{
    const std::string folder = root + "/quenvar/brevlin/data/GenDrumWtable";
    if (!MakeFolders(folder))
    {
        std::fprintf(stderr, "cannot make %s\n", folder.c_str());
        return false;
    }
    for (int32_t i = 0; i < kDrumCount; ++i)
    {
        const int32_t note = kFirstDrumNote + i;
        // Channel 9 is the tenth when counted from 1. The stroke lasts 240 ticks, a quarter of a
        // second at the tempo of 120 given below.
        const Part hit{9, 0, 1, {{0, 240, note, 110}}};
        const std::string path = folder + "/" + std::to_string(note) + " " + kDrumNames[i] + ".ogg";
        std::vector<int16_t> samples = RenderMono(sound, MidiBytes(hit, 120), kDrumFrames, kDrumRate, path);
        if (samples.empty())
            return false;
        // Comes after the render, whose scaling the threshold relies on, and before the encoding,
        // so the cut tail never reaches the file.
        TrimTail(samples, kDrumRate);
        if (!WriteOgg(path, samples, kDrumRate))
            return false;
    }
    return true;
}

// One cycle of a wave at phase p in [0, 1), in [-1, 1].
double Sine(double p) { return std::sin(2.0 * M_PI * p); }
// Starts at 0, reaches 1 at p = 0.25, falls through 0 to -1 at 0.75 and climbs back to 0. The
// pieces meet at their borders: at 0.25 both the first and the second give 1.
double Triangle(double p) { return p < 0.25 ? 4.0 * p : p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0; }
// Starts at 0 and jumps from nearly 1 to -1 in the middle of the cycle, so it begins in step with
// Sine in the mixed waves.
double Saw(double p) { return p < 0.5 ? 2.0 * p : 2.0 * p - 2.0; }
// width is the share of the cycle spent at 1: with 0.25, 128 of the 512 frames are high and 384
// are low.
double Pulse(double p, double width) { return p < width ? 1.0 : -1.0; }

struct Wave
{
    const char* file;
    // A plain function pointer, so a lambda in the table must capture nothing. A sum of shapes may
    // go past 1, as the writer scales each cycle by its own peak.
    double (*shape)(double);
};

// Multiples such as 2.0 * p leave the range 0 to 1, which only Sine accepts because it repeats.
// Saw, Triangle and Pulse are therefore called with p itself.
const Wave kWaves[] = {
    {"Sine.wav", Sine},
    {"Triangle.wav", Triangle},
    {"Saw.wav", Saw},
    {"Square.wav", [](double p) { return Pulse(p, 0.5); }},
    {"Pulse 25.wav", [](double p) { return Pulse(p, 0.25); }},
    {"Pulse 12.wav", [](double p) { return Pulse(p, 0.125); }},
    {"Pulse 6.wav", [](double p) { return Pulse(p, 0.0625); }},
    {"Sine and Saw.wav", [](double p) { return Sine(p) + 0.5 * Saw(p); }},
    {"Sine and Square.wav", [](double p) { return Sine(p) + 0.35 * Pulse(p, 0.5); }},
    {"Saw and Square.wav", [](double p) { return Saw(p) + Pulse(p, 0.5); }},
    {"Triangle and Saw.wav", [](double p) { return Triangle(p) + 0.5 * Saw(p); }},
    {"Organ 1-2-3.wav", [](double p) { return Sine(p) + 0.5 * Sine(2.0 * p) + 0.33 * Sine(3.0 * p); }},
    {"Hollow 1-3-5.wav", [](double p) { return Sine(p) + 0.33 * Sine(3.0 * p) + 0.2 * Sine(5.0 * p); }},
};

// Each wave as one cycle of kCycleFrames, its mean removed (a narrow pulse
// otherwise sits off centre) and its peak at about -1 dBFS.
bool WriteSingleCycleWaves(const std::string& root)
{
    const std::string folder = root + "/quenvar/brevlin/data/VAVadiv";
    if (!MakeFolders(folder))
    {
        std::fprintf(stderr, "cannot make %s\n", folder.c_str());
        return false;
    }
    for (const Wave& wave : kWaves)
    {
        std::vector<double> cycle(kCycleFrames);
        double mean = 0.0;
        for (int32_t i = 0; i < kCycleFrames; ++i)
        {
            // The last frame has phase 511/512 and not 1, so when the cycle is repeated, frame 0
            // follows without a doubled sample.
            cycle[size_t(i)] = wave.shape(double(i) / kCycleFrames);
            mean += cycle[size_t(i)] / kCycleFrames;
        }
        // The tiny start value keeps the division below defined should a shape be flat.
        double peak = 1e-9;
        for (double& v : cycle)
        {
            // The peak is measured after the mean is taken off, since the shift changes it. "Pulse
            // 25.wav" has a mean of -0.5, so its levels become 1.5 and -0.5; divided by the peak
            // of 1.5 they are stored as 29204 and -9735.
            v -= mean;
            peak = std::max(peak, std::fabs(v));
        }
        std::vector<int16_t> samples;
        for (double v : cycle)
            samples.push_back(static_cast<int16_t>(std::lround(v / peak * 29204.0)));
        if (!WriteText(folder + "/" + wave.file, WavBytes(samples, kCycleRate)))
            return false;
    }
    return true;
}

std::vector<Instance> DocInstances(const Doc& doc, const Pack& pack)
{
    using namespace gemvanedoc;
    // The instances refer to each other by name: the piece asks for "Major", "Consonant" and
    // "Stepwise" and the voice for "Rhythm", so a renamed rule has to change in both places. The
    // scale has one weight for each of twelve semitones; those above 0 are at 0, 2, 4, 5, 7, 9 and
    // 11, the major scale. Numbers from the tables are passed as text.
    return {
        {kScale, "Major", {{"Value", "1 0 .6 0 .9 .5 0 1 0 .6 0 .3"}}},
        {kHarmony, "Consonant", {{"Value", ".6 0 .05 .8 .9 .7 0 1 .4 .8 .05 0"}}},
        {kNextNote, "Stepwise", {{"Value", ".4 .5 1 .7 .5 .4 .05 .3 .05 .1 0 0"}}},
        {kRhythm, "Rhythm", {{"Value", doc.rhythm}}},
        {kPiece,
         "Piece",
         {{"Tempo", std::to_string(pack.tempo)},
          {"Meter", "4:4"},
          {"Piece Roots", pack.root},
          {"Piece Length", "600"},
          {"Scale Rules", "Major"},
          {"Harmony Rules", "Consonant"},
          {"Next Note Rules", "Stepwise"}}},
        {kVoice,
         "Voice",
         {{"Voice Type", "Rhythmic"},
          {"Patch", doc.patch},
          {"Pitch", std::to_string(doc.pitch)},
          {"Pitch Range", std::to_string(doc.range)},
          {"Rhythm Rules", "Rhythm"},
          {"Chord Depth", std::to_string(doc.chordDepth)},
          {"Velocity", "0-100%=80"},
          {"Reverb (91)", std::to_string(doc.reverb)}}},
    };
}

bool WriteDoc(KxContext* app, const Doc& doc, const Pack& pack, const std::string& folder)
{
    const std::string path = folder + "/" + doc.file;
    Gemvane_File file(nullptr);
    // The model is filled in memory first, so a document that cannot be built leaves no file
    // behind.
    if (!gemvanedoc::Build(file, doc.title, DocInstances(doc, pack), doc.file))
        return false;
    // The name alone decides the form: ".sylbrin" gets the synth container, any other name the
    // plain share text.
    const bool synth = std::strstr(doc.file, ".sylbrin") != nullptr;
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    if (!stream)
        return false;
    KxString error;
    bool made = false;
    if (synth)
    {
        // Both branches fill the same memory stream, so the copying and writing below need not
        // know which form was made.
        made = VosMomVrdWrapDocument(app, stream, &file, &error);
    }
    else
    {
        KxString text;
        // A short write counts as a failure: the length written has to equal the text's length.
        made = file.GetShareTextString(&text) && stream->Write(text.GetText(), text.GetLength()) == text.GetLength();
    }
    int32_t size = 0;
    char* bytes = made ? stream->CopyContents(&size) : nullptr;
    stream->Release();
    // The string is built with an explicit size, so zero bytes in the container do not cut it
    // short.
    const bool ok = bytes && size > 0 && WriteText(path, std::string(bytes, static_cast<size_t>(size)));
    KxFree(bytes);
    if (!made)
        std::fprintf(stderr, "%s: cannot make the document %s\n", path.c_str(), error.GetText());
    return ok;
}

// The attributes are put together without XML escaping, so root and folder must hold no quote,
// ampersand or angle bracket. displayname and dispscale carry 1 and 5, the numbers under which
// Catalogue writes the display name and the scale, so the two functions have to agree.
std::string PakXml(const Pack& pack)
{
    const std::string folder = std::string("quenvar/brevlin/paks/") + pack.folder;
    return "<pak messagespath=\"" + folder + "/messages\" tempo=\"" + std::to_string(pack.tempo) +
           "\" tstop=\"4\" tsbottom=\"4\" root=\"" + pack.root +
           "\" scale=\"Major\" hidden=\"0\" displayname=\"1\" dispscale=\"5\"> </pak>\n";
}

// Name and description go between double quotes as they are, so neither may contain one. The scale
// is the fixed "Major", as in PakXml and DocInstances.
std::string Catalogue(const Pack& pack)
{
    return std::string("* The catalogue of ") + pack.folder +
           ": its name, what it holds, its scale and no info page.\n"
           "CATALOG_START \"en\"\n"
           "CATALOG_STRING 1, \"" +
           pack.displayName + "\"\nCATALOG_STRING 2, \"" + pack.about +
           "\"\nCATALOG_STRING 5, \"Major\"\nCATALOG_STRING 6, \"Unknown\"\nCATALOG_END \"Unknown\"\n";
}

std::string Licence(const Pack& pack)
{
    return std::string(pack.displayName) +
           "\n\nThe documents, MIDI files and loops of this pack were made for Gemvane by its authors: the loops "
           "are rendered by Gemvane's synthesizer from the pack's own MIDI parts. You may use them freely in "
           "your mixes and in music you publish, alone or changed.\n";
}

// Writes one pack in a fixed order and returns at the first failure; files that were written
// before it stay. The kinds of content do not depend on each other, since documents, MIDI files
// and loops are each built from the tables.
bool WritePack(KxContext* app, VosContext* sound, const Pack& pack, const std::string& root)
{
    const std::string folder = root + "/quenvar/brevlin/paks/" + pack.folder;
    if (!MakeFolders(folder))
    {
        std::fprintf(stderr, "cannot make %s\n", folder.c_str());
        return false;
    }
    if (!WriteText(folder + "/pak.xml", PakXml(pack)) || !WriteText(folder + "/messages.asm", Catalogue(pack)) ||
        !WriteText(folder + "/license.txt", Licence(pack)))
        return false;
    for (const Doc& doc : pack.docs)
        if (!WriteDoc(app, doc, pack, folder))
            return false;
    for (const MidiItem& item : pack.midis)
    {
        const std::vector<uint8_t> bytes = MidiBytes(item.part, pack.tempo);
        // The bytes are copied into a string only because WriteText takes one; its length keeps
        // the zero bytes that MIDI data contains.
        if (bytes.empty() || !WriteText(folder + "/" + item.file, std::string(bytes.begin(), bytes.end())))
            return false;
    }
    for (const Loop& loop : pack.loops)
    {
        const std::vector<uint8_t> bytes = MidiBytes(loop.part, pack.tempo);
        // Multiplied out in 64 bits before the division, so only the final fraction is lost: one
        // bar at tempo 96 is exactly 55125 frames, while at 92 it is 57521.7, cut to 57521.
        const int64_t frames = int64_t(loop.part.bars) * 4 * 60 * kLoopRate / pack.tempo;
        if (bytes.empty() || !RenderLoop(sound, bytes, frames, folder + "/" + loop.file))
            return false;
    }
    // strcmp gives 0 for equal names, so the mix is written for this one pack, after the loops and
    // the MIDI file it refers to.
    if (std::strcmp(pack.folder, "KX_DedizIvori1") == 0 &&
        !WriteText(folder + "/Example-DedizIvori1-B.brevlin", ExampleMix()))
        return false;
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    // The program's name and exactly three arguments. Wrong usage ends with 2, a failure in the
    // work with 1.
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: gemvane_content_paks ROOT GM_ROOT OGGENC\n");
        return 2;
    }
    g_oggenc = argv[3];
    // An encoder that fails early closes its input: a failed write, not the end of this program.
    signal(SIGPIPE, SIG_IGN);
    // The synthesizer finds the bank under the documents folder.
    char* bank = realpath(argv[2], nullptr);
    // realpath gives null when the folder does not exist. Otherwise the path is absolute, so it
    // holds whatever the working folder is.
    if (!bank)
    {
        std::fprintf(stderr, "no folder %s\n", argv[2]);
        return 1;
    }
    // Set before the contexts are created, so that they find the bank's folder in the environment.
    // setenv keeps its own copy, which is why the buffer can be freed at once.
    setenv("XDG_DOCUMENTS_DIR", bank, 1);
    std::free(bank);
    KxContext app("Gemvane", false);
    VosSynthSetUp();
    // Made with new so that it can be deleted by hand while app, which Init was given, still
    // exists.
    VosContext* sound = new VosContext();
    sound->Init(&app);
    bool ok = true;
    for (const Pack& pack : MakePacks())
        if (!WritePack(&app, sound, pack, argv[1]))
        {
            ok = false;
            break;
        }
    // The && chain skips what follows a failure: after a failed pack neither drum samples nor
    // waves are written. Only the drum samples need the synthesizer; the waves are computed.
    ok = ok && WriteDrumSamples(sound, argv[1]) && WriteSingleCycleWaves(argv[1]);
    delete sound;
    return ok ? 0 : 1;
}
