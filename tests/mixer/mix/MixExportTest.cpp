// A composer document exported as a mix: the path, tempo and root from the
// document's piece, the one seed cell with the document's texts, the link
// that reads back; refused inputs; the factory the editor reaches.
#include <gtest/gtest.h>

#include <cstring>

#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "editor/window/IGemvaneMixEngine.h"
#include "mixer/app/BrevlinMixEngine.h"
#include "mixer/mix/BrevlinMixLink.h"
#include "sound/modules/VosMomVrd.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "tests/mixer/mix/MixLinkTestSupport.h"

namespace
{
const char kMixExportSeedCell[] = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";

// Filled content cells of the mix.
int MixExportCountFilled(VosAppBrevlin* app)
{
    int n = 0;
    // Walks the actual track count, so a stray cell in another track would raise the number above
    // the one expected.
    for (int t = 0; t < app->GetMixerState().trackCount; ++t)
        for (int c = 0; c < 4; ++c)
            n += app->GetTrackCell(t, c)->vars.content.IsNotEmpty() ? 1 : 0;
    return n;
}
}  // namespace

TEST_F(MixFormsTest, ADocumentExportsAsAOneCellMixOfTheSeedPak)
{
    const std::string share = mix_link_test::ComposerShareText(world.context.get(), "40", "0", "D");
    ASSERT_EQ(0u, share.rfind("http://gemvane.org/?gmv2", 0));
    KxString link;
    ASSERT_TRUE(app->ExportGemvaneShareText("Drone.gemvane", share.c_str(), link));
    EXPECT_STREQ("quenvar/brevlin/paks/KX_Gemvane_Seed/Drone.brevlin", app->GetMixPath().GetText());
    ASSERT_TRUE(IsMixLink(link.GetText()));
    // The cell holds the document's texts as its handler supplies them.
    EXPECT_STREQ(kMixExportSeedCell, Cell(0, 0).content.GetText());
    // Copies are taken because the ClearMix below empties the cells before the link is read back.
    bool on[CellVariableData::kOptionalTexts];
    std::string texts[CellVariableData::kOptionalTexts];
    for (int i = 0; i < CellVariableData::kOptionalTexts; ++i)
    {
        on[i] = Cell(0, 0).optionalOn[i];
        texts[i] = Cell(0, 0).optionalText[i].GetText();
    }
    ASSERT_TRUE(on[2]);
    EXPECT_EQ(0u, texts[2].rfind("{\"n\":[", 0)) << "the document in its compact form";

    // The link reads back as the same one-cell mix.
    app->ClearMix();
    // A tempo other than 40 makes sure that the one checked afterwards was read from the link.
    S().tempo.SetBpm(60);
    ASSERT_EQ(0, app->LoadMix("faked.brevlin", reinterpret_cast<const uint8_t*>(link.GetText()), link.GetLength(),
                              false));
    EXPECT_EQ(40, S().tempo.GetBpm());
    EXPECT_STREQ("D", S().rootName->GetText());
    EXPECT_EQ(0, S().lockedColumn);
    EXPECT_EQ(1, MixExportCountFilled(app));
    EXPECT_STREQ(kMixExportSeedCell, Cell(0, 0).content.GetText());
    for (int i = 0; i < CellVariableData::kOptionalTexts; ++i)
    {
        EXPECT_EQ(on[i], Cell(0, 0).optionalOn[i]) << i;
        EXPECT_EQ(texts[i], Cell(0, 0).optionalText[i].GetText()) << i;
    }
    // The path stored in the link wins over the "faked.brevlin" passed to LoadMix.
    EXPECT_STREQ("quenvar/brevlin/paks/KX_Gemvane_Seed/Drone.brevlin", app->GetMixPath().GetText());
    EXPECT_STREQ("KX_Gemvane_Seed", app->GetCurrentPak().folderName.GetText());
}

