// The preferences file: what reading takes from it, as seen in the file
// written back, and what a damaged or hostile file does.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/prefs/GemvaneColumnWidths.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "editor/prefs/GemvanePreferencesFile.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/TempFolder.h"

namespace
{
// The pointer type makes JUCE decode the bytes as UTF-8; its constructor from a plain char pointer
// is meant for ASCII text.
juce::String Str(const std::string& s)
{
    return juce::String(juce::CharPointer_UTF8(s.c_str()));
}

// A window's worth of preference state over a relocated home.
class PreferencesTest : public ::testing::Test
{
protected:
    // The environment is redirected before the preference data is built, so a folder derived from
    // it at that moment already lies in the temporary home. With XDG_CONFIG_HOME unset, the
    // preferences file falls under .config in that home. The context knows one output and one
    // input device, and both are current.
    PreferencesTest()
    {
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_CONFIG_HOME", nullptr);
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        m_data = std::make_unique<GemvanePreferenceData>();
        m_context.GetOutputDeviceNames().Append(KxString("Wave Out"));
        m_context.GetInputDeviceNames().Append(KxString("Wave In"));
        m_context.GetOutputDeviceName().Assign("Wave Out");
        m_context.GetInputDeviceName().Assign("Wave In");
    }

    // The state only points at the fixture's members, so what one state reads, the next one
    // writes. Take a new one after m_data is replaced, because an older state would still point at
    // the destroyed object.
    GemvanePreferenceState State(bool hosted = false)
    {
        GemvanePreferenceState state;
        state.data = m_data.get();
        state.widths = &m_widths;
        state.recent = &m_recent;
        state.layoutMode = &m_layoutMode;
        state.checkForUpdate = &m_checkForUpdate;
        state.context = &m_context;
        state.hosted = hosted;
        return state;
    }

    // Reads a document made of the given children and answers the rewritten document.
    std::unique_ptr<juce::XmlElement> RoundTrip(const std::string& children, bool hosted = false)
    {
        // The result of the read is dropped on purpose: what counts is what the writer gives
        // afterwards. A setting that the children do not mention keeps the value the fixture held
        // before the call.
        GemvaneReadPreferencesText(Str("<?xml version=\"1.0\"?><gemvane>" + children + "</gemvane>"), State(hosted));
        return juce::XmlDocument::parse(GemvaneWritePreferencesText(State(hosted)));
    }

    static juce::String Value(const juce::XmlElement& root, const char* tag, const char* attribute = "value")
    {
        // A missing element gives a marker text, while an element without the attribute gives an
        // empty string, so a failed comparison tells the two apart.
        const juce::XmlElement* child = root.getChildByName(tag);
        return child != nullptr ? child->getStringAttribute(attribute) : juce::String("<missing>");
    }

    // Members are destroyed in reverse order, so the preference objects below go before the
    // environment and the folder they were set up with.
    TempFolder m_home;
    ScopedEnv m_env;
    std::unique_ptr<GemvanePreferenceData> m_data;
    GemvaneColumnWidths m_widths;
    juce::RecentlyOpenedFilesList m_recent;
    // This 1 and the true below are the defaults the tests expect. The loop over the clamping
    // cases sets them again by hand, so change both places together.
    int m_layoutMode = 1;
    bool m_checkForUpdate = true;
    KxContext m_context{"Gemvane", false};
};

TEST_F(PreferencesTest, DefaultsAreWrittenInTheirFixedOrder)
{
    // Nothing has been read at this point, so the document shows the fixture's starting values
    // alone.
    const auto root = juce::XmlDocument::parse(GemvaneWritePreferencesText(State()));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "gemvane");
    juce::StringArray tags;
    for (const juce::XmlElement* child : root->getChildIterator()) tags.add(child->getTagName());
    // Comparing the joined names catches a missing, an extra and a moved element in one check.
    EXPECT_EQ(tags.joinIntoString(","), "mru,colwidths,timerms,layoutmode,autorecordmidi,checkforupdateatstart,"
                                        "midirecordfolder,audiodeviceoutput,audiodeviceinput");
    EXPECT_EQ(Value(*root, "timerms"), "10");
    EXPECT_EQ(Value(*root, "layoutmode"), "1");
    EXPECT_EQ(Value(*root, "autorecordmidi"), "0");
    EXPECT_EQ(Value(*root, "checkforupdateatstart"), "1");
    EXPECT_EQ(Value(*root, "audiodeviceoutput"), "Wave Out");
    EXPECT_EQ(Value(*root, "audiodeviceinput"), "Wave In");
    EXPECT_EQ(Value(*root, "midirecordfolder"), Str(m_home / "Documents/quenvar/gemvane/MIDI Recordings"));
    // The test never makes this folder itself, so finding it shows that the default recording
    // folder is created and not merely named.
    EXPECT_TRUE(juce::File(Str(m_home / "Documents/quenvar/gemvane/MIDI Recordings")).isDirectory());
}

