/*
 * Builds KxContext objects over temporary folders and checks what they tie together: archive
 * mounting, file look-up, the MIDI clock, the registries of named data and cached files, device
 * names, locale and string catalogues. The fixture points the home and XDG variables into a folder
 * named after the test, so look-ups stay inside it. Tests put files and archives on disk first and
 * then mount or read, since a scan sees what exists at that moment. Several archives may hold the
 * same member name, and the text read back tells which one won.
 */
#include "base/KxContext.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxSystem.h"
#include "base/StringResource.h"
#include "tests/common/TempFolder.h"

namespace kx_context_test
{

namespace fs = std::filesystem;

namespace {

// The ASSERT macros need a void function and return from this helper alone, so the calling test
// carries on after a failure here.
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    fs::create_directories(path.parent_path());
    zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zf) << path;
    for (const auto& [name, body] : members)
    {
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip(zf, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                              Z_DEFAULT_COMPRESSION));
        zipWriteInFileInZip(zf, body.data(), static_cast<unsigned>(body.size()));
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

// Missing parent folders are created first. The temporary stream is destroyed at the end of its
// statement, so the file is flushed and closed on return.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A temporary home with the documents folder relocated inside it.
class ContextTest : public ::testing::Test
{
protected:
    // Clearing the folder first removes leftovers of a run that stopped before TearDown. LC_ALL
    // and LC_MESSAGES are cleared because either would take precedence over LANG, which the
    // catalogue tests use to choose a language.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::path(::testing::TempDir()) / (std::string("kxcontext_") + info->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Documents");
        m_env.Set("HOME", m_root.c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", (m_root / "Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", (m_root / "config").c_str());
        m_env.Set("LC_ALL", nullptr);
        m_env.Set("LC_MESSAGES", nullptr);
        m_env.Set("LANG", "en_GB.UTF-8");
    }
    void TearDown() override { fs::remove_all(m_root); }

