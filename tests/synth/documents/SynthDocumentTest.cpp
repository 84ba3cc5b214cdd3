/*
 * Runs the sample-synth model end to end: container bytes are loaded into file nodes, the XML
 * member becomes a document, its wavetables become banks assigned to a sink, and the document is
 * written back as text. Helpers build containers, zips and share links in memory, so most tests
 * touch no disk. The fixture routes alerts into a global list for the length of a test. Other
 * tests feed malformed, oversized or repetitive input and check the return codes: 0 for success,
 * -999 for input that is refused, -1 for a refusal by the sink or the writer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/KxBase64.h"
#include "base/KxDialogHooks.h"
#include "base/KxMemory.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"
#include "base/KxString.h"
#include "sound/modules/VosMomVrd.h"
#include "synth/dls/DlsCollection.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "tests/synth/documents/SynthDocumentFixtures.h"

namespace {

// Global because the alert hook is a plain function without a place for test state. The fixture
// empties it before each test.
std::vector<std::pair<std::string, std::string>> g_alerts;
void RecordAlert(void*, const char* heading, const char* message)
{
    g_alerts.emplace_back(heading, message);
}

// Writes the members in the given order. The stream hands out a separate copy of its contents,
// which has to be freed with KxFree after it has been moved into the vector.
std::vector<uint8_t> Container(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members)
{
    VosMomVrdMembers list;
    for (const auto& m : members)
        list.Add(m.first.c_str(), m.second.data(), static_cast<int32_t>(m.second.size()));
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString error;
    EXPECT_TRUE(VosMomVrdWrite(stream, list, &error, 1, nullptr)) << error.GetText();
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    std::vector<uint8_t> out(bytes, bytes + size);
    KxFree(bytes);
    stream->Release();
    return out;
}

// The result has no terminating zero, so its size is exactly the length of the text.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> Zip(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries)
{
    std::vector<const char*> names;
    // Created at full size up front: the contents list stores addresses of these elements, and a
    // vector that grew would move them.
    std::vector<KxMemoryBufferBase<unsigned char>> buffers(entries.size());
    std::vector<const KxMemoryBufferBase<unsigned char>*> contents;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        names.push_back(entries[i].first.c_str());
        buffers[i].Assign(entries[i].second.data(), static_cast<int32_t>(entries[i].second.size()));
        contents.push_back(&buffers[i]);
    }
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    EXPECT_TRUE(KxZipWriteArchive(stream, "t.zip", static_cast<int32_t>(entries.size()), names.data(),
                                  contents.data()));
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    std::vector<uint8_t> out(bytes, bytes + size);
    KxFree(bytes);
    stream->Release();
    return out;
}

// Joins the link prefix and the payload in Base64, the form that LoadBuffer is expected to unpack.
std::string ShareLink(const std::vector<uint8_t>& payload)
{
    KxString text;
    KxBase64Encode(payload.data(), static_cast<int32_t>(payload.size()), &text, false, false);
    return std::string(kSynthShareLinkPrefix) + text.GetText();
}

// Laid out exactly as the writer would print it, down to indents and line breaks, because the
// round-trip test compares the whole string. Changing a space here breaks that test without any
// change in meaning.
const char* const kTwoSampleDocument =
    "<?xml version=\"1.0\"?>\n<syl>\n"
    "<effects a=\"1\"></effects>"
    "<samplewavetable>\n"
    "  <inst patch=\"5\">\n"
    "    <rgn pitch=\"69\" file=\"a.wav\" kmax=\"64\">\n"
    "      <loop start=\"10\" length=\"100\"/>\n"
    "</rgn>\n"
    "    <rgn pitch=\"81\" file=\"b.wav\" kmin=\"65\"></rgn>\n"
    "  </inst>\n"
    "</samplewavetable>"
    "</syl>";

class SynthDocument : public ::testing::Test
{
protected:
    SynthDocument() : model(&env.context)
    {
        // Attached before any read, since reading a document sends its messages and bank
        // assignments straight away.
        model.SetModule(&sink);
        KxSetSynthAlertHook(RecordAlert);
        g_alerts.clear();
    }
    // Takes the hook away again so that alerts raised after this test do not land in the list.
    ~SynthDocument() override { KxSetSynthAlertHook(nullptr); }

    // The document is the first member and its two samples follow, so a.wav is wave 0 and b.wav
    // wave 1. A caller can swap in another document and keep the samples.
    std::vector<uint8_t> TwoSampleFile(const char* document = kTwoSampleDocument)
    {
        return Container({{"synth.xml", Bytes(document)},
                          {"a.wav", MakeWav(2000, 1, 16, 22050, [](int i, int) { return (i % 50) * 100; })},
                          {"b.wav", MakeWav(1000, 2, 8, 11025, [](int i, int) { return i & 0xFF; })}});
    }
    int32_t Read(const std::string& text)
    {
        return model.ReadDocument(text.c_str(), static_cast<int32_t>(text.size()));
    }

    // Declaration order is also lifetime: the model goes first, then the sink it sends to, then
    // the context that both the model and its banks were built with.
    SynthDocumentContext env;
    RecordingSink sink;
    KxSampleSynthModel model;
};

// Follows one document all the way round: load, bank in the sink, text, container, and load again
// into a second model.
TEST_F(SynthDocument, TwoSamplesBuildACustomBankAndRoundTrip)
{
    const std::vector<uint8_t> file = TwoSampleFile();
    KxSynthLoadResult result;
    ASSERT_EQ(0, model.LoadContainer(file.data(), static_cast<int32_t>(file.size()), &result));
    ASSERT_EQ(1, model.GetSampleModel().GetCustomModuleCount());
    VosMomDls* bank = model.GetSampleModel().GetCustomModule(0);
    ASSERT_NE(nullptr, bank);
    // One held reference to the very same object shows that the bank was assigned once and that
    // the model did not hand over a copy.
    ASSERT_EQ(1u, sink.held.size());
    EXPECT_EQ(bank, sink.held[0]);
    EXPECT_EQ(VOS_BANK_ASSIGN_ALL, sink.assignments.back().kind);
    const DlsCollection* collection = bank->GetCollection();
    ASSERT_EQ(2u, collection->cueCount);
    ASSERT_EQ(1u, collection->instrumentCount);
    const DlsInstrument* inst = collection->instruments[0];
    EXPECT_EQ(5u, inst->program);
    ASSERT_EQ(2u, inst->regionCount);
    EXPECT_EQ(69, inst->regions[0]->waveSample->unityNote);
    EXPECT_EQ(64, inst->regions[0]->keyRange.high);
    EXPECT_EQ(65, inst->regions[1]->keyRange.low);
    // The second region points at wave 1 because b.wav is the second sample in the container.
    EXPECT_EQ(1u, inst->regions[1]->poolIndex);
    EXPECT_EQ(1000u, collection->cues[1].wave->length);  // stereo to mono, same frames

    KxString first;
    ASSERT_TRUE(model.WriteDocument(nullptr, &first));
    EXPECT_STREQ(kTwoSampleDocument, first.GetText());

    // Saved as a container and loaded into a fresh model: the same document.
    VosMomFileNodeCollection* nodes = model.UpdateDocumentNode();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    for (int32_t i = 0; i < nodes->GetCount(); ++i)
    {
        const VosMomFileNode* node = nodes->GetNode(i);
        members.emplace_back(node->GetName(),
                             std::vector<uint8_t>(node->GetData(), node->GetData() + node->GetSize()));
    }
    const std::vector<uint8_t> saved = Container(members);
    // Byte equality holds because the members keep their names and order, and the written document
    // is identical to the one read.
    EXPECT_EQ(file, saved);
    RecordingSink sink2;
    KxSampleSynthModel again(&env.context);
    again.SetModule(&sink2);
    ASSERT_EQ(0, again.LoadContainer(saved.data(), static_cast<int32_t>(saved.size()), nullptr));
    KxString second;
    ASSERT_TRUE(again.WriteDocument(nullptr, &second));
    EXPECT_STREQ(first.GetText(), second.GetText());
}

TEST_F(SynthDocument, SaveWritesTheMemberTheDocumentCameFrom)
{
    // Both members could be a document. The midi element checked below is found only in the
    // second, so that is the one in force.
    const std::vector<uint8_t> file =
        Container({{"one.xml", Bytes("<syl></syl>")},
                   {"two.xml", Bytes("<syl><midi file=\"x.mid\"/></syl>")}});
    ASSERT_EQ(0, model.LoadContainer(file.data(), static_cast<int32_t>(file.size()), nullptr));
    EXPECT_STREQ("<midi file=\"x.mid\"/>", model.GetMidiElement().GetText());
    model.UpdateDocumentNode();
    // The first member must stay as it was. The second now begins with an XML declaration, which
    // its original text lacked, so it was rewritten.
    EXPECT_STREQ("<syl></syl>", reinterpret_cast<const char*>(model.GetNodes().GetNode(0)->GetData()));
    EXPECT_EQ(0, std::strncmp("<?xml", reinterpret_cast<const char*>(model.GetNodes().GetNode(1)->GetData()), 5));
}

// Draws the line between what the reader skips and what it refuses. A midi tag with no attributes
// is not taken for a midi element and is skipped, while one with the wrong attribute is refused. A
// wavetable needs at least one instrument, an instrument a patch and a region, and a region a
// pitch. A sample text may stand without the syl element around it.
TEST_F(SynthDocument, ReaderCases)
{
    struct Case
    {
        const char* text;
        int32_t result;
    } cases[] = {
        {"", 0},
        {"<syl><!-- a comment --><?pi ?></syl>", 0},
        {"<syl><!-- unterminated", -999},
        {"<syl><midi>", 0},                                   // not a midi element: skipped
        {"<syl><midi file=\"a\">", -999},                     // never closed
        {"<syl><midi x=\"1\"/></syl>", -999},                 // no file attribute
        {"<syl><fxmsx></fxmsx></syl>", -999},
        {"<syl><fxms l=\"1\" p=\"1\"></syl>", -999},          // no closing tag
        {"<syl><effects><fxm></fxm></syl>", -999},
        {"<syl><samplewavetable>\n</samplewavetable></syl>", -999},  // no instruments
        {"<samplewavetable>\n<inst patch=\"1\"></inst></samplewavetable>", -999},  // no regions
        {"<samplewavetable>\n<inst bank=\"1\"><rgn pitch=\"60\" file=\"a\"></rgn></inst></samplewavetable>", -999},
        {"<samplewavetable>\n<inst patch=\"1\"><rgn file=\"a\"></rgn></inst></samplewavetable>", -999},
        {"<samplewavetable>\n<inst patch=\"1\"><rgn pitch=\"1\" file=\"a\"><loop start=\"1\"></rgn></inst>"
         "</samplewavetable>", -999},
        {"<samplewavetable>\n<inst patch=\"300\"><rgn pitch=\"1\" file=\"a\"></rgn></inst></samplewavetable>", -999},
        {"<dlswavetable file=\"missing.dls\"><loadall/></dlswavetable>", -999},
        {"<syl", -999},
    };
    for (const Case& c : cases)
    {
        // A new model for each row, so that nothing left from a failed read can affect the next
        // result.
        KxSampleSynthModel fresh(&env.context);
        fresh.SetModule(&sink);
        EXPECT_EQ(c.result, fresh.ReadDocument(c.text, static_cast<int32_t>(std::strlen(c.text)))) << c.text;
    }
}

TEST_F(SynthDocument, RepairsAndAttributes)
{
    // An instrument tag written as an empty element; a region start only on
    // its loop; articulation read per element.
    const std::string text = "<samplewavetable>\n"
                             "<inst patch=\"3\" bank=\"129\" isdrum=\"1\"/>\n"
                             "<iart aeatt=\"5\"//>\n"
                             "<rgn pitch=\"60\" file=\"s.wav\"><loop type=\"1\" start=\"7\" length=\"9\"/>"
                             "<art vlpit=\"40\"/></rgn>\n"
                             "<rgn pitch=\"61\" file=\"s.wav\" start=\"5\"><art aedel=\"3\"/></rgn>\n"
                             "</inst>\n</samplewavetable>";
    // The reader mends tags before parsing. The instrument tag closes itself although its regions
    // and a closing tag follow, so its slash is dropped; the doubled slash of the iart tag is
    // reduced to one.
    ASSERT_EQ(0, Read(text));
    EXPECT_NE(nullptr, std::strstr(model.GetSampleText().GetText(), "<inst patch=\"3\" bank=\"129\" isdrum=\"1\" >"));
    EXPECT_NE(nullptr, std::strstr(model.GetSampleText().GetText(), "<iart aeatt=\"5\" />"));
    const KxSampleInstrumentEntry* inst = model.GetSampleModel().GetSampleWavetable(0)->instruments[0].get();
    EXPECT_EQ(3, inst->info.program);
    EXPECT_EQ(129, inst->info.bank);
    EXPECT_EQ(1, inst->info.drum);
    // The iart element belongs to the instrument and raises its articulation count. The art
    // elements go into the region that encloses them.
    EXPECT_EQ(1, inst->info.articulationCount);
    EXPECT_EQ(5, inst->info.articulation.values[kDlsArtEg1Attack]);
    const DlsRegionInfo& r0 = inst->regions[0]->info;
    // The start on the loop element must not leak into the region: -1 means that none was given.
    // The second region has one of its own and keeps 5.
    EXPECT_EQ(-1, r0.startFrame);
    EXPECT_EQ(7, r0.loopStart);
    EXPECT_EQ(9, r0.loopLength);
    EXPECT_EQ(1, r0.loopType);
    // Articulation values missing from the element hold -201, the mark for not set, so they can be
    // told from a real 0.
    EXPECT_EQ(-201, r0.articulation.values[kDlsArtEg1Delay]);
    EXPECT_EQ(40, r0.articulation.values[kDlsArtVibratoPitch]);
    const DlsRegionInfo& r1 = inst->regions[1]->info;
    EXPECT_EQ(5, r1.startFrame);
    EXPECT_EQ(3, r1.articulation.values[kDlsArtEg1Delay]);
    // No sample member at all: an empty bank.
    ASSERT_NE(nullptr, model.GetSampleModel().GetCustomModule(0));
    EXPECT_EQ(0u, model.GetSampleModel().GetCustomModule(0)->GetCollection()->instrumentCount);
}

// Fills the sample model by hand and compares the writer's whole output, so spacing and line
// breaks count as well.
TEST_F(SynthDocument, WriterStrings)
{
    KxSampleModel& samples = model.GetSampleModel();
    KxSampleWavetableEntry* table = samples.AddSampleWavetable(-1);
    KxSampleInstrumentEntry* inst = samples.AddInstrument(table, -1, nullptr);
    inst->info.program = 7;
    // Appears as the one attribute of iart, so the instrument's other articulation values are left
    // out as not set.
    inst->info.articulation.values[kDlsArtVibratoPitch] = 25;
    KxSampleRegionEntry* region = samples.AddRegion(inst, -1, nullptr);
    std::strcpy(region->info.sampleFileName, "x.wav");
    // The index names the entry to insert behind: 0 places y.wav after x.wav, as the output shows.
    // A number past the end, such as the 5 used further down, puts the entry last.
    KxSampleRegionEntry* plain = samples.AddRegion(inst, 0, nullptr);
    std::strcpy(plain->info.sampleFileName, "y.wav");
    // Without this the region would be written with an art element of default values, as happens
    // to x.wav, which was left alone.
    for (int32_t& v : plain->info.articulation.values)
        v = -201;
    plain->info.loopStart = 4;
    KxDlsWavetableEntry* dls = samples.AddDlsWavetable(-1);
    std::strcpy(dls->name, "bank.dls");
    KxBankAssignment* a = samples.AddLoadItem(dls, -1);
    a->kind = VOS_BANK_LOAD_PATCH_ITEM;
    // The field names and attributes cross over: sourceBank is written as tobank and targetProgram
    // as frpatch.
    a->sourceBank = 1;
    a->targetProgram = 9;
    KxBankAssignment* b = samples.AddLoadItem(dls, 0);
    b->kind = 99;  // writes nothing
    samples.AddLoadItem(dls, 5);  // load all, last
    KxString out;
    // A return of 0 means the text is complete; the refusals below give -1.
    ASSERT_EQ(0, samples.WriteSampleText(&out));
    EXPECT_STREQ("<samplewavetable>\n"
                 "  <inst patch=\"7\">\n"
                 "    <iart vlpit=\"25\"/>\n"
                 "    <rgn pitch=\"60\" file=\"x.wav\">"
                 "    <art aedel=\"0\" aeatt=\"200\" aehol=\"1000\" aedec=\"100\" aerel=\"100\" aesus=\"0\"/>\n"
                 "</rgn>\n"
                 "    <rgn pitch=\"60\" file=\"y.wav\">\n      <loop start=\"4\"/>\n</rgn>\n"
                 "  </inst>\n"
                 "</samplewavetable>\n"
                 "<dlswavetable file=\"bank.dls\"><loadpatch tobank=\"1\" frpatch=\"9\"/><loadall/></dlswavetable>\n",
                 out.GetText());

    // Refusals, with their alerts on the alert parent.
    int parent = 0;
    samples.SetAlertParent(&parent);
    samples.AddInstrument(table, 5, nullptr);
    EXPECT_EQ(-1, samples.WriteSampleText(&out));
    // Takes out the instrument without a region so that the second refusal has a different cause.
    // It sits at index 1 because 5 was held to the end of a list of one.
    samples.RemoveInstrument(table, 1);
    samples.AddDlsWavetable(5);
    EXPECT_EQ(-1, samples.WriteSampleText(&out));
    // Two refused writes, two alerts: a writer stops at its first complaint.
    ASSERT_EQ(2u, g_alerts.size());
    EXPECT_EQ("Cannot apply!", g_alerts[0].first);
    EXPECT_EQ("You *must* have a region for every instrument.", g_alerts[0].second);
    EXPECT_EQ("You *must* have a Dls Item for every Dls Wavetable", g_alerts[1].second);
    // A refused writer hands nothing over.
    bool called = false;
    // The callback is a plain function pointer, so the lambda captures nothing and reaches the
    // flag through the user argument.
    EXPECT_FALSE(model.ApplySampleChanges(
        1, [](void* user, void*, const char*, int32_t) { *static_cast<bool*>(user) = true; }, &called, &parent));
    EXPECT_FALSE(called);
}

// This check is shallower than the reader. It wants an opened wavetable to be closed and lets
// other text through; an empty samplewavetable passes here, though ReadDocument refuses it.
TEST_F(SynthDocument, SampleTextCheck)
{
    struct Case
    {
        const char* text;
        bool ok;
    } cases[] = {
        {"", true},
        {"<dlswavetable file=\"a\">", false},
        {"<dlswavetable file=\"a\"></dlswavetable>", true},
        {"<samplewavetable>\n", false},
        {"<samplewavetable>\n</samplewavetable>", true},
        {"plain", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, KxSampleModel::IsSampleText(c.text)) << c.text;
}

TEST_F(SynthDocument, DlsAssignmentsAndRefusals)
{
    // A DLS member that opens as an empty bank is not possible without a real
    // file, so the module slot is filled by hand and the member named.
    VosMomFileNode* node = model.GetNodes().InsertAt(0);
    node->SetName("bank.dls");
    node->kind = VOS_FILENODE_DLS;
    ASSERT_TRUE(model.GetSampleModel().SetDlsModule(0, model.GetSampleModel().CreateModule(nullptr, 0)));
    // The document spells the file name in another case than the node. It is found all the same,
    // and the writer repeats the document's spelling. The unknown element sends nothing to the
    // sink but keeps an item, which is written back as loadall.
    const std::string text = "<dlswavetable file=\"BANK.dls\"><loadbank tobank=\"1\" frbank=\"2\"/>"
                             "<loadpatch topatch=\"3\" frpatch=\"4\"/><other/></dlswavetable>";
    ASSERT_EQ(0, Read(text));
    ASSERT_EQ(2u, sink.assignments.size());
    EXPECT_EQ(VOS_BANK_ASSIGN_BANK, sink.assignments[0].kind);
    // The attributes cross over when read, too: frbank="2" becomes the target bank and tobank="1"
    // the source bank.
    EXPECT_EQ(2, sink.assignments[0].targetBank);
    EXPECT_EQ(1, sink.assignments[0].sourceBank);
    EXPECT_EQ(VOS_BANK_ASSIGN_PATCH, sink.assignments[1].kind);
    EXPECT_EQ(4, sink.assignments[1].targetProgram);
    EXPECT_EQ(3, sink.assignments[1].sourceProgram);
    KxString out;
    ASSERT_EQ(0, model.GetSampleModel().WriteSampleText(&out));
    EXPECT_STREQ("<dlswavetable file=\"BANK.dls\"><loadbank tobank=\"1\" frbank=\"2\"/>"
                 "<loadpatch topatch=\"3\" frpatch=\"4\"/><loadall/></dlswavetable>\n",
                 out.GetText());
    // The document is well formed this time, so the result is the sink's own -1 and not the -999
    // of a malformed text.
    sink.refuse = true;
    EXPECT_EQ(-1, Read(text));
    // A name the record cannot hold is refused.
    const std::string longName = "<dlswavetable file=\"" + std::string(200, 'a') + "\"><loadall/></dlswavetable>";
    EXPECT_EQ(-999, Read(longName));
    const std::string longFile = "<samplewavetable>\n<inst patch=\"1\"><rgn pitch=\"1\" file=\"" +
                                 std::string(256, 'b') + "\"></rgn></inst></samplewavetable>";
    EXPECT_EQ(-999, Read(longFile));
}

TEST_F(SynthDocument, FailedApplyKeepsTheDocumentInForce)
{
    const std::vector<uint8_t> file = TwoSampleFile();
    ASSERT_EQ(0, model.LoadContainer(file.data(), static_cast<int32_t>(file.size()), nullptr));
    KxString before;
    model.WriteDocument(nullptr, &before);
    // Not a sample text: refused at once.
    EXPECT_FALSE(model.ApplySampleText("<samplewavetable>\n"));
    // Well-formed as sample text but malformed as a document: the old one is read back.
    EXPECT_FALSE(model.ApplySampleText("<samplewavetable>\n<inst patch=\"1\"></inst></samplewavetable>"));
    KxString after;
    model.WriteDocument(nullptr, &after);
    EXPECT_STREQ(before.GetText(), after.GetText());
    // Loading again into the same model replaces, not adds.
    ASSERT_EQ(0, model.LoadContainer(file.data(), static_cast<int32_t>(file.size()), nullptr));
    EXPECT_EQ(1, model.GetSampleModel().GetCustomModuleCount());
    EXPECT_EQ(1, model.GetSampleModel().GetSampleWavetableCount());
    // A single held bank after the second load shows that the first one was let go. The pointer
    // check confirms that the one left is the new one.
    ASSERT_EQ(1u, sink.held.size());
    EXPECT_EQ(model.GetSampleModel().GetCustomModule(0), sink.held[0]);
    // A good sample text applies.
    EXPECT_TRUE(model.ApplySampleText(""));
    EXPECT_TRUE(sink.held.empty());
}

// LoadBuffer takes a bare container, a zip or a share link around either. A zip entry matches when
// its name contains .sylbrin in lower case, so song.sylbrin.bak is found and song.SYLBRIN is not.
// One layer of zip is opened, not two.
TEST_F(SynthDocument, LoadBufferForms)
{
    const std::vector<uint8_t> container = TwoSampleFile();
    // The shortest input accepted as a container: four mark bytes and four more. One byte less is
    // refused.
    std::vector<uint8_t> eight = {'S', 'Y', 'L', '2', 0, 0, 0, 0};
    std::vector<uint8_t> seven = {'S', 'Y', 'L', '2', 0, 0, 0};
    const std::vector<uint8_t> zip = Zip({{"readme.txt", Bytes("hello")}, {"song.sylbrin.bak", container}});
    const std::vector<uint8_t> noEntry = Zip({{"readme.txt", Bytes("hello")}, {"song.SYLBRIN", container}});
    const std::vector<uint8_t> zipOfZip = Zip({{"a.sylbrin", zip}});
    struct Case
    {
        const char* what;
        // Held with an explicit length because containers and zips contain zero bytes, which would
        // end a C string.
        std::string data;
        int32_t length;  // of the recognised container, -1 refused
    } cases[] = {
        {"bare container", std::string(container.begin(), container.end()), static_cast<int32_t>(container.size())},
        {"8 bytes", std::string(eight.begin(), eight.end()), 8},
        {"7 bytes", std::string(seven.begin(), seven.end()), -1},
        {"VRD2", "VRD2\0\0\0\0" + std::string(), -1},  // 4 bytes as a C string
        {"link to a bare container", ShareLink(container), static_cast<int32_t>(container.size())},
        {"link to a zip", ShareLink(zip), static_cast<int32_t>(container.size())},
        {"zip, second entry", std::string(zip.begin(), zip.end()), static_cast<int32_t>(container.size())},
        {"zip without a matching entry", std::string(noEntry.begin(), noEntry.end()), -1},
        {"zip of a zip", std::string(zipOfZip.begin(), zipOfZip.end()), -1},
        {"link of 3 bytes", ShareLink({'S', 'Y', 'L'}), -1},
        {"link starting with NUL", ShareLink({0, 'S', 'Y', 'L', '2', 0, 0, 0, 0}), -1},
        {"empty link", kSynthShareLinkPrefix, -1},
        {"other bytes", "hello world", -1},
        {"damaged zip", "PK\x03\x04garbage", -1},
    };
    for (const Case& c : cases)
    {
        VosMomFileNodeCollection nodes(&env.context, true);
        // Goes in as the size of the input and comes out as the size of the container found, which
        // is smaller when a link or zip was unwrapped.
        int32_t length = static_cast<int32_t>(c.data.size());
        const uint8_t* out = nodes.LoadBuffer(reinterpret_cast<const uint8_t*>(c.data.data()), &length);
        if (c.length < 0)
        {
            EXPECT_EQ(nullptr, out) << c.what;
        }
        else
        {
            ASSERT_NE(nullptr, out) << c.what;
            EXPECT_EQ(c.length, length) << c.what;
            // The first letter of the row's name picks the comparison: l or z expects the
            // unwrapped container, other names the input itself. Renaming a row can therefore
            // change what is checked.
            EXPECT_EQ(0, std::memcmp(out, c.what[0] == 'l' || c.what[0] == 'z' ? container.data() : reinterpret_cast<const uint8_t*>(
                                                                                      c.data.data()),
                                     static_cast<size_t>(length)))
                << c.what;
        }
    }
}

TEST_F(SynthDocument, HostileFilesAreRefusedWithoutHarm)
{
    // Members stored by name only must not reach local files.
    struct Case
    {
        const char* name;
    } cases[] = {{"/etc/passwd"}, {"../secret.wav"}, {"C:\\x.wav"}, {"a\\..\\..\\b.wav"}, {"nothere.wav"}};
    for (const Case& c : cases)
    {
        VosMomVrdMembers list;
        // The length 11 is that of the text without its terminating zero.
        list.Add("synth.xml", reinterpret_cast<const uint8_t*>("<syl></syl>"), 11);
        // Null data and size 0 store just the name, which leaves the loader to find the content.
        list.Add(c.name, nullptr, 0);
        KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
        KxString error;
        VosMomVrdWrite(stream, list, &error, 1, nullptr);
        int32_t size = 0;
        char* bytes = stream->CopyContents(&size);
        // The stream may go at this point, since the bytes are a separate copy that is freed after
        // the load.
        stream->Release();
        KxSampleSynthModel fresh(&env.context);
        fresh.SetModule(&sink);
        KxSynthLoadResult result;
        // One member that cannot be resolved fails the whole load, although the document beside it
        // is valid.
        EXPECT_EQ(-999, fresh.LoadContainer(reinterpret_cast<uint8_t*>(bytes), size, &result)) << c.name;
        KxFree(bytes);
        // A node named like that is not re-read from disk either.
        VosMomFileNode node(&env.context);
        node.SetName(c.name);
        EXPECT_FALSE(fresh.ReloadFileNode(&node, nullptr, nullptr)) << c.name;
        EXPECT_FALSE(node.OpenCachedFile()) << c.name;
        EXPECT_EQ(8, node.GetSize());
    }
    // Truncated containers and huge counts.
    std::vector<uint8_t> file = TwoSampleFile();
    // The cuts fall near the start, in the middle and one byte before the end, so a loss at the
    // very last byte has to be noticed too.
    for (size_t cut : {size_t{9}, size_t{40}, file.size() / 2, file.size() - 1})
    {
        KxSampleSynthModel fresh(&env.context);
        EXPECT_NE(0, fresh.LoadContainer(file.data(), static_cast<int32_t>(cut), nullptr)) << cut;
    }
    // These four bytes follow the mark and become 0x7FFFFFFF in little-endian order, the largest
    // signed 32-bit value. The load has to fail without trying to work through that many members.
    file[4] = 0xFF;
    file[5] = 0xFF;
    file[6] = 0xFF;
    file[7] = 0x7F;
    KxSampleSynthModel fresh(&env.context);
    EXPECT_NE(0, fresh.LoadContainer(file.data(), static_cast<int32_t>(file.size()), nullptr));
    // A document with a huge polyphony and many malformed elements.
    std::string doc = "<syl><fxms l=\"0\" p=\"2147483647\"><fxm></fxm></fxms>";
    for (int i = 0; i < 1000; ++i)
        doc += "<fxms l=\"99\" p=\"1\"></fxms>";
    EXPECT_EQ(0, Read(doc));
    EXPECT_EQ(0, model.GetChannelPolyphony(0));
    EXPECT_STREQ("", model.GetLineVoiceNetwork(0));
    // A region naming a missing sample fails only its bank, which is released.
    const std::vector<uint8_t> missing = TwoSampleFile(
        "<syl><samplewavetable>\n<inst patch=\"1\"><rgn pitch=\"60\" file=\"zz.wav\"></rgn></inst>"
        "</samplewavetable></syl>");
    KxSampleSynthModel other(&env.context);
    other.SetModule(&sink);
    // Dropped so that the loop below sees the requests of this load alone.
    sink.assignments.clear();
    // The load still returns 0: the failure shows as an empty module slot and as the absence of an
    // assignment.
    EXPECT_EQ(0, other.LoadContainer(missing.data(), static_cast<int32_t>(missing.size()), nullptr));
    EXPECT_EQ(nullptr, other.GetSampleModel().GetCustomModule(0));
    for (const KxBankAssignment& a : sink.assignments)
        EXPECT_NE(VOS_BANK_ASSIGN_ALL, a.kind);
}

// The inputs are sized so that a search restarted at every opener shows as a run that hardly ends,
// not as a wrong value. With 4194304 openers, rescanning to the end would take about 9 million
// million steps.
TEST_F(SynthDocument, HostileTextsReadInOnePass)
{
    // Many openers and one far closer: each opener must not search to the end again.
    const std::string openers = std::string(4 * 1024 * 1024, '<') + ">";
    EXPECT_EQ(0, Read(openers));
    // The one file attribute and the closing slash come after all 200000 openers, over a megabyte
    // from the first.
    const std::string midis = "<syl>" + [] {
        std::string s;
        for (int i = 0; i < 200000; ++i)
            s += "<midi ";
        return s;
    }() + "file=\"a.mid\"/midi></syl>";
    EXPECT_EQ(0, Read(midis));
    // Instrument tags to repair on one long line.
    std::string insts = "<syl><samplewavetable>\n";
    for (int i = 0; i < 200000; ++i)
        insts += "<inst patch=\"";
    insts += "</samplewavetable></syl>";
    // The quotes never close, so the text cannot be valid; what matters is that the refusal comes
    // quickly.
    EXPECT_NE(0, Read(insts));
}

TEST_F(SynthDocument, ByNameMembersAreReadOnceWithinTheContainersBudget)
{
    // Built-in entries a container may name: 33 MB each, so two pass the 64 MB budget.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    for (int i = 0; i < 2; ++i)
        entries.push_back({"quenvar/brevlin/data/big" + std::to_string(i) + ".dls", std::vector<uint8_t>(33 << 20, 1)});
    static const std::vector<uint8_t> zip = Zip(entries);  // mounted for the rest of the run
    ASSERT_TRUE(env.context.GetFileSystem()->MountMemoryZip("big.zip", zip.data(), static_cast<int32_t>(zip.size())));
    // Packs the document and the given names, without data, into a container and loads it into a
    // model that is discarded. What the caller gets is the return code and the error text in the
    // result.
    auto load = [&](const std::vector<std::string>& names, KxSynthLoadResult* result) {
        VosMomVrdMembers list;
        list.Add("synth.xml", reinterpret_cast<const uint8_t*>("<syl></syl>"), 11);
        for (const std::string& name : names)
            list.Add(name.c_str(), nullptr, 0);
        KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
        KxString error;
        VosMomVrdWrite(stream, list, &error, 1, nullptr);
        int32_t size = 0;
        char* bytes = stream->CopyContents(&size);
        stream->Release();
        KxSampleSynthModel fresh(&env.context);
        const int32_t r = fresh.LoadContainer(reinterpret_cast<uint8_t*>(bytes), size, result);
        KxFree(bytes);
        return r;
    };
    const std::string first = "quenvar/brevlin/data/big0.dls";
    KxSynthLoadResult result;
    EXPECT_EQ(0, load({first}, &result)) << result.error.GetText();
    // The second name differs from the first in case alone and counts as the same entry, so the
    // load stops on the repeat.
    EXPECT_EQ(-999, load({first, "QUENVAR/brevlin/data/BIG0.dls"}, &result));
    EXPECT_NE(std::string::npos, std::string(result.error.GetText()).find("appears twice")) << result.error.GetText();
    std::vector<std::string> all;
    for (const auto& entry : entries)
        all.push_back(entry.first);
    // Two different names this time, so it is the total size that is refused, and the message has
    // to name the limit.
    EXPECT_EQ(-999, load(all, &result));
    EXPECT_NE(std::string::npos, std::string(result.error.GetText()).find("64 MB")) << result.error.GetText();
}

// A refresh succeeds if at least one file was found again. The heading tells full from partial
// success, and a model without files reports that there is nothing to do.
TEST_F(SynthDocument, RefreshMessagesAndAddedFiles)
{
    struct Case
    {
        int32_t present, missing;
        const char* heading;
        const char* message;
        bool result;
    } cases[] = {
        {0, 0, "Nothing to do", "No files to refresh", false},
        {1, 1, "Not all files refreshed", "Refreshed 1 out of 2 files", true},
        {2, 0, "OK!", "All files refreshed OK!", true},
    };
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char folder[] = "/tmp/i30refreshXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::vector<uint8_t> wav = MakeWav(10, 1, 16, 22050, [](int, int) { return 0; });
    for (int i = 0; i < 2; ++i)
    {
        const std::string path = std::string(folder) + "/s" + std::to_string(i) + ".wav";
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(wav.data(), 1, wav.size(), f);
        std::fclose(f);
    }
    for (const Case& c : cases)
    {
        KxSampleSynthModel fresh(&env.context);
        fresh.SetModule(&sink);
        for (int i = 0; i < c.present; ++i)
        {
            // An index far past the end appends, so the nodes keep the order of the loops.
            VosMomFileNode* node = fresh.GetNodes().InsertAt(99);
            // The stored name has a folder that does not exist under the chosen one. The file is
            // still found, so the search goes by the file part, s0.wav.
            node->SetName(("songs/s" + std::to_string(i) + ".wav").c_str());
        }
        for (int i = 0; i < c.missing; ++i)
            fresh.GetNodes().InsertAt(99)->SetName("gone.wav");
        g_alerts.clear();
        int dialog = 0;
        int calls = 0;
        EXPECT_EQ(c.result, fresh.RefreshSampleFiles(
                                folder, [](void* user, void*, const char*, int32_t) { ++*static_cast<int*>(user); },
                                &calls, &dialog));
        ASSERT_EQ(1u, g_alerts.size());
        EXPECT_EQ(c.heading, g_alerts[0].first);
        EXPECT_EQ(c.message, g_alerts[0].second);
        // The callback runs once per successful refresh, not once per file, and not at all when
        // the refresh returns false.
        EXPECT_EQ(c.result ? 1 : 0, calls);
    }
    // Files the user adds by hand.
    KxSampleModel& samples = model.GetSampleModel();
    const std::string path = std::string(folder) + "/s0.wav";
    EXPECT_TRUE(samples.AddSampleFile(path.c_str()));
    // Adding the same path again succeeds but must not create a second node.
    EXPECT_TRUE(samples.AddSampleFile(path.c_str()));
    EXPECT_EQ(1, model.GetNodes().GetCount());
    EXPECT_TRUE(model.GetNodes().GetNode(0)->userFile);
    EXPECT_FALSE(samples.AddSampleFile((std::string(folder) + "/x.au").c_str()));
    EXPECT_FALSE(samples.AddSampleFile((std::string(folder) + "/x.mid").c_str()));
    // Works for a node added by hand whose file is still on disk, so it has to run before the
    // clean-up below.
    EXPECT_TRUE(model.ReloadFileNode(model.GetNodes().GetNode(0), nullptr, nullptr));
    for (int i = 0; i < 2; ++i)
        std::remove((std::string(folder) + "/s" + std::to_string(i) + ".wav").c_str());
    // The directory can be removed only once it is empty, which is why the two files go first.
    rmdir(folder);
}

} // namespace

namespace {

std::vector<std::pair<std::string, std::string>> g_toolkitAlerts;
KxWidget* g_toolkitParent = nullptr;

// Keeps the messages and the last parent, so the test can check that the window is passed on as
// well as the text.
void ToolkitAlert(KxWidget* parent, const char* heading, const char* message)
{
    g_toolkitParent = parent;
    g_toolkitAlerts.emplace_back(heading, message);
}

}  // namespace

// Without a hook of their own, the documents' alerts go to the alert the
// toolkit installs with its dialog hooks (as every program with dialogs does).
TEST(SynthDocumentAlerts, GoToTheToolkitsAlertWithoutAHookOfTheirOwn)
{
    KxSetSynthAlertHook(nullptr);
    // Just the alert entry is filled in; the other two dialog hooks stay null because this test
    // opens no dialogs.
    const KxDialogHooks hooks{nullptr, nullptr, ToolkitAlert};
    KxSetDialogHooks(&hooks);
    g_toolkitAlerts.clear();
    // The address of a plain int serves as the parent. It is compared and never used as a widget
    // here.
    int parent = 0;
    KxSynthAlert(&parent, "Cannot apply!", "You *must* have a region for every instrument.");
    KxSynthAlert(nullptr, "Cannot apply!", "no parent: not shown");
    // Needed for the next call, which must now go nowhere, and it also stops later tests from
    // reaching ToolkitAlert.
    KxSetDialogHooks(nullptr);
    KxSynthAlert(&parent, "Cannot apply!", "no hooks: not shown");
    // Three alerts were raised and one shown: the second had no parent and the third no hook to go
    // to.
    ASSERT_EQ(1u, g_toolkitAlerts.size());
    EXPECT_EQ("Cannot apply!", g_toolkitAlerts[0].first);
    EXPECT_EQ(reinterpret_cast<KxWidget*>(&parent), g_toolkitParent);
}
