/*
 * Draws the list in one of two forms: the drop-list with its selected row, or the visible rows
 * followed by the scroll bar, overlay and borders. Paint refills the shared record m_info for each
 * row and hands it either to the row painter or to the built-in drawing; both end in DrawRowText
 * when the standard painter is used. What a row painter writes into the record is copied back to
 * the row, where the tap handling reads it. PaintScrollBar reuses the same record, so it relies on
 * Paint having set the context and list first.
 */
#include <algorithm>
#include <cstring>

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace
{
// Indexed by row, so the tenth row (index 9) shows 0.
const char* const kNumbers[10] = {"1 ", "2 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ", "9 ", "0 "};
}  // namespace

uint32_t KxGadget_List::RowTextColour(KxListPaintInfo& info, const Item& item)
{
    // Later sources win: the list's colour, then the row's own, then the callback's if it answers
    // true.
    uint32_t colour = item.hasTextColour ? item.textColour : m_textColour;
    uint32_t fromCallback = 0;
    if (m_colourFn && m_colourFn(&info, m_colourContext, &fromCallback)) colour = fromCallback;
    return colour;
}

// Text at x in a row box, vertically centred; with show-text-end a text too
// wide for the box ends at its right edge instead.
void KxGadget_List::DrawRowText(KxGraphicsContext* ctx, KxFont* font, const char* text, int32_t index, int32_t x,
                                int32_t y, int32_t w, int32_t h, uint32_t colour)
{
    if (!font) return;
    if (HasSetting(kSetNumbered))
    {
        // Rows from index 10 on draw no digit but are still indented by the width of a zero, so
        // their text roughly lines up with the numbered rows.
        const int32_t advance = font->TextWidth(index < 10 ? kNumbers[index < 0 ? 9 : index] : "0 ");
        if (index >= 0 && index < 10) DrawTextInRect(ctx, font, x, y, w, h, kNumbers[index], 2, kAlignMiddle, colour);
        x += advance;
        w -= advance;
    }
    if (!text || !*text || w <= 0) return;
    const int32_t count = KxFont::CharCount(text);
    if (m_showTextEnd)
    {
        const int32_t tw = font->TextWidth(text);
        // The start is cut off, not the end: in a box at x 10 with width 100, a text 130 wide
        // starts at -20 and ends at 110. The clip hides what lies left of the box.
        if (tw > w)
        {
            ClipToRect(ctx, x, y, w, h);
            DrawTextInRect(ctx, font, x + w - tw, y, tw, h, text, count, kAlignMiddle, colour);
            Unclip(ctx);
            return;
        }
    }
    DrawTextInRect(ctx, font, x, y, w, h, text, count, kAlignMiddle, colour);
}

void KxGadget_List::StandardRowPainter(KxListPaintInfo* info)
{
    KxGadget_List* list = info->list;
    if (!list || info->index < 0 || info->index >= list->GetCount()) return;
    KxGraphicsContext* ctx = info->ctx;
    const Item& item = list->m_items[static_cast<size_t>(info->index)];
    // Resolved before info->text is replaced further down, so the colour callback still sees the
    // raw row text, markup included.
    uint32_t text = list->RowTextColour(*info, item);
    uint32_t back = item.hasBackground ? item.background : list->m_backColour;
    KxFont* font = list->m_font;
    if (info->state & KxListPaintInfo::kHighlighted)
    {
        // The highlight swaps text and background, so a row with its own colours is highlighted in
        // those colours.
        std::swap(text, back);
        font = list->m_selectedFont ? list->m_selectedFont : font;
    }
    ctx->FillRect(info->x, info->y, back, info->w, info->h);
    int32_t textX = info->x;
    if (item.check != kCheckNone)
    {
        KxImage* image = (item.check == kUnchecked || item.check == kUncheckedDimmed) ? list->m_uncheckedImage
                                                                                      : list->m_checkedImage;
        // The image keeps its proportions inside a margin of 2 above and below: a 48 x 24 image in
        // a row 20 high is drawn 32 x 16. Without an image w stays 0 and the text moves by 4 only.
        const int32_t h = info->h - 4;
        int32_t w = 0;
        if (image && image->GetHeight() > 0 && h > 0)
        {
            w = static_cast<int32_t>(int64_t(image->GetWidth()) * h / image->GetHeight());
            // Relies on both dimmed states being numbered after the plain ones.
            const bool dimmed = item.check >= kUncheckedDimmed;
            ctx->DrawImageFaded(image, info->x + 2, info->y + 2, w, h, dimmed ? 77 : 0);
        }
        textX = info->x + w + 4;
    }
    int32_t right = info->x + info->w;
    if (item.image && item.image->GetHeight() > 0 && info->h > 4)
    {
        const int32_t h = info->h - 4;
        const int32_t w = static_cast<int32_t>(int64_t(item.image->GetWidth()) * h / item.image->GetHeight());
        const int32_t x = info->x + info->w - 2 - w;
        ctx->DrawImage(item.image, x, info->y + 2, w, h, 1.0f);
        // Paint stores this edge in the row, and OnMouseUp reports the row's value for taps to the
        // right of it. The text also ends before it.
        info->valueArea = x;
        right = x;
    }
    info->text = list->m_displayFn ? list->m_displayFn(info, list->m_displayContext) : info->text;
    // Leaves 5 on each side: a row 200 wide without images has its text at 5 with a width of 190.
    list->DrawRowText(ctx, font, info->text, info->index, textX + 5, info->y, right - textX - 10, info->h, text);
}