    // The text of "who.txt" as the context's file system resolves it.
    std::string Read(KxContext& ctx, const char* name)
    {
        int32_t size = 0;
        // A null result becomes "(none)", so tables can expect absence as ordinary text. The
        // returned buffer is the caller's: it is copied into a string and then released with
        // KxFree.
        unsigned char* bytes = ctx.GetFileSystem()->ReadFile(name, &size, true);
        if (!bytes)
            return "(none)";
        std::string s(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
        KxFree(bytes);
        return s;
    }

    fs::path m_root;
    ScopedEnv m_env;
};

}  // namespace

// The whole name must match with its exact case. Capitals, another extension, a leading letter or
// a trailing space each make a different name, and null matches nothing.
TEST(KxContextArchives, TheFourteenBuiltInCopiesAreSkippedExactly)
{
    const char* copies[] = {
        "rarare1_dmaj_kx_tp.zix", "rarare2_dmaj_kx_tp.zix", "rarare3_dmaj_kx_tp.zix", "rarare4_dmaj_kx_tp.zix",
        "rarare5_dmaj_kx_tp.zix", "ruvizured1_tp_kx.zix",   "ruvizured2_tp_kx.zix",   "brevlin_core_data.zix",
        "brevlin_fx.zix",         "brevlin_ui_core.zix",    "brevlin_ui_text.zix",    "VAVadiv.zix",
        "user_content.zix",       "zzz_rests_tp_kx.zix",
    };
    for (const char* name : copies)
        EXPECT_TRUE(KxContext::IsBuiltInArchiveCopy(name)) << name;
    const char* others[] = {"BREVLIN_FX.zix", "brevlin_fx.zip", "vavadiv.zix", "brevlin_fx.ZIX", "brevlin_fx",
                            "xbrevlin_fx.zix", "", "user_content.zix "};
    for (const char* name : others)
        EXPECT_FALSE(KxContext::IsBuiltInArchiveCopy(name)) << name;
    EXPECT_FALSE(KxContext::IsBuiltInArchiveCopy(nullptr));
}

TEST_F(ContextTest, ContentScanMountsArchivesInListingOrderAndSkipsTheRest)
{
    const fs::path docs = m_root / "Documents";
    const fs::path zips = docs / "quenvar/brevlin/zips";
    WriteZip(zips / "A.ZIP", {{"who.txt", "A.ZIP"}, {"a_only.txt", "a"}});
    WriteZip(zips / "b.zix", {{"who.txt", "b.zix"}, {"b_only.txt", "b"}});
    WriteZip(zips / "brevlin_fx.zix", {{"fx_copy.txt", "skipped"}});
    WriteZip(zips / "BREVLIN_FX.ZIX", {{"fx_other_case.txt", "mounted"}});
    WriteZip(zips / "noextension", {{"noext.txt", "skipped"}});
    // This makes a folder whose name looks like an archive. The scan must neither open it as a zip
    // nor descend to the real archive inside.
    WriteZip(zips / "folder.zip" / "inner.zip", {{"inner.txt", "skipped"}});
    WriteText(zips / "c.txt", "not an archive");
    // The file has an archive's extension and opening signature but no directory, so it gets as
    // far as being opened. The failure must not raise the mount count or stop the scan.
    WriteText(zips / "damaged.zip", "PK\x03\x04 this is no archive");
    // Every on-disk copy of a built-in archive is skipped.
    for (const char* name : {"rarare1_dmaj_kx_tp.zix", "ruvizured2_tp_kx.zix", "VAVadiv.zix", "zzz_rests_tp_kx.zix",
                             "user_content.zix", "brevlin_ui_text.zix"})
        WriteZip(zips / name, {{"builtin_copy.txt", name}});
    // Earlier folders win over later ones.
    WriteZip(docs / "quenvar/brevlin/vexapaks/pak.zip", {{"who.txt", "vexapaks"}});
    WriteZip(docs / "quenvar/brevlin/ui/ui.zip", {{"ui.txt", "ui"}});

    KxContext ctx("Gemvane", false);
    ctx.MountContentFolders(docs.c_str(), false);

    EXPECT_EQ(5, ctx.GetFileSystem()->GetMountCount());  // ui, vexapaks, A.ZIP, b.zix, BREVLIN_FX.ZIX
    // The name who.txt is in three of the five mounted archives, so its row proves precedence. The
    // "(none)" rows prove that skipped archives contribute nothing.
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"ui.txt", "ui"},
        {"who.txt", "vexapaks"},
        {"a_only.txt", "a"},
        {"b_only.txt", "b"},
        {"fx_other_case.txt", "mounted"},
        {"fx_copy.txt", "(none)"},
        {"noext.txt", "(none)"},
        {"inner.txt", "(none)"},
        {"builtin_copy.txt", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, Read(ctx, c.name)) << c.name;

    // Within one folder the listing order decides: A.ZIP before b.zix.
    KxContext zipsOnly("Gemvane", false);
    // The result counts the archives mounted from this one folder: A.ZIP, b.zix and
    // BREVLIN_FX.ZIX. With vexapaks out of play, who.txt now comes from A.ZIP.
    EXPECT_EQ(3, zipsOnly.MountFolderArchives(zips.c_str()));
    EXPECT_EQ("A.ZIP", Read(zipsOnly, "who.txt"));
    // A folder that does not exist yields zero mounts, not an error.
    EXPECT_EQ(0, zipsOnly.MountFolder(KxFile(&zipsOnly, (m_root / "missing").c_str())));
}

// The flag decides whether missing folders are created. With true, vexapaks, paks and zips appear
// along with their parents, while ui is left absent; with false not even the base folder is made.
TEST_F(ContextTest, FolderCreationMakesTheLastThreeFoldersOnly)
{
    const fs::path base = m_root / "fresh";
    {
        KxContext ctx("Gemvane", false);
        ctx.MountContentFolders(base.c_str(), false);
        EXPECT_FALSE(fs::exists(base));
        EXPECT_EQ(0, ctx.GetFileSystem()->GetMountCount());
    }
    KxContext ctx("Gemvane", false);
    ctx.MountContentFolders(base.c_str(), true);
    EXPECT_FALSE(fs::exists(base / "quenvar/brevlin/ui"));
    for (const char* name : {"vexapaks", "paks", "zips"})
        EXPECT_TRUE(fs::is_directory(base / "quenvar/brevlin" / name)) << name;
    EXPECT_EQ(0, ctx.GetFileSystem()->GetMountCount());
}

