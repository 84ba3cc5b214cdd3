/*
 * Checks how the attributes of a pak element are read into a BrevlinPak, along with the helpers
 * that look up texts, judge file names, build paths, and list and sort paks. Most cases go through
 * Read, which wraps an attribute string in an element, fills a new pak and returns a copy, so
 * nothing carries over from one case to the next. Catalogue supplies the numbered texts that an
 * attribute value such as "1" is looked up in; leaving it out exercises the fallbacks.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/StringResource.h"
#include "mixer/content/BrevlinPak.h"

namespace pak_xml_test
{
// The caller owns the result. Each line in body must bring its own newline, because the end marker
// is appended directly behind it.
StringResource* Catalogue(const std::string& body)
{
    const std::string text = "CATALOG_START \"en\"\n" + body + "CATALOG_END \"Unknown\"\n";
    auto* catalogue = new StringResource();
    catalogue->LoadText(text.data(), static_cast<int64_t>(text.size()), false, "en");
    return catalogue;
}

// The folder is more than a label: it becomes the display name when no displayname is given, and
// it decides kitFlag. The pak is returned by value because the unique_ptr that holds it ends with
// this function.
BrevlinPak Read(const std::string& attributes, const StringResource* catalogue = nullptr,
                const char* folder = "KX_RarAre7")
{
    // The closing tag is needed, since an element left open is treated as absent and would leave
    // the defaults in place.
    const std::string text = "<pak " + attributes + "> </pak>";
    std::unique_ptr<BrevlinPak> pak = BrevlinNewPak(folder);
    BrevlinReadPakText(text.data(), static_cast<int32_t>(text.size()), catalogue, *pak);
    return *pak;
}

TEST(MixerPakXml, RootTable)
{
    // The letter is raised to upper case and must lie in A to G, otherwise the root becomes "C",
    // as for "H", "#" and the empty value. Only a lower-case b counts as a flat, so "bB" gives "B"
    // while "Bb" stays. Text after the accidental is dropped: "G#x" gives "G#".
    const struct
    {
        const char* value;
        const char* root;
    } cases[] = {{"f#", "F#"}, {"Bb", "Bb"}, {"bB", "B"}, {"H", "C"}, {"", "C"}, {"d", "D"}, {"G#x", "G#"},
                 {"Eb", "Eb"}, {"A", "A"}, {"#", "C"}};
    // Read returns a temporary pak, but its text is compared within the same full expression, so
    // the pointer is still valid then.
    for (const auto& c : cases)
        EXPECT_STREQ(c.root, Read(std::string("root=\"") + c.value + "\"").root.GetText()) << c.value;
}

TEST(MixerPakXml, TempoAndMeterTable)
{
    // The tempo rows sit on both edges of the accepted range: 11 and 999 are kept, while 10 and
    // 1000 fall back to 131. A meter of 3/8 is taken over; 0/0 and 9999/7 both end up as 4/4.
    const struct
    {
        const char* attributes;
        int32_t bpm, top, bottom;
    } cases[] = {{"tempo=\"10\"", 131, 4, 4},   {"tempo=\"11\"", 11, 4, 4},      {"tempo=\"999\"", 999, 4, 4},
                 {"tempo=\"1000\"", 131, 4, 4}, {"tempo=\"-5\"", 131, 4, 4},     {"tstop=\"3\" tsbottom=\"8\"", 131, 3, 8},
                 {"tstop=\"0\" tsbottom=\"0\"", 131, 4, 4}, {"tstop=\"9999\" tsbottom=\"7\"", 131, 4, 4}};
    for (const auto& c : cases)
    {
        const BrevlinPak pak = Read(c.attributes);
        EXPECT_EQ(c.bpm, pak.tempo.GetBpm()) << c.attributes;
        EXPECT_EQ(c.top, pak.tempo.GetBeatsPerBar()) << c.attributes;
        EXPECT_EQ(c.bottom, pak.tempo.GetBeatUnit()) << c.attributes;
    }
}

TEST(MixerPakXml, TextsThroughTheCatalogue)
{
    // Entry 1 is reached through displayname="1" and entry 5 through dispscale="5". No attribute
    // names entry 6: it feeds infoLink by its number alone.
    std::unique_ptr<StringResource> full(
        Catalogue("CATALOG_STRING 1, \"RarAre7\"\nCATALOG_STRING 5, \"Major\"\nCATALOG_STRING 6, \"Unknown\"\n"));
    BrevlinPak pak = Read("tempo=\"60\" root=\"D\" scale=\"Major\" displayname=\"1\" dispscale=\"5\"", full.get());
    EXPECT_STREQ("RarAre7", pak.displayName.GetText());
    EXPECT_EQ(1, pak.displayNameGiven);
    EXPECT_STREQ("Major", pak.scale.GetText());
    EXPECT_STREQ("Major", pak.displayScale.GetText());
    EXPECT_STREQ("", pak.infoLink.GetText());  // "Unknown" is no link
    EXPECT_EQ(60, pak.tempo.GetBpm());

    std::unique_ptr<StringResource> other(Catalogue("CATALOG_STRING 6, \"http://brevlin.org/rar\"\n"));
    // This catalogue has no entry 1, so the attribute's own text "1" is shown. With no dispscale,
    // the display scale is taken from scale.
    pak = Read("displayname=\"1\" scale=\"Dorian\"", other.get());
    EXPECT_STREQ("1", pak.displayName.GetText());
    EXPECT_STREQ("Dorian", pak.displayScale.GetText());
    EXPECT_STREQ("http://brevlin.org/rar", pak.infoLink.GetText());

    pak = Read("scale=\"Minor\"");
    EXPECT_STREQ("KX_RarAre7", pak.displayName.GetText());
    EXPECT_EQ(0, pak.displayNameGiven);
    EXPECT_STREQ("Minor", pak.displayScale.GetText());
    // "scale" is its own attribute, not the end of "dispscale".
    pak = Read("dispscale=\"Shown\" scale=\"Real\"");
    EXPECT_STREQ("Real", pak.scale.GetText());
    EXPECT_STREQ("Shown", pak.displayScale.GetText());
}

TEST(MixerPakXml, FlagsAndKitFlag)
{
    // Both 0 and 2 leave a follow flag at 0, whereas leaving the attributes out, as in the next
    // read, gives 1 for both.
    BrevlinPak pak = Read("hidden=\"1\" sps=\"0\" sts=\"2\"");
    EXPECT_EQ(1, pak.hidden);
    EXPECT_EQ(0, pak.followRoot);
    EXPECT_EQ(0, pak.followTempo);
    EXPECT_EQ(1, pak.kitFlag);  // a default new-mix pak
    pak = Read("", nullptr, "KX_Other");
    EXPECT_EQ(1, pak.followRoot);
    EXPECT_EQ(1, pak.followTempo);
    EXPECT_EQ(0, pak.kitFlag);
}

TEST(MixerPakXml, HostileTextsAreCut)
{
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "\xE2\x82\xAC";  // three bytes each
    // Each text is 600 bytes long. The cut keeps 84 characters of three bytes, 252 bytes, because
    // an 85th would make 255; no character is split.
    BrevlinPak pak = Read("displayname=\"" + name + "\" scale=\"" + name + "\"");
    EXPECT_EQ(252, pak.displayName.GetLength());  // 84 whole characters
    EXPECT_EQ(252, pak.scale.GetLength());
    // Entities decode; an unclosed element counts as absent.
    pak = Read("displayname=\"a &amp; b\"");
    EXPECT_STREQ("a & b", pak.displayName.GetText());
    const std::string open = "<pak tempo=\"50\">";
    std::unique_ptr<BrevlinPak> unclosed = BrevlinNewPak("KX_X");
    BrevlinReadPakText(open.data(), static_cast<int32_t>(open.size()), nullptr, *unclosed);
    // A tempo of 50 lies within the accepted range, so finding 131 here means the element was
    // ignored, not that its value was refused.
    EXPECT_EQ(131, unclosed->tempo.GetBpm());
    // A folder name over its field is cut; the path follows it.
    std::unique_ptr<BrevlinPak> longPak = BrevlinNewPak(std::string(300, 'p').c_str());
    EXPECT_EQ(254, longPak->folderName.GetLength());
    EXPECT_EQ(255, longPak->folderPath.GetLength());
}

TEST(MixerPakXml, SmallLookups)
{
    for (const char* name : {"KX_RarAre1_DMaj", "KX_RarAre2_DMaj", "KX_RarAre3_DMaj", "KX_RarAre4_DMaj",
                             "KX_RarAre5_DMaj", "KX_RarAre6", "KX_RarAre7", "KX_VozAroriviz1_Synth",
                             "KX_BellsMetalsArps", "KX_DedizIvori1"})
        EXPECT_TRUE(IsDefaultNewMixPak(name)) << name;
    // The names are compared with case, unlike the file extensions checked below.
    EXPECT_FALSE(IsDefaultNewMixPak("kx_rarare7"));
    EXPECT_FALSE(IsDefaultNewMixPak("User_Content"));
    // The text after the last dot decides, in either case: "x.y.kar" passes and "a.mid.txt" does
    // not. A bare "mid" has no extension at all.
    for (const char* name : {"a.mid", "b.MIDI", "c.sylbrin", "d.Gemvane", "e.ogg", "f.wav", "g.mxmf", "x.y.kar"})
        EXPECT_TRUE(BrevlinIsPakItemName(name)) << name;
    for (const char* name : {"pak.xml", "license.txt", "mid", "a.mid.txt", "messages.asm", "Calm.brevlin"})
        EXPECT_FALSE(BrevlinIsPakItemName(name)) << name;
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/x.brevlin",
                 UserContentPathOf("quenvar/brevlin/paks/KX_A/x.brevlin").GetText());
    // Only the file name survives from the old path, and a backslash separates folders just as a
    // slash does.
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/y.brevlin", UserContentPathOf("a\\b\\y.brevlin").GetText());
    std::unique_ptr<StringResource> catalogue(Catalogue("CATALOG_STRING 2, \"unknown\"\nCATALOG_STRING 3, \"Ok\"\n"));
    // An entry that reads "unknown" counts as no entry, so the number comes back as it does for
    // the missing entry 4 and for a null catalogue.
    EXPECT_STREQ("2", LookupPakText(catalogue.get(), "2"));
    EXPECT_STREQ("Ok", LookupPakText(catalogue.get(), "3"));
    EXPECT_STREQ("4", LookupPakText(catalogue.get(), "4"));
    EXPECT_STREQ("3", LookupPakText(nullptr, "3"));
}

TEST(MixerPakXml, SortAndListedFlags)
{
    BrevlinPakList paks;
    for (const char* folder : {"KX_Loops1", "User_Content", "KX_b", "kx_A", "KX_AL_x"})
        paks.Append(BrevlinNewPak(folder));
    // Index 2 is KX_b. Both fields are set before the flags are computed, as hidden is read during
    // that call.
    paks.At(2)->hidden = 1;
    paks.At(2)->listedFlag = 1;
    BrevlinComputeListedFlags(paks, true, false);
    EXPECT_EQ(0, paks.At(0)->listedFlag);
    EXPECT_EQ(0, paks.At(1)->listedFlag);
    EXPECT_EQ(1, paks.At(2)->listedFlag);  // hidden: left alone
    EXPECT_EQ(1, paks.At(3)->listedFlag);
    EXPECT_EQ(0, paks.At(4)->listedFlag);
    // Swapping the two switches turns the result round: KX_Loops1 becomes listed and kx_A drops
    // out.
    BrevlinComputeListedFlags(paks, false, true);
    EXPECT_EQ(1, paks.At(0)->listedFlag);
    EXPECT_EQ(0, paks.At(3)->listedFlag);
    paks.Sort();
    // The order ignores case. Compared byte by byte, "kx_A" would come last, since lower-case
    // letters follow upper-case ones.
    const char* order[] = {"kx_A", "KX_AL_x", "KX_b", "KX_Loops1", "User_Content"};
    for (int32_t i = 0; i < paks.Count(); ++i)
        EXPECT_STREQ(order[i], paks.At(i)->displayName.GetText()) << i;
}
}  // namespace pak_xml_test
