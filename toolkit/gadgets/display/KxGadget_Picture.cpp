/*
 * Shows one image or, when no description was given, a plain filled area, and takes no input.
 * Create runs Init, which loads the image through SetDescription before setting the bounds,
 * because a zero width or height is taken from the image. The image pointer, the stretch and ratio
 * flags and the failure flag are the state that Paint later chooses from.
 */
#include "toolkit/gadgets/display/KxGadget_Picture.h"

#include <cstring>

#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/display/KxPictureDescription.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

KxGadget_Picture::KxGadget_Picture(KxHostSurface* surface) : KxGadget(surface)
{
    m_wantsMouse = false;
    m_acceptsFocus = false;
}

KxGadget_Picture::~KxGadget_Picture()
{
    if (m_image) m_image->Release();
}

KxGadget_Picture* KxGadget_Picture::Create(KxHostSurface* surface, const KxGadgetParams_Picture* params)
{
    return KxCreateGadget<KxGadget_Picture>(surface, params);
}

bool KxGadget_Picture::Init(const KxGadgetParams_Picture& p)
{
    if (!Construct()) return false;
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    int32_t w = p.width, h = p.height;
    m_fillColour = p.fillColour;
    if (!p.description || !*p.description)
        m_failed = false;
    else if (!SetDescription(p.description))
        m_failed = true;
    else
    {
        // Zero asks for the image's own size: width 0 and height 40 with a 64 by 32 image give 64
        // by 40.
        if (w == 0) w = m_image->GetWidth();
        if (h == 0) h = m_image->GetHeight();
    }
    // A picture whose image failed still joins its parent: nothing else
    // would ever release it. It draws nothing and takes no input.
    if (p.parent) p.parent->AddChild(this, p.layer);
    SetBounds(p.x, p.y, w, h);
    return true;
}

bool KxGadget_Picture::SetDescription(const char* description)
{
    const KxPictureDescription d = KxParsePictureDescription(description, description ? std::strlen(description) : 0);
    m_stretch = d.stretch ? 1 : 0;
    m_ratio = d.ratio ? 1 : 0;
    m_path.Assign(d.path.c_str());
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    if (!adaptor)
    {
        // The pointer is cleared as well, or the destructor would release the same image again.
        if (m_image) m_image->Release();
        m_image = nullptr;
        return false;
    }
    return adaptor->ReplaceImage(m_path.GetText(), &m_image, false);
}

void KxGadget_Picture::Paint(KxGraphicsContext* ctx)
{
    const int32_t w = GetWidth(), h = GetHeight();
    if (!m_image)
    {
        if (!m_failed) ctx->FillRect(0, 0, m_fillColour, w, h);
        return;
    }
    // Ratio counts only together with stretch. Without stretch the image keeps its own size,
    // whatever the bounds are.
    if (!m_stretch)
        ctx->DrawImage(m_image, 0, 0, m_image->GetWidth(), m_image->GetHeight(), 1.0f);
    else if (m_ratio)
        ctx->DrawImageFitted(m_image, 0, 0, w, h, 1.0f, false);
    else
        ctx->DrawImage(m_image, 0, 0, w, h, 1.0f);
}
