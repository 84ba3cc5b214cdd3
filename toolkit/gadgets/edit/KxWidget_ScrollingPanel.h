#pragma once
#include <cstdint>

#include "toolkit/core/KxWidget.h"

class KxWidget_ScrollingPanel;

// One bar of a scrolling panel (1 vertical, 0 horizontal): paints the track
// and the thumb from the panel's state and turns drags and wheel turns over
// itself into the panel's ScrollBy. Owned by its panel (a child on layer 999).
class KxGadget_ScrollingPanel_Scrollbar : public KxWidget
{
public:
    KxGadget_ScrollingPanel_Scrollbar(KxHostSurface* surface, KxWidget_ScrollingPanel* panel, int32_t vertical)
        : KxWidget(surface), m_panel(panel), m_vertical(vertical)
    {
    }
    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseMove(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    bool OnMouseWheel(KxMouseEvent* event) override;
    bool IsVertical() const { return m_vertical != 0; }

private:
    KxWidget_ScrollingPanel* m_panel;
    int32_t m_vertical;
};

// A widget showing a content area larger than itself: from the content size
// the derived class reports it decides which bars are needed (each 10 pixels
// thick along the right and bottom edges), keeps the scroll offsets in
// pixels with their fractions of the range, and scrolls by dragging or
// wheeling over a bar, one pixel per pixel. It draws no content: the derived
// class lays its content out in OnScrolled. JUCE message thread.
class KxWidget_ScrollingPanel : public KxWidget
{
public:
    static constexpr int32_t kBarLayer = 999;
    static constexpr uint32_t kTrackColour = 0xEEEEEE;
    static constexpr uint32_t kLineColour = 0x888888;
    static constexpr uint32_t kThumbColour = 0x64AAAAAA;  // drawn opaque by the rounded fill

    explicit KxWidget_ScrollingPanel(KxHostSurface* surface) : KxWidget(surface) {}
    ~KxWidget_ScrollingPanel() override = default;

    // The content's size in pixels.
    virtual void GetContentSize(KxPoint& size) = 0;
    // The size or the offsets changed.
    virtual void OnScrolled() = 0;

    // KxWidget::Construct, then the two bars (hidden); a bar that cannot be
    // made stays null.
    bool Construct() override;
    // Marks the layout stale and calls OnScrolled.
    void SetSize(int32_t width, int32_t height) override;
    // Runs a stale layout and clamps; draws nothing itself.
    void Paint(KxGraphicsContext* ctx) override;

    // Moves the content by dx, dy (the offsets go the other way); 0, 0 does
    // nothing. Answers 0.
    int32_t ScrollBy(int32_t dx, int32_t dy);
    // The size less the shown bars.
    void GetViewSize(KxPoint& size) const;
    // Brings the bars and offsets up to date now (stale or not).
    void UpdateLayout() { Layout(true); }

    float GetScrollFractionX() const { return m_fractionX; }
    float GetScrollFractionY() const { return m_fractionY; }
    int32_t GetScrollX() const { return m_scrollX; }
    int32_t GetScrollY() const { return m_scrollY; }
    bool IsVerticalBarShown() const { return m_vShown; }
    bool IsHorizontalBarShown() const { return m_hShown; }
    int32_t GetVerticalBarThickness() const { return m_vShown ? m_vThickness : 0; }
    int32_t GetHorizontalBarThickness() const { return m_hShown ? m_hThickness : 0; }
    KxGadget_ScrollingPanel_Scrollbar* GetVerticalBar() const { return m_vBar; }
    KxGadget_ScrollingPanel_Scrollbar* GetHorizontalBar() const { return m_hBar; }
    KxPoint GetContentSizeValue() const { return {m_contentW, m_contentH}; }
    // The thumb of a bar in bar coordinates (x, y, w, h).
    void GetThumb(bool vertical, int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;

private:
    friend class KxGadget_ScrollingPanel_Scrollbar;
    void Clamp();
    void Layout(bool force);
    KxGadget_ScrollingPanel_Scrollbar* MakeBar(int32_t vertical);

    bool m_stale = true;
    int32_t m_contentW = 0, m_contentH = 0;
    int32_t m_vThickness = 10, m_hThickness = 10;
    int32_t m_dragStartX = 0, m_dragStartY = 0, m_lastX = 0, m_lastY = 0;
    bool m_draggingV = false, m_draggingH = false;
    bool m_vShown = false;
    int32_t m_vX = 0, m_vY = 0, m_vW = 0, m_vH = 0, m_vTrack = 0;
    bool m_hShown = false;
    int32_t m_hX = 0, m_hY = 0, m_hW = 0, m_hH = 0, m_hTrack = 0;
    int32_t m_scrollX = 0, m_scrollY = 0;
    float m_fractionX = 0.0f, m_fractionY = 0.0f;
    KxGadget_ScrollingPanel_Scrollbar* m_vBar = nullptr;
    KxGadget_ScrollingPanel_Scrollbar* m_hBar = nullptr;
};