TEST_F(PreferencesTest, ValuesAreClampedOrIgnoredAsRead)
{
    m_home.MakeFolder("music");
    // The child is an owned string because some rows put the temporary home's path into it at run
    // time.
    struct Case
    {
        std::string child;
        const char* tag;
        juce::String expected;
    };
    // The timer is held within 1 to 10, so 25 gives 10, and 0 or -7 gives 1. Text that is no
    // number also ends at 1, but an element without a value leaves the default 10. A device name
    // the context does not list leaves the current one, and a missing folder leaves the default
    // folder. In the last row a zero width and the out-of-range 60 are dropped.
    const Case cases[] = {
        {"<timerms value=\"0\"/>", "timerms", "1"},
        {"<timerms value=\"25\"/>", "timerms", "10"},
        {"<timerms value=\"x\"/>", "timerms", "1"},
        {"<timerms value=\"-7\"/>", "timerms", "1"},
        {"<timerms value=\"4\"/>", "timerms", "4"},
        {"<timerms/>", "timerms", "10"},
        {"<layoutmode value=\"0\"/>", "layoutmode", "0"},
        {"<layoutmode value=\"2\"/>", "layoutmode", "1"},
        {"<autorecordmidi value=\"yes\"/>", "autorecordmidi", "1"},
        {"<autorecordmidi value=\"T\"/>", "autorecordmidi", "1"},
        {"<autorecordmidi value=\"no\"/>", "autorecordmidi", "0"},
        {"<checkforupdateatstart value=\"0\"/>", "checkforupdateatstart", "0"},
        {"<checkforupdateatstart value=\"false\"/>", "checkforupdateatstart", "0"},
        {"<audiodeviceoutput value=\"Speakers\"/>", "audiodeviceoutput", "Wave Out"},
        {"<audiodeviceoutput value=\"wave out\"/>", "audiodeviceoutput", "Wave Out"},
        {"<audiodeviceinput value=\"Line\"/>", "audiodeviceinput", "Wave In"},
        {"<midirecordfolder value=\"" + (m_home / "music") + "\"/>", "midirecordfolder", Str(m_home / "music")},
        {"<midirecordfolder value=\"" + (m_home / "missing") + "\"/>", "midirecordfolder",
         Str(m_home / "Documents/quenvar/gemvane/MIDI Recordings")},
        // A relative folder would resolve against the working folder: ignored.
        {"<midirecordfolder value=\"music\"/>", "midirecordfolder",
         Str(m_home / "Documents/quenvar/gemvane/MIDI Recordings")},
        // A later element of the same name wins.
        {"<timerms value=\"3\"/><timerms value=\"5\"/>", "timerms", "5"},
        {"<colwidths value=\"3,1,250:3,2,0:60,1,100:\"/>", "colwidths", "3,1,250:"},
    };
    for (const Case& c : cases)
    {
        // Every case starts from the defaults.
        m_data = std::make_unique<GemvanePreferenceData>();
        // These members outlive a single case, so without the reset a layout mode of 0 from one
        // row would be taken for the result of the next. The recent files need no reset, since no
        // row here touches them.
        m_layoutMode = 1;
        m_checkForUpdate = true;
        m_widths.Clear();
        m_context.GetOutputDeviceName().Assign("Wave Out");
        m_context.GetInputDeviceName().Assign("Wave In");
        const auto root = RoundTrip(c.child);
        ASSERT_NE(root, nullptr) << c.child;
        EXPECT_EQ(Value(*root, c.tag), c.expected) << c.child;
    }
}

