/*
 * Checks opening addresses, files and folders, sending mail, the web address test and the
 * clipboard without starting a real desktop program. The fixture makes a temporary folder of shell
 * scripts the whole PATH, and each script writes its arguments to a file. A test makes the call,
 * passes the child's pid to Recorded, which waits for the child before reading that file, and
 * compares the text. Tests of refused opens look at the return value and then make sure that no
 * such file appeared.
 */
#include "platform/KxClipboard.h"
#include "platform/KxLaunch.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace
{
// A PATH holding stand-in launchers that record their arguments, one per line.
class FakeLaunchers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"xdg-open", "xdg-email"})
        {
            // The quoted "$@" keeps an argument with spaces in one piece, so each recorded line is
            // one argument. The interpreter is named by its full path because PATH will hold only
            // this folder.
            std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + m_tmp.Path()
                                 + "/" + name + ".args'\n";
            std::string path = m_tmp.Write(std::string("bin/") + name, script);
            chmod(path.c_str(), 0755);
        }
        // PATH is replaced, not extended, so a real launcher on the machine cannot be found
        // instead.
        m_env.Set("PATH", (m_tmp / "bin").c_str());
    }
    // Waits for the launched child and returns what it recorded ("<none>" when nothing ran).
    std::string Recorded(const char* name, int pid)
    {
        // The shell creates the file before the loop fills it, so reading without the wait could
        // give an empty or partial text.
        int status = 0;
        waitpid(pid, &status, 0);
        std::string p = m_tmp.Path() + "/" + name + ".args";
        // A launcher run without arguments leaves an empty file, which is why a missing file gets
        // a text of its own.
        if (access(p.c_str(), F_OK) != 0) return "<none>";
        return ReadWhole(p);
    }
    TempFolder m_tmp;
    ScopedEnv m_env;
};
} // namespace

TEST(KxIsSafeWebAddress, OnlyPlainHttpAddresses)
{
    struct Case { const char* address; bool ok; };
    const Case cases[] = {
        {"http://gemvane.org/?gmv2abc", true},
        {"HTTPS://example.com/a_b-c.d~e/%20?x=1&y=2#frag", true},
        {"https://host:8080/path", true},
        {"ftp://host/x", false},
        {"file:///etc/passwd", false},
        {"http://", false},
        {"http:///path", false},
        {"http://host/$(touch x)", false},
        {"http://host/`id`", false},
        {"http://host/a;b", false},
        {"http://host/a b", false},
        {"http://host/a|b", false},
        {"http://host/a'b", false},
        {"http://host/a\"b", false},
        {"http://host/a\nb", false},
        {"http://host/a\\b", false},
        {"-http://host", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(c.ok, KxIsSafeWebAddress(c.address));
    }
    EXPECT_FALSE(KxIsSafeWebAddress(nullptr));
}

TEST_F(FakeLaunchers, OpensAddressAsOneArgument)
{
    int pid = 0;
    // A shell would end the command at the &; a single recorded line shows that the address
    // arrived whole.
    ASSERT_EQ(0, KxPlatformOpen("https://example.com/?a=1&b=2", &pid));
    EXPECT_EQ("https://example.com/?a=1&b=2\n", Recorded("xdg-open", pid));
}

TEST_F(FakeLaunchers, OpensExistingPathAsAbsolutePath)
{
    m_tmp.Write("docs/My File.txt", "x");
    int pid = 0;
    ASSERT_EQ(0, KxPlatformOpen((m_tmp / "docs/My File.txt").c_str(), &pid));
    // The \n inside the literal is the line end the script adds, not part of the file's name.
    EXPECT_EQ(m_tmp / "docs/My File.txt\n", Recorded("xdg-open", pid));
}

TEST_F(FakeLaunchers, OpensExistingFolderThroughShellOpen)
{
    std::string folder = m_tmp.MakeFolder("Some Folder");
    int pid = 0;
    // The request is in lower case, yet the launcher must receive the folder's spelling on disk,
    // "Some Folder".
    ASSERT_EQ(0, KxPlatformOpen((m_tmp / "some folder").c_str(), &pid));  // case fallback finds it
    EXPECT_EQ(folder + "\n", Recorded("xdg-open", pid));
}

TEST_F(FakeLaunchers, HostileOrMissingTargetsRunNothing)
{
    // The commands embedded in the targets would create this file if a shell ever ran them.
    std::string marker = m_tmp / "pwned";
    const std::string targets[] = {
        "http://x/$(touch " + marker + ")",
        "http://x/`touch " + marker + "`",
        "http://x/;touch " + marker,
        "$(touch " + marker + ")",
        "; touch " + marker,
        m_tmp / "no such folder",
        "file://" + m_tmp.Path(),
        "javascript:alert(1)",
        "--help",
        "",
    };
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        EXPECT_EQ(-1, KxPlatformOpen(target.c_str()));
    }
    EXPECT_EQ(-1, KxShellOpen((m_tmp / "missing").c_str()));
    // Files the desktop could run are not handed over either.
    std::string script = m_tmp.Write("run.sh", "#!/bin/sh\ntouch " + marker + "\n");
    // The execute bit marks this file as a program; the next one is refused with a mixed-case
    // .Desktop ending, and /dev/null is neither a regular file nor a folder.
    chmod(script.c_str(), 0755);
    EXPECT_EQ(-1, KxPlatformOpen(script.c_str()));
    EXPECT_EQ(-1, KxPlatformOpen(m_tmp.Write("app.Desktop", "[Desktop Entry]\nExec=touch x\n").c_str()));
    EXPECT_EQ(-1, KxPlatformOpen("/dev/null"));
    EXPECT_EQ(-1, KxPlatformOpen(nullptr));
    // There is no child to wait for, since every call returned -1, so both files can be looked for
    // at once.
    EXPECT_NE(0, access((m_tmp / "xdg-open.args").c_str(), F_OK));
    EXPECT_NE(0, access(marker.c_str(), F_OK));
}

