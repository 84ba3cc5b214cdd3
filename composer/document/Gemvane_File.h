#pragma once
// The composer document: seven objects (one per object type), each with named instances;
// each instance has one parameter per parameter-table row of its type; each parameter
// holds one or more value instances, the first of which is the value.
//
// Threads: edited on the user-interface thread, rendered on the audio thread. Nothing
// here takes the document lock by itself except the instance destructor (removing a
// runtime object), the playback hooks, an instance added while playing and a value's
// setters: callers that otherwise edit a playing document hold it. While a render
// takes the document's edits (see TakeEdits), a value's setters on one other thread
// at a time take no lock at all (the editor's message thread; another editing thread
// must be sequenced with it, since an edit frees records and texts the other may be
// reading: a setter that finds another thread's edit under way reports it and ends
// the program): they build the new value and hand it over; the render swaps it in at the start of its next block,
// and what it replaced is freed by the next edit. Sets carry their order: a set the
// render makes itself (a trigger script) wins over an older one still handed over.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_set>

#include "base/KxElementList.h"
#include "base/KxMidiEventList.h"
#include "base/KxMutex.h"
#include "base/KxString.h"
#include "base/KxUndoManager.h"
#include "base/KxWaitedMutex.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/KxLuaBudget.h"
#include "composer/document/ZnValueText.h"

class Gemvane_File;
class Gemvane_File_Object;
class Gemvane_File_ObjectInstance;
class Gemvane_File_Parameter;
class Gemvane_File_ParameterInstance;
class IGemvaneUndoManagerChangeListener;
class KxContext;
class KxStream;
class KxTempoSync;
class PlayingFile;
class ZnRuntimeClass;
class NoteEventFeedback;
class kx_midi_event;
struct GemvaneValueEdit;

// Name of the hidden live-rule instances: 'F', 'R', byte 1. Writers skip it.
extern const char kGemvaneLiveRuleName[];
// Instance names are at most this many bytes, a uniqueness suffix included.
constexpr int32_t kGemvaneMaxNameLength = 255;
// Callers of GetValueText with a buffer pass at least this many bytes.
constexpr size_t kGemvaneValueBufferSize = 1000;
// SetParameterValueWithUndo mode that sets the text without an undo entry.
constexpr int32_t kGemvaneSetValueNoUndo = 2;

// Bytes of text kept when it is cut to at most max bytes without splitting a character.
int32_t GemvaneCutNameLength(const char* text, int32_t max);

// Receives each output event of a render step: (message bytes, argument, position).
using GemvaneMidiOutputFunction = void (*)(const uint8_t* bytes, void* arg, int64_t position);
// Receives a finished MIDI recording: (data, bytes, length).
using GemvaneRecordingCallback = void (*)(void* data, const uint8_t* bytes, size_t length);

// The lock that guards a playing document (the sound lock of the sound-system context,
// re-entrant). Supplied by the layer that owns it; a document without one uses its own
// re-entrant stand-in mutex.
class IGemvaneDocumentLock
{
public:
    virtual ~IGemvaneDocumentLock() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Whether another thread waits for the lock while the caller does not hold it.
    virtual bool OthersWaiting() const { return false; }
};

// One value of a parameter: its text and, for rule values and envelopes, the parsed
// fixed-point arrays that the runtime reads directly (their addresses never change).
class Gemvane_File_ParameterInstance
{
public:
    Gemvane_File_ParameterInstance(Gemvane_File_Parameter* parameter, const char* text);
    virtual ~Gemvane_File_ParameterInstance();

    Gemvane_File_ParameterInstance(const Gemvane_File_ParameterInstance&) = delete;
    Gemvane_File_ParameterInstance& operator=(const Gemvane_File_ParameterInstance&) = delete;

