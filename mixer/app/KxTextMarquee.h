#pragma once
#include <cstdint>

#include "base/KxString.h"

// A line of text that scrolls by one character about every 500 ms while it
// does not fit. The caller draws the visible text (centred when it fits,
// from the left margin otherwise) and calls Step with whether it all fits.
// Times come from KxGetTickCount and are compared unsigned, so the 32-bit
// wrap only restarts the step timing. Message thread.
class KxTextMarquee
{
public:
    KxTextMarquee() = default;
    virtual ~KxTextMarquee() = default;

    // The same characters again change nothing; any other text restarts at
    // its first character. count is in UTF-8 characters (at most the text's).
    void SetText(const char* text, int32_t count);
    // The text from the first shown character on, and its character count.
    const char* GetVisibleText(int32_t* count) const;
    // Moves on one character (or back to the start when fits) once the step
    // time has passed or the clock wrapped.
    void Step(bool fits);

    const KxString& GetText() const { return m_text; }
    int32_t GetStart() const { return m_start; }
    // Whether the last Step found the text too wide: it goes on moving, so
    // its owner repaints it.
    bool IsMoving() const { return m_moving; }

private:
    KxString m_text;
    int32_t m_start = 0;
    uint32_t m_stepTime = 0;  // tick of the last step, plus 250
    uint32_t m_lastTime = 0;  // tick of the previous Step call
    bool m_moving = false;
};
