// The sound system's container handler over the synth document model that
// set-up registers: a synth file opened on the real soft-synth module gives
// its voice-network and effects texts, edits reach the model, and saving
// writes the file back (the composer document as it is now, the members the
// model uses) without ever losing the file already on disk.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "composer/script/GemvaneTriggerEngine.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/modules/VosMomVrd.h"
#include "sound/nodes/FxPGemvane.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "tests/synth/documents/SynthDocumentFixtures.h"
#include "tests/common/TempFolder.h"
#include "tests/synth/engine/SoftSynthFixture.h"

namespace container_handler_test
{

namespace {

// Read once by the fixture's constructor through the context's file system; File() embeds the
// bytes as the song.gemvane member.
const char kDocumentPath[] = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";
// Looked up verbatim with strstr in the text the model gives back, so the attribute order and the
// self-closing unit tag must match what the model writes.
const char kVoiceBlock[] = "<fxms l=\"3\" p=\"2\"><fxm><unit t=\"amplifier\"/></fxm></fxms>";

// The music argument becomes the file name in the midi element, so it decides which member is
// taken as the music. The one region plays a.wav; a wave under another name is not referenced, and
// the save test relies on that.
std::string SynthText(const char* music)
{
    return std::string("<?xml version=\"1.0\"?>\n<syl>\n") + "<midi file=\"" + music + "\"/>\n" + kVoiceBlock +
           "<effects a=\"1\"></effects>"
           "<samplewavetable>\n"
           "  <inst patch=\"5\">\n"
           "    <rgn pitch=\"69\" file=\"a.wav\"></rgn>\n"
           "  </inst>\n"
           "</samplewavetable>"
           "</syl>";
}

// Takes the size from CopyContents, so zero bytes inside the contents survive, and frees the
// copied buffer itself. A null copy gives an empty string. The stream stays with the caller, who
// still has to release it.
std::string Contents(KxStream_ReadWrite_Memory* stream)
{
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    std::string out = bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string();
    KxFree(bytes);
    return out;
}

// Owns copies of the name and bytes, so what ReadMembers returns stays valid after its
// VosMomVrdMembers list is gone.
struct Member
{
    std::string name;
    std::string bytes;
};

// Members written as synth share text.
std::string SynthFile(KxContext* app, const std::vector<Member>& members)
{
    VosMomVrdMembers list;
    for (const Member& m : members)
        list.Add(m.name.c_str(), reinterpret_cast<const uint8_t*>(m.bytes.data()), static_cast<int32_t>(m.bytes.size()));
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    KxString error;
    // A failed write gives an empty string and the error text is dropped, so a broken input shows
    // up later, as a failed Open in the calling test.
    const bool ok = VosMomVrdWrite(stream, list, &error, 0, app);
    std::string out = ok ? Contents(stream) : std::string();
    stream->Release();
    return out;
}

// Zero from VosMomVrdRead means success; another result gives an empty vector. The order in the
// file is kept, which lets the save test address members by index.
std::vector<Member> ReadMembers(KxContext* app, const std::string& file)
{
    VosMomVrdMembers list;
    std::vector<Member> out;
    if (VosMomVrdRead(&list, reinterpret_cast<const uint8_t*>(file.data()), static_cast<int32_t>(file.size()), app) != 0)
        return out;
    for (int32_t i = 0; i < list.Count(); ++i)
        out.push_back({list.At(i).name.GetText(),
                       std::string(reinterpret_cast<const char*>(list.At(i).data), static_cast<size_t>(list.At(i).size))});
    return out;
}

// A ramp that restarts every 40 samples: Wav(100) climbs from 0 to 3900 and Wav(50) from 0 to
// 1950, so the two waves in File() differ in their bytes and cannot be mistaken for each other.
std::string Wav(int32_t value)
{
    const std::vector<uint8_t> w = MakeWav(400, 1, 16, 22050, [value](int i, int) { return (i % 40) * value; });
    return std::string(w.begin(), w.end());
}

std::string ReadFileBytes(const std::string& path)
{
    return ReadWhole(path);
}

// Holds one synth for the whole test and one handler at a time. Open replaces the handler, so a
// test may open several files in turn, but pointers taken from the earlier handler must not be
// used afterwards.
class ContainerHandler : public ::testing::Test
{
protected:
    ContainerHandler()
    {
        GemvaneInstallTriggerEngines();
        synth = world.MakeSynth(0);
        int32_t size = 0;
        unsigned char* data = world.app->GetFileSystem()->ReadFile(kDocumentPath, &size, false);
        // An unreadable document leaves composer empty. Fatal gtest assertions cannot be used in a
        // constructor, so the first test asserts that composer and synth are there.
        if (data)
            composer.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        KxFree(data);
    }
    ~ContainerHandler() override
    {
        // The handler was opened with the synth, so it is released first. Both go in the
        // destructor's body, while world, a member, still exists.
        if (handler)
            handler->Release();
        if (synth)
            synth->Release();
    }

