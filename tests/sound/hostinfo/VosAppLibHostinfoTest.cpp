// Host information: virtual device paths, path identity, the defaults without
// a host description and what a description changes.
#include <gtest/gtest.h>

#include <string>

#include "base/KxContext.h"
#include "base/KxSystem.h"
#include "sound/hostinfo/VosAppLibHostinfo.h"
#include "tests/common/TempFolder.h"

namespace {

// These tests check how virtual device paths become host paths and which texts and numbers GetInfo
// answers with and without a description. The fixture points the home and configuration folders
// into a temporary folder, so the documents folder, and the description inside it, belong to the
// test alone. Describe has to run before Create, since the description is applied by the time
// Create returns. The environment member is declared after the folder and is therefore destroyed
// before it.
class Hostinfo : public testing::Test
{
protected:
    Hostinfo()
    {
        m_env.Set("HOME", m_tmp.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", (m_tmp / "config").c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", nullptr);
        m_tmp.MakeFolder("Documents");
    }
    // The description as a file of the documents layer of the file system.
    void Describe(const std::string& xml) { m_tmp.Write("Documents/quenvar/brevlin/hostinfo.xml", xml); }
    std::string Text(VosAppLibHostinfo* h, int32_t selector)
    {
        // The buffer starts with a marker, so an expected empty text proves that GetInfo wrote a
        // terminator and did not just leave the buffer alone.
        char out[kVosHostinfoTextBytes] = "untouched";
        EXPECT_EQ(0, h->GetInfo(selector, out));
        return out;
    }