TEST_F(ContextTest, MixerOrderMountsSharedContentBeforeTheUsers)
{
    const fs::path common = m_root / "common";
    const fs::path docs = m_root / "Documents";
    WriteZip(common / "quenvar/brevlin/zips/shared.zip", {{"who.txt", "shared"}});
    WriteZip(common / "quenvar/brevlin/ui/ui.zip", {{"ui.txt", "shared ui"}});
    WriteZip(docs / "quenvar/brevlin/ui/mine.zip", {{"who.txt", "user"}, {"mine.txt", "mine"}});

    KxContext ctx("Gemvane", false);
    KxMountMixerContentFolders(&ctx, common.c_str(), docs.c_str());
    EXPECT_EQ(3, ctx.GetFileSystem()->GetMountCount());
    EXPECT_EQ("shared", Read(ctx, "who.txt"));
    EXPECT_EQ("shared ui", Read(ctx, "ui.txt"));
    EXPECT_EQ("mine", Read(ctx, "mine.txt"));
    EXPECT_FALSE(fs::exists(docs / "quenvar/brevlin/zips"));  // no folders created for the user
    EXPECT_FALSE(fs::exists(common / "quenvar/brevlin/paks"));
}

TEST(KxContext, MidiClockAdvancesAndTakesDueEvents)
{
    KxContext ctx("Gemvane", false);
    EXPECT_EQ(0, ctx.GetMidiTime());
    EXPECT_FALSE(ctx.IsMidiQueueEnabled());
    ctx.GetMidiQueue().AddShortEvent(100000, 0x90, 60, 100, 3);
    ctx.GetMidiQueue().AddShortEvent(500000, 0x80, 60, 0, 3);
    ctx.GetMidiQueue().AddShortEvent(441000, 0x90, 62, 100, 3);

    // Two steps of 441000 bring the clock to 882000 and leave 441000 as the previous time. All
    // three events are due by then, but a disabled queue hands none over.
    ctx.AdvanceMidiTime(441000);
    ctx.AdvanceMidiTime(441000);
    EXPECT_EQ(882000, ctx.GetMidiTime());
    EXPECT_EQ(441000, ctx.GetPreviousMidiTime());
    EXPECT_EQ(nullptr, ctx.GetTakenEvents());
    EXPECT_EQ(3, ctx.GetMidiQueue().GetCount());  // disabled: the queue keeps its events

    KxContext live("Gemvane", false);
    live.EnableMidiQueue(true);
    // The events are added out of time order, yet the taken chain must come out sorted: 100000,
    // then 441000. The event at 441001 is one unit past the clock and stays queued.
    live.GetMidiQueue().AddShortEvent(441000, 0x90, 62, 100, 3);
    live.GetMidiQueue().AddShortEvent(100000, 0x90, 60, 100, 3);
    live.GetMidiQueue().AddShortEvent(441001, 0x80, 60, 0, 3);
    live.AdvanceMidiTime(441000);
    // The chain belongs to the context and lasts until the next advance, so this pointer must not
    // be used after that call.
    kx_midi_event* taken = live.GetTakenEvents();
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(100000, taken->time);
    ASSERT_NE(nullptr, taken->next);
    EXPECT_EQ(441000, taken->next->time);  // not after the clock: due
    EXPECT_EQ(nullptr, taken->next->next);
    EXPECT_EQ(1, live.GetMidiQueue().GetCount());
    live.AdvanceMidiTime(0);  // frees the earlier chain; nothing new is due
    EXPECT_EQ(nullptr, live.GetTakenEvents());
    // One more unit brings the clock to 441001, which is just enough to make the remaining event
    // due.
    live.AdvanceMidiTime(1);
    ASSERT_NE(nullptr, live.GetTakenEvents());  // left for the destructor to delete
}

