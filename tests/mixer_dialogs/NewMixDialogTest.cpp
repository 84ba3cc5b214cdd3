// The new-mix dialog on a whole mixer with a fixed pak set: which paks list
// under the kind filters, the no-pak message, "Default Paks" over every pak,
// what each way of closing commits (by folder name, so a rescan while it is
// open marks no wrong pak), the last-selected pak and a quit with it open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer/content/BrevlinPak.h"
#include "mixer_dialogs/newmix/BrevlinNewDialog.h"
#include "mixer_dialogs/newmix/BrevlinNewSettingsDialog.h"
#include "tests/mixer_dialogs/MixDialogsTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace new_mix_dialog_test
{
using namespace mixdialogs;

// One pak of the fixed set: the folder name is what the list shows and what lookups use, and kit
// is the starting mark, copied to the record's kitFlag.
struct PakSpec
{
    const char* folder;
    int32_t hidden;
    uint8_t kit;
};

// In list order: two default paks, a generative pak, three loop paks, a hidden pak.
const PakSpec kPaks[] = {{"KX_RarAre7", 0, 1},        {"KX_Other", 0, 0},   {"kx_ALpine", 0, 1},
                         {"KX_Loops", 0, 0},          {"KX_Hidden", 1, 1},  {"KX_RarAre1_DMaj", 0, 1},
                         {"user_content_extra", 0, 1}};

class NewMixDialogTest : public MixDialogsTest
{
protected:
    // With generative paks on and loop paks off, the list starts as KX_RarAre7 (row 0), KX_Other
    // (row 1) and KX_RarAre1_DMaj (row 2). The tests below address rows by these numbers.
    void SetUp() override
    {
        MixDialogsTest::SetUp();
        SetPaks(kPaks);
        settings.showgenpaks = 1;
        settings.showlooppaks = 0;
        app->GetOptions().lastSelected.Clear();
    }
    // Replaces the pak records with new ones in the order given. A pointer obtained from Pak()
    // before a call does not stand for the new record, so look it up again.
    template <size_t N>
    void SetPaks(const PakSpec (&specs)[N])
    {
        BrevlinPakList& paks = app->GetPakList();
        paks.Clear();
        for (const PakSpec& s : specs)
        {
            auto pak = BrevlinNewPak(s.folder);
            pak->hidden = s.hidden;
            pak->kitFlag = s.kit;
            paks.Append(std::move(pak));
        }
    }
    // Exact, case-sensitive search by folder name; null when the pak is not in the current list.
    BrevlinPak* Pak(const char* folder)
    {
        BrevlinPakList& paks = app->GetPakList();
        for (int32_t i = 0; i < paks.Count(); ++i)
            if (std::string(paks.At(i)->folderName.GetText()) == folder) return paks.At(i);
        return nullptr;
    }
    // The dialog gets the addresses of the fixture's settings and chosen: filter changes reach
    // settings while it is open, chosen is written when it closes.
    BrevlinNewDialog* Open()
    {
        BrevlinNewDialog* d = BrevlinNewDialog::Show(app, &settings, &chosen);
        Pump();
        return d;
    }
    // Gives each row as its text plus "+" for checked or "-" for anything else, so one vector
    // comparison covers selection, order and marks.
    static std::vector<std::string> Rows(BrevlinNewDialog* d)
    {
        std::vector<std::string> out;
        KxGadget_List* list = d->GetPakList();
        for (int32_t i = 0; i < list->GetCount(); ++i)
            out.push_back(std::string(list->GetItemText(i)) +
                          (list->GetCheckState(i) == KxGadget_List::kChecked ? "+" : "-"));
        return out;
    }
    // The row counts in the list as currently filtered, so the same number can mean another pak
    // after a filter change.
    static void Mark(BrevlinNewDialog* d, int32_t row, bool on)
    {
        d->GetPakList()->SetCheckState(row, on ? KxGadget_List::kChecked : KxGadget_List::kUnchecked);
    }
    // Gives empty text when the top widget is no dialog or the gadget or its text is missing, so a
    // missing alert fails the comparison instead of crashing the test.
    std::string AlertText(const char* gadget)
    {
        auto* alert = dynamic_cast<KxDialog*>(Top());
        KxGadget* text = alert ? alert->FindTextArea(gadget) : nullptr;
        return text && text->GetText() ? text->GetText() : "";
    }

    BrevlinNewRandomizeValues settings;
    // The value 1 is compared but not dereferenced; it tells "not written" apart from "written as
    // null".
    BrevlinPak* chosen = reinterpret_cast<BrevlinPak*>(1);  // a slot the dialog must overwrite
};

TEST(NewMixPakKinds, LoopPaksByFolderPrefixWithoutRegardToCase)
{
    // The whole prefix must be there: "KX_Lo" is a mere beginning of "KX_Loops" and does not
    // count. "User_Content" shows that the prefix alone, without a suffix, is enough, and the
    // empty name is no loop pak.
    const struct
    {
        const char* folder;
        bool loop;
    } cases[] = {{"user_content_extra", true}, {"kx_ALpine", true}, {"KX_Loops", true}, {"User_Content", true},
                 {"KX_RarAre7", false},        {"KX_A", false},     {"KX_Lo", false},    {"", false}};
    for (const auto& c : cases) EXPECT_EQ(c.loop, BrevlinIsLoopPak(c.folder)) << c.folder;
}

TEST_F(NewMixDialogTest, TheFiltersListPaksByKindAndNeverAHiddenOne)
{
    BrevlinNewDialog* d = Open();
    ASSERT_NE(nullptr, d) << "layout missing?";
    EXPECT_EQ("BrevlinNewDialog", TopName());
    EXPECT_TRUE(d->GetGenBox()->IsChecked());
    EXPECT_FALSE(d->GetLoopBox()->IsChecked());
    EXPECT_TRUE(d->GetFilterBox()->IsChecked());
    // Rows keep the order of the pak list whatever the filters. KX_Hidden has its mark set and
    // still appears in no case, not even with both filters on.
    const struct
    {
        bool gen, loops;
        std::vector<std::string> rows;
    } cases[] = {
        {true, false, {"KX_RarAre7+", "KX_Other-", "KX_RarAre1_DMaj+"}},
        {false, true, {"kx_ALpine+", "KX_Loops-", "user_content_extra+"}},
        {true, true, {"KX_RarAre7+", "KX_Other-", "kx_ALpine+", "KX_Loops-", "KX_RarAre1_DMaj+", "user_content_extra+"}},
        {false, false, {}},
    };
    for (const auto& c : cases)
    {
        // The two filters change one after the other, so the rows are compared once both are in
        // place. The settings record must already follow here, with the dialog still open.
        d->SetFilter(d->GetGenBox(), c.gen);
        d->SetFilter(d->GetLoopBox(), c.loops);
        EXPECT_EQ(c.rows, Rows(d)) << c.gen << c.loops;
        EXPECT_EQ(c.gen, settings.showgenpaks != 0);
        EXPECT_EQ(c.loops, settings.showlooppaks != 0);
    }
    // The content filter box toggles its flag.
    d->GetFilterBox()->Toggle();
    // The box started checked, so a single toggle must clear the flag.
    EXPECT_EQ(0, settings.ucf);
}

TEST_F(NewMixDialogTest, WithNothingListedRandomAndFromMixShowTheMessageAndStay)
{
    // SetUp has already switched loop paks off; with the generative ones off too, the list is
    // empty.
    settings.showgenpaks = 0;
    BrevlinNewDialog* d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, d->GetPakList()->GetCount());
    for (const char* button : {"randombutton", "templatebutton"})
    {
        d->OnButton(d->FindButton(button), 0);
        Pump();
        // This has to be an assertion that stops the test: without an alert on top, the Escape
        // below would go to the new-mix dialog itself and close it.
        ASSERT_EQ("KxDialog_Alert", TopName()) << button;
        EXPECT_EQ(BrevlinNewDialog::kNoPakHeading, AlertText("headingtext"));
        EXPECT_EQ(BrevlinNewDialog::kNoPakMessage, AlertText("messagetext"));
        EXPECT_TRUE(Key(Top(), KX_KEY_ESCAPE));
        Pump();
        EXPECT_EQ("BrevlinNewDialog", TopName()) << button << ": the dialog stays";
        EXPECT_FALSE(d->IsClosing());
    }
    EXPECT_EQ(reinterpret_cast<BrevlinPak*>(1), chosen) << "nothing committed";
}

