/*
 * Builds synthesizer modules through a table of hooks that the synthesizer subsystem installs.
 * VosMomRegisterSynth has to run first; until then each request is refused before the config is
 * touched. A request then fills the config's zero fields with defaults, settles on a bank and
 * opens a new synthesizer on it. The bank is loaded when a request brings none of its own and the
 * context holds none yet, and it stays in the context for later requests to share.
 */
#include "sound/modules/VosMomRFactory.h"

#include <new>

#include "base/KxMemory.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomR.h"

namespace {

VosMomSynthHooks g_hooks{};
bool g_registered = false;

// Reads the bank once into the context and makes the shared module over it.
// False leaves the context without image and module, so a later call retries.
bool EnsureGmBank(VosContext* context, VosMomConfig* config)
{
    int32_t reduced = 0;
    int32_t gain = 0;
    if (!context->GetGmBankImage())
    {
        int32_t length = 0;
        unsigned char* image = g_hooks.readBank ? g_hooks.readBank(context, &length, &reduced, &gain) : nullptr;
        if (!image || length <= 0)
        {
            KxFree(image);
            context->SetGmBankImage(nullptr, 0);
            return false;
        }
        context->SetGmBankImage(image, length);
    }
    // On success the config keeps the bank's reduced setting; on failure the caller gets its old
    // value back.
    const int32_t previous = config->bankSetting;
    config->bankSetting = reduced;
    VosMomDls* bank = nullptr;
    KxBase* module = g_hooks.createBankModule
                         ? g_hooks.createBankModule(context->GetGmBankImage(), context->GetGmBankLength(), gain, &bank)
                         : nullptr;
    if (!module || !bank)
    {
        if (module)
            module->Release();
        config->bankSetting = previous;
        // The module is dropped first: it lies over the image, which has to outlive it.
        context->SetGmBankModule(nullptr, nullptr);
        context->SetGmBankImage(nullptr, 0);
        return false;
    }
    context->SetGmBankModule(module, bank);
    return true;
}

}  // namespace

void VosMomRegisterSynth(const VosMomSynthHooks* hooks)
{
    g_hooks = hooks ? *hooks : VosMomSynthHooks{};
    // Only createSynth is required: without the bank hooks, a config that brings its own bank
    // still works.
    g_registered = hooks && hooks->createSynth;
}

bool VosMomSynthRegistered()
{
    return g_registered;
}

VosMomRFactory* VosMomRFactory::CreateAndOpen(VosMomConfig*)
{
    VosMomRFactory* factory = new (std::nothrow) VosMomRFactory();
    if (!factory)
        return nullptr;
    if (!factory->Open())
    {
        delete factory;
        return nullptr;
    }
    return factory;
}

VosMom* VosMomRFactory::CreateModule(VosMomConfig* config)
{
    const intptr_t made = CreateModuleResult(config);
    return made > 0 ? reinterpret_cast<VosMom*>(made) : nullptr;
}

intptr_t VosMomRFactory::CreateModuleResult(VosMomConfig* config)
{
    if (!config || !config->context)
        return VOSMOM_BAD_INPUT;
    if (!g_registered)
        return VOSMOM_UNSUPPORTED;
    VosContext* context = config->context;
    if (config->format.sampleRate == 0)
        config->format.sampleRate = context->GetSampleRate();
    if (config->format.bitsPerSample == 0)
        config->format.bitsPerSample = 16;
    if (config->format.channels == 0)
        config->format.channels = 2;
    if (config->polyphony == 0)
        config->polyphony = 64;
    if (!config->bank)
    {
        if (!context->GetGmBankModule() && !EnsureGmBank(context, config))
            return VOSMOM_BAD_INPUT;
        config->bank = context->GetGmBank();
    }
    VosMomR* synth = g_hooks.createSynth();
    if (!synth)
        return VOSMOM_NO_MEMORY;
    if (!synth->Open(context, config))
    {
        delete synth;
        return VOSMOM_BAD_INPUT;
    }
    // Converted to the base pointer first, because CreateModule casts the number straight back to
    // VosMom*; that is only right if the number was made from a VosMom*.
    return reinterpret_cast<intptr_t>(static_cast<VosMom*>(synth));
}