// Names are unique and case-sensitive. A second block under a taken name is refused and the first
// keeps its data; a null name is refused as well.
TEST(KxContext, NamedDataRegistry)
{
    KxContext ctx("Gemvane", false);
    int skin = 0, other = 0;
    KxNda* first = ctx.AddNda("skinclass", &skin, 1);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, ctx.AddNda("skinclass", &other, 1));
    EXPECT_EQ(&skin, ctx.FindNdaData("skinclass"));
    EXPECT_EQ(nullptr, ctx.FindNda("SkinClass"));  // exact names
    EXPECT_EQ(nullptr, ctx.FindNdaData("missing"));
    EXPECT_EQ(nullptr, ctx.AddNda(nullptr, &skin, 1));
    // The reference released here is the one that came with AddNda. The pointer is dead
    // afterwards, and the name is free to be registered again with other data.
    first->Release();  // the last reference unregisters and deletes it
    EXPECT_EQ(nullptr, ctx.FindNda("skinclass"));
    ASSERT_NE(nullptr, ctx.AddNda("skinclass", &other, 1));
    ASSERT_NE(nullptr, ctx.AddNda("AOM", &other, 120));
    // The destructor deletes both blocks still registered.
}

TEST_F(ContextTest, CachedFilesAreSharedByNameWithoutRegardToCase)
{
    WriteText(m_root / "Documents/cached.bin", "12345");
    KxContext ctx("Gemvane", false);
    KxCachedFile* f = ctx.AddCachedFile("cached.bin");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(5, f->GetSize());
    EXPECT_EQ(0, std::memcmp("12345", f->GetData(), 5));
    // A name differing only in case is the same file, so adding it again returns null. To share a
    // file, a second user has to find it and take a reference.
    EXPECT_EQ(nullptr, ctx.AddCachedFile("CACHED.BIN"));
    KxCachedFile* again = ctx.FindCachedFile("Cached.Bin");
    ASSERT_EQ(f, again);
    // Finding a file adds no reference of its own. The count is 1 after the add and 2 after this
    // call, so the two releases below bring it to zero and unregister the file.
    again->AddRef();
    f->Release();
    EXPECT_EQ(f, ctx.FindCachedFile("cached.bin"));
    again->Release();
    EXPECT_EQ(nullptr, ctx.FindCachedFile("cached.bin"));
    // A failed load must leave no entry behind, which the look-up that follows confirms.
    EXPECT_EQ(nullptr, ctx.AddCachedFile("no such file"));
    EXPECT_EQ(nullptr, ctx.FindCachedFile("no such file"));
    ASSERT_NE(nullptr, ctx.AddCachedFile("cached.bin"));  // deleted with the context
}

TEST(KxContext, SlotsNamesAndIdentity)
{
    KxContext ctx("Gemvane", false);
    EXPECT_STREQ("Gemvane", ctx.GetProductName().GetText());
    EXPECT_EQ(nullptr, ctx.GetTempoSync());
    EXPECT_EQ(nullptr, ctx.GetSkin());
    EXPECT_EQ(nullptr, ctx.GetSoundContext());
    // Any non-null address would do: the test stores it and compares it, and never uses it as a
    // KxTempoSync.
    auto* fake = reinterpret_cast<KxTempoSync*>(&ctx);
    ctx.SetTempoSync(fake);
    EXPECT_EQ(fake, ctx.GetTempoSync());
    ctx.SetTempoSync(nullptr);
    EXPECT_EQ(nullptr, ctx.GetTempoSync());
    EXPECT_EQ(&ctx, KxFileSystem::ForContext(&ctx)->GetContext());

    ctx.SetErrorText("File contains zero files!\n");
    EXPECT_STREQ("File contains zero files!\n", ctx.GetErrorText().GetText());

    // With empty device lists the names fall back to "Wave Out" and "Wave In". These then count as
    // chosen, so a later list replaces the available names but not the current one.
    ctx.SetAudioDeviceNames(KxStringArray(), KxStringArray());
    EXPECT_STREQ("Wave Out", ctx.GetOutputDeviceName().GetText());
    EXPECT_STREQ("Wave In", ctx.GetInputDeviceName().GetText());
    KxStringArray outs;
    outs.Append(KxString("USB"));
    outs.Append(KxString("HDMI"));
    ctx.SetAudioDeviceNames(outs, KxStringArray());
    EXPECT_STREQ("Wave Out", ctx.GetOutputDeviceName().GetText());  // a chosen name stays
    EXPECT_EQ(2, ctx.GetOutputDeviceNames().GetCount());

    // No name is set yet in this context, so the first entry of the list is taken.
    KxContext fresh("Gemvane", false);
    fresh.SetAudioDeviceNames(outs, KxStringArray());
    EXPECT_STREQ("USB", fresh.GetOutputDeviceName().GetText());
}

