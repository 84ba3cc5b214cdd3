/*
 * Scrolls a text by dropping characters from its front, one a step, until none is left. SetText
 * restarts the scroll only when the text differs, so repeating the same text does not disturb it.
 */
#include "mixer/app/KxTextMarquee.h"

#include <cstring>

#include "base/KxUtf8.h"
#include "platform/KxPlatform.h"

void KxTextMarquee::SetText(const char* text, int32_t count)
{
    if (!text)
        text = "";
    const int32_t available = KxUtf8CharCount(text);
    if (count < 0 || count > available)
        count = available;
    const int32_t bytes = KxUtf8ByteCount(text, count);
    if (count == m_text.GetCharCount() && bytes == m_text.GetLength()
        && std::memcmp(text, m_text.GetText(), static_cast<size_t>(bytes)) == 0)
        return;
    m_start = 0;
    m_text.Assign(text, bytes);
}

const char* KxTextMarquee::GetVisibleText(int32_t* count) const
{
    const int32_t total = m_text.GetCharCount();
    const int32_t start = m_start < total ? m_start : total;
    if (count)
        *count = total - start;
    return m_text.GetText() + KxUtf8ByteCount(m_text.GetText(), start);
}

void KxTextMarquee::Step(bool fits)
{
    const uint32_t now = KxGetTickCount();
    m_moving = !fits;
    // The stored time already lies 250 ahead, so steps are over 500 ticks apart: one at 1000
    // stores 1250, and the next needs 1501. The second test catches a tick count that wrapped.
    if (now > m_stepTime + 250u || now < m_lastTime)
    {
        m_stepTime = now + 250u;
        if (fits)
            m_start = 0;
        else if (m_start < m_text.GetCharCount())
            ++m_start;
    }
    m_lastTime = now;
}
