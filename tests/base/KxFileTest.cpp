/*
 * Checks path text handling, documents-relative names, disk operations, the locale cache, JUCE
 * string conversion and the joining of relative names under a root. Most cases sit in tables that
 * build a fresh object for each row, because many of the operations edit their object in place. A
 * null context is enough for nearly all of them, since they work on text or directly on the disk.
 * Tests that depend on the documents folder use a fixture that moves HOME into a temporary folder.
 */
#include "base/KxFile.h"
#include "base/KxJuceString.h"
#include "base/KxSafePath.h"
#include "base/KxSystem.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

class KxContext;

TEST(KxPath, AbsolutePaths)
{
    struct Case { const char* path; bool absolute; };
    // A path is absolute if it starts with either separator, or with a drive letter, a colon and a
    // separator. "D:" and "D:a" lack that separator and count as relative.
    const Case cases[] = {
        {"/a", true}, {"\\a", true}, {"D:/a", true}, {"D:\\a", true},
        {"D:", false}, {"D:a", false}, {"a/b", false}, {"", false}, {"./a", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.absolute, KxIsAbsolutePath(c.path));
        EXPECT_EQ(c.absolute, KxFile(nullptr, c.path).IsAbsolute());
    }
    EXPECT_FALSE(KxIsAbsolutePath(nullptr));
}

TEST(KxPath, TextOperations)
{
    enum Op { AppendComponent, AppendPath, DropTrailing, Normalise, Native };
    struct Case { Op op; const char* path; const char* arg; const char* want; };
    // The two appends differ on an empty argument: AppendComponent leaves "a" alone, AppendPath
    // gives "a/". Neither adds a separator when the argument brings its own. DropTrailing removes
    // a single separator, so "a//" becomes "a/". Normalise turns backslashes into slashes and
    // drops one leading separator, and a non-null argument replaces the object's own path first.
    const Case cases[] = {
        {AppendComponent, "a", "", "a"},
        {AppendComponent, "a", "b", "a/b"},
        {AppendComponent, "a", "/b", "a/b"},
        {AppendComponent, "a", "\\b", "a\\b"},
        {AppendPath, "a", "", "a/"},
        {AppendPath, "a", "b", "a/b"},
        {AppendPath, "a", "/b", "a/b"},
        {DropTrailing, "a/", nullptr, "a"},
        {DropTrailing, "a\\", nullptr, "a"},
        {DropTrailing, "a//", nullptr, "a/"},
        {DropTrailing, "", nullptr, ""},
        {Normalise, "\\dir\\sub\\x.txt", nullptr, "dir/sub/x.txt"},
        {Normalise, "//x", nullptr, "/x"},
        {Normalise, "ignored", "/given\\name", "given/name"},
        {Native, "a\\b/c\\d", nullptr, "a/b/c/d"},
    };
    for (const Case& c : cases)
    {
        // The operation prints as its enum number, so "3" in a failure message means Normalise.
        SCOPED_TRACE(::testing::Message() << c.op << " " << c.path);
        KxFile f(nullptr, c.path);
        switch (c.op)
        {
        case AppendComponent: f.AppendComponent(c.arg); break;
        case AppendPath: f.AppendPath(c.arg); break;
        case DropTrailing: f.DropTrailingSeparator(); break;
        case Normalise: f.Normalise(c.arg); break;
        case Native: f.ToNativeSeparators(); break;
        }
        EXPECT_STREQ(c.want, f.GetText());
    }
}

TEST(KxPath, DerivedNames)
{
    struct Case { const char* path; const char* parent; const char* file; const char* name; const char* ext; };
    // The parent comes back with forward slashes whatever the input used. The extension starts at
    // the last dot of the file name, so "a.b.mid" splits into "a.b" and "mid", and the dot in the
    // folder "dir.x" is ignored. A trailing slash leaves the file name empty.
    const Case cases[] = {
        {"x.txt", "", "x.txt", "x", "txt"},
        {"D:/a/b.txt", "D:/a", "b.txt", "b", "txt"},
        {"D:\\a\\b.txt", "D:/a", "b.txt", "b", "txt"},
        {"dir/a.b.mid", "dir", "a.b.mid", "a.b", "mid"},
        {"dir.x/noext", "dir.x", "noext", "noext", ""},
        {"/top", "", "top", "top", ""},
        {"folder/", "folder", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        KxFile f(nullptr, c.path);
        EXPECT_STREQ(c.parent, f.GetParent().GetText());
        EXPECT_STREQ(c.file, f.GetFileName().GetText());
        // Both outputs start with old text, so a split that skipped an empty name or extension
        // would be caught.
        KxString name("stale"), ext("stale");
        f.SplitExtension(name, ext);
        EXPECT_STREQ(c.name, name.GetText());
        EXPECT_STREQ(c.ext, ext.GetText());
    }
    // Case is ignored, but a trailing separator still makes two paths differ.
    EXPECT_TRUE(KxFile(nullptr, "A/b.TXT").SamePath(KxFile(nullptr, "a/B.txt")));
    EXPECT_FALSE(KxFile(nullptr, "a/b").SamePath(KxFile(nullptr, "a/b/")));
}

TEST(KxFileObject, InitAndCopies)
{
    int standIn = 0;
    auto* ctx = reinterpret_cast<KxContext*>(&standIn);
    KxFile f(ctx, "p");
    EXPECT_EQ(-999, f.GetState());
    // The object is given its own path, and the text must survive that.
    EXPECT_TRUE(f.Init(f.GetPath()));
    EXPECT_EQ(1, f.GetState());
    EXPECT_STREQ("p", f.GetText());
    KxFile copy(f);
    // A copy takes the path and the context but not the state: it is back at -999 although the
    // source is at 1.
    EXPECT_EQ(-999, copy.GetState());
    EXPECT_EQ(ctx, copy.GetContext());
    // This constructor takes just the path from the other object; the context is the one passed
    // in.
    KxFile other(nullptr, copy);
    EXPECT_EQ(nullptr, other.GetContext());
    EXPECT_STREQ("p", other.GetText());
    other = f;
    EXPECT_EQ(ctx, other.GetContext());
    other.SetPath(nullptr);
    EXPECT_TRUE(other.IsEmpty());
}

namespace
{
// Redirects the folders that documents and settings paths derive from. The Documents folder is not
// created here, so the tests can see which calls create it.
class DocumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.Set("HOME", m_tmp.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", nullptr);
        m_docs = m_tmp / "Documents";
    }
    TempFolder m_tmp;
    ScopedEnv m_env;
    std::string m_docs;
};
} // namespace