    std::string File(const char* music = "song.gemvane")
    {
        // The XML member ends in a zero byte. It is added as std::string(1, '\0') because
        // appending the literal "\0" would add nothing.
        return SynthFile(world.app, {{"synth.xml", SynthText(music) + std::string(1, '\0')},
                                     {"song.gemvane", composer},
                                     {"a.wav", Wav(100)},
                                     {"unused.wav", Wav(50)}});
    }
    bool Open(const std::string& bytes)
    {
        // The old handler was given a pointer into opened, so it is released before that string is
        // overwritten.
        if (handler)
            handler->Release();
        // Kept in the fixture because the handler receives a raw pointer: the bytes stay in place
        // for as long as the handler lives, even when the caller passed a temporary.
        opened = bytes;
        handler = static_cast<VosMomMidifileMetaVrd*>(VosMomMidifileMetaVrd::Create(world.app));
        // Cleared on each call, so an output object or replacement data seen by a test comes from
        // this Open and not from an earlier one.
        record = VosMomMetaAnalyse();
        record.soundContext = world.sound;
        // False when no handler could be created or when it refuses the file. A refusing handler
        // stays in the field until the next Open or the destructor releases it.
        return handler && handler->Open(reinterpret_cast<const uint8_t*>(opened.data()),
                                        static_cast<int32_t>(opened.size()), synth, &record);
    }
    // Needs an existing handler. An empty string stands for a failed save.
    std::string Saved()
    {
        KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
        const bool ok = handler->Save(stream);
        std::string out = ok ? Contents(stream) : std::string();
        stream->Release();
        return out;
    }
    // Gives null when the handler has no node or the node is not an FxPGemvane, since dynamic_cast
    // accepts a null pointer.
    Gemvane_File* Document()
    {
        auto* node = dynamic_cast<FxPGemvane*>(handler->GetNode());
        return node ? node->GetDocument() : nullptr;
    }