// The stamp is zero-padded so that its width never varies: 8 date digits, an underscore at index 8
// and 6 time digits make 15 characters. The call without date parts is checked for that shape
// alone.
TEST(KxDateStamp, Format)
{
    KxString s;
    KxDateStamp(s, 2027, 3, 5, 9, 7, 3);
    EXPECT_STREQ("20270305_090703", s.GetText());
    KxDateStamp(s, 2026, 12, 13, 6, 20, 0);
    EXPECT_STREQ("20261213_062000", s.GetText());
    KxDateStamp(s);
    ASSERT_EQ(15, s.GetLength());
    EXPECT_EQ('_', s.GetText()[8]);
}

// LC_ALL beats LC_MESSAGES, which beats LANG. "C" counts as a set value meaning English, so in
// LC_ALL it hides the French and German settings below it. The result is not always the locale's
// own code: ja gives "jp" and zh gives "ch".
TEST_F(ContextTest, LocaleLanguageFromTheEnvironmentIsCachedPerContext)
{
    const struct
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* want;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, "ja_JP.UTF-8", "jp"},
        {nullptr, nullptr, "zh_CN.UTF-8", "ch"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},
        {"it_IT.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "it"},
        {"C", "fr_FR.UTF-8", "de_DE.UTF-8", "en"},
    };
    for (const auto& c : cases)
    {
        m_env.Set("LC_ALL", c.lcAll);
        m_env.Set("LC_MESSAGES", c.lcMessages);
        m_env.Set("LANG", c.lang);
        KxContext ctx("Gemvane", false);
        EXPECT_STREQ(c.want, KxGetLocaleLanguage(&ctx)) << (c.lang ? c.lang : "(unset)");
        // LC_ALL has the highest precedence, so a second evaluation of the environment would see
        // Portuguese. Getting the old answer proves the cache; the next round overwrites the
        // variable before building its context.
        m_env.Set("LC_ALL", "pt_BR.UTF-8");
        EXPECT_STREQ(c.want, KxGetLocaleLanguage(&ctx)) << "cached";
    }
}

