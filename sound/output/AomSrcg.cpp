#include "sound/output/AomSrcg.h"

#include <algorithm>
#include <new>

#include "sound/dsp/KxDspLibSrconv.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/DsfxDevice.h"

AomSrcg::AomSrcg(AomServer* server, DsfxDevice* device, int32_t rate) : m_device(device), m_server(server), m_rate(rate)
{
    KxSrconvFormat format;
    format.channels = device->GetChannels();
    format.inputRate = rate;
    format.inputFrames = 0;
    format.outputRate = device->GetSampleRate();
    format.outputFrames = device->GetFramesPerBlock();
    m_converter = KxDspLibSrconv::Create(&format);
    if (!m_converter)
    {
        m_result = -999;
        return;
    }
    m_frames = format.inputFrames;
    m_blockMilliseconds = static_cast<int32_t>(static_cast<int64_t>(m_frames) * 1000 / rate);
    // The input buffer takes any client format: up to two channels of 32 bits,
    // even on a mono device.
    const size_t frames = static_cast<size_t>(m_frames);
    const size_t channels = static_cast<size_t>(std::max(device->GetChannels(), 2));
    m_workBytes = static_cast<int32_t>(frames * channels * 4);
    try
    {
        m_accumulator.assign(frames * static_cast<size_t>(device->GetChannels()), 0);
        m_input.assign(frames * channels, 0);
    }
    catch (const std::bad_alloc&)
    {
        m_result = -998;
    }
}

AomSrcg::~AomSrcg()
{
    if (m_converter)
        m_converter->Release();
}

// ---------------------------------------------------------------------------

AomSrcg* AomSrcgManager::FindOrCreate(int32_t rate, int32_t* result)
{
    DsfxDevice* device = m_server->GetDevice();
    if (!device)
    {
        *result = -999;
        return nullptr;
    }
    for (AomSrcg* group : SListItems<AomSrcg>(device->Groups()))
        if (group->GetRate() == rate)
            return group;
    AomSrcg* group = new (std::nothrow) AomSrcg(m_server, device, rate);
    if (!group)
    {
        *result = -998;
        return nullptr;
    }
    if (group->GetResult() != 0 || !device->Groups().Insert(group))
    {
        *result = group->GetResult() != 0 ? group->GetResult() : -998;
        delete group;
        return nullptr;
    }
    return group;
}

void AomSrcgManager::AddBuffer(AomSrcg* group, AomCBuffer* buffer)
{
    if (!group || group->Buffers().Contains(buffer))
        return;
    if (group->Buffers().Insert(buffer))
        buffer->SetGroup(group);
}

void AomSrcgManager::RemoveBuffer(AomCBuffer* buffer)
{
    DsfxDevice* device = m_server->GetDevice();
    buffer->SetGroup(nullptr);
    if (!device)
        return;
    for (AomSrcg* group : SListItems<AomSrcg>(device->Groups()))
    {
        if (!group->Buffers().Remove(buffer))
            continue;
        if (group->Buffers().Count() == 0)
        {
            device->Groups().Remove(group);
            delete group;
        }
        return;
    }
}

void AomSrcgManager::DeleteAll()
{
    DsfxDevice* device = m_server->GetDevice();
    if (!device)
        return;
    while (SListElement* e = device->Groups().Head())
    {
        auto* group = static_cast<AomSrcg*>(e->payload);
        device->Groups().Remove(group);
        for (AomCBuffer* b : SListItems<AomCBuffer>(group->Buffers()))
            b->SetGroup(nullptr);
        delete group;
    }
}
