// The saved plug-in state: the block's frame, what a window of documents
// saves, what a restore opens, and what damaged blocks change (nothing).
#include "plugin/GemvanePluginState.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "composer/document/Gemvane_File.h"
#include "plugin/GemvanePluginDocumentFile.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "plugin/GemvanePluginDocuments.h"
#include "plugin/GemvanePluginFileAdaptor.h"
#include "plugin/GemvanePluginLimits.h"
#include "plugin/Gemvane_JuceFilter.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempFolder.h"

namespace gemvane_plugin_state_test
{

namespace {

// Ends in a slash, so tests append a bare file name. Its last folder also matters: the relative
// path in ARestoreReplacesTheDocumentList starts with that folder's name.
const std::string kSeed =
    std::string(GEMVANE_SOURCE_DIR) + "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/";

// Builds a state block by hand: four bytes of magic and four of text length, both lowest byte
// first, then the text and a trailer of zero bytes. A magic of 0x21324357 is stored as 57 43 32
// 21. The length is the text's true size unless one is given. It is an int64_t so that -1 can mean
// "not given" while 0xffffffff can still be passed as a false length.
std::vector<uint8_t> Block(const std::string& text, uint32_t magic = kGemvanePluginStateMagic, int64_t length = -1,
                           size_t trailer = 2)
{
    std::vector<uint8_t> b(8 + text.size() + trailer, 0);
    const uint32_t l = length < 0 ? static_cast<uint32_t>(text.size()) : static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i)
    {
        b[i] = static_cast<uint8_t>(magic >> (8 * i));
        b[4 + i] = static_cast<uint8_t>(l >> (8 * i));
    }
    std::memcpy(b.data() + 8, text.data(), text.size());
    return b;
}

// The reverse of Block(): returns the text of a block the processor wrote. Eight bytes of header
// and two of trailer make 10 the smallest size with a frame. Anything shorter, such as the empty
// block of a processor without a window, gives an empty string.
std::string Text(const juce::MemoryBlock& block)
{
    if (block.getSize() < 10)
        return {};
    const auto* b = static_cast<const uint8_t*>(block.getData());
    // The top byte is widened before its shift because a value of 0x80 or more moved up by 24 bits
    // does not fit a signed int.
    const uint32_t l = b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
    return std::string(reinterpret_cast<const char*>(b + 8), l);
}

// Writes the text exactly as the processor is expected to save it, so tests can compare whole
// strings: attribute order and the lack of spaces count. Paths go in unescaped, so a caller whose
// path holds markup characters must pass them as entities. An empty list gives an opening and a
// closing tag, not the self-closing root that an empty window saves.
std::string StateText(const std::vector<std::pair<std::string, int>>& files)
{
    std::string text = "<gemvanePluginSettings pluginVersion=\"1\">";
    for (const auto& f : files)
        text += "<file path=\"" + f.first + "\" play=\"" + std::to_string(f.second) + "\"/>";
    return text + "</gemvanePluginSettings>";
}

// A processor whose window is the plug-in's document list.
struct Instance
{
    // The factory is declared before the processor and so outlives it. The constructor registers
    // it before Create(), and the destructor drops the processor before it takes the registration
    // back, so the processor does not exist without a registered factory in a test with one
    // instance. With two instances alive, the one made last has its factory registered.
    GemvanePluginDocumentsFactory factory;
    std::unique_ptr<Gemvane_JuceFilter> processor;

    Instance()
    {
        GemvaneSetPluginEditorFactory(&factory);
        processor.reset(Gemvane_JuceFilter::Create());
    }
    ~Instance()
    {
        processor.reset();
        GemvaneSetPluginEditorFactory(nullptr);
    }
    // The cast relies on the registered factory being the one for document lists. There is a
    // window once CreateEngine() or a state has made it, which is why tests check for null after a
    // restore before they go on.
    GemvanePluginDocuments* Documents() { return static_cast<GemvanePluginDocuments*>(processor->GetWindow()); }
    // Returns just the text of the saved state. Tests that care about the frame call
    // getStateInformation() themselves and compare the whole block.
    std::string Saved()
    {
        juce::MemoryBlock block;
        processor->getStateInformation(block);
        return Text(block);
    }
};

}  // namespace

TEST(GemvanePluginState, AnEmptyWindowSavesTheRootInAFramedBlock)
{
    Instance instance;
    // Makes the window without any state applied. Leaving this call out is what the next test
    // does, and the block then has no bytes at all.
    instance.processor->CreateEngine();
    juce::MemoryBlock block;
    instance.processor->getStateInformation(block);
    const std::string text = "<gemvanePluginSettings pluginVersion=\"1\"/>";
    // The text has 42 characters, so the block has 52 bytes: 8 of header, 42 of text and 2 of
    // trailer.
    ASSERT_EQ(block.getSize(), text.size() + 10);
    const auto* b = static_cast<const uint8_t*>(block.getData());
    // The magic is spelled out as bytes instead of taken from the constant, so a changed constant
    // or byte order fails here. Projects that hosts have already saved depend on these bytes.
    EXPECT_EQ(0, std::memcmp(b, "\x56\x43\x32\x21", 4));
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, static_cast<int>(text.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 8), text.size()), text);
    EXPECT_EQ(b[8 + text.size()], 0);
}

TEST(GemvanePluginState, WithoutAWindowTheStateIsEmpty)
{
    Instance instance;
    juce::MemoryBlock block;
    instance.processor->getStateInformation(block);
    // No bytes at all, not a framed empty root: a host can tell a processor that has made no
    // window from one whose list is empty.
    EXPECT_EQ(block.getSize(), 0u);
}

TEST(GemvanePluginState, TwoDocumentsSaveInOrderAndRestoreWithTheirTick)
{
    Instance first;
    first.processor->CreateEngine();
    first.Documents()->Open(kSeed + "rhythmic.gemvane");
    first.Documents()->Open(kSeed + "ambient.gemvane");
    ASSERT_EQ(first.Documents()->GetCount(), 2u);
    // The user ticks the second document.
    first.processor->OnPlayFlagChanged(first.Documents()->GetEditor(1));
    const std::string secondTicked = StateText({{kSeed + "rhythmic.gemvane", 0}, {kSeed + "ambient.gemvane", 1}});
    EXPECT_EQ(first.Saved(), secondTicked);

    // That block restored in a new instance's empty window, before any editor was shown.
    juce::MemoryBlock block;
    first.processor->getStateInformation(block);
    Instance second;
    second.processor->setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(second.Documents(), nullptr) << "a state before any editor makes the engine and the window";
    EXPECT_NE(second.processor->GetAppContext(), nullptr);
    EXPECT_EQ(second.Documents()->GetCount(), 2u);
    // The ticked one opened first and plays.
    EXPECT_EQ(second.Saved(), secondTicked);
    GemvanePluginSelection selection;
    // The saved text shows where the tick is. The selection shows which editor would really play,
    // and both have to name the second document.
    second.Documents()->DescribePlayingEditor(&selection);
    EXPECT_EQ(selection.editor, second.Documents()->GetEditor(1));
}

