/*
 * Turns pointer positions into envelope points and levels, writes them through the document and
 * draws the result back. A press or a drag goes through DrawTo, which uses PointAt and LevelAt to
 * find the points and the level. The only stroke state is m_previousX, so a press must set it
 * before the first DrawTo. Paint holds no copy of the points and reads them from m_value, and a
 * gadget without a value shows an empty chart.
 */
#include "editor/gadgets/KxGadget_GemvaneEnvelopeEditor.h"

#include <algorithm>
#include <cmath>

#include "composer/document/Gemvane_File.h"
#include "editor/gadgets/IGemvaneEnvelopeParameterChanged_Observer.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

KxGadget_GemvaneEnvelopeEditor* KxGadget_GemvaneEnvelopeEditor::Create(
    KxHostSurface* surface, const KxGadgetParams_GemvaneEnvelopeEditor* params)
{
    return KxCreateGadget<KxGadget_GemvaneEnvelopeEditor>(surface, params);
}

bool KxGadget_GemvaneEnvelopeEditor::Init(const KxGadgetParams_GemvaneEnvelopeEditor& p)
{
    if (!Construct()) return false;
    m_value = p.value;
    m_parts.Init(this, p.colourFlags, p.colour, p.fontSize, p.font);
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    SetWantsMouse(true);
    if (p.parent) p.parent->AddChild(this, 0);
    SetBounds(p.x, p.y, p.width, p.height);
    m_parts.fontSize = p.fontSize;
    m_parts.style = p.style;
    m_parts.c3 = p.c3;
    m_parts.c4 = p.c4;
    m_observer = p.observer;
    return true;
}

// With a height of 200, y = 50 gives f = 31.75 and so the level 95.25.
double KxGadget_GemvaneEnvelopeEditor::LevelAt(int32_t y) const
{
    const int32_t h = GetHeight();
    // Without height there is no scale: above the top is full, below empty.
    double f = h > 0 ? static_cast<double>(y) / h * kMaxLevel : (y > 0 ? kMaxLevel : 0.0);
    f = std::clamp(f, 0.0, kMaxLevel);
    return kMaxLevel - f;
}

int32_t KxGadget_GemvaneEnvelopeEditor::PointAt(int32_t x) const
{
    const int32_t w = GetWidth();
    // Truncation gives each point the pixels from its own start up to the next point's: at a width
    // of 250, x = 130 gives point 52.
    double p = w > 0 ? std::trunc(100.0 * x / w) : (x > 0 ? kLastPoint : 0.0);
    return static_cast<int32_t>(std::clamp(p, 0.0, static_cast<double>(kLastPoint)));
}

bool KxGadget_GemvaneEnvelopeEditor::OnMouseDown(KxMouseEvent* event)
{
    GrabFocus();
    if (!event) return true;
    // Starts the stroke at the pointer, so only one point is set; otherwise the range would run
    // from where the last stroke ended.
    m_previousX = event->localX;
    DrawTo(event->localX, event->localY);
    return true;
}

bool KxGadget_GemvaneEnvelopeEditor::OnMouseMove(KxMouseEvent* event)
{
    if (event) DrawTo(event->localX, event->localY);
    return true;
}

void KxGadget_GemvaneEnvelopeEditor::DrawTo(int32_t x, int32_t y)
{
    const double level = LevelAt(y);
    const int32_t c = PointAt(x);
    const int32_t p = PointAt(m_previousX);
    Gemvane_File* document = m_value ? m_value->GetChangeListenerHolder() : nullptr;
    if (document)
        for (int32_t i = std::min(p, c); i <= std::max(p, c); ++i) document->SetEnvelopePointWithUndo(m_value, i, level);
    m_previousX = x;
    if (m_observer) m_observer->OnEnvelopeParameterChanged(m_value);
    Repaint();
}

void KxGadget_GemvaneEnvelopeEditor::Paint(KxGraphicsContext* ctx)
{
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    ctx->FillRect(0, 0, kBackground, w, h);
    for (int32_t i = 0; i <= kLastPoint; ++i)
    {
        const float v = m_value ? static_cast<float>(m_value->GetEnvelopePoint(i)) : 0.0f;
        const int32_t top = static_cast<int32_t>(static_cast<float>(h) * (1.0f - v / 127.0f));
        const int32_t x = static_cast<int32_t>(w * i / 100.0);
        // The extra pixel closes the gaps that rounding leaves: at a width of 250 the bars start
        // at 0, 2, 5, 7 and are 3 wide.
        ctx->FillRect(x, top, kBarColour, w / 100 + 1, h - top);
    }
    ctx->DrawRect(0, 0, HasKeyboardFocus() ? m_parts.focusColour : 0x000000, w, h, 1);
}
