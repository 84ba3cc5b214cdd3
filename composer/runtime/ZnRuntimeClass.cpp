/*
 * Ties a runtime object to its script engine and trigger slots. CallTrigger finds a function in a
 * script's text, runs the text in the object's engine and then either calls the function once or
 * binds it to a slot; RunTrigger later calls what was bound. The engine is made lazily through one
 * process-wide factory and shared by the object's slots. CloseScripting ends all this, and the
 * destructor repeats it for objects that did not close earlier.
 */
#include "composer/runtime/ZnRuntimeClass.h"

#include <cstring>

#include "base/KxUtf8.h"
#include "composer/core/ZnGlobals.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/ZnTriggerEngine.h"

namespace {
ZnTriggerEngineFactory g_engineFactory = nullptr;
}

void ZnSetTriggerEngineFactory(ZnTriggerEngineFactory factory) { g_engineFactory = factory; }
ZnTriggerEngineFactory ZnGetTriggerEngineFactory() { return g_engineFactory; }

ZnRuntimeClass::ZnRuntimeClass(Gemvane_File_ObjectInstance* instance, PlayingFile* playingFile)
    : m_instance(instance), m_playingFile(playingFile)
{
}

ZnRuntimeClass::~ZnRuntimeClass() { CloseScripting(); }

void ZnRuntimeClass::CloseScripting()
{
    if (m_engine) {
        // The stop call needs both the engine and the slot's name, so it comes before the clearing
        // and deletion below.
        if (ZnIsScriptingEnabled() && m_triggerStop.bound)
            m_engine->Call(m_triggerStop.name.c_str(), nullptr, 0);
    }
    if (m_playingFile)
        m_playingFile->RemoveListener(this);
    m_triggerStop.Clear();
    m_triggerBar.Clear();
    m_triggerMidiInCC.Clear();
    m_triggerMidiInNote.Clear();
    m_triggerComposed.Clear();
    delete m_engine;
    m_engine = nullptr;
}

Gemvane_File* ZnRuntimeClass::GetDocument() const
{
    return m_playingFile ? m_playingFile->GetDocument() : nullptr;
}

IZnTriggerEngine* ZnRuntimeClass::GetScriptEngine(Gemvane_File* document)
{
    if (!ZnIsScriptingEnabled())
        return nullptr;
    // Without a factory m_engine stays null, and a later call tries again.
    if (!m_engine && g_engineFactory)
        m_engine = g_engineFactory(document, this);
    return m_engine;
}

bool ZnRuntimeClass::CallTrigger(Gemvane_File* document, Gemvane_File_ParameterInstance* script,
                                 const char* functionName, ZnTriggerSlot* slot, bool callNow)
{
    if (!ZnIsScriptingEnabled() || !script || !functionName)
        return false;
    const char* text = script->GetAppliedText();
    if (!text || !*text)
        return false;
    const char* found = KxUtf8StrIStr(text, functionName);
    if (!found)
        return false;
    IZnTriggerEngine* engine = GetScriptEngine(document);
    if (!engine)
        return false;
    // The whole text runs on each CallTrigger, top-level statements included, because the function
    // exists in the engine only once its definition has run.
    engine->RunText(text);
    // Look the function up with the letters the script uses.
    std::string name(found, std::strlen(functionName));
    if (!engine->IsFunction(name.c_str())) {
        if (slot)
            slot->name.clear();
        return false;
    }
    // A call made now leaves the slot unbound, so RunTrigger will not repeat it.
    if (callNow) {
        engine->Call(name.c_str(), nullptr, 0);
        return false;
    }
    if (!slot)
        return false;
    slot->bound = true;
    slot->name = name;
    // The slot's address tells which trigger is bound; only the two MIDI-in slots register this
    // object with the playing file.
    if (slot == &m_triggerMidiInCC && m_playingFile)
        m_playingFile->AddControllerListener(this);
    if (slot == &m_triggerMidiInNote) {
        if (m_playingFile)
            m_playingFile->AddNoteListener(this);
        return KxUtf8StrIStr(text, "gemvane_Trigger_EmitListeningNote") != nullptr;
    }
    return false;
}

void ZnRuntimeClass::RunTrigger(const ZnTriggerSlot& slot, const ZnTriggerArg* args, int count)
{
    if (!slot.bound || !m_engine || !ZnIsScriptingEnabled())
        return;
    m_engine->Call(slot.name.c_str(), args, count);
}

int64_t ZnRuntimeClass::GetPieceEndMs() const
{
    Composer* composer = m_playingFile ? m_playingFile->GetComposer() : nullptr;
    return composer ? composer->GetPieceEndMs() : 0;
}
