#pragma once
#include <cstdint>

// What the widget toolkit needs of the subsystems above it, declared here so
// that the toolkit links only base and platform. Each is found through the
// application context's named data; unset means "none" (no dialog stack, no
// soft keys, no overlay). The sound system implements the sound services
// (sound/VosToolkitServices.h), the mixer the mixer services; programs
// register them explicitly at set-up, tests register fakes.

class KxContext;
class KxGraphicsContext;
class KxNda;
class KxWidget;
class StringResource;
class VosContext;

// The two host soft keys: labels (long and short forms) and the key codes
// they send.
struct KxSoftKeys
{
    const char* left = "";
    const char* leftShort = "";
    int32_t leftCode = 0;
    const char* right = "";
    const char* rightShort = "";
    int32_t rightCode = 0;
};

// The sound-system context as the toolkit sees it. User-interface thread.
class IKxSoundServices
{
public:
    virtual ~IKxSoundServices() = default;
    virtual VosContext* GetVosContext() = 0;
    // The stack of open dialogs; the dialog on top owns the soft keys.
    virtual void PushDialog(KxWidget* dialog) = 0;
    // Removes the dialog; the one left on top takes the keys back.
    virtual void PopDialog(KxWidget* dialog) = 0;
    virtual KxWidget* TopDialog() = 0;
    virtual void SetSoftKeys(KxWidget* owner, const KxSoftKeys& keys) = 0;
    // The application's text catalogue, or null.
    virtual const StringResource* GetStringResource() { return nullptr; }
};

// What the mixer application gives the toolkit. User-interface thread.
class IKxMixerServices
{
public:
    virtual ~IKxMixerServices() = default;
    // Draws over the widget tree after the host surface painted it.
    virtual void PaintOverlay(KxGraphicsContext* ctx) = 0;
    // The mixer catalogue's text for a message id; never null.
    virtual const char* GetMessageText(int32_t id) = 0;
};

constexpr const char* kKxSoundServicesNdaName = "soundservices";
constexpr const char* kKxMixerServicesNdaName = "mixerservices";

// Registers the services with the context. Answers the named block, whose
// release unregisters them; null when the context is null or a registration
// of that kind exists already.
KxNda* KxRegisterSoundServices(KxContext* context, IKxSoundServices* services);
KxNda* KxRegisterMixerServices(KxContext* context, IKxMixerServices* services);
// The registered services, or null.
IKxSoundServices* KxGetSoundServices(KxContext* context);
IKxMixerServices* KxGetMixerServices(KxContext* context);
