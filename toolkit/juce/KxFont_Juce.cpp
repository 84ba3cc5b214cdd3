/*
 * Draws and measures UTF-8 text with one juce::Font, counting in characters rather than bytes.
 * Init builds the font from the coded size and Rescale rebuilds it from that same size. Drawing,
 * counted measuring and line fitting cut the text through one helper, so their widths agree.
 */
#include "toolkit/juce/KxFont_Juce.h"

#include <cstdlib>

#include "base/KxUtf8.h"
#include "toolkit/juce/KxHostSurface_Juce.h"
#include "toolkit/juce/KxUiTypeface.h"

namespace
{
juce::String FirstChars(const char* text, int32_t count)
{
    if (!text || count <= 0) return {};
    const int32_t bytes = KxUtf8ByteCount(text, count);
    return juce::String::fromUTF8(text, bytes);
}

// Sizes above 1000 lose 1000 once, so 1012 and -12 both give 12, while 1000 stays 1000.
float HeightFor(int32_t size)
{
    // Widened first because the smallest int32_t has no positive counterpart in 32 bits.
    int64_t s = std::llabs(static_cast<int64_t>(size));
    if (s > 1000) s -= 1000;
    return static_cast<float>(s);
}
} // namespace

bool KxFont_Juce::Init(KxGuiAdaptor* adaptor, int32_t size)
{
    if (!KxFont::Init(adaptor, size)) return false;
    const float height = HeightFor(size);
    if (height <= 0.0f) return false;
    m_font = KxUiFont(height, juce::Font::plain);
    return m_font.getHeight() > 0.0f;
}

void KxFont_Juce::Rescale(float factor)
{
    if (IsCached()) return;
    // Starts from m_size, not the current height, so repeated calls do not compound: size 12 at
    // 1.3 gives 15.6, cut to 15.
    const float height = static_cast<float>(static_cast<int32_t>(HeightFor(m_size) * factor));
    if (height > 0.0f) m_font = KxUiFont(height, juce::Font::plain);
}

int32_t KxFont_Juce::DrawTextN(KxGraphicsContext* ctx, KxHostSurface*, int32_t x, int32_t y, const char* text,
                               int32_t count, uint32_t colour)
{
    juce::Graphics* g = KxHostSurface_Juce::GraphicsOf(ctx);
    const juce::String s = FirstChars(text, count);
    if (!g || s.isEmpty()) return 0;
    const juce::Font previous = g->getCurrentFont();
    g->setFont(m_font);
    KxHostSurface_Juce::ApplyColour(*g, colour);
    g->drawSingleLineText(s, x, y + static_cast<int>(m_font.getHeight() - m_font.getDescent()));
    g->setFont(previous);
    return m_font.getStringWidth(s);
}

int32_t KxFont_Juce::FitChars(const char* text, int32_t width)
{
    // Widths grow with the count: a doubling search, then halving, so the
    // cost follows what fits on the line rather than the whole text (a text
    // area wraps a long text line by line).
    const int32_t count = KxUtf8CharCount(text);
    if (count <= 0 || TextWidthN(text, 1) > width) return 0;
    // fits is a count known to fit, over one known not to; count + 1 means no failure seen yet.
    // With 10 characters of which 5 fit, 2 and 4 pass, 8 fails, then 6 fails and 5 passes.
    int32_t fits = 1, over = count + 1;
    for (int32_t n = 2; n <= count; n = n > count / 2 ? count : n * 2)
    {
        if (TextWidthN(text, n) > width)
        {
            over = n;
            break;
        }
        fits = n;
        if (n == count) break;
    }
    if (over > count) return fits;
    while (over - fits > 1)
    {
        const int32_t mid = fits + (over - fits) / 2;
        if (TextWidthN(text, mid) <= width) fits = mid;
        else over = mid;
    }
    return fits;
}

int32_t KxFont_Juce::TextWidth(const char* text) { return text ? m_font.getStringWidth(juce::String::fromUTF8(text)) : 0; }

int32_t KxFont_Juce::TextWidthN(const char* text, int32_t count) { return m_font.getStringWidth(FirstChars(text, count)); }