    // Stores the text (the row's own default text when equal ignoring case), re-parses
    // elements and envelope, and when playing applies it to the runtime object. The mode
    // is ignored. False, the value left as it was, for a text over the value limit or
    // patterns that would take the document past kGemvaneMaxPatternElements (a load
    // counts them value by value and fails as a whole). Everything the text makes is
    // made before any lock; while a render takes the document's edits it is handed to
    // it (the value reads as set at once, the runtime has it from the next block),
    // else swapped in under the document lock.
    bool SetValue(const char* text, int32_t mode = 0);
    // Null buffer: the stored text. With a buffer (size bytes, at least
    // kGemvaneValueBufferSize): value lists and envelopes formatted from their arrays
    // into the buffer; other kinds give the stored text and leave the buffer untouched.
    // An edit handed to the render reads as set.
    const char* GetValueText(char* buffer = nullptr, size_t size = kGemvaneValueBufferSize) const;
    // The text the runtime plays: as GetValueText, less edits the render has not yet
    // taken. Audio thread, or under the document lock.
    const char* GetAppliedText() const { return m_valueText.load(std::memory_order_acquire); }

    // Element / 2^24; 0 outside 0..count-1.
    double GetRuleElement(int32_t index) const;
    // Element = value * 2^24 (truncated, saturated); ignored outside 0..count-1. The
    // value text is not changed.
    void SetRuleWeight(int32_t index, double value);
    // Point / 65536; 0 without an envelope or outside 0..100.
    double GetEnvelopePoint(int32_t index) const;
    // Point = value * 65536 (truncated, saturated, not clamped to 0..127: callers
    // clamp); ignored outside 0..100 or without an envelope. Text unchanged.
    void SetEnvelopePoint(int32_t index, double value);

    // 101 points of 16.16 from an envelope text.
    static void ParseEnvelope(const char* text, int32_t* points) { ZnParseEnvelope(text, points); }

    // The row's short label when it has one, else its name.
    const char* GetDisplayName() const;
    // The document owning this value (value -> parameter -> instance -> object -> document).
    Gemvane_File* GetChangeListenerHolder() const;

    Gemvane_File_Parameter* GetParameter() const { return m_parameter; }
    const ZnParameterRow* GetRow() const;
    // True while the value shares the row's default text.
    bool IsDefaultText() const;

    // Sub-patterns and nodes the text makes (0 unless the parameter holds patterns).
    int64_t GetPatternElements() const;

    int32_t GetElementCount() const { return m_elementCount; }
    // 8.24 rule elements the runtime reads in place; null when the parameter has none.
    const int32_t* GetElements() const { return m_elementCount > 0 ? m_elements : nullptr; }
    // 101 points of 16.16 the runtime reads in place; null unless the parameter is an envelope.
    const int32_t* GetEnvelope() const { return m_envelope; }

    // The render's side of a handed-over edit (Gemvane_File::TakeEdits): swaps it in
    // and keeps what it replaced in the record; false (nothing swapped) for a record
    // older than the value's last set. No allocation.
    bool TakeEdit(GemvaneValueEdit* edit);
    // The edit handed over last and not yet taken; null when none. The take swaps it
    // in first and then empties the slot only if it still holds it.
    GemvaneValueEdit* HandedOver() const { return m_pending.load(std::memory_order_acquire); }
    bool EmptySlot(GemvaneValueEdit* edit)
    {
        return m_pending.compare_exchange_strong(edit, nullptr, std::memory_order_acq_rel, std::memory_order_relaxed);
    }

private:
    // Builds the record of a new text (or of the current text with new arrays).
    GemvaneValueEdit* MakeEdit(const char* text, int64_t patternElements) const;
    // Swaps the record in under the document lock (or without one while the document is
    // read), then frees what it replaced.
    void ApplyNow(GemvaneValueEdit* edit, Gemvane_File* document);
    // The edit handed to the render and not yet taken, as the value reads on an editing
    // thread; null when none, and always on the render (it reads what it plays).
    const GemvaneValueEdit* Pending() const;
    // The record of an edit of one weight or point: the value as it reads now.
    GemvaneValueEdit* MakeArrayEdit() const;
    // Hands the record to the render when one takes the document's edits, else
    // swaps it in (under the document's lock when given) and frees it.
    void HandOverOrApply(GemvaneValueEdit* edit, Gemvane_File* document);

