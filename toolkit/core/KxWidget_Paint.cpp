/*
 * Draws a widget tree from parent to children and places text inside rectangles. Each widget moves
 * the context's origin to its own corner, clips to its size, paints, lets its children do the
 * same, then undoes both changes. A widget that fills the window skips its own painting while a
 * dialog covers it.
 */
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"

// The clip stack takes coordinates with the origin already added, so x and y are shifted here and
// the size is not. Each call needs a matching Unclip.
void KxWidget::ClipToRect(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h)
{
    KxPoint o = ctx->GetOrigin();
    ctx->PushClipRect(x + o.x, y + o.y, w, h);
}

void KxWidget::Unclip(KxGraphicsContext* ctx) { ctx->PopClipRect(); }

bool KxWidget::HasCoveringChild(bool dialogsOnly)
{
    const KxPoint surfaceSize = GetSurfaceSize();
    for (KxWidget* child : m_children)
    {
        if (child->m_seeThrough || !child->m_visible) continue;
        if (dialogsOnly && !child->IsDialog()) continue;
        if (child->m_position.x != 0 || child->m_position.y != 0) continue;
        if (child->m_size.x == surfaceSize.x && child->m_size.y == surfaceSize.y) return true;
        // Only the direct children have to be dialogs; inside one, a covering descendant of any
        // kind counts.
        if (child->HasCoveringChild(false)) return true;
    }
    return false;
}

bool KxWidget::IsCoveredByDialog()
{
    if (m_surface) m_surface->LockTree();
    bool covered = HasCoveringChild(true);
    if (m_surface) m_surface->UnlockTree();
    return covered;
}

void KxWidget::PaintTree(KxGraphicsContext* ctx)
{
    if (!ctx || !m_visible) return;
    const KxPoint saved = ctx->GetOrigin();
    ctx->SetOrigin(AddPoints(saved, m_position));
    ClipToRect(ctx, 0, 0, m_size.x, m_size.y);
    // Only the widget's own painting and boundary are skipped; the children, the covering dialog
    // among them, are still painted below.
    const bool hidden = IsFullWindow() && m_position.x == 0 && m_position.y == 0 && HasCoveringChild(true);
    if (!hidden)
    {
        if (m_drawsItself) Paint(ctx);
        if (m_surface && m_surface->GetShowBoundaries()) ctx->DrawRect(0, 0, kBoundaryColour, m_size.x, m_size.y, 1);
    }
    // A child painted here may change the list (add or release children).
    std::vector<KxWidget*> children = m_children;
    for (KxWidget* child : children)
        if (ContainsWidget(child)) child->PaintTree(ctx);
    Unclip(ctx);
    // Siblings add their positions to the parent's origin, so it must be put back.
    ctx->SetOrigin(saved);
}

namespace
{
// Horizontal and vertical placement shared by the two text helpers; false
// when there is nothing to draw.
bool PlaceText(KxFont* font, int32_t& x, int32_t& y, int32_t w, int32_t h, const char* text, int32_t& count,
               uint32_t flags)
{
    if (flags & KxWidget::kAlignRight)
    {
        x += w - font->TextWidthN(text, count);
    }
    else if (flags & KxWidget::kAlignCentre)
    {
        x += (w - font->TextWidthN(text, count)) / 2;
    }
    else if (flags & KxWidget::kAlignCentreOrCut)
    {
        // With x 10, w 100 and a text 140 wide, centred is 10 - 20 = -10, so x stays 10 and count
        // drops to what fits. A text 60 wide starts at 30.
        int32_t centred = x + (w - font->TextWidthN(text, count)) / 2;
        if (centred >= 0) x = centred;
        else
        {
            int32_t fit = font->FitChars(text, w);
            if (fit < count) count = fit;
        }
    }
    if (flags & KxWidget::kAlignMiddle) y += (h - font->GetHeight()) / 2;
    else if (flags & KxWidget::kAlignBottom) y += h - font->GetHeight();
    return count > 0;
}
} // namespace

void KxWidget::DrawTextInRect(KxGraphicsContext* ctx, KxFont* font, int32_t x, int32_t y, int32_t w, int32_t h,
                              const char* text, int32_t count, uint32_t flags, uint32_t colour)
{
    // All refusals come before the clip is pushed, which keeps push and pop balanced.
    if (!ctx || !font || ColourIsInvisible(colour) || !text || !text[0] || count < 1) return;
    ClipToRect(ctx, x, y, w, h);
    if (PlaceText(font, x, y, w, h, text, count, flags)) ctx->DrawTextN(font, x, y, text, count, colour);
    Unclip(ctx);
}

// Places text as DrawTextInRect does but pushes no clip, so long text can run past the rectangle.
void KxWidget::LayoutTextInRect(KxGraphicsContext* ctx, KxFont* font, int32_t x, int32_t y, int32_t w, int32_t h,
                                const char* text, int32_t count, uint32_t flags, uint32_t colour)
{
    if (!ctx || !font || ColourIsInvisible(colour) || !text || !text[0] || count < 1) return;
    if (PlaceText(font, x, y, w, h, text, count, flags)) ctx->DrawTextN(font, x, y, text, count, colour);
}
