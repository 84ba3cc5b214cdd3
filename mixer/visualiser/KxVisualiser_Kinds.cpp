/*
 * Paints what lies beneath the particles and maps a kind's name to its class. Wave draws the
 * copied mix block straight onto the frame. Horizon and Vortex draw it into one of two small
 * bitmaps, over an enlarged copy of the other, and stretch the result across the area; the style
 * given at construction selects line or circle. Frames fill the area first and paint particles and
 * icons last, because later drawing covers earlier drawing.
 */
#include <cmath>
#include <cstring>

#include "mixer/visualiser/KxParticle.h"
#include "mixer/visualiser/KxVisualiserKinds.h"
#include "platform/KxPlatform.h"
#include "sound/dsp/VosDspTables.h"
#include "toolkit/adaptor/KxDrawableBitmap.h"
#include "toolkit/core/KxGraphicsContext.h"

namespace kx_visualiser_kinds
{
constexpr int32_t kMaxPoints = 128;
constexpr int32_t kPixelsPerPoint = 4;
constexpr int32_t kLineThickness = 3;
// Samples and table values carry 24 fraction bits: 16777216 becomes 1.0.
constexpr float kScale824 = 1.0f / 16777216.0f;

// Clamps and turns the step round: 254 + 2 is cut to 255 and the next step gives 253; 125 is
// raised to 127 and the next gives 129.
void BoundShade(int32_t& value, int32_t& step)
{
    if (value > 255)
    {
        value = 255;
        step = -step;
    }
    else if (value < 127)
    {
        value = 127;
        step = -step;
    }
}
}  // namespace kx_visualiser_kinds

// ---- The waveform and the trail

void KxVisualiser::DrawWaveform(KxGraphicsContext* ctx, int32_t w, int32_t h, uint32_t colour, const int32_t* buffer,
                                int32_t n)
{
    using namespace kx_visualiser_kinds;
    if (!ctx || !buffer || n <= 0) return;
    // One point per 4 px, limited by the values at hand and by the size of the local array. A
    // width of 480 gives 120 points, 1920 gives 128.
    int32_t count = w / kPixelsPerPoint;
    if (count > n) count = n;
    if (count > kMaxPoints) count = kMaxPoints;
    // No points (narrower than 4 px): nothing to draw.
    if (count <= 0) return;
    // At least 1, since count never exceeds n. With n 512 and count 120 the step is 4 and the last
    // index read is 476.
    const int32_t step = n / count;
    float values[kMaxPoints];
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        values[i] = static_cast<float>(buffer[i * step]) * kScale824;
        sum += values[i];
    }
    // Subtracting the mean removes a constant offset, which would otherwise shift the line or
    // inflate the circle.
    const float mean = sum / static_cast<float>(count);

    if (m_waveformStyle != 1)
    {
        // The line enters from just outside the left edge at mid height.
        int32_t px = -1, py = h / 2;
        const float inverse = 1.0f / static_cast<float>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t x = static_cast<int32_t>(static_cast<float>(i * w) * inverse);
            const int32_t y = h / 2 + static_cast<int32_t>((values[i] - mean) * static_cast<float>(h / 2));
            ctx->DrawLine(px, py, colour, x, y, kLineThickness);
            px = x;
            py = y;
        }
        return;
    }
    const int32_t* sine = GetDspTable4096();
    if (!sine) return;
    const float r = static_cast<float>((w < h ? w : h) / 2);
    int32_t px = w / 2, py = h / 2;
    uint32_t phase = 0;
    // A full turn is 0x1000000 and its top 12 bits index the 4096 entries. With 128 points each
    // step is 0x20000, or 32 entries; adding 0x400000 reads a quarter turn ahead.
    const uint32_t phaseStep = 0x1000000u / static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // The distance from the centre follows the deviation from the mean, so a silent block
        // collapses to the centre.
        const float d = std::fabs(values[i] - mean) * r;
        const float c = static_cast<float>(sine[((phase + 0x400000u) & 0xFFFFFFu) >> 12]) * kScale824;
        const float s = static_cast<float>(sine[(phase & 0xFFFFFFu) >> 12]) * kScale824;
        // The product is truncated before the multiplication, so points lie on a 4 px raster: 10.7
        // gives 40.
        const int32_t x = w / 2 + 4 * static_cast<int32_t>(c * d);
        const int32_t y = h / 2 + 4 * static_cast<int32_t>(s * d);
        ctx->DrawLine(px, py, colour, x, y, kLineThickness);
        px = x;
        py = y;
        phase += phaseStep;
    }
}

