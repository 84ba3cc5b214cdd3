#pragma once
// The soft-synth MIDI module: a timed-event module (VosMomR) that sounds its
// events through the DLS engine. VosMomRSoft holds what any software renderer
// needs (block format, rendered-time clock, attached file handler, registered
// bank assignments); VosMomRSoftDls1 owns the engine.
//
// Threads: Render on the audio thread (the engine takes the sound lock);
// keys and bank registration from the controlling thread, under the lock
// where they replace what the render uses.
#include <atomic>
#include <cstdint>

#include "sound/modules/VosMomR.h"
#include "synth/documents/VosSoftSynthSink.h"
#include "synth/engine/HvSynthEngine.h"

class VosMomMidifileMeta;

// External MIDI entries queued per block at most; a flood from outside is
// cut here rather than growing the inner queue without bound.
constexpr int32_t kVosSoftSynthMaxExternalEventsPerBlock = 4096;
// Bytes of one external long message at most (a SysEx dump beyond it is dropped).
constexpr int32_t kVosSoftSynthMaxExternalEventBytes = 65536;

// Where the engine flags sit in VosMomConfig's reserved bytes (int32 at offset 0).
constexpr int32_t kVosMomConfigEngineFlagsOffset = 0;
// SP-MIDI switch (int32 1 = MIP messages mute lines) at offset 4.
constexpr int32_t kVosMomConfigSpMidiOffset = 4;
int32_t VosMomConfigSpMidi(const VosMomConfig* config);
void VosMomConfigSetSpMidi(VosMomConfig* config, int32_t on);
// Engine flags in a config record; 0 when the record is short.
int32_t VosMomConfigEngineFlags(const VosMomConfig* config);
void VosMomConfigSetEngineFlags(VosMomConfig* config, int32_t flags);

struct VosBankAssignment
{
    int32_t size;
    VosMomDls* bank;
    int32_t kind;  // 5, 9, 23 register; 6, 10, 22 unregister
    int32_t targetBank;
    int32_t targetProgram;
    int32_t sourceBank;
    int32_t sourceProgram;
};

class VosMomRSoft : public VosMomR, public IHvSynthBankAssignments
{
public:
    // Registered banks are referenced (AddRef) while an assignment names them.
    ~VosMomRSoft() override;
    bool Open(VosContext* context, VosMomConfig* config) override;
    int32_t GetTime() override;
    intptr_t GetInfo(int32_t key) override;
    intptr_t SetValue(int32_t key, intptr_t value) override;
    int32_t Start() override;
    void Stop() override;
    void Render(void* buffer, void* status) override;
    // A bank command {size, bank, kind, ...} of up to 40 bytes (a
    // VosBankAssignment; the tracker's VosMomBankCommand has its layout).
    int32_t Command(void* record) override;
    // blockContext: the render's block record (VosFxBlockInfo), never null.
    virtual void RenderBlock(int32_t*, VosMomEvent*, int32_t, void* /*blockContext*/) {}
    // Register (kind bit 0): 0, -999 (no bank or size), -998 (memory); the
    // bank gains a reference. Unregister (bit 1; only kinds 6, 10 and 22
    // remove): the matching assignments are dropped and their references
    // released after the engine let go of the bank. Neither bit: -1.
    virtual int32_t RegisterBank(const VosBankAssignment* record);
    virtual int32_t DropBank(const VosBankAssignment*) { return 0; }
    const DlsInstrument* FindInstrument(VosPatchSearchRecord* search) override;
    const char* GetName() const override { return "VosMomRSoft"; }

