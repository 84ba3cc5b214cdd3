#pragma once
// The contexts with the built-in archives (the General MIDI bank) and one document opened as the play tool
// opens it, through a generic stream client with reverb and chorus; the caller runs the output server's mix by
// hand, one block at a time, without starting the platform output.
#include <cstdint>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/DsfxDevice.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "synth/engine/HvSynthEngine.h"
#include "synth/engine/VosMomRSoftDls1.h"

class DocumentPlayGraph
{
public:
    DocumentPlayGraph() = default;
    DocumentPlayGraph(const DocumentPlayGraph&) = delete;
    DocumentPlayGraph& operator=(const DocumentPlayGraph&) = delete;
    ~DocumentPlayGraph()
    {
        if (client)
            client->Release();
    }

    // Opens `name` (a path in the mounted archives, or the name given to `data` when there is data) and
    // plays it from the start; `client` stays null when it does not open.
    void Open(const char* name, const uint8_t* data, int32_t size)
    {
        for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
        {
            const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
            app.GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
        }
        sound.Init(&app);
        VosMomConfig config{};
        config.size = sizeof config;
        config.format.size = sizeof config.format;
        config.polyphony = 64;
        VosMomConfigSetEngineFlags(&config, kHvEngineReverb | kHvEngineChorus);
        client = VosAppLibGenericStreamAom::CreateAndOpen(&sound, name, &config, nullptr, data, size);
        if (!client)
            return;
        client->GetStream()->PlayFrom(0);
        // Active without starting the platform output: the caller mixes each block.
        AomCBuffer* buffer = client->GetBuffer()->GetServerBuffer();
        buffer->SetVolume(VosAppLibGenericStreamAom::kStartVolume);
        buffer->SetPan(VosAppLibGenericStreamAom::kStartPan);
        buffer->SetActive(true);
        device = static_cast<AomServer*>(sound.GetOutputServer())->GetDevice();
        block.assign(static_cast<size_t>(device->GetFramesPerBlock() * device->GetChannels()), 0);
    }

    // One block of the server's mix into `block`; only after a successful Open.
    void Mix()
    {
        sound.Lock();
        device->Mix(block.data());
        sound.Unlock();
    }

    KxContext app{"Gemvane", false};
    VosContext sound;
    VosAppLibGenericStreamAom* client = nullptr;
    DsfxDevice* device = nullptr;
    std::vector<int32_t> block;
};
