/*
 * Redraws the mixer window from the state in m_state and the positions and colours of the skin.
 * Paint works from back to front: background, help text or status line, grid cells and lines,
 * level bars or titles, markers, mute flags, selection frames and the play time. Later steps draw
 * over earlier ones, so their order matters. Most of the grid steps depend on gridMode being 0,
 * and the pack splash holds back the flags and frames. Missing state arrays are replaced by
 * neutral values.
 */
#include <algorithm>
#include <string>

#include "base/KxSystem.h"
#include "platform/KxPlatform.h"
#include "mixer/app/BrevlinLists.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace brevlin_paint
{
// The default goes through BrevlinDrawColour just as a skin value does, so it must be given in the
// skin's colour form.
uint32_t Colour(const BrevlinSkin* skin, const char* element, const char* attribute, uint32_t def = 0)
{
    return BrevlinDrawColour(static_cast<uint32_t>(skin->GetSkinValue(element, attribute, static_cast<int32_t>(def))));
}
}  // namespace brevlin_paint

bool VosAppBrevlin::IsCurrentListVisible() const
{
    KxGadget_List* gadget = m_currentList ? m_currentList->GetListGadget() : nullptr;
    return gadget && gadget->IsVisible();
}

void VosAppBrevlin::Paint(KxGraphicsContext* ctx)
{
    using namespace brevlin_paint;
    BrevlinMixerState& s = m_state;
    BrevlinSkin* skin = s.skin;
    // The skin supplies all positions and colours used below, so nothing can be drawn without one.
    if (!ctx || IsEngineOnly() || !skin)
        return;
    // 1. A visualiser of the application, or a sound-design editor over the grid.
    if (s.visualiser && s.visualiser->GetRealParent() == this)
        return;
    // Leaves before the background is drawn, so an open popup is not painted over.
    if (IsPopupOpen())
        return;
    const bool popup = IsPackSplashShown();
    const bool gridMode0 = s.gridMode == 0;

    // 2. Background; what the track column shows.
    LoadSkinImage(18);
    // Has to be first, as it covers the full width and height of the window.
    DrawSkinImage(ctx, 18, 0, 0, GetWidth(), GetHeight());
    // Until the splash ends the start screen stands in for the grid (its
    // buttons are hidden), so the press that ends it is not taken for a miss.
    if (m_splashShown)
    {
        DrawStartScreen(ctx);
        return;
    }
    enum
    {
        kNothing,
        kBars,
        kTitles
    } column = kNothing;
    // Stays at kNothing when a list is visible or the grid mode is not 0, unless the splash is
    // shown. Bars need the option to be on and either a selected volume cell or a skin that asks
    // for them permanently; otherwise titles are drawn.
    if (popup || (!IsCurrentListVisible() && gridMode0))
        column = m_options.showVolBar != 0 && (GetSelectedCellKind() == kCellTrackVolume
                                               || skin->GetSkinValue("volcell", "alwaysshowslider") == 1)
                     ? kBars
                     : kTitles;

    // 3. The selected cell's help text: in a list, and in the grid for a
    // while after a selection; then the status line.
    const uint32_t now = KxGetTickCount();
    // The signed difference keeps working when the 32-bit tick counter wraps: with now at
    // 0xFFFFFFF0 and the end at 0x10 it is -32, so the help still shows. An end of 0 means no help
    // is due.
    const bool helpShows = !gridMode0 || (s.helpEnd != 0 && static_cast<int32_t>(now - s.helpEnd) < 0);
    if (s_dialogOpeners.helpText && helpShows)
        s_dialogOpeners.helpText(this, ctx, GetSelectedCellKind(), skin->GetSkinValue("draw", "helptextx"),
                                 skin->GetSkinValue("draw", "helptexty"), skin->GetSkinValue("draw", "helptextw"),
                                 skin->GetSkinValue("draw", "helptexth"));
    else
        DrawStatusLine(ctx);

    const int32_t firstX = skin->GetFirstTrackCellX();
    const int32_t firstY = skin->GetFirstTrackCellY();
    if (gridMode0)
    {
        // 4. Every track cell, then the grid lines.
        for (int32_t t = 0; t < s.trackCount; ++t)
            for (int32_t c = 0; c < skin->GetCellsPerTrack(); ++c)
                DrawCell(ctx, firstX + c, firstY + t);
        // A flat list with five numbers a line: two for the start, two for the end, then the
        // colour. An incomplete last group is skipped, so 12 numbers draw two lines.
        const std::vector<int32_t>& lines = skin->GetLines();
        for (size_t i = 0; i + 4 < lines.size(); i += 5)
            ctx->DrawThinLine(lines[i], lines[i + 1], BrevlinDrawColour(static_cast<uint32_t>(lines[i + 4])),
                              lines[i + 2], lines[i + 3]);

        // 5. The play-mode marks, then the level bars or the track titles.
        int32_t modeColumn = -1, modeRow = -1;
        // The row stays negative when the skin has no such position; the marks then go into the
        // mute/solo column in step 7.
        skin->GetSpecialPosition(16, &modeColumn, &modeRow);
        if (modeRow >= 0)
            for (int32_t t = 0; t < s.trackCount; ++t)
                DrawTrackModeIcon(ctx, GetCellInfo(modeColumn, modeRow + t), s.playMode ? s.playMode[t].load() : 0);
        const int32_t levelColumn = skin->GetSkinValue("volcell", "cellind");
        const int32_t barX = skin->GetSkinValue("volcell", "x");
        const int32_t barY = skin->GetSkinValue("volcell", "y");
        const int32_t barW = skin->GetSkinValue("volcell", "w");
        const int32_t barH = skin->GetSkinValue("volcell", "volpixheight");
        for (int32_t t = 0; t < s.trackCount && column != kNothing; ++t)
        {
            const mm_cellinfo* cell = GetCellInfo(levelColumn, firstY + t);
            if (!cell)
                continue;
            if (column == kBars)
            {
                // A bar width below 1 means the rest of the cell: a cell 60 wide with barX 4 gives
                // 56.
                const int32_t length = barW < 1 ? cell->w - barX : barW;
                // Pan runs against 128 and volume against 127. With a length of 56, a pan of 64
                // fills 28, the middle, and a volume of 127 fills all 56. A missing pan array
                // counts as 64, a missing volume array as 0.
                const int32_t filled = s.panMode ? (s.pan ? s.pan[t].load() : 64) * length / 128
                                                 : (s.volume ? s.volume[t] : 0) * length / 127;
                const uint32_t colour = s.panMode ? Colour(skin, "colours", "panbarfillc", 0xFF0000)
                                                  : Colour(skin, "colours", "volbarfillc");
                // The cap keeps a value above the scale from drawing past the bar's end.
                ctx->FillRect(cell->x + barX, cell->y + barY, colour, std::min(filled, length), barH);
            }
            else if (t < static_cast<int32_t>(skin->GetTrackTable().size()))
            {
                const BrevlinSkin::TrackEntry& entry = skin->GetTrackTable()[size_t(t)];
                int32_t length = 0;
                // A negative message number means the track has no title, and nothing is drawn for
                // it.
                const char* title = entry.message >= 0 ? skin->GetMessage(entry.message, &length) : nullptr;
                if (title && length > 0)
                    DrawCellText(ctx, m_fonts[kTitleFont], cell, title, length, Colour(skin, "colours", "titletextc"),
                                 static_cast<uint32_t>(entry.alignment) | kAlignMiddle);
            }
        }
    }

    // 6. The pack splash, or the playing markers.
    if (popup)
        DrawSplash(ctx);
    else if (gridMode0)
        DrawPlayingMarkers(ctx);

    // Flags and frames are left out under the splash, where they would be drawn on top of it.
    if (gridMode0 && !popup)
    {
        // 7. Mute and solo flags in the mute/solo column.
        int32_t muteColumn = -1, modeColumn = -1, modeRow = -1;
        skin->GetSpecialPosition(1, &muteColumn, nullptr);
        skin->GetSpecialPosition(16, &modeColumn, &modeRow);
        for (int32_t t = 0; t < s.trackCount && muteColumn >= 0; ++t)
        {
            const mm_cellinfo* cell = GetCellInfo(muteColumn, firstY + t);
            const int32_t state = s.muteSolo ? s.muteSolo[t].load() : 0;
            if (state == 2 || state == 3)
                DrawCellImage(ctx, cell, state == 2 ? 6 : 7);
            // Stands in for step 5 when the skin has no column of its own for the play mode, so
            // the mark is drawn in one place or the other, not both.
            if (modeRow < 0)
                DrawTrackModeIcon(ctx, cell, s.playMode ? s.playMode[t].load() : 0);
        }

        // 8. The selection frame.
        const mm_cellinfo* selected = GetCellInfo(s.selX, s.selY);
        if (selected)
        {
            const int32_t kind = selected->kind;
            const bool inTracks = s.selY >= firstY && s.selY < firstY + s.trackCount;
            // Level mode outranks the track and non-track colours. The macro target colour below
            // replaces either when the active tool can be applied to the cell.
            uint32_t colour = s.levelMode ? Colour(skin, "ui", "focuslockcol")
                                          : Colour(skin, "ui", inTracks ? "tfocuscol" : "focuscol");
            // A content cell counts as a target just while a tool is active; the effect, volume
            // and mute/solo kinds leave that decision to IsToolApplicable.
            const bool target = (kind == kCellContent && s.tool != 0) || kind == kCellGlobalFx ||
                                kind == kCellTrackVolume || kind == kCellTrackMuteSolo || kind == kCellTrackFx;
            if (target && IsToolApplicable(selected))
                colour = Colour(skin, "ui", "macrotargcol");
            const int32_t gap = kind == kCellGlobal ? 0 : skin->GetSkinValue("ui", "boxborderwidth", 1);
            DrawSelectionFrame(ctx, selected, selected, colour, gap);
        }

        // 9. The switch of the active tool.
        if (s.tool != 0)
        {
            int32_t c = -1, r = -1;
            if (s.tool == 4)
                skin->GetSpecialPosition(9, &c, &r);
            else if (s.tool == 5)
                skin->GetSpecialPosition(8, &c, &r);
            // Other tools, and tools 4 and 5 in a skin without their own switch, fall back to
            // position 5.
            if (c < 0 || r < 0)
                skin->GetSpecialPosition(5, &c, &r);
            if (c >= 0 && r >= 0)
                if (const mm_cellinfo* cell = GetCellInfo(c, r))
                    DrawSelectionFrame(ctx, cell, cell, Colour(skin, "ui", "focuslockcol"), 1);
        }
    }

    // 10. The play time, right-aligned in the time area.
    const int32_t width = DrawTimeBackground(ctx);
    // Without a time area there is nothing to align to, so the text is left out too.
    if (width < 1)
        return;
    char time[32];
    FormatPlayTime(time, sizeof time, static_cast<int32_t>(s.playElapsed), 0);
    KxFont* font = m_fonts[kTimeFont];
    const int32_t textWidth = font ? font->TextWidthN(time, KxFont::CharCount(time)) : 0;
    // With a width of 100 and text 40 wide the time starts at 58, plus the skin's offset. Text too
    // wide for the area starts at 0 instead of a negative position.
    const int32_t x = std::max(0, width - 2 - textWidth) + skin->GetSkinValue("draw", "timetextx");
    const int32_t y = skin->GetSkinValue("draw", "timetexty");
    DrawTextInRect(ctx, font, x, y, textWidth + 2, skin->GetSkinValue("draw", "timetexth"), time,
                   KxFont::CharCount(time), kAlignMiddle, Colour(skin, "colours", "timetextc"));
}