    std::atomic<const char*> m_valueText;   // the row's default text or m_ownedText
    char* m_ownedText = nullptr;
    // One slot: an edit handed over replaces one the render has not taken yet (freed
    // by the editing thread), so edits in a tight loop cost the render one swap per
    // value edited in a block.
    std::atomic<GemvaneValueEdit*> m_pending{nullptr};
    // The order of the set the value holds (written under the document lock or by the render).
    std::atomic<uint64_t> m_appliedOrder{0};
    bool m_constructing = false;
    // The next in the document's list of values with an edit handed over (its own).
    friend class Gemvane_File;
    Gemvane_File_ParameterInstance* m_nextHandedOver = nullptr;
    int32_t m_elementCount = 0;
    int32_t m_elements[kZnMaxRuleElements] = {};
    int32_t* m_envelope = nullptr;  // kZnEnvelopePoints, owned
    int64_t m_patternElements = 0;
    Gemvane_File_Parameter* m_parameter;
};

// One parameter of an instance: its table row and its values, first value first.
class Gemvane_File_Parameter
{
public:
    Gemvane_File_Parameter(Gemvane_File_ObjectInstance* instance, const ZnParameterRow* row);
    virtual ~Gemvane_File_Parameter();

    Gemvane_File_Parameter(const Gemvane_File_Parameter&) = delete;
    Gemvane_File_Parameter& operator=(const Gemvane_File_Parameter&) = delete;

    const ZnParameterRow* GetRow() const { return m_row; }
    int32_t GetId() const { return m_row->id; }
    Gemvane_File_ObjectInstance* GetInstance() const { return m_instance; }

    // The value everything reads; null while the parameter has no value.
    Gemvane_File_ParameterInstance* GetFirstValue() const;
    // Appends a value holding the text; null when memory runs out.
    Gemvane_File_ParameterInstance* AddValue(const char* text);
    TKxElementList<Gemvane_File_ParameterInstance>& GetValues() { return m_values; }
    int32_t GetValueCount() { return m_values.Count(); }

private:
    const ZnParameterRow* m_row;
    Gemvane_File_ObjectInstance* m_instance;
    TKxElementList<Gemvane_File_ParameterInstance> m_values;
};

// A named instance of an object (a voice, a rule, the piece, the file settings).
class Gemvane_File_ObjectInstance
{
public:
    // Instances of File and Piece take their object's label as name whatever is given.
    // Parameters are created in table order with no values.
    Gemvane_File_ObjectInstance(Gemvane_File_Object* object, const char* name);
    // While playing, under the document lock, the runtime forgets and deletes the
    // instance's runtime object first.
    virtual ~Gemvane_File_ObjectInstance();

    Gemvane_File_ObjectInstance(const Gemvane_File_ObjectInstance&) = delete;
    Gemvane_File_ObjectInstance& operator=(const Gemvane_File_ObjectInstance&) = delete;

    const char* GetName() const { return m_name.GetText(); }
    // Mode 0 stores the name as it is (cut to kGemvaneMaxNameLength bytes). Mode 1
    // refuses (false, nothing changed) "", "?", names longer than the limit and names
    // another instance of the object has; otherwise every rule and voice link naming
    // the old name is renamed, then the name. Callers clear the undo history first.
    bool SetName(const char* name, int32_t mode);

    Gemvane_File_Object* GetObject() const { return m_object; }
    int32_t GetType() const;
    Gemvane_File* GetDocument() const;

    TKxElementList<Gemvane_File_Parameter>& GetParameters() { return m_parameters; }
    // Row name equal ignoring ASCII case; null when none.
    Gemvane_File_Parameter* FindParameterByName(const char* name);
    Gemvane_File_Parameter* FindParameterById(int32_t id);
    // First value of that parameter; null when none.
    Gemvane_File_ParameterInstance* GetParameterInstanceByName(const char* name);
    Gemvane_File_ParameterInstance* GetParameterInstanceById(int32_t id);
    // Every parameter without a value gets one holding its default text.
    void EnsureParameterValues();

    // Built by the composer while the document plays; owned; null otherwise. Set
    // under the document lock; an edit reads it before the lock to know whether to
    // prepare the runtime's part (and again under it).
    ZnRuntimeClass* GetRuntimeObject() const { return m_runtime.load(std::memory_order_acquire); }
    void SetRuntimeObject(ZnRuntimeClass* object) { m_runtime.store(object, std::memory_order_release); }

