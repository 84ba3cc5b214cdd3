// Writes the example composer documents (the seed templates) as share texts,
// and, given a second folder, the editor's "Standard Templates".
//
//   gemvane_make_examples OUT_FOLDER [TEMPLATES_FOLDER]
//
// The documents are described below as plain settings so that their music can
// be read and changed here; the committed .gemvane files are this tool's output.
#include <cstdio>
#include <string>
#include <vector>

#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "platform/KxSafeFile.h"

namespace
{
// Builds composer documents in memory from constant tables and saves each one as a share text. The
// program takes one or two folders: the first receives the documents of kExamples, the second
// those of kTemplates. For each table entry a new Gemvane_File gets its title and author, then its
// instances one after another through Apply, and is turned into text and written only when all of
// them were accepted. Order counts inside an entry, since the first instance of a type takes over
// the "Default" one and later ones are added beside it. The first failure ends the run, and files
// written before it stay in the folder.
struct Setting
{
    // Must be a name that GetParameterInstanceByName finds on the instance, including parts such
    // as the bracket in "Reverb (91)"; a name it does not find makes Apply fail.
    const char* name;
    // Text even where it stands for a number or a list of weights: it goes to SetValue as it is,
    // and a value refused there ends the run.
    const char* value;
};

// One rule, piece or voice as Apply wants it. For a rule or a voice the name becomes the
// instance's name in the document, by which other settings refer to it; for a piece it appears
// only in the error message.
struct Instance
{
    // Handed unchanged to GetObjectOfType, so it has to be the document's own type number.
    int type;  // 2 next-note, 3 harmony, 4 rhythm, 5 scale, 6 piece, 7 voice
    const char* name;
    // Set in the order listed. A parameter left out is not touched by Apply and keeps what the
    // instance already holds: the piece of "Fixed Pattern", for example, lists no "Tempo Range".
    std::vector<Setting> settings;
};

// Everything that goes into one output file.
struct Example
{
    // Added to the folder after a slash, so it carries its own extension and may hold spaces, as
    // in "Piano Solo.gemvane". It also tells in error messages which example failed.
    const char* file;
    // Goes into the document's "Title" parameter only; the file name does not depend on it.
    const char* title;
    // Applied from first to last. The tables put rules before the piece and the voices that name
    // them, and a followed voice before its followers, so that each name is already in the
    // document when a setting refers to it. Keep that order when adding entries.
    std::vector<Instance> instances;
};

// The values are the type numbers passed to GetObjectOfType, so they must not be renumbered. The
// enum is unscoped, which lets its names initialize the plain int in Instance. Type 1, which holds
// the title and author, is used directly in WriteExamples and has no entry in the tables.
enum { kNextNote = 2, kHarmony = 3, kRhythm = 4, kScale = 5, kPiece = 6, kVoice = 7 };

// Rules shared by several examples. Scale weights run by semitone above the
// root; harmony and next-note weights by interval; rhythm weights by the
// durations 240, 180, 120, 90, 60, 45, 30, 20 and 15 ticks (60 ticks a beat).
const Instance kMajor{kScale, "Major", {{"Value", "1 0 .6 0 .9 .5 0 1 0 .6 0 .3"}}};
// The weights above zero are at semitones 0, 2, 3, 5, 7, 9 and 10: with the root D that gives D E
// F G A B C. The minor third (.9 at 3) is weighted well above the second (.6 at 2).
const Instance kDorian{kScale, "Dorian", {{"Value", "1 0 .6 .9 0 .6 0 1 0 .5 .8 0"}}};
// Five weights are above zero, at semitones 0, 2, 4, 7 and 9: with the root C that gives C D E G
// A.
const Instance kPentatonic{kScale, "Pentatonic", {{"Value", "1 0 .7 0 .8 0 0 1 0 .7 0 0"}}};
// The fifth (1 at 7 semitones) and the major third (.9 at 4) weigh most. Intervals of 1, 6 and 11
// semitones have weight 0, while 2 and 10 keep a small .05.
const Instance kConsonant{kHarmony, "Consonant", {{"Value", ".6 0 .05 .8 .9 .7 0 1 .4 .8 .05 0"}}};
// Unison and fifth share the top weight of 1 and the fourth follows with .8, while the thirds get
// only .3 and .5; in kConsonant the thirds have .8 and .9.
const Instance kOpen{kHarmony, "Open", {{"Value", "1 0 .1 .3 .5 .8 0 1 0 .6 .2 0"}}};
// The peak is at 2 semitones, with 1 and 3 next to it at .5 and .7. Larger intervals fall away, to
// 0 at 10 and 11.
const Instance kStepwise{kNextNote, "Stepwise", {{"Value", ".4 .5 1 .7 .5 .4 .05 .3 .05 .1 0 0"}}};
// The reverse of kStepwise: the fifth (1 at 7), the fourth (.9 at 5) and the major third (.8 at 4)
// lead, and a single semitone has only .1.
const Instance kLeaps{kNextNote, "Leaps", {{"Value", ".2 .1 .6 .5 .8 .9 0 1 .2 .4 .1 .3"}}};

// The shared rules are copied into these entries while the table is being initialized, so they
// have to be defined above it in this file. Rule settings refer to instances by name: renaming
// kDorian's "Dorian" means changing each "Scale Rules" that says "Dorian". A rhythm value holds
// nine weights, longest duration first: in "Driving", "0 0 .4 .2 1 .2 .7 0 .3" gives 120 ticks .4,
// 60 ticks (one beat) the peak of 1, and 30 ticks .7.
const std::vector<Example> kExamples = {
    {"rhythmic.gemvane",
     "Rhythmic",
     {
         kDorian,
         kConsonant,
         kStepwise,
         {kRhythm, "Driving", {{"Value", "0 0 .4 .2 1 .2 .7 0 .3"}}},
         {kRhythm, "Sustained", {{"Value", "1 .4 .8 .2 .3 0 0 0 0"}}},
         {kRhythm, "Eighths", {{"Value", "0 0 0 0 .2 0 1 0 .1"}}},
         {kPiece,
          "Piece",
          {{"Tempo", "100"},
           {"Tempo Range", "8"},
           {"Meter", "4:4"},
           {"Piece Roots", "D E A"},
           {"Piece Length", "600"},
           {"Piece Length Range", "60"},
           {"Scale Rules", "Dorian"},
           {"Harmony Rules", "Consonant"},
           {"Next Note Rules", "Stepwise"}}},
         {kVoice,
          "Bass",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "034-Electric Bass (finger)"},
           {"Pitch", "33"},
           {"Pitch Range", "14"},
           {"Rhythm Rules", "Driving"},
           {"Phrase Length", "8"},
           {"Phrase Length Range", "8"},
           {"Phrase Gaps", "1"},
           {"Phrase Gaps Range", "2"},
           {"Velocity", "0-100%=96"}}},
         {kVoice,
          "Keys",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "005-Electric Piano 1"},
           {"Pitch", "55"},
           {"Pitch Range", "16"},
           {"Rhythm Rules", "Sustained"},
           {"Chord Depth", "3"},
           {"Chord Depth Range", "1"},
           {"Velocity", "0-100%=70"},
           {"Reverb (91)", "50"}}},
         {kVoice,
          "Lead",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "074-Flute"},
           {"Pitch", "69"},
           {"Pitch Range", "15"},
           {"Rhythm Rules", "Driving"},
           {"Phrase Length", "6"},
           {"Phrase Gaps", "3"},
           {"Phrase Gaps Range", "6"},
           {"Velocity", "0-100%=80"},
           {"Reverb (91)", "40"}}},
         {kVoice,
          "Kick",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "D036-Kick Drum 1"},
           {"Rhythm Rules", "Sustained"},
           {"Harmonize?", "No"},
           {"Velocity", "0-100%=100"}}},
         {kVoice,
          "Hats",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "D042-Closed High Hat"},
           {"Rhythm Rules", "Eighths"},
           {"Harmonize?", "No"},
           {"Velocity", "0-100%=60"},
           {"Velocity Range", "0-100%=40"}}},
     }},
    {"ambient.gemvane",
     "Ambient",
     {
         kMajor,
         kOpen,
         kLeaps,
         {kRhythm, "Slow", {{"Value", "1 .6 .5 .1 .1 0 0 0 0"}}},
         {kPiece,
          "Piece",
          {{"Tempo", "60"},
           {"Tempo Range", "6"},
           {"Meter", "3:4"},
           {"Piece Roots", "Eb F Ab"},
           {"Piece Length", "600"},
           {"Piece Length Range", "60"},
           {"Scale Rules", "Major"},
           {"Harmony Rules", "Open"},
           {"Next Note Rules", "Leaps"}}},
         {kVoice,
          "Pad",
          {{"Voice Type", "Ambient"},
           {"Patch", "090-Pad 2 (warm)"},
           {"Pitch", "48"},
           {"Pitch Range", "19"},
           {"Ambient Gap Min", "1500"},
           {"Ambient Gap Range", "4000"},
           {"Ambient Duration", "4000"},
           {"Ambient Duration Range", "8000"},
           {"Chord Depth", "2"},
           {"Velocity", "0-100%=60"},
           {"Reverb (91)", "100"}}},
         {kVoice,
          "Strings",
          {{"Voice Type", "Ambient"},
           {"Patch", "050-String Ensemble 2"},
           {"Pitch", "41"},
           {"Pitch Range", "14"},
           {"Ambient Gap Min", "3000"},
           {"Ambient Gap Range", "6000"},
           {"Ambient Duration", "6000"},
           {"Ambient Duration Range", "6000"},
           {"Velocity", "0-100%=50"},
           {"Volume", "0-49%=100 50-100%=120"}}},
         {kVoice,
          "Choir",
          {{"Voice Type", "Ambient"},
           {"Patch", "053-Choir Aahs"},
           {"Pitch", "57"},
           {"Pitch Range", "12"},
           {"Ambient Gap Min", "5000"},
           {"Ambient Gap Range", "9000"},
           {"Ambient Duration", "3000"},
           {"Ambient Duration Range", "5000"},
           {"Velocity", "0-100%=45"}}},
         {kVoice,
          "Bells",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "011-Music Box"},
           {"Pitch", "72"},
           {"Pitch Range", "17"},
           {"Rhythm Rules", "Slow"},
           {"Phrase Length", "3"},
           {"Phrase Length Range", "4"},
           {"Phrase Gaps", "4"},
           {"Phrase Gaps Range", "8"},
           {"Velocity", "0-100%=55"},
           {"Reverb (91)", "110"}}},
     }},
    {"fixedpattern.gemvane",
     "Fixed Pattern",
     {
         kPentatonic,
         kConsonant,
         kStepwise,
         {kRhythm, "Even", {{"Value", "0 0 1 0 .8 0 .3 0 0"}}},
         {kPiece,
          "Piece",
          {{"Tempo", "112"},
           {"Meter", "4:4"},
           {"Piece Roots", "C G"},
           {"Piece Length", "600"},
           {"Piece Length Range", "60"},
           {"Scale Rules", "Pentatonic"},
           {"Harmony Rules", "Consonant"},
           {"Next Note Rules", "Stepwise"}}},
         {kVoice,
          "Arp",
          {{"Voice Type", "Fixed Pattern"},
           {"Patch", "013-Marimba"},
           {"Pitch", "60"},
           {"Pitch Range", "24"},
           {"Patterns",
            "<100 B 30 1 30 3 30 5 30 8 30 5 30 3 30 1 30 3> "
            "<60 B 60 5 30 6 30 8 60 9 60 8> "
            "<40 B 30 1 30 1 30 5 30 5 60 6 60 5>"},
           {"Mutation factor", "150"},
           {"Mutate No. Bars", "4"},
           {"Velocity", "0-100%=80"}}},
         {kVoice,
          "Bass",
          {{"Voice Type", "Fixed Pattern"},
           {"Patch", "039-Synth Bass 1"},
           {"Pitch", "36"},
           {"Pitch Range", "12"},
           {"Patterns", "<100 B 60 1 60 -1 60 1 60 5> <50 B 90 1 30 1 60 4 60 5>"},
           {"Velocity", "0-100%=95"}}},
         {kVoice,
          "Drums",
          {{"Voice Type", "Fixed Pattern"},
           {"Patch", "D038-Snare Drum 1"},
           {"Harmonize?", "No"},
           {"Patterns", "<100 R -60 60 -60 60.80> <30 R -60 60 -30 30.50 60>"},
           {"Velocity", "0-100%=90"}}},
         {kVoice,
          "Pad",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "089-Pad 1 (new age)"},
           {"Pitch", "52"},
           {"Pitch Range", "12"},
           {"Rhythm Rules", "Even"},
           {"Chord Depth", "3"},
           {"Velocity", "0-100%=50"}}},
     }},
    {"follows.gemvane",
     "Follows",
     {
         kMajor,
         kConsonant,
         kStepwise,
         {kRhythm, "Melody", {{"Value", ".3 .2 1 .4 .8 .2 .3 0 0"}}},
         {kRhythm, "Bass", {{"Value", "1 .3 .6 0 .2 0 0 0 0"}}},
         {kPiece,
          "Piece",
          {{"Tempo", "84"},
           {"Tempo Range", "6"},
           {"Meter", "4:4"},
           {"Piece Roots", "F Bb"},
           {"Piece Length", "600"},
           {"Piece Length Range", "60"},
           {"Scale Rules", "Major"},
           {"Harmony Rules", "Consonant"},
           {"Next Note Rules", "Stepwise"}}},
         {kVoice,
          "Melody",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "069-Oboe"},
           {"Pitch", "65"},
           {"Pitch Range", "14"},
           {"Rhythm Rules", "Melody"},
           {"Phrase Length", "6"},
           {"Phrase Length Range", "6"},
           {"Phrase Gaps", "2"},
           {"Phrase Gaps Range", "4"},
           {"Velocity", "0-100%=85"}}},
         {kVoice,
          "Echo",
          {{"Voice Type", "Follows"},
           {"Patch", "072-Clarinet"},
           {"Pitch", "53"},
           {"Pitch Range", "14"},
           {"Follow Named Voice", "Melody"},
           {"Follow Strategy", "Interval Within Scale Rule"},
           {"Follow Shift/Interval", "-2"},
           {"Follow Delay Unit", "Beats (60ths of a)"},
           {"Follow Delay", "120"},
           {"Follow Percent", "90"},
           {"Velocity", "0-100%=70"}}},
         {kVoice,
          "Thirds",
          {{"Voice Type", "Follows"},
           {"Patch", "041-Violin"},
           {"Pitch", "70"},
           {"Pitch Range", "12"},
           {"Follow Named Voice", "Melody"},
           {"Follow Strategy", "Chordal Harmony"},
           {"Follow Percent", "60"},
           {"Velocity", "0-100%=55"}}},
         {kVoice,
          "Bass",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "043-Cello"},
           {"Pitch", "36"},
           {"Pitch Range", "12"},
           {"Rhythm Rules", "Bass"},
           {"Velocity", "0-100%=75"}}},
     }},
    {"repeatbar.gemvane",
     "Repeat Bar",
     {
         kDorian,
         kConsonant,
         kStepwise,
         {kRhythm, "Riff", {{"Value", "0 0 .5 .3 1 .3 .6 0 0"}}},
         {kRhythm, "Long", {{"Value", "1 .3 .4 0 0 0 0 0 0"}}},
         {kPiece,
          "Piece",
          {{"Tempo", "92"},
           {"Meter", "4:4"},
           {"Piece Roots", "A E"},
           {"Piece Length", "600"},
           {"Piece Length Range", "60"},
           {"Scale Rules", "Dorian"},
           {"Harmony Rules", "Consonant"},
           {"Next Note Rules", "Stepwise"}}},
         {kVoice,
          "Riff",
          {{"Voice Type", "Repeat Bar"},
           {"Patch", "028-Electric Guitar (clean)"},
           {"Pitch", "52"},
           {"Pitch Range", "15"},
           {"Rhythm Rules", "Riff"},
           {"Repeat Bars Percent", "75"},
           {"Repeat Bar History", "2"},
           {"Repeat Bar History Range", "2"},
           {"Repeat For Bars", "2"},
           {"Repeat For Bars Range", "2"},
           {"Velocity", "0-100%=80"}}},
         {kVoice,
          "Bass",
          {{"Voice Type", "Repeat Bar"},
           {"Patch", "035-Electric Bass (pick)"},
           {"Pitch", "33"},
           {"Pitch Range", "12"},
           {"Rhythm Rules", "Riff"},
           {"Repeat Bars Percent", "85"},
           {"Repeat Bar History", "1"},
           {"Repeat For Bars", "3"},
           {"Velocity", "0-100%=90"}}},
         {kVoice,
          "Organ",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "017-Drawbar Organ"},
           {"Pitch", "55"},
           {"Pitch Range", "12"},
           {"Rhythm Rules", "Long"},
           {"Chord Depth", "3"},
           {"Velocity", "0-100%=55"}}},
         {kVoice,
          "Ride",
          {{"Voice Type", "Repeat Bar"},
           {"Patch", "D051-Ride Cymbal 1"},
           {"Rhythm Rules", "Riff"},
           {"Harmonize?", "No"},
           {"Repeat Bars Percent", "90"},
           {"Velocity", "0-100%=60"}}},
     }},
};

