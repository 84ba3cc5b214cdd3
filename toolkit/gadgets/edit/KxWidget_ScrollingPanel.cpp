/*
 * Keeps a pixel offset into a content that may be larger than the panel, and two child bars that
 * show and change it. A new size only marks the layout stale; the next Paint, or a forced Layout,
 * asks the derived class for its content size and decides which bars show. The bars hold no scroll
 * state: their mouse handlers use the panel's drag fields and call ScrollBy, and their Paint reads
 * the thumb back through GetThumb.
 */
#include "toolkit/gadgets/edit/KxWidget_ScrollingPanel.h"

#include <algorithm>
#include <new>

#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"

KxGadget_ScrollingPanel_Scrollbar* KxWidget_ScrollingPanel::MakeBar(int32_t vertical)
{
    auto* bar = new (std::nothrow) KxGadget_ScrollingPanel_Scrollbar(GetSurface(), this, vertical);
    if (!bar) return nullptr;
    if (!bar->Construct())
    {
        // Reference counted, so a bar that failed to construct is given back with Release rather
        // than delete.
        bar->Release();
        return nullptr;
    }
    AddChild(bar, kBarLayer);
    // Placeholder bounds; Layout gives the bar its real place before showing it.
    bar->SetBounds(1, 1, 1, 1);
    bar->SetScalesWithWindow(false);
    bar->Hide();
    return bar;
}

bool KxWidget_ScrollingPanel::Construct()
{
    if (!KxWidget::Construct()) return false;
    m_vBar = MakeBar(1);
    m_hBar = MakeBar(0);
    return true;
}

void KxWidget_ScrollingPanel::SetSize(int32_t width, int32_t height)
{
    KxWidget::SetSize(width, height);
    m_stale = true;
    // The layout is still stale here: GetViewSize combines the new size with the bars of the last
    // layout unless the override calls UpdateLayout first.
    OnScrolled();
}

void KxWidget_ScrollingPanel::Paint(KxGraphicsContext*)
{
    Layout(false);
    Clamp();
}

// Limits each offset to content less panel and derives the fractions. A content 500 high in a
// panel of 200 has a range of 300: an offset of 350 becomes 300, with fraction 1.0.
void KxWidget_ScrollingPanel::Clamp()
{
    // A content smaller than the panel has no range: the offset goes to 0,
    // never below it.
    const int32_t rangeX = std::max(0, m_contentW - GetWidth());
    const int32_t rangeY = std::max(0, m_contentH - GetHeight());
    if (m_scrollX < 0)
        m_scrollX = 0;
    else if (m_scrollX > rangeX)
        m_scrollX = rangeX;
    if (m_scrollY < 0)
        m_scrollY = 0;
    else if (m_scrollY > rangeY)
        m_scrollY = rangeY;
    // Read only while the bar is shown, that is while the range is positive.
    m_fractionX = rangeX > 0 ? static_cast<float>(m_scrollX) / static_cast<float>(rangeX) : 0.0f;
    m_fractionY = rangeY > 0 ? static_cast<float>(m_scrollY) / static_cast<float>(rangeY) : 0.0f;
}

void KxWidget_ScrollingPanel::Layout(bool force)
{
    if (!force && !m_stale) return;
    // Cleared before the virtual GetContentSize, so a SetSize made in there leaves the layout
    // stale again.
    m_stale = false;
    Repaint();
    Clamp();
    KxPoint content = {0, 0};
    GetContentSize(content);
    m_contentW = content.x;
    m_contentH = content.y;
    const int32_t W = GetWidth(), H = GetHeight();
    // Both bars start hidden, so one that is no longer needed stays hidden.
    if (m_vBar) m_vBar->Hide();
    if (m_hBar) m_hBar->Hide();
    m_hShown = W < m_contentW;
    m_vShown = H < m_contentH;
    // A shown bar takes its thickness from the other direction and can make the second bar
    // necessary. With a 100 x 100 panel and a 150 x 95 content the horizontal bar leaves 90 rows,
    // fewer than 95, so the vertical one shows too.
    if (m_hShown && H - m_hThickness < m_contentH) m_vShown = true;
    if (m_vShown && W - m_vThickness < m_contentW) m_hShown = true;
    if (m_vShown)
    {
        m_vX = W - m_vThickness;
        m_vY = 0;
        m_vW = m_vThickness;
        // With both bars shown each stops short of the corner, so they do not overlap.
        m_vH = m_hShown ? H - m_hThickness : H;
        m_vTrack = m_vH;
        if (m_vBar)
        {
            m_vBar->SetBounds(m_vX, m_vY, m_vW, m_vH);
            m_vBar->Show();
        }
    }
    if (m_hShown)
    {
        m_hX = 0;
        m_hY = H - m_hThickness;
        m_hW = m_vShown ? W - m_vThickness : W;
        m_hH = m_hThickness;
        m_hTrack = m_hW;
        if (m_hBar)
        {
            m_hBar->SetBounds(m_hX, m_hY, m_hW, m_hH);
            m_hBar->Show();
        }
    }
    // The range depends on the content just asked for.
    Clamp();
}