TEST_F(PreferencesTest, HostedModeTakesDeviceNamesUnchecked)
{
    // Neither name is in the context's lists. Without the hosted flag they would be passed over,
    // as Speakers is in the clamping cases.
    const auto root = RoundTrip("<audiodeviceoutput value=\"Host Out\"/><audiodeviceinput value=\"Host In\"/>", true);
    EXPECT_EQ(Value(*root, "audiodeviceoutput"), "Host Out");
    EXPECT_EQ(Value(*root, "audiodeviceinput"), "Host In");
}

TEST_F(PreferencesTest, RecentFilesKeepOnlyExistingAbsolutePaths)
{
    // Four entries, one survivor: the second file was never written, the third exists but is
    // listed without its folder, and the last is an overlong relative name. The line breaks are
    // written as character references because XML turns a raw one inside an attribute into a
    // space.
    const std::string kept = m_home.Write("kept.gemvane", "x");
    const std::string gone = m_home / "gone.gemvane";
    m_home.Write("relative.gemvane", "x");
    const std::string list = kept + "&#10;" + gone + "&#10;relative.gemvane&#10;" + std::string(5000, 'a');
    const auto root = RoundTrip("<mru list=\"" + list + "\"/>");
    EXPECT_EQ(Value(*root, "mru", "list"), Str(kept));
}

TEST_F(PreferencesTest, ColumnWidthsParseOnlyWhatTheTableHolds)
{
    // The first number may run from 0 to 50 and the second from 0 to 30: 50,30 is kept, while 51,
    // 31 and negative numbers are dropped. A width too large for an int stops at 2147483647. Where
    // the second comma lies in the next entry, the number after it becomes the width, so
    // 2,2:4,4,4: gives 2,2,4.
    const std::pair<const char*, std::string> cases[] = {
        {"3,1,250:3,2,0:60,1,100:", "3,1,250:"},
        {"0,0,10:50,30,20:", "0,0,10:50,30,20:"},
        {"51,0,10:0,31,10:-1,0,10:0,-1,10:", ""},
        {"1,1,99999999999999999999:", "1,1,2147483647:"},
        {"2,2,5", "2,2,5:"},          // the last entry needs no colon
        {"2,2:4,4,4:", "2,2,4:"},     // the second comma is found in the next entry
        {"7", ""},
        {"", ""},
        {" 4 , 5 , 6 :", "4,5,6:"},
    };
    for (const auto& c : cases)
    {
        // One table serves the whole loop, and each row expects just its own entries, so parsing
        // has to discard what the table held before.
        m_widths.Parse(c.first);
        EXPECT_EQ(m_widths.Format(), c.second) << c.first;
    }
    // The last row above left this width, so the check depends on the order of the rows. Positions
    // outside the table answer 0 and do not index past it.
    EXPECT_EQ(m_widths.GetColumnWidth(4, 5), 6);
    EXPECT_EQ(m_widths.GetColumnWidth(51, 0), 0);
    EXPECT_EQ(m_widths.GetColumnWidth(-1, 0), 0);
}

TEST_F(PreferencesTest, DamagedFilesLeaveTheDefaults)
{
    // The third text is cut off after a valid timer of 3. Finding 10 afterwards shows that nothing
    // is applied from a document that fails to parse as a whole.
    for (const char* text : {"", "not xml", "<gemvane><timerms value=\"3\"", "\xff\xfe<"})
    {
        EXPECT_FALSE(GemvaneReadPreferencesText(text, State())) << text;
        EXPECT_EQ(m_data->GetTimerMs(), 10) << text;
    }
    // Any root tag is read; children it does not know are skipped.
    EXPECT_TRUE(GemvaneReadPreferencesText("<other><x/><timerms value=\"4\"/></other>", State()));
    EXPECT_EQ(m_data->GetTimerMs(), 4);
}