KxDrawableBitmap* KxVisualiser::RenderFeedbackFrame()
{
    // The two bitmaps swap roles on each call, so the previous picture is read while the new one
    // is written.
    KxDrawableBitmap* source = m_feedbackToggle ? m_feedback[1] : m_feedback[0];
    KxDrawableBitmap* target = m_feedbackToggle ? m_feedback[0] : m_feedback[1];
    m_feedbackToggle = !m_feedbackToggle;
    if (!source || !target) return nullptr;
    // An 800 by 600 parent gives 400 by 300, redrawn at 410 by 310. A point 100 px from the centre
    // thus moves to 102.5 in the next frame.
    const int32_t bw = (m_parentWidget ? m_parentWidget->GetWidth() : GetWidth()) / m_imageDivisor;
    const int32_t bh = (m_parentWidget ? m_parentWidget->GetHeight() : GetHeight()) / m_imageDivisor;
    KxGraphicsContext* ctx = target->CreateGraphicsContext();
    if (!ctx) return target;
    // The previous frame 5 px larger on every side: older lines drift out.
    source->DrawTo(ctx, -5, -5, bw + 10, bh + 10, 0, 0, bw, bh, 1.0f);
    int32_t n = 0;
    const int32_t* buffer = GetMixCopy(&n);
    DrawWaveform(ctx, bw, bh, GetDriftColour(), buffer, n);
    target->DeleteGraphicsContext(ctx);
    return target;
}

// The caller's w and h must be the size RenderFeedbackFrame uses, the parent's if there is one, or
// the source rectangle will not match the picture.
void KxVisualiser::DrawFeedback(KxGraphicsContext* ctx, int32_t w, int32_t h)
{
    KxDrawableBitmap* frame = RenderFeedbackFrame();
    if (frame && ctx) frame->DrawTo(ctx, 0, 0, w, h, 0, 0, w / m_imageDivisor, h / m_imageDivisor, 1.0f);
}

// ---- Kinds

void KxVisualiser_Black::DrawFrame(KxGraphicsContext* ctx)
{
    if (!ctx) return;
    ctx->FillBox(0, 0, 0x00000000, GetWidth(), GetHeight());
    DrawParticlesAndWords(ctx, GetWidth(), GetHeight());
    DrawIcons(ctx);
}

KxVisualiser_Shades::KxVisualiser_Shades(VosAppBrevlin* app, KxWidget* parent)
    : KxVisualiser(app, parent, 0), m_lastChange(KxGetTickCount())
{
    for (int32_t& channel : m_rgb) channel = static_cast<int32_t>(VisualiserRandom().NextBelow(127)) + 127;
}

uint32_t KxVisualiser_Shades::GetColour() const
{
    return PackRgb(uint32_t(m_rgb[0]), uint32_t(m_rgb[1]), uint32_t(m_rgb[2]));
}

void KxVisualiser_Shades::DrawFrame(KxGraphicsContext* ctx)
{
    const uint32_t now = KxGetTickCount();
    // At most one step per frame: time missed during a long gap is not made up.
    if (static_cast<uint32_t>(now - m_lastChange) >= kStepMs)
    {
        for (int32_t i = 0; i < 3; ++i) m_rgb[i] += m_steps[i];
        // Red, blue, green in that order.
        kx_visualiser_kinds::BoundShade(m_rgb[0], m_steps[0]);
        kx_visualiser_kinds::BoundShade(m_rgb[2], m_steps[2]);
        kx_visualiser_kinds::BoundShade(m_rgb[1], m_steps[1]);
        m_lastChange = now;
    }
    if (!ctx) return;
    ctx->FillBox(0, 0, GetColour(), GetWidth(), GetHeight());
    DrawParticlesAndWords(ctx, GetWidth(), GetHeight());
    DrawIcons(ctx);
}

void KxVisualiser_Wave::DrawFrame(KxGraphicsContext* ctx)
{
    if (!ctx) return;
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    ctx->FillBox(0, 0, 0x00000000, w, h);
    DriftColour();
    // GetMixCopy sets n, so it needs its own statement; inside the DrawWaveform call the order of
    // evaluation would not be fixed.
    int32_t n = 0;
    const int32_t* buffer = GetMixCopy(&n);
    DrawWaveform(ctx, w, h, GetDriftColour(), buffer, n);
    DrawParticlesAndWords(ctx, w, h);
    DrawIcons(ctx);
}

// Vortex inherits this unchanged and differs only in its waveform style. The size is the parent's,
// to agree with the trail.
void KxVisualiser_Horizon::DrawFrame(KxGraphicsContext* ctx)
{
    if (!ctx) return;
    const int32_t w = m_parentWidget ? m_parentWidget->GetWidth() : GetWidth();
    const int32_t h = m_parentWidget ? m_parentWidget->GetHeight() : GetHeight();
    ctx->FillBox(0, 0, kBackground, w, h);
    StepDriftColour();
    DriftColour();
    DrawFeedback(ctx, w, h);
    DrawParticlesAndWords(ctx, w, h);
    DrawIcons(ctx);
}

KxVisualiser* CreateVisualiserKind(const char* name, VosAppBrevlin* app, KxWidget* parent)
{
    if (!name) return nullptr;
    if (std::strcmp(name, "Black") == 0) return new KxVisualiser_Black(app, parent);
    if (std::strcmp(name, "Shades") == 0) return new KxVisualiser_Shades(app, parent);
    if (std::strcmp(name, "Horizon") == 0) return new KxVisualiser_Horizon(app, parent);
    if (std::strcmp(name, "Vortex") == 0) return new KxVisualiser_Vortex(app, parent);
    if (std::strcmp(name, "Wave") == 0) return new KxVisualiser_Wave(app, parent);
    return nullptr;
}