TEST_F(NewMixDialogTest, DefaultPaksChecksExactlyTheDefaultsPresentShownOrNot)
{
    BrevlinNewDialog* d = Open();
    ASSERT_NE(nullptr, d);
    d->OnButton(d->FindButton("usedefaultpakselection"), 0);
    EXPECT_EQ((std::vector<std::string>{"KX_RarAre7+", "KX_Other-", "KX_RarAre1_DMaj+"}), Rows(d));
    // Looks at the records because the rows cannot show the difference: they read the same before
    // and after. kx_ALpine, user_content_extra and KX_Hidden start with their flag set and are not
    // listed, yet must end at 0. The dialog is still open, so the button writes the records at
    // once.
    for (const PakSpec& s : kPaks)
    {
        const bool isDefault = std::string(s.folder) == "KX_RarAre7" || std::string(s.folder) == "KX_RarAre1_DMaj";
        EXPECT_EQ(isDefault ? 1 : 0, Pak(s.folder)->kitFlag) << s.folder;
    }
}

TEST_F(NewMixDialogTest, EveryWayOfClosingCommitsTheShownMarksByName)
{
    // Escape and the cancel soft key commit just as OK does; there is no way here to leave the
    // dialog and discard the marks. Of these four, Empty alone also stores the last-selected pak.
    const struct
    {
        const char* name;
        void (*close)(BrevlinNewDialog*);
        bool storesLastSelected;
    } cases[] = {
        {"ok button", [](BrevlinNewDialog* d) { d->OnButton(d->FindButton("okbutton"), 0); }, false},
        {"escape", [](BrevlinNewDialog* d) { Key(d, KX_KEY_ESCAPE); }, false},
        {"cancel soft key", [](BrevlinNewDialog* d) { Key(d, KX_KEY_SOFTKEY_CANCEL); }, false},
        {"empty", [](BrevlinNewDialog* d) { d->PressEmpty(); }, true},
    };
    for (const auto& c : cases)
    {
        // Each close writes the pak flags, so the set is rebuilt for every case; otherwise a case
        // would start from the marks of the one before.
        SetPaks(kPaks);
        app->GetOptions().lastSelected.Clear();
        chosen = reinterpret_cast<BrevlinPak*>(1);
        BrevlinNewDialog* d = Open();
        ASSERT_NE(nullptr, d) << c.name;
        Mark(d, 0, false);  // KX_RarAre7
        Mark(d, 1, true);   // KX_Other
        d->GetPakList()->SetSelectedIndex(1);
        c.close(d);
        // Closing takes two steps: the dialog reports closing and has committed at once, while the
        // widget itself goes with the Pump below. That is why d may still be asked here.
        EXPECT_TRUE(d->IsClosing()) << c.name;
        // The chosen pak follows the selected row, not the check marks.
        EXPECT_EQ(Pak("KX_Other"), chosen) << c.name;
        EXPECT_EQ(0, Pak("KX_RarAre7")->kitFlag) << c.name;
        EXPECT_EQ(1, Pak("KX_Other")->kitFlag) << c.name;
        EXPECT_EQ(1, Pak("kx_ALpine")->kitFlag) << c.name << ": a pak not shown keeps its flag";
        EXPECT_EQ(c.storesLastSelected ? "KX_Other" : "", std::string(app->GetOptions().lastSelected.GetText()))
            << c.name;
        Pump();
        EXPECT_FALSE(Alive(d)) << c.name;
        EXPECT_EQ(nullptr, BrevlinNewDialog::GetOpen(app)) << c.name;
    }
}