TEST_F(DocumentsTest, DocumentsRelativeForms)
{
    EXPECT_EQ(m_docs, KxGetDocumentsFolder(nullptr).GetText());
    // With XDG_CONFIG_HOME given as null, the settings folder falls back to .config under HOME.
    EXPECT_EQ(m_tmp / ".config", KxGetAppDataFolder(nullptr).GetText());

    struct Case { const char* name; bool keepAbsolute; std::string want; };
    // Without keepAbsolute, even a name with a leading slash goes below the documents folder. With
    // it, absolute names pass unchanged while relative ones are still joined. An empty name gives
    // the folder itself, with no trailing slash.
    const Case cases[] = {
        {"a\\b.txt", false, m_docs + "/a/b.txt"},
        {"/a.txt", false, m_docs + "/a.txt"},
        {"/abs/a.txt", true, "/abs/a.txt"},
        {"rel.txt", true, m_docs + "/rel.txt"},
        {"", false, m_docs},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, KxFile::InDocuments(nullptr, c.name, c.keepAbsolute).GetText());
    }

    EXPECT_STREQ("sub/x.txt", KxFile(nullptr, (m_docs + "/sub/x.txt").c_str()).MakeRelativeToDocuments(nullptr).GetText());
    EXPECT_STREQ("sub/x.txt", KxFile(nullptr, (m_docs + "\\sub\\x.txt").c_str()).MakeRelativeToDocuments(nullptr).GetText());
    // A path outside the documents folder comes back as it was.
    EXPECT_STREQ("/other/x.txt", KxFile(nullptr, "/other/x.txt").MakeRelativeToDocuments(nullptr).GetText());
    // A sibling folder whose name starts with the documents folder's is not inside it.
    EXPECT_STREQ((m_docs + "2/x.txt").c_str(),
                 KxFile(nullptr, (m_docs + "2/x.txt").c_str()).MakeRelativeToDocuments(nullptr).GetText());
    // The folder's own path also stays whole and does not become empty.
    EXPECT_STREQ(m_docs.c_str(), KxFile(nullptr, m_docs.c_str()).MakeRelativeToDocuments(nullptr).GetText());
}

TEST_F(DocumentsTest, MakeDocumentsPathCreatesTheHoldingFolder)
{
    KxString p = KxMakeDocumentsPath(nullptr, "quenvar\\mixes/new.mix");
    EXPECT_EQ(m_docs + "/quenvar/mixes/new.mix", p.GetText());
    // Both missing levels were created, but the file itself was not.
    EXPECT_TRUE(KxFile(nullptr, (m_docs + "/quenvar/mixes").c_str()).IsFolder());
    EXPECT_FALSE(KxFile(nullptr, p).Exists());
    EXPECT_STREQ("/abs/x", KxMakeDocumentsPath(nullptr, "/abs/x").GetText());
    std::string inside = m_docs + "/already.txt";
    // A path already inside the documents folder must not get the prefix a second time.
    EXPECT_EQ(inside, KxMakeDocumentsPath(nullptr, inside.c_str()).GetText());
}