TEST_F(FakeLaunchers, MailPassesPartsAsSeparateArguments)
{
    std::string att = m_tmp.Write("mix.txt", "m");
    int pid = 0;
    // The body starts with a dash but follows --body as its value, and the recipient comes last.
    // Backquotes and $(x) must arrive unchanged.
    ASSERT_TRUE(KxPlatformSendEmail("a@b.c", "Sub; $(x)", "-body `y`", {att}, &pid));
    EXPECT_EQ("--subject\nSub; $(x)\n--body\n-body `y`\n--attach\n" + att + "\na@b.c\n",
              Recorded("xdg-email", pid));
}

TEST_F(FakeLaunchers, MailRefusesOptionRecipientsAndMissingAttachments)
{
    // A recipient with leading dashes would be read as an option, and two addresses in one string
    // are refused too.
    EXPECT_FALSE(KxPlatformSendEmail("--utf8", "", "", {}));
    EXPECT_FALSE(KxPlatformSendEmail("a@b.c d@e.f", "", "", {}));
    EXPECT_FALSE(KxPlatformSendEmail("", "s", "b", {m_tmp / "missing"}));
    // This folder is never created, so the search for the launcher finds nothing.
    m_env.Set("PATH", (m_tmp / "empty").c_str());
    EXPECT_FALSE(KxPlatformSendEmail("", "s", "b", {}));  // no xdg-email
}

TEST(KxClipboard, InMemoryWithoutDisplay)
{
    ScopedEnv env;
    env.Set("DISPLAY", nullptr);
    EXPECT_EQ(-1, KxSetClipboardText(""));
    EXPECT_EQ(-1, KxSetClipboardText(nullptr));
    // Four characters in six bytes, as ü and ß take two each; the size read back counts bytes
    // without the terminator.
    ASSERT_EQ(0, KxSetClipboardText("gr\xC3\xBC\xC3\x9F"));
    EXPECT_EQ(-1, KxSetClipboardText(""));  // refused, previous text stays
    // A length is never negative, so -5 would show that the size was not written.
    int32_t size = -5;
    char* text = KxGetClipboardText(&size);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("gr\xC3\xBC\xC3\x9F", text);
    EXPECT_EQ(6, size);
    // The caller owns the returned text and releases it with free.
    free(text);
}

TEST_F(FakeLaunchers, MailIsAvailableOnlyWithTheMailLauncherOnThePath)
{
    EXPECT_TRUE(KxPlatformMailAvailable());
    m_env.Set("PATH", (m_tmp / "empty").c_str());
    EXPECT_FALSE(KxPlatformMailAvailable());
    // An unset PATH must also mean no mail, even where a real xdg-email sits in a standard folder.
    m_env.Set("PATH", nullptr);
    EXPECT_FALSE(KxPlatformMailAvailable());
}