TEST_F(NewMixDialogTest, EmptyWithNoPakCheckedCommitsWithoutTheMessage)
{
    BrevlinNewDialog* d = Open();
    ASSERT_NE(nullptr, d);
    // Takes the marks off every listed row but leaves a row selected, which separates "nothing
    // checked" from "nothing selected".
    for (int32_t row = 0; row < d->GetPakList()->GetCount(); ++row) Mark(d, row, false);
    d->GetPakList()->SetSelectedIndex(2);
    d->PressEmpty();
    EXPECT_NE("KxDialog_Alert", TopName());
    EXPECT_EQ(Pak("KX_RarAre1_DMaj"), chosen);
    // In the closing test above Empty stores the name, with KX_Other both checked and selected.
    // Here nothing is checked, so the name stays empty although a pak is chosen.
    EXPECT_STREQ("", app->GetOptions().lastSelected.GetText());
}

TEST_F(NewMixDialogTest, RandomStoresTheSelectedPakAsLastSelectedWhichIsSelectedNextTime)
{
    BrevlinNewDialog* d = Open();
    ASSERT_NE(nullptr, d);
    // Row 2 is KX_RarAre1_DMaj under the fixture's filters.
    d->GetPakList()->SetSelectedIndex(2);
    d->PressRandom();
    EXPECT_TRUE(d->IsClosing());
    EXPECT_EQ(Pak("KX_RarAre1_DMaj"), chosen);
    EXPECT_STREQ("KX_RarAre1_DMaj", app->GetOptions().lastSelected.GetText());
    Pump();
    // A name without a row falls back to row 0: "gone away" matches no pak, and "kx_alpine" names
    // a loop pak, which these filters leave out.
    const struct
    {
        const char* last;
        int32_t row;
    } cases[] = {{"KX_RarAre1_DMaj", 2}, {"KX_Other", 1}, {"gone away", 0}, {"kx_alpine", 0}};
    for (const auto& c : cases)
    {
        app->GetOptions().lastSelected.Assign(c.last);
        BrevlinNewDialog* again = Open();
        ASSERT_NE(nullptr, again) << c.last;
        EXPECT_EQ(c.row, again->GetPakList()->GetSelectedIndex()) << c.last;
        again->Dismiss();
        Pump();
    }
}

