// The recent-files list: its file form, the reader over damaged files, the
// bounds, adding and the save that never leaves half a file.
#include "sound/MruList.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "sound/VosSoundLimits.h"
#include "tests/common/TempFolder.h"

namespace
{
// A missing file reads as empty text, so a comparison with the expected text fails rather than the
// read.
std::string MruFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own home, config and documents folders and a context started in them, so the
// user's real list is never touched.
class MruListTest : public ::testing::Test
{
protected:
    MruListTest()
    {
        env.Set("HOME", tmp.Path().c_str());
        env.Set("XDG_CONFIG_HOME", (tmp / "config").c_str());
        env.Set("XDG_DOCUMENTS_DIR", (tmp / "docs").c_str());
        // The environment has to be set before this call, because Init already reads the list from
        // the documents folder.
        sound.Init(&app);
        list = sound.GetRecentFiles();
    }
    std::string File() const { return tmp / "docs/quenvar/sylbrin/mru.xml"; }
    std::vector<std::string> Entries() const { return list->GetEntries(); }

    // Members are destroyed from the bottom up, so the folder and the environment outlast the
    // contexts that use them.
    TempFolder tmp;
    ScopedEnv env;
    KxContext app{"Gemvane", false};
    VosContext sound;
    // Borrowed from sound, so the tests do not delete it.
    MruList* list = nullptr;
};

TEST_F(MruListTest, StartsEmptyWithoutAFileAndSavesTheBareList)
{
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(File(), list->GetFilePath());
    list->Save();  // the folders are made on the way
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<mrulist>\n</mrulist>\n", MruFileText(File()));
}

TEST_F(MruListTest, SavesAtMostTwentyEntriesInOrder)
{
    // Added from 24 down to 0, so f0 ends up in front and the saved twenty are f0 to f19.
    for (int i = 24; i >= 0; --i) ASSERT_TRUE(list->AddToFront(("f" + std::to_string(i) + ".dls").c_str()));
    ASSERT_EQ(25, list->GetCount());
    list->Save();
    std::string expected = "<?xml version=\"1.0\"?>\n<mrulist>\n";
    for (int i = 0; i < 20; ++i) expected += "  <mru path=\"f" + std::to_string(i) + ".dls\"></mru>\n";
    expected += "</mrulist>\n";
    EXPECT_EQ(expected, MruFileText(File()));
    EXPECT_EQ(25, list->GetCount());  // the rest stays in memory

    // A second list on the same relative path sees only what reached the file, not what the first
    // one holds in memory.
    MruList again(&sound, "quenvar/sylbrin/mru.xml");
    ASSERT_TRUE(again.Load());
    const std::vector<std::string> all = Entries();
    const std::vector<std::string> first20(all.begin(), all.begin() + 20);
    EXPECT_EQ(first20, again.GetEntries());
}

TEST_F(MruListTest, EscapesWhatXmlReservesAndReadsItBack)
{
    ASSERT_TRUE(list->AddToFront("a&b"));
    ASSERT_TRUE(list->AddToFront("q\"<x>\"/it's"));
    list->Save();
    const std::string text = MruFileText(File());
    EXPECT_NE(std::string::npos, text.find("  <mru path=\"a&amp;b\"></mru>\n"));
    // The apostrophe stays as it is, since the attribute is enclosed in double quotes.
    EXPECT_NE(std::string::npos, text.find("path=\"q&quot;&lt;x&gt;&quot;/it's\""));
    MruList again(&sound, "quenvar/sylbrin/mru.xml");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(Entries(), again.GetEntries());
    // Spelled out as well, because comparing the two lists alone would miss a change made to both.
    EXPECT_EQ((std::vector<std::string>{"q\"<x>\"/it's", "a&b"}), again.GetEntries());
}

TEST_F(MruListTest, AddPutsFirstWithoutDuplicatesAndBoundsTheList)
{
    list->AddToFront("a");
    list->AddToFront("b");
    list->AddToFront("c");
    // The list is c, b, a at this point; a moves to the front instead of appearing twice.
    list->AddToFront("a");
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), Entries());
    EXPECT_FALSE(list->AddToFront(""));
    EXPECT_FALSE(list->AddToFront(nullptr));
    EXPECT_FALSE(list->AddToFront("line\nbreak"));
    // The limit itself is allowed: one byte more is refused, exactly kMruMaxPathBytes is taken.
    EXPECT_FALSE(list->AddToFront(std::string(kMruMaxPathBytes + 1, 'p').c_str()));
    EXPECT_TRUE(list->AddToFront(std::string(kMruMaxPathBytes, 'p').c_str()));
    // Ten more than fit. The names count from 0, so the newest is n followed by kMruMaxEntries +
    // 9, and the oldest entries drop off the end.
    for (int i = 0; i < kMruMaxEntries + 10; ++i) list->AddToFront(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(kMruMaxEntries, list->GetCount());
    EXPECT_STREQ(("n" + std::to_string(kMruMaxEntries + 9)).c_str(), list->GetEntry(0));
    // Valid positions run from 0 to kMruMaxEntries - 1; outside them GetEntry gives null and
    // Remove false.
    EXPECT_EQ(nullptr, list->GetEntry(kMruMaxEntries));
    EXPECT_EQ(nullptr, list->GetEntry(-1));
    EXPECT_FALSE(list->Remove(kMruMaxEntries));
    EXPECT_TRUE(list->Remove(0));
    EXPECT_EQ(kMruMaxEntries - 1, list->GetCount());
}