// The editor's standard templates: small starting points for a new document.
const std::vector<Example> kTemplates = {
    {"Piano Solo.gemvane",
     "Piano Solo",
     {
         kMajor,
         kConsonant,
         kStepwise,
         {kRhythm, "Flowing", {{"Value", ".2 .3 .8 .4 1 .3 .6 0 .2"}}},
         {kRhythm, "Held", {{"Value", "1 .5 .8 .1 .2 0 0 0 0"}}},
         {kPiece,
          "Piece",
          {{"Tempo", "88"},
           {"Tempo Range", "6"},
           {"Meter", "4:4"},
           {"Piece Roots", "C F G"},
           {"Piece Length", "600"},
           {"Piece Length Range", "60"},
           {"Scale Rules", "Major"},
           {"Harmony Rules", "Consonant"},
           {"Next Note Rules", "Stepwise"}}},
         {kVoice,
          "Right Hand",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "001-Acoustic Grand Piano"},
           {"Pitch", "64"},
           {"Pitch Range", "14"},
           {"Rhythm Rules", "Flowing"},
           {"Phrase Length", "6"},
           {"Phrase Gaps", "2"},
           {"Velocity", "0-100%=80"}}},
         {kVoice,
          "Left Hand",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "001-Acoustic Grand Piano"},
           {"Pitch", "45"},
           {"Pitch Range", "10"},
           {"Rhythm Rules", "Held"},
           {"Chord Depth", "2"},
           {"Velocity", "0-100%=64"}}},
     }},
    {"Ambient Pads.gemvane",
     "Ambient Pads",
     {
         kPentatonic,
         kOpen,
         kLeaps,
         {kPiece,
          "Piece",
          {{"Tempo", "60"},
           {"Meter", "4:4"},
           {"Piece Roots", "D A"},
           {"Piece Length", "900"},
           {"Piece Length Range", "120"},
           {"Scale Rules", "Pentatonic"},
           {"Harmony Rules", "Open"},
           {"Next Note Rules", "Leaps"}}},
         {kVoice,
          "Warm Pad",
          {{"Voice Type", "Ambient"},
           {"Patch", "090-Pad 2 (warm)"},
           {"Pitch", "50"},
           {"Pitch Range", "14"},
           {"Ambient Gap Min", "2000"},
           {"Ambient Gap Range", "5000"},
           {"Ambient Duration", "5000"},
           {"Ambient Duration Range", "6000"},
           {"Chord Depth", "2"},
           {"Velocity", "0-100%=55"},
           {"Reverb (91)", "100"}}},
         {kVoice,
          "Glass",
          {{"Voice Type", "Ambient"},
           {"Patch", "012-Vibraphone"},
           {"Pitch", "72"},
           {"Pitch Range", "12"},
           {"Ambient Gap Min", "3000"},
           {"Ambient Gap Range", "7000"},
           {"Ambient Duration", "1500"},
           {"Ambient Duration Range", "2000"},
           {"Velocity", "0-100%=45"},
           {"Reverb (91)", "110"}}},
     }},
    {"Small Band.gemvane",
     "Small Band",
     {
         kDorian,
         kConsonant,
         kStepwise,
         {kRhythm, "Walking", {{"Value", "0 0 .2 0 1 0 .2 0 0"}}},
         {kRhythm, "Comping", {{"Value", "0 .2 .6 .4 .8 .3 .5 0 0"}}},
         {kRhythm, "Ride", {{"Value", "0 0 0 0 1 0 .8 .3 0"}}},
         {kPiece,
          "Piece",
          {{"Tempo", "120"},
           {"Tempo Range", "4"},
           {"Meter", "4:4"},
           {"Piece Roots", "D G"},
           {"Piece Length", "600"},
           {"Piece Length Range", "60"},
           {"Scale Rules", "Dorian"},
           {"Harmony Rules", "Consonant"},
           {"Next Note Rules", "Stepwise"}}},
         {kVoice,
          "Bass",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "033-Acoustic Bass"},
           {"Pitch", "36"},
           {"Pitch Range", "12"},
           {"Rhythm Rules", "Walking"},
           {"Velocity", "0-100%=90"}}},
         {kVoice,
          "Piano",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "001-Acoustic Grand Piano"},
           {"Pitch", "57"},
           {"Pitch Range", "12"},
           {"Rhythm Rules", "Comping"},
           {"Chord Depth", "3"},
           {"Velocity", "0-100%=70"}}},
         {kVoice,
          "Ride",
          {{"Voice Type", "Rhythmic"},
           {"Patch", "D051-Ride Cymbal 1"},
           {"Rhythm Rules", "Ride"},
           {"Harmonize?", "No"},
           {"Velocity", "0-100%=60"},
           {"Velocity Range", "0-100%=30"}}},
     }},
};

