// The MIDI monitor in a real window: event lines, bank and patch per row
// with one bank state for all channels, the kept length of a row, Reset,
// the keys, and a snapshot after a feed.
#include <cstring>
#include <string>
#include <vector>

#include "base/KxMidiNoteName.h"
#include "sound_dialogs/monitor/VosAppSylbrinDialog_Monitor.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"

namespace monitortest {
namespace {

// Opens the monitor through the general dialog factory, hands it packed MIDI words and reads the
// outcome back as the text of gadgets named flash, bank or patch plus a row number from 0 to 15.
// Open has to succeed before Feed or Text, because both go through the panel pointer. The panel
// keeps rows and bank state between messages, so the order of feeds within a test matters.
class MonitorPanelTest : public sounddialogs::SoundDialogTest
{
protected:
    ~MonitorPanelTest() override
    {
        // The pointer is null when Open was not called or failed, and a panel that is already gone
        // must not be closed again.
        if (panel && surface && surface->IsWidgetAlive(panel)) CloseAndPump(panel);
    }
    VosAppSylbrinDialog_Monitor* Open()
    {
        VosFxDialogOpenParams p = opener.Params(root, nullptr);
        const intptr_t r = CreateSylbrinDialog("quenvar/sylbrin/monitor", root, nullptr, &p);
        // The factory returns the dialog's address as an integer, and zero or less counts as
        // failure. The integer is read back as the base class first; the dynamic_cast then yields
        // null if another kind of dialog was built.
        panel = r > 0 ? dynamic_cast<VosAppSylbrinDialog_Monitor*>(reinterpret_cast<VosAppSylbrinDialog*>(r)) : nullptr;
        return panel;
    }
    void Feed(std::initializer_list<std::vector<int>> messages)
    {
        for (const std::vector<int>& m : messages)
        {
            // The status byte goes into the low 8 bits, the first data byte above it and the
            // second above that: {0x90, 60, 100} becomes 0x643C90. Data bytes left out stay zero,
            // as for a program change.
            uint32_t word = static_cast<uint32_t>(m[0]);
            if (m.size() > 1) word |= static_cast<uint32_t>(m[1]) << 8;
            if (m.size() > 2) word |= static_cast<uint32_t>(m[2]) << 16;
            panel->ShowEvent(&word);
        }
    }
    std::string Text(const std::string& name) const
    {
        // A missing gadget and one without text both read as an empty string.
        KxGadget* g = panel->FindGadget(name.c_str());
        return g && g->GetText() ? g->GetText() : "";
    }