TEST_F(PreferencesTest, TheOldLocationIsReadOnlyWhenTheNewOneIsMissing)
{
    const juce::File file = GemvanePreferencesFile();
    const juce::File old = GemvaneOldPreferencesFile();
    EXPECT_EQ(file.getFullPathName(), Str(m_home / ".config/gemvane/gemvane.dat"));
    EXPECT_EQ(old.getFullPathName(), Str(m_home / ".config/data/gemvane.dat"));
    // Old and new files carry different timer values throughout, so the number read tells which
    // file it came from.
    m_home.Write(".config/data/gemvane.dat", "<gemvane><timerms value=\"5\"/></gemvane>");
    GemvaneReadPreferences(file, old, State());
    EXPECT_EQ(m_data->GetTimerMs(), 5);
    // Settings taken from the old place are saved to the new one. The old file must stay byte for
    // byte as it was, which the comparison below checks.
    EXPECT_TRUE(GemvaneWritePreferences(file, State()));
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(ReadWhole(m_home / ".config/data/gemvane.dat"), "<gemvane><timerms value=\"5\"/></gemvane>");
    // With both present the new one wins.
    m_home.Write(".config/gemvane/gemvane.dat", "<gemvane><timerms value=\"2\"/></gemvane>");
    GemvaneReadPreferences(file, old, State());
    EXPECT_EQ(m_data->GetTimerMs(), 2);
}

TEST_F(PreferencesTest, DeeplyNestedMarkupIsIgnoredWhole)
{
    // Deep enough to overflow the parser's stack were it parsed.
    std::string nested = "<gemvane><timerms value=\"5\"/>";
    // The elements are never closed, and the timer stands before them, so a reader that applied
    // settings as it went would leave 5.
    for (int i = 0; i < 300000; ++i) nested += "<a>";
    EXPECT_FALSE(GemvaneReadPreferencesText(Str(nested), State()));
    EXPECT_EQ(m_data->GetTimerMs(), 10);
    // Up to the bound a file is read.
    std::string wide = "<gemvane><timerms value=\"5\"/>";
    // Opening and closing tags alternate, so the document grows long without growing deep. With a
    // bound of 1000, the root and the timer are 2 pieces of markup, the loop adds 996 (3 to 998),
    // and the comment and the closing root tag bring it to exactly 1000. The bound must be even,
    // or the last opened element stays unclosed.
    for (int i = 3; i < kGemvanePreferencesMaxMarkup - 1; ++i) wide += i % 2 ? "<a>" : "</a>";
    wide += "<!----></gemvane>";  // the thousandth
    EXPECT_TRUE(GemvaneReadPreferencesText(Str(wide), State()));
    EXPECT_EQ(m_data->GetTimerMs(), 5);
}

TEST_F(PreferencesTest, AnOversizedFileIsIgnoredWhole)
{
    // The filler alone is as long as the limit, so the markup around it takes the file over. The
    // document is otherwise well formed and names a timer of 5, which leaves its size as the
    // reason to ignore it.
    std::string text = "<gemvane><timerms value=\"5\"/><x v=\"";
    text += std::string(static_cast<size_t>(kGemvanePreferencesFileMaxBytes), 'a') + "\"/></gemvane>";
    m_home.Write(".config/gemvane/gemvane.dat", text);
    GemvaneReadPreferences(GemvanePreferencesFile(), GemvaneOldPreferencesFile(), State());
    EXPECT_EQ(m_data->GetTimerMs(), 10);
}