TEST_F(NewMixDialogTest, ARescanWhileOpenMarksNoWrongPak)
{
    BrevlinNewDialog* d = Open();
    ASSERT_NE(nullptr, d);
    Mark(d, 0, false);  // KX_RarAre7
    Mark(d, 1, true);   // KX_Other
    Mark(d, 2, false);  // KX_RarAre1_DMaj
    d->GetPakList()->SetSelectedIndex(2);
    // Files copied in: new records, a new pak first, KX_Other gone, the list shorter.
    const PakSpec rescanned[] = {{"KX_Arrived", 0, 1}, {"KX_RarAre1_DMaj", 0, 1}, {"KX_RarAre7", 0, 1}};
    // Swaps the records under the open dialog. A commit by row would go wrong here: row 0 is now
    // KX_Arrived and would lose its mark, and selected row 2 would give KX_RarAre7. All three new
    // records start at 1, so a 0 below can come only from the dialog's marks.
    SetPaks(rescanned);
    d->Dismiss();
    EXPECT_EQ(1, Pak("KX_Arrived")->kitFlag) << "a pak the dialog never listed keeps its flag";
    EXPECT_EQ(0, Pak("KX_RarAre1_DMaj")->kitFlag);
    EXPECT_EQ(0, Pak("KX_RarAre7")->kitFlag);
    EXPECT_EQ(Pak("KX_RarAre1_DMaj"), chosen) << "the selected pak found by its name";
}

TEST_F(NewMixDialogTest, MarksSurviveAFilterChange)
{
    BrevlinNewDialog* d = Open();
    ASSERT_NE(nullptr, d);
    // KX_Other starts unmarked, so the "+" at the end must come from this call and not from the
    // pak's own flag.
    Mark(d, 1, true);  // KX_Other
    d->SetFilter(d->GetLoopBox(), true);
    d->SetFilter(d->GetGenBox(), false);
    d->SetFilter(d->GetGenBox(), true);
    // KX_Other left the list when generative paks were switched off. Back among both kinds it is
    // again row 1, behind KX_RarAre7.
    EXPECT_EQ("KX_Other+", Rows(d)[1]);
}

TEST_F(NewMixDialogTest, SettingsOpenOverTheDialogAndAQuitWithBothOpenIsClean)
{
    BrevlinNewDialog* d = Open();
    ASSERT_NE(nullptr, d);
    d->OnButton(d->GetSettingsButton(), 0);
    Pump();
    ASSERT_EQ("BrevlinNewSettingsDialog", TopName());
    // Leaves an uncommitted mark in the dialog underneath, so the quit meets a changed dialog and
    // not just an idle one.
    Mark(d, 1, true);
    // A second request while it is open answers the open one.
    EXPECT_EQ(d, BrevlinNewDialog::Show(app, &settings, &chosen));
    // Both dialogs go with the old mixer, so d must not be used after this line. The settings and
    // the chosen slot belong to the fixture and outlive both mixers.
    Restart();
    ASSERT_NE(nullptr, app);
    EXPECT_EQ(nullptr, BrevlinNewDialog::GetOpen(app));
}
}  // namespace new_mix_dialog_test
