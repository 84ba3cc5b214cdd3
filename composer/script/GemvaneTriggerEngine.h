#pragma once
// The runtime's trigger-script engine (IZnTriggerEngine) on a KxLuaEngine with the trigger
// API registered and its output going to the document's script output.
#include "composer/runtime/ZnTriggerEngine.h"
#include "composer/script/KxLuaEngine.h"

class GemvaneTriggerEngine : public IZnTriggerEngine
{
public:
    GemvaneTriggerEngine(Gemvane_File* document, ZnRuntimeClass* owner);
    // Releases the random generator, then closes the state.
    ~GemvaneTriggerEngine() override;

    int RunText(const char* text) override;
    bool IsFunction(const char* name) override;
    void Call(const char* name, const ZnTriggerArg* args, int count) override;
    void SetGlobalInteger(const char* name, int64_t value) override;

    KxLuaEngine& GetEngine() { return m_engine; }

private:
    KxLuaEngine m_engine;
};

// The factory the runtime uses (null when no state can be made).
IZnTriggerEngine* GemvaneCreateTriggerEngine(Gemvane_File* document, ZnRuntimeClass* owner);
// Installs GemvaneCreateTriggerEngine as the runtime's factory. Every program that plays
// documents calls it in its set-up (nothing installs it by itself: a static initialiser
// would be dropped from the static library); calling it again is harmless.
void GemvaneInstallTriggerEngines();
