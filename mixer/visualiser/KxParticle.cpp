/*
 * Moves and draws the shapes that notes and touches leave on a visualiser, and supplies the random
 * numbers and colours they start from. The first Update of a blob only sets up its size, colour
 * and starting point; later calls move it, shrink it or let it grow. Rain drops and lyric words
 * run that same step first and then adjust its result, so they rely on the flags it leaves. Death
 * is only a flag: a dead shape ignores Update and Draw until its owner releases it.
 */
#include "mixer/visualiser/KxParticle.h"

#include "mixer/visualiser/KxVisualiser.h"
#include "platform/KxPlatform.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphics.h"
#include "toolkit/core/KxGraphicsContext.h"

namespace kx_particle
{
// Constant-initialised (no static initialiser); seeded on first use.
KxRandom g_visualiserRandom;
bool g_visualiserRandomSeeded = false;

uint32_t Draw(uint32_t n) { return VisualiserRandom().NextBelow(n); }

// blue, green, red = random(191) + 64 each (in that order), then t = random(64) + 64.
uint32_t RainColour()
{
    // Separate statements fix the order of the draws, which C++ leaves open for the arguments of
    // one call. Each channel lies in 64 to 254 and the transparency in 64 to 127.
    const uint32_t b = Draw(191) + 64;
    const uint32_t g = Draw(191) + 64;
    const uint32_t r = Draw(191) + 64;
    const uint32_t t = Draw(64) + 64;
    return MakeColourTrgb(t, r, g, b);
}

constexpr uint32_t kCoreColours[7] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00,
                                      0x00FF00FF, 0x0000FFFF, 0x00FFFFFF};
}  // namespace kx_particle

KxRandom& VisualiserRandom()
{
    if (!kx_particle::g_visualiserRandomSeeded)
    {
        kx_particle::g_visualiserRandomSeeded = true;
        kx_particle::g_visualiserRandom.SetSeed(0);
    }
    return kx_particle::g_visualiserRandom;
}

void VisualiserRandomReseed()
{
    kx_particle::g_visualiserRandomSeeded = true;
    kx_particle::g_visualiserRandom.SetSeed(0);
}

uint32_t RandomBrightColour(uint32_t transparency)
{
    using kx_particle::Draw;
    uint32_t r = 255, g = 255, b = 255;
    // At least one channel stays at 255. Value 0 lowers red alone, 1 and 2 lower green alone, and
    // the other three lower a pair; blue is never lowered on its own.
    switch (Draw(6))
    {
    case 0: r = Draw(127) + 127; break;
    case 1:
    case 2: g = Draw(127) + 127; break;
    case 3:
        r = Draw(127) + 127;
        g = Draw(127) + 127;
        break;
    case 4:
        g = Draw(127) + 127;
        b = Draw(127) + 127;
        break;
    default:
        r = Draw(127) + 127;
        b = Draw(127) + 127;
        break;
    }
    return MakeColourTrgb(transparency, r, g, b);
}

// ---- VisualNoteOnParticle

VisualNoteOnParticle::VisualNoteOnParticle(KxVisualiser* visualiser, int32_t velocity)
    : m_visualiser(visualiser), m_birth(KxGetTickCount()), m_velocity(velocity)
{
    KxFont* font = visualiser ? visualiser->GetWordFont() : nullptr;
    m_fontSize = font ? font->GetSize() : 0;
}

void VisualNoteOnParticle::SetPosition(int32_t x, int32_t y)
{
    // Call it before the first Update, which reads this flag: without it the blob picks a random
    // starting point and size.
    m_placed = true;
    m_startX = m_x = x;
    m_startY = m_y = y;
    m_depth = 0.0f;
}

// ---- Blob

