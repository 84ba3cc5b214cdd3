// The network view: the unit boxes and their buttons, the connections drawn
// between them, and clicks on them.
#include <algorithm>
#include <string>

#include "base/KxContext.h"
#include "base/KxNda.h"
#include "base/KxToolkitServices.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/KxGadget_Text.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace
{
// A data block registered with the context wins over the context's own skin. Its data is returned
// as it stands, so a block without data gives null even if the context has a skin.
KxSkin* FxmViewRegisteredSkin(KxContext* context)
{
    if (!context) return nullptr;
    if (KxNda* block = context->FindNda(kKxSkinNdaName)) return static_cast<KxSkin*>(block->GetData());
    return context->GetSkin();
}

struct BoxCentre
{
    int32_t x, y;
};
// Integer division rounds the centre down: a box at x 10 with width 25 has its centre at 10 + 12 =
// 22.
BoxCentre CentreOf(const VosFxmBox& b) { return {b.x + b.w / 2, b.y + b.h / 2}; }
}  // namespace

// Rebuilds m_boxes and m_buttons from the current units. Both lists run parallel to the unit
// positions, and OnUnitButton and ClickView rely on that, so any change to the unit list needs a
// new layout before positions are used again.
void VosAppSylbrinDialog_Fxm::LayoutView()
{
    // 1. The box size follows the dialog's size.
    VosFxmScaleBox(m_baseW, m_baseH, GetWidth(), GetHeight(), m_builtW, m_builtH, &m_boxW, &m_boxH);
    // 2. The old buttons go (later: one of them may be running its click).
    for (KxGadget_Button* button : m_buttons)
        if (button)
        {
            button->Hide();
            button->ReleaseLater();
        }
    m_buttons.clear();
    m_boxes.clear();
    // Without the view gadget both lists stay empty, so ClickView finds no box to hit.
    if (!m_g.visual) return;
    // 3. The boxes.
    std::vector<int32_t> rates;
    for (int32_t p = 0; p < GetUnitCount(); ++p) rates.push_back(GetUnit(p)->controlRate ? 1 : 0);
    m_boxes = VosFxmLayoutBoxes(m_g.visual->GetWidth(), m_g.visual->GetHeight(), m_boxW, m_boxH, rates);
    // 4. A button over each box whose kind has an effect-cell image.
    KxSkin* skin = FxmViewRegisteredSkin(GetContext());
    // Boxes are measured from the view gadget's corner, but the buttons are children of the
    // dialog, so the gadget's position is added to each.
    const KxPoint origin = m_g.visual->GetPosition();
    int32_t made = 0;
    KxGuiAdaptor* adaptor = GetSurface() ? GetSurface()->GetGuiAdaptor() : nullptr;
    KxFont* font = adaptor ? adaptor->GetFont(ScaleFontSize(kUnitFontSize), true) : nullptr;
    for (size_t k = 0; k < m_boxes.size(); ++k)
    {
        KxGadget_Button* button = nullptr;
        const VosFxmEditorUnit* unit = GetUnit(static_cast<int32_t>(k));
        std::string image;
        if (skin && unit->hasKind && skin->GetEffectCellImage(unit->kind.c_str(), image))
        {
            const VosFxmBox& box = m_boxes[k];
            // The image form draws no label: the unit's name goes over the
            // image as its overlay text (without a ";" that would end it).
            std::string name = ShortUnitName(*unit);
            // A name such as "A;B" becomes "AB" here.
            name.erase(std::remove(name.begin(), name.end(), ';'), name.end());
            // A space keeps the first letter off the button's edge.
            image += ";ot= " + name;
            KxGadgetParams_Button params;
            params.parent = this;
            // This points into image's own buffer, so everything that is appended to image must
            // come before this line.
            params.text = image.c_str();
            params.font = font;
            params.colourFlags = KX_GADGET_C1 | KX_GADGET_C3;
            // The overlay title sits on the effect face's dark top strip.
            params.textColour = 0xFFFFFF;
            params.backgroundColour = 0xFFFFFF;
            params.x = origin.x + box.x;
            params.y = origin.y + box.y;
            params.width = box.w;
            params.height = box.h;
            params.callback = &OnUnitButton;
            params.context = this;
            button = KxGadget_Button::Create(GetSurface(), &params);
            if (button)
            {
                button->SetAcceptsFocus(false);
                button->SetLabelText(ShortUnitName(*unit).c_str());
                // Counts the buttons made, not the units: if only units 1 and 3 have an image,
                // their buttons get "1" and "2".
                button->SetSecondText(std::to_string(++made).c_str());
            }
        }
        // A null goes in too when no button was made, which keeps index k of this list on box k.
        m_buttons.push_back(button);
    }
    // The font is shared by the buttons of the whole loop, so this reference is given back only
    // after the last one.
    if (font) font->Release();
}

