/*
 * Holds the one registered maker that opens a sound editor for a pressed node, and fits the
 * see-through widget its panel opens in to the right half of the view.
 */
#include "editor/network/KxGemvaneFxmPanelConstrainerWidget.h"

#include "editor/network/IGemvaneEditor.h"

namespace gemvaneeditors
{
GemvaneEditorMaker g_maker = nullptr;
}  // namespace gemvaneeditors

void SetGemvaneEditorMaker(GemvaneEditorMaker maker) { gemvaneeditors::g_maker = maker; }

bool HasGemvaneEditorMaker() { return gemvaneeditors::g_maker != nullptr; }

IGemvaneEditor* CreateGemvaneEditor(IGemvaneEditorObserver* view, KxGemvaneFxmPanelConstrainerWidget* host,
                                    Gemvane_FileAdaptor* document, const char* nodeName, int32_t nodeLine)
{
    return gemvaneeditors::g_maker ? gemvaneeditors::g_maker(view, host, document, nodeName, nodeLine) : nullptr;
}

bool KxGemvaneFxmPanelConstrainerWidget::Construct()
{
    if (!KxWidget::Construct()) return false;
    SetTransparent(true);
    SetFillsWindow(true);
    if (m_view) Resize(m_view->GetWidth(), m_view->GetHeight());
    return true;
}

void KxGemvaneFxmPanelConstrainerWidget::Resize(int32_t width, int32_t height)
{
    // Both halves round down: a width of 801 gives x 400 and width 400, so the last column stays
    // uncovered.
    SetPosition(KxPoint{width / 2, 0});
    SetSize(width / 2, height);
}
