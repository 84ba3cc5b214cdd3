#pragma once
// Base of the runtime objects built from a document's instances while it plays:
// Voice, Piece and the rule classes.
#include <cstdint>
#include <string>

class Gemvane_File;
class Gemvane_File_ObjectInstance;
class Gemvane_File_ParameterInstance;
class IZnTriggerEngine;
class PlayingFile;
struct ZnTriggerArg;

// One trigger slot: bound flag and the function name as the script spells it.
struct ZnTriggerSlot
{
    bool bound = false;
    std::string name;
    void Clear() { bound = false; name.clear(); }
};

class ZnRuntimeClass
{
public:
    ZnRuntimeClass(Gemvane_File_ObjectInstance* instance, PlayingFile* playingFile);
    // Closes scripting (CloseScripting) when the derived class has not already.
    virtual ~ZnRuntimeClass();

    // Runs the stop trigger when bound, leaves the playing file's listener lists and
    // deletes the engine. Derived destructors call it first, while the object is whole,
    // since the stop script may read or set the object's parameters.
    void CloseScripting();

    ZnRuntimeClass(const ZnRuntimeClass&) = delete;
    ZnRuntimeClass& operator=(const ZnRuntimeClass&) = delete;

    // 0 rules, 1 piece, 2 voice.
    virtual int GetRuntimeKind() const = 0;
    // Kept for the interface; does nothing.
    virtual void Touch(intptr_t) {}

    // The object's engine, made on first use; null when scripting is off or no engine
    // can be made.
    IZnTriggerEngine* GetScriptEngine(Gemvane_File* document);
    // Binds (or, with callNow, runs once) the trigger functionName found in the script
    // of the parameter instance. Returns true only for a bound MIDI-in note trigger whose
    // script mentions "gemvane_Trigger_EmitListeningNote".
    bool CallTrigger(Gemvane_File* document, Gemvane_File_ParameterInstance* script, const char* functionName,
                     ZnTriggerSlot* slot, bool callNow);
    // Calls a bound slot's function; nothing when unbound or scripting is off.
    void RunTrigger(const ZnTriggerSlot& slot, const ZnTriggerArg* args, int count);

    // Piece end of the composer in ms, 0 without one.
    int64_t GetPieceEndMs() const;

    Gemvane_File* GetDocument() const;
    Gemvane_File_ObjectInstance* GetInstance() const { return m_instance; }
    PlayingFile* GetPlayingFile() const { return m_playingFile; }
    IZnTriggerEngine* GetExistingEngine() const { return m_engine; }

    ZnTriggerSlot m_triggerStop;
    ZnTriggerSlot m_triggerBar;
    ZnTriggerSlot m_triggerMidiInCC;
    ZnTriggerSlot m_triggerMidiInNote;
    ZnTriggerSlot m_triggerComposed;

protected:
    Gemvane_File_ObjectInstance* m_instance; // not owned
    PlayingFile* m_playingFile;              // not owned
    IZnTriggerEngine* m_engine = nullptr;    // owned
};
