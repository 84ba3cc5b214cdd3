// Mix links, archives and files: the prefixes, the archive and link writer,
// every form the reader takes, loading, saving and the mix name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

#include "base/KxFileSystem.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/mix/BrevlinMixLink.h"
#include "mixer/mix/BrevlinMixText.h"
#include "tests/common/PipeWatch.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "tests/mixer/mix/MixLinkTestSupport.h"

namespace
{
// Builds the share link for the current mix. The last argument of WriteMixArchive selects the link
// form, while false gives the bare archive. CopyContents hands over a buffer that has to be freed,
// and a null one becomes an empty string, so a caller's prefix check fails instead of crashing.
std::string MixFilesLinkOf(VosAppBrevlin* app, const char* path = "quenvar/brevlin/paks/User_Content/Song.brevlin")
{
    KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
    EXPECT_TRUE(app->WriteMixArchive(path, out, true));
    int32_t n = 0;
    char* text = out->CopyContents(&n);
    std::string link(text ? text : "", text ? static_cast<size_t>(n) : 0);
    KxFree(text);
    out->Release();
    return link;
}

// Loads from memory, with path as the name under which the data is opened. The size is passed
// along, so data with zero bytes inside arrives whole.
int32_t MixFilesLoad(VosAppBrevlin* app, const std::string& data, const char* path = "faked.brevlin")
{
    return app->LoadMix(path, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size()), false);
}

std::string MixFilesReadFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A pak of the documents folder, listed after a rescan.
void MixFilesMakePak(MixerWorld& world, VosAppBrevlin* app, const std::string& folder, const char* root)
{
    std::filesystem::create_directories(world.Doc("quenvar/brevlin/paks/" + folder));
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before RescanPaks looks for it.
    std::ofstream(world.Doc("quenvar/brevlin/paks/" + folder + "/pak.xml"))
        << "<pak tempo=\"97\" root=\"" << root << "\" scale=\"Major\"> </pak>";
    app->RescanPaks();
}
}  // namespace

TEST(MixLinkPrefix, RecognisesTheFourPrefixesWhole)
{
    struct Case
    {
        std::string text;
        int32_t length;  // -1: the whole text
        bool link, v3, v4;
    };
    // The web prefix with its version digit is 24 characters long, so a length of 23 cuts off that
    // digit and the text no longer counts as a link. A leading space, "https" or another version
    // digit fails as well, whereas a prefix with no payload is still recognised.
    const Case cases[] = {
        {"http://brevlin.org/?bvn3AAAA", -1, true, true, false},
        {"http://brevlin.org/?bvn4AAAA", -1, true, false, true},
        {"brevlin://?bvn3AAAA", -1, true, true, false},
        {"brevlin://?bvn4", -1, true, false, true},
        {"http://brevlin.org/?bvn5AAAA", -1, false, false, false},
        {"http://gemvane.org/?gmv2AAAA", -1, false, false, false},
        {"https://brevlin.org/?bvn3AAAA", -1, false, false, false},
        {"brevlin://?bvn", -1, false, false, false},
        {"http://brevlin.org/?bvn3", 23, false, false, false},
        {" http://brevlin.org/?bvn3", -1, false, false, false},
        {"", -1, false, false, false},
    };
    for (const Case& c : cases)
    {
        // Both start as true so that a return without writing them would be caught in the cases
        // that expect false.
        bool v3 = true, v4 = true;
        const int32_t length = c.length < 0 ? static_cast<int32_t>(c.text.size()) : c.length;
        EXPECT_EQ(c.link, ParseMixLinkPrefix(c.text.c_str(), length, &v3, &v4)) << c.text;
        EXPECT_EQ(c.v3, v3) << c.text;
        EXPECT_EQ(c.v4, v4) << c.text;
        // IsMixLink takes no length and would see the whole text, so the case with a shortened
        // length is left out.
        if (c.length < 0)
        {
            EXPECT_EQ(c.link, IsMixLink(c.text.c_str())) << c.text;
        }
    }
    EXPECT_FALSE(IsMixLink(nullptr));
    // Ties the prefix constant to the host constant, so changing one without the other fails here.
    EXPECT_EQ(std::string("http://") + kBrevlinWebHost + "/?bvn3", kBrevlinMixLinkPrefix3);
}