void KxGadget_List::StandardThumbPainter(KxListPaintInfo* info)
{
    // A radius of half the width gives the thumb round ends.
    info->ctx->FillRoundedRect(info->x, info->y, kStandardThumbFill, info->w, info->h, info->w / 2);
}

void KxGadget_List::PaintDropList(KxGraphicsContext* ctx)
{
    const int32_t W = GetWidth(), H = GetHeight();
    // The content sits in the top s units even if the gadget is taller. With s = 40, the corner
    // radius and text inset r is 8.
    const int32_t s = std::min(H, m_rowHeight);
    const int32_t r = static_cast<int32_t>(s * 0.2);
    ctx->FillRoundedRect(0, 0, m_backColour, W, H, r);
    if (m_selected >= 0 && m_selected < GetCount())
    {
        const Item& item = m_items[static_cast<size_t>(m_selected)];
        const char* text = GetDisplayText(m_selected);
        // A local record, so m_info is left alone. It carries the raw text for the colour
        // callback, while the display text is what gets drawn.
        KxListPaintInfo info;
        info.list = this;
        info.text = item.Text();
        info.index = m_selected;
        const uint32_t colour = IsEnabled() ? RowTextColour(info, item) : kDisabledColour;
        const int32_t bw = W - 1 - 2 * r, bh = s - 1 - 2 * r;
        if (text && *text && m_font && bw > 0 && bh > 0)
        {
            const int32_t count = KxFont::CharCount(text);
            const int32_t tw = m_font->TextWidth(text);
            // Cut across only: a font taller than the box stays centred on the row.
            ClipToRect(ctx, r, 0, bw, s);
            if (m_showTextEnd && tw > bw)
                LayoutTextInRect(ctx, m_font, r + bw - tw, r, tw, bh, text, count, kAlignMiddle, colour);
            else
                LayoutTextInRect(ctx, m_font, r, r, bw, bh, text, count, kAlignMiddle, colour);
            Unclip(ctx);
        }
    }
    if (m_overlay)
    {
        // With s = 40 and W = 200, m is 6 and side is 28, so the image starts at 166 and leaves 6
        // free on the right.
        const int32_t m = static_cast<int32_t>(s * 0.15);
        const int32_t side = s - 2 * m;
        ctx->DrawImage(m_overlay, W - (side + m), m, side, side, 1.0f);
    }
    else
        ctx->FillRect(W - s, 0, kDropListMissingColour, s, s);
    if (m_surface && m_surface->GetFocus() == this) ctx->DrawRect(0, 0, m_focusColour, W, H, 1);
}

void KxGadget_List::PaintScrollBar(KxGraphicsContext* ctx)
{
    const int32_t b = Inner();
    const int32_t W = GetWidth(), H = GetHeight();
    KxListPaintInfo& info = m_info;
    // The track uses the width of the previous paint.
    info.part = KxListPaintInfo::kPartTrack;
    info.x = W - m_barWidth - b;
    info.y = b;
    info.w = m_barWidth;
    info.h = H - 2 * b;
    // Clears the last row's index and text, so that bar painters do not take them for their own.
    info.index = -1;
    info.text = nullptr;
    if (m_trackPainter)
        m_trackPainter(&info);
    else
        ctx->FillRect(info.x, info.y, m_trackColour, info.w, info.h);
    int32_t thumb = m_thumbLength;
    // Cuts the thumb at the track's end: with 100 inside, position 95 and length 10, 5 remain.
    if (m_thumbPos + thumb > H - 2 * b) thumb = std::max(0, H - 2 * b - m_thumbPos);
    // Three percent of the surface width, kept within 1 to 20: a width of 500 gives 15, and 1000
    // gives 20. Paint uses the new value for the overlay's width.
    m_barWidth = std::max(1, std::min(kMaxBarWidth, GetSurfaceSize().x * 3 / 100));
    info.part = KxListPaintInfo::kPartThumb;
    info.x = W - m_barWidth - b;
    info.y = m_thumbPos + b;
    info.w = m_barWidth;
    info.h = thumb;
    if (m_thumbPainter)
        m_thumbPainter(&info);
    else
        ctx->FillRect(info.x, info.y, m_thumbColour, info.w, info.h);
}