// Damaged and hostile texts: what can be read is taken, the rest skipped.
TEST_F(MruListTest, ReaderSkipsWhatItCannotRead)
{
    const std::string longPath(kMruMaxPathBytes + 1, 'x');
    std::string many = "<mrulist>";
    for (int i = 0; i < 50; ++i) many += "<mru path=\"m" + std::to_string(i) + "\"/>";
    // A missing end tag is accepted, but entries need the root before them and are ignored after
    // its end. References that cannot be decoded stay as text, while &#10; decodes to a line break
    // and the entry is dropped. The last text gives its length, 27, because a plain string
    // constructor would stop at the zero byte inside it.
    const struct
    {
        std::string text;
        std::vector<std::string> entries;
    } cases[] = {
        {"", {}},
        {"<mru path=\"no root\"></mru>", {}},
        {"<mrulist><mru path=\"a\"></mru></mrulist>", {"a"}},
        {"<mrulist>\n<mru\tpath = 'single'/>\n</mrulist>", {"single"}},
        {"<mrulist><mru name=\"x\"></mru><mru path=\"b\"></mru>", {"b"}},
        {"<mrulist><mru path=\"open", {}},
        {"<mrulist><mru path=\"a\"></mru><mru path=\"a\"></mru>", {"a"}},
        {"<mrulist><mru path=\"\"></mru><mru path=\"&#10;\"></mru><mru path=\"&#0;x\"></mru>", {"&#0;x"}},
        {"<mrulist><mru path=\"&#x41;&#66;&unknown;&amp\"></mru>", {"AB&unknown;&amp"}},
        {"<mrulist><mru path=\"" + longPath + "\"></mru><mru path=\"ok\"></mru>", {"ok"}},
        {"<mrulist><mrux path=\"no\"></mrux><mru path=\"yes\"></mru></mrulist><mru path=\"after\"/>", {"yes"}},
        {std::string("<mrulist><mru path=\"n\0ul\"/>", 27), {}},
    };
    for (const auto& c : cases)
    {
        // The same list reads all the texts, so each case also shows that the entries of the one
        // before are replaced, even by nothing.
        list->ReadText(c.text.data(), c.text.size());
        EXPECT_EQ(c.entries, Entries()) << c.text;
    }
    // Fifty entries are offered and the reader keeps the first kMruSavedEntries; m19 at position
    // 19 shows they stay in file order.
    EXPECT_EQ(kMruSavedEntries, list->ReadText(many.data(), many.size()));
    EXPECT_STREQ("m19", list->GetEntry(19));
}

