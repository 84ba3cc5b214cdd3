#pragma once
// The envelope editor gadget: one envelope value of a composer document (101
// points, one per percent of the piece, each 0 to 127) drawn as 101 thin
// bars, edited freehand with the pointer. Every point a stroke crosses is set
// in the document as its own undoable change; the observer is told once per
// pointer event. The points live in the document: the gadget reads them on
// every paint. Created by code. Message thread.
#include <cstdint>

#include "editor/gadgets/GemvaneEditorGadgetParts.h"
#include "editor/gadgets/KxGadgetParams_GemvaneEditors.h"
#include "toolkit/gadgets/KxGadget.h"

class Gemvane_File_ParameterInstance;
class IGemvaneEnvelopeParameterChanged_Observer;

class KxGadget_GemvaneEnvelopeEditor : public KxGadget
{
public:
    static constexpr int32_t kKind = 17;
    static constexpr int32_t kLastPoint = 100;
    static constexpr double kMaxLevel = 127.0;
    static constexpr uint32_t kBackground = 0xEEEEEE;
    static constexpr uint32_t kBarColour = 0xACB6B9;

    explicit KxGadget_GemvaneEnvelopeEditor(KxHostSurface* surface) : KxGadget(surface) {}

    static KxGadget_GemvaneEnvelopeEditor* Create(KxHostSurface* surface,
                                                  const KxGadgetParams_GemvaneEnvelopeEditor* params);
    bool Init(const KxGadgetParams_GemvaneEnvelopeEditor& params);

    void Paint(KxGraphicsContext* ctx) override;
    // Draws from the previous pointer position to this one.
    bool OnMouseMove(KxMouseEvent* event) override;
    // Takes the focus and sets the point under the pointer.
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent*) override { return true; }
    int32_t GetKind() const override { return kKind; }
    int32_t Query(int32_t attribute) override { return m_parts.Query(attribute); }

    Gemvane_File_ParameterInstance* GetValue() const { return m_value; }
    void SetObserver(IGemvaneEnvelopeParameterChanged_Observer* observer) { m_observer = observer; }
    uint32_t GetFocusColour() const { return m_parts.focusColour; }

    // The level the pointer's height gives (127 at the top, 0 at the bottom,
    // clamped) and the point its x gives (0 ... 100, clamped); a gadget of
    // no height or width answers the nearest end.
    double LevelAt(int32_t y) const;
    int32_t PointAt(int32_t x) const;

private:
    void DrawTo(int32_t x, int32_t y);

    GemvaneEditorGadgetParts m_parts;
    int32_t m_previousX = 0;
    Gemvane_File_ParameterInstance* m_value = nullptr;
    IGemvaneEnvelopeParameterChanged_Observer* m_observer = nullptr;
};
