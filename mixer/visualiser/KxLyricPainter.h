#pragma once
// KxLyricPainter: shows the user's own message on a visualiser. It keeps the
// message as verses of lines of words (LyricLoader), walks through it word
// by word as notes arrive and, in message mode, draws the current verse as
// centred, word-wrapped rows with the current word in green. In words mode it
// supplies the message's words to the word particles. Message thread.
#include <cstdint>
#include <vector>

#include "base/KxString.h"
#include "mixer/lyrics/LyricLoader.h"

class KxFont;
class KxGraphicsContext;
class KxVisualiser;
class VosAppBrevlin;

class KxLyricPainter
{
public:
    static constexpr int32_t kMargin = 40;
    static constexpr uint32_t kWordColour = 0x00FFFFFF;     // opaque white
    static constexpr uint32_t kCurrentColour = 0x0000FF00;  // opaque green

    KxLyricPainter() = default;
    // Releases its font.
    virtual ~KxLyricPainter();
    KxLyricPainter(const KxLyricPainter&) = delete;
    KxLyricPainter& operator=(const KxLyricPainter&) = delete;

    // Remembers the visualiser and loads the mix's custom message.
    void Bind(KxVisualiser* visualiser);
    // False when nothing is bound or the text equals the current message.
    // Randomised: one line of the message's words in a random order, lower
    // case, about one in four replaced by a built-in word (with yours set).
    bool SetMessage(const char* text);
    // The next word; after the last of the message, the first again.
    void Advance();
    // Message mode: the current verse centred in W × H.
    void DrawMessage(KxGraphicsContext* ctx, VosAppBrevlin* app, int32_t w, int32_t h);
    // The word at the current position; empty without verses.
    KxString GetCurrentWord();

    int32_t GetVerseIndex() const { return m_verse; }
    int32_t GetLineIndex() const { return m_line; }
    int32_t GetWordIndex() const { return m_word; }
    LyricLoader& GetLoader() { return m_loader; }

private:
    KxVisualiser* m_visualiser = nullptr;
    KxString m_message;
    int32_t m_verse = 0;
    int32_t m_line = 0;
    int32_t m_word = 0;
    LyricLoader m_loader;
    // The large list font (the list font's size × 1.3), made on first draw.
    KxFont* m_font = nullptr;
    std::vector<int32_t> m_rowWidths;
};
