/*
 * Holds the document schema as three constant tables and answers look-ups in them. A look-up walks
 * its table from the top and stops at the closing row, whose text pointer is null, so the first
 * match wins and a table without that row would be read past its end. Rows and texts are static:
 * the pointers handed out stay valid while the program runs, callers must not free them, and
 * reading needs no lock. ParseNoteSpec uses no table; it takes the program, bank and drum numbers
 * out of a patch text such as those in the vocabulary.
 */
#include "composer/document/GemvaneParameterTable.h"

#include <cstring>

#include "composer/document/ZnValueText.h"

// The three tables are the document schema; stored files, the compact JSON codes and the
// script API depend on every id, text and order below, so edit nothing here lightly.

namespace {

// The type numbers return as the first column of ObjectParameterTable, so 7 ties the voice type to
// its parameters there. The last row ends a scan by its null name, and its 0 belongs to no real
// type, which lets GemvaneObjectTypeFromName return 0 for a text it does not find. A new type must
// go above that row, since a scan sees nothing below it.
const ZnObjectTypeRow ObjectTypeTable[] = {
    {1, "File", "File", "File"},
    {2, "Frequency Jump Rule", "FrequencyJumpRule", "Next Note Rule"},
    {3, "Harmony Rule", "HarmonyRule", "Harmony Rule"},
    {4, "Rhythm Rule", "RhythmRule", "Rhythm Rule"},
    {5, "Scale Rule", "ScaleRule", "Scale Rule"},
    {6, "Piece", "Piece", "Piece"},
    {7, "Voice", "Voice", "Voice"},
    {0, nullptr, nullptr, nullptr},
};

// {object type, id, name, default text, kind, minimum, maximum, live, short label}
const ZnParameterRow ObjectParameterTable[] = {
    {1, 3, "Title", "?", 1, 0, 0, false, nullptr},
    {1, 4, "Author", "?", 1, 0, 0, false, nullptr},
    {1, 90, "Midi File Recordable ?", "Yes", 5, 1, 2, false, nullptr},
    {1, 91, "Midi File Recording Rights Relinquished ?", "No", 5, 1, 2, false, nullptr},
    {1, 308, "Midi Output Device", "?", 1, 0, 0, false, nullptr},
    {1, 309, "Midi Input Device", "?", 1, 0, 0, false, nullptr},
    {1, 310, "Midi Sync?", "No", 1, 0, 0, false, nullptr},
    {1, 329, "Sylbrin?", "Yes", 1, 0, 0, false, nullptr},
    {1, 311, "Notes", "?", 18, 0, 0, false, nullptr},
    {1, 323, "Listen?", "No", 5, 1, 2, false, nullptr},
    {2, 6, "Value", ".0379 .127 .127 .0879 .0379 .025 .012 .012 .012 .012 .006 .003 0", 9, 0, 0, true, nullptr},
    {3, 5, "Value", ".0469 0 0 .079 .1099 .127 .079 .079 .079 .0149 .012 0 0", 9, 0, 0, true, nullptr},
    {4, 8, "Value", "0 0 .127 .063 .063 .0309 .0309 0 0", 9, 0, 0, true, nullptr},
    {5, 7, "Value", ".127 0 .063 0 .127 .063 0 .127 0 .063 0 .063", 9, 0, 0, true, nullptr},
    {6, 10, "Tempo", "40", 2, 1, 400, true, nullptr},
    {6, 11, "Tempo Range", "40", 2, 0, 400, true, "Range"},
    {6, 12, "Drum Set", "0", 2, 0, 127, false, nullptr},
    {6, 14, "Meter", "4:4", 5, 222, 241, true, nullptr},
    {6, 15, "Piece Length", "300", 2, 1, 32000, true, nullptr},
    {6, 16, "Piece Length Range", "0", 2, 0, 32000, true, nullptr},
    {6, 17, "Piece Gap", "0", 2, 0, 10, true, "Piece Rest"},
    {6, 18, "Piece Gap Range", "0", 2, 0, 20, true, "Piece Rest Range"},
    {6, 291, "Piece Auto Restart", "Yes", 5, 1, 2, true, "Auto Restart?"},
    {6, 19, "Piece Roots", "Ab A Bb B C Db D Eb E F Gb G", 7, 242, 259, true, nullptr},
    {6, 25, "Next Note Rules", "?", 13, 0, 0, true, nullptr},
    {6, 26, "Harmony Rules", "?", 11, 0, 0, true, nullptr},
    {6, 27, "Scale Rules", "?", 12, 0, 0, true, nullptr},
    {6, 71, "Tempo Envelope Range", "25", 2, 0, 400, true, "Envelope Range"},
    {6, 72, "Tempo Envelope", "0-100%=0", 10, 0, 0, true, "Envelope"},
    {6, 73, "Tempo Change", "No", 5, 1, 2, true, "Change?"},
    {6, 312, "Script_Start", "", 20, 0, 0, false, "Start"},
    {6, 314, "Script_Bar", "", 20, 0, 0, false, "Bar"},
    {6, 315, "Script_MidiIn_CC", "", 20, 0, 0, false, "MIDI In CC"},
    {6, 318, "Script_MidiIn_Note", "", 20, 0, 0, false, "MIDI In Note"},
    {6, 320, "Script_Stop", "", 20, 0, 0, false, "Stop"},
    {7, 296, "Use Patch?", "Yes", 5, 1, 2, true, nullptr},
    {7, 49, "MIDI Channel", "0", 2, 0, 16, true, nullptr},
    {7, 33, "Ambient Units", "Seconds (thousandths of a)", 5, 3, 5, true, "Units"},
    {7, 34, "Ambient Gap Min", "2000", 2, 0, 32000, true, "Gap Minimum"},
    {7, 35, "Ambient Gap Range", "6000", 2, 0, 32000, true, "Gap Range"},
    {7, 36, "Ambient Duration", "2000", 2, 0, 32000, true, "Duration"},
    {7, 37, "Ambient Duration Range", "6000", 2, 0, 32000, true, "Duration Range"},
    {7, 38, "Repeat Bars Percent", "70", 2, 0, 100, true, "Percent"},
    {7, 39, "Repeat Bar History Range", "2", 2, 0, 100, true, "History Range"},
    {7, 40, "Chorus (93)", "-1", 2, -1, 127, true, nullptr},
    {7, 41, "Follow Named Voice", "?", 15, 0, 0, true, "Follow Voice"},
    {7, 42, "Follow Shift/Interval", "0", 2, -60, 60, true, "Shift/Interval"},
    {7, 43, "Pitch", "33", 4, 0, 127, true, nullptr},
    {7, 44, "Pitch Range", "24", 2, 11, 127, true, nullptr},
    {7, 46, "Harmonize?", "Yes", 5, 1, 2, true, nullptr},
    {7, 47, "Harmony Duration", "16000", 2, -1, 32000, false, nullptr},
    {7, 48, "Patch", "098-FX 2 (soundtrack)", 6, 32, 220, true, nullptr},
    {7, 50, "Mute", "No", 5, 1, 2, true, nullptr},
    {7, 51, "Patterns", "<100 B 240 0>", 19, 0, 0, true, nullptr},
    {7, 52, "Patterns Use Percent", "100", 2, 0, 100, true, "Use Percent"},
    {7, 53, "Phrase Length", "4", 2, 1, 256, true, nullptr},
    {7, 54, "Phrase Length Range", "12", 2, 0, 256, true, nullptr},
    {7, 55, "Portamento (65)", "-1", 2, -1, 127, true, "Portamento (84)"},
    {7, 56, "Phrase Gaps", "1", 2, 0, 256, true, nullptr},
    {7, 57, "Phrase Gaps Range", "5", 2, 0, 256, true, nullptr},
    {7, 58, "Reverb (91)", "-1", 2, -1, 127, true, nullptr},
    {7, 59, "Pan (10)", "0-100%=64", 10, 0, 0, true, "Envelope"},
    {7, 60, "MIDI Channel Sharing", "No", 5, 1, 2, true, nullptr},
    {7, 61, "Next Note Rules", "?", 13, 0, 0, true, nullptr},
    {7, 62, "Harmony Rules", "?", 11, 0, 0, true, nullptr},
    {7, 63, "Rhythm Rules", "?", 14, 0, 0, true, nullptr},
    {7, 64, "Scale Rules", "?", 12, 0, 0, true, nullptr},
    {7, 65, "Velocity", "0-100%=64", 10, 0, 0, true, nullptr},
    {7, 66, "Velocity Range", "0-100%=30", 10, 0, 0, true, nullptr},
    {7, 67, "Velocity Change", "0-100%=20", 10, 0, 0, true, nullptr},
    {7, 68, "Velocity Change Range", "0-100%=20", 10, 0, 0, true, nullptr},
    {7, 69, "Voice Type", "Rhythmic", 16, 6, 11, true, nullptr},
    {7, 70, "Volume", "0-100%=127", 10, 0, 0, true, "Envelope"},
    {7, 80, "Mutation factor", "0", 3, 0, 1000, true, "Mutation Factor"},
    {7, 81, "Mutate No. Bars", "0", 2, 0, 100, true, "Bars Between"},
    {7, 82, "Mutate No. Bars Range", "0", 2, 0, 100, true, "Bars Range"},
    {7, 83, "Patch Change Bars", "0", 2, 0, 100, false, nullptr},
    {7, 84, "Patch Change Bars Range", "0", 2, 0, 100, false, nullptr},
    {7, 85, "Modulation (1)", "-1", 2, -1, 127, false, nullptr},
    {7, 86, "Damper/Hold (64)", "-1", 2, -1, 127, true, nullptr},
    {7, 87, "Sostenuto (66)", "-1", 2, -1, 127, false, nullptr},
    {7, 88, "Expression (11)", "-1", 2, -1, 127, false, nullptr},
    {7, 89, "Soft (67)", "-1", 2, -1, 127, false, nullptr},
    {7, 97, "Meter", "?", 5, 221, 241, true, nullptr},
    {7, 98, "Follow Shift/Interval Range", "0", 2, -60, 60, true, "S/I Range"},
    {7, 99, "Follow Delay Unit", "Seconds (thousandths of a)", 5, 12, 14, true, "Units"},
    {7, 100, "Follow Delay", "0", 2, 0, 32000, true, "Delay"},
    {7, 101, "Follow Strategy", "Chordal Harmony", 5, 15, 17, true, "Strategy"},
    {7, 102, "Follow Percent", "100", 2, 0, 100, true, "Percent"},
    {7, 103, "Follow Delay Range", "0", 2, 0, 32000, true, "Delay Range"},
    {7, 104, "Mutation of Rhythm", "Yes", 5, 1, 2, true, "Mutate Rhythm?"},
    {7, 109, "Damper Release", "No", 5, 1, 2, true, nullptr},
    {7, 135, "Repeat For Bars", "1", 2, 1, 100, true, "Bars"},
    {7, 136, "Repeat For Bars Range", "0", 2, 0, 100, true, "Bars Range"},
    {7, 137, "Repeat Bar History", "1", 2, 1, 100, true, "History"},
    {7, 138, "Repeat Specific Voice", "?", 15, 0, 0, true, "Voice"},
    {7, 139, "Phrase Note Rest %", "0", 2, 0, 100, true, "Note Rest %"},
    {7, 140, "Pitch Bend Offset", "0", 2, -8192, 8191, true, "Pitch Bend Offset"},
    {7, 141, "Micro Modulation Pulse", "0", 2, 0, 10000, false, nullptr},
    {7, 142, "Micro Modulation Pulse Range", "0", 2, 0, 10000, false, nullptr},
    {7, 143, "Micro Modulation Range", "0", 2, 0, 127, false, nullptr},
    {7, 144, "Micro Modulation Update", "0", 2, 0, 10000, false, nullptr},
    {7, 145, "Micro Modulation Update Range", "0", 2, 0, 10000, false, nullptr},
    {7, 146, "Micro Note Delay Change", "0", 2, 0, 1000, true, "Delay Change"},
    {7, 147, "Micro Note Delay Offset", "0", 2, -1000, 1000, true, "Delay Offset"},
    {7, 148, "Micro Note Delay Range", "0", 2, 0, 1000, true, "Delay Range"},
    {7, 149, "Micro Pitch Change", "0", 2, 0, 1000, true, "Pitch Change"},
    {7, 150, "Micro Pitch Range", "0", 2, 0, 8191, true, "Pitch Range"},
    {7, 151, "Micro Pitch Update", "0", 2, 0, 10000, true, "Pitch Update"},
    {7, 152, "Micro Pitch Update Range", "0", 2, 0, 10000, true, "Update Range"},
    {7, 153, "Micro Volume Change", "0", 2, 0, 127, true, "Change"},
    {7, 154, "Micro Volume Range", "0", 2, 0, 127, true, "Range"},
    {7, 155, "Micro Volume Update", "0", 2, 0, 1000, true, "Update"},
    {7, 156, "Micro Volume Update Range", "0", 2, 0, 10000, true, "Update Range"},
    {7, 157, "Pitch Bend Sensitivity", "2", 2, 0, 24, true, "Bend Sensitivity"},
    {7, 163, "Brightness (74)", "64", 2, -1, 127, false, nullptr},
    {7, 165, "Harmonic Content (71)", "-1", 2, -1, 127, true, nullptr},
    {7, 184, "User Controller 1 Midi Command", "11", 8, 0, 0, true, "MIDI CC"},
    {7, 185, "User Controller 1 Mode", "-1 - Off", 5, 18, 23, true, "Mode"},
    {7, 186, "User Controller 1 Minimum", "0", 2, 0, 127, true, "Minimum"},
    {7, 187, "User Controller 1 Range", "127", 2, 0, 127, true, "Range"},
    {7, 188, "User Controller 1 Change", "1", 2, 0, 127, true, "Change"},
    {7, 189, "User Controller 1 Change Range", "0", 2, 0, 127, true, "Change Range"},
    {7, 190, "User Controller 1 Update", "0", 2, 0, 10000, true, "Update"},
    {7, 191, "User Controller 1 Update Range", "0", 2, 0, 10000, true, "Update Range"},
    {7, 304, "User Controller 1 Update Unit", "Seconds (thousandths of a)", 5, 30, 31, true, "Update Units"},
    {7, 306, "User Controller 1 Phase Shift", "0", 2, 0, 100, true, "Phase Shift%"},
    {7, 307, "User Controller 2 Phase Shift", "0", 2, 0, 100, true, "Phase Shift%"},
    {7, 192, "Chord Depth", "1", 2, 1, 32, true, "Depth"},
    {7, 193, "Chord Pitch Offset", "0", 2, -60, 60, true, "Pitch Offset"},
    {7, 194, "Chord Delay", "0", 2, 0, 32000, true, "Delay"},
    {7, 195, "Chord Depth Percent", "100", 2, 0, 100, true, "Depth %"},
    {7, 197, "Chord Delay Unit", "Beats (60ths of a)", 5, 24, 26, true, "Delay Unit"},
    {7, 198, "Chord Velocity Factor", "0", 2, -100, 100, true, "Velocity Factor"},
    {7, 199, "Chord Delay Range", "0", 2, 0, 32000, true, "Delay Range"},
    {7, 200, "Chord Depth Range", "0", 2, 0, 32, true, "Depth Range"},
    {7, 201, "Chord Strategy", "Chordal Harmony", 5, 27, 29, true, "Strategy"},
    {7, 202, "Chord Shift/Interval", "0", 2, -60, 60, true, "Shift/Interval"},
    {7, 203, "Chord Shift/Interval Range", "0", 2, -60, 60, true, "S/I Range"},
    {7, 204, "User Controller 2 Midi Command", "11", 8, 0, 0, true, "MIDI CC"},
    {7, 205, "User Controller 2 Mode", "-1 - Off", 5, 18, 23, true, "Mode"},
    {7, 206, "User Controller 2 Minimum", "0", 2, 0, 127, true, "Minimum"},
    {7, 207, "User Controller 2 Range", "127", 2, 0, 127, true, "Range"},
    {7, 208, "User Controller 2 Change", "1", 2, 0, 127, true, "Change"},
    {7, 209, "User Controller 2 Change Range", "0", 2, 0, 127, true, "Change Range"},
    {7, 210, "User Controller 2 Update", "0", 2, 0, 10000, true, "Update"},
    {7, 211, "User Controller 2 Update Range", "0", 2, 0, 10000, true, "Update Range"},
    {7, 305, "User Controller 2 Update Unit", "Seconds (thousandths of a)", 5, 30, 31, true, "Update Units"},
    {7, 212, "User Controller 1 Beat Cycle Length", "0", 2, 0, 32000, true, "Beat Cycle Length"},
    {7, 213, "User Controller 2 Beat Cycle Length", "0", 2, 0, 32000, true, "Beat Cycle Length"},
    {7, 234, "Copyright", "?", 1, 0, 0, false, nullptr},
    {7, 235, "Notes", "?", 18, 0, 0, false, nullptr},
    {7, 236, "Recordable?", "No", 5, 1, 2, false, nullptr},
    {7, 247, "Mute Lock ?", "No", 5, 1, 2, false, nullptr},
    {7, 292, "User Envelope 1 MIDI CC", "7", 8, 0, 0, true, "MIDI CC"},
    {7, 293, "User Envelope 1 Enabled", "Yes", 5, 1, 2, true, "Enabled?"},
    {7, 294, "User Envelope 2 MIDI CC", "10", 8, 0, 0, true, "MIDI CC"},
    {7, 295, "User Envelope 2 Enabled", "Yes", 5, 1, 2, true, "Enabled?"},
    {7, 297, "MIDI CC instead of Note?", "No", 5, 1, 2, true, "CC for Note On?"},
    {7, 298, "MIDI CC Note On Value", "11", 8, 0, 0, true, "Note On CC"},
    {7, 299, "MIDI CC for Note On Velocity?", "No", 5, 1, 2, true, "CC for Velocity?"},
    {7, 300, "MIDI CC Note On Velocity", "11", 8, 0, 0, true, "Velocity CC"},
    {7, 301, "MIDI CC for Note Off?", "No", 5, 1, 2, true, "CC for Off?"},
    {7, 302, "MIDI CC Note Off Value", "11", 8, 0, 0, true, "Note Off CC"},
    {7, 303, "Voice Root", "?", 7, 243, 260, true, nullptr},
    {7, 313, "Script_Start", "", 20, 0, 0, false, "Start"},
    {7, 316, "Script_Bar", "", 20, 0, 0, false, "Bar"},
    {7, 317, "Script_MidiIn_CC", "", 20, 0, 0, false, "MIDI In CC"},
    {7, 319, "Script_MidiIn_Note", "", 20, 0, 0, false, "MIDI In Note"},
    {7, 321, "Script_Stop", "", 20, 0, 0, false, "Stop"},
    {7, 322, "Script_Composed", "", 20, 0, 0, false, "Composed"},
    {6, 324, "Length Units", "Seconds", 5, 261, 262, true, nullptr},
    {7, 325, "Articulation Minimum", "100", 2, 1, 100, true, "Minimum"},
    {7, 326, "Articulation Range", "0", 2, 0, 100, true, "Range"},
    {7, 327, "Articulation Change", "0", 2, 0, 100, true, "Change"},
    {7, 328, "Articulation Change Range", "0", 2, 0, 100, true, "Change Range"},
    {0, 0, nullptr, nullptr, 0, 0, 0, false, nullptr},
};

// Stored in code order except 30 and 31, which follow 23; a text search returns the
// first row in this order.
const ZnChoiceRow ChoiceVocabularyTable[] = {
    {1, "No"},
    {2, "Yes"},
    {3, "Seconds (thousandths of a)"},
    {4, "Beats (60ths of a)"},
    {5, "Full seconds"},
    {6, "Rhythmic"},
    {7, "Ambient"},
    {8, "Follows"},
    {9, "Repeat Bar"},
    {10, "Fixed Pattern"},
    {11, "Listening"},
    {12, "Seconds (thousandths of a)"},
    {13, "Beats (60ths of a)"},
    {14, "Full seconds"},
    {15, "Chordal Harmony"},
    {16, "Interval Within Scale Rule"},
    {17, "Semitone Shift"},
    {18, "-1 - Off"},
    {19, "0 - Random Drift"},
    {20, "1 - LFO (Min-Max-Min)"},
    {21, "2 - LFO (Max-Min-Max)"},
    {22, "3 - Sawtooth (Min-Max)"},
    {23, "4 - Sawtooth (Max-Min)"},
    {30, "Seconds (thousandths of a)"},
    {31, "Full seconds"},
    {24, "Beats (60ths of a)"},
    {25, "Quantized Beats (60ths of a)"},
    {26, "Seconds (thousandths of a)"},
    {27, "Chordal Harmony"},
    {28, "Interval Within Scale Rule"},
    {29, "Semitone Shift"},
    {32, "001-Acoustic Grand Piano"},
    {33, "002-Bright Acoustic Piano"},
    {34, "003-Electric Grand Piano"},
    {35, "004-Honky-tonk Piano"},
    {36, "005-Electric Piano 1"},
    {37, "006-Electric Piano 2"},
    {38, "007-Harpsichord"},
    {39, "008-Clavinet"},
    {40, "009-Celesta"},
    {41, "010-Glockenspiel"},
    {42, "011-Music Box"},
    {43, "012-Vibraphone"},
    {44, "013-Marimba"},
    {45, "014-Xylophone"},
    {46, "015-Tubular Bells"},
    {47, "016-Dulcimer"},
    {48, "017-Drawbar Organ"},
    {49, "018-Percussive Organ"},
    {50, "019-Rock Organ"},
    {51, "020-Church Organ"},
    {52, "021-Reed Organ"},
    {53, "022-Accordion"},
    {54, "023-Harmonica"},
    {55, "024-Tango Accordion"},
    {56, "025-Acoustic Guitar (nylon)"},
    {57, "026-Acoustic Guitar (steel)"},
    {58, "027-Electric Guitar (jazz)"},
    {59, "028-Electric Guitar (clean)"},
    {60, "029-Electric Guitar (muted)"},
    {61, "030-Overdriven Guitar"},
    {62, "031-Distortion Guitar"},
    {63, "032-Guitar harmonics"},
    {64, "033-Acoustic Bass"},
    {65, "034-Electric Bass (finger)"},
    {66, "035-Electric Bass (pick)"},
    {67, "036-Fretless Bass"},
    {68, "037-Slap Bass 1"},
    {69, "038-Slap Bass 2"},
    {70, "039-Synth Bass 1"},
    {71, "040-Synth Bass 2"},
    {72, "041-Violin"},
    {73, "042-Viola"},
    {74, "043-Cello"},
    {75, "044-Contrabass"},
    {76, "045-Tremolo Strings"},
    {77, "046-Pizzicato Strings"},
    {78, "047-Orchestral Harp"},
    {79, "048-Timpani"},
    {80, "049-String Ensemble 1"},
    {81, "050-String Ensemble 2"},
    {82, "051-SynthStrings 1"},
    {83, "052-SynthStrings 2"},
    {84, "053-Choir Aahs"},
    {85, "054-Voice Oohs"},
    {86, "055-Synth Voice"},
    {87, "056-Orchestra Hit"},
    {88, "057-Trumpet"},
    {89, "058-Trombone"},
    {90, "059-Tuba"},
    {91, "060-Muted Trumpet"},
    {92, "061-French Horn"},
    {93, "062-Brass Section"},
    {94, "063-SynthBrass 1"},
    {95, "064-SynthBrass 2"},
    {96, "065-Soprano Sax"},
    {97, "066-Alto Sax"},
    {98, "067-Tenor Sax"},
    {99, "068-Baritone Sax"},
    {100, "069-Oboe"},
    {101, "070-English Horn"},
    {102, "071-Bassoon"},
    {103, "072-Clarinet"},
    {104, "073-Piccolo"},
    {105, "074-Flute"},
    {106, "075-Recorder"},
    {107, "076-Pan Flute"},
    {108, "077-Blown Bottle"},
    {109, "078-Shakuhachi"},
    {110, "079-Whistle"},
    {111, "080-Ocarina"},
    {112, "081-Lead 1 (square)"},
    {113, "082-Lead 2 (sawtooth)"},
    {114, "083-Lead 3 (calliope)"},
    {115, "084-Lead 4 (chiff)"},
    {116, "085-Lead 5 (charang)"},
    {117, "086-Lead 6 (voice)"},
    {118, "087-Lead 7 (fifths)"},
    {119, "088-Lead 8 (bass + lead)"},
    {120, "089-Pad 1 (new age)"},
    {121, "090-Pad 2 (warm)"},
    {122, "091-Pad 3 (polysynth)"},
    {123, "092-Pad 4 (choir)"},
    {124, "093-Pad 5 (bowed)"},
    {125, "094-Pad 6 (metallic)"},
    {126, "095-Pad 7 (halo)"},
    {127, "096-Pad 8 (sweep)"},
    {128, "097-FX 1 (rain)"},
    {129, "098-FX 2 (soundtrack)"},
    {130, "099-FX 3 (crystal)"},
    {131, "100-FX 4 (atmosphere)"},
    {132, "101-FX 5 (brightness)"},
    {133, "102-FX 6 (goblins)"},
    {134, "103-FX 7 (echoes)"},
    {135, "104-FX 8 (sci-fi)"},
    {136, "105-Sitar"},
    {137, "106-Banjo"},
    {138, "107-Shamisen"},
    {139, "108-Koto"},
    {140, "109-Kalimba"},
    {141, "110-Bag pipe"},
    {142, "111-Fiddle"},
    {143, "112-Shanai"},
    {144, "113-Tinkle Bell"},
    {145, "114-Agogo"},
    {146, "115-Steel Drums"},
    {147, "116-Woodblock"},
    {148, "117-Taiko Drum"},
    {149, "118-Melodic Tom"},
    {150, "119-Synth Drum"},
    {151, "120-Reverse Cymbal"},
    {152, "121-Guitar Fret Noise"},
    {153, "122-Breath Noise"},
    {154, "123-Seashore"},
    {155, "124-Bird Tweet"},
    {156, "125-Telephone Ring"},
    {157, "126-Helicopter"},
    {158, "127-Applause"},
    {159, "128-Gunshot"},
    {160, "D027-High Q"},
    {161, "D028-Slap"},
    {162, "D029-Scratch Push"},
    {163, "D030-Scratch Pull"},
    {164, "D031-Sticks"},
    {165, "D032-Square Click"},
    {166, "D033-Metronome Click"},
    {167, "D034-Metronome Bell"},
    {168, "D035-Kick Drum 2"},
    {169, "D036-Kick Drum 1"},
    {170, "D037-Side Stick"},
    {171, "D038-Snare Drum 1"},
    {172, "D039-Hand Clap"},
    {173, "D040-Snare Drum 2"},
    {174, "D041-Low Tom 2"},
    {175, "D042-Closed High Hat"},
    {176, "D043-Low Tom 1"},
    {177, "D044-Pedal High Hat"},
    {178, "D045-Mid Tom 2"},
    {179, "D046-Open High Hat"},
    {180, "D047-Mid Tom 1"},
    {181, "D048-High Tom 2"},
    {182, "D049-Crash Cymbal 1"},
    {183, "D050-High Tom 1"},
    {184, "D051-Ride Cymbal 1"},
    {185, "D052-Chinese Cymbal"},
    {186, "D053-Ride Bell"},
    {187, "D054-Tambourine"},
    {188, "D055-Splash Cymbal"},
    {189, "D056-Cow Bell"},
    {190, "D057-Crash Cymbal 2"},
    {191, "D058-Vibra Slap"},
    {192, "D059-Ride Cymbal 2"},
    {193, "D060-High Bongo"},
    {194, "D061-Low Bongo"},
    {195, "D062-Mute High Conga"},
    {196, "D063-Open High Conga"},
    {197, "D064-Low Conga"},
    {198, "D065-High Timbale"},
    {199, "D066-Low Timbale"},
    {200, "D067-High Agogo"},
    {201, "D068-Low Agogo"},
    {202, "D069-Cabasa"},
    {203, "D070-Maracas"},
    {204, "D071-Short High Whistle"},
    {205, "D072-Long Low Whistle"},
    {206, "D073-Short Guiro"},
    {207, "D074-Long Guiro"},
    {208, "D075-Claves"},
    {209, "D076-High Wood Block"},
    {210, "D077-Low Wood Block"},
    {211, "D078-Mute Cuica"},
    {212, "D079-Open Cuica"},
    {213, "D080-Mute Triangle"},
    {214, "D081-Open Triangle"},
    {215, "D082-Shaker"},
    {216, "D083-Jingle Bell"},
    {217, "D084-Belltree"},
    {218, "D085-Castanets"},
    {219, "D086-Mute Surto"},
    {220, "D087-Open Surto"},
    {221, "?"},
    {222, "1:4"},
    {223, "2:4"},
    {224, "3:4"},
    {225, "4:4"},
    {226, "5:4"},
    {227, "6:4"},
    {228, "7:4"},
    {229, "8:4"},
    {230, "1:8"},
    {231, "2:8"},
    {232, "3:8"},
    {233, "4:8"},
    {234, "5:8"},
    {235, "6:8"},
    {236, "7:8"},
    {237, "8:8"},
    {238, "9:8"},
    {239, "10:8"},
    {240, "11:8"},
    {241, "12:8"},
    {242, "Ab A Bb B C Db D Eb E F Gb G"},
    {243, "A"},
    {244, "A#"},
    {245, "Ab"},
    {246, "B"},
    {247, "Bb"},
    {248, "C"},
    {249, "C#"},
    {250, "D"},
    {251, "D#"},
    {252, "Db"},
    {253, "E"},
    {254, "Eb"},
    {255, "F"},
    {256, "F#"},
    {257, "G"},
    {258, "G#"},
    {259, "Gb"},
    {260, "?"},
    {261, "Seconds"},
    {262, "Bars"},
    {263, "All"},
    {264, "Default Scale Rule"},
    {265, "Dorian"},
    {266, "Hypodorian"},
    {267, "Hypolydian"},
    {268, "Hypomixolydian"},
    {269, "Hypophyrgian"},
    {270, "Lydian"},
    {271, "Major (Hypolydian)"},
    {272, "Minor (Hypodorian)"},
    {273, "Mixolydian"},
    {274, "Pentatonic"},
    {275, "Phyrgian"},
    {276, "Scale 1"},
    {277, "None"},
    {278, "Sequencer MIDI Pipeline"},
    {279, "IAC Driver Bus 1"},
    {280, "IAC Driver Bus 2"},
    {281, "IAC Driver Bus 3"},
    {282, "IAC Driver Bus 4"},
    {283, "Microsoft GS Wavetable SW Synth"},
    {284, "Out to MIDI Yoke:  1"},
    {285, "0-100%=0"},
    {286, "0-100%=5"},
    {287, "0-100%=20"},
    {288, "0-100%=25"},
    {289, "0-100%=30"},
    {290, "0-100%=64"},
    {291, "0-100%=127"},
    {292, ".2984 1 1 .6921 .2984 .1969 .0945 .0945 .0945 .0945 .0472 .0236"},
    {293, ".3693 0 0 .622 .8654 1 .622 .622 .622 .1173 .0945 0"},
    {294, "0 0 1 .4961 .4961 .2433 .2433 0 0"},
    {295, "1 0 .4961 0 1 .4961 0 1 0 .4961 0 .4961"},
    {296, ".0439 .089 1 .6999 .089 .067 .037 .059 .0439 .0439 .0289 .0219"},
    {297, ".3 0 .052 .5 .6999 .8 .052 .8799 .6399 .4799 .052 .0399"},
    {298, "1 1 1 1 1 1 1 1 1"},
    {299, "1 0 .5 0 1 .5 0 1 0 .5 0 .5"},
    {0, nullptr},
};

// The + 1 counts the closing row. The array takes its size from the rows written above, so adding
// or removing a parameter without changing kZnParameterRowCount stops the build here, before code
// that relies on the constant can run with a wrong count. The contents are not tested: a doubled
// id or a swapped row still compiles.
static_assert(sizeof ObjectParameterTable / sizeof ObjectParameterTable[0] == kZnParameterRowCount + 1,
              "parameter table size");
// The same guard for the vocabulary. Its codes run from 1 to 299, each used once, so a new text
// needs both a code of its own and a higher kZnChoiceRowCount.
static_assert(sizeof ChoiceVocabularyTable / sizeof ChoiceVocabularyTable[0] == kZnChoiceRowCount + 1,
              "vocabulary size");

// Null on either side, or on both, counts as different. That keeps strcmp away from null, for
// which it is undefined, and means a row with a missing text cannot be found through it. The
// comparison is exact: "voice" does not match "Voice", nor does a text with a trailing space.
bool Same(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Limits a number to the seven-bit range of MIDI data: -1 becomes 0 and 200 becomes 127.
int32_t Clamp127(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

} // namespace

// These accessors hand out the first row and no count. A caller walks on until the name, or in the
// vocabulary the text, is null, as the loops below do; the closing row itself holds no data.
const ZnObjectTypeRow* ZnObjectTypeTable() { return ObjectTypeTable; }
// The rows are not fully grouped by object type: "Length Units" of the piece (type 6, id 324)
// stands among the voice rows of type 7. Code that gathers the parameters of one type has to walk
// the whole table and cannot stop at the first row of another type.
const ZnParameterRow* ZnObjectParameterTable() { return ObjectParameterTable; }
// One text can stand under several codes: "Full seconds" is 5, 14 and 31. Which one is meant
// depends on the parameter, whose row bounds its codes with the minimum and maximum columns.
// "Follow Delay Unit" has 12 and 14 there, so its "Full seconds" is 14. A caller that needs this
// exact code has to search the table within those bounds instead of by text alone.
const ZnChoiceRow* ZnChoiceVocabularyTable() { return ChoiceVocabularyTable; }

// The result is null for a number outside 1..7. That includes 0: the loop ends on the closing row
// before its type is compared, so that row is not returned as if it were an object type.
const ZnObjectTypeRow* ZnFindObjectTypeRow(int32_t type)
{
    for (const ZnObjectTypeRow* row = ObjectTypeTable; row->name; ++row)
    {
        if (row->type == type)
            return row;
    }
    return nullptr;
}

const char* GemvaneObjectTypeName(int32_t type)
{
    const ZnObjectTypeRow* row = ZnFindObjectTypeRow(type);
    // The null of a failed look-up is passed on rather than replaced by a text, so a caller must
    // test the result before using it as a string.
    return row ? row->name : nullptr;
}

// Accepts any of a row's three texts, so "Frequency Jump Rule", "FrequencyJumpRule" and "Next Note
// Rule" all give 2. No text is shared by two types, so the order of the rows does not affect the
// answer. Turning the number back with GemvaneObjectTypeName gives the name column, which may
// differ from the text that was passed in.
int32_t GemvaneObjectTypeFromName(const char* text)
{
    // Same refuses null, so the scan would end in 0 as well; leaving early just saves the walk.
    if (!text)
        return 0;
    for (const ZnObjectTypeRow* row = ObjectTypeTable; row->name; ++row)
    {
        if (Same(row->name, text) || Same(row->label, text) || Same(row->xmlName, text))
            return row->type;
    }
    return 0;
}

// The id alone is enough, with no object type, because no two rows share one: "Meter" is 14 for
// the piece and 97 for a voice. Names would not do, as "Script_Start", "Notes" and others occur
// under more than one type. Ids are not positions either, the first row having id 3, so the table
// has to be searched and cannot be indexed.
const ZnParameterRow* ZnFindParameterRow(int32_t id)
{
    for (const ZnParameterRow* row = ObjectParameterTable; row->name; ++row)
    {
        if (row->id == id)
            return row;
    }
    // Ids between used ones can be free, such as 196, so null is a normal answer even for a number
    // inside the range of the table.
    return nullptr;
}

// Has three outcomes: the text of a listed code, null for code 0, and a non-null fallback for any
// other number. Code 225 gives "4:4". The result points into static storage and is not to be
// changed or freed.
const char* GemvaneChoiceText(int32_t code)
{
    // 0 is the closing row's code, which the loop does not reach. Without this test 0 would fall
    // through to the last line and could not be told from an unlisted code.
    if (code == 0)
        return nullptr;
    for (const ZnChoiceRow* row = ChoiceVocabularyTable; row->text; ++row)
    {
        if (row->code == code)
            return row->text;
    }
    // An unlisted code such as 300 or -1 ends here. The pointer is not null, so a null test on the
    // result detects code 0 but not an unknown code.
    return "";
}

// Not a full inverse of GemvaneChoiceText. Code 14 gives "Full seconds", and that text gives 5,
// since the row of 5 comes first. Codes in the table are positive, so -1 for a null or unknown
// text cannot be mistaken for one of them.
int32_t GemvaneChoiceCodeFromText(const char* text)
{
    if (!text)
        return -1;
    for (const ZnChoiceRow* row = ChoiceVocabularyTable; row->text; ++row)
    {
        // The match covers the whole text, so "001" does not find "001-Acoustic Grand Piano".
        // Where a text is repeated, the order of the rows decides: "?" gives 221 and not 260,
        // "Chordal Harmony" 15 and not 27.
        if (Same(row->text, text))
            return row->code;
    }
    return -1;
}

// Splits a patch text into an optional D, a number, and up to two bank numbers after dots. With 5,
// 8 and 3 read from "5.8.3", the program is 4, the bank MSB 8 and the LSB 3, both marked present.
// With 35 read from "D035-Kick Drum 2", drum is set and the program stays 35, with no bank. There
// is no error result: numbers are clamped to 0..127, and parts that are not there leave 0 and
// false.
void ParseNoteSpec(const char* text, int32_t* program, int32_t* bankMsb, bool* msbPresent,
                   int32_t* bankLsb, bool* lsbPresent, bool* drum)
{
    // Results are gathered in locals that start at 0 and false, so an output the caller asked for
    // is written even when its part of the text is absent. The caller need not set its variables
    // beforehand.
    int32_t outProgram = 0, outMsb = 0, outLsb = 0;
    bool outMsbPresent = false, outLsbPresent = false, outDrum = false;
    const char* p = text ? text : "";
    // Plain char can be signed, so the cast gives ZnIsSpace a value of 0 to 255 instead of a
    // negative one for bytes above 127. The form feed has its own test and is skipped whatever
    // ZnIsSpace says about it.
    while (ZnIsSpace(static_cast<unsigned char>(*p)) || *p == '\f')
        ++p;
    if (*p == 'D' || *p == 'd')
    {
        // The letter has to be stepped over before the number is read, and the flag has to be set
        // by then too, since it decides below whether 1 is taken off.
        outDrum = true;
        ++p;
    }
    const char* end = p;
    int32_t n = ZnReadInt(p, &end);
    // Patch numbers in the texts start at 1 and MIDI programs at 0, so 98 becomes 97. Drum numbers
    // are kept: 35 stays 35. The comparison with INT32_MIN is there because taking 1 from the
    // smallest value would overflow, which is undefined for signed integers.
    if (!outDrum && n > INT32_MIN)
        --n;
    // The clamp comes after the subtraction, so 128 still reaches 127 as a proper value, while 0
    // turns into -1 and is brought back to 0.
    outProgram = Clamp127(n);
    p = end;
    // The search begins behind the number and passes over whatever lies between, so the dot need
    // not follow the digits directly: a name may stand before the bank.
    const char* dot = strchr(p, '.');
    if (dot)
    {
        // Presence hangs on the dot and not on the value. "5.0" and "5" both leave the MSB at 0,
        // and this flag is what tells a chosen bank 0 from no bank at all.
        outMsbPresent = true;
        outMsb = Clamp127(ZnReadInt(dot + 1, &end));
        // Starting one past the first dot keeps strchr from finding that same dot again. As this
        // search sits inside the first branch, an LSB cannot be reported without an MSB.
        dot = strchr(dot + 1, '.');
        if (dot)
        {
            outLsbPresent = true;
            outLsb = Clamp127(ZnReadInt(dot + 1));
        }
    }
    // Each output pointer may be null on its own, so a caller can ask for the program alone and
    // pass null for the rest.
    if (program)
        *program = outProgram;
    if (bankMsb)
        *bankMsb = outMsb;
    if (msbPresent)
        *msbPresent = outMsbPresent;
    if (bankLsb)
        *bankLsb = outLsb;
    if (lsbPresent)
        *lsbPresent = outLsbPresent;
    if (drum)
        *drum = outDrum;
}