    TempFolder m_tmp;
    ScopedEnv m_env;
};

TEST(HostinfoPaths, VirtualPathsToHostPaths)
{
    VosAppLibHostinfo* h = VosAppLibHostinfo::Create(nullptr, nullptr);
    ASSERT_NE(nullptr, h);
    struct Case { const char* in; const char* out; };
    // The device prefix is matched in any letter case, with or without a leading slash. Behind
    // "volume" the rest stays as it is, so "c:/music" gets no slash; the other forms come out with
    // exactly one leading slash, even for an empty path.
    const Case cases[] = {
        {"device/volume/c:/music/a.wav", "c:/music/a.wav"},
        {"device/hostfs/music/a.wav", "/music/a.wav"},
        {"/device/hostfsroot/x", "/x"},
        {"x/y", "/x/y"},
        {"DEVICE/Platfs/p/q", "/p/q"},
        {"device/z", "/z"},
        {"/", "/"},
        {"", "/"},
        {"//a", "/a"},
        {"/device/volume/D:", "D:"},
    };
    for (const Case& c : cases)
    {
        char out[256];
        h->ToHostPath(c.in, out, sizeof out);
        EXPECT_STREQ(c.out, out) << c.in;
    }
    // A short output buffer is filled and terminated, never overrun.
    char small[5];
    // Five bytes hold four characters and the terminator, so "/longer/path" becomes "/lon".
    h->ToHostPath("device/hostfs/longer/path", small, sizeof small);
    EXPECT_STREQ("/lon", small);
    h->Release();
}

TEST(HostinfoPaths, SamePath)
{
    VosAppLibHostinfo* h = VosAppLibHostinfo::Create(nullptr, nullptr);
    ASSERT_NE(nullptr, h);
    struct Case { const char* a; const char* b; int32_t same; };
    // Letter case does not count, and a drive path is the same through "volume" or "hostfs".
    // Comparing the results of ToHostPath would not be enough: "device/a" and "a" would both
    // become "/a", yet they count as different. Null equals the empty path.
    const Case cases[] = {
        {"/device/volume/C:/a", "device/hostfs/c:/A", 1},
        {"device/platfs/a", "a", 0},
        {"device/hostfsroot/x/y", "/X/Y", 1},
        {"device/a", "a", 0},
        {"a", "b", 0},
        {nullptr, "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, h->IsSamePath(c.a, c.b)) << (c.a ? c.a : "null") << " / " << c.b;
    h->Release();
}

TEST_F(Hostinfo, DefaultsWithoutADescription)
{
    KxContext app("Gemvane", false);
    VosAppLibHostinfo* h = VosAppLibHostinfo::Create(&app, nullptr);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(std::string(KxGetDocumentsFolder(&app).GetText()), Text(h, VOS_HOSTINFO_DOCUMENTS));
    EXPECT_EQ(m_tmp / "Documents", Text(h, VOS_HOSTINFO_DOCUMENTS));
    EXPECT_EQ("/brevlin", Text(h, VOS_HOSTINFO_APP_FOLDER));
    // Numeric selectors answer through the return value and need no buffer.
    EXPECT_EQ(0, h->GetInfo(VOS_HOSTINFO_DESCRIPTION_APPLIED, nullptr));
    EXPECT_EQ("", Text(h, VOS_HOSTINFO_DOCUMENTS_SHORT));
    EXPECT_EQ("", Text(h, VOS_HOSTINFO_PHOTOS));
    EXPECT_EQ(1, h->GetInfo(VOS_HOSTINFO_ONE, nullptr));
    EXPECT_EQ(0, h->GetInfo(VOS_HOSTINFO_HOST_KIND, nullptr));
    // Selectors without a meaning here answer 0 and not an error code.
    EXPECT_EQ(0, h->GetInfo(18, nullptr));
    EXPECT_EQ(0, h->GetInfo(1000, nullptr));
    EXPECT_EQ(-996, h->Reserved3());
    h->Release();
}

TEST_F(Hostinfo, DescriptionSetsTheFolders)
{
    Describe("<hostinfo debug=\"2\"><media documents=\"D:/Docs\" photos=\"D:/Docs/Pics\" music=\"/m\" "
             "sounds=\"/s\" ringtones=\"/r\" recordings=\"/rec\"></media></hostinfo>");
    KxContext app("Gemvane", false);
    VosAppLibHostinfoInit init;
    // The context may come in the init record, with null as the first argument, as well as
    // directly.
    init.context = &app;
    VosAppLibHostinfo* h = VosAppLibHostinfo::Create(nullptr, &init);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ("D:/Docs", Text(h, VOS_HOSTINFO_DOCUMENTS));
    EXPECT_EQ("D:/Docs", Text(h, VOS_HOSTINFO_DOCUMENTS_SHORT));
    EXPECT_EQ("D:/Docs/Pics", Text(h, VOS_HOSTINFO_PHOTOS));
    EXPECT_EQ("D:/Docs/Pics", Text(h, VOS_HOSTINFO_PHOTOS_SHORT));
    // The description has no videos attribute, so the text is empty.
    EXPECT_EQ("", Text(h, VOS_HOSTINFO_VIDEOS));
    EXPECT_EQ("/m", Text(h, VOS_HOSTINFO_MUSIC));
    EXPECT_EQ("/m", Text(h, VOS_HOSTINFO_MUSIC_SHORT));
    EXPECT_EQ("/s", Text(h, VOS_HOSTINFO_SOUNDS));
    EXPECT_EQ("/r", Text(h, VOS_HOSTINFO_RINGTONES));
    EXPECT_EQ("/rec", Text(h, VOS_HOSTINFO_RECORDINGS));
    // The default "/brevlin" is gone once a description applies, even though this one names no
    // such folder.
    EXPECT_EQ("", Text(h, VOS_HOSTINFO_APP_FOLDER));
    EXPECT_EQ(1, h->GetInfo(VOS_HOSTINFO_DESCRIPTION_APPLIED, nullptr));
    // The number comes from the debug attribute of the root element.
    EXPECT_EQ(2, h->GetInfo(VOS_HOSTINFO_HOST_KIND, nullptr));
    h->Release();
}

TEST_F(Hostinfo, OverlongValuesAreCutAtTheTextSize)
{
    const std::string longValue(1000, 'x');
    Describe("<hostinfo><media documents=\"" + longValue + "\"></media></hostinfo>");
    KxContext app("Gemvane", false);
    VosAppLibHostinfo* h = VosAppLibHostinfo::Create(&app, nullptr);
    ASSERT_NE(nullptr, h);
    // Of 1000 characters 255 remain, and the terminator follows them.
    EXPECT_EQ(std::string(255, 'x'), Text(h, VOS_HOSTINFO_DOCUMENTS));
    EXPECT_EQ(0, h->GetInfo(VOS_HOSTINFO_HOST_KIND, nullptr));  // no debug attribute
    h->Release();
}

} // namespace