void VosAppSylbrinDialog_Fxm::PaintView(KxGraphicsContext* ctx)
{
    if (!ctx || !m_g.visual) return;
    const int32_t w = m_g.visual->GetWidth(), h = m_g.visual->GetHeight();
    ctx->FillRoundedRect(0, 0, 0xFFFFFF, w, h, 7);
    const int32_t inputRow = VosGadget::GetSelected(m_g.inputList);
    const int32_t controllerRow = VosGadget::GetSelected(m_g.controllerList);
    // The unit list may have changed since the last layout; the smaller count keeps both indexes
    // valid.
    const int32_t n = std::min<int32_t>(GetUnitCount(), static_cast<int32_t>(m_boxes.size()));
    for (int32_t k = 0; k < n; ++k)
    {
        const VosFxmEditorUnit* unit = GetUnit(k);
        const VosFxmBox& box = m_boxes[size_t(k)];
        const BoxCentre c = CentreOf(box);
        // The frame lies two pixels outside the box: at x 10 and width 40 it starts at 8 and is 44
        // wide, so a button covering the box doesn't hide it.
        if (k == m_selected) ctx->DrawRect(box.x - 2, box.y - 2, 0xFF0000, box.w + 4, box.h + 4, 1);
        if (!unit->controlRate)
        {
            // The audio chain: from the nearest earlier audio unit (or the
            // network's input at the left edge) and, for the last, to the output.
            if (unit->kind != "j")
            {
                // A junction gets no chain line, as its own inputs are drawn as curves below. It
                // still serves as the starting point for the next audio unit.
                BoxCentre from{0, h / 4};
                // Control units are stepped over: in audio, control, audio, the third is joined to
                // the first.
                for (int32_t e = k - 1; e >= 0; --e)
                    if (!GetUnit(e)->controlRate)
                    {
                        from = CentreOf(m_boxes[size_t(e)]);
                        break;
                    }
                ctx->DrawThinLine(from.x, from.y, 0, c.x, c.y);
            }
            bool later = false;
            for (int32_t e = k + 1; e < n && !later; ++e) later = !GetUnit(e)->controlRate;
            if (!later) ctx->DrawThinLine(c.x, c.y, 0, w, h / 4);
        }
        for (size_t j = 0; j < unit->inputs.size(); ++j)
        {
            const int32_t source = unit->inputs[j].source;
            BoxCentre s{0, h / 4};
            // Source 0 keeps the input point at the left edge, 1 to n is the box one position
            // lower, and other numbers draw nothing.
            if (source >= 1 && source <= n) s = CentreOf(m_boxes[size_t(source - 1)]);
            else if (source != 0) continue;
            const int32_t jj = static_cast<int32_t>(j);
            const uint32_t colour = k == m_selected && jj == inputRow ? 0xFF0000 : 0x222222;
            // The bend point moves 20 pixels right and down for each further input, so that inputs
            // from one source stay apart. From (100, 50) to (200, 50) with box height 40, input 0
            // bends at (170, 120) and input 1 at (190, 140).
            ctx->DrawCurve(s.x, s.y, (s.x + c.x) / 2 + 20 + 20 * jj, box.h + (s.y + c.y) / 2 + 20 + 20 * jj + 10, c.x,
                           c.y, colour, 1);
        }
        for (size_t j = 0; j < unit->controllers.size(); ++j)
        {
            const int32_t source = unit->controllers[j].source;
            // Unlike an input, a controller can't come from the network's input, so source 0 is
            // skipped as well.
            if (source < 1 || source > n) continue;
            const BoxCentre s = CentreOf(m_boxes[size_t(source - 1)]);
            const int32_t step = 20 * (static_cast<int32_t>(j) + 1);
            const uint32_t colour = k == m_selected && static_cast<int32_t>(j) == controllerRow ? 0xFF0000 : 0x0000FF;
            ctx->DrawCurve(s.x, s.y, (s.x + c.x) / 2 + step, (s.y + c.y) / 2 + step, c.x, c.y, colour, 1);
        }
    }
}

// Takes coordinates within the view gadget. The box edges count as inside, and where boxes overlap
// the lowest position wins.
bool VosAppSylbrinDialog_Fxm::ClickView(int32_t x, int32_t y)
{
    for (size_t k = 0; k < m_boxes.size(); ++k)
    {
        const VosFxmBox& b = m_boxes[k];
        if (x < b.x || x > b.x + b.w || y < b.y || y > b.y + b.h) continue;
        const int32_t position = static_cast<int32_t>(k);
        // Read before SelectUnit, which would otherwise make every click look like a second one
        // and open the unit's dialog.
        const bool again = position == m_selected;
        SelectUnit(position);
        if (again) OpenUnitDialog();
        return true;
    }
    return false;
}

int64_t VosAppSylbrinDialog_Fxm::PaintViewHandler(KxGraphicsContext* ctx, KxGadget_Text*, void* editor)
{
    static_cast<VosAppSylbrinDialog_Fxm*>(editor)->PaintView(ctx);
    return 0;
}

// Any event is reported as handled, even when ClickView hit no box.
bool VosAppSylbrinDialog_Fxm::ClickViewHandler(KxMouseEvent* event, KxGadget_Text*, void* editor)
{
    if (!event) return false;
    static_cast<VosAppSylbrinDialog_Fxm*>(editor)->ClickView(event->localX, event->localY);
    return true;
}

// Turns a button press into a click on the centre of its box, so buttons and bare boxes share the
// same selecting and opening path.
void VosAppSylbrinDialog_Fxm::OnUnitButton(KxGadget* button, void* editor)
{
    auto* self = static_cast<VosAppSylbrinDialog_Fxm*>(editor);
    for (size_t k = 0; k < self->m_buttons.size() && k < self->m_boxes.size(); ++k)
        if (self->m_buttons[k] == button)
        {
            const VosFxmBox& b = self->m_boxes[k];
            self->ClickView(b.x + b.w / 2, b.y + b.h / 2);
            // Leaves at once, because the click may have led to a new layout that empties the
            // lists this loop walks.
            return;
        }
}
