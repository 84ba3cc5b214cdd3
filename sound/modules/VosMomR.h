#pragma once
// The reference sound module: a time-ordered event queue with tempo scaling, a
// completion notice when the queue runs empty, and a render-slot counter
// shared by modules that render in the same pass. The base of the software
// synthesizer modules, and a bare side-channel queue for the MIDI file player.
// Queue operations lock the queue's mutex and may come from any thread;
// adding an event allocates (not for the audio thread), taking does not.
#include <atomic>
#include <cstdint>

#include "sound/modules/VosMom.h"

class KxMutex;
class VosHeap;

// The queue itself: a singly linked list in time order.
struct VosMomEventQueue
{
    int32_t state = 0;
    KxMutex* mutex = nullptr;
    // Changed under the mutex; read without it by the render (GetPendingCount).
    std::atomic<int32_t> pending{0};
    VosMomEvent* head = nullptr;
    VosMomEvent* tail = nullptr;
    VosHeap* heap = nullptr;  // 24-byte nodes
};

// Null when memory runs out. Allocates.
VosMomEventQueue* VosMomCreateQueue();
void VosMomDestroyQueue(VosMomEventQueue* queue);

class VosMomR : public VosMom
{
public:
    VosMomR() = default;
    ~VosMomR() override;

    // A bare opened queue module (config may be null: no notice); null on failure.
    static VosMomR* CreateAndOpen(VosContext* context, VosMomConfig* config);

    bool Open(VosContext* context, VosMomConfig* config) override;
    int32_t SendMessage(uint32_t message, int32_t time) override;
    int32_t SendBytes(int32_t status, int32_t data1, int32_t data2, int32_t data3, int32_t time) override;
    int32_t SendData(intptr_t data, int32_t length, int32_t time) override;
    int32_t GetTime() override;
    intptr_t GetInfo(int32_t key) override;
    intptr_t SetValue(int32_t key, intptr_t value) override;
    int32_t Start() override { return 0; }
    void Stop() override { ClearPending(); }
    void Synthesize(void*, void*) override {}
    void Render(void*, void*) override {}
    VosMomEvent* TakeDueEvents(int32_t time, int32_t unused1, int32_t unused2) override;
    void SetTempoFactor(int32_t value) override;
    void ResetTempoBase() override { m_rebase = 1; }
    int32_t SendEventList(const VosMomEvent* events) override;
    void FreeEventList(VosMomEvent* events) override;
    int32_t Command(void*) override { return VOSMOM_UNSUPPORTED; }

    // Drops every pending event.
    virtual void ClearPending();
    // Binds the shared counter; answers the new participant count.
    virtual int32_t JoinSync(KxMutex* mutex, int32_t* participants, int32_t limit, int32_t* inUse);
    // Calls the completion callback when the queue is empty (force: as if it were).
    virtual void NotifyIfDrained(int32_t force);
    virtual bool TryAcquireSync();
    virtual void ReleaseSync();

    const char* GetName() const override { return "VosMomR"; }

    // Read without the lock, as the synthesizer does.
    int32_t GetPendingCount() const { return m_queue ? m_queue->pending.load(std::memory_order_relaxed) : 0; }
    int32_t GetDrainNotice() const { return m_drainNotice.load(std::memory_order_relaxed); }
    VosContext* GetContext() const { return m_context; }

protected:
    // Queues one message (bytes for length > 4, else the packed value).
    int32_t Queue(uint32_t packed, const uint8_t* bytes, int32_t length, int32_t time);

private:
    struct Completion
    {
        VosMomCompletionCallback callback;
        VosMomCompletionNotice* notice;
        int32_t ownerId;
    };

    void FreeEvent(VosMomEvent* event);

    VosMomEventQueue* m_queue = nullptr;
    Completion* m_completion = nullptr;
    int32_t m_armed = 0;
    VosMomCompletionNotice* m_notice = nullptr;
    int32_t* m_participants = nullptr;
    int32_t m_limit = 0;
    int32_t* m_inUse = nullptr;
    int32_t m_holds = 0;
    KxMutex* m_syncMutex = nullptr;
    // Written by the controlling thread, read by the render: atomic.
    std::atomic<int32_t> m_drainNotice{0};
    VosContext* m_context = nullptr;
    int32_t m_tempoMode = 0;  // 0 off, 1 scaling, 2 armed
    float m_factor = 1.0f;
    int32_t m_base = 0;
    int32_t m_rebase = 0;
};