void VisualNoteOnParticle_Blob::Update(int32_t W, int32_t H)
{
    if (m_dead) return;
    if (!m_initialised)
    {
        m_initialised = true;
        m_colour = RandomBrightColour(127);
        m_depthSpeed = 0.005f;
        if (m_placed)
            m_w = 127;
        else
        {
            m_startX = static_cast<int32_t>(kx_particle::Draw(W > 0 ? uint32_t(W) : 0u));
            m_startY = static_cast<int32_t>(kx_particle::Draw(H > 0 ? uint32_t(H) : 0u));
            m_depth = 0.0f;
            m_x = m_startX;
            m_y = m_startY;
            // A negative velocity counts as 0. With velocity 127 and an area 800 wide, a draw of
            // 100 gives 100 × 800 / 254 = 314. The product is 64-bit so that it cannot overflow.
            const uint32_t v = m_velocity > 0 ? uint32_t(m_velocity) : 0u;
            m_w = static_cast<int32_t>(int64_t(kx_particle::Draw(v)) * W / 254);
        }
        if (m_w < 5) m_w = 5;
        m_h = m_w;
        m_growX = m_growY = -1;
        m_baseW = m_w;
        m_baseH = m_h;
        return;
    }
    if (m_x - m_w / 2 > W || m_x < 0 || m_y - m_h / 2 > H || m_y < 0)
    {
        m_dead = true;
        return;
    }
    if (m_placed)
    {
        // A touch's particle grows to half the width and stays there.
        if (m_w < W / 2)
        {
            // With the growth at -1 this adds 2 a step. In an area 800 wide the width goes from
            // 127 to 401 in 137 steps, while the transparency falls from 127 to 0 in the first
            // 127.
            m_w += -2 * m_growX;
            m_h += -2 * m_growY;
            m_baseW = m_w;
            m_baseH = m_h;
            m_scale = 1.0f;
            m_depth = 0.0f;
            const uint32_t t = ColourTransparency(m_colour);
            if (t > 0) m_colour = ColourSetTransparency(m_colour, t - 1);
        }
        return;
    }
    if (m_w <= 0) return;
    m_depth += m_depthSpeed;
    // Position and size are worked out from the start values, not the last ones, so rounding does
    // not add up. After 200 steps the depth is about 1 and the scale 0.5: half the size, halfway
    // to the centre.
    m_scale = 1.0f / (m_depth + 1.0f);
    m_x = static_cast<int32_t>(static_cast<float>(m_startX - W / 2) * m_scale) + W / 2;
    m_y = static_cast<int32_t>(static_cast<float>(m_startY - H / 2) * m_scale) + H / 2;
    m_w = static_cast<int32_t>(static_cast<float>(m_baseW) * m_scale);
    m_h = static_cast<int32_t>(static_cast<float>(m_baseH) * m_scale);
    if (m_w < 1)
    {
        m_dead = true;
        return;
    }
    const uint32_t t = ColourTransparency(m_colour);
    if (t < 255) m_colour = ColourSetTransparency(m_colour, t + 1);
}

void VisualNoteOnParticle_Blob::Draw(KxGraphicsContext* ctx, int32_t, int32_t)
{
    if (m_dead || !ctx) return;
    ctx->FillEllipseCentred(m_x, m_y, m_colour, m_w, m_h);
}

// ---- Rain

VisualNoteOnParticle_Rain::VisualNoteOnParticle_Rain(KxVisualiser* visualiser, int32_t, int32_t velocity)
    : VisualNoteOnParticle_Blob(visualiser, velocity)
{
    m_outer = kx_particle::RainColour();
    m_inner = kx_particle::RainColour();
    m_core = kx_particle::kCoreColours[kx_particle::Draw(7)];
}

void VisualNoteOnParticle_Rain::Update(int32_t W, int32_t H)
{
    // Read before the base step, which sets m_initialised, so that the size is cut down only once.
    const bool first = !m_initialised && !m_dead;
    VisualNoteOnParticle_Blob::Update(W, H);
    if (!first) return;
    // A drop starts at 20 to 29 per cent of its blob size.
    m_w = m_w * static_cast<int32_t>(kx_particle::Draw(10) + 20) / 100;
    m_h = m_h * static_cast<int32_t>(kx_particle::Draw(10) + 20) / 100;
    // The base must follow, or the next step would scale from the blob's full size again.
    m_baseW = m_w;
    m_baseH = m_h;
}