TEST_F(DocumentsTest, DiskQueriesCreateDeleteRename)
{
    KxFile folder(nullptr, (m_tmp / "x\\y").c_str());
    // The kinds seen in this test are 0 for nothing there, 0x4000 for a folder and 1 for a file.
    EXPECT_EQ(0, folder.GetKind());
    EXPECT_FALSE(folder.Exists());
    // Creates x and y in one call, and takes the backslash as a separator.
    EXPECT_EQ(0, folder.CreateFolder());
    EXPECT_EQ(0x4000, folder.GetKind());
    EXPECT_TRUE(folder.IsFolder());
    std::string file = m_tmp.Write("x/y/f.txt", "f");
    KxFile f(nullptr, file.c_str());
    EXPECT_EQ(1, f.GetKind());
    EXPECT_FALSE(f.IsFolder());
    EXPECT_EQ(0, KxCreateFolder(nullptr, file.c_str()));  // a file of that name: 0, nothing made
    EXPECT_EQ(1, f.GetKind());
    EXPECT_FALSE(folder.Delete());  // not empty

    std::string other = m_tmp.Write("x/y/g.txt", "g");
    // Renaming must not replace an existing file, as the plain POSIX rename would. The content
    // check confirms that the target survived.
    EXPECT_EQ(-1, KxRenameFile(nullptr, file.c_str(), other.c_str()));
    EXPECT_EQ("g", ReadWhole(other));
    EXPECT_EQ(0, KxRenameFile(nullptr, file.c_str(), (m_tmp / "x\\moved.txt").c_str()));
    EXPECT_EQ("f", ReadWhole(m_tmp / "x/moved.txt"));
    EXPECT_TRUE(KxFile(nullptr, other.c_str()).Delete());
    // Works now because f.txt was moved out and g.txt deleted; a folder has to be empty before it
    // can go.
    EXPECT_TRUE(folder.Delete());
    EXPECT_EQ(-1, KxDeletePath(nullptr, folder.GetText()));
}

TEST(KxLocaleCache, FilledOnceThenKept)
{
    ScopedEnv env;
    env.Set("LC_ALL", "de_DE.UTF-8");
    // A zeroed buffer counts as not yet filled. After the first call the buffer decides the
    // answer, so the later change of LC_ALL has no effect on it.
    char cache[20] = {};
    EXPECT_STREQ("de", KxGetLocaleLanguageCached(cache));
    env.Set("LC_ALL", "ja_JP.UTF-8");
    EXPECT_STREQ("de", KxGetLocaleLanguageCached(cache));
    char fresh[20] = {};
    // Japanese is reported as "jp", not as the "ja" of the locale name.
    EXPECT_STREQ("jp", KxGetLocaleLanguageCached(fresh));
}

TEST(KxJuceString, RoundTripsUtf8)
{
    const char* text = "Gr\xC3\xBC\xC3\x9F\xE2\x82\xAC \xF0\x9F\x8E\xB5";
    juce::String j = KxToJuceString(KxString(text));
    // The text has 14 bytes but 7 characters, as its characters take from one to four bytes each.
    // A conversion that treated bytes as characters would give 14.
    EXPECT_EQ(7, j.length());
    EXPECT_STREQ(text, KxFromJuceString(j).GetText());
    EXPECT_STREQ("", KxFromJuceString(juce::String()).GetText());
}

TEST(KxSafePath, RelativeNamesFromOutsideData)
{
    struct Case { const char* name; bool safe; const char* joined; };
    // A ".." is refused as a whole component, even where the path would stay inside the root as in
    // "a/../b", but "a..b" is an ordinary name. Single dots and doubled separators are dropped in
    // the join, and a name with nothing left after that is refused. A colon is refused wherever it
    // stands in these cases.
    const Case cases[] = {
        {"a.txt", true, "/root/a.txt"},
        {"dir/sub/a.txt", true, "/root/dir/sub/a.txt"},
        {"dir\\sub\\a.txt", true, "/root/dir/sub/a.txt"},
        {"./a//b/.", true, "/root/a/b"},
        {"a..b/c..", true, "/root/a..b/c.."},
        {"..", false, nullptr},
        {"../a", false, nullptr},
        {"a/../b", false, nullptr},
        {"a\\..\\..\\b", false, nullptr},
        {"a/..", false, nullptr},
        {"/etc/passwd", false, nullptr},
        {"\\a", false, nullptr},
        {"C:/x", false, nullptr},
        {"C:x", false, nullptr},
        {"\\\\?\\C:\\x", false, nullptr},
        {"a:stream", false, nullptr},
        {"a\nb", false, nullptr},
        {"", false, nullptr},
        {".", false, nullptr},
        {"./", false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.safe, KxIsSafeRelativeName(c.name));
        // On refusal the output must keep its old value, which this text makes visible.
        KxString out("untouched");
        EXPECT_EQ(c.safe, KxResolveUnderRoot("/root/", c.name, out));
        EXPECT_STREQ(c.safe ? c.joined : "untouched", out.GetText());
    }
    EXPECT_FALSE(KxIsSafeRelativeName(nullptr));
    EXPECT_FALSE(KxIsSafeRelativeName(std::string(300, 'a').c_str()));
    KxString out;
    // An empty root must not add a leading slash, since that would turn the relative name into an
    // absolute one.
    EXPECT_TRUE(KxResolveUnderRoot("", "a/b", out));
    EXPECT_STREQ("a/b", out.GetText());
}
