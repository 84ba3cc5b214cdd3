/*
 * Draws and measures text from a strip image whose glyph rectangles come from a metrics text. Init
 * has to succeed before anything can be drawn: it parses the metrics, loads the strip and drops
 * glyphs that do not fit it. DrawTextN then picks an image through SelectColour and walks the text
 * with Advance, which TextWidthN and FitChars share, so drawn and measured widths agree. m_current
 * only borrows its image from m_base or from an entry of m_tinted.
 */
#include "toolkit/adaptor/KxRomFont.h"

#include <cstdio>
#include <new>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxUtf8.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxToolkitLimits.h"

KxRomFont::~KxRomFont()
{
    m_tinted.Clear();  // owning: each entry releases its copy
    if (m_base) m_base->Release();
}

int32_t KxRomFont::FileSizeFor(int32_t size)
{
    if (size < kMinFileSize) return kMinFileSize;
    if (size > kMaxFileSize) return kOversizeFileSize;
    return size;
}

std::string KxRomFont::PathFor(int32_t fileSize, const char* extension)
{
    char stem[64];
    std::snprintf(stem, sizeof stem, kPathStem, static_cast<int>(fileSize));
    return std::string(stem) + "." + extension;
}

bool KxRomFont::Init(KxGuiAdaptor* adaptor, int32_t size)
{
    if (!KxFont::Init(adaptor, size)) return false;
    const int32_t fileSize = FileSizeFor(size);
    m_imagePath = PathFor(fileSize, "png");
    m_metricsPath = PathFor(fileSize, "txt");
    KxRomFontMetrics empty = {};
    KxParseRomFontMetrics(nullptr, 0, empty);
    m_metrics = empty;

    KxContext* context = adaptor ? adaptor->GetContext() : nullptr;
    KxFileSystem* fs = context ? context->GetFileSystem() : nullptr;
    if (!fs) return false;
    int32_t length = 0;
    unsigned char* text = fs->ReadFile(m_metricsPath.c_str(), &length, true, kKxMaxFontMetricsBytes);
    if (!text) return false;
    if (length > 0 && length <= kKxMaxFontMetricsBytes)
        KxParseRomFontMetrics(reinterpret_cast<const char*>(text), static_cast<size_t>(length), m_metrics);
    // The parser stores numbers and keeps no pointer into the text, so the buffer can go here.
    KxFree(text);

    m_base = adaptor->LoadSkinImage(m_imagePath.c_str(), true);
    if (!m_base || m_metrics.lineHeight <= 0) return false;
    // This needs the strip's size, so it waits for the load. A dropped glyph gets width 0, which
    // DrawTextN neither draws nor advances over.
    KxDropGlyphsOutside(m_metrics, m_base->GetWidth(), m_base->GetHeight());
    m_current = m_base;
    m_colour = 0xFFFFFF;
    return true;
}

void KxRomFont::SelectColour(uint32_t colour)
{
    colour &= 0xFFFFFF;
    // m_colour is white even before Init, so a matching colour alone does not prove that an image
    // is selected.
    if (m_current && colour == m_colour) return;
    if (colour == 0xFFFFFF)
    {
        m_current = m_base;
        m_colour = colour;
        return;
    }
    TKxElementListIterator<KxImage_ByColour> it(m_tinted);
    while (KxImage_ByColour* entry = it.Next())
    {
        if (entry->GetColour() == colour)
        {
            m_current = entry->GetImage();
            m_colour = colour;
            return;
        }
    }
    KxImage* copy = m_adaptor ? m_adaptor->LoadSkinImage(m_imagePath.c_str(), true) : nullptr;
    if (!copy) return;
    const int32_t w = copy->GetWidth(), h = copy->GetHeight();
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px)
        {
            const uint32_t pixel = copy->GetPixel(px, py);
            // Black stays black under any tint, so those pixels are left alone. The others keep
            // their opacity byte: 0xFF808080 tinted with 0xFF0000 becomes 0xFF800000.
            if (pixel & 0xFFFFFF) copy->SetPixel(px, py, ColourMultiply(pixel, colour));
        }
    // Content may ask for any number of colours; the copies stay bounded.
    if (m_tinted.Count() >= kKxMaxTintedFontCopies)
    {
        TKxElementListIterator<KxImage_ByColour> old(m_tinted);
        while (KxImage_ByColour* entry = old.Next())
        {
            // The selected image is passed over because it stays in use if the insertion below
            // fails. Breaking right after the removal keeps the iterator off the changed list.
            if (entry->GetImage() == m_current) continue;
            m_tinted.Remove(entry);
            delete entry;
            break;
        }
    }
    KxImage_ByColour* entry = new (std::nothrow) KxImage_ByColour(colour, copy);
    // Once an entry exists it holds the copy's reference, so a failure releases the copy through
    // the entry or directly, not both. The previous image and colour stay selected.
    if (!entry || m_tinted.Insert(entry) != 0)
    {
        if (entry) delete entry;  // releases the copy
        else copy->Release();
        return;
    }
    m_current = copy;
    m_colour = colour;
}

int32_t KxRomFont::Advance(const char* p, int* bytes) const
{
    // A step is at least one byte, so the loops over the text move on even when no valid length is
    // found.
    const int n = KxUtf8StepLength(p);
    *bytes = n < 1 ? 1 : n;
    // A multi-byte character has no glyph here: it counts as one character of width 0.
    if (n > 1) return 0;
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == ' ') return m_metrics.spaceWidth;
    // The parser fills no entry below code 33, so control characters read a width of 0.
    if (c <= KxRomFontMetrics::kLastCode) return m_metrics.width[c];
    return 0;
}

int32_t KxRomFont::DrawTextN(KxGraphicsContext* ctx, KxHostSurface* surface, int32_t x, int32_t y, const char* text,
                             int32_t count, uint32_t colour)
{
    SelectColour(colour);
    if (count < 1 || !text) return 0;
    int32_t drawn = 0;
    const char* p = text;
    for (int32_t i = 0; i < count && *p; ++i)
    {
        int bytes = 1;
        const int32_t advance = Advance(p, &bytes);
        const unsigned char c = static_cast<unsigned char>(*p);
        // Without an image or a surface the text still advances, so the returned width is the same
        // as for drawn text.
        if (advance > 0 && c != ' ' && m_current && surface)
        {
            surface->DrawImagePart(ctx, m_current, x, y, advance, m_metrics.lineHeight, m_metrics.x[c],
                                   m_metrics.y[c], advance, m_metrics.lineHeight, 1.0f);
        }
        x += advance;
        drawn += advance;
        p += bytes;
    }
    return drawn;
}

int32_t KxRomFont::TextWidthN(const char* text, int32_t count)
{
    if (!text) return 0;
    int32_t width = 0;
    const char* p = text;
    for (int32_t i = 0; i < count && *p; ++i)
    {
        int bytes = 1;
        width += Advance(p, &bytes);
        p += bytes;
    }
    return width;
}

int32_t KxRomFont::FitChars(const char* text, int32_t width)
{
    if (!text) return 0;
    int32_t n = 0, sum = 0;
    const char* p = text;
    while (*p)
    {
        int bytes = 1;
        const int32_t advance = Advance(p, &bytes);
        // A character counts only if it fits whole: advances 5, 6 and 4 in width 12 give 2
        // characters, since 11 fits and 15 does not.
        if (sum + advance > width) break;
        sum += advance;
        ++n;
        p += bytes;
    }
    return n;
}
