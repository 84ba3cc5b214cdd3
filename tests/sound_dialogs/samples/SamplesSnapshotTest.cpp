// Snapshots at 640 x 920 of the samples panel in both modes and of the
// recent-files dialog with three entries and empty with its notice. Each is
// also written to the test's working folder; the checks look for the panel
// colours and for ink where titles, labels and list items are.
#include "tests/sound_dialogs/samples/SamplesTestSupport.h"

namespace
{
using samplestest::SamplesPanelTest;

class SamplesSnapshotTest : public SamplesPanelTest
{
protected:
    // Counts the pixels of the w by h rectangle at x, y with red, green and blue each above 224.
    // Requiring all three keeps a strongly coloured background from counting.
    static int Light(const juce::Image& image, int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
            {
                const juce::Colour c = image.getPixelAt(i, j);
                if (c.getRed() > 0xE0 && c.getGreen() > 0xE0 && c.getBlue() > 0xE0) ++n;
            }
        return n;
    }
    // Blue minus red at a point of the colour panel.
    static int BlueOverRed(const juce::Image& image, int x, int y)
    {
        const juce::Colour c = image.getPixelAt(x, y);
        return int(c.getBlue()) - int(c.getRed());
    }
};

TEST_F(SamplesSnapshotTest, DlsModeShowsItsWavetableItemAndDestination)
{
    ASSERT_NE(nullptr, Open(true));
    Import(VosAppSylbrinDialog_Samples2::kDlsFileRequest, "banks/gm.dls");
    Press("loadbankradiobutton");
    // 1 * 256 + 2 = 258, the destination number whose ink is looked for below.
    MoveKnob("tobankmajslider", 1);
    MoveKnob("tobankminslider", 2);
    const juce::Image image = Snapshot("samples_dls_panel.png");
    ASSERT_EQ(640, image.getWidth());
    ASSERT_EQ(920, image.getHeight());
    // The two modes are told apart by sign: here blue must exceed red by more than 15, on the
    // audio panel red must exceed blue by more than 15.
    EXPECT_GT(BlueOverRed(image, 320, 298), 15) << "the DLS panel's blue-green colour";
    EXPECT_GT(Light(image, 190, 10, 430, 80), 40) << "the white title";
    EXPECT_GT(Ink(image, 30, 186, 300, 44), 40) << "the DLS file's name";
    EXPECT_GT(Ink(image, 120, 564, 110, 36), 20) << "\"258\"";
    EXPECT_GT(Ink(image, 20, 468, 190, 44), 5) << "the from-bank list's \"0\"";
    EXPECT_GT(Ink(image, 230, 468, 390, 44), 40) << "\"001-Acoustic Grand Piano\"";
}

TEST_F(SamplesSnapshotTest, AudioModeShowsItsInstrumentAndSample)
{
    ASSERT_NE(nullptr, Open(false));
    Import(VosAppSylbrinDialog_Samples2::kSampleFileRequest, "s/kick.wav");
    // Position 5 reads as 006 here too, but the audio panel names it Harpsichord, where the DLS
    // panel says Electric Piano 2.
    MoveKnob("swt_patchslider", 5);
    const juce::Image image = Snapshot("samples_audio_panel.png");
    ASSERT_EQ(640, image.getWidth());
    EXPECT_LT(BlueOverRed(image, 320, 186), -15) << "the audio panel's orange colour";
    EXPECT_GT(Light(image, 190, 10, 430, 80), 40) << "the white title";
    EXPECT_GT(Ink(image, 250, 272, 370, 36), 40) << "\"006-Harpsichord\"";
    EXPECT_GT(Ink(image, 20, 724, 300, 44), 40) << "the sample's name";
}

TEST_F(SamplesSnapshotTest, RecentFilesDialogWithThreeEntriesAndEmpty)
{
    // Added last to first, since each new entry goes to the top; first.dls ends up in row 0.
    recent->AddToFront("banks/third.dls");
    recent->AddToFront("banks/second.dls");
    recent->AddToFront("banks/first.dls");
    KxFileDialogRequest request;
    KxDialog_MruDialog* dialog = KxDialog_MruDialog::Show(root, request, recent);
    ASSERT_NE(nullptr, dialog);
    juce::Image image = Snapshot("mru_dialog.png");
    ASSERT_EQ(920, image.getHeight());
    EXPECT_GT(Light(image, 120, 10, 300, 80), 40) << "\"Recent Used\"";
    // Rows are 60 pixels apart from y = 100, so the three are searched at 100, 160 and 220.
    for (int row = 0; row < 3; ++row) EXPECT_GT(Ink(image, 10, 100 + row * 60, 620, 52), 40) << "entry " << row;
    // Where a fourth row would be, at 100 + 180, the search starts 4 pixels lower and must find no
    // ink at all.
    EXPECT_EQ(0, Ink(image, 10, 100 + 3 * 60 + 4, 620, 50)) << "no fourth entry";
    CloseAndPump(dialog);

    // The notice appears for an empty list, so the entries go before the dialog is opened again.
    recent->Clear();
    dialog = KxDialog_MruDialog::Show(root, request, recent);
    ASSERT_NE(nullptr, dialog);
    Pump();
    image = Snapshot("mru_dialog_empty.png");
    EXPECT_GT(Ink(image, 20, 160, 390, 175), 100) << "the notice's heading";
    EXPECT_GT(Ink(image, 20, 342, 570, 120), 100) << "the notice's message";
    // The notice is an alert among the dialog's children. It is finished and the events are run
    // before the dialog itself is closed.
    for (KxWidget* child : dialog->GetChildren())
        if (std::strcmp(child->GetName(), "KxDialog_Alert") == 0) static_cast<KxDialog_Alert*>(child)->Finish(true);
    Pump();
    CloseAndPump(dialog);
}
}  // namespace