    SoftSynthWorld world;
    VosMomRSoftDls1* synth = nullptr;
    std::string composer;
    std::string opened;
    VosMomMidifileMetaVrd* handler = nullptr;
    VosMomMetaAnalyse record;
};

}  // namespace

TEST_F(ContainerHandler, OpensThroughTheModelAndGivesItsTexts)
{
    ASSERT_FALSE(composer.empty());
    ASSERT_NE(nullptr, synth);
    ASSERT_TRUE(Open(File()));
    auto* model = static_cast<KxSampleSynthModel*>(handler->GetSynthModel());
    ASSERT_NE(nullptr, model);
    // The samplewavetable element inside the synth text has to arrive as exactly one custom
    // module.
    EXPECT_EQ(1, model->GetSampleModel().GetCustomModuleCount());
    EXPECT_NE(nullptr, handler->GetNode());
    EXPECT_NE(nullptr, record.outputObject);  // the composer handler renders
    EXPECT_EQ(1, record.handlerPlays);

    KxString networks, effects;
    EXPECT_TRUE(handler->GetVoiceNetworksText(&networks));
    EXPECT_TRUE(handler->GetEffectsText(&effects));
    EXPECT_STREQ(model->GetSynthModel().BuildVoiceNetworksText().GetText(), networks.GetText());
    EXPECT_NE(nullptr, std::strstr(networks.GetText(), kVoiceBlock)) << networks.GetText();
    EXPECT_NE(nullptr, std::strstr(effects.GetText(), "<effects")) << effects.GetText();

    // Edits go through the model's readers; a refused effects text changes nothing.
    const char* edited = "<fxms l=\"7\" p=\"4\"><fxm><unit t=\"amplifier\"/></fxm></fxms>";
    // The new text differs from kVoiceBlock in l and p alone. Finding it and no longer finding the
    // old block shows that the network was replaced, not added to.
    EXPECT_TRUE(handler->SetVoiceNetworks(edited));
    ASSERT_TRUE(handler->GetVoiceNetworksText(&networks));
    EXPECT_NE(nullptr, std::strstr(networks.GetText(), edited));
    EXPECT_EQ(nullptr, std::strstr(networks.GetText(), kVoiceBlock));
    KxString before;
    handler->GetEffectsText(&before);
    // The effects element is never closed, so the reader refuses the text. The comparison of the
    // texts before and after shows that no half-read state was left behind.
    EXPECT_EQ(-999, handler->ReadEffects("<effects><fxm></fxm>"));
    handler->GetEffectsText(&effects);
    EXPECT_STREQ(before.GetText(), effects.GetText());
}

TEST_F(ContainerHandler, DocumentTextIsTheComposerDocumentAsXmlAndFollowsAnEdit)
{
    ASSERT_TRUE(Open(File()));
    // Fetches the document anew on each call, so after SetDocumentText it writes whichever
    // document the node holds by then.
    auto Xml = [this]() {
        KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
        Document()->WriteText(stream);
        std::string out = Contents(stream);
        stream->Release();
        return out;
    };
    KxString text;
    ASSERT_TRUE(handler->GetDocumentText(&text));
    EXPECT_EQ(0, std::strncmp(text.GetText(), "<?xml", 5)) << std::string(text.GetText()).substr(0, 40);
    EXPECT_EQ(Xml(), text.GetText());

    // Another document loaded through the handler: a reader of the text sees it.
    int32_t size = 0;
    unsigned char* other =
        world.app->GetFileSystem()->ReadFile("quenvar/brevlin/paks/KX_Gemvane_Seed/rhythmic.gemvane", &size, true);
    ASSERT_NE(nullptr, other);
    // SetDocumentText is given no length, so the file's bytes are copied into a string whose
    // c_str() is zero-terminated.
    const std::string otherText(reinterpret_cast<const char*>(other), static_cast<size_t>(size));
    KxFree(other);
    const std::string before = text.GetText();
    EXPECT_TRUE(handler->SetDocumentText(otherText.c_str(), 0));
    ASSERT_TRUE(handler->GetDocumentText(&text));
    // Needed beside the comparison below: if the load did nothing, the handler's text and Xml()
    // would still agree, both on the old document.
    EXPECT_NE(before, text.GetText());
    EXPECT_EQ(Xml(), text.GetText());
}

TEST_F(ContainerHandler, SynthFileWithMidiMusicHandsTheMidiBack)
{
    // The length is given because the literal holds zero bytes; without it the string would end
    // after "MThd". The header chunk has 8 + 6 bytes and the track chunk 8 + 4, together 26.
    const std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00\x04\x00\xFF\x2F\x00", 26);
    const std::string file = SynthFile(world.app, {{"synth.xml", SynthText("song.mid") + std::string(1, '\0')},
                                                   {"song.mid", midi}});
    ASSERT_TRUE(Open(file));
    // Open succeeds here, and the MIDI comes back through the record, byte for byte, instead of
    // being loaded as a composer document.
    ASSERT_NE(nullptr, record.replacementData);
    EXPECT_EQ(midi, std::string(reinterpret_cast<const char*>(record.replacementData),
                                static_cast<size_t>(record.replacementSize)));
    // Nothing to save: the music is not a composer document.
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    EXPECT_FALSE(handler->Save(stream));
    EXPECT_EQ(0, stream->GetSize());
    stream->Release();
}

TEST_F(ContainerHandler, DamagedFilesFailToOpenWithTheReadersSentence)
{
    EXPECT_FALSE(Open(std::string("SYL2\x00\x00\x00\x00", 8)));
    EXPECT_STREQ("File contains zero files!\n", world.app->GetErrorText().GetText());
    // The synth text names song.bin, which no member carries, and the one other member holds
    // neither kind of music, so Open finds nothing to play.
    EXPECT_FALSE(Open(SynthFile(world.app, {{"synth.xml", SynthText("song.bin") + std::string(1, '\0')},
                                            {"song.mid", "neither midi nor a document"}})));
    // The 24 bytes stop right after the member's last size field, 0x10, so none of the data it
    // announces is there.
    EXPECT_FALSE(Open(std::string("SYL2\x01\x00\x00\x00\x08\x00\x00\x00zz.wav\x00\x00\x10\x00\x00\x00", 24)));
    EXPECT_STREQ("File length appears to be corrupted\n", world.app->GetErrorText().GetText());
}

TEST_F(ContainerHandler, SaveKeepsWhatTheModelUsesAndTheDocumentAsItIsNow)
{
    ASSERT_TRUE(Open(File()));
    // Belongs to the current handler. It is used for the share text further down, which must come
    // before the file is opened again and this handler released.
    Gemvane_File* document = Document();
    ASSERT_NE(nullptr, document);
    EXPECT_TRUE(handler->SetVoiceNetworks("<fxms l=\"7\" p=\"4\"><fxm><unit t=\"amplifier\"/></fxm></fxms>"));

    // A stream that cannot take the file: false, and the model keeps its members.
    KxStream_ReadWrite_Memory* small = KxCreateMemoryStream(64);
    EXPECT_FALSE(handler->Save(small));
    small->Release();
    auto* model = static_cast<KxSampleSynthModel*>(handler->GetSynthModel());
    // All four members are still there and the music still has its original bytes. A save that
    // dropped the unused wave or swapped in new document text before the write succeeded would
    // fail here.
    ASSERT_EQ(4, model->GetNodes().GetCount());
    EXPECT_EQ(composer, std::string(reinterpret_cast<const char*>(model->GetNodes().GetNode(1)->GetData()),
                                    static_cast<size_t>(model->GetNodes().GetNode(1)->GetSize())));

    const std::string saved = Saved();
    ASSERT_FALSE(saved.empty());
    // The literal has 24 characters, so this compares the complete prefix of the share text.
    EXPECT_EQ(0, saved.compare(0, 24, "http://sylbrin.org/?sbn3"));
    const std::vector<Member> members = ReadMembers(world.app, saved);
    // Names are compared in order, as the checks below index the members: 0 is the XML, 1 the
    // music, 2 the wave. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    std::vector<std::string> names;
    for (const Member& m : members)
        names.push_back(m.name);
    // The sample no region plays is left out.
    EXPECT_EQ((std::vector<std::string>{"synth.xml", "song.gemvane", "a.wav"}), names);

    // The music member is the document's own share text now.
    KxStream_ReadWrite_Memory* share = KxCreateMemoryStream(0);
    ASSERT_TRUE(document->WriteShareText(share));
    EXPECT_EQ(Contents(share), members[1].bytes);
    share->Release();
    EXPECT_EQ(Wav(100), members[2].bytes);
    // The edited network is in the saved document.
    EXPECT_NE(std::string::npos, members[0].bytes.find("l=\"7\"")) << members[0].bytes;

    // It opens again, with the edit.
    ASSERT_TRUE(Open(saved));
    KxString networks;
    handler->GetVoiceNetworksText(&networks);
    EXPECT_NE(nullptr, std::strstr(networks.GetText(), "l=\"7\" p=\"4\""));
}

TEST_F(ContainerHandler, SavingToAFileNeverLosesTheOldOne)
{
    TempFolder folder;
    const std::string path = folder / "song.sylbrin";
    const std::string old = "the user's earlier work";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(old.data(), 1, old.size(), f);
        std::fclose(f);
    }
    KxString error;

