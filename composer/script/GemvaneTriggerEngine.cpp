/*
 * Gives a runtime object its own Lua engine for trigger scripts. The factory builds the engine
 * with its limits, script functions and output sink in place, and hands it to the runtime. Calls
 * then pass through to the Lua engine, with arguments repacked on the way.
 */
#include "composer/script/GemvaneTriggerEngine.h"

#include <lua5.1/lua.hpp>

#include "composer/document/Gemvane_File.h"

GemvaneTriggerEngine::GemvaneTriggerEngine(Gemvane_File* document, ZnRuntimeClass* owner)
{
    // Triggers run inside the render step: a short deadline, and the document's memory
    // and time shared with its other scripts.
    m_engine.SetDeadlineMs(kGemvaneScriptTriggerDeadlineMs);
    if (document)
        m_engine.SetSharedBudget(&document->GetScriptBudget());
    m_engine.RegisterTriggerApi(document, owner);
    m_engine.SetOutputHook(GemvaneScriptOutputSink, document);
}

GemvaneTriggerEngine::~GemvaneTriggerEngine() { ZnScriptReleaseRandom(&m_engine); }

int GemvaneTriggerEngine::RunText(const char* text) { return m_engine.RunText(text); }

bool GemvaneTriggerEngine::IsFunction(const char* name) { return m_engine.IsFunction(name); }

void GemvaneTriggerEngine::Call(const char* name, const ZnTriggerArg* args, int count)
{
    constexpr int kMaxArgs = 8;
    int64_t values[kMaxArgs];
    bool booleans[kMaxArgs];
    // A call with more than 8 arguments is dropped whole, not cut short, so the fixed arrays
    // cannot overflow.
    if (count < 0 || count > kMaxArgs || (count > 0 && !args))
        return;
    for (int i = 0; i < count; ++i) {
        values[i] = args[i].value;
        booleans[i] = args[i].kind == ZnTriggerArg::Boolean;
    }
    m_engine.CallGlobal(name, values, booleans, count);
}

void GemvaneTriggerEngine::SetGlobalInteger(const char* name, int64_t value) { m_engine.SetGlobalInteger(name, value); }

IZnTriggerEngine* GemvaneCreateTriggerEngine(Gemvane_File* document, ZnRuntimeClass* owner)
{
    GemvaneTriggerEngine* engine = new GemvaneTriggerEngine(document, owner);
    // The constructor cannot report a failed Lua state, so it is checked here; on success the
    // caller receives the new object.
    if (!engine->GetEngine().GetState()) {
        delete engine;
        return nullptr;
    }
    return engine;
}

void GemvaneInstallTriggerEngines() { ZnSetTriggerEngineFactory(GemvaneCreateTriggerEngine); }