    int64_t GetRenderedFrames() const { return m_renderedFrames.load(std::memory_order_relaxed); }
    int32_t GetAssignmentCount() const;
    bool IsStarted() const { return m_started.load(std::memory_order_relaxed) != 0; }
    int32_t GetFramesPerBlock() const { return m_format.framesPerBlock; }
    int32_t GetChannelCount() const { return m_format.channels; }

protected:
    struct AssignmentNode
    {
        VosBankAssignment record;
        AssignmentNode* next;
    };
    int32_t m_blockMs = 0;
    int32_t m_blockMsSet = 0;
    // The clock and the started flag: advanced by the render, read and reset
    // by the controlling thread (a player's pause reads the time).
    std::atomic<int32_t> m_started{0};
    AssignmentNode* m_head = nullptr;
    VosMomRenderFormat m_format{};
    int32_t m_sampleRate = 0;
    std::atomic<int64_t> m_renderedFrames{0};
    VosMomMidifileMeta* m_handler = nullptr;
    int32_t m_opened = 0;
    int32_t m_pulled = 0;
    int32_t m_renderCount = 0;
    VosContext* m_softContext = nullptr;
};

// Keys of SetValue beyond those of VosMomRSoft and VosMomR (value is a
// pointer where a record is named):
//   4 master volume; 6 line count (above 16); 10 post unit (VosFxP*);
//   11 smoothing (1 on); 14 polyphony; 15, 16, 17, 28-31 a line record
//   (VosSoftSynthLineRecord, size-prefixed); 19 block observer and 35 event
//   observer (VosMomObserverRecord, null clears); 20 voice transpose;
//   21 bank mode; 32 line mute (line | 0x80000000 mutes); 36 key offset;
//   44 tempo scale (above 1000; 100000 is normal speed); 45 tempo scale
//   restarted from now.
class VosMomRSoftDls1 : public VosMomRSoft, public IHvSynthEventSource
{
public:
    ~VosMomRSoftDls1() override;
    bool Open(VosContext* context, VosMomConfig* config) override;
    intptr_t GetInfo(int32_t key) override;
    intptr_t SetValue(int32_t key, intptr_t value) override;
    int32_t Start() override;
    void Stop() override;
    void RenderBlock(int32_t* output, VosMomEvent* events, int32_t add, void* blockContext) override;
    int32_t RegisterBank(const VosBankAssignment* record) override;
    int32_t DropBank(const VosBankAssignment* record) override;
    const char* GetName() const override { return "VosMomRSoftDls1"; }

    // Keys 15, 16, 17 and 28-31 with a line record: the engine's answer, or
    // -999 for a record without size, text or payload, or without an engine.
    // Controlling thread; the engine takes the sound lock for its swaps.
    int32_t SetLineValue(int32_t key, const VosSoftSynthLineRecord* record);

    // IHvSynthEventSource: the inner queue while fed from external MIDI,
    // else the module's own queue.
    VosMomEvent* FetchEvents(int32_t time) override;
    void ReturnEvents(VosMomEvent* events) override;
    int64_t GetPlayFrames() override { return GetRenderedFrames(); }

    HvSynthEngine* GetEngine() const { return m_engine; }
    // The engine of a soft synthesizer reached through any VosMomP proxies
    // (a player's output is one); null for another module.
    static HvSynthEngine* EngineOf(VosMom* module);
    // The soft synthesizer itself, reached the same way; null for another module.
    static VosMomRSoftDls1* ModuleOf(VosMom* module);
    // The plug-in's host jumped: drops what was made for the place it left,
    // the note-ons still queued for later ticks (the rest stays queued) and
    // what the last tick rendered past its block, so that the next block's
    // ticks start at its first frame. Render thread.
    void DropWhatWasAhead();
    // The queue fed from the external MIDI list since the start, or null.
    VosMomR* GetInnerQueue() const { return m_innerQueue; }

private:
    void QueueExternalEvents();
    void RequeueLateEvents(const VosMomEvent* events);
    void ReleaseInnerQueue();

    HvSynthEngine* m_engine = nullptr;
    HvSynthEngineConfig m_settings;
    VosMomR* m_innerQueue = nullptr;
    // Written by Start (with the inner queue, under the sound lock) and Stop
    // (alone, so without the lock the render may wait on); read by the render.
    std::atomic<int64_t> m_timeBase{0};
};

// A new, unopened soft-synth module (the factory's creator); null without memory.
VosMomR* VosCreateSoftSynthModule();
// Registers the General MIDI bank reader and this module with the sound
// module factory; called in each program's set-up.
void VosSoftSynthSetUp();