TEST_F(MixFormsTest, ALinkIsUrlSafeBase64OfAZipWithTheOneCompactMember)
{
    S().tempo.SetBpm(77);
    Cell(0, 1).content.Assign("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane");
    const std::string path = "quenvar/brevlin/paks/User_Content/Song.brevlin";
    const std::string link = MixFilesLinkOf(app, path.c_str());
    ASSERT_EQ(0u, link.rfind("http://brevlin.org/?bvn3", 0)) << link.substr(0, 40);
    // The 24 characters dropped are the prefix checked just above, which leaves the encoded
    // archive.
    const std::string payload = link.substr(24);
    // In the URL-safe alphabet "-" and "_" replace "+" and "/", so the payload can sit in a link
    // without further escaping.
    EXPECT_EQ(std::string::npos, payload.find_first_not_of(
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"))
        << "no '=', '+', '/' or line breaks";
    const auto members = mix_link_test::Unzip(world.context.get(), mix_link_test::Decode(payload));
    ASSERT_EQ(1u, members.size());
    EXPECT_EQ("m.brevlin", members[0].first);
    // The member has to be the compact text as Write gives it for the same path, so packing must
    // not alter a byte.
    EXPECT_EQ(Write(path.c_str()), members[0].second);

    // The bare archive is the same archive.
    KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
    ASSERT_TRUE(app->WriteMixArchive(path.c_str(), out, false));
    int32_t n = 0;
    char* bytes = out->CopyContents(&n);
    // An archive contains zero bytes, so the string needs the length from CopyContents.
    const std::string zip(bytes, static_cast<size_t>(n));
    KxFree(bytes);
    out->Release();
    EXPECT_EQ(0u, zip.rfind("PK", 0));
    // The comparison is made on the unpacked members, names and contents together, and does not
    // need the two archives to be identical byte for byte.
    EXPECT_EQ(members, mix_link_test::Unzip(world.context.get(), zip));
}

TEST_F(MixFormsTest, VersionFourExactlyForAMessageOrAVoicePatternOtherThanTheRest)
{
    // A composer document whose voices all hold the one-bar rest, and the same
    // with one voice's pattern changed.
    KxContext* context = world.context.get();
    int32_t n = 0;
    unsigned char* bytes =
        context->GetFileSystem()->ReadFile("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", &n);
    Gemvane_File document(context, reinterpret_cast<const char*>(bytes), n);
    KxFree(bytes);
    Gemvane_File_Object* voices = document.GetObjectOfType(7);
    ASSERT_NE(nullptr, voices);
    // Instances are counted from 1 and the loop below ends at the first null, so without this
    // check an empty list would pass unnoticed.
    ASSERT_NE(nullptr, voices->GetInstance(1));
    // Every voice gets the one-bar rest first, so the patterns that the document came with cannot
    // decide the link version.
    for (int32_t i = 1; voices->GetInstance(i); ++i)
        ASSERT_TRUE(document.SetParameterValueWithUndo(voices->GetInstance(i)->GetParameterInstanceById(51),
                                                       "<100 B 240 0>", 2));
    KxString rests;
    // Taken before the next edit, since both share texts come from this one document and differ
    // just by that edit.
    document.GetShareTextString(&rests);
    ASSERT_TRUE(document.SetParameterValueWithUndo(voices->GetInstance(1)->GetParameterInstanceById(51),
                                                   "<100 1 240 60>", 2));
    KxString pattern;
    document.GetShareTextString(&pattern);

    struct Case
    {
        const char* message;
        const KxString* field21;
        bool on;
        const char* prefix;
    };
    const Case cases[] = {
        {"", nullptr, false, "http://brevlin.org/?bvn3"},
        {"Hello", nullptr, false, "http://brevlin.org/?bvn4"},
        {"", &rests, true, "http://brevlin.org/?bvn3"},
        {"", &pattern, true, "http://brevlin.org/?bvn4"},
        {"", &pattern, false, "http://brevlin.org/?bvn3"},  // a text without its flag is not the cell's
    };
    for (const Case& c : cases)
    {
        app->ClearMix();
        app->GetVisualSettings().custom.Assign(c.message);
        Cell(3, 2).content.Assign("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane");
        // Without a text the cell keeps what ClearMix left, which covers a cell that has content
        // but no document of its own.
        if (c.field21)
            Cell(3, 2).optionalText[2] = *c.field21;
        Cell(3, 2).optionalOn[2] = c.on;
        EXPECT_EQ(0u, MixFilesLinkOf(app).rfind(c.prefix, 0)) << c.message << " " << c.on;
    }
}

TEST_F(MixFormsTest, EveryFormOfAMixReadsAndDamagedOnesAnswerTheirCodes)
{
    S().tempo.SetBpm(88);
    S().rootName->Assign("F#");
    app->GetVisualSettings().custom.Assign("Hi");
    // Compact text, link and archive describe the same mix, so one expected tempo of 88 serves for
    // most of the cases.
    const std::string compact = Write("quenvar/brevlin/paks/User_Content/Song.brevlin");
    // The message makes this a version 4 link. Its payload does not depend on the prefix, so the
    // cases below drop the first 24 characters and put another prefix in front.
    const std::string link = MixFilesLinkOf(app);
    const std::string zip = mix_link_test::Zip({{"m.brevlin", compact}});
    struct Case
    {
        const char* what;
        std::string data;
        int32_t result;
        int32_t tempo;       // after the load; 0: not checked
        const char* message; // the custom message after the load
    };
    // The message survives in version 4 links alone: the same payload behind a version 3 prefix, a
    // bare archive or bare text loses it. In an archive the first member ending in ".brevlin" is
    // the mix, and a later one is not tried when that is cut, so the answer is -1 with the tempo
    // at 91. Four Base64 characters carry three bytes, which is too short a payload.
    const Case cases[] = {
        {"web link", link, 0, 88, "Hi"},
        {"scheme link", "brevlin://?bvn4" + link.substr(24), 0, 88, "Hi"},
        {"version 3 link drops the message", "brevlin://?bvn3" + link.substr(24), 0, 88, ""},
        {"link with escaped line breaks", link.substr(0, 40) + "%0A" + link.substr(40), 0, 88, "Hi"},
        {"bare archive, other member name", mix_link_test::Zip({{"mix.brevlin", compact}}), 0, 88, ""},
        {"first .brevlin member only", mix_link_test::Zip({{"a.txt", "x"}, {"x.brevlin", compact}, {"y.brevlin", "{\"m\":["}}), 0,
         88, ""},
        {"bare compact text", compact, 0, 88, ""},
        {"archive with only m.txt", mix_link_test::Zip({{"m.txt", compact}}), -1, 0, ""},
        {"archive whose first .brevlin is cut", mix_link_test::Zip({{"a.brevlin", "{\"m\":[{\"g\":[0,91"}, {"b.brevlin", compact}}),
         -1, 91, ""},
        {"payload of fewer than 4 bytes", "http://brevlin.org/?bvn3QUJD", -1, 0, ""},
        {"payload that is no archive", "http://brevlin.org/?bvn3" + mix_link_test::Base64("PKnot an archive"), -1, 0, ""},
        {"cut compact text keeps the part before", compact.substr(0, compact.find(",1,")), -1, 88, ""},
    };
    for (const Case& c : cases)
    {
        // Resetting the tempo means that an 88 afterwards was read from this case's data and not
        // left by the one before.
        S().tempo.SetBpm(60);
        EXPECT_EQ(c.result, MixFilesLoad(app, c.data)) << c.what;
        if (c.tempo)
        {
            EXPECT_EQ(c.tempo, S().tempo.GetBpm()) << c.what;
        }
        EXPECT_STREQ(c.message, app->GetVisualSettings().custom.GetText()) << c.what;
    }
    // Nothing to read leaves the mix as it is.
    S().tempo.SetBpm(61);
    // The code -999 says that there was nothing to read, unlike -1 for data that could not be read
    // as a mix. The mix is not cleared on this way out, so the tempo of 61 remains.
    EXPECT_EQ(-999, app->LoadMix("quenvar/brevlin/paks/User_Content/Absent.brevlin", nullptr, 0, false));
    EXPECT_EQ(-999, MixFilesLoad(app, ""));
    EXPECT_EQ(61, S().tempo.GetBpm());
}

// What the older XML reader takes a mix from: texts of that form as they were
// written (the root first) and as files come (read up to their first zero
// byte, as that reader always did), whole or cut short; and nothing else,
// though it holds the form's names (the reader would take it as an empty or
// a stray mix).
TEST_F(MixFormsTest, OnlyTextsOfTheOlderFormAreReadAsOlderMixes)
{
    // The samples are read from the source tree at run time, so the build has to define
    // GEMVANE_SOURCE_DIR and the tree has to be present.
    const auto corpus = [](const char* name) {
        return MixFilesReadFile(std::string(GEMVANE_SOURCE_DIR) + "/tests/fuzz/corpus/" + name);
    };
    const std::string head = "<?xml version=\"1.0\"?>\n<Brevlin>";
    const std::string older = corpus("mix_xml_fuzz/example.xml");
    // Stops here if the sample is absent, since MixFilesReadFile then gives an empty string and
    // the cases built from it would fail in confusing ways.
    ASSERT_NE(std::string::npos, older.find("tempo=\"120\""));
    std::string random(4096, '\0');
    // A fixed seed gives the same bytes on each run. The arithmetic is unsigned, where overflow
    // wraps by definition, and the top byte of each step is used.
    uint32_t seed = 12345;
    for (char& c : random)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    std::string utf16 = "\xff\xfe";
    // Following each byte with a zero turns plain ASCII into little-endian UTF-16; the two bytes
    // set above are its byte-order mark.
    for (char c : older)
        utf16 += std::string(1, c) + '\0';
    struct Case
    {
        const char* what;
        std::string data;
        // Both kWhole and kPartial load the mix, while kNoMix refuses the data.
        BrevlinXmlMixRead read;
        int32_t tempo;  // after a read; 0: not checked
    };
    using R = BrevlinXmlMixRead;
    const std::string tail = "</Brevlin>";
    // A mix needs the root element outside any comment, and the root alone is not enough: an empty
    // track inside it counts, an empty global does not. Spans with valid settings but without the
    // root are refused, as they also occur in playlists and feeds. Odd bytes after or inside the
    // markup do no harm, whereas zero bytes in front make the text no mix.
    const Case cases[] = {
        // Older mixes as written, and the ways such files come.
        {"an older mix", older, R::kWhole, 120},
        {"version 0 effects", corpus("mix_xml_fuzz/version0.xml"), R::kPartial, 0},
        {"version 2 effects", corpus("mix_xml_fuzz/version2.xml") + tail, R::kWhole, 0},
        {"the root without the declaration", "<Brevlin><global tempo=\"97\"></global><track id=\"0\"></track></Brevlin>",
         R::kWhole, 97},
        {"a track without a setting", head + "<track></track>" + tail, R::kWhole, 0},
        {"comments and declarations before the root",
         " \r\n<?xml version=\"1.0\"?><!-- an old mix --><?other x?>\n<Brevlin><global tempo=\"87\"/>" + tail,
         R::kWhole, 87},
        {"self-closing spans", head + "<global tempo=\"94\"/><track id=\"0\"><cell id=\"0\" file=\"a.ogg\"/></track>" + tail,
         R::kWhole, 94},
        {"the root in another case", "<?xml version=\"1.0\"?>\n<brevlin><global tempo=\"99\"></global></brevlin>",
         R::kWhole, 99},
        {"line feeds, carriage returns and tabs", head + "\r\n\t<global tempo=\"98\">\r\n</global>\r\n</Brevlin>\r\n",
         R::kWhole, 98},
        {"a byte-order mark", "\xef\xbb\xbf" + older, R::kWhole, 120},
        {"a C string's terminator", older + std::string(1, '\0'), R::kWhole, 120},
        {"a tail of zero blocks", older + std::string(4096, '\0'), R::kWhole, 120},
        {"a trailing Ctrl-Z", older + "\x1a", R::kWhole, 120},
        {"a Latin-1 byte in a comment", head + "<!-- caf\xe9 -->" + "<global tempo=\"93\"></global>" + tail, R::kWhole, 93},
        {"a control byte in the markup", head + "<global tempo=\"90\"\x01></global>" + tail, R::kWhole, 90},
        {"a form feed in a file name", head + "<global tempo=\"92\"></global><track id=\"0\"><cell id=\"0\" "
                                              "file=\"quenvar/brevlin/paks/User_Content/a\x0c.ogg\"></cell></track>" + tail,
         R::kWhole, 92},
        {"UTF-8 in a value", head + "<global tempo=\"96\" root=\"D\"></global><track id=\"0\"><cell id=\"0\" "
                                    "file=\"quenvar/brevlin/paks/User_Content/caf\xc3\xa9.ogg\"></cell></track>" + tail,
         R::kWhole, 96},
        {"another encoding's file name in a value", head + "<global tempo=\"95\"></global><track id=\"0\"><cell id=\"0\" "
                                                           "file=\"quenvar/brevlin/paks/User_Content/caf\xe9.ogg\"></cell></track>" + tail,
         R::kWhole, 95},
        {"a byte that is no UTF-8 in the markup", head + "<global \xff tempo=\"91\"></global>" + tail, R::kWhole, 91},
        {"an older mix in an archive", mix_link_test::Zip({{"m.brevlin", older}}), R::kWhole, 120},
        {"an archived older mix with a tail of zero blocks", mix_link_test::Zip({{"m.brevlin", older + std::string(4096, '\0')}}),
         R::kWhole, 120},
        // Cut short: what was read, told so.
        {"a root that never closes", head + "<global tempo=\"89\"></global>", R::kPartial, 89},
        {"cut inside a track", older.substr(0, older.find("<cell")), R::kPartial, 120},
        {"cut inside a start tag", older.substr(0, older.find("midivol")), R::kPartial, 120},
        {"cut inside a value", head + "<global tempo=\"88\" root=\"F", R::kPartial, 88},
        // No mix.
        {"4,096 zero bytes", std::string(4096, '\0'), R::kNoMix, 0},
        {"random bytes", random, R::kNoMix, 0},
        {"a PNG picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0", 29) + random,
         R::kNoMix, 0},
        {"a JPEG picture", "\xff\xd8\xff\xe0" + std::string("\0\x10JFIF\0", 7) + random, R::kNoMix, 0},
        {"plain words", "The quiet river carries every small light down to the harbour.\n", R::kNoMix, 0},
        {"a version span alone", "<mix><version value=\"3\"/></mix>", R::kNoMix, 0},
        {"another program's XML", "<?xml version=\"1.0\"?>\n<playlist><title>Tracks</title></playlist>", R::kNoMix, 0},
        {"a name that only begins like a span", "<tracking id=\"0\"></tracking><globals/><Brevlins/>", R::kNoMix, 0},
        {"spans without a setting of the form", "<track><title>One</title></track><global></global><track kind=\"x\"/>",
         R::kNoMix, 0},
        {"values of the wrong kind", "<track id=\"one\" midivol=\"loud\"></track><global tempo=\"\"></global>", R::kNoMix, 0},
        {"a root that opens alone", head, R::kNoMix, 0},
        {"the root element alone", head + tail, R::kNoMix, 0},
        {"a bare self-closing root", "<Brevlin/>", R::kNoMix, 0},
        {"a root with an empty global", head + "<global></global>" + tail, R::kNoMix, 0},
        {"spans without the root", "<global tempo=\"97\"></global><track id=\"0\"></track>", R::kNoMix, 0},
        {"a track span alone", "<track id=\"0\" midivol=\"50\"></track>", R::kNoMix, 0},
        {"a global with the form's attributes in another root",
         "<?xml version=\"1.0\"?>\n<session><global tempo=\"120\" lock=\"1\"/></session>", R::kNoMix, 0},
        {"a playlist with numbered tracks",
         "<?xml version=\"1.0\"?>\n<playlist><trackList><track id=\"1\"><title>One</title></track></trackList></playlist>",
         R::kNoMix, 0},
        {"a feed whose item has a numbered track",
         "<?xml version=\"1.0\"?>\n<rss><channel><item><track id=\"1\">Night</track></item></channel></rss>", R::kNoMix, 0},
        {"a note naming both root tags", "Older mixes start with <Brevlin> and end with </Brevlin>; <global tempo=\"9\">.",
         R::kNoMix, 0},
        {"the root inside a comment", "<!-- <Brevlin> --><track id=\"0\"></track></Brevlin>", R::kNoMix, 0},
        {"a comment that never ends", "<!-- <Brevlin><global tempo=\"9\"></global></Brevlin>", R::kNoMix, 0},
        {"a declaration cut in the root", older.substr(0, 28), R::kNoMix, 0},
        {"JSON that is no mix", "{\"a\":[1,2,3]}", R::kNoMix, 0},
        {"words in an archive", mix_link_test::Zip({{"m.brevlin", "hello there, nothing here"}}), R::kNoMix, 0},
        {"an older mix in UTF-16", utf16, R::kNoMix, 0},
        {"zero bytes, then an older mix", std::string(512, '\0') + older, R::kNoMix, 0},
        {"random bytes around a span", random.substr(0, 600) + "<track id=\"0\"></track>" + random.substr(600), R::kNoMix, 0},
    };
    for (const Case& c : cases)
    {
        S().tempo.SetBpm(60);
        // BrevlinReadsAsXmlMix looks at plain text, so archives, which begin with "PK", are
        // checked through the loader alone.
        if (c.data.rfind("PK", 0) != 0)
        {
            EXPECT_EQ(c.read, BrevlinReadsAsXmlMix(c.data.data(), static_cast<int32_t>(c.data.size()))) << c.what;
        }
        // A partial read answers 0 just like a whole one, so a caller has to ask IsMixReadPartial
        // to tell them apart.
        EXPECT_EQ(c.read == R::kNoMix ? -1 : 0, MixFilesLoad(app, c.data)) << c.what;
        // Checked after each load, so a flag left over from an earlier partial case would show up
        // in the next whole or refused one.
        EXPECT_EQ(c.read == R::kPartial, app->IsMixReadPartial()) << c.what;
        if (c.tempo)
        {
            EXPECT_EQ(c.tempo, S().tempo.GetBpm()) << c.what;
        }
    }
    // The older mix's cell is read with it.
    ASSERT_EQ(0, MixFilesLoad(app, older));
    EXPECT_STREQ("quenvar/brevlin/paks/KX_A/a.ogg", Cell(0, 0).content.GetText());
}

// An older mix cut short opens with what it holds, and the alert names it:
// by its file from the list, as the imported mix from a link.
TEST_F(MixFormsTest, AnOlderMixReadInPartIsOpenedAndNamed)
{
    const std::string older =
        MixFilesReadFile(std::string(GEMVANE_SOURCE_DIR) + "/tools/mixer_window/fixtures/Older.brevlin");
    // The closing tag has 8 characters, so the cut keeps the first track complete and drops what
    // follows, leaving the root without its end.
    const std::string cut = older.substr(0, older.find("</track>") + 8);
    const std::string folder = "quenvar/brevlin/paks/User_Content/";
    std::filesystem::create_directories(world.Doc(folder));
    std::ofstream(world.Doc(folder + "Old Song.brevlin"), std::ios::binary) << cut;
    const std::string link = "http://brevlin.org/?bvn3" + mix_link_test::Base64(mix_link_test::Zip({{"m.brevlin", cut}}));
    struct Case
    {
        const char* what;
        // Opens the cut mix in one of two ways; the alert expected differs just in the name it
        // gives.
        std::function<void()> open;
        const char* name;
    };
    // The lambdas capture by reference and run in the loop below, while the strings they use are
    // still alive.
    const Case cases[] = {
        {"from the list", [&] { app->OpenListedMix((folder + "Old Song.brevlin").c_str()); }, "Old Song.brevlin"},
        {"imported", [&] { EXPECT_EQ(0, app->ImportMixLink(link.c_str(), false, false)); },
         "the imported mix"},
    };
    for (const Case& c : cases)
    {
        app->ClearMix();
        // Emptying the alert first makes sure that the heading checked below comes from this
        // opening.
        app->ShowMessageAlert("", "");
        c.open();
        EXPECT_TRUE(app->IsMixReadPartial()) << c.what;
        EXPECT_STREQ("Problem loading file", app->GetLastAlertHeading().GetText()) << c.what;
        EXPECT_EQ(std::string("Only the first part of ") + c.name +
                      " could be read: the mix ends early, and what followed is missing.",
                  app->GetLastListAlert().GetText())
            << c.what;
        // The alert does not undo the reading: the tempo and the cell of the first track are there
        // to use.
        EXPECT_EQ(96, S().tempo.GetBpm()) << c.what;
        EXPECT_STREQ("quenvar/brevlin/paks/KX_RarAre1_DMaj/d_96-Soft kit-s.wav", Cell(0, 0).content.GetText()) << c.what;
    }
    // The whole mix says nothing.
    app->ShowMessageAlert("", "");
    ASSERT_EQ(0, MixFilesLoad(app, older));
    EXPECT_FALSE(app->IsMixReadPartial());
    EXPECT_STREQ("", app->GetLastAlertHeading().GetText());
}

TEST_F(MixFormsTest, HostileLinksAndArchivesAreRefusedByTheirBounds)
{
    // A link over the link bound is refused before it is decoded.
    std::string huge = "http://brevlin.org/?bvn3" + std::string(kBrevlinMaxMixLinkBytes, 'A');
    // The payload alone fills kBrevlinMaxMixLinkBytes, so the 24 characters of the prefix take the
    // link over the bound.
    EXPECT_FALSE(app->ReadMixData("x", reinterpret_cast<const uint8_t*>(huge.data()),
                                  static_cast<int32_t>(huge.size()), nullptr, false));
    huge.clear();
    // A member that unpacks beyond a mix file (it compresses to little).
    const std::string big = mix_link_test::Zip({{"m.brevlin", "{\"m\":[" + std::string(kBrevlinMaxMixMemberBytes, ' ') + "]}"}});
    // The packed archive stays under 1 MiB, so its refusal has to come from the unpacked size of
    // the member and not from the size of the input.
    ASSERT_LT(big.size(), 1u << 20);
    EXPECT_FALSE(app->ReadMixData("x", reinterpret_cast<const uint8_t*>(big.data()), static_cast<int32_t>(big.size()),
                                  nullptr, false));
    const std::string link = "http://brevlin.org/?bvn3" + mix_link_test::Base64(big);
    // Wrapped in a link, the same archive answers -1 through LoadMix, so the bound holds on that
    // way in too.
    EXPECT_EQ(-1, MixFilesLoad(app, link));
}

TEST_F(MixFormsTest, ASharedMixAsksBeforeItsMessageIsShown)
{
    app->GetVisualSettings().custom.Assign("From a stranger");
    // The message makes this a version 4 link, the kind whose message a reader would otherwise
    // take.
    const std::string link = MixFilesLinkOf(app);
    app->ClearMix();
    // The engine-only object shows no question: the message stays out.
    ASSERT_TRUE(app->ReadMixData("faked.brevlin", reinterpret_cast<const uint8_t*>(link.data()),
                                 static_cast<int32_t>(link.size()), nullptr, true));
    // With no question to ask, the message is neither shown nor left pending, so nothing waits for
    // an answer that cannot come.
    EXPECT_STREQ("", app->GetVisualSettings().custom.GetText());
    EXPECT_STREQ("", app->GetPendingMessage().GetText());
    // The answers: Cancel drops the pending message, OK shows it.
    app->GetPendingMessage().Assign("Yes");
    // The pending text is set by hand and the answer handler called directly, as this object does
    // not ask the question itself.
    app->OnCustomMessageAnswer(false);
    EXPECT_STREQ("", app->GetVisualSettings().custom.GetText());
    app->GetPendingMessage().Assign("Yes");
    app->OnCustomMessageAnswer(true);
    EXPECT_STREQ("Yes", app->GetVisualSettings().custom.GetText());
    // An answer uses up the pending message, so it cannot be shown a second time by a later one.
    EXPECT_STREQ("", app->GetPendingMessage().GetText());
}

TEST_F(MixFormsTest, AMixTakesItsPathFromItsTextItsFileOrThePakInItsName)
{
    // Both paks have to be listed before the loads, because a name in parentheses counts just when
    // that pak is installed.
    MixFilesMakePak(world, app, "KX_RarAre7", "E");
    MixFilesMakePak(world, app, "KX_RarAre3_DMaj", "D");
    // No field 2: the pak named in parentheses, when installed.
    std::string compact = Write("x.brevlin");
    // Cuts field 2 out of the text, from the comma before it to the closing quote of its value.
    // The 4 skips the characters ,2," so that the search finds the closing quote, which works as
    // long as the path holds no quote of its own.
    compact.replace(compact.find(",2,\""), compact.find("\"", compact.find(",2,\"") + 4) + 1 - compact.find(",2,\""),
                    "");
    ASSERT_EQ(std::string::npos, compact.find(",2,"));
    struct Case
    {
        const char* path;
        const char* mixPath;
        const char* pak;
    };
    // An installed pak in parentheses outranks the folder given, so "/somewhere/" is replaced by
    // the folder of KX_RarAre7, and a lacking ".brevlin" is added. Without such a name a path
    // inside a pak folder stays as it is. The "../.." in parentheses is not taken as a pak, and
    // the given path remains.
    const Case cases[] = {
        {"/somewhere/Song (KX_RarAre7).brevlin", "quenvar/brevlin/paks/KX_RarAre7/Song (KX_RarAre7).brevlin",
         "KX_RarAre7"},
        {"Tune (KX_RarAre7)", "quenvar/brevlin/paks/KX_RarAre7/Tune (KX_RarAre7).brevlin", "KX_RarAre7"},
        {"quenvar/brevlin/paks/KX_RarAre3_DMaj/Plain.brevlin", "quenvar/brevlin/paks/KX_RarAre3_DMaj/Plain.brevlin",
         "KX_RarAre3_DMaj"},
        // A path without a folder gets a new mix path.
        {"Song (KX_NotInstalled).brevlin", "quenvar/brevlin/paks/User_Content/My Mix.brevlin", nullptr},
        {"Song (../..).brevlin", "Song (../..).brevlin", nullptr},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(0, MixFilesLoad(app, compact, c.path)) << c.path;
        EXPECT_STREQ(c.mixPath, app->GetMixPath().GetText()) << c.path;
        // A null pak means that the case makes no claim about which pak is current.
        if (c.pak)
        {
            EXPECT_STREQ(c.pak, app->GetCurrentPak().folderName.GetText()) << c.path;
        }
    }
    // Field 2 names the pak: it becomes current and the path stays.
    app->GetMixerState().pakName->Assign("KX_RarAre3_DMaj");
    // Write joins the file name to the folder of pakName, so field 2 now names KX_RarAre3_DMaj.
    const std::string inPak = Write("Song.brevlin");
    ASSERT_EQ(0, MixFilesLoad(app, inPak, "quenvar/brevlin/paks/User_Content/Song.brevlin"));
    // The text's own path wins over the User_Content path under which the data was loaded.
    EXPECT_STREQ("quenvar/brevlin/paks/KX_RarAre3_DMaj/Song.brevlin", app->GetMixPath().GetText());
    EXPECT_STREQ("KX_RarAre3_DMaj", app->GetCurrentPak().folderName.GetText());
    EXPECT_STREQ("Song", app->GetMixName().GetText());
    EXPECT_TRUE(app->IsMixPathFromMix());
}

TEST_F(MixFormsTest, OpeningAnAutosaveDeletesOnlyTheUserContentAutosave)
{
    const std::string userFolder = world.Doc("quenvar/brevlin/paks/User_Content");
    std::filesystem::create_directories(userFolder);
    std::filesystem::create_directories(world.Doc("quenvar/brevlin/paks/KX_DedizIvori1"));
    // A planted file that field 2 of a shared mix names.
    const std::string victim = world.Doc("quenvar/brevlin/paks/KX_DedizIvori1/Keep.autosave");
    std::ofstream(victim) << "precious";
    app->GetMixerState().pakName->Assign("KX_DedizIvori1");
    // Field 2 of this text points to Keep.autosave in another pak, while the text itself is stored
    // as X.autosave. The two must not be confused when the autosave is removed.
    std::string text = Write("Keep.autosave");
    std::ofstream(userFolder + "/X.autosave") << text;
    ASSERT_EQ(0, app->LoadMix("quenvar/brevlin/paks/User_Content/X.autosave", nullptr, 0, false));
    // The file deleted is the one that was opened, not the one its text names.
    EXPECT_FALSE(std::filesystem::exists(userFolder + "/X.autosave"));
    EXPECT_TRUE(std::filesystem::exists(victim));
    // The extension changes to ".brevlin", so the opened mix no longer carries an autosave's path.
    EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1/Keep.brevlin", app->GetMixPath().GetText());

    // Without field 2 the path is the file's, now ending in ".brevlin".
    text = Write("y.brevlin");
    // Removes field 2 in the same way as the path test above, which leaves the opened file's path
    // as the source of the mix path.
    text.erase(text.find(",2,\""), text.find("\"", text.find(",2,\"") + 4) + 1 - text.find(",2,\""));
    std::ofstream(userFolder + "/X.autosave") << text;
    ASSERT_EQ(0, app->LoadMix("quenvar/brevlin/paks/User_Content/X.autosave", nullptr, 0, false));
    EXPECT_FALSE(std::filesystem::exists(userFolder + "/X.autosave"));
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/X.brevlin", app->GetMixPath().GetText());
    EXPECT_STREQ("X", app->GetMixName().GetText());
}

TEST_F(MixFormsTest, SavesGoToTheUserPakThroughARenamedTemporaryFile)
{
    const std::string userFolder = world.Doc("quenvar/brevlin/paks/User_Content");
    app->GetSaveName().Assign("Evening");
    S().tempo.SetBpm(70);
    ASSERT_TRUE(app->SaveMixAs(nullptr, false));
    // Without a current pak (the default pak is not installed) the user's pak.
    const std::string folder = app->GetCurrentPak().folderPath.IsNotEmpty() ? app->GetCurrentPak().folderPath.GetText()
                                                                             : "quenvar/brevlin/paks/User_Content";
    // The reported path lies in the current pak's folder, if there is one, while the file itself
    // is looked for in User_Content below, so the two can differ.
    const std::string expected = folder + "/Evening.brevlin";
    EXPECT_EQ(expected, app->GetMixPath().GetText());
    EXPECT_STREQ("Evening", app->GetMixName().GetText());
    EXPECT_EQ(expected, app->GetLastListMix().GetText());
    const std::string first = MixFilesReadFile(userFolder + "/Evening.brevlin");
    // Files hold the link form and not the compact text. With neither a message nor a voice
    // pattern it is a version 3 link.
    ASSERT_EQ(0u, first.rfind("http://brevlin.org/?bvn3", 0));
    // The same name again overwrites the same file, and it reads back.
    S().tempo.SetBpm(71);
    ASSERT_TRUE(app->SaveMixAs(nullptr, false));
    // Tempo 71 instead of 70 gives other bytes, which shows that the second save replaced the file
    // and did not keep the old one.
    EXPECT_NE(first, MixFilesReadFile(userFolder + "/Evening.brevlin"));
    S().tempo.SetBpm(60);
    ASSERT_EQ(0, app->LoadMix("quenvar/brevlin/paks/User_Content/Evening.brevlin", nullptr, 0, false));
    EXPECT_EQ(71, S().tempo.GetBpm());
    // An autosave: the mix name with ".autosave".
    ASSERT_TRUE(app->AutosaveMix());
    EXPECT_TRUE(std::filesystem::exists(userFolder + "/Evening.autosave"));

    // A target that is no regular file is refused and left as it was; a link
    // is never written through.
    std::filesystem::create_directories(userFolder + "/Folder.brevlin");
    app->GetSaveName().Assign("Folder");
    EXPECT_FALSE(app->SaveMixAs(nullptr, false));
    // A refused save must not remove or replace the folder that is in its way.
    EXPECT_TRUE(std::filesystem::is_directory(userFolder + "/Folder.brevlin"));
    const std::string outside = world.Doc("outside.txt");
    std::ofstream(outside) << "old";
    // The link stands where the save would go. Following it would overwrite outside.txt, whose
    // content is compared at the end.
    std::filesystem::create_symlink(outside, userFolder + "/Linked.brevlin");
    app->GetSaveName().Assign("Linked");
    EXPECT_FALSE(app->SaveMixAs(nullptr, false));
    EXPECT_EQ("old", MixFilesReadFile(outside));
}

TEST_F(MixFormsTest, NamesAndPathsOverTheFieldAreRefused)
{
    app->GetSaveName().Assign("Short");
    ASSERT_TRUE(app->SaveMixAs(nullptr, false));
    // Kept so that each refused name can be shown to leave the path of the last good save in
    // place.
    const std::string kept = app->GetMixPath().GetText();
    struct Case
    {
        std::string saveName;
        bool saved;
    };
    // A path with 240 letters is too long in any pak folder: "quenvar/brevlin/paks/", the name and
    // ".brevlin" already make 21 + 240 + 8 = 269 bytes, over 254. The accepted name comes last,
    // since it changes the mix path that the refused cases compare with.
    const Case cases[] = {
        {std::string(240, 'n'), false},
        {"../escape", false},
        {"a/b", false},
        {"", false},
        {"Fine name", true},
    };
    for (const Case& c : cases)
    {
        app->GetSaveName().Assign(c.saveName.c_str());
        EXPECT_EQ(c.saved, app->SaveMixAs(nullptr, false)) << c.saveName;
        if (!c.saved)
        {
            EXPECT_EQ(kept, app->GetMixPath().GetText()) << c.saveName;
        }
    }
    // A path to load over the field leaves the mix untouched.
    S().tempo.SetBpm(66);
    const std::string compact = Write();
    // At 258 bytes the path is over the limit, so the load answers -999, the code for nothing to
    // read, although the data is a valid mix.
    EXPECT_EQ(-999, MixFilesLoad(app, compact, (std::string(250, 'p') + ".brevlin").c_str()));
    EXPECT_EQ(66, S().tempo.GetBpm());
}

TEST_F(MixFormsTest, TheMixNameIsTheFileNameWithoutItsExtension)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // The name runs from the last slash to the last dot: "a.b.brevlin" gives "a.b" and ".brevlin"
    // gives an empty name. A path that lacks the slash or the dot falls back to "My Mix".
    const Case cases[] = {
        {"quenvar/brevlin/paks/X/Song.brevlin", "Song"},
        {"quenvar/brevlin/paks/X/a.b.brevlin", "a.b"},
        {"quenvar/brevlin/paks/X/.brevlin", ""},
        {"no folder.brevlin", "My Mix"},
        {"quenvar/no extension", "My Mix"},
    };
    for (const Case& c : cases)
    {
        S().mixPath->Assign(c.path);
        app->UpdateMixName();
        EXPECT_STREQ(c.name, app->GetMixName().GetText()) << c.path;
    }
}

