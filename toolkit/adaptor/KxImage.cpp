/*
 * Keeps the state that loaded images share: adaptor, cache key, source path and inset. The loading
 * methods here only record their arguments and report failure, so success has to come from an
 * override. MarkCached is what puts Release on its cache path.
 */
#include "toolkit/adaptor/KxImage.h"

#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"

void KxImage::Release()
{
    KxGuiAdaptor* adaptor = m_adaptor;
    if (m_cached && adaptor && adaptor->ForgetImageIfLast(this))
    {
        m_cached = false;
        // The surface is held in a local because the release below may delete this image, and the
        // unlock still needs it.
        KxHostSurface* surface = adaptor->GetSurface();
        if (surface) surface->LockTree();
        KxBase::Release();
        if (surface) surface->UnlockTree();
        return;
    }
    KxBase::Release();
}

bool KxImage::InitFromMemory(KxGuiAdaptor* adaptor, const void*, int32_t)
{
    m_adaptor = adaptor;
    return false;
}

bool KxImage::LoadFile(KxGuiAdaptor* adaptor, const char* path)
{
    m_adaptor = adaptor;
    m_sourcePath.Assign(path ? path : "");
    return false;
}

bool KxImage::Init(KxGuiAdaptor* adaptor)
{
    if (!KxBase::Init()) return false;
    m_adaptor = adaptor;
    return true;
}

void KxImage::MarkCached(const char* key)
{
    m_cached = true;
    m_key.Assign(key ? key : "");
}

void KxImage::SetImageInsetFraction(float fraction)
{
    // The negated test also turns away NaN, which fails every ordered comparison.
    if (!(fraction >= 0.0f) || fraction >= 0.8f) return;
    m_inset = fraction;
    m_insetOn = fraction != 0.0f;
}

void KxImage::DrawFittedWithInset(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h, float alpha,
                                  bool byHeight)
{
    if (!ctx) return;
    if (m_insetOn && m_inset != 0.0f)
    {
        // The height sets the margin for all four sides: h 40 with inset 0.25 gives g 10, so a 100
        // by 40 box becomes 80 by 20.
        const int32_t g = static_cast<int32_t>(static_cast<float>(h) * m_inset);
        ctx->DrawImageFitted(this, x + g, y + g, w - 2 * g, h - 2 * g, alpha, byHeight);
    }
    else
    {
        ctx->DrawImageFitted(this, x, y, w, h, alpha, byHeight);
    }
}

KxImage_ByColour::~KxImage_ByColour()
{
    if (m_image) m_image->Release();
}