// Finds or makes the instance for one table entry, then sets its parameters. On false the document
// may be left half changed, which does no harm because WriteExamples drops it without saving. The
// example's file name is passed in for the error message only.
bool Apply(Gemvane_File& doc, const Instance& wanted, const char* example)
{
    Gemvane_File_Object* object = doc.GetObjectOfType(wanted.type);
    if (!object)
        return false;
    // The piece is the document's one "Piece" instance; the first instance of
    // every other type takes the name of the "Default" one it replaces.
    Gemvane_File_ObjectInstance* inst = nullptr;
    // Tested first, so that a piece never reaches the "Default" search or the renaming below.
    if (wanted.type == kPiece) {
        inst = object->GetInstance(1);
    } else if (Gemvane_File_ObjectInstance* def = object->FindInstance("Default")) {
        // Once renamed, the instance no longer answers to "Default", so the next entry of the same
        // type is added instead. In "Rhythmic", "Driving" takes over the default rhythm, and
        // "Sustained" and "Eighths" become new instances.
        inst = def;
        if (!doc.RenameObjectInstance(def, wanted.name))
            return false;
    } else {
        // Reached when no "Default" of this type is left, normally from the second entry of a type
        // on.
        inst = object->AddInstance(wanted.name, false, true, nullptr);
    }
    // Covers the piece lookup and the added instance, both of which hand back a pointer that may
    // be null; a renamed default was already found to be non-null.
    if (!inst)
        return false;
    for (const Setting& s : wanted.settings) {
        Gemvane_File_ParameterInstance* value = inst->GetParameterInstanceByName(s.name);
        // The null test has to come first, since SetValue is called through the same pointer. An
        // unknown name and a refused value end in the same message.
        if (!value || !value->SetValue(s.value)) {
            std::fprintf(stderr, "%s: %s has no parameter \"%s\" taking \"%s\"\n", example, wanted.name, s.name,
                         s.value);
            return false;
        }
    }
    // Also the result for an entry with no settings, which would then just be renamed or added.
    return true;
}
}  // namespace

