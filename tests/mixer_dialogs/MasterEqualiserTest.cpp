// The master equaliser's editor from the mixer (cell (6, 0)'s command): a
// preset lands in the mixer's setting text and the unit at once, OK keeps
// it, a quit writes it to the options file and the next start applies it;
// Cancel puts text and unit back; one editor at a time; a quit with it open.
#include <gtest/gtest.h>

#include <string>

#include "mixer_dialogs/mixsettings/BrevlinMixSettingsHooks.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "synth/units/VosFxPEqualiser.h"
#include "tests/mixer_dialogs/MixDialogsTestSupport.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace master_equaliser_test
{
using namespace mixdialogs;

constexpr const char* kRockBands = "1050=3.;1051=3.;1052=1.;1053=-2.";
constexpr int32_t kRockPreset = 20;
constexpr int32_t kPopPreset = 17;

class MasterEqualiserTest : public MixDialogsTest
{
protected:
    VosFxDialog* Open()
    {
        app->OpenEqualiserEditor();
        Pump();
        return BrevlinOpenEqualiserDialog(app);
    }
    static void Preset(VosFxDialog* d, int32_t index, const char* name)
    {
        static_cast<KxGadget_List*>(d->FindList("presetlist"))->OnItemSelected(0, index, name);
    }
    // The unit's first four band levels in whole dB.
    std::string Bands()
    {
        auto* eq = dynamic_cast<VosFxPEqualiser*>(app->GetMixerState().equaliser);
        if (!eq) return "<no equaliser>";
        std::string out;
        for (int32_t i = 0; i < 4; ++i) out += std::to_string(eq->GetBand(i).level >> 24) + ",";
        return out;
    }
    std::string Setting() const { return app->GetEqualiserSetting().GetText(); }
};

TEST_F(MasterEqualiserTest, APresetThenOkIsKeptWrittenAtQuitAndAppliedAtTheNextStart)
{
    VosFxDialog* d = Open();
    ASSERT_NE(nullptr, d) << "no equaliser editor";
    EXPECT_EQ("VosFxDialog_Equaliser", TopName());
    Preset(d, kRockPreset, "Rock");
    EXPECT_EQ("3,3,1,-2,", Bands()) << "the unit follows at once";
    EXPECT_NE(std::string::npos, Setting().find(kRockBands)) << Setting();
    EXPECT_TRUE(Key(d, KX_KEY_SOFTKEY_OK));
    EXPECT_EQ(nullptr, BrevlinOpenEqualiserDialog(app));
    EXPECT_NE(std::string::npos, Setting().find(kRockBands));
    Pump();
    EXPECT_FALSE(Alive(d));

    Restart();
    ASSERT_NE(nullptr, app);
    EXPECT_NE(std::string::npos, OptionsText().find(kRockBands)) << OptionsText();
    EXPECT_NE(std::string::npos, Setting().find(kRockBands));
    EXPECT_EQ("3,3,1,-2,", Bands());
}

TEST_F(MasterEqualiserTest, CancelAfterMovesLeavesTextAndUnitAsBefore)
{
    VosFxDialog* d = Open();
    ASSERT_NE(nullptr, d);
    Preset(d, kRockPreset, "Rock");
    Key(d, KX_KEY_SOFTKEY_OK);
    Pump();
    const std::string text = Setting(), bands = Bands();

    d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(d, (app->OpenEqualiserEditor(), BrevlinOpenEqualiserDialog(app))) << "one editor at a time";
    Preset(d, kPopPreset, "Pop");
    EXPECT_NE(bands, Bands());
    EXPECT_TRUE(Key(d, KX_KEY_ESCAPE));
    EXPECT_EQ(text, Setting());
    EXPECT_EQ(bands, Bands());
    Pump();
    EXPECT_FALSE(Alive(d));
}

TEST_F(MasterEqualiserTest, AQuitWithTheEditorOpenKeepsItsMoves)
{
    VosFxDialog* d = Open();
    ASSERT_NE(nullptr, d);
    Preset(d, kRockPreset, "Rock");
    Restart();
    ASSERT_NE(nullptr, app);
    EXPECT_EQ(nullptr, BrevlinOpenEqualiserDialog(app));
    EXPECT_EQ("3,3,1,-2,", Bands());
}
}  // namespace master_equaliser_test