int32_t KxWidget_ScrollingPanel::ScrollBy(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0) return 0;
    m_scrollX -= dx;
    m_scrollY -= dy;
    Clamp();
    // Forced, because scrolling does not mark the layout stale. It must precede OnScrolled, which
    // then sees clamped offsets and the current bars.
    Layout(true);
    OnScrolled();
    Repaint();
    return 0;
}

void KxWidget_ScrollingPanel::GetViewSize(KxPoint& size) const
{
    size.x = GetWidth() - (m_vShown ? m_vThickness : 0);
    size.y = GetHeight() - (m_hShown ? m_hThickness : 0);
}

// Scales offset and view length by track over content. With track and bar 200 long, content 500
// and offset 300, the thumb starts at 120 and is 80 long, ending exactly at the track's end.
void KxWidget_ScrollingPanel::GetThumb(bool vertical, int32_t& x, int32_t& y, int32_t& w, int32_t& h) const
{
    // Products in 64 bits before the division; an empty content has no thumb.
    if (vertical)
    {
        // Leaves pixel column 0 to the separating line that the bar paints.
        x = 1;
        w = m_vW - 1;
        y = m_contentH > 0 ? static_cast<int32_t>(int64_t(m_scrollY) * m_vTrack / m_contentH) : 0;
        h = m_contentH > 0 ? static_cast<int32_t>(int64_t(m_vH) * m_vTrack / m_contentH) : 0;
    }
    else
    {
        y = 1;
        h = m_hH - 1;
        x = m_contentW > 0 ? static_cast<int32_t>(int64_t(m_scrollX) * m_hTrack / m_contentW) : 0;
        w = m_contentW > 0 ? static_cast<int32_t>(int64_t(m_hW) * m_hTrack / m_contentW) : 0;
    }
}

void KxGadget_ScrollingPanel_Scrollbar::Paint(KxGraphicsContext* ctx)
{
    const int32_t w = GetWidth(), h = GetHeight();
    ctx->FillRect(0, 0, KxWidget_ScrollingPanel::kTrackColour, w, h);
    if (!m_panel) return;
    int32_t x = 0, y = 0, tw = 0, th = 0;
    m_panel->GetThumb(IsVertical(), x, y, tw, th);
    if (IsVertical())
    {
        ctx->DrawLine(0, 0, KxWidget_ScrollingPanel::kLineColour, 0, h, 1);
        ctx->FillRoundedRect(x, y, KxWidget_ScrollingPanel::kThumbColour, tw, th, w / 2);
    }
    else
    {
        ctx->DrawLine(0, 0, KxWidget_ScrollingPanel::kLineColour, w, 0, 1);
        ctx->FillRoundedRect(x, y, KxWidget_ScrollingPanel::kThumbColour, tw, th, h / 2);
    }
}

bool KxGadget_ScrollingPanel_Scrollbar::OnMouseDown(KxMouseEvent* event)
{
    if (!m_panel) return true;
    KxWidget_ScrollingPanel& p = *m_panel;
    // The drag fields are shared by both bars, so both flags are cleared before this bar sets its
    // own.
    p.m_draggingV = p.m_draggingH = false;
    p.m_dragStartX = p.m_lastX = event->localX;
    p.m_dragStartY = p.m_lastY = event->localY;
    if (IsVertical())
        p.m_draggingV = true;
    else
        p.m_draggingH = true;
    p.Repaint();
    return true;
}

bool KxGadget_ScrollingPanel_Scrollbar::OnMouseMove(KxMouseEvent* event)
{
    if (!m_panel) return false;
    KxWidget_ScrollingPanel& p = *m_panel;
    const int32_t x = event->localX, y = event->localY;
    const int32_t lastX = p.m_lastX, lastY = p.m_lastY;
    // Stored before scrolling and even when the offset is clamped, so turning back at an end
    // scrolls at once.
    p.m_lastX = x;
    p.m_lastY = y;
    // Last minus current, since ScrollBy subtracts: a pointer going from 50 to 53 passes -3 and
    // raises the offset by 3.
    if (p.m_draggingV)
        p.ScrollBy(0, lastY - y);
    else if (p.m_draggingH)
        p.ScrollBy(lastX - x, 0);
    return true;
}

bool KxGadget_ScrollingPanel_Scrollbar::OnMouseUp(KxMouseEvent*)
{
    if (!m_panel) return true;
    m_panel->m_draggingV = m_panel->m_draggingH = false;
    m_panel->Repaint();
    return true;
}

bool KxGadget_ScrollingPanel_Scrollbar::OnMouseWheel(KxMouseEvent* event)
{
    if (!m_panel) return false;
    // The cast drops any fraction, and a result of 0 scrolls nothing.
    const int32_t n = static_cast<int32_t>(event->wheel);
    if (IsVertical())
        m_panel->ScrollBy(0, -n);
    else
        m_panel->ScrollBy(-n, 0);
    return true;
}