    // Nothing to save (the music is MIDI): refused before the file is touched.
    const std::string midi("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0MTrk\x00\x00\x00\x04\x00\xFF\x2F\x00", 26);
    ASSERT_TRUE(Open(SynthFile(world.app, {{"synth.xml", SynthText("song.mid") + std::string(1, '\0')},
                                           {"song.mid", midi}})));
    EXPECT_FALSE(handler->SaveToFile(path.c_str(), &error));
    EXPECT_STRNE("", error.GetText());
    // The old bytes are compared after the refusals as well as the return value, because a save
    // that truncated the file first would also return false.
    EXPECT_EQ(old, ReadFileBytes(path));

    // A target that is a folder, or in a folder that does not exist: refused, nothing changed.
    ASSERT_TRUE(Open(File()));
    const std::string sub = folder / "a-folder";
    ASSERT_EQ(0, mkdir(sub.c_str(), 0700));
    EXPECT_FALSE(handler->SaveToFile(sub.c_str(), &error));
    struct stat st;
    // Checks that the refused save neither removed the folder nor put a file in its place.
    ASSERT_EQ(0, stat(sub.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(handler->SaveToFile((folder / "missing/song.sylbrin").c_str(), &error));
    EXPECT_EQ(old, ReadFileBytes(path));

    // A good save replaces the file whole, and leaves no temporary file behind.
    ASSERT_TRUE(handler->SaveToFile(path.c_str(), &error)) << error.GetText();
    const std::string written = ReadFileBytes(path);
    // Saving again to memory gives the same bytes, so the file save wrote the whole content and
    // left the model unchanged.
    EXPECT_EQ(Saved(), written);
    int files = 0;
    if (DIR* d = opendir(folder.Path().c_str()))
    {
        // Adds one for each name that does not start with a dot, which leaves out the "." and ".."
        // entries. If the folder cannot be opened the count stays 0 and the check below fails.
        while (const dirent* e = readdir(d))
            files += e->d_name[0] != '.';
        closedir(d);
    }
    EXPECT_EQ(2, files);  // the file and the folder made above
    ASSERT_TRUE(Open(written));
}

}  // namespace container_handler_test
