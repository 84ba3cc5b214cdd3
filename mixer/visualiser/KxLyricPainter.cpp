/*
 * Shows a message as centred, wrapped text with one word highlighted, and steps through it word by
 * word. Bind attaches the visualiser and loads its app's custom text; SetMessage, which does
 * nothing without a visualiser, gives m_loader either the text as it is or a shuffled mix. Advance
 * moves the shared position of verse, line and word, which GetCurrentWord reads and DrawMessage
 * uses to pick the verse and the highlighted word.
 */
#include "mixer/visualiser/KxLyricPainter.h"

#include "base/KxString.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer/visualiser/KxParticle.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"

namespace kx_lyric_painter
{
// Space, comma, tab, line feed, carriage return, double quote, semicolon,
// question mark, closing parenthesis, full stop, closing and opening bracket.
constexpr const char* kSeparators = " ,\t\n\r\";?).][";
constexpr int32_t kWithYours = 0;
constexpr int32_t kRandomise = 4;

void LowerAscii(KxString& word)
{
    KxString out;
    for (const char* p = word.GetText(); *p; ++p)
        out.AppendByte(*p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p);
    word = out;
}
}  // namespace kx_lyric_painter

KxLyricPainter::~KxLyricPainter()
{
    if (m_font) m_font->Release();
}

void KxLyricPainter::Bind(KxVisualiser* visualiser)
{
    // Stored before SetMessage is called, which returns at once while m_visualiser is null.
    m_visualiser = visualiser;
    VosAppBrevlin* app = visualiser ? visualiser->GetApp() : nullptr;
    if (app) SetMessage(app->GetVisualSettings().custom.GetText());
}

bool KxLyricPainter::SetMessage(const char* text)
{
    using namespace kx_lyric_painter;
    // Repeating the same text changes nothing, so the position and a shuffle already made carry
    // on.
    if (!m_visualiser || m_message.Equals(text ? text : "")) return false;
    m_message.Assign(text);
    m_verse = m_line = m_word = 0;
    VosAppBrevlin* app = m_visualiser->GetApp();
    const bool randomise = app && app->GetVisualSettings().values[kRandomise] != 0;
    if (!randomise)
    {
        m_loader.Load(m_message.GetText());
        return true;
    }
    // randomise is true only when there is an app, so app can't be null from here on.
    const bool withYours = app->GetVisualSettings().values[kWithYours] != 0;
    KxStringArray builtIn;
    if (withYours) builtIn.Split(m_visualiser->GetBuiltInWords().GetText(), kSeparators);
    KxStringArray words;
    words.Split(m_message.GetText(), kSeparators);
    KxRandom& random = VisualiserRandom();
    // A uniformly random permutation.
    for (int32_t i = words.GetCount() - 1; i > 0; --i)
    {
        // j may equal i, which keeps the orders equally likely: three words have 3 × 2 = 6
        // outcomes.
        const auto j = static_cast<int32_t>(random.NextBelow(static_cast<uint32_t>(i + 1)));
        if (j != i)
        {
            KxString t = words.Get(i);
            words.Get(i) = words.Get(j);
            words.Get(j) = t;
        }
    }
    KxString line;
    for (int32_t i = 0; i < words.GetCount(); ++i)
    {
        if (i > 0) line.AppendByte(' ');
        // An empty built-in pool keeps the message word (no draw below 0).
        if (withYours && random.NextBelow(100) <= 25 && builtIn.GetCount() > 0)
        {
            line.Append(builtIn.Get(static_cast<int32_t>(random.NextBelow(static_cast<uint32_t>(builtIn.GetCount())))));
            continue;
        }
        KxString word = words.Get(i);
        LowerAscii(word);
        line.Append(word);
    }
    // The separators include line breaks, so the mixed words reach the loader as a single line.
    m_loader.Load(line.GetText());
    return true;
}

void KxLyricPainter::Advance()
{
    const int32_t verses = m_loader.GetVerseCount();
    if (verses <= 0) return;
    Verse* verse = m_loader.GetVerse(m_verse);
    if (!verse)
    {
        m_verse = m_line = m_word = 0;
        return;
    }
    if (++m_word < verse->GetWordCount(m_line)) return;
    m_word = 0;
    if (++m_line < verse->GetLineCount()) return;
    m_line = 0;
    if (++m_verse < verses) return;
    m_verse = 0;
}

KxString KxLyricPainter::GetCurrentWord()
{
    Verse* verse = m_loader.GetVerse(m_verse);
    return verse ? KxString(verse->GetWord(m_line, m_word)) : KxString();
}

void KxLyricPainter::DrawMessage(KxGraphicsContext* ctx, VosAppBrevlin* app, int32_t W, int32_t H)
{
    if (!ctx || !app) return;
    // Fetched once and kept until the destructor releases it; after a failure the next draw tries
    // again.
    if (!m_font)
    {
        // The large list font: the skin's list font size × 1.3.
        BrevlinSkin* skin = app->GetMixerState().skin;
        KxHostSurface* surface = app->GetSurface();
        KxGuiAdaptor* adaptor = surface ? surface->GetGuiAdaptor() : nullptr;
        const int32_t size = static_cast<int32_t>(static_cast<float>(skin ? skin->GetSkinValue("ui", "fontlist") : 0) * 1.3f);
        if (adaptor) m_font = adaptor->GetFont(size, true);
        if (!m_font) return;
    }
    Verse* verse = m_loader.GetVerse(m_verse);
    if (!verse) return;
    const int32_t sw = m_font->TextWidth(" ");
    const int32_t lineHeight = m_font->GetHeight() * 3 / 2;
    m_rowWidths.clear();
    auto rowWidth = [this](int32_t row) { return row < static_cast<int32_t>(m_rowWidths.size()) ? m_rowWidths[size_t(row)] : 0; };
    int32_t total = 0;
    // Pass 0 only measures, filling m_rowWidths and total; pass 1 draws. Both must break at the
    // same words and step row alike, or a row would be centred by another row's width.
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        int32_t row = 0;
        int32_t y = pass == 0 ? 0 : (H - total) / 2;
        for (int32_t line = 0; line < verse->GetLineCount(); ++line)
        {
            int32_t x = kMargin;
            if (pass == 1)
            {
                // With W 300 and a row width of 100, x starts at 100.
                const int32_t centred = (W - rowWidth(row)) / 2;
                x = centred > kMargin ? centred : kMargin;
            }
            for (int32_t word = 0; word < verse->GetWordCount(line); ++word)
            {
                const KxString& text = verse->GetWord(line, word);
                const int32_t tw = m_font->TextWidth(text.GetText());
                // A word already at the margin doesn't wrap, so one too wide for a row leaves no
                // empty row before it.
                if (x + tw > W - kMargin && x != kMargin)
                {
                    if (pass == 0)
                    {
                        m_rowWidths.push_back(x - kMargin);
                        x = kMargin;
                    }
                    else
                        x = (W - rowWidth(row + 1)) / 2;
                    ++row;
                    y += lineHeight;
                }
                if (pass == 1)
                {
                    const bool current = line == m_line && word == m_word;
                    ctx->DrawTextAt(m_font, x, y, text.GetText(), current ? kCurrentColour : kWordColour);
                }
                x += tw + sw;
            }
            // Together with the push at a wrap this records one width per row; an empty line adds
            // 0 and still takes up a row.
            if (pass == 0) m_rowWidths.push_back(x - kMargin);
            ++row;
            y += lineHeight;
        }
        // The height of all rows, which pass 1 centres: H 240 and total 90 start y at 75.
        if (pass == 0) total = y;
    }
}