void KxGadget_List::Paint(KxGraphicsContext* ctx)
{
    if (IsDropList())
    {
        PaintDropList(ctx);
        return;
    }
    const int32_t b = Inner();
    const int32_t W = GetWidth(), H = GetHeight();
    const bool focused = m_surface && m_surface->GetFocus() == this;
    KxListPaintInfo& info = m_info;
    info = KxListPaintInfo();
    info.context = m_painterContext;
    info.ctx = ctx;
    info.list = this;
    // A row painter has to cover its whole row, since nothing is filled beneath it here.
    if (!m_rowPainter) ctx->FillRect(0, 0, m_backColour, W, H);
    // The last painted line, inclusive. Starting one above the inner area lets an empty list be
    // filled completely.
    int32_t paintedBottom = b - 1;
    const int32_t lo = b, hi = H - 1 - b;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        Item& item = m_items[i];
        // The third test catches a row taller than the view, whose top and bottom both lie
        // outside.
        const bool visible = (item.top >= lo && item.top <= hi) || (item.bottom >= lo && item.bottom <= hi)
                             || (item.top < lo && item.bottom > hi);
        if (!visible) continue;
        const int32_t index = static_cast<int32_t>(i);
        // Both ends are inclusive, hence the + 1 in the clip height: a row from -10 to 20 is
        // clipped to 0 through 20, 21 lines.
        const int32_t cy = std::max(item.top, 0), cb = std::min(item.bottom, H - 1);
        ClipToRect(ctx, b, cy, W - 2 * b, cb - cy + 1);
        info.part = KxListPaintInfo::kPartRow;
        info.state = (index == m_selected ? KxListPaintInfo::kSelected : 0u)
                     | (index == m_highlighted ? KxListPaintInfo::kHighlighted : 0u)
                     | (focused ? KxListPaintInfo::kFocused : 0u);
        info.x = b;
        info.y = item.top;
        info.w = W - 2 * b;
        info.h = item.height;
        info.text = item.Text();
        info.index = index;
        info.value = item.value;
        info.valueArea = -1;
        if (m_rowPainter)
        {
            // The painter must not add or remove rows, because item refers into m_items and is
            // written afterwards. It may change the value, except on an image row, where the value
            // has to remain the image's address.
            m_rowPainter(&info);
            item.value = item.image ? item.value : info.value;
            item.valueArea = info.valueArea;
        }
        else
        {
            uint32_t text = RowTextColour(info, item);
            KxFont* font = m_font;
            // Without a row painter the inverted look follows m_selected; StandardRowPainter goes
            // by the highlighted state instead.
            if (index == m_selected)
            {
                ctx->FillRect(b, item.top, text, W - 2 * b, item.height);
                text = m_backColour;
                font = m_selectedFont ? m_selectedFont : m_font;
            }
            else if (item.hasBackground)
                ctx->FillRect(b, item.top, item.background, W - 2 * b, item.height);
            const char* shown = m_displayFn ? m_displayFn(&info, m_displayContext) : item.Text();
            DrawRowText(ctx, font, shown, index, b + m_textInset, item.top, W - 2 * b - m_textInset, item.height, text);
        }
        if (m_separator) ctx->DrawLine(b, item.bottom, m_separatorColour, W - 1 - b, item.bottom, 1);
        if (HasSetting(kSetTapSelectsOnly) && index == m_selected)
            ctx->DrawRect(b, item.top, focused ? m_focusColour : 0x0000FF, W - 2 * b, item.height, 1);
        Unclip(ctx);
        paintedBottom = std::max(paintedBottom, item.bottom);
    }
    if (!m_noFillBelow && paintedBottom < hi)
        ctx->FillRect(b, paintedBottom + 1, m_backColour, W - 2 * b, hi - paintedBottom);
    // The bar appears only when a row reaches outside the inner area, and it is drawn after the
    // rows so that it lies over their right end.
    if (!m_items.empty() && (m_items.front().top < lo || m_items.back().bottom > hi)) PaintScrollBar(ctx);
    if (m_overlayPainter)
    {
        info.part = KxListPaintInfo::kPartOverlay;
        info.x = b;
        info.y = b;
        // Leaves the bar's width free even when no bar was drawn.
        info.w = W - 2 * b - m_barWidth;
        info.h = H - 2 * b;
        info.index = -1;
        info.text = nullptr;
        m_overlayPainter(&info);
    }
    if (m_border)
    {
        // An empty list has no row to show the focus on, so in standard mode its border takes the
        // focus colour.
        const bool standard = (m_mode & KxGadgetParams_List::kModeStandard) != 0;
        ctx->DrawRect(0, 0, (m_items.empty() && focused && standard) ? m_focusColour : 0x000000, W, H, 1);
    }
    if (!ColourIsInvisible(m_borderColour)) ctx->DrawRect(0, 0, m_borderColour, W, H, 1);
}
