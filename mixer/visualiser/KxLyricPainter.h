#pragma once
// KxLyricPainter: shows the user's own message on a visualiser. Stand-in
// until the lyric painter is built: it holds no words (the message is kept,
// nothing is loaded, advanced or drawn). Message thread.
#include <cstdint>

#include "base/KxString.h"

class KxGraphicsContext;
class KxVisualiser;
class VosAppBrevlin;

class KxLyricPainter
{
public:
    KxLyricPainter() = default;
    virtual ~KxLyricPainter() = default;

    // Remembers the visualiser.
    void Bind(KxVisualiser* visualiser) { m_visualiser = visualiser; }
    // False: the stand-in loads nothing.
    bool SetMessage(const char*) { return false; }
    void Advance() {}
    void DrawMessage(KxGraphicsContext*, VosAppBrevlin*, int32_t, int32_t) {}
    // The current word of the message: none in the stand-in.
    const KxString& GetCurrentWord() const { return m_empty; }

private:
    KxVisualiser* m_visualiser = nullptr;
    KxString m_empty;
};
