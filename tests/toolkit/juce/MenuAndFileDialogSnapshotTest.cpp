// The popup menu and the file dialog on a real JUCE host under Xvfb: their
// rows are drawn inside the list, the dialog covers the window, and after
// it ends the window shows what was under it again. Writes
// popup_menu.png and file_dialog.png into the test folder.
#include "base/KxHostServices.h"
#include "resources/GemvaneMountArchives.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/gadgets/display/DisplayGadgetTestSupport.h"
#include "toolkit/dialogs/KxDialog_FileDialog.h"
#include "toolkit/dialogs/KxDialog_PopupMenu.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace menu_and_file_dialog_snapshot_test
{

using namespace display_test;

namespace
{
// Used only while the toolkit has no edit-text kind of its own.
class PlainField : public KxGadget
{
public:
    explicit PlainField(KxHostSurface* s) : KxGadget(s) {}
    int32_t GetKind() const override { return KX_KIND_EDITTEXT; }
    bool SetText(const char* text) override
    {
        // A null text becomes the empty string, because assigning a null pointer to a std::string
        // is undefined. GetText can therefore hand out a valid C string at once, also before the
        // first SetText.
        m_text = text ? text : "";
        return true;
    }
    const char* GetText() const override { return m_text.c_str(); }

private:
    std::string m_text;
};

// Has the signature the factory registry takes. The string argument is left unnamed since this
// maker reports no error text. The field goes into the dialog that is being built, at the place
// the build item gives.
KxGadget* MakePlainField(const KxGadgetBuildItem& build, std::string&)
{
    PlainField* f = new PlainField(build.surface);
    f->Construct();
    build.dialog->AddChild(f, 0);
    f->SetBounds(build.x, build.y, build.w, build.h);
    return f;
}

class MenuAndFileDialogSnapshotTest : public DisplayJuceTest
{
protected:
    void SetUp() override
    {
        KxToolkitSetUp(fx.context.get(), nullptr);
        if (!KxFindGadgetFactory(KX_KIND_EDITTEXT)) KxRegisterGadgetFactory(KX_KIND_EDITTEXT, &MakePlainField);
        mountBuiltInSkin(fx.context.get());
        mountBuiltInArchives(fx.context.get());
        Start(640, 920);
    }
    void Save(const juce::Image& image, const char* name)
    {
        juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
        // A juce::FileOutputStream on an existing file starts at its end, so an old picture must
        // go first or the new PNG would be appended to it.
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
    }
    // Dark text pixels inside each of the list's first rows.
    static std::vector<int> InkPerRow(const juce::Image& image, KxGadget_List* list, int rows)
    {
        // Yields one count per row, in row order. The strip starts at the list's absolute position
        // plus the row's own top and leaves out the rightmost 20 pixels. The caller must not ask
        // for more rows than the list holds.
        std::vector<int> ink;
        const KxPoint at = list->GetAbsolutePosition();
        for (int i = 0; i < rows; ++i)
            ink.push_back(CountDark(image, {at.x, at.y + list->GetItemTop(i), list->GetWidth() - 20,
                                            list->GetItemHeight(i)},
                                    90));
        return ink;
    }
};

// The table carries its own end: the entry with -1 and a null text. The request is given no count,
// so an added item must stay above that entry.
const KxPopupMenuItem kItems[] = {
    {0, 1, "Cut", 0, 0, nullptr},
    {0, 2, "Copy", 0, 0, nullptr},
    {0, 3, "Paste", 0, 0, nullptr},
    {-1, 0, nullptr, 0, 0, nullptr},
};
}  // namespace

TEST_F(MenuAndFileDialogSnapshotTest, PopupMenuRowsAreOnScreen)
{
    // Taken before the menu opens. The last check of the case needs it to show that the window was
    // plain grey to begin with: 640 * 920 = 588800 pixels.
    const juce::Image before = Render();
    KxPopupMenuRequest r;
    r.items = kItems;
    KxDialog_PopupMenu* m = KxDialog_PopupMenu::Show(Root(), r);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(640, m->GetWidth());
    EXPECT_EQ(920, m->GetHeight());
    const juce::Image image = Render();
    Save(image, "popup_menu.png");
    KxGadget_List* list = m->GetList();
    for (int ink : InkPerRow(image, list, 3)) EXPECT_GT(ink, 20) << "each row's text is drawn";
    EXPECT_LT(CountColour(image, {0, 0, 640, 920}, kGrey), 100) << "the menu covers the window";

    m->Cancel();
    const juce::Image after = Render();
    EXPECT_EQ(640 * 920, CountColour(after, {0, 0, 640, 920}, kGrey)) << "gone from the screen at once";
    EXPECT_EQ(CountColour(before, {0, 0, 640, 920}, kGrey), 640 * 920);
}

TEST_F(MenuAndFileDialogSnapshotTest, FileDialogListsATreeOnScreen)
{
    TempFolder tree;
    tree.MakeFolder("songs/Drafts");
    tree.Write("songs/ambient.mid", "m");
    tree.Write("songs/noise.wav", "w");
    KxFileDialogRequest r;
    // This pattern keeps noise.wav out of the list. Three rows remain: row 0, then the folder in
    // brackets, then ambient.mid.
    r.types = "*.mid";
    r.folder = tree / "songs";
    r.noFavouritesFirst = 1;
    KxDialog_FileDialog* d = KxDialog_FileDialog::Show(Root(), r);
    ASSERT_NE(nullptr, d);
    KxGadget_List* files = d->GetFileList();
    ASSERT_EQ(3, files->GetCount());
    EXPECT_STREQ("(Drafts)", files->GetItemText(1));
    EXPECT_STREQ("ambient.mid", files->GetItemText(2));
    const juce::Image image = Render();
    Save(image, "file_dialog.png");
    for (int ink : InkPerRow(image, files, 3)) EXPECT_GT(ink, 10) << "each row's text is drawn";
    EXPECT_FALSE(d->GetFavouritesList()->IsShowing()) << "the favourites stay hidden";
    d->CancelDialog();
    // Rendered straight after the cancel, so one leftover pixel of the dialog would make the grey
    // count fall short of the full window.
    EXPECT_EQ(640 * 920, CountColour(Render(), {0, 0, 640, 920}, kGrey));
}

}  // namespace menu_and_file_dialog_snapshot_test