TEST_F(MixFormsTest, ExportNamesTempoRangesAndRootsFollowTheDocument)
{
    struct Case
    {
        const char* name;
        const char* range;
        const char* roots;
        const char* mixPath;
        // Bounds, both included, for a tempo that may be drawn from a range: "40" with range "10"
        // gives 40 to 49, while range "0" leaves just 40.
        int32_t lowTempo, highTempo;
        const char* root;
    };
    // Just the last extension is cut, so "a.b.c" becomes "a.b", and folder parts go, so
    // "../../evil.gemvane" ends as evil.brevlin in the seed pak. An empty root list yields "C".
    const Case cases[] = {
        {"Drone", "0", "D", "quenvar/brevlin/paks/KX_Gemvane_Seed/Drone.brevlin", 40, 40, "D"},
        {"a.b.c", "10", "D", "quenvar/brevlin/paks/KX_Gemvane_Seed/a.b.brevlin", 40, 49, "D"},
        {"Untitled", "0", "", "quenvar/brevlin/paks/KX_Gemvane_Seed/Untitled.brevlin", 40, 40, "C"},
        {"../../evil.gemvane", "0", "Eb", "quenvar/brevlin/paks/KX_Gemvane_Seed/evil.brevlin", 40, 40, "Eb"},
    };
    for (const Case& c : cases)
    {
        const std::string share = mix_link_test::ComposerShareText(world.context.get(), "40", c.range, c.roots);
        KxString link;
        ASSERT_TRUE(app->ExportGemvaneShareText(c.name, share.c_str(), link)) << c.name;
        EXPECT_STREQ(c.mixPath, app->GetMixPath().GetText()) << c.name;
        EXPECT_GE(S().tempo.GetBpm(), c.lowTempo) << c.name;
        EXPECT_LE(S().tempo.GetBpm(), c.highTempo) << c.name;
        EXPECT_STREQ(c.root, S().rootName->GetText()) << c.name;
    }
}

TEST_F(MixFormsTest, OnlyComposerAndSynthShareTextsExport)
{
    KxString previous;
    previous.Assign("kept");
    const std::string mixLink = "http://brevlin.org/?bvn3" + mix_link_test::Base64("PK....");
    for (const std::string& text : {mixLink, std::string("<?xml version=\"1.0\"?><gemvane/>"), std::string(""),
                                    std::string("http://gemvane.org/?gmv"), std::string("http://gemvane.org/?gmv2!!")})
    {
        // The output starts with known content, so a refused export has to leave its output
        // argument untouched to pass.
        KxString out(previous);
        EXPECT_FALSE(app->ExportGemvaneShareText("X", text.c_str(), out)) << text;
        EXPECT_STREQ("kept", out.GetText()) << text;
    }
    // A name that cannot make a path within the field.
    const std::string share = mix_link_test::ComposerShareText(world.context.get(), "40", "0", "D");
    KxString out;
    // The seed pak's folder takes 37 bytes and the extension 8, so 250 letters make a path of 295
    // bytes, past the 254 that a mix path may have.
    EXPECT_FALSE(app->ExportGemvaneShareText(std::string(250, 'n').c_str(), share.c_str(), out));
}

TEST_F(MixFormsTest, ASynthDocumentWithoutAComposerDocumentTakesThePakTempoAndRoot)
{
    // A synth document whose music is a MIDI file: no piece to read.
    KxContext* context = world.context.get();
    int32_t n = 0;
    // The buffer belongs to the caller, who releases it with KxFree once the archive has been
    // written.
    unsigned char* midi = context->GetFileSystem()->ReadFile("quenvar/brevlin/paks/ZZZ_Rests/rest_1bar.mid", &n);
    ASSERT_NE(nullptr, midi);
    // The index refers to the music by member name, so "file.mid" here has to match the name given
    // to members.Add.
    const std::string index = "<?xml version=\"1.0\"?>\n<syl>\n  <midi file=\"file.mid\"/>\n</syl>";
    VosMomVrdMembers members;
    members.Add("file.xml", reinterpret_cast<const uint8_t*>(index.data()), static_cast<int32_t>(index.size()));
    members.Add("file.mid", midi, n);
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString error;
    ASSERT_TRUE(VosMomVrdWrite(stream, members, &error, 0, context)) << error.GetText();
    int32_t length = 0;
    char* bytes = stream->CopyContents(&length);
    const std::string share(bytes, static_cast<size_t>(length));
    KxFree(bytes);
    stream->Release();
    KxFree(midi);
    ASSERT_EQ(0u, share.rfind("http://sylbrin.org/?sbn3", 0));

    // Neither value may survive the export, so both differ from the 96 and "D" expected below.
    S().tempo.SetBpm(77);
    S().rootName->Assign("E");
    KxString link;
    ASSERT_TRUE(app->ExportGemvaneShareText("Beat.sylbrin", share.c_str(), link));
    // No piece to read: the new mix on the pak current before (the default
    // pak) has its tempo and root.
    EXPECT_EQ(96, S().tempo.GetBpm());
    EXPECT_STREQ("D", S().rootName->GetText());
    EXPECT_STREQ(kMixExportSeedCell, Cell(0, 0).content.GetText());
    EXPECT_FALSE(Cell(0, 0).optionalOn[2]) << "no composer document, no field 21";
    EXPECT_STREQ("quenvar/brevlin/paks/KX_Gemvane_Seed/Beat.brevlin", app->GetMixPath().GetText());
}