    sounddialogs::Opener opener;
    VosAppSylbrinDialog_Monitor* panel = nullptr;
};

TEST_F(MonitorPanelTest, NoteEventsAppendToTheirChannelsRow)
{
    ASSERT_NE(nullptr, Open());
    struct Case
    {
        std::vector<int> message;
        const char* row;
        const char* expected;
    };
    // The rows build on each other: an expected text includes the entries of earlier cases on the
    // same channel. A note-on with velocity 0 is shown as off, just like a real note-off.
    const Case cases[] = {
        {{0x90, 60, 100}, "flash0", ",60-C4"},
        {{0x80, 60, 64}, "flash0", ",60-C4,60-C4(off)"},
        {{0x90, 60, 0}, "flash0", ",60-C4,60-C4(off),60-C4(off)"},
        {{0x9F, 127, 1}, "flash15", ",127-G9"},
        {{0xA3, 61, 40}, "flash3", ",61-C#4(off)"},      // pressure: any other message
        {{0xE3, 0, 64}, "flash3", ",61-C#4(off),0-C-1(off)"},  // pitch bend
        {{0xF4, 5, 0}, "flash4", ",5-F-1(off)"},        // a system status picks the row by its low bits
    };
    for (const Case& c : cases)
    {
        Feed({c.message});
        EXPECT_EQ(c.expected, Text(c.row)) << c.row;
    }
    EXPECT_EQ("", Text("flash1"));
    // Bank and patch rows show 0 before the first program change.
    EXPECT_EQ("0", Text("bank0"));
    EXPECT_EQ("0", Text("patch0"));
}

TEST_F(MonitorPanelTest, RowKeepsTheLast30BytesAndTheNewestEntry)
{
    ASSERT_NE(nullptr, Open());
    for (int i = 0; i < 20; ++i) Feed({{0x91, 100 + i, 90}});
    // The 30 bytes before the last entry, then the last entry.
    std::string all;
    for (int i = 0; i < 19; ++i) all += "," + std::to_string(100 + i) + "-" + KxMidiNoteName(100 + i);
    const std::string last = ",119-B8";
    // Cutting at each feed gives the same text as this single cut, since the row always still
    // holds the 30 bytes needed next. The result is 30 + 7 = 37 bytes and can begin in the middle
    // of an entry.
    EXPECT_EQ(all.substr(all.size() - 30) + last, Text("flash1"));
}

TEST_F(MonitorPanelTest, BankSelectShowsWithTheNextProgramChangeOnAnyChannel)
{
    ASSERT_NE(nullptr, Open());
    struct Step
    {
        std::vector<int> message;
        const char* patchRow;
        const char* patch;
        const char* bank;
    };
    // The bank number is high * 256 + low, so 1 and 2 give 258, and 3 and 7 give 775. The step in
    // between shows 3 because a new high byte discards the low byte 2.
    const Step steps[] = {
        {{0xB2, 0, 1}, nullptr, nullptr, nullptr},
        {{0xB2, 32, 2}, nullptr, nullptr, nullptr},
        {{0xC2, 5}, "2", "5", "258"},
        // a bank select on line 1 shows on line 4's program change
        {{0xB0, 0, 3}, nullptr, nullptr, nullptr},
        {{0xC3, 9}, "3", "9", "3"},
        {{0xB0, 32, 7}, nullptr, nullptr, nullptr},
        {{0xC4, 1}, "4", "1", "775"},
    };
    for (const Step& s : steps)
    {
        Feed({s.message});
        // Bank selects are only fed; there is nothing to compare until a program change brings the
        // bank to a row.
        if (!s.patchRow) continue;
        EXPECT_EQ(s.patch, Text(std::string("patch") + s.patchRow)) << s.patchRow;
        EXPECT_EQ(s.bank, Text(std::string("bank") + s.patchRow)) << s.patchRow;
    }
    EXPECT_EQ("", Text("flash2")) << "controllers and programs add no event";
}

TEST_F(MonitorPanelTest, BankHigh120And121KeepBankLow)
{
    ASSERT_NE(nullptr, Open());
    struct Case
    {
        int high;
        int expectedLow;
    };
    for (const Case c : {Case{121, 9}, Case{120, 9}, Case{1, 0}, Case{0, 0}})
    {
        // The low byte is sent first so that the effect of the high byte on it can be seen. After
        // 121 the low byte is still 9, yet the bank number is 121 alone, not 121 * 256 + 9.
        Feed({{0xB0, 32, 9}, {0xB0, 0, c.high}});
        EXPECT_EQ(c.expectedLow, panel->GetBankLow()) << c.high;
        EXPECT_EQ(c.high, panel->GetBankHigh()) << c.high;
        EXPECT_EQ(c.high, panel->GetBankNumber()) << c.high;
    }
}

TEST_F(MonitorPanelTest, ResetClearsEveryRowAndTheBankState)
{
    ASSERT_NE(nullptr, Open());
    Feed({{0xB5, 0, 2}, {0xB5, 32, 4}, {0xC5, 17}, {0x95, 40, 90}});
    // 2 * 256 + 4 = 516. Without this check the zeros after Reset could also come from a feed that
    // had no effect.
    EXPECT_EQ("516", Text("bank5"));
    panel->Reset();
    for (int n = 0; n < 16; ++n)
    {
        const std::string row = std::to_string(n);
        EXPECT_EQ("", Text("flash" + row)) << n;
        EXPECT_EQ("0", Text("bank" + row)) << n;
        EXPECT_EQ("0", Text("patch" + row)) << n;
    }
    EXPECT_EQ(0, panel->GetBankNumber());
    EXPECT_EQ(0, panel->GetBankHigh());
    // Reset leaves -1 in the low byte, unlike a high bank select of 0 or 1, which leaves 0.
    EXPECT_EQ(-1, panel->GetBankLow());
}

TEST_F(MonitorPanelTest, KeysAndButtonsReportToTheOpener)
{
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ(sounddialogs::kOkCancelKeys, host.keys);
    Key(panel, KX_KEY_SOFTKEY_OK);
    Key(panel, KX_KEY_ESCAPE);
    Key(panel, KX_KEY_SOFTKEY_CANCEL);
    panel->FindGadget("okbutton")->Press();
    surface->ProcessEvents();
    // Four reports from one panel show that neither OK nor Cancel closes it by itself; that is
    // left to the opener.
    EXPECT_EQ(opener.calls, (std::vector<std::string>{"ok", "cancel", "cancel", "ok"}));
}

TEST_F(MonitorPanelTest, SnapshotAfterAFeed)
{
    ASSERT_NE(nullptr, Open());
    Feed({{0xB0, 0, 1}, {0xB0, 32, 2}, {0xC0, 5}, {0x90, 60, 100}, {0x90, 64, 100}, {0x80, 60, 0}, {0x99, 36, 120}});
    const juce::Image image = Snapshot("monitor_panel.png");
    ASSERT_EQ(640, image.getWidth());
    ASSERT_EQ(920, image.getHeight());
    KxGadget* flash0 = panel->FindGadget("flash0");
    KxGadget* flash1 = panel->FindGadget("flash1");
    KxGadget* flash9 = panel->FindGadget("flash9");
    KxGadget* bank0 = panel->FindGadget("bank0");
    ASSERT_TRUE(flash0 && flash1 && flash9 && bank0);
    // Each gadget is measured within its own rectangle, so these checks follow the layout. The
    // heading check below uses fixed coordinates and has to be adjusted if the headings move.
    auto ink = [&](KxGadget* g) { return Ink(image, g->GetPosition().x, g->GetPosition().y, g->GetWidth(), g->GetHeight()); };
    EXPECT_GT(ink(flash0), 40) << "line 1's events";
    EXPECT_GT(ink(flash9), 20) << "line 10's drum note";
    // Exactly 0 means that an empty row may draw nothing in its rectangle, no frame or background
    // pattern that counts as ink.
    EXPECT_EQ(0, ink(flash1)) << "line 2 silent";
    EXPECT_GT(ink(bank0), 10) << "\"258\"";
    EXPECT_GT(Ink(image, 8, 100, 600, 36), 40) << "the column headings";
}

}  // namespace
}  // namespace monitortest