    // Tab-text reader (defined with the stored forms): adds one parameter line's values.
    void SetValuesFromTabText(const char* idText, const char* name, const char* valuesText);

private:
    KxString m_name;
    Gemvane_File_Object* m_object;
    TKxElementList<Gemvane_File_Parameter> m_parameters;
    std::atomic<ZnRuntimeClass*> m_runtime{nullptr};
};

// The instances of one object type.
class Gemvane_File_Object
{
public:
    Gemvane_File_Object(Gemvane_File* document, const ZnObjectTypeRow* typeRow);
    virtual ~Gemvane_File_Object();

    Gemvane_File_Object(const Gemvane_File_Object&) = delete;
    Gemvane_File_Object& operator=(const Gemvane_File_Object&) = delete;

    int32_t GetType() const { return m_typeRow->type; }
    const ZnObjectTypeRow* GetTypeRow() const { return m_typeRow; }
    Gemvane_File* GetDocument() const { return m_document; }
    TKxElementList<Gemvane_File_ObjectInstance>& GetInstances() { return m_instances; }

    // The n-th instance counting from 1; null outside.
    Gemvane_File_ObjectInstance* GetInstance(int32_t n);
    // First instance whose name equals ignoring ASCII case.
    Gemvane_File_ObjectInstance* FindInstance(const char* name);
    // 0-based index of the first instance with exactly this name; -1 when none.
    int32_t GetInstanceIndex(const char* name);
    bool IsInstanceNameFree(const char* name);

    // Adds an instance after `after` (appended when null or not in this object). The name
    // is made unique when asked or when taken. With defaults every parameter gets its
    // default value and a playing composer builds the runtime object (callers hold the
    // document lock while playing); without, the value lists stay empty for a reader.
    // Null when the instance would pass a limit of GemvaneLimits.h.
    Gemvane_File_ObjectInstance* AddInstance(const char* name, bool makeUnique, bool withDefaults,
                                             Gemvane_File_ObjectInstance* after = nullptr);
    // The instance with exactly this name, else (create) a new one appended with defaults.
    Gemvane_File_ObjectInstance* FindOrAddInstance(const char* name, bool create);
    // False (and the document told) when another instance would go over a limit.
    bool HasRoomForInstance();
    // Replaces name by "name k" for the first k above the number of names starting with
    // name that no instance has; the base is shortened so the result fits the limit.
    void MakeUniqueName(KxString& name);
    void EnsureParameterValues();
    // Drops the instance names kept while the document loads (after a load the list
    // may change in any way).
    void ForgetLoadNames();

    // XML reader (defined with the stored forms): a new instance from an objinst element.
    Gemvane_File_ObjectInstance* ReadObjinst(const char* element, Gemvane_File_ObjectInstance* position);

private:
    TKxElementList<Gemvane_File_ObjectInstance> m_instances;
    const ZnObjectTypeRow* m_typeRow;
    Gemvane_File* m_document;
    // While the document loads, the instances' names, so that a reader's check for a
    // taken name is one look-up rather than a walk of every instance.
    std::unordered_set<std::string> m_loadNames;
    bool m_loadNamesKept = false;
};

// The document.
class Gemvane_File
{
public:
    // Builds a complete document from bytes in any stored form (null or short bytes give
    // an empty document); never fails as a whole: see GetLoadResult.
    Gemvane_File(KxContext* context, const char* bytes = nullptr, int32_t length = 0);
    // Deletes a playing runtime without locking (callers stop playing first).
    virtual ~Gemvane_File();

    Gemvane_File(const Gemvane_File&) = delete;
    Gemvane_File& operator=(const Gemvane_File&) = delete;

