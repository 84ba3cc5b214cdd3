/*
 * Checks how the user's folders and the interface language are derived from the environment. The
 * folder test changes one environment variable or user-dirs.dirs at a time and asks again after
 * each change, so its steps build on each other and their order matters. The locale test sets all
 * three variables afresh for every row.
 */
#include "platform/KxLocale.h"
#include "platform/KxUserFolders.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

TEST(KxSpecialFolders, FollowXdgWithFallbacks)
{
    TempFolder t;
    ScopedEnv env;
    env.Set("HOME", t.Path().c_str());
    env.Set("XDG_CONFIG_HOME", nullptr);
    env.Set("XDG_DOCUMENTS_DIR", nullptr);
    EXPECT_EQ(t.Path(), KxPlatformHomeFolder());
    EXPECT_EQ(t / ".config", KxPlatformAppDataFolder());
    EXPECT_EQ(t / "Documents", KxPlatformDocumentsFolder());

    // user-dirs.dirs in the config folder names the documents folder.
    t.Write("cfg/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs/\"\n");
    // The file written above takes effect only now that its folder is the config folder. $HOME is
    // expanded and the closing slash dropped: "$HOME/Docs/" becomes Docs in the temporary folder.
    env.Set("XDG_CONFIG_HOME", (t / "cfg").c_str());
    EXPECT_EQ(t / "cfg", KxPlatformAppDataFolder());
    EXPECT_EQ(t / "Docs", KxPlatformDocumentsFolder());

    // A relative entry is invalid and ignored.
    t.Write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"Docs\"\n");
    EXPECT_EQ(t / "Documents", KxPlatformDocumentsFolder());

    // The environment wins; relative values are ignored.
    env.Set("XDG_DOCUMENTS_DIR", "/elsewhere/docs/");
    EXPECT_EQ("/elsewhere/docs", KxPlatformDocumentsFolder());
    env.Set("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(t / ".config", KxPlatformAppDataFolder());
}

TEST(KxSpecialFolders, CommonDataIsUnderTheInstallPrefix)
{
    std::string common = KxPlatformCommonAppDataFolder();
    // "/share/gemvane" has 14 characters; a shorter result would make the subtraction below wrap
    // and substr throw.
    ASSERT_GE(common.size(), 14u);
    EXPECT_EQ("/share/gemvane", common.substr(common.size() - 14));
}

TEST(KxLocale, TwoLetterCatalogueCodes)
{
    struct Case { const char* lcAll; const char* lcMessages; const char* lang; const char* want; };
    // LC_ALL beats LC_MESSAGES, which beats LANG, and an empty value is passed over: "it_IT",
    // "es_ES", "de_DE" give "it". Japanese, Chinese and nb map to "jp", "ch" and "no" instead of
    // their own first two letters; names without a usable language give "en".
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, "ja_JP.UTF-8", "jp"},
        {nullptr, nullptr, "zh_CN.UTF-8", "ch"},
        {nullptr, nullptr, "zh_TW", "ch"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "FR_fr", "fr"},
        {nullptr, "es_ES", "de_DE", "es"},
        {"it_IT", "es_ES", "de_DE", "it"},
        {"", "", "sv_SE", "sv"},
        {nullptr, nullptr, "nb_NO.UTF-8", "no"},
        {nullptr, nullptr, "x", "en"},
        {nullptr, nullptr, "1234", "en"},
    };
    ScopedEnv env;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lang ? c.lang : "(unset)");
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_MESSAGES", c.lcMessages);
        env.Set("LANG", c.lang);
        // Filled without a terminator, so the comparison holds only if the function writes all
        // three bytes.
        char out[3] = {'?', '?', '?'};
        KxPlatformLocaleLanguage(out);
        EXPECT_STREQ(c.want, out);
    }
}
