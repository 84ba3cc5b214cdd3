/*
 * Fills the gallery page with the edit gadgets and a scrolling panel whose content is larger than
 * its view. The panel tells its base class the content's size, repaints when scrolled and draws
 * everything shifted by the current offsets. The field and the text area share one font, released
 * at the end. Each row's y comes from the count of names in rows, so the name is pushed last.
 */
#include "tools/gadget_gallery/GalleryEdit.h"

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/KxGadgetParams.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"
#include "toolkit/gadgets/edit/KxGadget_TextArea.h"
#include "toolkit/gadgets/edit/KxWidget_ScrollingPanel.h"

namespace
{
// A 600 × 300 content of coloured bands and a grid, drawn from the offsets.
class StripedPanel : public KxWidget_ScrollingPanel
{
public:
    explicit StripedPanel(KxHostSurface* surface) : KxWidget_ScrollingPanel(surface) {}
    // Must agree with what Paint draws: six bands of 100 across and 300 down.
    void GetContentSize(KxPoint& size) override { size = {600, 300}; }
    void OnScrolled() override { Repaint(); }
    void Paint(KxGraphicsContext* ctx) override
    {
        KxWidget_ScrollingPanel::Paint(ctx);
        KxPoint view;
        GetViewSize(view);
        // The bands are drawn at full size whatever the view shows, so without this clip they
        // would run over the panel's edges.
        ClipToRect(ctx, 0, 0, view.x, view.y);
        static const uint32_t kBands[] = {0xF4D6A0, 0xB8D8E8, 0xC8E6C0, 0xE8C8E0};
        // Six bands share four colours, so the fifth and sixth repeat the first two. Scrolled by
        // 40, the first band starts at x -40 and the second at 60.
        for (int32_t i = 0; i < 6; ++i)
            ctx->FillRect(i * 100 - GetScrollX(), -GetScrollY(), kBands[i % 4], 100, 300);
        // The end is included: 13 lines, from 0 to 300.
        for (int32_t y = 0; y <= 300; y += 25)
            ctx->DrawLine(-GetScrollX(), y - GetScrollY(), 0x808080, 600 - GetScrollX(), y - GetScrollY(), 1);
        Unclip(ctx);
    }
};
}  // namespace

void AddEditGalleryRows(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight, std::vector<const char*>& rows)
{
    KxHostSurface* surface = page->GetSurface();
    auto rowY = [&] { return top + static_cast<int32_t>(rows.size()) * step; };
    KxGuiAdaptor* adaptor = surface->GetGuiAdaptor();
    KxFont* font = adaptor ? adaptor->GetFont(16, true) : nullptr;

    int32_t y = rowY();
    KxGadgetParams_EditText field;
    field.parent = page;
    field.font = font;
    field.text = "Edit field: type here";
    field.x = 180, field.y = y + 12, field.width = 200, field.height = rowHeight - 24;
    KxGadget_EditText::Create(surface, &field);
    KxGadgetParams_TextArea area;
    area.parent = page;
    area.font = font;
    area.fontSize = 12;
    area.text = "Text area, wrapped at words; press to edit (at most 80 characters)";
    area.colourFlags = KX_GADGET_C1 | KX_GADGET_C3;
    area.textColour = 0x303030;
    area.background = 0xE4ECF4;
    area.x = 390, area.y = y + 2, area.width = 230, area.height = rowHeight - 4;
    area.editable = 1;
    // The limit is set on the finished gadget; the starting text is shorter than 80 characters.
    if (KxGadget_TextArea* text = KxGadget_TextArea::Create(surface, &area)) text->SetMaxLength(80);
    rows.push_back("Edit field, text area");

    y = rowY();
    auto* panel = new StripedPanel(surface);
    // Construction has two steps, and the second can fail. Only a panel that passed it is added to
    // the page; a failed one has no parent and is released here.
    if (panel->Construct())
    {
        page->AddChild(panel, 0);
        // Bounds and layout come before the scrolling, so that ScrollBy works with the final view.
        // At 440 pixels wide the view cannot show all 600 of the content.
        panel->SetBounds(180, y + 2, 440, rowHeight - 4);
        panel->UpdateLayout();
        panel->ScrollBy(-40, -20);
    }
    else
        panel->Release();
    rows.push_back("Scrolling panel");
    if (font) font->Release();
}