    // Reads a stored form into the objects: 0 on success or nothing to read, -1 on
    // failure. The bytes are followed by a NUL byte. Bytes or content over a limit of
    // GemvaneLimits.h fail as a whole: every instance read is removed again and
    // GetLoadMessage says which limit.
    int32_t Load(const char* bytes, int32_t length);
    int32_t GetLoadResult() const { return m_loadResult; }
    // Why the last load failed on a limit; "" otherwise.
    const char* GetLoadMessage() const { return m_loadMessage.GetText(); }
    // Called where content would go over a limit: the addition is refused and a load
    // under way fails with the message (the first one is kept).
    void RefuseOverLimit(const char* message);
    // True once the load under way went over a limit: readers' additions are refused.
    bool IsLoadOverLimit() const { return m_overLimit; }
    // True while Load reads a stored form.
    bool IsLoading() const { return m_loading; }
    // True while the constructor adds the default values a loaded document lacks.
    bool IsCompleting() const { return m_completing; }
    // While loading or completing: counts what one "Patterns" value adds (its new count
    // less its old). Past kGemvaneMaxPatternElements a load is refused at once, so a
    // hostile document costs no more than reading up to the bound; while completing
    // only the value is refused. False then. Load leaves the whole document's count.
    bool AddLoadPatternElements(int64_t delta);
    // Memory cap and script time shared by the trigger scripts of this document.
    KxLuaBudget& GetScriptBudget() { return m_scriptBudget; }
    int32_t GetId() const { return m_id; }
    KxContext* GetContext() const { return m_context; }

    // The document lock (re-entrant). Set the lock before the document plays.
    // Lock and Unlock each read the hook once; SetLock swaps it while holding
    // the lock it replaces, and a Lock that waited re-reads it, so a holder
    // always unlocks the lock it locked. Any thread.
    void Lock();
    void Unlock();
    void SetLock(IGemvaneDocumentLock* lock);
    // Lock for an edit's swap: a thread waiting for the lock (the render) goes
    // first, so that edits in a tight loop cannot keep it out.
    void LockForEdit();

    // ---- edits handed to the render
    // The render's step at the start of each block (audio thread, under the document
    // lock): swaps in every edit handed over since, in order, and from then on takes
    // the edits of other threads this way. No allocation, no wait.
    void TakeEdits();
    // True when a value set on the calling thread is handed to the render (one takes
    // this document's edits and it is not the calling thread).
    bool HandsEditsToRender() const;
    // Lists a value whose edit slot was empty, for the render to take (any thread, no lock).
    void HandOver(Gemvane_File_ParameterInstance* value);
    // True on the thread that takes the edits (the render).
    bool IsRenderThread() const;
    // Frees the records the render has taken, with what they replaced (any thread
    // but the render's).
    void FreeTakenEdits();
    // The next place in the order of this document's sets (any thread).
    uint64_t NextEditOrder() { return m_editOrder.fetch_add(1, std::memory_order_acq_rel) + 1; }
    // Held by a setter off the render while it hands an edit over: another
    // thread's edit under way meanwhile is reported and ends the program.
    class EditingThread
    {
    public:
        explicit EditingThread(Gemvane_File* document);
        ~EditingThread();
        EditingThread(const EditingThread&) = delete;
        EditingThread& operator=(const EditingThread&) = delete;

    private:
        Gemvane_File* m_document;
        bool m_entered = false;
    };
    // True while edits wait for the render.
    bool HasEditsWaiting() const { return m_handedOver.load(std::memory_order_acquire) != nullptr; }
    // Records taken by the render, to be freed off it.
    void RetireTaken(GemvaneValueEdit* edit);
    // A record replaced in its slot before a take emptied it: freed now, or once a
    // take that may be swapping it in has ended (off the render).
    void RetireReplaced(GemvaneValueEdit* edit);
    // Under the document lock, off the render: swaps in what waits, in order, for
    // a change of what plays (start, stop, an instance deleted).
    void SwapInHandedOver();
    // Under the document lock: as SwapInHandedOver, and values are set directly
    // again until a render takes edits (a stop, from any thread). Frees nothing: the
    // editing thread's next set frees what was taken.
    void SwapInEditsAndStopHandingOver();

