#pragma once
// The one-module wrapper: opens a synthesizer through the module factory and
// forwards every operation to it. Open and close from the controlling thread;
// forwarded calls keep the inner module's threading.
#include "sound/modules/VosMom.h"

class VosMomP : public VosMom
{
public:
    VosMomP() = default;
    ~VosMomP() override;

    // A wrapper opened on a new synthesizer; null on failure.
    static VosMomP* CreateAndOpen(VosContext* context, VosMomConfig* config);

    // A null config, or a factory that makes no module, answers false.
    bool Open(VosContext* context, VosMomConfig* config) override;
    int32_t SendMessage(uint32_t message, int32_t time) override;
    int32_t SendBytes(int32_t status, int32_t data1, int32_t data2, int32_t data3, int32_t time) override;
    int32_t SendData(intptr_t data, int32_t length, int32_t time) override;
    int32_t GetTime() override;
    intptr_t GetInfo(int32_t key) override;
    intptr_t SetValue(int32_t key, intptr_t value) override;
    int32_t Start() override;
    void Stop() override;
    void Synthesize(void* buffer, void* status) override;
    void Render(void* buffer, void* status) override;
    VosMomEvent* TakeDueEvents(int32_t time, int32_t unused1, int32_t unused2) override;
    void SetTempoFactor(int32_t value) override;
    void ResetTempoBase() override;
    int32_t SendEventList(const VosMomEvent* events) override;
    void FreeEventList(VosMomEvent* events) override;
    int32_t Command(void* record) override;

    const char* GetName() const override { return "VosMomP"; }
    VosMom* GetInner() const { return m_inner; }

private:
    VosMom* m_inner = nullptr;
};