TEST(MixEngineFactory, TheRegisteredEngineExportsForTheEditor)
{
    MixerWorld world;
    // The engine is created through the factory that this call registers, so it has to come first.
    BrevlinRegisterMixEngine();
    std::unique_ptr<IGemvaneMixEngine> engine = CreateGemvaneMixEngine(world.sound.get());
    // The factory would outlast this test, so it is taken out again. The engine already created
    // keeps working without it.
    SetGemvaneMixEngineFactory(nullptr);
    ASSERT_NE(nullptr, engine);
    const std::string share = mix_link_test::ComposerShareText(world.context.get(), "52", "0", "G");
    KxString mix;
    ASSERT_TRUE(engine->ExportShareTextAsMix("Song", share.c_str(), mix));
    // The 23 characters end before the version digit, so a link of either version is accepted.
    EXPECT_EQ(0, std::strncmp(mix.GetText(), "http://brevlin.org/?bvn", 23)) << mix.GetText();
    KxString refused;
    EXPECT_FALSE(engine->ExportShareTextAsMix("Song", "plain text", refused));
    EXPECT_TRUE(refused.IsEmpty());
}

TEST_F(MixFormsTest, AnExportedLinkCarriesTheDocumentInItsCompactForm)
{
    // The seed pak's "rhythmic" document: its own share text against the
    // exported mix link, whose cell holds the document in the compact form.
    int32_t length = 0, result = 0;
    uint8_t* bytes = app->ReadMixFile("quenvar/brevlin/paks/KX_Gemvane_Seed/rhythmic.gemvane", &length, &result);
    ASSERT_NE(nullptr, bytes);
    Gemvane_File document(world.context.get(), reinterpret_cast<const char*>(bytes), length);
    // The document is used after its source buffer is gone, so the constructor must have taken
    // what it needs.
    KxFree(bytes);
    ASSERT_EQ(0, document.GetLoadResult());
    KxString share;
    ASSERT_TRUE(document.GetShareTextString(&share));
    KxString link;
    ASSERT_TRUE(app->ExportGemvaneShareText("rhythmic.gemvane", share.GetText(), link));
    // Embedding the document may cost at most twice the length of its own share text.
    EXPECT_LE(link.GetLength(), 2 * share.GetLength()) << "share " << share.GetLength() << ", link " << link.GetLength();
    ASSERT_TRUE(Cell(0, 0).optionalOn[2]);
    EXPECT_EQ(0, std::strncmp(Cell(0, 0).optionalText[2].GetText(), "{\"n\":[", 6));
    // The embedded document is the same document.
    Gemvane_File embedded(world.context.get(), Cell(0, 0).optionalText[2].GetText(),
                          Cell(0, 0).optionalText[2].GetLength());
    ASSERT_EQ(0, embedded.GetLoadResult());
    KxString again;
    ASSERT_TRUE(embedded.GetShareTextString(&again));
    // Comparing the share texts shows that the content is equal without depending on the form in
    // which each document was stored.
    EXPECT_EQ(std::string(share.GetText()), again.GetText());
}