    // ---- undo
    void SetUndoChangeListener(IGemvaneUndoManagerChangeListener* listener) { m_undoListener = listener; }
    IGemvaneUndoManagerChangeListener* GetUndoChangeListener() const { return m_undoListener; }
    KxUndoManager& GetUndoManager() { return m_undo; }
    // Reverts the current undo step (nothing when there is none); a step whose
    // revert fails empties the history.
    void Undo() { m_undo.Undo(); }
    // Applies the next step again, reporting the change (nothing when there is none).
    void Redo() { m_undo.Redo(); }
    // Mode 2 sets directly without an entry (true); otherwise an undoable edit named
    // "Set " + display name; false when its first run failed.
    bool SetParameterValueWithUndo(Gemvane_File_ParameterInstance* value, const char* text, int32_t mode);
    void SetEnvelopePointWithUndo(Gemvane_File_ParameterInstance* value, int32_t index, double level);
    void SetRuleElementWithUndo(Gemvane_File_ParameterInstance* value, int32_t index, double weight);

    // ---- lookups (null or -1 when nothing matches; none of them locks)
    TKxElementList<Gemvane_File_Object>& GetObjects() { return m_objects; }
    Gemvane_File_Object* GetObjectOfType(int32_t type);
    TKxElementList<Gemvane_File_ObjectInstance>* GetInstanceList(int32_t type);
    // Type name or label equal exactly ("Next Note Rule" and "Frequency Jump Rule").
    Gemvane_File_Object* FindObjectByName(const char* text);
    // Type name, respectively XML name, equal ignoring case; *type set only when found.
    Gemvane_File_Object* FindObjectByNameNoCase(const char* text, int32_t* type);
    Gemvane_File_Object* FindObjectByXmlNameNoCase(const char* text, int32_t* type);
    int32_t GetInstanceIndex(int32_t type, const char* name);
    bool ContainsInstance(int32_t type, Gemvane_File_ObjectInstance* instance);
    Gemvane_File_ObjectInstance* FindOrAddInstance(int32_t type, const char* name, bool create);
    void EnsureAllParameterValues();

    // ---- instances (each clears the undo history first, since entries point at values)
    bool RenameObjectInstance(Gemvane_File_ObjectInstance* instance, const char* name);
    void DeleteObjectInstance(Gemvane_File_ObjectInstance* instance);
    // Unlinks the instance from its object (if found) and deletes it.
    void RemoveInstance(Gemvane_File_ObjectInstance* instance);
    Gemvane_File_ObjectInstance* ClearUndoAndAddInstance(Gemvane_File_Object* object, const char* name,
                                                         Gemvane_File_ObjectInstance* after);

    // ---- live rules (the mixer's outside harmony and scale rules)
    void SetLiveHarmonyRule(bool on, const char* valueText);
    void SetLiveScaleRule(bool on, const char* valueText);
    bool IsLiveHarmonyRuleOn() const { return m_liveHarmonyOn; }
    bool IsLiveScaleRuleOn() const { return m_liveScaleOn; }
    // Blocks the live scale rule (and, for the voices, harmony gathering and strict-scale
    // rests) for good.
    void BlockLiveScaleRule() { m_liveScaleBlocked = true; }
    bool IsLiveScaleRuleBlocked() const { return m_liveScaleBlocked; }

    // ---- mixer cell settings (set through the composer node, read by the voices)
    void SetPublishOffset(int64_t ticks) { m_publishOffset = ticks; }
    int64_t GetPublishOffset() const { return m_publishOffset; }
    void SetHarmonizeWithOthers(bool on) { m_harmonizeWithOthers = on; }
    bool GetHarmonizeWithOthers() const { return m_harmonizeWithOthers; }
    void SetOthersHarmonizeWithMe(bool on) { m_othersHarmonizeWithMe = on; }
    bool GetOthersHarmonizeWithMe() const { return m_othersHarmonizeWithMe; }
    void SetPitchOffset(int32_t semitones) { m_pitchOffset = semitones; }
    int32_t GetPitchOffset() const { return m_pitchOffset; }
    void SetRootChoice(int32_t choice) { m_rootChoice = choice; }
    int32_t GetRootChoice() const { return m_rootChoice; }

