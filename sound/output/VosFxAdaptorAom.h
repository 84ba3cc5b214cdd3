#pragma once
// VosFxAdaptorAom: plays a node of the sound graph as a client of the audio
// output server. This file holds its render guard, the fill callback: it
// renders one block of the node per pull and, when renders run longer than a
// block's duration, delivers silent blocks so that an overloaded render
// thread catches up. One over-long render only arms a process-wide mark; the
// next over-long render, from any adaptor, makes this adaptor skip
// (elapsed / block duration) + 1 blocks.
//
// Threads: Fill runs on the render thread under the sound lock; set-up from
// the owner's thread while the buffer is stopped.
#include <atomic>
#include <cstdint>

#include "base/KxBase.h"
#include "sound/graph/VosFxP.h"
#include "sound/output/AomTypes.h"

struct VosMomEvent;

class VosFxAdaptorAom : public KxBase
{
public:
    // Gives an event list that a render left behind back to the sound module
    // that owns its records.
    using EventListRelease = void (*)(void* module, VosMomEvent* events);
    // The millisecond clock; tests install their own.
    using Clock = uint32_t (*)();

    VosFxAdaptorAom() = default;
    ~VosFxAdaptorAom() override = default;

    // The node to render and its block format (fixes the block bytes and the
    // block duration, 1000 x frames / rate in whole milliseconds).
    void SetNode(VosFxP* node, const VosFxFormat& format);
    void SetSoundModule(void* module, EventListRelease release);
    // Clears the pending silent blocks (a start does).
    void ClearSkipCount() { m_skipCount = 0; }
    int32_t GetSkipCount() const { return m_skipCount; }
    int32_t GetBlockMilliseconds() const { return m_blockMilliseconds; }

    // Renders (or silences) one block of block bytes; the render's result.
    int32_t Fill(int32_t* block);
    // The output buffer's fill callback; the request's context is the adaptor.
    static int32_t FillCallback(AomCBuffer* buffer, AomFillRequest* request);

    static void SetClock(Clock clock);
    static bool GetSlowRenderMark();
    static void ClearSlowRenderMark();

private:
    VosFxP* m_node = nullptr;
    void* m_module = nullptr;
    EventListRelease m_release = nullptr;
    VosFxBlockInfo m_process{};
    int32_t m_blockBytes = 0;
    int32_t m_blockMilliseconds = 0;
    int32_t m_skipCount = 0;
};
