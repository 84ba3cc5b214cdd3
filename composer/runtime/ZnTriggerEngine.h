#pragma once
// What the runtime needs of a trigger-script engine. The script binding implements it
// and installs a factory; until one is installed no engine is made and triggers stay
// unbound. Engines run on the thread that renders the document, under the document lock.
#include <cstdint>

class Gemvane_File;
class ZnRuntimeClass;

struct ZnTriggerArg
{
    enum Kind { Integer, Boolean } kind;
    int64_t value;
    static ZnTriggerArg Int(int64_t v) { return {Integer, v}; }
    static ZnTriggerArg Bool(bool v) { return {Boolean, v ? 1 : 0}; }
};

class IZnTriggerEngine
{
public:
    virtual ~IZnTriggerEngine() = default;
    // Runs a whole script text; 0 on success.
    virtual int RunText(const char* text) = 0;
    // True when the global of that name is a function.
    virtual bool IsFunction(const char* name) = 0;
    // Protected call with the given arguments and no results; errors are dropped.
    virtual void Call(const char* name, const ZnTriggerArg* args, int count) = 0;
    // Sets an integer global ("UnsafeKxZnTime").
    virtual void SetGlobalInteger(const char* name, int64_t value) = 0;
};

// Makes an engine with the trigger API registered for (document, owner) and its output
// going to the document; null when it cannot.
using ZnTriggerEngineFactory = IZnTriggerEngine* (*)(Gemvane_File* document, ZnRuntimeClass* owner);
void ZnSetTriggerEngineFactory(ZnTriggerEngineFactory factory);
ZnTriggerEngineFactory ZnGetTriggerEngineFactory();
