#pragma once
// The five visualiser kinds: they differ only in what they paint beneath the
// particles, words and icons. Black and Shades fill the area; Wave draws the
// mix's waveform; Horizon and Vortex draw a zooming half-resolution trail of
// it as a line or around a circle. Message thread.
#include <cstdint>

#include "mixer/visualiser/KxVisualiser.h"

class KxVisualiser_Black : public KxVisualiser
{
public:
    KxVisualiser_Black(VosAppBrevlin* app, KxWidget* parent) : KxVisualiser(app, parent, 0) {}
    void DrawFrame(KxGraphicsContext* ctx) override;
};

// A light colour that moves in steps of 2 at most every 100 ms and stays
// within 127 to 255 per channel.
class KxVisualiser_Shades : public KxVisualiser
{
public:
    static constexpr uint32_t kStepMs = 100;
    KxVisualiser_Shades(VosAppBrevlin* app, KxWidget* parent);
    void DrawFrame(KxGraphicsContext* ctx) override;
    uint32_t GetColour() const;

private:
    uint32_t m_lastChange;
    int32_t m_rgb[3] = {};
    int32_t m_steps[3] = {2, 2, 2};
};

class KxVisualiser_Horizon : public KxVisualiser
{
public:
    static constexpr uint32_t kBackground = 0x004050B0;
    KxVisualiser_Horizon(VosAppBrevlin* app, KxWidget* parent) : KxVisualiser(app, parent, 0) {}
    const char* GetName() const override { return "KxVisualiser_Horizon"; }
    void DrawFrame(KxGraphicsContext* ctx) override;

protected:
    KxVisualiser_Horizon(VosAppBrevlin* app, KxWidget* parent, int32_t style) : KxVisualiser(app, parent, style) {}
};

class KxVisualiser_Vortex : public KxVisualiser_Horizon
{
public:
    KxVisualiser_Vortex(VosAppBrevlin* app, KxWidget* parent) : KxVisualiser_Horizon(app, parent, 1) {}
    const char* GetName() const override { return "KxVisualiser_Vortex"; }
};

class KxVisualiser_Wave : public KxVisualiser
{
public:
    KxVisualiser_Wave(VosAppBrevlin* app, KxWidget* parent) : KxVisualiser(app, parent, 0) {}
    void DrawFrame(KxGraphicsContext* ctx) override;
};

// The kind of that name ("Black", "Shades", "Horizon", "Vortex", "Wave";
// byte-wise, case-sensitive) over parent; null for any other name.
KxVisualiser* CreateVisualiserKind(const char* name, VosAppBrevlin* app, KxWidget* parent);
