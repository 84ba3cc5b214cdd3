#include "editor/network/CellDrawData.h"

#include <atomic>

#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace
{
constexpr float kDimmedOpacity = 0.3f;
std::atomic<CellButtonFactory> g_factory{nullptr};

// A coordinate a widget can take: truncated, held to the int range.
int32_t CellPixels(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}
}  // namespace

CellDrawData::~CellDrawData() { SetButton(nullptr); }

bool CellDrawData::Contains(int32_t px, int32_t py) const
{
    const float fx = static_cast<float>(px), fy = static_cast<float>(py);
    return fx >= x && fy >= y && fx <= x + width && fy <= y + height;
}

// The view is the root of its surface: positions relative to it are the node's coordinates.
bool CellDrawData::Contains(const KxMouseEvent* event) const
{
    return event && Contains(event->localX, event->localY);
}

void CellDrawData::SetEnabled(bool on)
{
    const uint8_t flag = on ? 1 : 0;
    if (flag == enabled) return;
    enabled = flag;
    if (!button) return;
    // Both calls repaint the button.
    if (on) button->ResetOpacity();
    else button->SetOpacity(kDimmedOpacity);
}

void CellDrawData::SetButton(KxGadget_Button* b)
{
    if (b == button) return;
    if (b) b->AddRef();
    KxGadget_Button* old = button;
    button = b;
    if (!old) return;
    // The view's reference goes with the button's place in the tree; a view
    // that went first has already dropped its own.
    if (KxWidget* parent = old->GetRealParent())
    {
        parent->RemoveChild(old);
        old->Release();
    }
    old->Release();
}

void CellDrawData::Place(KxWidget* view, float nx, float ny, float nw, float nh)
{
    if (!button)
    {
        x = nx, y = ny, width = nw, height = nh;
        CreateCellButton(view, this);
        return;
    }
    if (nx == x && ny == y && nw == width && nh == height) return;
    x = nx, y = ny, width = nw, height = nh;
    button->SetBounds(CellPixels(nx), CellPixels(ny), CellPixels(nw), CellPixels(nh));
}

void SetCellButtonFactory(CellButtonFactory factory) { g_factory.store(factory); }

KxGadget_Button* CreateCellButton(KxWidget* view, CellDrawData* cell)
{
    CellButtonFactory factory = g_factory.load();
    return factory && view && cell ? factory(view, cell) : nullptr;
}