// The catalogue finds its language variant through the one look-up it reads
// with: beside the catalogue in the documents folder, or in an archive.
TEST_F(ContextTest, CatalogueVariantsOnDiskAndInArchives)
{
    const std::string base = "<resources><string name=\"t\">base</string></resources>";
    const std::string de = "<resources><string name=\"t\">deutsch</string></resources>";
    const fs::path docs = m_root / "Documents";
    // The variant's name is the catalogue's with a hyphen and the language put before the
    // extension: ui/strings.xml and "de" give ui/strings-de.xml. If that is not found the base
    // text is used, as in the French row, where only a German variant exists.
    const struct
    {
        const char* name;
        const char* language;
        bool baseOnDisk, variantOnDisk, variantInArchive, baseInArchive;
        const char* want;
        int32_t status;
    } cases[] = {
        {"variant on disk", "de_DE.UTF-8", true, true, false, false, "deutsch", 0},
        {"variant in archive", "de_DE.UTF-8", true, false, true, false, "deutsch", 0},
        {"both in archive", "de_DE.UTF-8", false, false, true, true, "deutsch", 0},
        {"no variant", "de_DE.UTF-8", true, false, false, false, "base", 0},
        {"other language", "fr_FR.UTF-8", true, true, true, false, "base", 0},
        {"nothing there", "de_DE.UTF-8", false, false, false, false, "", -1},
    };
    for (const auto& c : cases)
    {
        // The documents folder is emptied for each row, otherwise a catalogue or archive from the
        // previous row could satisfy this one.
        fs::remove_all(docs);
        fs::create_directories(docs);
        m_env.Set("LANG", c.language);
        if (c.baseOnDisk)
            WriteText(docs / "ui/strings.xml", base);
        if (c.variantOnDisk)
            WriteText(docs / "ui/strings-de.xml", de);
        std::vector<std::pair<std::string, std::string>> members;
        if (c.variantInArchive)
            members.push_back({"ui/strings-de.xml", de});
        if (c.baseInArchive)
            members.push_back({"ui/strings.xml", base});
        if (!members.empty())
            WriteZip(docs / "quenvar/brevlin/zips/text.zip", members);

        // The context is built after the language is set, since it caches the language, and the
        // archive must already be on disk when the folders are scanned.
        KxContext ctx("Gemvane", false);
        ctx.MountContentFolders(docs.c_str(), false);
        StringResource r("ui/strings.xml", &ctx);
        // This holds even in the row where no file exists, so the kind of catalogue does not
        // depend on a successful read.
        EXPECT_TRUE(r.IsXml()) << c.name;
        EXPECT_EQ(c.status, r.GetStatus()) << c.name;
        EXPECT_STREQ(c.want, r.Lookup("t")) << c.name;
    }
}

TEST_F(ContextTest, CompiledCatalogueReadThroughTheContext)
{
    // One file holds a block per language. The region is dropped when choosing, so de_AT reads the
    // "de" block, and a language without a block falls back to "en". Entries are numbered and
    // looked up by the number as text.
    WriteText(m_root / "Documents/text/messages.asm",
              "* catalogue\nCATALOG_START \"de\"\nCATALOG_STRING 1, \"Datei\"\nCATALOG_END \"Unknown\"\n"
              "CATALOG_START \"en\"\nCATALOG_STRING 1, \"File\"\nCATALOG_END \"Unknown\"\n");
    // An empty file is treated like a missing one: status -1 and empty text for a numbered
    // look-up.
    WriteText(m_root / "Documents/text/empty.asm", "");
    const struct
    {
        const char* lang;
        const char* name;
        int32_t status;
        const char* want;
    } cases[] = {
        {"de_AT.UTF-8", "text/messages", 0, "Datei"},     // ".asm" is added
        {"en_US.UTF-8", "text/messages.asm", 0, "File"},
        {"ja_JP.UTF-8", "text/messages.asm", 0, "File"},  // English fallback
        {"de_DE.UTF-8", "text/missing.asm", -1, ""},
        {"de_DE.UTF-8", "text/empty.asm", -1, ""},
    };
    for (const auto& c : cases)
    {
        m_env.Set("LANG", c.lang);
        KxContext ctx("Gemvane", false);
        StringResource r(c.name, &ctx);
        EXPECT_FALSE(r.IsXml());
        EXPECT_EQ(c.status, r.GetStatus()) << c.lang << " " << c.name;
        EXPECT_STREQ(c.want, r.Lookup("1")) << c.lang << " " << c.name;
        // A key in square brackets comes back unchanged, even in the rows whose catalogue failed
        // to load.
        EXPECT_STREQ("[literal]", r.Lookup("[literal]"));
    }
    // A null name with a null context must end in a failed status, not a crash.
    StringResource none(nullptr, nullptr);
    EXPECT_EQ(-1, none.GetStatus());
}

}  // namespace kx_context_test