TEST_F(MixFormsTest, TheMixListHeaderFollowsItsModes)
{
    using Items = std::vector<std::string>;
    EXPECT_EQ(Items({"+<OPTIONS>"}), app->GetMixListHeaderItems());
    // In this test the answer is 2 for an index below the list and for opening a mix, and 0 when
    // the item was handled as a header or delete action.
    EXPECT_EQ(2, app->OnMixListSelect(-1, "x"));
    EXPECT_EQ(0, app->OnMixListSelect(0, "+<OPTIONS>"));
    // Selecting the options line turned its "+" into "-" and added the delete entry below it, so
    // item 1 is a header line just while the options are open.
    EXPECT_EQ(Items({"-<OPTIONS>", "-[DELETE MIX]"}), app->GetMixListHeaderItems());
    EXPECT_EQ(0, app->OnMixListSelect(1, "-[DELETE MIX]"));
    ASSERT_TRUE(app->IsMixListDeleteMode());
    // Delete mode replaces the whole header with one line, which is item 0 and serves to cancel.
    EXPECT_EQ(Items({app->GetMessageText(38)}), app->GetMixListHeaderItems());
    EXPECT_NE(nullptr, std::strstr(app->GetMessageText(38), "-[DELETE MIX (cancel)]"));

    // Delete mode deletes a user mix, never anything else.
    const std::string userFolder = world.Doc("quenvar/brevlin/paks/User_Content");
    std::filesystem::create_directories(userFolder);
    std::ofstream(userFolder + "/Gone.brevlin") << "x";
    std::ofstream(userFolder + "/notes.txt") << "x";
    // The path given names another pak, yet the file removed is the one of that name in
    // User_Content: in delete mode the file name counts and the folder does not.
    EXPECT_EQ(0, app->OnMixListSelect(3, "quenvar/brevlin/paks/KX_DedizIvori1/Gone.brevlin"));
    EXPECT_FALSE(std::filesystem::exists(userFolder + "/Gone.brevlin"));
    // A file without the mix extension is left alone even though it lies in the user's folder.
    EXPECT_EQ(0, app->OnMixListSelect(3, "quenvar/brevlin/paks/User_Content/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(userFolder + "/notes.txt"));
    EXPECT_EQ(0, app->OnMixListSelect(0, "cancel"));
    EXPECT_FALSE(app->IsMixListDeleteMode());

    // Any other item opens that mix.
    S().tempo.SetBpm(60);
    app->GetMixerState().tempo.SetBpm(93);
    app->GetSaveName().Assign("Listed");
    ASSERT_TRUE(app->SaveMixAs(nullptr, true));
    // Set away from 93 so that the check after opening shows that the file was read.
    S().tempo.SetBpm(60);
    EXPECT_EQ(2, app->OnMixListSelect(2, "quenvar/brevlin/paks/User_Content/Listed.brevlin"));
    EXPECT_EQ(93, S().tempo.GetBpm());
    EXPECT_STREQ("quenvar/brevlin/paks/User_Content/Listed.brevlin", app->GetLastListMix().GetText());
    app->ShowMixList();
    EXPECT_EQ(1, S().gridMode);
}

TEST_F(MixFormsTest, AListedMixThatCannotBeLoadedIsSaidSoAndTheOpenMixStays)
{
    const std::string folder = "quenvar/brevlin/paks/User_Content/";
    const std::string userFolder = world.Doc(folder);
    std::filesystem::create_directories(userFolder);
    // Opening a pipe that has no writer normally blocks the reader, so a plain open of this entry
    // would hang.
    ASSERT_EQ(0, mkfifo((userFolder + "Fifo.brevlin").c_str(), 0600));
    // Reading /dev/zero never reaches an end, so a load that reads up to the end of the file would
    // not finish.
    std::filesystem::create_symlink("/dev/zero", userFolder + "Zero.brevlin");
    {
        // Sparse: two gigabytes on the file's size, nothing on the disk.
        std::ofstream big(userFolder + "Big.brevlin", std::ios::binary);
        // A single byte written at offset 2 GiB - 1 gives a size of 2147483648, one more than a
        // signed 32-bit length can hold.
        big.seekp((std::streamoff(2) << 30) - 1);
        big.put('}');
    }
    std::string damaged = Write((folder + "Damaged.brevlin").c_str());
    // Half of a real compact text begins like a mix, so the reader can apply some values before it
    // fails, and the open mix still has to survive.
    damaged.resize(damaged.size() / 2);
    std::ofstream(userFolder + "Damaged.brevlin", std::ios::binary) << damaged;
    // Files that are no mix: what a crash leaves, bytes, a picture, words,
    // another program's XML.
    std::ofstream(userFolder + "Zeros.brevlin", std::ios::binary) << std::string(4096, '\0');
    std::string random(4096, '\0');
    uint32_t seed = 7;
    for (char& c : random)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    std::ofstream(userFolder + "Random.brevlin", std::ios::binary) << random;
    std::ofstream(userFolder + "Picture.brevlin", std::ios::binary) << "\x89PNG\r\n\x1a\n" << random;
    std::ofstream(userFolder + "Words.brevlin", std::ios::binary) << "Just some words, no mix at all.\n";
    std::ofstream(userFolder + "Version.brevlin", std::ios::binary) << "<mix><version value=\"3\"/></mix>";

    // The open mix: a saved one, with a tempo and a cell's content.
    S().tempo.SetBpm(93);
    // Content that a cleared cell does not have, so a load that clears the mix and then fails
    // would be noticed.
    Cell(2, 1).content.Assign("quenvar/brevlin/paks/KX_DedizIvori1/Kept.wav");
    app->GetSaveName().Assign("Open");
    ASSERT_TRUE(app->SaveMixAs(nullptr, true));
    const std::string openPath = folder + "Open.brevlin";
    // Opened through OpenMix so that the path and name to be preserved are those of an opened
    // file.
    ASSERT_EQ(0, app->OpenMix(openPath.c_str(), false, nullptr, 0, false));
    ASSERT_EQ(93, S().tempo.GetBpm());
    const std::string openedPath = app->GetMixPath().GetText();

    // No file was created for "Absent", so a missing file is among the cases.
    for (const char* name : {"Fifo", "Zero", "Big", "Damaged", "Absent", "Zeros", "Random", "Picture", "Words", "Version"})
    {
        app->ShowMessageAlert("", "");
        int answer = 0;
        // The selection runs inside PipeWatch, whose waitedOn has to stay 0, and its answer comes
        // out through the captured variable.
        const PipeWatch::Result watched = PipeWatch::Run(
            {userFolder + "Fifo.brevlin"}, [&] { answer = app->OnMixListSelect(2, (folder + name + ".brevlin").c_str()); });
        EXPECT_EQ(0, watched.waitedOn) << name << ": a read waited on the pipe";
        EXPECT_EQ(2, answer) << name;
        EXPECT_STREQ("The mix couldn't be loaded!", app->GetLastAlertHeading().GetText()) << name;
        EXPECT_STREQ("The Mix data appears to be invalid!", app->GetLastListAlert().GetText()) << name;
        // A direct LoadMix keeps the values read before a fault, but opening from the list must
        // leave the mix that was open, down to its cell content, path and name.
        EXPECT_EQ(93, S().tempo.GetBpm()) << name;
        EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1/Kept.wav", Cell(2, 1).content.GetText()) << name;
        EXPECT_EQ(openedPath, app->GetMixPath().GetText()) << name;
        EXPECT_STREQ("Open", app->GetMixName().GetText()) << name;
        // The loading flag has to be cleared on the failing way out too, or the application would
        // stay in its loading state.
        EXPECT_FALSE(app->IsLoadingMix()) << name;
    }
    // A good one still opens, without an alert.
    app->ShowMessageAlert("", "");
    // The tempo is moved off 93 so that reopening the file has to restore it.
    S().tempo.SetBpm(60);
    EXPECT_EQ(2, app->OnMixListSelect(2, openPath.c_str()));
    EXPECT_EQ(93, S().tempo.GetBpm());
    EXPECT_STREQ("", app->GetLastAlertHeading().GetText());
}

TEST_F(MixFormsTest, OpeningGivesANewPathOnRequestAndRandomisesFromAMix)
{
    const std::string userFolder = world.Doc("quenvar/brevlin/paks/User_Content");
    std::filesystem::create_directories(userFolder);
    S().tempo.SetBpm(95);
    app->GetSaveName().Assign("Base");
    ASSERT_TRUE(app->SaveMixAs(nullptr, true));
    const std::string saved = "quenvar/brevlin/paks/User_Content/Base.brevlin";

    // A file the file system cannot stat is not tried; one it can is opened.
    S().tempo.SetBpm(60);
    // With a null buffer and length 0 the mix comes from the path. An absent file gives false and
    // leaves the tempo at 60.
    EXPECT_FALSE(VosAppBrevlin::OpenMixFileOrBuffer(app, "quenvar/brevlin/paks/User_Content/Absent.brevlin", nullptr,
                                                    0));
    EXPECT_EQ(60, S().tempo.GetBpm());
    EXPECT_TRUE(VosAppBrevlin::OpenMixFileOrBuffer(app, saved.c_str(), nullptr, 0));
    EXPECT_EQ(95, S().tempo.GetBpm());
    EXPECT_FALSE(app->IsLoadingMix());
    // Data opens under the path given.
    const std::string compact = Write("Other.brevlin");
    EXPECT_TRUE(VosAppBrevlin::OpenMixFileOrBuffer(app, "x.brevlin", reinterpret_cast<const uint8_t*>(compact.data()),
                                                   static_cast<int32_t>(compact.size())));
    // The payload is too short to be an archive, so a buffer that begins like a link is still
    // answered with false.
    const std::string garbage = "http://brevlin.org/?bvn3QUJD";
    EXPECT_FALSE(VosAppBrevlin::OpenMixFileOrBuffer(app, "x.brevlin", reinterpret_cast<const uint8_t*>(garbage.data()),
                                                    static_cast<int32_t>(garbage.size())));

    // A new name keeps a later save from overwriting the opened file.
    ASSERT_EQ(0, app->OpenMix(saved.c_str(), true, nullptr, 0, false));
    EXPECT_STRNE(saved.c_str(), app->GetMixPath().GetText());
    // The second argument of OpenMix asked for a new path. Just its beginning is checked, so the
    // rest of the chosen name stays open.
    EXPECT_EQ(0u, std::string(app->GetMixPath().GetText()).rfind("quenvar/brevlin/paks/User_Content/My Mix", 0));

    // From a mix: a new path and new random content; the mode ends.
    BrevlinPak* seed = app->FindPakByFolderName("KX_Gemvane_Seed");
    ASSERT_NE(nullptr, seed);
    seed->kitFlag = 1;
    seed->listedFlag = 1;
    app->GetNewRandomizeValues().genpercent = 100;
    app->GetNewRandomizeValues().bcp = 0;
    // The mode holds for one opening and switches itself off, as the check after OpenMix shows.
    app->SetFromMixMode(true);
    ASSERT_EQ(0, app->OpenMix(saved.c_str(), false, nullptr, 0, false));
    EXPECT_FALSE(app->IsFromMixMode());
    // No new path was asked for in the call, yet the mode gives one, so a later save does not land
    // on the mix it started from.
    EXPECT_STRNE(saved.c_str(), app->GetMixPath().GetText());
    // Nothing in this test fills the cell, so its content has to come from the randomising.
    EXPECT_TRUE(Cell(0, 0).content.IsNotEmpty());
    EXPECT_EQ(9, S().playMode[11]);
}
