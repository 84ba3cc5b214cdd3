// Effect networks, voice-network sets and line units of the engine.
#include "synth/engine/HvSynthEngine.h"

#include "synth/network/VosFxMS.h"

int32_t HvSynthEngine::SetLineUnit(int32_t, VosFxP*, int32_t) { return -999; }
int32_t HvSynthEngine::SetLineVoiceNetwork(int32_t, VosFxMS*) { return -999; }
int32_t HvSynthEngine::SetPostUnit(VosFxP*) { return -999; }
int32_t HvSynthEngine::SetNetworkParameter(int32_t, int32_t, const void*) { return -999; }
int32_t HvSynthEngine::SetVoiceNetworkParameter(int32_t, int32_t, const void*) { return -999; }
int32_t HvSynthEngine::SetNetworkParameterText(int32_t, int32_t, const char*, int32_t) { return -999; }
int32_t HvSynthEngine::SetVoiceNetworkParameterText(int32_t, int32_t, const char*) { return -999; }
int32_t HvSynthEngine::ReadEffectsText(const char*, int32_t) { return -999; }
int32_t HvSynthEngine::ReadVoiceNetworkText(const char*, int32_t) { return -999; }
bool HvSynthEngine::WaitForNetworkBuilds(int32_t) { return true; }
void HvSynthEngine::SetBlockObserver(const VosMomObserverRecord*) {}
void HvSynthEngine::SetEventObserver(const VosMomObserverRecord*) {}
VosFxP* HvSynthEngine::GetLineUnit(int32_t, int32_t) const { return nullptr; }
VosFxMS* HvSynthEngine::GetLineVoiceNetwork(int32_t) const { return nullptr; }
