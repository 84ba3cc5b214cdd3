#pragma once
// VosFxAdaptorAom: plays a node of the sound graph as a client of the audio
// output server. Init opens an output session and a 32-bit (8.24) buffer in
// it, tells the node the buffer's format; Start and Stop start and stop the
// buffer. The fill callback renders one block of the node per pull and, when
// renders run longer than a block's duration, delivers silent blocks so that
// an overloaded render thread catches up. One over-long render only arms a
// process-wide mark; the next over-long render, from any adaptor, makes this
// adaptor skip (elapsed / block duration) + 1 blocks. The block duration is
// kept in microseconds, so blocks shorter than a millisecond keep the guard.
//
// The adaptor owns a sound module (a bare event queue) made at Init: the
// event lists a node leaves in the block record go back through it, unless
// the owner installs its own release with SetSoundModule.
//
// Threads: Fill runs on the render thread under the sound lock; set-up,
// Start, Stop and destruction from the owner's thread. The node is not owned
// and must outlive the adaptor.
#include <atomic>
#include <cstdint>

#include "base/KxBase.h"
#include "sound/graph/VosFxP.h"
#include "sound/output/AomTypes.h"

struct VosMomEvent;
class AomSession;
class VosMom;
class AOMAudioBuffer;
class VosContext;

// Set-up record of VosFxAdaptorAom::Init.
struct VosFxAdaptorAomDesc
{
    int32_t size = sizeof(VosFxAdaptorAomDesc);
    AomBufferDesc* buffer = nullptr;  // the caller fills rate, channels (and may leave the rest)
    VosFxP* node = nullptr;
};

class VosFxAdaptorAom : public KxBase
{
public:
    // Gives an event list that a render left behind back to the sound module
    // that owns its records.
    using EventListRelease = void (*)(void* module, VosMomEvent* events);
    // The millisecond clock; tests install their own.
    using Clock = uint32_t (*)();

    VosFxAdaptorAom() = default;
    // Destroys the buffer, releases the session, then the own sound module.
    ~VosFxAdaptorAom() override;

    using KxBase::Init;
    // Opens the session and the buffer (32 bits, this adaptor's fill) and sets
    // the node's format from the buffer's geometry. False, with nothing left
    // open, without a descriptor, buffer descriptor or node, or when the
    // output server refuses. Allocates.
    bool Init(VosContext* context, const VosFxAdaptorAomDesc* descriptor);
    // Clears the block record and the pending silent blocks and (re)starts the
    // buffer at default volume and pan. 0, or the server's failure code.
    int32_t Start();
    // Stops the buffer. 0, or the server's failure code.
    int32_t Stop();
    AOMAudioBuffer* GetBuffer() const { return m_buffer; }
    const VosFxFormat& GetFormat() const { return m_format; }

    // The node to render and its block format (fixes the block bytes and the
    // block duration, 1000000 x frames / rate microseconds, at least 1).
    void SetNode(VosFxP* node, const VosFxFormat& format);
    // An owner's release for the event lists, in place of the own module's.
    void SetSoundModule(void* module, EventListRelease release);
    // The sound module made at Init (owned); null before.
    VosMom* GetOwnSoundModule() const { return m_ownModule; }
    // Clears the pending silent blocks (a start does).
    void ClearSkipCount() { m_skipCount = 0; }
    int32_t GetSkipCount() const { return m_skipCount; }
    // Whole milliseconds (0 for blocks under 1 ms); the guard uses microseconds.
    int32_t GetBlockMilliseconds() const { return static_cast<int32_t>(m_blockMicroseconds / 1000); }
    int64_t GetBlockMicroseconds() const { return m_blockMicroseconds; }

    // Renders (or silences) one block of block bytes; the render's result.
    int32_t Fill(int32_t* block);
    // The output buffer's fill callback; the request's context is the adaptor.
    static int32_t FillCallback(AomCBuffer* buffer, AomFillRequest* request);

    static void SetClock(Clock clock);
    static bool GetSlowRenderMark();
    static void ClearSlowRenderMark();

private:
    VosFxP* m_node = nullptr;
    AomSession* m_session = nullptr;  // owned
    AOMAudioBuffer* m_buffer = nullptr;
    VosFxFormat m_format{};
    void* m_module = nullptr;
    EventListRelease m_release = nullptr;
    VosMom* m_ownModule = nullptr;  // owned; frees left event lists
    VosFxBlockInfo m_process{};
    int32_t m_blockBytes = 0;
    int64_t m_blockMicroseconds = 0;
    int32_t m_skipCount = 0;
};

// A set-up adaptor (one reference), or null when Init fails.
VosFxAdaptorAom* VosFxAdaptorAomCreate(VosContext* context, const VosFxAdaptorAomDesc* descriptor);
