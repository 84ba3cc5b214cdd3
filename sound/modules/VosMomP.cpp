/*
 * Wraps one inner module and forwards calls to it. Open runs the base class first, then has a
 * short-lived factory make the module, and keeps the result as m_inner. Until that succeeds,
 * commands answer VOSMOM_BAD_INPUT, queries and SetValue answer 0 or null, and the calls without a
 * result do nothing.
 */
#include "sound/modules/VosMomP.h"

#include <new>

#include "sound/VosResult.h"
#include "sound/modules/VosMomRFactory.h"

VosMomP::~VosMomP()
{
    if (m_inner)
        m_inner->Release();
}

VosMomP* VosMomP::CreateAndOpen(VosContext* context, VosMomConfig* config)
{
    VosMomP* module = new (std::nothrow) VosMomP();
    if (!module)
        return nullptr;
    if (!module->Open(context, config))
    {
        delete module;
        return nullptr;
    }
    return module;
}

bool VosMomP::Open(VosContext* context, VosMomConfig* config)
{
    if (!config || !VosMom::Open(context, config))
        return false;
    // Both fields are written into the caller's config, and before the factory is made from it, so
    // the factory sees them.
    config->format.size = 112;
    config->format.flags |= 2;
    VosMomRFactory* factory = VosMomRFactory::CreateAndOpen(config);
    if (!factory)
        return false;
    const intptr_t made = factory->CreateModuleResult(config);
    factory->Release();
    // The result is a pointer or a failure code in one integer, so 0 and failures are ruled out
    // before the cast.
    if (made == 0 || VosFailed(made))
        return false;
    m_inner = reinterpret_cast<VosMom*>(made);
    return true;
}

int32_t VosMomP::SendMessage(uint32_t message, int32_t time)
{
    return m_inner ? m_inner->SendMessage(message, time) : VOSMOM_BAD_INPUT;
}

int32_t VosMomP::SendBytes(int32_t status, int32_t data1, int32_t data2, int32_t data3, int32_t time)
{
    // Each value is cut to one byte before it goes on: 0x190 arrives as 0x90.
    return m_inner ? m_inner->SendBytes(status & 0xFF, data1 & 0xFF, data2 & 0xFF, data3 & 0xFF, time)
                   : VOSMOM_BAD_INPUT;
}

int32_t VosMomP::SendData(intptr_t data, int32_t length, int32_t time)
{
    return m_inner ? m_inner->SendData(data, length, time) : VOSMOM_BAD_INPUT;
}

int32_t VosMomP::GetTime()
{
    return m_inner ? m_inner->GetTime() : 0;
}

intptr_t VosMomP::GetInfo(int32_t key)
{
    return m_inner ? m_inner->GetInfo(key) : 0;
}

intptr_t VosMomP::SetValue(int32_t key, intptr_t value)
{
    return m_inner ? m_inner->SetValue(key, value) : 0;
}

int32_t VosMomP::Start()
{
    return m_inner ? m_inner->Start() : VOSMOM_BAD_INPUT;
}

void VosMomP::Stop()
{
    if (m_inner)
        m_inner->Stop();
}

void VosMomP::Synthesize(void* buffer, void* status)
{
    if (m_inner)
        m_inner->Synthesize(buffer, status);
}

void VosMomP::Render(void* buffer, void* status)
{
    if (m_inner)
        m_inner->Render(buffer, status);
}

VosMomEvent* VosMomP::TakeDueEvents(int32_t time, int32_t unused1, int32_t unused2)
{
    // These events come from the inner module, so they go back through FreeEventList, which hands
    // them to the same one.
    return m_inner ? m_inner->TakeDueEvents(time, unused1, unused2) : nullptr;
}

void VosMomP::SetTempoFactor(int32_t value)
{
    if (m_inner)
        m_inner->SetTempoFactor(value);
}

void VosMomP::ResetTempoBase()
{
    if (m_inner)
        m_inner->ResetTempoBase();
}

int32_t VosMomP::SendEventList(const VosMomEvent* events)
{
    return m_inner ? m_inner->SendEventList(events) : VOSMOM_BAD_INPUT;
}

void VosMomP::FreeEventList(VosMomEvent* events)
{
    if (m_inner)
        m_inner->FreeEventList(events);
}

int32_t VosMomP::Command(void* record)
{
    return m_inner ? m_inner->Command(record) : VOSMOM_BAD_INPUT;
}
