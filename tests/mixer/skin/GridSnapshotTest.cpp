// The built-in mixer skin's grid on a real JUCE host component under a
// virtual display: every cell framed in its track's colour at the rectangle
// the skin gives it, the track titles from the skin's catalogue, the fixed
// table's images in the cells that show them and the FX cells' empty face.
// Checked at known points; saved as "mixer_grid.png" (and
// "mixer_grid_half.png" on a half-size surface) in the working folder.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "mixer/skin/BrevlinSkin.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace
{
constexpr uint32_t kBackground = 0x101418;
constexpr uint32_t kFrameOutside = 0x404850;

// The track a grid row belongs to, or -1.
int32_t TrackOf(const BrevlinSkin& skin, int32_t row)
{
    const int32_t t = row - skin.GetFirstTrackCellY();
    return t >= 0 && t < skin.GetTrackCount() ? t : -1;
}

// What the picture shows in a cell: an image number of the fixed table, or -1.
int32_t ImageOf(const BrevlinSkin& skin, const mm_cellinfo& cell, int32_t column, int32_t track)
{
    const int32_t index = column - skin.GetFirstTrackCellX();
    switch (cell.kind)
    {
    case kCellTrackMuteSolo: return track % 2 ? 7 : 6;  // mute and solo flags
    case 16: return 10 + track % 4;                    // the play-mode flags
    case kCellContent:
        if (track == 2 && index <= 1) return 8 + index;  // skip, silent
        if (track == 4 && index <= 1) return 16 + index;  // bars, repeats
        return -1;
    default: return -1;
    }
}

// Paints the grid from the skin alone.
class GridPicture : public KxWidget
{
public:
    using KxWidget::KxWidget;
    void Paint(KxGraphicsContext* ctx) override
    {
        ctx->FillRect(0, 0, kBackground, GetWidth(), GetHeight());
        if (!skin) return;
        KxFont* font = CreateSkinFont(this, skin->GetSkinValue("ui", "fontcell", 17));
        for (int32_t row = 0; row < skin->GetRowCount(); ++row)
            for (int32_t column = 0; column < skin->GetVisibleColumns(); ++column)
            {
                const mm_cellinfo* cell = skin->GetCell(column, row);
                if (!cell || cell->w <= 0 || cell->h <= 0) continue;
                const int32_t track = TrackOf(*skin, row);
                const uint32_t frame = track >= 0 ? skin->GetTrackColour(track) & 0xFFFFFF : kFrameOutside;
                ctx->DrawRect(cell->x, cell->y, frame, cell->w, cell->h, 2);
                const int32_t image = ImageOf(*skin, *cell, column, track);
                if (image >= 0)
                    if (KxImage* picture = skin->GetImage(image))
                        picture->DrawFittedWithInset(ctx, cell->x + 2, cell->y + 2, cell->w - 4, cell->h - 4, 1.0f, 0);
                if (cell->kind == kCellTrackFx || cell->kind == kCellGlobalFx)
                    if (fxFace)
                        fxFace->DrawFittedWithInset(ctx, cell->x + 2, cell->y + 2, cell->w - 4, cell->h - 4, 1.0f, 0);
                if (cell->kind == kCellTrackVolume && font)
                {
                    int32_t length = 0;
                    const int32_t message = skin->GetTrackTable()[track].message;
                    const char* title = skin->GetMessage(message, &length);
                    if (title)
                        DrawTextInRect(ctx, font, cell->x, cell->y, cell->w, cell->h, title, length, 1 | 4, 0xFFFFFF);
                }
            }
    }
    BrevlinSkin* skin = nullptr;
    KxImage* fxFace = nullptr;
};

KxWidget* MakePicture(KxHostSurface* s)
{
    auto* w = new GridPicture(s);
    w->Construct();
    return w;
}

class GridSnapshot : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }

    void Open(int width, int height)
    {
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            fx.context->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        component = std::make_unique<Kx2dComponent_Juce>(fx.context.get());
        component->setSize(width, height);
        KxWidget_AppAdaptor* app = new KxWidget_AppAdaptor(fx.context.get());
        app->Init();
        app->SetRootFactory(&MakePicture);
        component->Start(app);
        app->Release();
        KxHostSurface* surface = component->GetSurface();
        picture = dynamic_cast<GridPicture*>(surface->GetRoot());
        ASSERT_NE(nullptr, picture);
        picture->SetSize(width, height);
        skin = std::make_unique<BrevlinSkin>(nullptr, fx.context.get(), surface, "quenvar/brevlin/skins");
        ASSERT_EQ(0, skin->Load(SkinBase::kBuiltInPath, ""));
        ASSERT_TRUE(skin->LoadCellImages());
        fxFace = surface->GetGuiAdaptor()->LoadSkinImage("[skin]/fxcells/fx_empty.png", false);
        ASSERT_NE(nullptr, fxFace);
        picture->skin = skin.get();
        picture->fxFace = fxFace;
    }
    ~GridSnapshot() override
    {
        if (picture) picture->skin = nullptr, picture->fxFace = nullptr;
        if (fxFace) fxFace->Release();
        skin.reset();
        component.reset();
    }
    juce::Image Snapshot(const char* name)
    {
        const juce::Image image = component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f);
        juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }
    static bool Near(juce::Colour a, uint32_t rgb, int tolerance = 12)
    {
        const juce::Colour b(0xff000000 | rgb);
        return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
               std::abs(a.getBlue() - b.getBlue()) <= tolerance;
    }
    static uint32_t Rgb(juce::Colour c) { return c.getARGB() & 0xFFFFFF; }
    static int Count(const juce::Image& image, int x, int y, int w, int h, uint32_t rgb, int tolerance = 40)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += Near(image.getPixelAt(i, j), rgb, tolerance);
        return n;
    }
    // The commonest opaque colour of a fixed-table image, as it is stored.
    uint32_t MainColour(int32_t number) const
    {
        KxImage* image = skin->GetImage(number);
        std::map<uint32_t, int> counts;
        for (int32_t y = 0; image && y < image->GetHeight(); ++y)
            for (int32_t x = 0; x < image->GetWidth(); ++x)
            {
                const uint32_t p = image->GetPixel(x, y);
                if ((p >> 24) > 240) ++counts[p & 0xFFFFFF];
            }
        uint32_t best = 0;
        int most = 0;
        for (const auto& c : counts)
            if (c.second > most) best = c.first, most = c.second;
        return best;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ToolkitFixture fx;
    std::unique_ptr<Kx2dComponent_Juce> component;
    GridPicture* picture = nullptr;
    std::unique_ptr<BrevlinSkin> skin;
    KxImage* fxFace = nullptr;
};