TEST(GemvanePluginState, DamagedBlocksChangeNothing)
{
    // A state that would open one document if its frame were right. The cases that damage the
    // frame are built on it, so a nonzero count below would mean that the damage was overlooked.
    const std::string good = StateText({{kSeed + "rhythmic.gemvane", 1}});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        GemvanePluginStateError error;
    };
    // The header, length and text stay valid and just spaces are added behind them, up to one byte
    // over the cap. The size alone is therefore the reason for refusing it.
    std::vector<uint8_t> huge = Block(good);
    huge.resize(kGemvaneMaxPluginStateBytes + 1, ' ');
    // With n bytes of text, a length of n + 2 reaches exactly the block's last byte, 8 + n + 2,
    // and counts the trailer as text, which is refused. The length 0xffffffff covers the sum:
    // added to the 8 bytes of header in 32 bits it wraps round to 7 and would seem to fit.
    const Case cases[] = {
        {"empty", {}, GemvanePluginStateError::kTooShort},
        {"under 9 bytes", {0x56, 0x43, 0x32, 0x21, 1, 0, 0, 0}, GemvanePluginStateError::kTooShort},
        {"wrong magic", Block(good, 0x21324357), GemvanePluginStateError::kBadMagic},
        {"zero length", Block(good, kGemvanePluginStateMagic, 0), GemvanePluginStateError::kBadLength},
        {"length beyond the block", Block(good, kGemvanePluginStateMagic, static_cast<int64_t>(good.size()) + 2),
         GemvanePluginStateError::kBadLength},
        {"length of 4 GB", Block(good, kGemvanePluginStateMagic, 0xffffffffu), GemvanePluginStateError::kBadLength},
        {"over the size cap", huge, GemvanePluginStateError::kTooLarge},
        {"not XML", Block("<gemvanePluginSettings pluginVersion=\"1\"><file"), GemvanePluginStateError::kBadText},
        {"text cut short", Block(good.substr(0, good.size() / 2)), GemvanePluginStateError::kBadText},
        // Bytes JUCE's strings would read past their end with: refused before any string is made.
        {"a root attribute not UTF-8", Block("<gemvanePluginSettings pluginVersion=\"\xFF\"/>"),
         GemvanePluginStateError::kBadUtf8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GemvanePluginStateError error = GemvanePluginStateError::kNone;
        // The reader is called directly first because it reports which check failed. The processor
        // gets the same bytes afterwards, where just the outcome can be seen. For the empty case
        // data() may be null, with a size of 0.
        EXPECT_EQ(GemvaneReadPluginState(c.bytes.data(), c.bytes.size(), &error), nullptr);
        EXPECT_EQ(error, c.error);
        Instance instance;
        instance.processor->setStateInformation(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_NE(instance.Documents(), nullptr) << "the engine and window are made all the same";
        EXPECT_EQ(instance.Documents()->GetCount(), 0u);
    }
}

TEST(GemvanePluginState, WhatARestoreOpensAndKeeps)
{
    TempFolder folder;
    const std::string notADocument = folder.Write("notes.gemvane", "not a document");
    const std::string json = std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json";
    juce::MemoryBlock jsonBytes;
    ASSERT_TRUE(juce::File(json).loadFileAsData(jsonBytes));
    // The reader ends a text at a NUL: what follows it is no part of the document.
    const std::string jsonThenJunk = folder.Write(
        "then_junk.gemvane", jsonBytes.toString().toStdString() + std::string(1, '\0') + "]]}x\xff");
    // One slash and the bound plus 10 letters, so 11 bytes over the bound.
    const std::string longPath = "/" + std::string(kGemvaneMaxPluginStatePathBytes + 10, 'a');
    // A pipe nobody writes: opening it as a file would block the host for ever.
    const std::string pipe = folder / "song.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case
    {
        const char* what;
        std::string text;
        size_t opened;
        size_t kept;  // listed, unplayed, saved back: paths that did not open
    };
    // An entry without a path, or with an empty one, leaves nothing to list, while a path that
    // cannot open stays listed. In the last case three entries become two: the empty path is
    // dropped, follows.gemvane opens, and the path under /nowhere is kept. Nothing is taken from a
    // root of another name, though its child names a real document.
    const Case cases[] = {
        {"another root", "<otherSettings><file path=\"" + kSeed + "rhythmic.gemvane\" play=\"1\"/></otherSettings>", 0, 0},
        {"an empty path", StateText({{"", 1}}), 0, 0},
        {"a missing path attribute", "<gemvanePluginSettings pluginVersion=\"1\"><file play=\"1\"/></gemvanePluginSettings>", 0, 0},
        {"a relative path", StateText({{"resources/rhythmic.gemvane", 1}}), 0, 1},
        {"a folder", StateText({{folder.Path(), 1}}), 0, 1},
        {"a device", StateText({{"/dev/zero", 1}}), 0, 1},
        {"a pipe", StateText({{pipe, 1}, {kSeed + "ambient.gemvane", 0}}), 1, 1},
        {"a path over the bound", StateText({{longPath, 1}}), 0, 1},
        {"a file that is no document", StateText({{notADocument, 1}}), 0, 1},
        {"a compact JSON document", StateText({{json, 1}}), 1, 0},
        {"a compact JSON document, then a NUL and other bytes", StateText({{jsonThenJunk, 1}}), 1, 0},
        {"other children skipped", "<gemvanePluginSettings pluginVersion=\"1\"><voice path=\"" + kSeed +
                                       "rhythmic.gemvane\"/><file path=\"" + kSeed + "ambient.gemvane\" play=\"0\"/></gemvanePluginSettings>",
         1, 0},
        {"one good among bad", StateText({{"", 1}, {kSeed + "follows.gemvane", 0}, {"/nowhere/x.gemvane", 1}}), 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> block = Block(c.text);
        Instance instance;
        // The pipe is watched in every case, not just in the one that names it. The restore runs
        // inside the call, so waitedOn and the list can be read once it returns.
        const PipeWatch::Result watched = PipeWatch::Run(
            {pipe}, [&] { instance.processor->setStateInformation(block.data(), static_cast<int>(block.size())); });
        EXPECT_EQ(0, watched.waitedOn) << "a restore waited on the pipe";
        ASSERT_NE(instance.Documents(), nullptr);
        EXPECT_EQ(instance.Documents()->GetCount(), c.opened + c.kept);
        size_t missing = 0;
        // The count alone could be right with the wrong mixture, for instance a good document
        // listed as missing. Counting the missing ones separately pins both numbers.
        for (size_t i = 0; i < instance.Documents()->GetCount(); ++i)
            missing += instance.Documents()->IsMissing(i) ? 1 : 0;
        EXPECT_EQ(missing, c.kept);
    }
}

TEST(GemvanePluginState, AMissingDocumentIsSavedBackInItsPlaceAndNeverPlays)
{
    // The folder of the second document is not mounted while the project loads.
    const std::string text =
        StateText({{"/media/absent/song.gemvane", 1}, {kSeed + "rhythmic.gemvane", 0}, {"/media/absent/b.gemvane", 0}});
    const std::vector<uint8_t> block = Block(text);
    Instance instance;
    instance.processor->setStateInformation(block.data(), static_cast<int>(block.size()));
    ASSERT_EQ(instance.Documents()->GetCount(), 3u);
    GemvanePluginSelection selection;
    instance.Documents()->DescribePlayingEditor(&selection);
    EXPECT_EQ(selection.editor, instance.Documents()->GetEditor(1)) << "the one document that opened plays";
    // It plays in the stead of the ticked entry, which keeps the tick: once its
    // drive is back, the document the user ticked plays.
    EXPECT_EQ(instance.Saved(), text);
    const std::string onlyMissing = StateText({{"/media/absent/song.gemvane", 1}});
    const std::vector<uint8_t> missingBlock = Block(onlyMissing);
    // Applied to the same instance, so the three entries from before have to go. The comparison
    // covers header and trailer too, which means the processor has to write the same two zero
    // bytes at the end as Block() does.
    instance.processor->setStateInformation(missingBlock.data(), static_cast<int>(missingBlock.size()));
    juce::MemoryBlock back;
    instance.processor->getStateInformation(back);
    ASSERT_EQ(back.getSize(), missingBlock.size());
    EXPECT_EQ(0, std::memcmp(back.getData(), missingBlock.data(), missingBlock.size())) << "byte for byte";
}

TEST(GemvanePluginState, ARestoreReplacesTheDocumentList)
{
    Instance instance;
    const std::vector<uint8_t> two = Block(StateText({{kSeed + "rhythmic.gemvane", 0}, {kSeed + "ambient.gemvane", 1}}));
    // Three rounds with two entries would leave six documents if a restore added to the list
    // instead of replacing it.
    for (int time = 0; time < 3; ++time)
        instance.processor->setStateInformation(two.data(), static_cast<int>(two.size()));
    ASSERT_EQ(instance.Documents()->GetCount(), 2u) << "the same state applied again opens no copies";
    // The editor pointers are kept to compare identity later. A document that was closed and
    // opened again would save the same text, so the text alone would not reveal a reopening.
    Gemvane_FileEditorComponent* ambient = instance.Documents()->GetEditor(1);

    // Named again in another order: saved back in that order, ticked as the state says.
    Gemvane_FileEditorComponent* rhythmic = instance.Documents()->GetEditor(0);
    const std::vector<uint8_t> turned = Block(StateText({{kSeed + "ambient.gemvane", 0}, {kSeed + "rhythmic.gemvane", 1}}));
    instance.processor->setStateInformation(turned.data(), static_cast<int>(turned.size()));
    ASSERT_EQ(instance.Documents()->GetCount(), 2u);
    EXPECT_EQ(instance.Documents()->GetEditor(0), ambient);
    EXPECT_EQ(instance.Documents()->GetEditor(1), rhythmic);
    EXPECT_EQ(instance.Saved(), StateText({{kSeed + "ambient.gemvane", 0}, {kSeed + "rhythmic.gemvane", 1}}));

    // A relative path that an open document's path ends in names that document: it stays open.
    const std::vector<uint8_t> relative = Block(StateText({{"KX_Gemvane_Seed/ambient.gemvane", 1}}));
    instance.processor->setStateInformation(relative.data(), static_cast<int>(relative.size()));
    ASSERT_EQ(instance.Documents()->GetCount(), 1u);
    EXPECT_EQ(instance.Documents()->GetEditor(0), ambient);

    // Goes back from the relative name to the full path. The editor has to stay the same, and the
    // full path is what gets saved.
    const std::vector<uint8_t> one = Block(StateText({{kSeed + "ambient.gemvane", 1}}));
    instance.processor->setStateInformation(one.data(), static_cast<int>(one.size()));
    ASSERT_EQ(instance.Documents()->GetCount(), 1u);
    EXPECT_EQ(instance.Documents()->GetEditor(0), ambient) << "a document named again is not reopened";
    EXPECT_EQ(instance.Saved(), StateText({{kSeed + "ambient.gemvane", 1}}));
}

// A path is a file name's bytes: whatever they hold, the entry is kept, the
// others open, and the state comes back byte for byte.
TEST(GemvanePluginState, PathsOfAnyBytesAreKeptAndSavedBackByteForByte)
{
    TempFolder folder;
    // A legal file name in Latin-1 that exists and holds a document.
    const std::string latin1 = folder / "caf\xE9.gemvane";
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE(juce::File(kSeed + "ambient.gemvane").loadFileAsData(bytes));
        // Written with fopen because it takes the name as plain bytes. The byte E9 followed by a
        // dot is not valid UTF-8, so the name must not pass through a conversion to text on its
        // way to the disk.
        FILE* f = std::fopen(latin1.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.getData(), 1, bytes.getSize(), f);
        std::fclose(f);
    }
    struct Case
    {
        const char* what;
        std::string path;  // as the state's text holds it
        bool opens;
    };
    // The last case holds the path as it stands in the XML text, with entities already in place,
    // because StateText() does not escape. The others put raw bytes between the quotes, including
    // sequences that are cut off or broken in UTF-8.
    const Case cases[] = {
        {"a Latin-1 name of a document", latin1, true},
        {"a Latin-1 name of nothing", "/media/absent/caf\xE9.gemvane", false},
        {"a lead byte before a plain letter", "/home/u/\xC3x.gemvane", false},
        {"a name cut inside a character", "/home/u/x\xE2\x82", false},
        {"a name ending in a lone lead byte", "/home/u/x\xF0", false},
        {"a path of 5000 bytes", "/" + std::string(4999, 'p'), false},
        {"a UTF-8 name with markup", "/home/u/Gr\xC3\xBC\xC3\x9F &amp; &lt;co&gt;.gemvane", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, int>> files;
        // Builds 16 entries: 14 that do not exist, the path under test put in at index 3, and a
        // real, ticked document at index 15. The odd path has entries on both sides, so losing it
        // or shifting its neighbours shows in the checks by index.
        for (int i = 0; i < 14; ++i)
            files.emplace_back("/media/absent/" + std::to_string(i) + ".gemvane", 0);
        files.insert(files.begin() + 3, {c.path, 0});
        files.emplace_back(kSeed + "rhythmic.gemvane", 1);
        const std::string text = StateText(files);
        const std::vector<uint8_t> block = Block(text);
        Instance instance;
        EXPECT_TRUE(instance.processor->ApplyState(block.data(), static_cast<int>(block.size())));
        ASSERT_NE(instance.Documents(), nullptr);
        ASSERT_EQ(instance.Documents()->GetCount(), 16u);
        EXPECT_EQ(instance.Documents()->IsMissing(3), !c.opens);
        // The reason is empty exactly when the entry opened, so the list can be asked either way.
        EXPECT_EQ(instance.Documents()->GetWhyMissing(3).empty(), c.opens);
        EXPECT_FALSE(instance.Documents()->IsMissing(15));
        GemvanePluginSelection selection;
        instance.Documents()->DescribePlayingEditor(&selection);
        EXPECT_EQ(selection.editor, instance.Documents()->GetEditor(15)) << "the ticked document plays";
        // The whole text is compared: the odd bytes have to come back unchanged, and the document
        // at index 3 must not take the tick when it opens.
        EXPECT_EQ(instance.Saved(), text);
    }
}

// What a state's host call leaves to open opens after it on the message
// thread: the first that opens is selected and the running transport asked to
// start it; a later state replaces what an earlier one had still to open; an
// instance closed meanwhile stops its opening.
TEST(GemvanePluginState, DocumentsOpenAfterTheHostsCallAndALaterStateWins)
{
    TempFolder folder;
    // JSON that starts like a document and breaks off. It gets past a first look at its form and
    // fails when it is loaded.
    const std::string damaged = folder.Write("damaged.gemvane", "{\"n\":[{\"F\":[3,");
    // Runs the message loop in slices of 20 ms until the restore has finished. After 20 seconds it
    // gives up and returns false, so a restore that gets stuck fails an assertion instead of
    // hanging the run.
    auto pump = [](GemvanePluginDocuments* documents) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (documents->IsRestoring() && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return !documents->IsRestoring();
    };
    // Builds entries without a play attribute, so none of them is ticked. The element passed to
    // RestorePluginState() is a temporary and is gone when the call returns, so entries that open
    // later cannot depend on it.
    auto state = [](const std::vector<std::string>& paths) {
        juce::XmlElement root(kGemvanePluginStateRoot);
        for (const std::string& path : paths)
            GemvanePluginSetEntryPath(*root.createNewChildElement("file"), path);
        return root;
    };
    // A deadline that has already passed. The call then lists the entries and leaves the opening
    // to the message loop, which makes the state in between visible without any timing luck.
    const auto past = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
    {
        Instance instance;
        instance.processor->CreateEngine();
        GemvanePluginDocuments* documents = instance.Documents();
        ASSERT_NE(documents, nullptr);
        const std::vector<std::string> paths = {damaged, kSeed + "rhythmic.gemvane", kSeed + "ambient.gemvane"};
        documents->RestorePluginState(state(paths), past);
        ASSERT_EQ(documents->GetCount(), 3u);
        EXPECT_TRUE(documents->IsRestoring());
        // A real document, reported as missing for now: an entry counts as missing until it has
        // been opened.
        EXPECT_TRUE(documents->IsMissing(1));
        EXPECT_EQ(instance.Saved(), StateText({{damaged, 0}, {kSeed + "rhythmic.gemvane", 0}, {kSeed + "ambient.gemvane", 0}}))
            << "every entry listed while it opens";
        ASSERT_TRUE(pump(documents));
        EXPECT_TRUE(documents->IsMissing(0));
        EXPECT_EQ(documents->GetWhyMissing(0), kGemvanePluginDamaged);
        EXPECT_FALSE(documents->IsMissing(1));
        EXPECT_FALSE(documents->IsMissing(2));
        GemvanePluginSelection selection;
        documents->DescribePlayingEditor(&selection);
        // No entry is ticked and the one at index 0 is damaged, so the first that opens is the one
        // at index 1. It is selected, and the saved text below shows it with the tick.
        EXPECT_EQ(selection.editor, documents->GetEditor(1));
        EXPECT_EQ(documents->TakeTransportRequest(), Gemvane_JuceFilter::kRequestPlay);
        EXPECT_EQ(instance.Saved(), StateText({{damaged, 0}, {kSeed + "rhythmic.gemvane", 1}, {kSeed + "ambient.gemvane", 0}}));

        // Two states one after the other: the second's documents only.
        documents->RestorePluginState(state({kSeed + "follows.gemvane", kSeed + "ambient.gemvane"}), past);
        documents->RestorePluginState(state({kSeed + "rhythmic.gemvane", damaged}), past);
        ASSERT_TRUE(pump(documents));
        ASSERT_EQ(documents->GetCount(), 2u);
        EXPECT_FALSE(documents->IsMissing(0));
        EXPECT_TRUE(documents->IsMissing(1));
    }
    // Closed while its documents open.
    for (int slices : {0, 1, 3})
    {
        Instance instance;
        instance.processor->CreateEngine();
        instance.Documents()->RestorePluginState(
            state(std::vector<std::string>(8, kSeed + "rhythmic.gemvane")), past);
        for (int i = 0; i < slices; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    // Runs the loop once more with the instances gone. Work they had left in the message queue
    // would run here, on objects that no longer exist.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

// What one state may cost the host's thread, whatever it names: a path that
// failed is not read again, a file larger than a document is refused unread,
// and every entry stays listed and is saved back.
TEST(GemvanePluginState, ARestoreReadsAFailedPathOnceAndRefusesLargeFilesUnread)
{
    struct Log : juce::Logger
    {
        juce::StringArray lines;
        void logMessage(const juce::String& message) override { lines.add(message); }
        // Counts lines that contain the text, not occurrences, so a line that held it twice would
        // count once.
        int Count(const juce::String& text) const
        {
            int n = 0;
            for (const juce::String& line : lines)
                n += line.contains(text) ? 1 : 0;
            return n;
        }
    };
    TempFolder folder;
    const std::string damaged = folder.Write("damaged.gemvane", "{\"n\":[{\"F\":[3,");
    // Sparse files: only a read would cost their size.
    auto sparse = [&folder](const char* name, size_t bytes) {
        const std::string path = folder / name;
        // EXPECT rather than ASSERT, because the lambda returns a value and ASSERT leaves a
        // function with a plain return. truncate() makes the file longer without writing its
        // contents.
        EXPECT_EQ(truncate(folder.Write(name, "").c_str(), static_cast<off_t>(bytes)), 0);
        return path;
    };
    const std::string atBound = sparse("at_bound.gemvane", kGemvaneMaxPluginDocumentFileBytes);
    const std::string overBound = sparse("over_bound.gemvane", kGemvaneMaxPluginDocumentFileBytes + 1);
    const std::string large = sparse("large.gemvane", size_t(200) << 20);
    // A deadline that cannot be reached, so the whole restore is done within the call and the log
    // is complete when it returns.
    const auto never = std::chrono::steady_clock::time_point::max();
    struct Case
    {
        const char* what;
        std::vector<std::string> paths;
        std::chrono::steady_clock::time_point deadline;
        size_t opened;
        const char* logged;  // the reason the entries not opened were logged with
        int reasons;         // how many times
        int reads;           // files read that did not load
    };
    // Of the 40 entries that name the damaged file, the first is read and fails, and the other 39
    // are turned away because of it: one read, 39 lines with that reason. The file exactly at the
    // bound is still looked at and has no known form, while one more byte brings the refusal for
    // size. In the last case the damaged file stands between two good ones and both of those open.
    const Case cases[] = {
        {"a failing document named 40 times", std::vector<std::string>(40, damaged), never, 0,
         "it did not open earlier in this state", 39, 1},
        {"a file the size of the bound, of zeros", {atBound}, never, 0, kGemvanePluginFileNoForm, 1, 0},
        {"a file over the bound", {overBound, overBound}, never, 0, "larger than a document the plug-in reads", 1, 0},
        {"a 200 MB file", {large}, never, 0, "larger than a document the plug-in reads", 1, 0},
        {"a state within its deadline", {kSeed + "rhythmic.gemvane", damaged, kSeed + "ambient.gemvane"}, never, 2,
         "did not open earlier", 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Instance instance;
        instance.processor->CreateEngine();
        ASSERT_NE(instance.Documents(), nullptr);
        juce::XmlElement state(kGemvanePluginStateRoot);
        // Kept in step with the XML, so that the saved text can be compared with it at the end.
        std::vector<std::pair<std::string, int>> files;
        for (const std::string& path : c.paths)
        {
            juce::XmlElement* file = state.createNewChildElement("file");
            file->setAttribute("path", juce::String::fromUTF8(path.c_str()));
            file->setAttribute("play", 0);
            files.emplace_back(path, 0);
        }
        Log log;
        // The log is installed just around the restore and taken out again before it goes out of
        // scope, since the logger is held by pointer and the next round makes a new one.
        juce::Logger::setCurrentLogger(&log);
        instance.Documents()->RestorePluginState(state, c.deadline);
        juce::Logger::setCurrentLogger(nullptr);
        ASSERT_EQ(instance.Documents()->GetCount(), c.paths.size());
        size_t missing = 0;
        for (size_t i = 0; i < c.paths.size(); ++i)
            missing += instance.Documents()->IsMissing(i) ? 1 : 0;
        EXPECT_EQ(missing, c.paths.size() - c.opened);
        EXPECT_EQ(log.Count(c.logged), c.reasons) << log.lines.joinIntoString("\n");
        int reads = 0;
        for (const std::string& path : c.paths)
            reads = std::max(reads, log.Count("cannot open " + juce::String(path) + " (" + kGemvanePluginDamaged));
        EXPECT_EQ(reads, c.reads) << log.lines.joinIntoString("\n");
        // Every entry goes back in its place (the first opened one ticked).
        if (c.opened == 0)
            EXPECT_EQ(instance.Saved(), StateText(files));
    }
}

// A look that finds a file may be a document hands its bytes to the load,
// read once, whatever decided it and wherever: those of a file that is no
// document, or a damaged one, are not kept. One buffer serves every file.
TEST(GemvanePluginState, TheLookHandsTheLoadTheFilesBytes)
{
    TempFolder folder;
    juce::MemoryBlock json;
    ASSERT_TRUE(juce::File(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json").loadFileAsData(json));
    juce::MemoryBlock share;
    ASSERT_TRUE(juce::File(kSeed + "rhythmic.gemvane").loadFileAsData(share));
    // The first string alone is 100,000 characters long, and 200 further objects follow it, so the
    // form has to be told from a text whose first object does not end early.
    std::string large = "{\"n\":[{\"F\":[3,\"" + std::string(100000, 'a') + "\"]}";
    for (int i = 0; i < 200; ++i)
        large += ",{\"v" + std::to_string(i) + "\":[43,\"69\"]}";
    large += "]}";
    // Made with a count because a literal handed over as a C string would end at the NUL.
    const std::string nul(1, '\0');
    struct Case
    {
        const char* what;
        std::string bytes;
        bool kept;
    };
    // A kept file has to come back whole, including what follows a NUL, since the load decides
    // where the text ends. The tab text shows what tells its form after 100,000 other characters,
    // so a look at the start of the file is not enough. The last two files are of a fair size too,
    // but nothing of them may stay in the buffer.
    const Case cases[] = {
        {"a large compact JSON document", large, true},
        {"a compact JSON document shorter than a signature", "{\"n\":[]}", true},
        {"a compact JSON document, a NUL and other bytes", json.toString().toStdString() + nul + "]]x", true},
        {"a share text", share.toString().toStdString(), true},
        {"tab text told after 100 KB", std::string(100000, 'x') + "\nFile\n\tx", true},
        {"a compact JSON text cut by a NUL", "{\"n\":[{\"F\":" + std::string(40000, '\0'), false},
        {"text of no form", std::string(50000, 'y'), false},
    };
    // One buffer for the whole loop, as a restore uses it. The cases differ widely in size, so a
    // size left over from an earlier file would show in the checks below.
    GemvanePluginFileBytes bytes;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same name is used for each case, so the answer has to come from the contents and not
        // from the path.
        const std::string path = folder.Write("file.gemvane", c.bytes);
        // What the memory held before is no file's.
        if (uint8_t* held = bytes.Reserve(c.bytes.size()))
            std::memset(held, 0xA5, c.bytes.size());
        const std::string why = GemvanePluginWhyNotADocument(path, kGemvaneMaxPluginDocumentFileBytes, &bytes);
        EXPECT_EQ(why.empty(), c.kept) << why;
        // A refused file leaves size 0, so a caller cannot load bytes that were turned down. The
        // size is asserted first because the comparison below reads that many bytes.
        ASSERT_EQ(bytes.Size(), c.kept ? c.bytes.size() : 0u);
        if (c.kept)
            EXPECT_EQ(0, std::memcmp(bytes.Data(), c.bytes.data(), c.bytes.size()));
    }
}

// The entry the state ticks is tried whatever the failing entries took, and
// however long it took to fail itself, the others keep the whole of their time.
TEST(GemvanePluginState, TheTickedEntrysFailureSpendsNoneOfTheTimeTheOthersShare)
{
    const auto never = std::chrono::steady_clock::time_point::max();
    // Handed to Failed() as the moment the attempt began. It lies one second further back than the
    // whole time allowed for failing entries, so a single failure uses that time up without the
    // test having to wait.
    const auto longAgo = std::chrono::steady_clock::now() - std::chrono::milliseconds(kGemvaneMaxPluginRestoreFailingMs + 1000);
    struct Case
    {
        const char* what;
        bool slowTicked;  // whether the entry that failed slowly was the ticked one
        bool othersTried;
    };
    const Case cases[] = {
        {"the ticked entry failed slowly", true, true},
        {"another entry failed slowly", false, false},
    };
    // Swallows the log lines of the failures. It is a local object, so the logger is set back to
    // null before the test ends.
    struct Quiet : juce::Logger
    {
        void logMessage(const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger(&quiet);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new object for each case, because it adds up the time spent on failures. Without a
        // deadline, that time is the one limit that can matter here.
        GemvanePluginRestore restore(never);
        EXPECT_EQ(restore.Failed("/media/slow.gemvane", nullptr, longAgo, c.slowTicked), kGemvanePluginDamaged);
        // An empty answer means that the entry will be tried. After a slow failure of the ticked
        // entry the others still are; after a slow failure of another entry they are refused.
        const std::string why = restore.Refuse(kSeed + "rhythmic.gemvane");
        EXPECT_EQ(why.empty(), c.othersTried) << why;
        // The second argument marks the ticked entry. It has to be tried in both cases, even when
        // the time for failures is used up.
        EXPECT_EQ(restore.Refuse(kSeed + "ambient.gemvane", true), "") << "the ticked entry is always tried";
    }
    juce::Logger::setCurrentLogger(nullptr);
}

// A state lists more entries than it opens: every one is read, listed and
// saved back byte for byte; those past the ones it opens say so; the entry it
// ticks opens first wherever it stands, and plays.
TEST(GemvanePluginState, AStateOf300EntriesComesBackWholeAndItsTickedEntryOpens)
{
    std::vector<std::pair<std::string, int>> files;
    for (int i = 0; i < 300; ++i)
        files.emplace_back("/media/absent/" + std::to_string(i) + ".gemvane", 0);
    // Three real documents among names that do not exist: one near the start, one past the limit
    // without a tick, and the ticked one as the very last entry.
    files[1] = {kSeed + "rhythmic.gemvane", 0};
    files[270] = {kSeed + "follows.gemvane", 0};
    files[299] = {kSeed + "ambient.gemvane", 1};
    const std::string text = StateText(files);
    const std::vector<uint8_t> block = Block(text);
    std::unique_ptr<juce::XmlElement> read = GemvaneReadPluginState(block.data(), block.size());
    // Reading is checked apart from opening: the limit applies to what is opened, and the reader
    // has to return the full 300 entries.
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getNumChildElements(), 300);

    struct Log : juce::Logger
    {
        juce::StringArray lines;
        void logMessage(const juce::String& message) override { lines.add(message); }
    } log;
    Instance instance;
    juce::Logger::setCurrentLogger(&log);
    EXPECT_TRUE(instance.processor->ApplyState(block.data(), static_cast<int>(block.size())));
    juce::Logger::setCurrentLogger(nullptr);
    GemvanePluginDocuments* documents = instance.Documents();
    ASSERT_EQ(documents->GetCount(), 300u);
    EXPECT_FALSE(documents->IsMissing(1));
    EXPECT_FALSE(documents->IsMissing(299)) << "the ticked entry opens though past the entries a state opens";
    EXPECT_TRUE(documents->IsMissing(270));
    GemvanePluginSelection selection;
    documents->DescribePlayingEditor(&selection);
    // The entry at index 1 opens too and stands earlier in the list, but the tick decides what
    // plays.
    EXPECT_EQ(selection.editor, documents->GetEditor(299));
    // The ticked entry and the first 255 others were tried; the rest were not.
    EXPECT_EQ(documents->GetWhyMissing(254), kGemvanePluginFileMissing);
    // The ticked entry at 299 uses one of the 256 places, which leaves 255 for the indices 0 to
    // 254. So 254 was looked for and not found, and 255 is the first one past the limit. The entry
    // at 270 exists on disk and still gives the limit as its reason. The indices 255 to 298 are
    // the 44 entries named in the log.
    EXPECT_EQ(documents->GetWhyMissing(255), kGemvanePluginPastLimit);
    EXPECT_EQ(documents->GetWhyMissing(270), kGemvanePluginPastLimit);
    // Equal first and last positions mean one occurrence, but they would also be equal, both -1,
    // if the line were absent. The check after this one rules that out.
    EXPECT_EQ(log.lines.joinIntoString("\n").indexOf(" entries of the plug-in's state past the 256 it opens"),
              log.lines.joinIntoString("\n").lastIndexOf(" entries of the plug-in's state past the 256 it opens"))
        << "one line for them all";
    EXPECT_TRUE(log.lines.joinIntoString("\n").contains("gemvane: 44 entries of the plug-in's state past the 256"));
    juce::MemoryBlock back;
    instance.processor->getStateInformation(back);
    ASSERT_EQ(back.getSize(), block.size());
    EXPECT_EQ(0, std::memcmp(back.getData(), block.data(), block.size())) << "byte for byte";
}

// The block's size bounds the entries: a block of the largest size of the
// shortest entries is read whole, opens the entries a state opens and comes back.
TEST(GemvanePluginState, ABlockOfTheLargestSizeOfEntriesIsKeptWhole)
{
    std::string text = "<gemvanePluginSettings pluginVersion=\"1\">";
    const std::string entry = "<file path=\"/\" play=\"0\"/>";
    const std::string end = "</gemvanePluginSettings>";
    // Takes off the 10 bytes of frame and the text around the entries, then divides by the 25
    // bytes of one entry. The division rounds down, so the block stays within the cap and falls
    // short of it by less than one entry.
    const size_t entries = (kGemvaneMaxPluginStateBytes - 10 - text.size() - end.size()) / entry.size();
    for (size_t i = 0; i < entries; ++i)
        text += entry;
    text += end;
    const std::vector<uint8_t> block = Block(text);
    ASSERT_LE(block.size(), kGemvaneMaxPluginStateBytes);
    Instance instance;
    EXPECT_TRUE(instance.processor->ApplyState(block.data(), static_cast<int>(block.size())));
    ASSERT_EQ(instance.Documents()->GetCount(), entries);
    // The one path "/" gives three different reasons. The first entry is found to be a folder, the
    // second is turned away because that path has just failed, and the last lies past the entries
    // a state opens.
    EXPECT_EQ(instance.Documents()->GetWhyMissing(0), kGemvanePluginFileFolder);
    EXPECT_EQ(instance.Documents()->GetWhyMissing(1), "it did not open earlier in this state");
    EXPECT_EQ(instance.Documents()->GetWhyMissing(entries - 1), kGemvanePluginPastLimit);
    juce::MemoryBlock back;
    instance.processor->getStateInformation(back);
    ASSERT_EQ(back.getSize(), block.size());
    EXPECT_EQ(0, std::memcmp(back.getData(), block.data(), block.size()));
}

// A path in the user's home folder ("~/...") names the file the editor
// window opens for it, with a window as without.
TEST(GemvanePluginState, AHomeFolderPathOpensWithoutAWindowToo)
{
    TempFolder home;
    // HOME is pointed at the temporary folder, so that "~" leads there and not to the real home
    // folder of whoever runs the test.
    ScopedEnv env;
    env.Set("HOME", home.Path().c_str());
    juce::MemoryBlock bytes;
    ASSERT_TRUE(juce::File(kSeed + "ambient.gemvane").loadFileAsData(bytes));
    // The size is passed along because the loaded bytes have no terminator of their own.
    home.Write("songs/ambient.gemvane", std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
    const std::string text = StateText({{"~/songs/ambient.gemvane", 1}, {"~/songs/gone.gemvane", 0}});
    const std::vector<uint8_t> block = Block(text);
    Instance instance;
    // Neither CreateEngine() nor an editor comes before this call, so the "~" has to be resolved
    // on the path that works without a window being shown.
    ASSERT_TRUE(instance.processor->ApplyState(block.data(), static_cast<int>(block.size())));
    EXPECT_FALSE(instance.Documents()->IsMissing(0));
    EXPECT_EQ(instance.Documents()->GetWhyMissing(1), kGemvanePluginFileMissing);
    EXPECT_EQ(instance.Saved(), text) << "saved back as the state named them";
}

// Why each entry did not open, as the user reads it: found without reading a
// file that is no document whole.
TEST(GemvanePluginState, EachEntryThatDoesNotOpenSaysWhy)
{
    TempFolder folder;
    const std::string pipe = folder / "song.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string socketPath = folder / "song.socket";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    // The address is zeroed and the copy leaves its last byte alone, so the path in it stays
    // terminated. bind() is what creates the socket's entry in the folder.
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string file = folder.Write("plain.txt", "words\n");
    const std::string dangling = folder / "dangling.gemvane";
    ASSERT_EQ(symlink((folder / "gone.gemvane").c_str(), dangling.c_str()), 0);
    const std::string loop = folder / "loop.gemvane";
    // A link whose target is its own name: following it comes back to the same link until the
    // system gives up.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const std::string unreadable = folder.Write("unreadable.gemvane", "{\"n\":[]}");
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    std::string noise(4096, '\0');
    // A fixed seed gives the same noise in each run. The unsigned arithmetic wraps by definition,
    // and the top byte is used because the low bits of such a generator repeat after short
    // periods. The first byte is then set to x, whatever the generator gave for it.
    uint32_t seed = 12345;
    for (char& c : noise)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    noise[0] = 'x';
    const std::string random = folder.Write("random.gemvane", noise);
    auto sparse = [&folder](const char* name, size_t bytes) {
        const std::string path = folder.Write(name, "");
        EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes)), 0);
        return path;
    };
    struct Case
    {
        const char* what;
        std::string path;
        std::string why;  // the start of it
    };
    // Reasons are compared by their beginning, so a case may give just the part that matters. One
    // byte over the 64 MB bound is reported as 65 MB, so the size is rounded up and does not read
    // as if it were allowed. Root can read a file without permissions, so that case gets an empty
    // reason and is skipped for root.
    const std::vector<Case> cases = {
        {"a missing file", folder / "gone.gemvane", kGemvanePluginFileMissing},
        {"a link to nothing", dangling, kGemvanePluginFileDanglingLink},
        {"a path through a file", file + "/song.gemvane", "not found: a part of its path is a file"},
        {"a link to itself", loop, "not found: its links lead round in a circle"},
        {"a name longer than the system's", folder / std::string(300, 'n'), "its path, or a name in it, is longer"},
        {"a path over the plug-in's bound", "/" + std::string(kGemvaneMaxPluginStatePathBytes, 'p'),
         "its path is longer than the plug-in opens"},
        {"a relative path", "songs/a.gemvane", "not an absolute path"},
        {"a folder", folder.Path(), kGemvanePluginFileFolder},
        {"a FIFO", pipe, kGemvanePluginFilePipe},
        {"a device", "/dev/zero", kGemvanePluginFileDevice},
        {"a socket", socketPath, kGemvanePluginFileSocket},
        {"an unreadable file", unreadable, geteuid() == 0 ? "" : kGemvanePluginFileUnreadable},
        {"an empty file", folder.Write("empty.gemvane", ""), kGemvanePluginFileEmpty},
        {"one byte", folder.Write("one.gemvane", "{"), kGemvanePluginFileNoForm},
        {"random bytes", random, kGemvanePluginFileNoForm},
        {"text of no form", file, kGemvanePluginFileNoForm},
        {"XML of another kind", folder.Write("other.xml", "<?xml version=\"1.0\"?><other/>"), kGemvanePluginFileNoForm},
        {"zeros at the size bound", sparse("zeros.gemvane", kGemvaneMaxPluginDocumentFileBytes), kGemvanePluginFileNoForm},
        {"a byte over the size bound", sparse("over.gemvane", kGemvaneMaxPluginDocumentFileBytes + 1),
         std::string(kGemvanePluginFileTooLarge) + " (65 MB; at most 64 MB)"},
        {"a document damaged after its start", folder.Write("damaged.gemvane", "{\"n\":[{\"F\":[3,"), kGemvanePluginDamaged},
        {"a document cut by a NUL", folder.Write("cut.gemvane", "{\"n\":[{\"F\":[3," + std::string(1, '\0') + "4]}]}"),
         kGemvanePluginDamaged},
        {"a document with bytes after its end", folder.Write("after.gemvane", "{\"n\":[{\"F\":[3,\"T\"]}]}]"),
         kGemvanePluginDamaged},
        {"a document's start, then 63 MB of zeros", [&] {
             // The file is sparse and the 11 characters of a document's start are written over its
             // first zeros. At 63 MB it stays below the size bound, so it has to fail as a damaged
             // document and not for its size.
             const std::string path = sparse("zeros_after.gemvane", size_t(63) << 20);
             const int fd = open(path.c_str(), O_WRONLY);
             EXPECT_EQ(pwrite(fd, "{\"n\":[{\"F\":", 11, 0), 11);
             close(fd);
             return path;
         }(),
         kGemvanePluginDamaged},
    };
    // A writer waiting on the pipe: the restore must never open it (that would wake the writer).
    std::atomic<bool> woken{false};
    // Opening a pipe for writing blocks until somebody opens it for reading, so woken turns true
    // as soon as the restore touches the pipe. The thread is the last member because members are
    // initialised in order: the path and the reference have to be there before it starts.
    struct Writer
    {
        std::string pipe;
        std::atomic<bool>& woken;
        std::thread thread{[this] {
            const int fd = open(pipe.c_str(), O_WRONLY);
            woken = true;
            if (fd >= 0)
                close(fd);
        }};
        // The test's own reader lets the writer go, whatever the test met.
        ~Writer()
        {
            // A reader opened without blocking does not wait for a writer, so this cannot hang,
            // and it lets a writer that is still waiting go on. The reader is closed after the
            // join, because closing it sooner could leave the thread waiting in open().
            const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
            thread.join();
            if (reader >= 0)
                close(reader);
        }
    } writer{pipe, woken};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.why.empty())
            continue;  // root reads any file
        Instance instance;
        // The bad entry comes first and a good document second, neither of them ticked. The good
        // one has to open whatever kind of thing the first path names.
        const std::vector<uint8_t> block = Block(StateText({{c.path, 0}, {kSeed + "rhythmic.gemvane", 0}}));
        ASSERT_TRUE(instance.processor->ApplyState(block.data(), static_cast<int>(block.size())));
        ASSERT_EQ(instance.Documents()->GetCount(), 2u);
        EXPECT_TRUE(instance.Documents()->IsMissing(0));
        EXPECT_EQ(instance.Documents()->GetWhyMissing(0).compare(0, c.why.size(), c.why), 0)
            << instance.Documents()->GetWhyMissing(0);
        EXPECT_FALSE(instance.Documents()->IsMissing(1)) << "the next entry opens";
    }
    close(sock);
    // Has to be read before the writer goes out of scope, because its destructor opens the pipe
    // itself and so sets the flag.
    EXPECT_FALSE(woken.load()) << "the pipe was opened";
}

TEST(GemvanePluginState, TheFrameworksReaderReadsOurBlock)
{
    juce::XmlElement state("gemvanePluginSettings");
    state.setAttribute("pluginVersion", 1);
    auto* file = state.createNewChildElement("file");
    // The path holds & and angle brackets unescaped. Here the writer has to escape them, unlike in
    // the tests that build the XML text themselves.
    file->setAttribute("path", "/home/u/Gr\xc3\xbc\xc3\x9f & <co>.gemvane");
    file->setAttribute("play", 1);
    juce::MemoryBlock block;
    GemvaneWritePluginState(state, block);
    // Reads the block with JUCE's own function first, then with the plug-in's reader, so the
    // format is held to the framework's and not just to its own counterpart. The false argument
    // makes the order of attributes count as well.
    std::unique_ptr<juce::XmlElement> back =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEquivalentTo(&state, false));
    std::unique_ptr<juce::XmlElement> ours = GemvaneReadPluginState(block.getData(), block.getSize());
    ASSERT_NE(ours, nullptr);
    EXPECT_TRUE(ours->isEquivalentTo(&state, false));
}

// A state applied while the host's transport runs and ticks another document:
// the new document is built in the host's call, off the audio thread; the
// next block ends the old document's notes at its start and plays the new
// one; what it replaced is stopped (its playing state freed) on the message
// thread. A state that keeps the playing document restarts nothing.
TEST(GemvanePluginState, AStateAppliedWhileTheTransportRunsIsBuiltInTheHostsCallAndSwappedInAtABlock)
{
    TempFolder folder;
    // Each document plays one pitch a bar, to the host: A3 (57) and C4 (60).
    const std::string text =
        juce::File(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json").loadFileAsString().toStdString();
    // Guards the replacement below: if the text were not found, replace() would get npos as its
    // position and throw. The six characters replaced are the number, the comma and the quoted
    // letter.
    ASSERT_NE(text.find("19,\"A\""), std::string::npos);
    std::string other = text;
    other.replace(other.find("19,\"A\""), 6, "19,\"C\"");
    const std::string a = folder.Write("a.json", text);
    const std::string c = folder.Write("c.json", other);
    // oldStaysOpen tells whether the first document is still in the list after the second state.
    // The checks that use the old document's pointer depend on it, since a document the state no
    // longer names may be gone.
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, int>> then;
        bool switches;
        bool oldStaysOpen;
    };
    const Case cases[] = {
        {"another document", {{c, 1}}, true, false},
        {"the tick moved to a document the state adds", {{a, 0}, {c, 1}}, true, true},
        {"the same state again", {{a, 1}}, false, true},
    };
    // Stands in for the host's transport. The processor asks for the position during
    // processBlock(), so the block lambda sets it before each call.
    struct Head : juce::AudioPlayHead
    {
        juce::AudioPlayHead::PositionInfo info;
        juce::Optional<PositionInfo> getPosition() const override { return info; }
    };
    constexpr double kRate = 48000.0;
    constexpr int kFrames = 512;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        Instance instance;
        Head head;
        instance.processor->setPlayHead(&head);
        instance.processor->prepareToPlay(kRate, kFrames);
        const std::vector<uint8_t> first = Block(StateText({{a, 1}}));
        ASSERT_TRUE(instance.processor->ApplyState(first.data(), static_cast<int>(first.size())));
        juce::AudioBuffer<float> audio(2, kFrames);
        double ppq = 0.0;
        std::vector<int> pitches;
        // Plays one block and collects the pitches of note-ons, leaving out those with velocity 0
        // because they end a note. At 120 beats a minute two quarter notes pass in a second, so
        // each block of 512 frames moves the position on by 512 / 48000 * 2, about 0.0213 quarter
        // notes. The position moves after the call, so the first block starts at 0.
        auto block = [&](juce::MidiBuffer& midi) {
            head.info.setBpm(120.0);
            head.info.setPpqPosition(ppq);
            head.info.setIsPlaying(true);
            audio.clear();
            instance.processor->processBlock(audio, midi);
            ppq += kFrames / kRate * 2.0;
            for (const auto m : midi)
                if (m.numBytes == 3 && (m.data[0] & 0xF0) == 0x90 && m.data[2] > 0)
                    pitches.push_back(m.data[1]);
        };
        // Three seconds: a bar and a half of the first document.
        for (int b = 0; b < 3 * kRate / kFrames; ++b)
        {
            juce::MidiBuffer midi;
            block(midi);
        }
        // Comparing whole sets also shows that something was played, since an empty set would not
        // be equal.
        EXPECT_EQ(std::set<int>(pitches.begin(), pitches.end()), std::set<int>{57});
        IGemvanePluginAdaptor* before = instance.processor->GetCurrentAdaptor();
        ASSERT_NE(before, nullptr);
        Gemvane_File* old = before->GetDocument();
        ASSERT_NE(old->GetPlayingFile(), nullptr);

        const std::vector<uint8_t> then = Block(StateText(test.then));
        // No block is processed between this call and the checks that follow, so whatever they
        // find was done in the call itself.
        ASSERT_TRUE(instance.processor->ApplyState(then.data(), static_cast<int>(then.size())));
        GemvanePluginSelection selection;
        instance.Documents()->DescribePlayingEditor(&selection);
        ASSERT_NE(selection.adaptor, nullptr);
        EXPECT_EQ(selection.adaptor != before, test.switches);
        // Started in the host's call, held silent: the audio thread only lets it sound.
        auto* adaptor = static_cast<GemvanePluginFileAdaptor*>(selection.adaptor);
        EXPECT_TRUE(adaptor->GetFileAdaptor()->IsPlaying());
        EXPECT_NE(adaptor->GetDocument()->GetPlayingFile(), nullptr);
        EXPECT_EQ(instance.processor->GetCurrentAdaptor(), before) << "the old document plays until the next block";

        // Forgets the first document's notes. From here on a pitch of 57 after a switch would mean
        // that the old document is still heard.
        pitches.clear();
        juce::MidiBuffer midi;
        block(midi);
        // A single block has to be enough for the swap.
        EXPECT_EQ(instance.processor->GetCurrentAdaptor(), selection.adaptor);
        int notesOff = 0;
        // Stays true when there are no such messages, so the case that repeats the same state
        // passes this check, and the count covers it instead.
        bool firstAtStart = true;
        for (const auto m : midi)
            if (m.numBytes == 3 && (m.data[0] & 0xF0) == 0xB0 && m.data[1] == 123)
            {
                ++notesOff;
                firstAtStart = firstAtStart && m.samplePosition == 0;
            }
        EXPECT_EQ(notesOff > 0, test.switches) << "the old document's notes end in the block the new one starts";
        EXPECT_TRUE(firstAtStart);
        if (test.oldStaysOpen && test.switches)
            EXPECT_NE(old->GetPlayingFile(), nullptr) << "silenced on the audio thread, not freed there";
        // Called by hand because nothing in this test runs the message loop. The checks before and
        // after it show the order: the old document's playing state is still there after the block
        // and gone after this call.
        instance.processor->RunMessageThreadWork();
        if (test.oldStaysOpen && test.switches)
            EXPECT_EQ(old->GetPlayingFile(), nullptr) << "stopped on the message thread";
        // Five seconds at 120 beats a minute are ten quarter notes, well over a bar, so a document
        // with one pitch a bar has to be heard again. The set must then hold just the new pitch
        // 60, or still 57 where nothing was switched.
        for (int b = 0; b < 5 * kRate / kFrames; ++b)
        {
            juce::MidiBuffer more;
            block(more);
        }
        EXPECT_FALSE(pitches.empty());
        EXPECT_EQ(std::set<int>(pitches.begin(), pitches.end()), std::set<int>{test.switches ? 60 : 57});
    }
}

}  // namespace gemvane_plugin_state_test
