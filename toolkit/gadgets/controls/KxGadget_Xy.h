#pragma once
#include <cstdint>
#include <string>

#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/controls/KxControlParams.h"
#include "toolkit/gadgets/controls/KxXyDesc.h"

class KxImage;

// The two-dimensional controller: a background image with a handle that the
// pointer drags or the keys move, reporting step positions 0..extent on
// each axis (the callback, else OnXyChanged of GetParent). Space, '5' and
// select toggle key mode, in which the arrows move one step; switching it
// off reports (−1, −1). The digit keys move five steps with or without key
// mode. The value ranges are kept for the owner, which maps the steps
// itself. JUCE message thread.
class KxGadget_Xy : public KxGadget
{
public:
    static constexpr int32_t kQueryKeyMode = 1024;

    explicit KxGadget_Xy(KxHostSurface* surface) : KxGadget(surface) {}
    ~KxGadget_Xy() override;

    // Null (and released) for a width or height below 1, an empty or
    // too-long background description, a too-long handle description,
    // a failed base initialisation or a null or short record.
    static KxGadget_Xy* Create(KxHostSurface* surface, const KxGadgetParams_Xy* params);
    bool Init(const KxGadgetParams_Xy& params);

    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseMove(KxMouseEvent* event) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    bool OnKey(KxKeyEvent* event) override;
    int32_t GetKind() const override { return KX_KIND_XYPAD; }
    // 1 (accepts focus): always 1.
    int32_t Query(int32_t attribute) override;
    // kQueryKeyMode: key mode on for value 1, off otherwise; answers 0.
    int32_t SetOption(int32_t option, int64_t value) override;

    // Stores both positions unclamped and repaints; no report.
    void SetPosition(int32_t x, int32_t y);
    void SetRanges(int32_t xSteps, int32_t xa, int32_t xb, bool xLog, int32_t ySteps, int32_t ya, int32_t yb, bool yLog);

    // The pair of the report being delivered (or the last one): a layout
    // handler, which gets no arguments, reads (-1, -1) here when key mode
    // was switched off.
    int32_t GetReportedX() const { return m_reportX; }
    int32_t GetReportedY() const { return m_reportY; }
    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }
    int32_t GetXExtent() const { return m_xExtent; }
    int32_t GetYExtent() const { return m_yExtent; }
    bool IsKeyMode() const { return m_keyMode; }
    bool IsDragging() const { return m_dragging; }
    const KxXyDesc& GetBackgroundDesc() const { return m_backgroundDesc; }
    KxImage* GetBackgroundImage() const { return m_background; }
    KxImage* GetHandleImage() const { return m_handle; }
    uint32_t GetFirstColour() const { return m_firstColour; }

    struct Range
    {
        int32_t steps = 100, minimum = 0, maximum = 100;
        bool logarithmic = false;
    };
    const Range& GetXRange() const { return m_xRange; }
    const Range& GetYRange() const { return m_yRange; }

private:
    void Report(int32_t x, int32_t y);
    void PositionFromPointer(const KxMouseEvent* event);
    KxImage* LoadDescImage(const KxXyDesc& desc);

    uint32_t m_firstColour = 0;
    int32_t m_xExtent = 100, m_yExtent = 100;
    int32_t m_x = 0, m_y = 0;
    KxXyDesc m_backgroundDesc;
    KxImage* m_background = nullptr;
    KxXyDesc m_handleDesc;
    bool m_hasHandleDesc = false;
    KxImage* m_handle = nullptr;
    KxXyCallback m_callback = nullptr;
    KxGadgetCallback m_plainCallback = nullptr;
    void* m_context = nullptr;
    bool m_keyMode = false;
    uint32_t m_focusColour = 0xFF0000;
    bool m_dragging = false;
    int32_t m_reportX = 0, m_reportY = 0;
    Range m_xRange, m_yRange;
};