// Writes each example into the folder; false after the first failure.
bool WriteExamples(const std::vector<Example>& examples, const std::string& folder)
{
    // Files are written in table order, each finished before the next document is begun.
    for (const Example& example : examples) {
        // A new document for each example, so that Apply finds fresh "Default" instances to take
        // over and nothing carries over from the example before.
        Gemvane_File doc(nullptr);
        Gemvane_File_ObjectInstance* file = doc.GetObjectOfType(1)->GetInstance(1);
        file->GetParameterInstanceByName("Title")->SetValue(example.title);
        file->GetParameterInstanceByName("Author")->SetValue("Gemvane");
        for (const Instance& wanted : example.instances)
            if (!Apply(doc, wanted, example.file))
                return false;
        KxString text;
        // Taken only after the title, the author and all instances are set, since the text has to
        // hold the finished document.
        if (!doc.GetShareTextString(&text)) {
            std::fprintf(stderr, "%s: could not make the share text\n", example.file);
            return false;
        }
        // The folder is used as given: "out" and "ambient.gemvane" make "out/ambient.gemvane".
        const std::string path = folder + "/" + example.file;
        // The length comes from the string itself, so exactly the share text is written, without a
        // terminating zero.
        if (KxSafeWriteFile(path, text.GetText(), static_cast<size_t>(text.GetLength())) != KxSafeFile::kOk) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return false;
        }
        // Printed only after a successful write, so standard output lists just the files written;
        // errors go to standard error.
        std::printf("%s\n", path.c_str());
    }
    return true;
}

// Exit codes: 0 when everything was written, 1 when an example or a template failed, 2 for a wrong
// number of arguments.
int main(int argc, char** argv)
{
    // argv[0] counts too, so 2 means one folder and 3 means two.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER [TEMPLATES_FOLDER]\n", argv[0]);
        return 2;
    }
    if (!WriteExamples(kExamples, argv[1]))
        return 1;
    // Comes after the examples, so a failure here leaves all of them written. The argc test guards
    // argv[2], which holds a folder only when a second one was given. No file name occurs in both
    // tables, so the two folders may be the same.
    if (argc == 3 && !WriteExamples(kTemplates, argv[2]))
        return 1;
    return 0;
}