    // ---- playing state (the playback hooks and the runtime use these)
    PlayingFile* GetPlayingFile() const { return m_playing; }
    void SetPlayingFile(PlayingFile* playing) { m_playing = playing; }
    bool IsPlaying() const { return m_playing != nullptr; }
    bool GetNoteFeedback() const { return m_noteFeedback; }
    void SetNoteFeedback(bool on) { m_noteFeedback = on; }
    int64_t GetPulsesPerBeat() const { return m_pulsesPerBeat; }
    void SetPulsesPerBeat(int64_t pulses) { m_pulsesPerBeat = pulses; }
    // The tempo a plug-in host imposes (bpm, fractions kept; 0 for none): the
    // piece then plays at it from its first note, whatever its own tempo and
    // range. Any thread; a playing composer takes it at its next tempo computation.
    void SetHostTempo(double beatsPerMinute) { m_hostTempo.store(beatsPerMinute > 0 ? beatsPerMinute : 0.0); }
    double GetHostTempo() const { return m_hostTempo.load(); }
    // Where a plug-in host is while it plays the document: `beats` since the
    // piece started, at `ms` of the piece's elapsed time, at `bpm`. The
    // composer node follows it (valid false: no position to follow). Its bar
    // lines sit at `barOrigin` + k x `barBeats` in the same beats (barBeats 0:
    // bars of the piece's meter); `epoch` changes where the host jumped, and
    // there the piece's bars land on the host's again. Under the document lock.
    struct HostClock
    {
        bool valid = false;
        double ms = 0;
        double beats = 0;
        double bpm = 0;
        int64_t epoch = 0;
        double barBeats = 0;
        double barOrigin = 0;
        // How far its reports wobble around where it is, in beats: a note
        // this little before its place after a jump was not yet passed.
        double wobbleBeats = 0;
    };
    void SetHostClock(const HostClock& clock) { m_hostClock = clock; }
    const HostClock& GetHostClock() const { return m_hostClock; }
    KxMidiEventList& GetMidiInputQueue() { return m_midiInput; }
    // Lines printed by trigger scripts while output capture is on (own mutex).
    TKxElementList<KxString>& GetScriptOutput() { return m_scriptOutput; }
    // The record flag; callback and data are kept only while it is on.
    void SetMidiRecording(bool on, GemvaneRecordingCallback callback, void* data);
    bool IsMidiRecording() const { return m_recordMidi; }
    GemvaneRecordingCallback GetRecordingCallback() const { return m_recordCallback; }
    void* GetRecordingData() const { return m_recordData; }

    // ---- tab-text line buffer (starts at 2 bytes, only grows; length -1 after the last line)
    char* GetLineBuffer() const { return m_lineBuffer; }
    int32_t GetLineBufferSize() const { return m_lineBufferSize; }
    // Grows the buffer to at least bytes; false (buffer kept) when memory runs out.
    bool GrowLineBuffer(int32_t bytes);
    int32_t GetLineLength() const { return m_lineLength; }
    void SetLineLength(int32_t length) { m_lineLength = length; }

    // ---- defined with the stored forms
    bool WriteText(KxStream* stream, bool json = false);
    char* WriteCompactJsonToBuffer(int32_t* length);
    bool WriteShareText(KxStream* stream);
    char* GetShareText(int32_t* length);
    bool GetShareTextString(KxString* text);
    int32_t LoadXml(const char* bytes, int32_t length);
    int32_t LoadTabText(const char* bytes, int32_t length);
    const char* ReadNextLine(const char* position);
    bool CopyObjectInstanceToClipboard(Gemvane_File_ObjectInstance* instance, KxString* target);
    bool CopyParameterToClipboard(Gemvane_File_ParameterInstance* value, KxString* target);
    bool ReadClipboard(KxString* name, int32_t* kind, int32_t* type, int32_t* id);
    Gemvane_File_ObjectInstance* PasteObjectInstance(const char* text, Gemvane_File_ObjectInstance* after);
    bool PasteParameterText(Gemvane_File_ParameterInstance* value, const char* text);

