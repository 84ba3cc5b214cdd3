// The modal editor of a live unit: an equaliser renders through the output
// server on the offline device while its dialog (the test kind, bound to the
// equaliser's path until the equaliser's own dialog exists) moves a slider;
// every step reaches the unit at once, Cancel puts the unit and the caller's
// string back, and units without a layout path get no dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sound/VosFxServices.h"
#include "sound/output/VosFxAdaptorAom.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/factory/FxEditorModal.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "synth/VosSynthSetUp.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"

namespace fx_editor_modal_test
{

using namespace sounddialogs;

namespace
{
// Sets up a synthesiser without a real audio device and lets the tests build live units by class
// name, open the modal editor on them and compare three things: the unit, the caller's string and
// the dialog stack. A slider move travels from the dialog through the editor to the unit and the
// string within the same call, while a closed dialog is released later, when the surface handles
// its queue. The tests own the units and release them after the editor has gone.
class FxEditorModalTest : public SoundDialogTest
{
protected:
    FxEditorModalTest()
    {
        // The environment has to name the offline device before the set-up below runs. The base
        // fixture's constructor has finished by now, so the sound context already exists.
        m_audio.Set("GEMVANE_AUDIO", "offline");
        VosSynthSetUp();
    }
    VosFxP* MakeUnit(const char* kind)
    {
        VosFxInitRecord record{};
        record.size = sizeof record;
        record.context = &sound;
        // The result is one integer that carries either an error code or the unit's address.
        // Errors and zero both become null here; otherwise the caller owns the unit and must
        // release it.
        const intptr_t r = CreateFxUnitByClass(kind, &record);
        return VosFxIsError(r) || r == 0 ? nullptr : reinterpret_cast<VosFxP*>(r);
    }
    ScopedEnv m_audio;
};

TEST_F(FxEditorModalTest, EveryStepReachesTheRunningUnitAndCancelPutsItBack)
{
    VosFxP* eq = MakeUnit("equaliser");
    ASSERT_NE(nullptr, eq);
    // The test kind takes over the equaliser's path, which is why the dialog can later be cast to
    // FixtureFxDialog.
    ASSERT_TRUE(VosRegisterFxDialogKind("quenvar/sylbrin/p/equaliser/gui2", &FixtureFxDialog::Make));
    eq->SetParametersText("1=.5;");
    AomBufferDesc buffer;
    buffer.sampleRate = 44100;
    buffer.channels = 2;
    VosFxAdaptorAomDesc desc;
    desc.buffer = &buffer;
    desc.node = eq;
    VosFxAdaptorAom* adaptor = VosFxAdaptorAomCreate(&sound, &desc);
    ASSERT_NE(nullptr, adaptor);
    ASSERT_EQ(0, adaptor->Start());

    // Unit and string start from the same text, so position 50 below is the right opening value
    // whichever is looked at.
    KxString stored("1=.5;");
    FxEditorModal* modal = EditMixerEqualiser(root, eq, &stored);
    ASSERT_NE(nullptr, modal);
    auto* dialog = static_cast<FixtureFxDialog*>(modal->GetDialog());
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(50, VosGadget::GetPosition(dialog->Values().wet));
    for (int32_t p = 51; p <= 80; ++p)
    {
        Move(dialog->Values().wet, p);
        // Nothing is pumped between the move and this check, so the unit must have been changed
        // inside the move itself. At step 51 the value is 8556380, printed as ".51".
        EXPECT_EQ(VosFxPositionToPercent(p), eq->GetWetLevel()) << "step " << p << " not applied at once";
        char expected[64];
        VosFxFormatFix(expected, sizeof expected, VosFxPositionToPercent(p), 3);
        EXPECT_EQ(std::string("1024=50.;0=0.;1=") + expected + ";", stored.GetText());
    }
    // The audio thread keeps rendering meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    EXPECT_TRUE(Key(dialog, KX_KEY_ESCAPE));
    // The cancel report carries the opening values, so the wet level returns from 80 percent to
    // one half. The string comes back in the full form with all three ids, not in the short
    // "1=.5;" it was given.
    EXPECT_EQ(kVosFxOne / 2, eq->GetWetLevel());
    EXPECT_STREQ("1024=50.;0=0.;1=.5;", stored.GetText())
        << "the caller's string holds the opening parameters again";
    // A second key before the release reaches nothing.
    EXPECT_FALSE(dialog->IsVisible());
    // The dialog is hidden but still exists until the queue is pumped, so the pointer may be used
    // here and not after ProcessEvents.
    Key(dialog, KX_KEY_SOFTKEY_OK);
    juce::Thread::sleep(20);
    surface->ProcessEvents();
    EXPECT_EQ(nullptr, sound.TopDialog());
    EXPECT_EQ(kNoKeys, host.keys);

    // The output is stopped and its adaptor released before the unit, because the adaptor was
    // given the unit as its node to render.
    EXPECT_EQ(0, adaptor->Stop());
    adaptor->Release();
    eq->Release();
}

TEST_F(FxEditorModalTest, UnitsWithoutALayoutPathGetNoDialogAndControlAmplifiersTheAmplifiers)
{
    // With the amplifier path bound, the null results below come from the units and not from an
    // empty routing table.
    ASSERT_TRUE(VosRegisterFxDialogKind("quenvar/sylbrin/p/amplifier/gui2", &FixtureFxDialog::Make));
    for (const char* kind : {"c/random", "j", "j/c"})
    {
        VosFxP* unit = MakeUnit(kind);
        ASSERT_NE(nullptr, unit) << kind;
        KxString text("1=.5;");
        EXPECT_EQ(nullptr, OpenFxEditorModal(unit, root, &text)) << kind;
        EXPECT_STREQ("1=.5;", text.GetText());
        EXPECT_EQ(nullptr, sound.TopDialog());
        unit->Release();
    }
    // The control amplifier is made under another class name but must open the dialog registered
    // for the plain amplifier's path.
    VosFxP* amp = MakeUnit("c/amplifier");
    ASSERT_NE(nullptr, amp);
    KxString text;
    FxEditorModal* modal = OpenFxEditorModal(amp, root, &text);
    ASSERT_NE(nullptr, modal);
    ASSERT_NE(nullptr, modal->GetDialog());
    EXPECT_EQ(modal->GetDialog(), sound.TopDialog());
    Press(KX_KEY_SOFTKEY_OK);
    juce::Thread::sleep(20);
    surface->ProcessEvents();
    EXPECT_EQ(nullptr, sound.TopDialog());
    EXPECT_STREQ("", text.GetText()) << "OK without a change leaves the string alone";
    amp->Release();
}

TEST_F(FxEditorModalTest, NoDialogLeavesTheStringAndShowsNothing)
{
    VosFxP* eq = MakeUnit("equaliser");
    ASSERT_NE(nullptr, eq);
    KxString text("1050=3.;");
    const size_t before = Children();
    // No kind is registered here.
    VosResetSoundDialogRoutes();
    EXPECT_EQ(nullptr, OpenFxEditorModal(eq, root, &text));
    EXPECT_EQ(nullptr, OpenFxEditorModal(nullptr, root, &text));
    EXPECT_STREQ("1050=3.;", text.GetText());
    EXPECT_EQ(before, Children());
    eq->Release();
}
}  // namespace

}  // namespace fx_editor_modal_test