TEST_F(MruListTest, AFileOverTheCapOrNotARegularFileIsNotRead)
{
    std::string big = "<mrulist><mru path=\"big\"></mru>";
    // The entry itself is well formed, so the size is the only reason to refuse the file: the
    // padding alone fills the cap and the tags go over it.
    big += std::string(kMruMaxFileBytes, ' ');
    big += "</mrulist>";
    tmp.Write("docs/quenvar/sylbrin/mru.xml", big);
    EXPECT_FALSE(list->Load());
    EXPECT_EQ(0, list->GetCount());

    tmp.Write("docs/quenvar/sylbrin/mru.xml", "<mrulist><mru path=\"small\"></mru></mrulist>");
    // The same list loads again once the file is small, so a refused file leaves nothing behind
    // that blocks a later one.
    EXPECT_TRUE(list->Load());
    EXPECT_EQ((std::vector<std::string>{"small"}), Entries());

    // A folder in the file's place: nothing read, and a save leaves it alone.
    std::remove(File().c_str());
    // The file has to be removed first, since mkdir fails on a name that is taken.
    mkdir(File().c_str(), 0755);
    EXPECT_FALSE(list->Load());
    list->AddToFront("x");
    list->Save();
    struct stat st;
    ASSERT_EQ(0, stat(File().c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(MruListTest, AFailedSaveIsSilentAndKeepsTheOldFile)
{
    // The file is a link to another file: the writer refuses it (nothing is
    // reported) and both stay as they were.
    const std::string other = tmp.Write("docs/other.xml", "<mrulist><mru path=\"kept\"></mru></mrulist>");
    tmp.MakeFolder("docs/quenvar/sylbrin");
    ASSERT_EQ(0, symlink(other.c_str(), File().c_str()));
    // Reading follows the link, so "kept" comes from the other file; only writing refuses it.
    ASSERT_TRUE(list->Load());
    list->AddToFront("lost");
    list->Save();
    EXPECT_EQ("<mrulist><mru path=\"kept\"></mru></mrulist>", MruFileText(other));
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and miss a link replaced by a
    // regular file.
    ASSERT_EQ(0, lstat(File().c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The new entry stays in memory although it could not be saved.
    EXPECT_EQ((std::vector<std::string>{"lost", "kept"}), Entries());
    // A documents folder that cannot be made (a file in its place): silent too.
    std::remove(File().c_str());
    // Works only on an empty folder, which is why the link inside it goes first.
    std::remove((tmp / "docs/quenvar/sylbrin").c_str());
    tmp.Write("docs/quenvar/sylbrin", "a file");
    // Save reports nothing, so the check is that it returns and that the file in the way keeps its
    // text.
    list->Save();
    EXPECT_EQ("a file", MruFileText(tmp / "docs/quenvar/sylbrin"));
}

TEST_F(MruListTest, TheContextReadsTheUsersFileAtStart)
{
    tmp.Write("docs/quenvar/sylbrin/mru.xml",
              "<?xml version=\"1.0\"?>\n<mrulist>\n  <mru path=\"one.dls\"></mru>\n  <mru path=\"two.wav\"></mru>\n"
              "</mrulist>\n");
    // The fixture's own context was started before this file existed, so a second pair is needed
    // to see what Init reads.
    KxContext app2{"Gemvane", false};
    VosContext sound2;
    sound2.Init(&app2);
    ASSERT_NE(nullptr, sound2.GetRecentFiles());
    EXPECT_EQ((std::vector<std::string>{"one.dls", "two.wav"}), sound2.GetRecentFiles()->GetEntries());
}
}  // namespace
