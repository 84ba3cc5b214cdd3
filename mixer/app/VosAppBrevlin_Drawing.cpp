/*
 * Paints the mixer's cells, playing markers, selection frame, splash and start screens, status
 * line and overlay picture. Positions, sizes, colours and pictures come from named skin values
 * read while drawing, so a repaint follows the current skin. What a cell shows is decided from its
 * own data together with the per-track playback arrays in m_state, which are read through atomic
 * loads. DrawCell fills the whole rectangle of a cell with content, so markers that lie inside a
 * cell have to be painted after it. The colour and rectangle helpers at the top hold no state and
 * do the arithmetic for the paint methods.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/KxUtf8.h"
#include "base/StringResource.h"
#include "mixer/app/BrevlinLists.h"
#include "mixer/app/BrevlinNumberPlaces.h"
#include "mixer/app/BrevlinScreenGeometry.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"

namespace brevlin_drawing
{
// Means "draw nothing" where a colour is expected. Its top byte is set, so no plain 0xRRGGBB value
// equals it, black (0x000000) included.
constexpr uint32_t kInvisible = 0xFF000000u;
// The dark text of names on light faces, and the contrast (as the ratio of
// relative luminances plus 0.05) a name's colour must reach on its face.
constexpr uint32_t kDarkCellText = 0x1A1A1A;
// Lies on the scale returned by Contrast, which runs from 1 for equal colours to 21 for black on
// white (1.05 / 0.05).
constexpr double kReadableContrast = 4.5;
// The focus frame is one pixel thick (the skin file does not set it).
constexpr int32_t kFrameThickness = 1;

// The default goes through the same conversion as a value found in the skin, so callers must pass
// it in the skin's form, not as a finished drawing colour.
uint32_t SkinColour(const BrevlinSkin* skin, const char* element, const char* attribute, uint32_t def = 0)
{
    return BrevlinDrawColour(static_cast<uint32_t>(skin->GetSkinValue(element, attribute, static_cast<int32_t>(def))));
}

// The % operator keeps the sign of a negative value, so 4 is added before the second remainder: -1
// gives -1, then 3, then 3. The result is always 0 to 3 and can index a table of four.
int32_t Mod4(int32_t value)
{
    return ((value % 4) + 4) % 4;
}

// Relative luminance of a 0xRRGGBB colour (sRGB), 0 black to 1 white.
double Luminance(uint32_t colour)
{
    // Takes the lowest byte of its argument, so callers shift the wanted channel down without
    // masking. The top byte of a colour never enters the result.
    auto channel = [](uint32_t value) {
        const double c = static_cast<double>(value & 0xFFu) / 255.0;
        // Undoes the sRGB transfer curve, which is linear near black and a power curve above. The
        // weights below are only valid for linear light.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour >> 16) + 0.7152 * channel(colour >> 8) + 0.0722 * channel(colour);
}

// The lighter colour always goes on top of the fraction, so the order of the arguments does not
// matter and the result is never below 1.
double Contrast(uint32_t a, uint32_t b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace brevlin_drawing

// White text on a pure green face (0x00FF00, luminance 0.7152) has a contrast of 1.05 / 0.7652,
// about 1.4, which is too low. The dark text reaches about 12.7 there and is returned instead.
uint32_t ReadableTextColour(uint32_t text, uint32_t face)
{
    using namespace brevlin_drawing;
    // The skin's colour where it reads well on the face; else the dark text
    // when that reads better (light faces: amber, salmon, light green).
    if (Contrast(text, face) >= kReadableContrast)
        return text;
    // When neither colour reaches the limit the better one is still used, and a tie keeps the
    // skin's colour.
    return Contrast(kDarkCellText, face) > Contrast(text, face) ? kDarkCellText : text;
}

// ---------------------------------------------------------------------------
// Geometry

BrevlinRect BrevlinFitPicture(int32_t pictureWidth, int32_t pictureHeight, const BrevlinRect& area)
{
    BrevlinRect out;
    // Guards the divisions below; a picture without a size yields the default rectangle.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return out;
    if (pictureWidth == area.w && pictureHeight == area.h)
    {
        out = area;
        return out;
    }
    // The smaller ratio makes both sides fit and keeps the proportions; small pictures are
    // enlarged as well. A 200x100 picture in a 100x100 area at (10, 10) gets scale 0.5 and size
    // 100x50, and is centred at (10, 35).
    const double scale = std::min(static_cast<double>(area.w) / pictureWidth, static_cast<double>(area.h) / pictureHeight);
    out.w = static_cast<int32_t>(pictureWidth * scale);
    out.h = static_cast<int32_t>(pictureHeight * scale);
    out.x = area.x + (area.w - out.w) / 2;
    out.y = area.y + (area.h - out.h) / 2;
    return out;
}

// Right and bottom are the first pixels outside the framed box. For the box 10..20 both ways with
// gap 1 and thickness 1, the top bar is {8, 8, 14, 1}, the bottom bar {8, 21, 14, 1}, and the side
// bars start at y 9 and are 12 high. The horizontal bars own the corners and the side bars fit
// between them, so no pixel is painted twice, which would show with a translucent colour.
void BrevlinFrameBars(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t gap, int32_t thickness,
                      BrevlinRect bars[4])
{
    const int32_t outerLeft = left - gap - thickness;
    const int32_t outerTop = top - gap - thickness;
    const int32_t outerWidth = right + gap + thickness - outerLeft;
    const int32_t innerTop = top - gap;
    const int32_t innerHeight = bottom + gap - innerTop;
    bars[0] = {outerLeft, outerTop, outerWidth, thickness};
    bars[1] = {outerLeft, bottom + gap, outerWidth, thickness};
    bars[2] = {outerLeft, innerTop, thickness, innerHeight};
    bars[3] = {right + gap, innerTop, thickness, innerHeight};
}

// ---------------------------------------------------------------------------
// Skin images

void VosAppBrevlin::DrawSkinImage(KxGraphicsContext* ctx, int32_t index, int32_t x, int32_t y, int32_t width,
                                  int32_t height)
{
    // Without a context, a skin or the picture nothing is drawn, so callers may ask for optional
    // pictures without checking. The size is used exactly as given, unlike in DrawSkinImageAt.
    KxImage* image = ctx && m_state.skin ? m_state.skin->GetImage(index) : nullptr;
    if (image)
        ctx->DrawImage(image, x, y, width, height, 1.0f);
}

// Draws at the picture's own size, scaled by the skin's factors when the surface differs from the
// design size. Only the size is scaled here; x and y are used as passed.
void VosAppBrevlin::DrawSkinImageAt(KxGraphicsContext* ctx, int32_t index, int32_t x, int32_t y)
{
    BrevlinSkin* skin = m_state.skin;
    KxImage* image = ctx && skin ? skin->GetImage(index) : nullptr;
    if (!image)
        return;
    int32_t w = image->GetWidth(), h = image->GetHeight();
    // A missing surface counts as 0x0 and so normally differs from the design size, which selects
    // the scaled path.
    const KxPoint surface = GetSurface() ? GetSurface()->GetSizeValue() : KxPoint{0, 0};
    const KxPoint design = skin->GetDesignSize();
    if (surface.x != design.x || surface.y != design.y)
    {
        w = static_cast<int32_t>(w * skin->GetScaleX());
        h = static_cast<int32_t>(h * skin->GetScaleY());
    }
    ctx->DrawImage(image, x, y, w, h, 1.0f);
}

// ---------------------------------------------------------------------------
// Cells

int32_t VosAppBrevlin::DrawTimeBackground(KxGraphicsContext* ctx)
{
    using namespace brevlin_drawing;
    BrevlinSkin* skin = m_state.skin;
    if (!ctx || !skin)
        return 0;
    // The picture and the plain fill share this position. Picture 1 wins when the skin has it, and
    // the fill values are read only without it.
    const int32_t x = skin->GetSkinValue("draw", "timetextx");
    const int32_t y = skin->GetSkinValue("draw", "timetexty");
    if (KxImage* image = skin->GetImage(1))
    {
        DrawSkinImageAt(ctx, 1, x, y);
        return image->GetWidth();
    }
    const int32_t w = skin->GetSkinValue("draw", "timetextw");
    const int32_t h = skin->GetSkinValue("draw", "timetexth");
    const uint32_t fill = SkinColour(skin, "colours", "timetextfillc");
    // An invisible fill skips the painting only; the configured width is still returned.
    if (fill != kInvisible)
        ctx->FillRect(x, y, fill, w, h);
    return w;
}

// DrawCell relies on this for its playing colour. The cell must hold content in a normal mode, its
// track must be playing exactly this column, and a one-shot track must also be triggered.
bool VosAppBrevlin::IsCellShownPlaying(int32_t column, int32_t row) const
{
    const BrevlinMixerState& s = m_state;
    const mm_cellinfo* cell = s.skin ? GetCellInfo(column, row) : nullptr;
    if (!cell || cell->kind != kCellContent)
        return false;
    const CellVariableData& v = cell->vars;
    // Grid coordinates become track and cell numbers by subtracting the first track cell. The
    // playback arrays hold these relative numbers, so with the first track column at 2, grid
    // column 5 is compared as cell 3.
    const int32_t track = row - s.skin->GetFirstTrackCellY();
    const int32_t index = column - s.skin->GetFirstTrackCellX();
    // The range check has to come before the per-track arrays are indexed below.
    if (track < 0 || track >= s.trackCount || v.cellMode == 1 || v.cellMode == 2)
        return false;
    // One-shot tracks show it only while triggered; a cell whose content failed never.
    const bool failed = !v.content.IsEmpty() && v.cellMode == 0 && v.loadFailed != 0;
    // Play mode 8 is the one-shot mode. Without a mode array a track counts as an ordinary one,
    // while a one-shot track without a trigger array counts as not triggered.
    const bool oneShot = s.playMode && s.playMode[track].load() == 8;
    const bool triggered = !oneShot || (s.trigger && s.trigger[track].load() == 1);
    return s.playing && s.playingCell && s.playingCell[track].load() == index && triggered && !failed;
}

void VosAppBrevlin::DrawCell(KxGraphicsContext* ctx, int32_t column, int32_t row)
{
    using namespace brevlin_drawing;
    BrevlinMixerState& s = m_state;
    BrevlinSkin* skin = s.skin;
    const mm_cellinfo* cell = ctx ? GetCellInfo(column, row) : nullptr;
    if (!cell || cell->kind != kCellContent || cell->w <= 0 || cell->h <= 0)
        return;
    const CellVariableData& v = cell->vars;
    const int32_t track = row - skin->GetFirstTrackCellY();
    const int32_t index = column - skin->GetFirstTrackCellX();
    const bool isTrack = track >= 0 && track < s.trackCount;
    const bool empty = v.content.IsEmpty();
    // From here on each way out must call Unclip, or later drawing would stay confined to this
    // cell.
    ClipToRect(ctx, cell->x, cell->y, cell->w, cell->h);

    // 1-2. Text and fill colours.
    const uint32_t text = v.composer ? SkinColour(skin, "colours", "gemvanecelltextc")
                                     : SkinColour(skin, "colours", "filecelltextc");
    uint32_t fill = BrevlinDrawColour(skin->GetTrackColour(track));
    // The fill is settled by overwriting, so later rules win: track colour, then this mixdown
    // colour for content whose flag bit 0 is clear, then the failed colour, then the playing
    // colour.
    if (s.midiMixdown && !(v.contentFlags & 1))
        fill = SkinColour(skin, "ui", "nonreccol");
    // An empty cell or one in a special mode is never shown as failed, whatever its loadFailed
    // value says.
    const bool failed = !empty && v.cellMode == 0 && v.loadFailed != 0;

    // 3. Skip and silent cells show only their picture.
    if (v.cellMode == 1 || v.cellMode == 2)
    {
        DrawCellImage(ctx, cell, v.cellMode == 1 ? 8 : 9);
        Unclip(ctx);
        return;
    }
    if (failed)
        fill = SkinColour(skin, "grid", "kitmissingc", 0xFF0000);

    // 4. The cell its playing track shows.
    const bool oneShot = isTrack && s.playMode && s.playMode[track].load() == 8;
    // The short circuit keeps the trigger array from being indexed with a row that is not a track,
    // because oneShot is then false.
    const bool triggered = !oneShot || (s.trigger && s.trigger[track].load() == 1);
    // This cannot hide the failed colour, since the test returns false for a cell whose content
    // failed.
    if (IsCellShownPlaying(column, row))
        fill = SkinColour(skin, "draw", "cellplay", 0xFF);

    // 5. The fill.
    if (!empty)
        ctx->FillRect(cell->x, cell->y, fill, cell->w, cell->h);

    // 6. Repeat and generated-bars icons.
    auto icon = [&](int32_t image, const char* prefix) {
        // The prefix forms the four skin keys, so "repeat" reads repeatx, repeaty, repeatw and
        // repeath. The x and y values are offsets from the cell's corner.
        const std::string p(prefix);
        DrawSkinImage(ctx, image, cell->x + skin->GetSkinValue("draw", (p + "x").c_str()),
                      cell->y + skin->GetSkinValue("draw", (p + "y").c_str()), skin->GetSkinValue("draw", (p + "w").c_str()),
                      skin->GetSkinValue("draw", (p + "h").c_str()));
    };
    // Either a fixed repeat above one or a random-looking range value above zero is enough; a base
    // of 1 alone shows no icon.
    if (!empty && (v.repeatBase > 1 || v.repeatRange > 0))
        icon(17, "repeat");
    if (v.composer && v.lengthBars > 0)
        icon(16, "gen");

    // 7. The indicator.
    const bool queued = isTrack && s.queuedCell && s.queuedCell[track].load() == index && triggered && !failed;
    // Stays invisible for an empty cell that is neither queued nor composed. A skin can switch off
    // a single indicator by giving it this same colour.
    uint32_t indicator = kInvisible;
    // Queued comes first, so a composed cell waiting to play shows the queued colour rather than
    // its usual one.
    if (queued)
        indicator = SkinColour(skin, "draw", "barc-loop", 0xFF);
    else if (v.composer)
        indicator = SkinColour(skin, "draw", "barc-inf", 0xFF);
    else if (!empty)
        indicator = SkinColour(skin, "draw", "barc-general", 0xFF);
    if (indicator != kInvisible)
    {
        // Half the height as corner radius gives the bar round ends: a height of 6 uses radius 3.
        const int32_t h = skin->GetSkinValue("draw", "barh");
        ctx->FillRoundedRect(cell->x + skin->GetSkinValue("draw", "barx"), cell->y + skin->GetSkinValue("draw", "bary"),
                             indicator, skin->GetSkinValue("draw", "barw"), h, h / 2);
    }

    // 8. The name up to its first ".".
    if (!empty)
    {
        const char* name = ContentDisplayName(v.content.GetText());
        const char* dot = std::strchr(name, '.');
        // The cut is found in bytes but the text call takes characters, hence the conversion
        // below. "Flöte.mid" is cut at 6 bytes, which are 5 characters, because the ö takes two
        // bytes in UTF-8.
        const int32_t bytes = dot ? static_cast<int32_t>(dot - name) : static_cast<int32_t>(std::strlen(name));
        DrawCellText(ctx, m_fonts[kCellFont], cell, name, KxUtf8CharCountN(name, bytes),
                     empty ? text : ReadableTextColour(text, fill), kAlignCentre | kAlignMiddle);
    }
    Unclip(ctx);
}

void VosAppBrevlin::DrawTrackModeIcon(KxGraphicsContext* ctx, const mm_cellinfo* cell, int32_t mode)
{
    // Modes without a picture of their own fall back to picture 11, so an unknown mode still shows
    // an icon.
    const int32_t image = mode == 4 ? 10 : mode == 8 ? 12 : mode == 9 ? 13 : 11;
    if (cell)
        DrawSkinImage(ctx, image, cell->x, cell->y, cell->w, cell->h);
}

// Draws at most one marker per track, on the cell that track is playing, with the picture and
// horizontal offset chosen by the playing phase.
void VosAppBrevlin::DrawPlayingMarkers(KxGraphicsContext* ctx)
{
    using namespace brevlin_drawing;
    BrevlinMixerState& s = m_state;
    BrevlinSkin* skin = s.skin;
    if (!ctx || !skin || !s.playing || !s.playingCell)
        return;
    static const char* const offsets[4] = {"mote1x", "mote2x", "mote3x", "mote4x"};
    const int32_t top = skin->GetSkinValue("draw", "motey");
    const int32_t size = skin->GetSkinValue("draw", "moteh");
    for (int32_t t = 0; t < s.trackCount; ++t)
    {
        const int32_t column = skin->GetFirstTrackCellX() + s.playingCell[t].load();
        // A negative cell number means the track has nothing to mark, and a column past the
        // visible ones has no place on screen.
        if (s.playingCell[t].load() < 0 || column >= skin->GetVisibleColumns())
            continue;
        // The same one-shot rule as in IsCellShownPlaying: no marker until the track is triggered.
        if (s.playMode && s.playMode[t].load() == 8 && !(s.trigger && s.trigger[t].load() == 1))
            continue;
        const mm_cellinfo* cell = GetCellInfo(column, skin->GetFirstTrackCellY() + t);
        // Only tracks that play something show motes.
        if (!cell || cell->vars.cellMode == 2 || cell->vars.content.IsEmpty())
            continue;
        // The phase is wrapped because it indexes the four offsets and selects pictures 2 to 5.
        // Phase 6 becomes 2 and draws picture 4 at mote3x.
        const int32_t phase = Mod4(s.playingPhase ? s.playingPhase[t].load() : 0);
        DrawSkinImage(ctx, 2 + phase, cell->x + skin->GetSkinValue("draw", offsets[phase]), cell->y + top, size, size);
    }
}

// Frames the block from cell, its top left corner, to lastCell, its bottom right one.
void VosAppBrevlin::DrawSelectionFrame(KxGraphicsContext* ctx, const mm_cellinfo* cell, const mm_cellinfo* lastCell,
                                       uint32_t colour, int32_t gap)
{
    using namespace brevlin_drawing;
    if (!ctx || !cell || !m_state.skin)
        return;
    // Without a last cell the frame surrounds the single cell.
    if (!lastCell)
        lastCell = cell;
    // Only -1 asks for the skin's gap; other values, 0 included, are used as they are.
    if (gap == -1)
        gap = m_state.skin->GetSkinValue("ui", "boxborderwidth", 1);
    BrevlinRect bars[4];
    BrevlinFrameBars(cell->x, cell->y, lastCell->x + lastCell->w, lastCell->y + lastCell->h, gap, kFrameThickness, bars);
    for (const BrevlinRect& bar : bars)
        ctx->FillRect(bar.x, bar.y, colour, bar.w, bar.h);
}

void VosAppBrevlin::DrawSplash(KxGraphicsContext* ctx)
{
    using namespace brevlin_drawing;
    BrevlinSkin* skin = m_state.skin;
    if (!ctx || !skin)
        return;
    BrevlinRect box{skin->GetSkinValue("ksplash", "x"), skin->GetSkinValue("ksplash", "y"),
                    skin->GetSkinValue("ksplash", "w"), skin->GetSkinValue("ksplash", "h")};
    ctx->FillRect(box.x, box.y, SkinColour(skin, "ksplash", "c"), box.w, box.h);
    // Leaves one pixel of the fill visible on each side as a border around the picture.
    const BrevlinRect area{box.x + 1, box.y + 1, box.w - 2, box.h - 2};
    // Without a picture only the filled box appears, and OnPackSplashDrawn is not reached.
    if (!m_splashPicture)
        return;
    const BrevlinRect drawn = BrevlinFitPicture(m_splashPicture->GetWidth(), m_splashPicture->GetHeight(), area);
    ctx->DrawImage(m_splashPicture, drawn.x, drawn.y, drawn.w, drawn.h, 1.0f);
    // Sits in the bottom right corner of the fitted picture, so it moves with it when the picture
    // is narrower or lower than the area. The top logo below is tied to the area's corner instead.
    if (m_splashLogo)
        ctx->DrawImage(m_splashLogo, drawn.x + drawn.w - m_splashLogo->GetWidth(),
                       drawn.y + drawn.h - m_splashLogo->GetHeight(), m_splashLogo->GetWidth(),
                       m_splashLogo->GetHeight(), 1.0f);
    if (m_splashLogoTop)
        ctx->DrawImage(m_splashLogoTop, area.x, area.y, m_splashLogoTop->GetWidth(), m_splashLogoTop->GetHeight(),
                       1.0f);
    OnPackSplashDrawn();
}

void VosAppBrevlin::DrawStartScreen(KxGraphicsContext* ctx)
{
    using namespace brevlin_drawing;
    BrevlinSkin* skin = m_state.skin;
    if (!ctx || !skin)
        return;
    // Must come before the drawing call, which silently draws nothing when the skin has no picture
    // 30.
    LoadSkinImage(30);
    DrawSkinImage(ctx, 30, skin->GetSkinValue("splash", "iconx"), skin->GetSkinValue("splash", "icony"),
                  skin->GetSkinValue("splash", "iconw"), skin->GetSkinValue("splash", "iconh"));
    static const char* const kBoxes[] = {"version", "string1", "string2"};
    for (const char* box : kBoxes)
    {
        // Each box name is the prefix of its skin keys: string1 takes its message number from
        // string1m, its font size from string1f and its colour from string1c. The version box has
        // its own text and needs no message number.
        const std::string name(box);
        const char* text = name == "version" ? GetVersionText()
                                             : GetMessageText(skin->GetSkinValue("splash", (name + "m").c_str()));
        const int32_t size = skin->GetSkinValue("splash", (name + "f").c_str());
        // A skin hides a box by leaving its font size below 1.
        if (!text || !text[0] || size < 1)
            continue;
        KxFont* font = CreateSkinFont(this, size);
        if (!font)
            continue;
        DrawTextInRect(ctx, font, skin->GetSkinValue("splash", (name + "x").c_str()),
                       skin->GetSkinValue("splash", (name + "y").c_str()),
                       skin->GetSkinValue("splash", (name + "w").c_str()),
                       skin->GetSkinValue("splash", (name + "h").c_str()), text, KxFont::CharCount(text),
                       kAlignCentre | kAlignMiddle, SkinColour(skin, "splash", (name + "c").c_str()));
        // The font is made anew for each box on each draw, and the skips above happen before one
        // exists, so this release balances every creation.
        font->Release();
    }
}

// ---------------------------------------------------------------------------
// Status line

std::string VosAppBrevlin::GetStatusLineText() const
{
    // The first matching state wins: loading a mix, then the grid mode with its own cases. The
    // stored status text is used only when none of them supplies a message.
    const BrevlinMixerState& s = m_state;
    if (m_loadingMix)
        return GetMessageText(4);
    if (s.gridMode == 0)
    {
        if (m_splashPicture)
            return GetMessageText(4);
        if (s.tool != 0 || s.levelMode != 0)
            return GetMessageText(6);
        return m_statusText.GetText();
    }
    if (s.gridMode >= 1 && s.gridMode <= 3)
    {
        const int32_t left = s.countInLeft.load();
        if (s.captureHold.load() != 0 && left > 0)
        {
            // At least 1, to keep the division below from dividing by zero.
            const int32_t bar = std::max(1, s.countInBar.load());
            // Counts the bar in progress as a whole one. With a bar of 48000, 95999 left gives 2,
            // but exactly 96000 gives 3; the cap below turns that into 2 when the count-in is set
            // to 2 bars. A setting of 0 applies no cap.
            int32_t bars = left / bar + 1;
            if (m_mic.countdownbarszero > 0)
                bars = std::min(bars, m_mic.countdownbarszero);
            const int64_t step[] = {bars};
            return BrevlinFillNumberPlaces(GetMessageText(1142), step, 1);
        }
        return GetMessageText(6);
    }
    if (s.gridMode == 4)
        return GetMessageText(7);
    return m_statusText.GetText();
}

void VosAppBrevlin::DrawStatusLine(KxGraphicsContext* ctx)
{
    using namespace brevlin_drawing;
    BrevlinSkin* skin = m_state.skin;
    if (!ctx || !skin)
        return;
    // The string is kept in a local because its characters are read again for the count and the
    // drawing.
    const std::string text = GetStatusLineText();
    if (text.empty())
        return;
    DrawTextInRect(ctx, m_fonts[kStatusFont], skin->GetSkinValue("draw", "helptextx"),
                   skin->GetSkinValue("draw", "helptexty"), skin->GetSkinValue("draw", "helptextw"),
                   skin->GetSkinValue("draw", "helptexth"), text.c_str(), KxFont::CharCount(text.c_str()),
                   kAlignCentre | kAlignMiddle, SkinColour(skin, "colours", "helptextc"));
}

// ---------------------------------------------------------------------------
// Overlay

void PaintMixerOverlay(KxGraphicsContext* ctx)
{
    // A free function, so it finds the application itself and paints nothing when there is none,
    // or when it runs as an engine without a screen.
    VosAppBrevlin* app = VosAppBrevlin::GetCurrent();
    BrevlinSkin* skin = app && !app->IsEngineOnly() ? app->GetMixerState().skin : nullptr;
    if (!ctx || !skin)
        return;
    // Over the mixer's own screen only: every dialog over it uses the whole
    // window, and the mark covered their buttons and labels.
    VosContext* vos = app->GetMixerState().vos;
    // No open dialog, or the application itself on top, both mean that the mixer's own screen is
    // showing.
    KxWidget* top = vos ? vos->TopDialog() : nullptr;
    if (top && top != app)
        return;
    const SkinBase::MasoRect& box = skin->GetMaso();
    app->DrawSkinImage(ctx, 28, box.x, box.y, box.w, box.h);
}
