// The envelope dialog on its real layout: labels, slider ranges, the
// dropped control-input ids and the option boxes it never shows.
#include <gtest/gtest.h>

#include <string>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"

using namespace sounddialogs;

namespace
{
class UnitDialogsTwoTest : public SoundDialogTest
{
protected:
    VosFxDialog* Open(Opener& opener, const char* path, const char* text = nullptr)
    {
        VosFxDialogOpenParams p = opener.Params(root, text);
        const intptr_t r = CreateFxDialogForUnit(path, root, &p);
        if (VosSoundDialogFailed(r) || r == 0) return nullptr;
        opener.dialog = reinterpret_cast<VosFxDialog*>(r);
        return opener.dialog;
    }
    static std::string Label(VosFxDialog* d, const char* name)
    {
        KxGadget* g = d->FindText(name);
        return g ? g->GetText() : "(missing)";
    }
};

constexpr const char* kEnvelope = "quenvar/sylbrin/p/c/envelope/gui2";

TEST_F(UnitDialogsTwoTest, EnvelopeOpensOnItsDefaultsWithoutTheOptionBoxes)
{
    for (const char* text : {static_cast<const char*>(nullptr), "1041=5;1043=7;1059=1;"})
    {
        Opener opener;
        VosFxDialog* d = Open(opener, kEnvelope, text);
        ASSERT_NE(nullptr, d);
        EXPECT_STREQ("VosFxDialog_Envelope", d->GetName());
        EXPECT_STREQ("1040=0;1042=10;1044=10;1046=50;1048=0;1050=0;1052=400;1054=100;1056=50;1058=0;",
                     d->GetInitialAllText().GetText());
        EXPECT_STREQ("", d->GetInitialNonDefaultText().GetText()) << "odd ids are the unit's inputs";
        struct Shown
        {
            const char* label;
            const char* text;
        };
        for (const Shown& s : {Shown{"delaylabel", "0"}, Shown{"attacklabel", "10"}, Shown{"holdlabel", "10"},
                               Shown{"decaylabel", "50"}, Shown{"postattacklabel", "0"}, Shown{"postholdlabel", "0"},
                               Shown{"releaselabel", "400"}, Shown{"attackpercentlabel", "100 %"},
                               Shown{"sustainpercentlabel", "50 %"}, Shown{"postattackpercentlabel", "0 %"}})
            EXPECT_EQ(s.text, Label(d, s.label)) << s.label;
        for (const char* box : {"advancedcheckbox", "cvtriggercheckbox"})
        {
            KxGadget* g = d->FindCheckbox(box);
            ASSERT_NE(nullptr, g) << box;
            EXPECT_FALSE(g->IsVisible()) << box;
        }
        EXPECT_EQ(-999, d->SetOption(1, 44100));
        CloseAndPump(d);
    }
}

TEST_F(UnitDialogsTwoTest, EnvelopeSlidersAndValuesBeyondThem)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kEnvelope, "1052=10500;1056=-250;");
    ASSERT_NE(nullptr, d);
    KxGadget* release = d->FindSlider("releaseslider");
    KxGadget* sustain = d->FindSlider("sustainpercentslider");
    EXPECT_EQ(10000, VosGadget::GetPosition(release));
    EXPECT_EQ("10500", Label(d, "releaselabel")) << "the label keeps the full value";
    EXPECT_EQ(0, VosGadget::GetPosition(sustain));
    EXPECT_STREQ("1052=10500;1056=-250", d->GetInitialNonDefaultText().GetText());
    Move(release, 9999);
    Move(release, 10000);
    EXPECT_EQ("1052=10000;1056=-250", opener.lastNonDefault);
    Move(sustain, 1);
    Move(sustain, 0);
    EXPECT_EQ("1052=10000;1056=-100", opener.lastNonDefault);
    EXPECT_EQ("-100 %", Label(d, "sustainpercentlabel"));
    Move(d->FindSlider("attackslider"), 0);
    EXPECT_EQ("1042=0;1052=10000;1056=-100", opener.lastNonDefault);
    Move(d->FindSlider("attackpercentslider"), 200);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1054=100;"));
    EXPECT_EQ("100 %", Label(d, "attackpercentlabel"));
    CloseAndPump(d);
}
}  // namespace
