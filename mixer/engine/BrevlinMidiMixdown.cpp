#include "mixer/engine/BrevlinMidiMixdown.h"

#include <new>

#include "base/KxMidiEventList.h"
#include "composer/runtime/MidiFileWriter.h"
#include "mixer/app/BrevlinLimits.h"

bool BrevlinMidiMixdown::Reserve(int64_t events)
{
    m_count = 0;
    m_dropped = 0;
    if (events < 0) events = 0;
    if (events > kBrevlinMaxMidiMixdownEvents) events = kBrevlinMaxMidiMixdownEvents;
    try
    {
        std::vector<Event>(static_cast<size_t>(events)).swap(m_events);
    }
    catch (const std::bad_alloc&)
    {
        std::vector<Event>().swap(m_events);
        return false;
    }
    return true;
}

bool BrevlinMidiMixdown::Add(int32_t track, int64_t ticks, const uint8_t* bytes, int32_t length)
{
    if (!bytes || length < 1 || length > 4 || m_count >= static_cast<int32_t>(m_events.size()))
    {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Event& e = m_events[static_cast<size_t>(m_count++)];
    e.ticks = ticks < 0 ? 0 : ticks;
    e.track = track;
    e.length = length;
    for (int32_t i = 0; i < 4; ++i) e.bytes[i] = i < length ? bytes[i] : 0;
    return true;
}

void BrevlinMidiMixdown::WriteTo(MidiFileWriter& writer) const
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        const Event& e = m_events[static_cast<size_t>(i)];
        const kx_midi_event event(e.ticks, e.bytes[0], e.bytes[1] & 0x7F, e.bytes[2] & 0x7F, e.length);
        writer.AddEvent(&event, e.track);
    }
}