// What stands at the file's place that is no preferences file: the program
// starts at once with its defaults, reads nothing unbounded and keeps it.
TEST_F(PreferencesTest, ADeviceAPipeOrDamagedBytesLeaveTheDefaults)
{
    const std::string path = m_home / ".config/gemvane/gemvane.dat";
    m_home.MakeFolder(".config/gemvane");
    std::string manyEntities = "<gemvane><timerms value=\"5\"/><x v=\"";
    // Running up to and including the bound gives one entity too many; the accepted file at the
    // end of this test stops exactly on it.
    for (int i = 0; i <= kGemvanePreferencesMaxEntities; ++i) manyEntities += "&amp;";
    manyEntities += "\"/></gemvane>";
    // The makers run one at a time inside the loop, because they all put something at the same
    // path. They return void, as the ASSERT macros need in the function they stand in.
    const struct
    {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a link to /dev/zero", [&] { ASSERT_EQ(0, symlink("/dev/zero", path.c_str())); }},
        {"a pipe with no writer", [&] { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }},
        {"bytes that are not UTF-8", [&] { m_home.Write(".config/gemvane/gemvane.dat", "<gemvane><timerms value=\"5\"/><x v=\"\xC3\"/></gemvane>"); }},
        {"more entities than the bound", [&] { m_home.Write(".config/gemvane/gemvane.dat", manyEntities); }},
        {"a declaration among the elements",
         [&] {
             m_home.Write(".config/gemvane/gemvane.dat",
                          "<gemvane><timerms value=\"5\"/>\n<?xml version=\"1.0\"?><gemvane><x v=\"1\"/></gemvane>");
         }},
        {"entities that expand into each other",
         [&] {
             // Each level repeats the one before ten times: a is 10 characters, b 100, and so on
             // to f with 1,000,000. The attribute names f ten times, so a few hundred bytes would
             // expand to 10,000,000 characters.
             m_home.Write(".config/gemvane/gemvane.dat",
                          "<!DOCTYPE g [<!ENTITY a \"xxxxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                          "<gemvane><timerms value=\"5\"/><x v=\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"/></gemvane>");
         }},
    };
    for (const auto& c : cases)
    {
        // This removes what the previous case left; a link goes itself, not its target. The first
        // time there is nothing to remove, so the result is not checked.
        unlink(path.c_str());
        c.make();
        struct stat made;
        // lstat looks at the entry itself and does not follow the link to the device, so only the
        // real pipe is put under watch.
        const bool pipe = lstat(path.c_str(), &made) == 0 && S_ISFIFO(made.st_mode);
        const std::vector<std::string> watchedPipes = pipe ? std::vector<std::string>{path} : std::vector<std::string>{};
        // Opening a pipe for reading normally blocks until a writer comes, so a plain call could
        // hang the test here. The watch reports such a wait as a count instead.
        const PipeWatch::Result watched = PipeWatch::Run(watchedPipes, [&] {
            GemvaneReadPreferences(GemvanePreferencesFile(), GemvaneOldPreferencesFile(), State());
        });
        EXPECT_EQ(0, watched.waitedOn) << c.what << ": the read waited on the pipe";
        // The data is not reset between cases. Every file that holds a timer says 5, so a setting
        // let through by one case would also fail the cases after it.
        EXPECT_EQ(m_data->GetTimerMs(), 10) << c.what;
        struct stat st;
        EXPECT_EQ(0, lstat(path.c_str(), &st)) << c.what << ": kept";
    }
    // Up to the entity bound the file is read.
    std::string fewer = "<gemvane><timerms value=\"5\"/><x v=\"";
    // One entity fewer than in the refused file, and otherwise the same document, so the entity
    // count alone decides between them.
    for (int i = 0; i < kGemvanePreferencesMaxEntities; ++i) fewer += "&amp;";
    m_home.Write(".config/gemvane/gemvane.dat", fewer + "\"/></gemvane>");
    GemvaneReadPreferences(GemvanePreferencesFile(), GemvaneOldPreferencesFile(), State());
    EXPECT_EQ(m_data->GetTimerMs(), 5);
}

TEST_F(PreferencesTest, AFailedWriteLeavesWhatWasThere)
{
    // The target is a folder: nothing is written over it.
    const std::string folder = m_home.MakeFolder(".config/gemvane/gemvane.dat");
    // The file inside makes the folder non-empty and shows afterwards that the folder was neither
    // replaced nor cleared.
    m_home.Write(".config/gemvane/gemvane.dat/inside", "kept");
    EXPECT_FALSE(GemvaneWritePreferences(GemvanePreferencesFile(), State()));
    EXPECT_EQ(ReadWhole(folder + "/inside"), "kept");
    // The file's folder cannot be made (a file stands in its way).
    m_home.Write("blocked", "file");
    // A folder cannot be created below an ordinary file, so the write has to report failure before
    // there is any place to put its data.
    EXPECT_FALSE(GemvaneWritePreferences(juce::File(Str(m_home / "blocked/gemvane.dat")), State()));
    EXPECT_EQ(ReadWhole(m_home / "blocked"), "file");
}

TEST_F(PreferencesTest, WritingTwiceReplacesTheFileWhole)
{
    const juce::File file = GemvanePreferencesFile();
    m_data->SetTimerMs(3);
    ASSERT_TRUE(GemvaneWritePreferences(file, State()));
    // The second value differs from the first, so the 7 read back can only come from the second
    // write.
    m_data->SetTimerMs(7);
    ASSERT_TRUE(GemvaneWritePreferences(file, State()));
    // Parsing the file from disk also proves it is one well-formed document, with nothing left
    // over from the first write.
    const auto root = juce::XmlDocument::parse(file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Value(*root, "timerms"), "7");
    // No temporary file is left beside it.
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}
}  // namespace
