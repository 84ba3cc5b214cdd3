// The factories' routing tables: exact byte comparison, the two-path entries,
// unbuilt kinds answering as unknown, and what a failed open or build leaves
// behind (nothing: the dialog is deleted, nothing shows, nothing is stacked).
#include <gtest/gtest.h>

#include <new>

#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"

namespace sound_dialog_factory_test
{

using namespace sounddialogs;

namespace
{
// Binds small test makers to the factories' paths, opens dialogs by path and checks the outcome
// through counters, child widgets, the dialog stack and the soft keys. One counter follows living
// panels: the constructor raises it and the destructor lowers it, so zero shows that a refused
// panel was really deleted. Panels and unit dialogs go through separate tables with separate
// failure values, 0 for panels and -999 for units. The tests replace bindings made by the fixture,
// whose constructor and destructor both reset the routes.
int g_panelsAlive = 0;
// Counts calls to CountingMaker. The tests set it to zero before an opening, so that 1 means the
// bound maker was asked exactly once.
int g_dialogsMade = 0;

// A panel that opens on the test kind's layout, or refuses to.
class TestPanel : public VosAppSylbrinDialog
{
public:
    TestPanel(KxHostSurface* s, int32_t mode) : VosAppSylbrinDialog(s), mode(mode) { ++g_panelsAlive; }
    ~TestPanel() override { --g_panelsAlive; }
    // The panel joins the dialog stack as its last step, after the layout has loaded. On either
    // early return it is therefore not on the stack, and the factory can delete it without undoing
    // that.
    bool Open(KxWidget* parent, void* m, const void*) override
    {
        model = m;
        if (refuse) return false;
        KxDialogBuildParams p;
        p.layoutPath = FixtureFxDialog::kLayoutPath;
        p.user = this;
        if (!LoadLayout(parent, &p)) return false;
        PushOnDialogStack();
        return true;
    }
    static VosAppSylbrinDialog* Make(KxHostSurface* s, int32_t mode) { return new (std::nothrow) TestPanel(s, mode); }
    // A maker is a plain function taking a surface and a mode, so the wish to refuse cannot be
    // passed in and needs a maker of its own.
    static VosAppSylbrinDialog* MakeRefusing(KxHostSurface* s, int32_t mode)
    {
        TestPanel* p = new (std::nothrow) TestPanel(s, mode);
        p->refuse = true;
        return p;
    }
    int32_t mode;
    void* model = nullptr;
    bool refuse = false;
};

// Counts the call first and then builds the normal test kind, so the dialog behaves as usual while
// the count shows which maker the route led to.
VosFxDialog* CountingMaker(KxHostSurface* s)
{
    ++g_dialogsMade;
    return FixtureFxDialog::Make(s);
}

// The test kind pointed at a layout that does not exist.
class BrokenKind : public FixtureFxDialog
{
public:
    using FixtureFxDialog::FixtureFxDialog;
    // Without its own Make the class would inherit the one that builds a plain FixtureFxDialog,
    // and the layout path below would not come into play.
    static VosFxDialog* Make(KxHostSurface* s) { return new (std::nothrow) BrokenKind(s); }

protected:
    // The object itself can be created; the failure comes later, when the layout is loaded, which
    // is the point where the factory has a dialog to delete.
    const char* GetLayoutPath() const override { return "quenvar/sylbrin/p/nothing/gui.xml"; }
};

class SoundDialogFactoryTest : public SoundDialogTest
{
};

TEST_F(SoundDialogFactoryTest, PanelPathsMatchByteForByte)
{
    int model = 0;
    // Unregistered: unknown, nothing shown.
    EXPECT_EQ(0, CreateSylbrinDialog("quenvar/sylbrin/effects", root, &model, nullptr));
    ASSERT_TRUE(VosRegisterSylbrinPanel("quenvar/sylbrin/effects", &TestPanel::Make));
    ASSERT_TRUE(VosRegisterSylbrinPanel("quenvar/sylbrin/samples_dls", &TestPanel::Make));
    // Registration binds a maker to a path the table already knows. It does not add paths, so an
    // unknown one is refused.
    EXPECT_FALSE(VosRegisterSylbrinPanel("quenvar/sylbrin/nopanel", &TestPanel::Make));
    const size_t before = Children();
    // The wrong paths differ from a registered one by a capital letter, an added slash and a
    // missing last letter, and the last is empty. None may reach the maker.
    for (const char* wrong : {"Quenvar/sylbrin/effects", "quenvar/sylbrin/effects/", "quenvar/sylbrin/effect", ""})
    {
        EXPECT_EQ(0, CreateSylbrinDialog(wrong, root, &model, nullptr)) << wrong;
        EXPECT_EQ(before, Children()) << wrong;
        EXPECT_EQ(0, g_panelsAlive) << wrong;
    }
    EXPECT_EQ(0, CreateSylbrinDialog(nullptr, root, &model, nullptr));

    const intptr_t r = CreateSylbrinDialog("quenvar/sylbrin/effects", root, &model, nullptr);
    ASSERT_GT(r, 0);
    auto* panel = reinterpret_cast<TestPanel*>(r);
    // The model pointer must arrive in Open unchanged. The mode is not an argument of the call:
    // the factory supplies it from the path, 0 here and 1 for the DLS samples, although both paths
    // use the same maker.
    EXPECT_EQ(&model, panel->model);
    EXPECT_EQ(0, panel->mode);
    EXPECT_EQ(before + 1, Children());
    EXPECT_TRUE(panel->IsVisible());
    const intptr_t dls = CreateSylbrinDialog("quenvar/sylbrin/samples_dls", root, &model, nullptr);
    ASSERT_GT(dls, 0);
    EXPECT_EQ(1, reinterpret_cast<TestPanel*>(dls)->mode) << "the samples panel opens in DLS-bank mode";
    // The DLS panel was opened second and lies on top, so it is closed first.
    CloseAndPump(reinterpret_cast<KxDialog*>(dls));
    CloseAndPump(panel);
    EXPECT_EQ(0, g_panelsAlive);
}

TEST_F(SoundDialogFactoryTest, APanelThatDoesNotOpenIsDeletedAndAnswersNothing)
{
    ASSERT_TRUE(VosRegisterSylbrinPanel("quenvar/sylbrin/monitor", &TestPanel::MakeRefusing));
    const size_t before = Children();
    EXPECT_EQ(0, CreateSylbrinDialog("quenvar/sylbrin/monitor", root, nullptr, nullptr));
    // No events are pumped before this check, so the refusing panel has to be deleted within the
    // call and not by a deferred release.
    EXPECT_EQ(0, g_panelsAlive);
    EXPECT_EQ(before, Children());
    EXPECT_EQ(nullptr, sound.TopDialog());
}

TEST_F(SoundDialogFactoryTest, UnitPathsMatchExactlyAndBothFormsOfATwoPathEntryAgree)
{
    // The wavetable voice's path ends in "gui"; with a "2" it is unknown.
    ASSERT_TRUE(VosRegisterFxDialogKind("quenvar/sylbrin/p/tg/wavetable/gui", &CountingMaker));
    EXPECT_FALSE(VosRegisterFxDialogKind("quenvar/sylbrin/p/tg/wavetable/gui2", &CountingMaker));
    Opener opener;
    VosFxDialogOpenParams p = opener.Params(root, nullptr);
    g_dialogsMade = 0;
    EXPECT_EQ(-999, CreateFxDialogForUnit("quenvar/sylbrin/p/tg/wavetable/gui2", root, &p));
    // The count proves that the near miss was turned away before a dialog was made, not made and
    // then thrown away.
    EXPECT_EQ(0, g_dialogsMade);
    intptr_t r = CreateFxDialogForUnit("quenvar/sylbrin/p/tg/wavetable/gui", root, &p);
    ASSERT_FALSE(VosSoundDialogFailed(r));
    EXPECT_EQ(1, g_dialogsMade);
    CloseAndPump(reinterpret_cast<KxDialog*>(r));

    // Registering either form binds the entry; both forms open it.
    const char* const pairs[][2] = {
        {"quenvar/sylbrin/p/com/orla_group/chorus/gui2", "quenvar/sylbrin/p/chorus/gui2"},
        {"quenvar/sylbrin/p/fastreverb/gui2", "quenvar/sylbrin/p/com/orla_group/fastreverb/gui2"},
        {"quenvar/sylbrin/p/com/orla_group/filter/gui2", "quenvar/sylbrin/p/filter/gui2"},
        {"quenvar/sylbrin/p/reverb/gui2", "quenvar/sylbrin/p/com/orla_group/reverb/gui2"},
    };
    for (const auto& pair : pairs)
    {
        // The fixture's set-up has already run, so this also shows that a new registration
        // replaces an earlier one: the count of 1 below can come only from CountingMaker.
        ASSERT_TRUE(VosRegisterFxDialogKind(pair[0], &CountingMaker)) << pair[0];
        for (const char* path : pair)
        {
            g_dialogsMade = 0;
            r = CreateFxDialogForUnit(path, root, &p);
            ASSERT_FALSE(VosSoundDialogFailed(r)) << path;
            EXPECT_EQ(1, g_dialogsMade) << path;
            EXPECT_STREQ("VosFxDialog", reinterpret_cast<VosFxDialog*>(r)->GetName());
            CloseAndPump(reinterpret_cast<KxDialog*>(r));
        }
    }
    // Case and a trailing slash count.
    EXPECT_EQ(-999, CreateFxDialogForUnit("quenvar/sylbrin/p/Chorus/gui2", root, &p));
    EXPECT_EQ(-999, CreateFxDialogForUnit("quenvar/sylbrin/p/chorus/gui2/", root, &p));
    // A path of the table with no kind registered for it: as unknown (every
    // path has its kind now, so the routes are cleared first).
    VosResetSoundDialogRoutes();
    // This path is spelled correctly, yet gives the same -999 as an unknown one; a caller cannot
    // tell the two cases apart.
    EXPECT_EQ(-999, CreateFxDialogForUnit("quenvar/sylbrin/p/tg/dsynth/gui2", root, &p));
    EXPECT_EQ(-999, CreateFxDialogForUnit(nullptr, root, &p));
    EXPECT_TRUE(opener.calls.empty());
}

TEST_F(SoundDialogFactoryTest, AFailedBuildDeletesTheDialogAndShowsNothing)
{
    ASSERT_TRUE(VosRegisterFxDialogKind("quenvar/sylbrin/p/delay/gui2", &BrokenKind::Make));
    Opener opener;
    VosFxDialogOpenParams p = opener.Params(root, "1024=3.;");
    const size_t before = Children();
    // The dialog is made, its layout fails to load and the factory answers -999. The checks after
    // it confirm that no child, stack entry or soft key is left and that the opener hears nothing.
    EXPECT_EQ(-999, CreateFxDialogForUnit("quenvar/sylbrin/p/delay/gui2", root, &p));
    EXPECT_EQ(before, Children());
    EXPECT_EQ(nullptr, sound.TopDialog());
    EXPECT_EQ(kNoKeys, host.keys);
    EXPECT_TRUE(opener.calls.empty());
    // No record, no parent: refused before anything is made.
    g_dialogsMade = 0;
    // The same path is bound again, now to a maker that works, so the refusals below are caused by
    // the null record and the null parent and not by the broken layout.
    ASSERT_TRUE(VosRegisterFxDialogKind("quenvar/sylbrin/p/delay/gui2", &CountingMaker));
    EXPECT_EQ(-999, CreateFxDialogForUnit("quenvar/sylbrin/p/delay/gui2", root, nullptr));
    EXPECT_EQ(-999, CreateFxDialogForUnit("quenvar/sylbrin/p/delay/gui2", nullptr, &p));
    EXPECT_EQ(before, Children());
}

int g_fakeEditorOpens = 0;
// Returns null, so there is no dialog to close afterwards; the counter alone shows that the opener
// was asked.
VosAppSylbrinDialog* FakeFxmEditor(KxWidget*, const VosFxmEditorOpenParams*)
{
    ++g_fakeEditorOpens;
    return nullptr;
}

TEST_F(SoundDialogFactoryTest, TheNetworkEditorIsAbsentUntilRegistered)
{
    // No editor registered: nothing opens and nothing is shown.
    VosRegisterFxmEditor(nullptr);
    const size_t before = Children();
    VosFxmEditorOpenParams params{};
    EXPECT_EQ(nullptr, OpenFxmEditor(root, &params));
    EXPECT_EQ(before, Children());
    EXPECT_EQ(nullptr, sound.TopDialog());
    // Registered, the editor's opener is the one asked.
    g_fakeEditorOpens = 0;
    VosRegisterFxmEditor(&FakeFxmEditor);
    OpenFxmEditor(root, &params);
    EXPECT_EQ(1, g_fakeEditorOpens);
    // Puts the real editor's opener back, so the fake one does not stay registered after this
    // test.
    VosRegisterFxmEditor(&VosAppSylbrinDialog_Fxm::OpenEditor);
}
}  // namespace

}  // namespace sound_dialog_factory_test
