#pragma once
// The sound module interface: the consumer of timed MIDI. Producers (the user
// interface, the composer, the MIDI file player) queue events; the synthesizer
// takes the due ones block by block on the audio thread. Queue operations are
// safe from any thread; open and close from the controlling thread.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/modules/VosMomTypes.h"

class VosMom : public KxBase
{
public:
    // Default body: KxBase::Init. Allocates: not for the audio thread.
    virtual bool Open(VosContext* context, VosMomConfig* config);
    // Packed message (status in the low byte), length from the status.
    virtual int32_t SendMessage(uint32_t message, int32_t time) = 0;
    virtual int32_t SendBytes(int32_t status, int32_t data1, int32_t data2, int32_t data3, int32_t time) = 0;
    // Length <= 4: `data` is the packed value; above: a pointer to the bytes.
    virtual int32_t SendData(intptr_t data, int32_t length, int32_t time) = 0;
    virtual int32_t GetTime() = 0;
    virtual intptr_t GetInfo(int32_t key) = 0;
    virtual intptr_t SetValue(int32_t key, intptr_t value) = 0;
    virtual int32_t Start() = 0;
    virtual void Stop() = 0;
    virtual void Synthesize(void* buffer, void* status) = 0;
    virtual void Render(void* buffer, void* status) = 0;
    // Detaches the events due at `time` (-1: every event); give the list back
    // with FreeEventList. Any thread.
    virtual VosMomEvent* TakeDueEvents(int32_t time, int32_t unused1, int32_t unused2) = 0;
    // Factor value / 100000 applied from the next take on.
    virtual void SetTempoFactor(int32_t value) = 0;
    virtual void ResetTempoBase() = 0;
    // Queues a copy of every event; answers the count or a failure.
    virtual int32_t SendEventList(const VosMomEvent* events) = 0;
    virtual void FreeEventList(VosMomEvent* events) = 0;
    virtual int32_t Command(void* record) = 0;

    const char* GetName() const override { return "VosMom"; }
};

// Information and value keys the family uses.
enum : int32_t
{
    VOSMOM_INFO_PENDING = 0,
    VOSMOM_INFO_BLOCK_MS = 1,
    VOSMOM_KEY_DRAIN_NOTICE = 5,
    VOSMOM_INFO_LENGTH = 9,
    VOSMOM_KEY_POSITION = 10,
    VOSMOM_KEY_HANDLER_FLAG = 11,
    VOSMOM_KEY_RENDERER = 12,
    VOSMOM_KEY_START = 14,
    VOSMOM_KEY_STOP = 15,
    VOSMOM_KEY_EFFECTS_TEXT = 16,
    VOSMOM_KEY_VOICE_NETWORK_TEXT = 17,
    VOSMOM_KEY_OBSERVER = 19,
    VOSMOM_INFO_LAST_TIME = 33,
    VOSMOM_KEY_TRANSPOSE = 36,
    VOSMOM_KEY_LISTEN_OBSERVER = 37,  // a VosMomObserverRecord told of every event played, or null
    VOSMOM_INFO_CONTEXT = 42,
    VOSMOM_KEY_PLAY_OPTION = 44,
    VOSMOM_KEY_RESET = 45,
};

// VosMom::SetValue as a plain function; 0 without a module.
intptr_t VosMomSetValue(VosMom* module, int32_t key, intptr_t value);
