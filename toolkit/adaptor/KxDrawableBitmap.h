#pragma once
#include <cstdint>

#include "base/KxBase.h"

class KxGraphicsContext;
class KxHostSurface;

// An off-screen image that can be drawn into through a graphics context and
// drawn elsewhere; the platform bitmap implements the three operations (the
// base draws nothing). JUCE message thread.
class KxDrawableBitmap : public KxBase
{
public:
    KxDrawableBitmap(KxHostSurface* surface, int32_t width, int32_t height)
        : m_surface(surface), m_width(width), m_height(height)
    {
    }
    ~KxDrawableBitmap() override = default;

    // A new context whose target is the bitmap (deleted with DeleteGraphicsContext), or null.
    virtual KxGraphicsContext* CreateGraphicsContext() { return nullptr; }
    virtual void DeleteGraphicsContext(KxGraphicsContext* ctx);
    // Draws the source part scaled into (x, y, w, h) of another context,
    // translated by its origin and base offset, with the given opacity.
    virtual void DrawTo(KxGraphicsContext*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        float)
    {
    }

    KxHostSurface* GetSurface() const { return m_surface; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

protected:
    KxHostSurface* m_surface;
    int32_t m_width;
    int32_t m_height;
};
