/*
 * Checks the text form of the mixer's options: what the writer puts out, what the reader makes of
 * it, and how kit flags of paks travel in the same text. The small helpers at the top build
 * settings, write them to a string and read them back through the passes in a fixed order, handing
 * over a pointer and a length, so nothing touches the disk. One group of tests pins the written
 * layout and a full write and read cycle, a table of short fragments pins the reader's defaults
 * and limits, and the rest cover cut texts, oversized texts, kit flags and the fixed options.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/KxString.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/content/BrevlinOptions.h"
#include "mixer/content/BrevlinPak.h"

namespace options_file_test
{
// Splits on '\n' and drops it. A last piece without a newline still counts, but a final newline
// adds no empty entry: "a\nb" and "a\nb\n" both give two lines. The layout test therefore has to
// check the closing newline on its own.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
        {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Goes through the string object the writer fills and copies its text, so the result outlives it.
std::string Write(const BrevlinOptions& o, const BrevlinPakList& paks)
{
    KxString out;
    BrevlinWriteOptionsText(o, paks, out);
    return out.GetText();
}

// Stands for what the sound device can do. The defaults of 48000 and 2 matter to the table below:
// a stored rate of 96000 lies above them, while 32000 and 44100 lie below.
BrevlinDeviceLimits Device(int32_t rate = 48000, int32_t channels = 2)
{
    BrevlinDeviceLimits d;
    d.rate = rate;
    d.channels = channels;
    return d;
}

// Runs the passes one after the other over the same bytes and the same settings object: first
// pass, main text, then kit flags if a list is given. The readers get an explicit length and no
// promise of a terminator. Without a list the kit flags in the text are ignored.
void ReadAll(const std::string& text, BrevlinOptions& o, BrevlinPakList* paks = nullptr)
{
    const int32_t n = static_cast<int32_t>(text.size());
    BrevlinReadOptionsFirstPass(text.data(), n, o);
    BrevlinReadOptionsText(text.data(), n, Device(), o);
    if (paks)
        BrevlinReadKitFlagsText(text.data(), n, *paks);
}

// Starts from default settings, so a field the text does not carry shows its default in the
// result.
BrevlinOptions Read(const std::string& text)
{
    BrevlinOptions o;
    ReadAll(text, o);
    return o;
}

// The flag has to be set before the move, because afterwards the list owns the pak and the local
// handle must not be used. Paks keep the order of these calls, which the tests rely on when they
// use At(0) and At(1).
void AddPak(BrevlinPakList& paks, const char* folder, uint8_t kit)
{
    auto pak = BrevlinNewPak(folder);
    pak->kitFlag = kit;
    paks.Append(std::move(pak));
}

TEST(MixerOptionsWriter, TwentyOneItemsInTheirLayout)
{
    BrevlinOptions o;
    BrevlinPakList none;
    const std::string text = Write(o, none);
    const std::vector<std::string> lines = Lines(text);
    // How 21 items become 15 lines: pak and forceskin are left out while empty (19), fxmedit and
    // volume share a line (18), and kitrand2, fxeq, audiodev and the closing options tag share the
    // last one (15). Stopping here on a mismatch keeps the indexes below within the vector.
    ASSERT_EQ(15u, lines.size()) << text;
    EXPECT_EQ("<?xml version=\"1.0\"?>", lines[0]);
    EXPECT_EQ("<options>", lines[1]);
    EXPECT_EQ("  <version value=\"2\"> </version>", lines[2]);
    EXPECT_EQ("  <visd name=\"Vortex\" shape=\"Rain\" mwwyw=\"1\" wdm=\"0\" wd=\"1\" gwwsm=\"1\" rm=\"1\" me=\"1\" "
              "te=\"1\"> </visd>",
              lines[3]);
    EXPECT_EQ("  <audio default2=\"22050,2;\"> </audio>", lines[4]);
    // A find result of 0 means the line starts with this text. Only the start and the end of the
    // mixrec line are compared, so the attributes between them are left open here; the micrec line
    // is checked by its start alone.
    EXPECT_EQ(0u, lines[5].find("  <mixrec recmode=\"0\" numberbars2=\"1\" name=\"\" folderpath=\"\" bitdepth=\"16\""));
    EXPECT_NE(std::string::npos, lines[5].find("subformat=\"\"  frequency=\"22050\" > </mixrec>"));
    EXPECT_EQ("  <mixdown numberbars=\"1\" channels=\"2\"  frequency=\"44100\" > </mixdown>", lines[6]);
    EXPECT_EQ(0u, lines[7].find("  <micrec latency=\"0\" inputfx=\"0\" name=\"\""));
    EXPECT_EQ("  <aimfx4  inputfx=\"\"> </aimfx4>", lines[8]);
    // No pak line while lastselected is empty; no forceskin line while empty.
    EXPECT_EQ("  <sample fullname=\"0\"> </sample>", lines[9]);
    EXPECT_EQ("  <showvolbar value=\"1\"> </showvolbar>", lines[10]);
    EXPECT_EQ("  <dls defred=\"0\" file=\"\" red=\"0\" poly=\"32\" chorus=\"1\" reverb=\"1\" boost=\"0\" "
              "spmidi=\"1\"> </dls>",
              lines[11]);
    // Items 15 and 16 share a line.
    EXPECT_EQ("  <fxmedit level=\"0\"> </fxmedit>  <volume midi=\"127\"> </volume>", lines[12]);
    // These numbers are the defaults of the randomize record, so changing a default there also
    // changes this expected line. The spacing counts too, such as the two blanks after the element
    // name.
    EXPECT_EQ("  <random  bcp=\"40\" cells=\"2\" genpercent=\"50\" gbmax=\"16\" gbmin=\"8\" gbrange=\"8\" "
              "pan=\"64\" rampmax=\"0\" rampmin=\"0\" rmr=\"1\" ucf=\"1\" repmax=\"7\" repmin=\"1\" "
              "reprange=\"3\" tempo=\"10\" tracks=\"6\" usedcells=\"0\" volmin=\"40\" volmax86=\"86\" "
              "looptracks=\"0\" showgenpaks=\"1\" showlooppaks=\"0\"> </random>",
              lines[13]);
    // kitrand2, fxeq and audiodev end no line.
    EXPECT_EQ("  <kitrand2 >  </kitrand2>  <fxeq   prop=\"\">  </fxeq>  <audiodev   bssf=\"0\"  bc=\"0\">  "
              "</audiodev></options>",
              lines[14]);
    // The split has already removed the newline after the closing options tag, so it is looked up
    // in the raw text.
    EXPECT_EQ('\n', text.back());
}

// The same writer with the optional texts filled in. The newlines inside the searched texts prove
// that each element gets a line of its own, and that pak stands directly before sample.
TEST(MixerOptionsWriter, PakAndForceSkinLinesWhenSet)
{
    BrevlinOptions o;
    o.lastSelected.Assign("RarAre7");
    o.lastMix.Assign("quenvar/brevlin/paks/User_Content/Calm.brevlin");
    o.forceSkin.Assign("quenvar/brevlin/skins/mine");
    BrevlinPakList none;
    const std::string text = Write(o, none);
    EXPECT_NE(std::string::npos,
              text.find("\n  <pak lastselected=\"RarAre7\" mix=\"quenvar/brevlin/paks/User_Content/Calm.brevlin\"> "
                        "</pak>\n  <sample"));
    EXPECT_NE(std::string::npos, text.find("\n  <forceskin value=\"quenvar/brevlin/skins/mine\"> </forceskin>\n"));
}

// Sets the fields to values that mostly differ from their defaults, writes them, and reads them
// into a fresh object. A field that the writer drops or the reader misses then falls back to its
// default and fails its check. A new option needs a line in both halves, or its loss goes
// unnoticed.
TEST(MixerOptionsWriter, WriteThenReadGivesTheSameSettings)
{
    BrevlinOptions o;
    // The texts here hold double quotes, ampersands, angle brackets and a single quote on purpose.
    // Each of them has a meaning in the markup, so they come back intact only if the writer
    // encodes them and the reader decodes them again.
    o.visual.visualiser.Assign("Tunnel \"x\"");
    o.visual.particles.Assign("circle");
    // Order of the seven flags as they appear in the visd element: mwwyw, wdm, wd, gwwsm, rm, me,
    // te. The uneven pattern makes most mix-ups between neighbours visible.
    const int32_t visual[7] = {0, 1, 0, 0, 1, 0, 1};
    std::memcpy(o.visual.values, visual, sizeof visual);
    o.outputRate = 44100;
    o.outputChannels = 1;
    o.mixdown.numberbars2 = 8;
    // The name fields are plain character arrays, so strcpy does no bounds check; a longer literal
    // has to be held against the size of its array first.
    std::strcpy(o.mixdown.name, "mix & <match>");
    std::strcpy(o.mixdown.folderpath, "/home/me/mixes");
    o.mixdown.format.bitdepth = 8;
    o.mixdown.format.channels = 1;
    std::strcpy(o.mixdown.format.primaryformat, "OGG");
    std::strcpy(o.mixdown.format.subformat, "q5");
    // The mixrec frequency of 48000 and the mixdown frequency of 32000 differ on purpose, as do
    // the bar counts 8 and 16. The two elements use similar attribute names, and a value landing
    // in the wrong one would show.
    o.mixdown.format.frequency = 48000;
    o.mixdown.mixdownBars = 16;
    o.mixdown.mixdownChannels = 1;
    o.mixdown.mixdownFrequency = 32000;
    o.mic.latency = 120;
    o.micInputFx = true;
    std::strcpy(o.mic.name, "voice'");
    std::strcpy(o.mic.folderpath, "/tmp/mic");
    o.mic.SetRecordBars(7);
    o.mic.countdownbarszero = 2;
    o.mic.format.bitdepth = 8;
    std::strcpy(o.mic.format.primaryformat, "AU");
    o.mic.format.frequency = 11025;
    // An effect network is itself markup with quotes, stored inside one attribute. The blank at
    // its end belongs to the test: the comparison below is exact, so the reader must not trim the
    // value.
    o.inputFx.Assign("<fxm> <unit t=\"compressor\" p=\"1024=0;1025=.022;\"/></fxm> ");
    o.lastSelected.Assign("Rar \"Are\"");
    o.lastMix.Assign("quenvar/brevlin/paks/User_Content/a&b.brevlin");
    o.fullName = 1;
    o.forceSkin.Assign("quenvar/brevlin/skins/x");
    o.showVolBar = 0;
    o.dlsDefred = true;
    o.dlsFile.Assign("/home/me/bank.dls");
    o.dlsRed = 3;
    o.dlsPoly = 64;
    o.dlsChorus = 0;
    o.dlsReverb = 0;
    o.dlsBoost = 2;
    o.dlsSpmidi = 0;
    o.fxmeditLevel = 2;
    o.midiVolume = 99;
    // A reference, so the assignments below change the settings that get written; a copy would
    // leave them at their defaults.
    BrevlinNewRandomizeValues& r = o.random;
    // All values lie within what the reader accepts, so none is altered on the way back. The table
    // below covers values that are.
    r.bcp = 10, r.cells = 5, r.genpercent = 70, r.gbmax = 20, r.gbmin = 4, r.gbrange = 2, r.pan = 30;
    r.rampmax = 9, r.rampmin = 3, r.rmr = 0, r.ucf = 0, r.repmax = 5, r.repmin = 2, r.reprange = 1;
    r.tempo = 25, r.tracks = 9, r.usedcells = 1, r.volmin = 50, r.volmax86 = 100, r.looptracks = 1;
    r.showgenpaks = 0, r.showlooppaks = 1;
    o.equaliser.Assign("<fxm> <unit t=\"eq\" p=\"1024=3;\"/></fxm>");
    o.blockFrames = 512;
    o.blockCount = 4;
    BrevlinPakList paks;
    AddPak(paks, "KX_RarAre7", 0);
    AddPak(paks, "User_Content", 1);
    const std::string text = Write(o, paks);

    BrevlinOptions back;
    // The reading list starts with the opposite flags, 1 and 0 against the written 0 and 1. Flags
    // that match afterwards can only have come from the text, not from the starting state.
    BrevlinPakList readPaks;
    AddPak(readPaks, "KX_RarAre7", 1);
    AddPak(readPaks, "User_Content", 0);
    ReadAll(text, back, &readPaks);
    EXPECT_STREQ("Tunnel \"x\"", back.visual.visualiser.GetText());
    EXPECT_STREQ("circle", back.visual.particles.GetText());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(visual[i], back.visual.values[i]) << i;
    EXPECT_EQ(44100, back.outputRate);
    EXPECT_EQ(1, back.outputChannels);
    EXPECT_EQ(8, back.mixdown.numberbars2);
    EXPECT_STREQ("mix & <match>", back.mixdown.name);
    EXPECT_STREQ("/home/me/mixes", back.mixdown.folderpath);
    EXPECT_EQ(8, back.mixdown.format.bitdepth);
    EXPECT_EQ(1, back.mixdown.format.channels);
    EXPECT_STREQ("OGG", back.mixdown.format.primaryformat);
    EXPECT_STREQ("q5", back.mixdown.format.subformat);
    EXPECT_EQ(48000, back.mixdown.format.frequency);
    EXPECT_EQ(16, back.mixdown.mixdownBars);
    EXPECT_EQ(1, back.mixdown.mixdownChannels);
    EXPECT_EQ(32000, back.mixdown.mixdownFrequency);
    EXPECT_EQ(120, back.mic.latency);
    EXPECT_TRUE(back.micInputFx);
    EXPECT_STREQ("voice'", back.mic.name);
    EXPECT_STREQ("/tmp/mic", back.mic.folderpath);
    EXPECT_EQ(7, back.mic.GetRecordBars());
    EXPECT_EQ(2, back.mic.countdownbarszero);
    EXPECT_EQ(8, back.mic.format.bitdepth);
    EXPECT_STREQ("AU", back.mic.format.primaryformat);
    EXPECT_EQ(11025, back.mic.format.frequency);
    EXPECT_STREQ(o.inputFx.GetText(), back.inputFx.GetText());
    EXPECT_STREQ("Rar \"Are\"", back.lastSelected.GetText());
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/a&b.brevlin", back.lastMix.GetText());
    EXPECT_EQ(1, back.fullName);
    EXPECT_STREQ("quenvar/brevlin/skins/x", back.forceSkin.GetText());
    EXPECT_EQ(0, back.showVolBar);
    EXPECT_TRUE(back.dlsDefred);
    EXPECT_STREQ("/home/me/bank.dls", back.dlsFile.GetText());
    // "red" is its own attribute, not the end of "defred".
    EXPECT_EQ(3, back.dlsRed);
    EXPECT_EQ(64, back.dlsPoly);
    EXPECT_EQ(0, back.dlsChorus);
    EXPECT_EQ(0, back.dlsReverb);
    EXPECT_EQ(2, back.dlsBoost);
    EXPECT_EQ(0, back.dlsSpmidi);
    EXPECT_EQ(2, back.fxmeditLevel);
    EXPECT_EQ(99, back.midiVolume);
    const BrevlinNewRandomizeValues& b = back.random;
    EXPECT_EQ(10, b.bcp);
    EXPECT_EQ(5, b.cells);
    EXPECT_EQ(70, b.genpercent);
    EXPECT_EQ(20, b.gbmax);
    EXPECT_EQ(4, b.gbmin);
    EXPECT_EQ(2, b.gbrange);
    EXPECT_EQ(30, b.pan);
    EXPECT_EQ(9, b.rampmax);
    EXPECT_EQ(3, b.rampmin);
    EXPECT_EQ(0, b.rmr);
    EXPECT_EQ(0, b.ucf);
    EXPECT_EQ(5, b.repmax);
    EXPECT_EQ(2, b.repmin);
    EXPECT_EQ(1, b.reprange);
    EXPECT_EQ(25, b.tempo);
    EXPECT_EQ(9, b.tracks);
    EXPECT_EQ(1, b.usedcells);
    EXPECT_EQ(50, b.volmin);
    EXPECT_EQ(100, b.volmax86);
    EXPECT_EQ(1, b.looptracks);
    EXPECT_EQ(0, b.showgenpaks);
    EXPECT_EQ(1, b.showlooppaks);
    EXPECT_STREQ(o.equaliser.GetText(), back.equaliser.GetText());
    EXPECT_EQ(512, back.blockFrames);
    EXPECT_EQ(4, back.blockCount);
    // Flags are matched by folder name, and both lists hold the same two folders, so index 0 and 1
    // mean the same paks as in the written list.
    EXPECT_EQ(0, readPaks.At(0)->kitFlag);
    EXPECT_EQ(1, readPaks.At(1)->kitFlag);
}

// A text someone typed (a pak display name) cannot plant an element ahead of
// the real one: the writer encodes, the reader decodes.
TEST(MixerOptionsWriter, AQuoteInATextPlantsNoElement)
{
    BrevlinOptions o;
    // Written raw, this text would end the pak element, add dls, forceskin and audiodev elements
    // and open a second pak to swallow the rest. Since the reader takes the first of two equal
    // elements, and pak is written before dls and audiodev, the planted ones would win:
    // "/evil.dls" over "good.dls" and 8192 frames over 0.
    o.lastSelected.Assign("x\"> </pak><dls file=\"/evil.dls\"> </dls><forceskin value=\"/evil\"> </forceskin>"
                          "<audiodev bssf=\"8192\"> </audiodev><pak lastselected=\"y");
    o.dlsFile.Assign("good.dls");
    BrevlinPakList none;
    const std::string text = Write(o, none);
    const BrevlinOptions back = Read(text);
    EXPECT_STREQ("good.dls", back.dlsFile.GetText());
    EXPECT_STREQ("", back.forceSkin.GetText());
    EXPECT_EQ(0, back.blockFrames);
    // The odd text itself must also survive unchanged. Dropping or replacing its special
    // characters would keep the other fields right but fail here.
    EXPECT_STREQ(o.lastSelected.GetText(), back.lastSelected.GetText());
}

// One reader case: a label, the text to read and a check on the result. The check is a plain
// function pointer, so the lambdas in the table cannot capture anything and see only the settings
// they are handed.
struct ReaderCase
{
    const char* name;
    const char* text;
    void (*check)(const BrevlinOptions&);
};

// Most entries are bare fragments without an options element around them; the reader finds
// elements by name and does not need the root. To add a rule, add an entry. Each one runs on its
// own fresh settings, so their order does not matter.
const ReaderCase kReaderCases[] = {
    {"unquoted visd flags count as absent",
     "<visd mwwyw=0 wdm=1 wd=0 gwwsm=0 rm=0 me=0 te=0> </visd>",
     [](const BrevlinOptions& o)
     {
         // The defaults, in the order mwwyw, wdm, wd, gwwsm, rm, me, te. The fragment holds the
         // opposite of each, so a single unquoted value that got through would flip its entry.
         const int32_t expected[7] = {1, 0, 1, 1, 1, 1, 1};
         for (int i = 0; i < 7; ++i)
             EXPECT_EQ(expected[i], o.visual.values[i]) << i;
     }},
    {"visd flags are on only for 1", "<visd mwwyw=\"2\" wd=\"0\" wdm=\"3\"> </visd>",
     [](const BrevlinOptions& o)
     {
         // 2 is not 1, so the flag is off. Nonzero does not mean on here.
         EXPECT_EQ(0, o.visual.values[0]);
         // Entry 1 is wdm, which is kept as a number rather than reduced to 0 or 1. It comes last
         // in the fragment, so attributes are found by name and not by position.
         EXPECT_EQ(3, o.visual.values[1]);
         EXPECT_EQ(0, o.visual.values[2]);
     }},
    {"midi 5 becomes 20", "<volume midi=\"5\"> </volume>",
     [](const BrevlinOptions& o) { EXPECT_EQ(20, o.midiVolume); }},
    {"midi 21 stays", "<volume midi=\"21\"> </volume>",
     [](const BrevlinOptions& o) { EXPECT_EQ(21, o.midiVolume); }},
    {"midi above 127 is 127", "<volume midi=\"900\"> </volume>",
     [](const BrevlinOptions& o) { EXPECT_EQ(127, o.midiVolume); }},
    {"a rate above the device keeps the rate, takes the channels", "<audio default2=\"96000,1;\"> </audio>",
     [](const BrevlinOptions& o)
     {
         // Rate and channels are judged separately: 96000 is more than the device's 48000, so the
         // default rate stays, yet the single channel in the same attribute is still used.
         EXPECT_EQ(22050, o.outputRate);
         EXPECT_EQ(1, o.outputChannels);
     }},
    {"three channels are not taken", "<audio default2=\"32000,3;\"> </audio>",
     [](const BrevlinOptions& o)
     {
         // The other way round: 32000 fits and is taken, while 3 channels are refused and the
         // default of 2 remains.
         EXPECT_EQ(32000, o.outputRate);
         EXPECT_EQ(2, o.outputChannels);
     }},
    {"micrec zeros", "<micrec frequency=\"0\" recordbars=\"0\" channels=\"2\" bitdepth=\"0\"> </micrec>",
     [](const BrevlinOptions& o)
     {
         // Zero selects the default here instead of the lowest allowed value: frequency 0 gives
         // 22050, whereas the next case shows 100 being raised to 8000. The microphone stays at
         // one channel even though the text asks for two.
         EXPECT_EQ(22050, o.mic.format.frequency);
         EXPECT_EQ(1, o.mic.GetRecordBars());
         EXPECT_EQ(1, o.mic.format.channels);
         EXPECT_EQ(16, o.mic.format.bitdepth);
     }},
    {"recording values beyond the settings lists are held to them",
     "<mixrec numberbars2=\"5000\" frequency=\"200000\" channels=\"7\" bitdepth=\"24\" recmode=\"9\"> </mixrec>"
     "<mixdown numberbars=\"0\" channels=\"0\" frequency=\"-5\"> </mixdown>"
     "<micrec recordbars=\"5000\" countdownbarszero=\"9\" frequency=\"100\" bitdepth=\"8\"> </micrec>",
     [](const BrevlinOptions& o)
     {
         // Out of range numbers move to the nearest limit: 5000 bars to 1000, 200000 to 96000, 7
         // channels to 2, and below the range 0 bars to 1 and -5 to 8000. A bit depth of 24
         // becomes 16, while the listed value 8 is kept.
         EXPECT_EQ(1000, o.mixdown.numberbars2);
         EXPECT_EQ(96000, o.mixdown.format.frequency);
         EXPECT_EQ(2, o.mixdown.format.channels);
         EXPECT_EQ(16, o.mixdown.format.bitdepth);
         EXPECT_EQ(0, o.mixdown.recmode);
         EXPECT_EQ(1, o.mixdown.mixdownBars);
         EXPECT_EQ(1, o.mixdown.mixdownChannels);
         EXPECT_EQ(8000, o.mixdown.mixdownFrequency);
         EXPECT_EQ(1000, o.mic.GetRecordBars());
         EXPECT_EQ(3, o.mic.countdownbarszero);
         EXPECT_EQ(8000, o.mic.format.frequency);
         EXPECT_EQ(8, o.mic.format.bitdepth);
     }},
    {"random with only tracks resets the others", "<random tracks=\"3\"> </random>",
     [](const BrevlinOptions& o)
     {
         // A newly made record supplies the expected values, so this case keeps working when a
         // default changes.
         const BrevlinNewRandomizeValues d;
         EXPECT_EQ(3, o.random.tracks);
         EXPECT_EQ(d.bcp, o.random.bcp);
         EXPECT_EQ(d.volmax86, o.random.volmax86);
         EXPECT_EQ(d.cells, o.random.cells);
     }},
    {"random values may be hexadecimal; usedcells is not cells",
     "<random usedcells=\"1\" cells=\"0x10\"> </random>",
     [](const BrevlinOptions& o)
     {
         // 0x10 is 16. The name usedcells stands first on purpose: a plain search for "cells"
         // would stop inside it and return 1, so the reader has to match whole attribute names.
         EXPECT_EQ(16, o.random.cells);
         EXPECT_EQ(1, o.random.usedcells);
     }},
    {"bssf 100 and bc 1 are ignored", "<audiodev bssf=\"100\" bc=\"1\"> </audiodev>",
     [](const BrevlinOptions& o)
     {
         // 0 in both fields means that no block size or count was chosen. Unusable values leave it
         // at that; they are not raised to a limit as the recording values are.
         EXPECT_EQ(0, o.blockFrames);
         EXPECT_EQ(0, o.blockCount);
     }},
    {"bssf 0 leaves the device default", "<audiodev bssf=\"0\" bc=\"33\"> </audiodev>",
     [](const BrevlinOptions& o)
     {
         // The count of 33 is not taken either, so neither half of the pair is set.
         EXPECT_EQ(0, o.blockFrames);
         EXPECT_EQ(0, o.blockCount);
     }},
    {"Circle reads as Rain", "<visd shape=\"Circle\"> </visd>",
     [](const BrevlinOptions& o) { EXPECT_STREQ("Rain", o.visual.particles.GetText()); }},
    {"circle is kept", "<visd shape=\"circle\"> </visd>",
     [](const BrevlinOptions& o) { EXPECT_STREQ("circle", o.visual.particles.GetText()); }},
    {"an element written twice counts once",
     "<sample fullname=\"1\"> </sample><sample fullname=\"0\"> </sample>",
     [](const BrevlinOptions& o) { EXPECT_EQ(1, o.fullName); }},
    {"an element without its closing tag counts as absent", "<dls poly=\"5\"> <sample> </sample>",
     [](const BrevlinOptions& o) { EXPECT_EQ(32, o.dlsPoly); }},
    {"names ignore case", "<DLS POLY=\"5\"> </Dls>", [](const BrevlinOptions& o) { EXPECT_EQ(5, o.dlsPoly); }},
    {"a raw effect text turns single quotes into double",
     "<aimfx4 inputfx=\"<fxm> <unit t='c' p='1024=1;'/></fxm>\"> </aimfx4>",
     [](const BrevlinOptions& o)
     { EXPECT_STREQ("<fxm> <unit t=\"c\" p=\"1024=1;\"/></fxm>", o.inputFx.GetText()); }},
    {"a forced skin outside the content tree is ignored", "<forceskin value=\"../../etc\"> </forceskin>",
     [](const BrevlinOptions& o) { EXPECT_STREQ("", o.forceSkin.GetText()); }},
    {"an absolute forced skin is ignored", "<forceskin value=\"/etc\"> </forceskin>",
     [](const BrevlinOptions& o) { EXPECT_STREQ("", o.forceSkin.GetText()); }},
    {"recmode always reads 0", "<mixrec recmode=\"1\"> </mixrec>",
     [](const BrevlinOptions& o) { EXPECT_EQ(0, o.mixdown.recmode); }},
    {"no fxeq resets the equaliser text", "<sample> </sample>",
     [](const BrevlinOptions& o) { EXPECT_STREQ("", o.equaliser.GetText()); }},
};

TEST(MixerOptionsReader, Table)
{
    for (const ReaderCase& c : kReaderCases)
    {
        // Adds the case's label to each failure inside the loop; without it a failed check would
        // not tell which fragment was read.
        SCOPED_TRACE(c.name);
        BrevlinOptions o;
        // Gives the last case something to clear: a read without an fxeq element must leave this
        // text empty, and an untouched new object could not show that.
        o.equaliser.Assign("before");
        // The value that the case with the missing closing tag expects to find again, stated here
        // so that it does not hang on the default.
        o.dlsPoly = 32;
        const std::string text = c.text;
        BrevlinReadOptionsFirstPass(text.data(), static_cast<int32_t>(text.size()), o);
        BrevlinReadOptionsText(text.data(), static_cast<int32_t>(text.size()), Device(48000, 2), o);
        c.check(o);
    }
}

// The counterpart of the table's random case. With a random element, attributes it leaves out go
// to their defaults; with no such element the record is not touched. 11 and 77 differ from the
// defaults 6 and 40, so a reset would be seen.
TEST(MixerOptionsReader, WithoutARandomElementTheRecordStays)
{
    BrevlinOptions o;
    o.random.tracks = 11;
    o.random.bcp = 77;
    const std::string text = "<visd> </visd>";
    BrevlinReadOptionsText(text.data(), static_cast<int32_t>(text.size()), Device(), o);
    EXPECT_EQ(11, o.random.tracks);
    EXPECT_EQ(77, o.random.bcp);
}

TEST(MixerOptionsReader, LongTextsAreCutOnACharacterBoundary)
{
    std::string longName;
    // Adds two bytes at a time and so ends at exactly 400 bytes, or 200 characters, well over each
    // of the fields read below.
    while (longName.size() < 400)
        longName += "\xC3\xA9";  // two bytes each
    const std::string text = "<mixrec name=\"" + longName + "\" primaryformat=\"" + longName + "\"> </mixrec>" +
                             "<pak lastselected=\"" + longName + "\"> </pak>";
    BrevlinOptions o;
    BrevlinReadOptionsText(text.data(), static_cast<int32_t>(text.size()), Device(), o);
    // Both lengths are even, so the last two-byte character is whole. A cut at an odd length would
    // leave its first byte alone at the end, which is not valid UTF-8.
    EXPECT_EQ(254u, std::strlen(o.mixdown.name));
    EXPECT_EQ(28u, std::strlen(o.mixdown.format.primaryformat));
    // The growing string type is held to the same 254 bytes as the fixed array.
    EXPECT_EQ(254, o.lastSelected.GetLength());
    EXPECT_EQ(0, std::memcmp(o.mixdown.name, longName.data(), 254));
}

// Effect texts are not shortened like names are: a text ten bytes over its limit is refused
// entirely, since the front part of a network would no longer be the network that was stored.
TEST(MixerOptionsReader, AnOversizedEffectTextIsRefused)
{
    const std::string fx(static_cast<size_t>(kBrevlinMaxFxTextBytes) + 10, 'a');
    const std::string text = "<aimfx4 inputfx=\"" + fx + "\"> </aimfx4><fxeq prop=\"" + fx + "\"> </fxeq>";
    BrevlinOptions o;
    // Shows what refusal means for each field. The input effect keeps its earlier text, while the
    // equaliser, which a read clears first, ends up empty.
    o.inputFx.Assign("kept");
    ReadAll(text, o);
    EXPECT_STREQ("kept", o.inputFx.GetText());
    EXPECT_STREQ("", o.equaliser.GetText());
}

// Every prefix of a real file reads without fault (truncation anywhere).
TEST(MixerOptionsReader, EveryTruncationReadsSafely)
{
    // The rate, voice count and texts set here differ from the defaults, so a value that was read
    // can be told from one that was not.
    BrevlinOptions o;
    o.lastSelected.Assign("Calm");
    o.outputRate = 44100;
    o.dlsPoly = 48;
    o.equaliser.Assign("1050=3.;1051=-2.");
    BrevlinPakList paks;
    AddPak(paks, "KX_RarAre7", 0);
    const std::string text = Write(o, paks);
    const BrevlinOptions defaults;
    // Runs from no bytes up to and including the full length, so the empty and the complete text
    // are covered too.
    for (size_t n = 0; n <= text.size(); ++n)
    {
        const std::string part = text.substr(0, n);
        BrevlinOptions back;
        BrevlinPakList readPaks;
        // Starts at 1 while the text stores 0, so that the check at full length proves the flag
        // was read.
        AddPak(readPaks, "KX_RarAre7", 1);
        // A copy of exactly n bytes, with no terminator to lean on.
        std::vector<char> bytes(part.begin(), part.end());
        // For zero bytes the readers get a null pointer together with length 0, and have to accept
        // that pair.
        const char* data = bytes.empty() ? nullptr : bytes.data();
        BrevlinReadOptionsFirstPass(data, static_cast<int32_t>(n), back);
        BrevlinReadOptionsText(data, static_cast<int32_t>(n), Device(), back);
        BrevlinReadKitFlagsText(data, static_cast<int32_t>(n), readPaks);
        // Each field is read whole or keeps its default, never a part of it.
        const std::string selected = back.lastSelected.GetText();
        const std::string equaliser = back.equaliser.GetText();
        EXPECT_TRUE(selected.empty() || selected == "Calm") << n << ": " << selected;
        EXPECT_TRUE(equaliser == defaults.equaliser.GetText() || equaliser == "1050=3.;1051=-2.") << n << ": " << equaliser;
        EXPECT_TRUE(back.outputRate == defaults.outputRate || back.outputRate == 44100) << n;
        EXPECT_TRUE(back.dlsPoly == defaults.dlsPoly || back.dlsPoly == 48) << n;
        const int32_t flag = readPaks.At(0)->kitFlag;
        EXPECT_TRUE(flag == 0 || flag == 1) << n;
        // The checks above also accept defaults, so they would pass if nothing were ever read. At
        // full length the stored values themselves are required.
        if (n == text.size())
        {
            EXPECT_EQ("Calm", selected);
            EXPECT_EQ("1050=3.;1051=-2.", equaliser);
            EXPECT_EQ(44100, back.outputRate);
            EXPECT_EQ(48, back.dlsPoly);
            EXPECT_EQ(0, flag);
        }
    }
}

// An attribute name cannot hold arbitrary folder names, so the folder is encoded and given a
// leading "k". The 10 bytes of "KX_RarAre7" need 14 digits without padding, which makes a name of
// 15 characters. An empty folder leaves just the "k".
TEST(MixerOptionsKitFlags, NamesAreUrlSafeUnpaddedBase64)
{
    EXPECT_STREQ("kS1hfUmFyQXJlNw", BrevlinKitAttributeName("KX_RarAre7").GetText());
    EXPECT_STREQ("k", BrevlinKitAttributeName("").GetText());
    // ">>>" encodes with a URL-safe digit.
    EXPECT_STREQ("kPj4-", BrevlinKitAttributeName(">>>").GetText());
    // A name over 57 bytes breaks after 76 characters.
    const std::string longName(60, 'x');
    const std::string encoded = BrevlinKitAttributeName(longName.c_str()).GetText();
    EXPECT_EQ(std::string::npos, encoded.find('='));
    // 57 bytes make 76 digits, and the leading "k" moves the break to position 77. The 60 bytes
    // used here give 80 digits, so four follow the break.
    EXPECT_EQ(77u, encoded.find("\r\n"));
}

TEST(MixerOptionsKitFlags, NewPaksReadOnAndNoElementKeepsTheScan)
{
    BrevlinPakList written;
    AddPak(written, "KX_RarAre7", 0);
    // 70 bytes encode to 94 digits, past the break at 76, so this name carries a line break inside
    // the written text. Its flag is only found again if writer and reader form the name in the
    // same way.
    const std::string longName(70, 'q');
    AddPak(written, longName.c_str(), 0);
    BrevlinOptions o;
    const std::string text = Write(o, written);

    BrevlinPakList now;
    AddPak(now, "KX_RarAre7", 1);
    AddPak(now, longName.c_str(), 1);
    AddPak(now, "KX_New", 0);
    // The new pak starts at 0 and is turned on, because the element exists but does not name it.
    // The two others go from 1 to the stored 0.
    EXPECT_TRUE(BrevlinReadKitFlagsText(text.data(), static_cast<int32_t>(text.size()), now));
    EXPECT_EQ(0, now.At(0)->kitFlag);
    EXPECT_EQ(0, now.At(1)->kitFlag);
    EXPECT_EQ(1, now.At(2)->kitFlag);

    const std::string without = "<options><visd> </visd></options>";
    BrevlinPakList scan;
    AddPak(scan, "KX_RarAre7", 0);
    // With no kitrand2 element the call returns false and leaves the flags from the scan alone. A
    // pak that is off must not be turned on as if it were new.
    EXPECT_FALSE(BrevlinReadKitFlagsText(without.data(), static_cast<int32_t>(without.size()), scan));
    EXPECT_EQ(0, scan.At(0)->kitFlag);
}

TEST(MixerOptionsFixed, ShippedValuesAndDefaults)
{
    const std::string text =
        "<fixedoptions>\n<audio default2=\"22050,2;\"> </audio>\n<basefilename value=\"Song\"> </basefilename>\n"
        "<mixrec name=\"mix_\" recmode=\"1\"> </mixrec>\n<micrec name=\"mic_\" compressor=\"1\" recordbars=\"0\"> "
        "</micrec>\n<sample fullname=\"0\"> </sample>\n<showvolbar value=\"1\"> </showvolbar>\n"
        "<fxmedit level=\"0\"> </fxmedit>\n<product name=\"Brevlin\" pname=\"Brevlin Mixer\"> </product>\n"
        "<aimfx3 inputfx=\"&lt;fxm&gt; &lt;unit t=&quot;compressor&quot;/&gt;&lt;/fxm&gt; \"> </aimfx3>\n"
        "</fixedoptions>\n";
    BrevlinOptions o;
    // Leftovers from an earlier state. The read has to clear the skin, and to reset the recording
    // mode to 0 although the text itself says 1.
    o.forceSkin.Assign("old");
    o.mixdown.recmode = 1;
    BrevlinReadFixedOptionsText(text.data(), static_cast<int32_t>(text.size()), Device(44100, 2), o);
    EXPECT_STREQ("Song", o.baseFileName.GetText());
    EXPECT_STREQ("mix_", o.mixdown.name);
    EXPECT_EQ(0, o.mixdown.recmode);
    EXPECT_STREQ("mic_", o.mic.name);
    // Set by the compressor attribute of micrec; there is no inputfx attribute in this text.
    EXPECT_TRUE(o.micInputFx);
    EXPECT_EQ(1, o.mic.GetRecordBars());
    EXPECT_STREQ("", o.forceSkin.GetText());
    EXPECT_STREQ("Brevlin", o.productName.GetText());
    EXPECT_STREQ("Brevlin Mixer", o.productPName.GetText());
    // The effect comes from aimfx3 here, not from the aimfx4 element of the ordinary options. Its
    // entities are decoded and the trailing blank is kept.
    EXPECT_STREQ("<fxm> <unit t=\"compressor\"/></fxm> ", o.inputFx.GetText());
    EXPECT_EQ(22050, o.outputRate);

    // Without a basefilename element the name for new mixes falls back to "My Mix".
    BrevlinOptions plain;
    const std::string empty = "<fixedoptions> </fixedoptions>";
    BrevlinReadFixedOptionsText(empty.data(), static_cast<int32_t>(empty.size()), Device(), plain);
    EXPECT_STREQ("My Mix", plain.baseFileName.GetText());
}
}  // namespace options_file_test
