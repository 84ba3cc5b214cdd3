#pragma once
// What the mixer gives the toolkit (the overlay after the widget tree, the
// catalogue's texts) and the version text block, registered with an
// application context for the life of this object. Message thread.
#include <cstdint>

#include "base/KxHostServices.h"

class KxContext;
class KxNda;

class BrevlinMixerServices : public IKxMixerServices
{
public:
    // Registers the services and the block "BREVLIN_VERSION_STRING" (the
    // build's version) with the context; both go with this object.
    explicit BrevlinMixerServices(KxContext* context);
    ~BrevlinMixerServices() override;
    BrevlinMixerServices(const BrevlinMixerServices&) = delete;
    BrevlinMixerServices& operator=(const BrevlinMixerServices&) = delete;

    // PaintMixerOverlay.
    void PaintOverlay(KxGraphicsContext* ctx) override;
    // The current mixer's catalogue text; "" without a mixer.
    const char* GetMessageText(int32_t id) override;

private:
    KxNda* m_services = nullptr;
    KxNda* m_version = nullptr;
};

// The version this build carries.
const char* BrevlinBuildVersion();