void VisualNoteOnParticle_Rain::Draw(KxGraphicsContext* ctx, int32_t, int32_t)
{
    if (m_dead) return;
    // Unsigned: the 32-bit tick wrap keeps the age right.
    const int64_t age = static_cast<uint32_t>(KxGetTickCount() - m_birth);
    // The age in milliseconds sets the rings. A width of 60 at 2000 ms gives an outer ring of 75,
    // an inner one of 20, and transparencies of 127 and 63.
    const int64_t outer = int64_t(m_w) * age / 8000 + m_w;
    const int64_t inner = int64_t(m_w) * (6000 - age) / 12000;
    const int64_t outerT = age * 255 / 4000 < 255 ? age * 255 / 4000 : 255;
    const int64_t innerT = age * 255 / 8000 < 255 ? age * 255 / 8000 : 255;
    // The inner ring runs out before 6000 ms. For a width of 3 it starts at 1, so such a drop dies
    // at its first draw.
    if (inner < 2)
    {
        m_dead = true;
        return;
    }
    if (!ctx) return;
    const int32_t o = outer > INT32_MAX ? INT32_MAX : static_cast<int32_t>(outer);
    const int32_t i = static_cast<int32_t>(inner);
    ctx->FillEllipseCentred(m_x, m_y, ColourSetTransparency(m_outer, uint32_t(outerT)), o, o);
    ctx->FillEllipseCentred(m_x, m_y, ColourSetTransparency(m_inner, uint32_t(innerT)), i, i);
    if (i < 8) ctx->FillEllipseCentred(m_x, m_y, m_core, i, i);
}

// ---- Lyric word

VisualNoteOnParticle_LyricWord::VisualNoteOnParticle_LyricWord(KxVisualiser* visualiser, int32_t, int32_t velocity,
                                                               KxFont* wordFont, const char* word, uint32_t colour)
    : VisualNoteOnParticle_Blob(visualiser, velocity), m_word(word), m_wordColour(colour)
{
    KxGuiAdaptor* adaptor = wordFont ? wordFont->GetGuiAdaptor() : nullptr;
    // Draw rescales this font, so the word takes one of its own and releases it in the destructor.
    m_font = adaptor ? adaptor->GetFontLike(wordFont, false) : nullptr;
    if (m_font) m_wordWidth = m_font->TextWidth(m_word.GetText());
}

VisualNoteOnParticle_LyricWord::~VisualNoteOnParticle_LyricWord()
{
    if (m_font) m_font->Release();
}

void VisualNoteOnParticle_LyricWord::Update(int32_t W, int32_t H)
{
    const bool first = !m_initialised;
    VisualNoteOnParticle_Blob::Update(W, H);
    if (first || m_dead) return;
    const uint32_t t = ColourTransparency(m_wordColour);
    if (t < 254) m_wordColour = ColourSetTransparency(m_wordColour, t + 2);
}

void VisualNoteOnParticle_LyricWord::Draw(KxGraphicsContext* ctx, int32_t, int32_t H)
{
    if (m_dead || !ctx || !m_font || ColourTransparency(m_wordColour) == 255) return;
    const int32_t s = static_cast<int32_t>(static_cast<float>(m_fontSize) * m_scale);
    // Rescales and measures again only when the whole-number size changes; the width must follow,
    // since it centres the text.
    if (s != m_appliedFontSize)
    {
        m_appliedFontSize = s;
        m_font->Rescale(m_scale);
        m_wordWidth = m_font->TextWidth(m_word.GetText());
    }
    ctx->DrawTextAt(m_font, m_x - m_wordWidth / 2, m_y - H / 15, m_word.GetText(), m_wordColour);
}