    // ---- defined with the playback hooks and the runtime
    void StartPlaying(bool noteFeedback);
    void StopPlaying(KxMidiEventList* events);
    bool QueueMidiInput(const uint8_t* bytes, int32_t length);
    void DispatchMidiMessage(int32_t kind, const uint8_t* bytes);
    void DispatchMidiInNote(bool on, int32_t channel, int32_t pitch, int32_t velocity);
    void AdvancePlaying(int64_t barStart, int64_t blockStart, int64_t blockEnd, KxMidiEventList* events,
                        bool rewindAllowed, bool listening);
    void ComputeTiming();
    // The per-block step (audio thread, caller holds the document lock): routes the
    // host's MIDI input, advances the composer over [blockStart, blockEnd) and hands
    // every event due by blockEnd to output (position: time in pulses when width is
    // 0, else scaled into 0..width-1), the recording and the note tables.
    void RenderBlock(int64_t barStart, int64_t blockStart, int64_t blockEnd, GemvaneMidiOutputFunction output,
                     void* outputArg, KxMidiEventList* events, int32_t width,
                     TKxElementList<NoteEventFeedback>* feedback, bool rewindAllowed, bool routeInput,
                     const kx_midi_event* hostInput, bool listening);
    int32_t GetFirstUsedChannel();
    KxTempoSync* GetTempoSync();

private:
    // Removes every instance a failed load read, and the undo steps.
    void ClearLoadedContent();
    void SetLiveRule(int32_t ruleType, int32_t ruleParameter, int32_t voiceParameter, bool on,
                     bool& flag, const char* valueText);

    KxContext* m_context;  // not owned
    int32_t m_id;
    KxString m_loadMessage;
    bool m_loading = false;
    bool m_completing = false;
    bool m_overLimit = false;
    int64_t m_loadPatternElements = 0;
    KxLuaBudget m_scriptBudget{kGemvaneScriptMemoryPerDocument,
                               int64_t{kGemvaneScriptTimeCreditMs} * 1000000, kGemvaneScriptTimeShare};
    KxUndoManager m_undo;
    IGemvaneUndoManagerChangeListener* m_undoListener = nullptr;
    int32_t m_loadResult = 0;
    char* m_lineBuffer = nullptr;
    int32_t m_lineBufferSize = 0;
    int32_t m_lineLength = 0;
    KxMidiEventList m_midiInput;
    int64_t m_pulsesPerBeat = 960;
    std::atomic<double> m_hostTempo{0.0};
    HostClock m_hostClock;
    PlayingFile* m_playing = nullptr;
    TKxElementList<Gemvane_File_Object> m_objects;
    bool m_noteFeedback = false;
    TKxElementList<KxString> m_scriptOutput;
    int64_t m_publishOffset = 0;
    bool m_harmonizeWithOthers = true;
    bool m_othersHarmonizeWithMe = true;
    int32_t m_pitchOffset = 0;
    int32_t m_rootChoice = 0;
    bool m_liveScaleBlocked = false;
    bool m_liveScaleOn = false;
    bool m_liveHarmonyOn = false;
    bool m_recordMidi = false;
    GemvaneRecordingCallback m_recordCallback = nullptr;
    void* m_recordData = nullptr;
    // Until the sound-system lock is supplied, a re-entrant mutex of the document's own.
    std::atomic<IGemvaneDocumentLock*> m_lockHook{nullptr};
    // Values with an edit handed to the render, newest first, and the records it took,
    // to be freed; the thread that takes them (none until a render takes them, again
    // none after a stop).
    std::atomic<Gemvane_File_ParameterInstance*> m_handedOver{nullptr};
    std::atomic<GemvaneValueEdit*> m_taken{nullptr};
    std::atomic<std::thread::id> m_renderThread{};
    std::atomic<std::thread::id> m_editThread{};
    std::atomic<uint64_t> m_editOrder{0};
    std::atomic<uint64_t> m_takesBegun{0};
    std::atomic<uint64_t> m_takesDone{0};
    KxWaitedMutex m_standInLock;
};

// Hosted-document setters (the mixer through the composer node).
// Piece "Tempo" = tempo as decimal text and "Tempo Range" = "0".
void GemvaneDocSetTwoParams(Gemvane_File* document, int32_t tempo);
// Piece "Piece Roots" = roots, and every voice root that is not exactly "?".
void GemvaneDocSetParamAll(Gemvane_File* document, const char* roots);