TEST_F(GridSnapshot, TheBuiltInGridShowsItsCellsTitlesAndImages)
{
    Open(640, 920);
    ASSERT_EQ(14, skin->GetRowCount());
    const juce::Image image = Snapshot("mixer_grid.png");

    // Frames: track 3's first content cell (column 2, row 4: x 160-239,
    // y 288-343) in track 3's colour; a cell of row 0 in the outside grey;
    // inside a plain content cell the background.
    EXPECT_TRUE(Near(image.getPixelAt(200, 288), 0xF79D84, 3)) << std::hex << Rgb(image.getPixelAt(200, 288));
    EXPECT_TRUE(Near(image.getPixelAt(160, 316), 0xF79D84, 3));
    EXPECT_TRUE(Near(image.getPixelAt(120, 60), kFrameOutside, 3));
    EXPECT_TRUE(Near(image.getPixelAt(200, 316), kBackground, 3));
    // Track 0's mute flag and track 1's solo flag in their mute/solo cells
    // (column 1), track 2's skip and silent images in its first two cells.
    // Each shows in its cell (its commonest colour covers part of it) and
    // not in the empty content cell of the same row (column 5).
    const struct { int column, row, number; } images[] = {
        {1, 1, 6}, {1, 2, 7}, {2, 3, 8}, {3, 3, 9}, {2, 5, 16}, {3, 5, 17}, {6, 1, 10}, {6, 2, 11}, {6, 3, 12}, {6, 4, 13},
    };
    for (const auto& at : images)
    {
        ASSERT_NE(nullptr, skin->GetImage(at.number)) << at.number;
        const uint32_t colour = MainColour(at.number);
        const mm_cellinfo* cell = skin->GetCell(at.column, at.row);
        const mm_cellinfo* empty = skin->GetCell(5, at.row);
        EXPECT_GT(Count(image, cell->x + 3, cell->y + 3, cell->w - 6, cell->h - 6, colour, 30), 15)
            << "image " << at.number << std::hex << " colour " << colour;
        EXPECT_EQ(0, Count(image, empty->x + 3, empty->y + 3, empty->w - 6, empty->h - 6, colour, 30)) << at.number;
    }
    // The FX column shows the empty face: not the background at its centre.
    EXPECT_FALSE(Near(image.getPixelAt(600, 148), kBackground, 3));
    // Track titles: white ink in the middle band of the volume cells (column 0),
    // none in their corners.
    for (int track = 0; track < 12; ++track)
    {
        const mm_cellinfo* cell = skin->GetCell(0, 1 + track);
        EXPECT_GT(Count(image, cell->x + 8, cell->y + 14, cell->w - 16, cell->h - 28, 0xFFFFFF), 20) << track;
        EXPECT_EQ(0, Count(image, cell->x + 3, cell->y + 3, 6, 6, 0xFFFFFF, 10)) << track;
    }
    // Nothing is drawn below the grid's last row (y 852 on).
    EXPECT_EQ(0, 640 * 60 - Count(image, 0, 858, 640, 60, kBackground, 3));
}

TEST_F(GridSnapshot, OnAHalfSizeSurfaceTheGridHalves)
{
    Open(320, 460);
    EXPECT_FLOAT_EQ(0.5f, skin->GetScaleX());
    const juce::Image image = Snapshot("mixer_grid_half.png");
    // Track 3's first content cell now spans x 80-119, y 144-171.
    const mm_cellinfo* cell = skin->GetCell(2, 4);
    EXPECT_EQ(80, cell->x);
    EXPECT_EQ(144, cell->y);
    EXPECT_EQ(39, cell->w);
    EXPECT_TRUE(Near(image.getPixelAt(100, 144), 0xF79D84, 3)) << std::hex << Rgb(image.getPixelAt(100, 144));
    EXPECT_TRUE(Near(image.getPixelAt(100, 158), kBackground, 3));
    // The mute flag, shrunk, still shows its red in the mute cell of track 0
    // (x 40-79, y 60-87) and nowhere in the cell beside it.
    const uint32_t red = 0xE04040;
    EXPECT_EQ(red, MainColour(6));
    EXPECT_GT(Count(image, 42, 62, 36, 24, red, 60), 15);
    EXPECT_EQ(0, Count(image, 82, 62, 36, 24, red, 60));
}
}  // namespace
