#include "composer/document/Gemvane_File.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "composer/core/ZnGlobals.h"
#include "composer/document/GemvaneDocPiece.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/document/GemvaneRuntimeLink.h"
#include "composer/document/GemvaneUndoActions.h"
#include "composer/document/GemvaneValueEdit.h"

const char kGemvaneLiveRuleName[] = {'F', 'R', 1, 0};

Gemvane_File::Gemvane_File(KxContext* context, const char* bytes, int32_t length)
    : m_context(context), m_id(ZnNextEventId())
{
    m_lineBuffer = static_cast<char*>(KxMalloc(2));
    if (m_lineBuffer)
    {
        m_lineBuffer[0] = 0;
        m_lineBufferSize = 2;
    }
    for (const ZnObjectTypeRow* row = ZnObjectTypeTable(); row->name; ++row)
    {
        auto* object = new Gemvane_File_Object(this, row);
        if (m_objects.Insert(object) != 0)
            delete object;
    }
    m_loadResult = Load(bytes, length);
    // A document is always complete: every object has an instance, every parameter a value.
    // The default values are counted against the pattern bound one by one as they are
    // added (from the count Load leaves), not by a walk of the whole document for each.
    m_completing = true;
    TKxElementListIterator<Gemvane_File_Object> it(m_objects);
    while (Gemvane_File_Object* object = it.Next())
    {
        // Inserted directly: completing a document is not content, no limit applies.
        if (object->GetInstances().Count() == 0)
        {
            auto* instance = new Gemvane_File_ObjectInstance(object, "Default");
            if (object->GetInstances().Insert(instance) != 0)
                delete instance;
        }
    }
    EnsureAllParameterValues();
    m_completing = false;
}

namespace {

void DeleteEditChain(GemvaneValueEdit* edit)
{
    while (edit)
    {
        GemvaneValueEdit* next = edit->next;
        delete edit;
        edit = next;
    }
}

} // namespace

Gemvane_File::~Gemvane_File()
{
    if (m_playing)
    {
        GemvaneRuntimeDeletePlayingFile(m_playing);
        m_playing = nullptr;
    }
    // Nothing renders it any more: edits never taken go with their texts.
    for (Gemvane_File_ParameterInstance* value = m_handedOver.exchange(nullptr); value;)
    {
        Gemvane_File_ParameterInstance* next = value->m_nextHandedOver;
        GemvaneValueEdit* edit = value->HandedOver();
        value->EmptySlot(edit);
        delete edit;
        value = next;
    }
    DeleteEditChain(m_taken.exchange(nullptr));
    KxFree(m_lineBuffer);
    m_lineBuffer = nullptr;
    // In this order, while the lock and the undo manager still exist.
    m_scriptOutput.Clear();
    m_objects.Clear();
}

void Gemvane_File::RefuseOverLimit(const char* message)
{
    if (!m_loading || m_overLimit)
        return;
    m_overLimit = true;
    m_loadMessage.Assign(message);
}

bool Gemvane_File::AddLoadPatternElements(int64_t delta)
{
    m_loadPatternElements += delta;
    if (m_loadPatternElements <= kGemvaneMaxPatternElements)
        return true;
    if (!m_loading)
    {
        // Completing: only this value is refused, as an edit's would be.
        m_loadPatternElements -= delta;
        return false;
    }
    char message[128];
    std::snprintf(message, sizeof message,
                  "the document's patterns make more sub-patterns and notes than it may hold (%lld)",
                  static_cast<long long>(kGemvaneMaxPatternElements));
    RefuseOverLimit(message);
    return false;
}

void Gemvane_File::Lock()
{
    for (;;)
    {
        IGemvaneDocumentLock* hook = m_lockHook.load(std::memory_order_acquire);
        if (hook)
            hook->Lock();
        else
            m_standInLock.Lock();
        // Swapped while this thread waited: the lock now guarding is another.
        if (m_lockHook.load(std::memory_order_acquire) == hook)
            return;
        if (hook)
            hook->Unlock();
        else
            m_standInLock.Unlock();
    }
}

void Gemvane_File::Unlock()
{
    IGemvaneDocumentLock* hook = m_lockHook.load(std::memory_order_acquire);
    if (hook)
        hook->Unlock();
    else
        m_standInLock.Unlock();
}

void Gemvane_File::LockForEdit()
{
    // An edit holds the lock only for a swap, but the lock is not fair: an editing
    // thread taking it again at once could keep a woken render out swap after swap.
    const auto othersWaiting = [this] {
        IGemvaneDocumentLock* hook = m_lockHook.load(std::memory_order_acquire);
        return hook ? hook->OthersWaiting() : m_standInLock.OthersWaiting();
    };
    if (othersWaiting())
    {
        // Bounded: a waiter that is not scheduled soon gets its turn after one more swap.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (othersWaiting() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    Lock();
}

bool Gemvane_File::HandsEditsToRender() const
{
    const std::thread::id render = m_renderThread.load(std::memory_order_acquire);
    return render != std::thread::id() && render != std::this_thread::get_id();
}

bool Gemvane_File::IsRenderThread() const
{
    return m_renderThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void Gemvane_File::HandOver(Gemvane_File_ParameterInstance* value)
{
    Gemvane_File_ParameterInstance* head = m_handedOver.load(std::memory_order_relaxed);
    do
        value->m_nextHandedOver = head;
    while (!m_handedOver.compare_exchange_weak(head, value, std::memory_order_release, std::memory_order_relaxed));
}

void Gemvane_File::TakeEdits()
{
    if (m_renderThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
        m_renderThread.store(std::this_thread::get_id(), std::memory_order_release);
    SwapInHandedOver();
}

void Gemvane_File::SwapInHandedOver()
{
    if (!m_handedOver.load(std::memory_order_acquire))
        return;
    m_takesBegun.fetch_add(1, std::memory_order_seq_cst);
    Gemvane_File_ParameterInstance* newestFirst = m_handedOver.exchange(nullptr, std::memory_order_acquire);
    // In the order the values were first edited.
    Gemvane_File_ParameterInstance* oldestFirst = nullptr;
    while (newestFirst)
    {
        Gemvane_File_ParameterInstance* next = newestFirst->m_nextHandedOver;
        newestFirst->m_nextHandedOver = oldestFirst;
        oldestFirst = newestFirst;
        newestFirst = next;
    }
    while (oldestFirst)
    {
        // The link is read before the slot is emptied: from then on an edit may list
        // the value again.
        Gemvane_File_ParameterInstance* value = oldestFirst;
        oldestFirst = value->m_nextHandedOver;
        GemvaneValueEdit* edit = value->HandedOver();
        if (!edit)
            continue;
        // Swapped in while the slot still holds it: until the slot is empty the value
        // reads as the record, never as what is being written. One older than the
        // value's last set (a script's in the render) is only let go.
        value->TakeEdit(edit);
        if (value->EmptySlot(edit))
            RetireTaken(edit);
        else
            HandOver(value);  // replaced meanwhile (its editor frees it): the newer goes in next
    }
    m_takesDone.fetch_add(1, std::memory_order_seq_cst);
}

void Gemvane_File::RetireTaken(GemvaneValueEdit* edit)
{
    GemvaneValueEdit* head = m_taken.load(std::memory_order_relaxed);
    do
        edit->next = head;
    while (!m_taken.compare_exchange_weak(head, edit, std::memory_order_release, std::memory_order_relaxed));
}

void Gemvane_File::RetireReplaced(GemvaneValueEdit* edit)
{
    // A take that read it from the slot began before this and may not have ended.
    edit->freeAfter = m_takesBegun.load(std::memory_order_seq_cst);
    if (m_takesDone.load(std::memory_order_seq_cst) >= edit->freeAfter)
        delete edit;
    else
        RetireTaken(edit);
}

void Gemvane_File::FreeTakenEdits()
{
    GemvaneValueEdit* edit = m_taken.exchange(nullptr, std::memory_order_acquire);
    const uint64_t done = m_takesDone.load(std::memory_order_seq_cst);
    while (edit)
    {
        GemvaneValueEdit* next = edit->next;
        if (edit->freeAfter > done)
            RetireTaken(edit);
        else
            delete edit;
        edit = next;
    }
}

void Gemvane_File::SwapInEditsAndStopHandingOver()
{
    // Under the lock: the render takes none meanwhile. What was taken is freed by
    // the editing thread's next set, never here: a stop may come from another
    // thread while the editing thread reads a record or a text it replaced.
    SwapInHandedOver();
    m_renderThread.store(std::thread::id(), std::memory_order_release);
}

Gemvane_File::EditingThread::EditingThread(Gemvane_File* document) : m_document(document)
{
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id editing{};
    m_entered = document->m_editThread.compare_exchange_strong(editing, self, std::memory_order_acq_rel);
    if (m_entered || editing == self)
        return;
    // It would free a record the other thread may be reading.
    std::fprintf(stderr, "Gemvane_File: two threads edit a playing document at once\n");
    std::abort();
}

Gemvane_File::EditingThread::~EditingThread()
{
    if (m_entered)
        m_document->m_editThread.store(std::thread::id(), std::memory_order_release);
}

void Gemvane_File::SetLock(IGemvaneDocumentLock* lock)
{
    // Held across the swap: no other thread is between Lock and Unlock.
    Lock();
    IGemvaneDocumentLock* held = m_lockHook.exchange(lock, std::memory_order_acq_rel);
    if (held)
        held->Unlock();
    else
        m_standInLock.Unlock();
}

bool Gemvane_File::SetParameterValueWithUndo(Gemvane_File_ParameterInstance* value, const char* text, int32_t mode)
{
    if (!value)
        return false;
    if (mode == kGemvaneSetValueNoUndo)
        return value->SetValue(text, mode);
    KxString name("Set ");
    name.Append(value->GetDisplayName());
    return m_undo.Perform(new GemvaneUndoParameterInstanceSetValue(value, text, mode), name.GetText());
}

void Gemvane_File::SetEnvelopePointWithUndo(Gemvane_File_ParameterInstance* value, int32_t index, double level)
{
    if (!value)
        return;
    KxString name("Set ");
    name.Append(value->GetDisplayName());
    m_undo.Perform(new GemvaneUndoParameterInstanceSetEnvelopeValueAtIndex(value, index, level), name.GetText());
}

void Gemvane_File::SetRuleElementWithUndo(Gemvane_File_ParameterInstance* value, int32_t index, double weight)
{
    if (!value)
        return;
    KxString name("Set ");
    name.Append(value->GetDisplayName());
    m_undo.Perform(new GemvaneUndoParameterInstanceSetRuleElementValueAtIndex(value, index, weight),
                   name.GetText());
}

Gemvane_File_Object* Gemvane_File::GetObjectOfType(int32_t type)
{
    TKxElementListIterator<Gemvane_File_Object> it(m_objects);
    while (Gemvane_File_Object* object = it.Next())
    {
        if (object->GetType() == type)
            return object;
    }
    return nullptr;
}

TKxElementList<Gemvane_File_ObjectInstance>* Gemvane_File::GetInstanceList(int32_t type)
{
    Gemvane_File_Object* object = GetObjectOfType(type);
    return object ? &object->GetInstances() : nullptr;
}

Gemvane_File_Object* Gemvane_File::FindObjectByName(const char* text)
{
    if (!text)
        return nullptr;
    TKxElementListIterator<Gemvane_File_Object> it(m_objects);
    while (Gemvane_File_Object* object = it.Next())
    {
        const ZnObjectTypeRow* row = object->GetTypeRow();
        if (strcmp(row->name, text) == 0 || strcmp(row->label, text) == 0)
            return object;
    }
    return nullptr;
}

Gemvane_File_Object* Gemvane_File::FindObjectByNameNoCase(const char* text, int32_t* type)
{
    if (!text)
        return nullptr;
    TKxElementListIterator<Gemvane_File_Object> it(m_objects);
    while (Gemvane_File_Object* object = it.Next())
    {
        if (KxStrICmp(object->GetTypeRow()->name, text) == 0)
        {
            if (type)
                *type = object->GetType();
            return object;
        }
    }
    return nullptr;
}

Gemvane_File_Object* Gemvane_File::FindObjectByXmlNameNoCase(const char* text, int32_t* type)
{
    if (!text)
        return nullptr;
    TKxElementListIterator<Gemvane_File_Object> it(m_objects);
    while (Gemvane_File_Object* object = it.Next())
    {
        if (KxStrICmp(object->GetTypeRow()->xmlName, text) == 0)
        {
            if (type)
                *type = object->GetType();
            return object;
        }
    }
    return nullptr;
}

int32_t Gemvane_File::GetInstanceIndex(int32_t type, const char* name)
{
    Gemvane_File_Object* object = GetObjectOfType(type);
    return object ? object->GetInstanceIndex(name) : -1;
}

bool Gemvane_File::ContainsInstance(int32_t type, Gemvane_File_ObjectInstance* instance)
{
    Gemvane_File_Object* object = GetObjectOfType(type);
    if (!object || !instance)
        return false;
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
    while (Gemvane_File_ObjectInstance* candidate = it.Next())
    {
        if (candidate == instance)
            return true;
    }
    return false;
}

Gemvane_File_ObjectInstance* Gemvane_File::FindOrAddInstance(int32_t type, const char* name, bool create)
{
    Gemvane_File_Object* object = GetObjectOfType(type);
    return object ? object->FindOrAddInstance(name, create) : nullptr;
}

void Gemvane_File::EnsureAllParameterValues()
{
    TKxElementListIterator<Gemvane_File_Object> it(m_objects);
    while (Gemvane_File_Object* object = it.Next())
        object->EnsureParameterValues();
}

bool Gemvane_File::RenameObjectInstance(Gemvane_File_ObjectInstance* instance, const char* name)
{
    m_undo.Clear();
    return instance ? instance->SetName(name, 1) : false;
}

void Gemvane_File::DeleteObjectInstance(Gemvane_File_ObjectInstance* instance)
{
    m_undo.Clear();
    RemoveInstance(instance);
}

void Gemvane_File::RemoveInstance(Gemvane_File_ObjectInstance* instance)
{
    if (!instance)
        return;
    // Only an instance of this document is deleted: one held elsewhere would dangle.
    Gemvane_File_Object* object = GetObjectOfType(instance->GetType());
    if (object && object->GetInstances().Remove(instance))
        delete instance;
}

Gemvane_File_ObjectInstance* Gemvane_File::ClearUndoAndAddInstance(Gemvane_File_Object* object, const char* name,
                                                                   Gemvane_File_ObjectInstance* after)
{
    m_undo.Clear();
    return object ? object->AddInstance(name, true, true, after) : nullptr;
}

void Gemvane_File::SetLiveRule(int32_t ruleType, int32_t ruleParameter, int32_t voiceParameter, bool on,
                               bool& flag, const char* valueText)
{
    if (on)
    {
        Gemvane_File_ObjectInstance* rule = FindOrAddInstance(ruleType, kGemvaneLiveRuleName, true);
        if (Gemvane_File_ParameterInstance* value = rule ? rule->GetParameterInstanceById(ruleParameter) : nullptr)
            value->SetValue(valueText);
    }
    if (on == flag)
        return;
    flag = on;
    // Setting each voice's rule link again makes a playing voice re-apply it.
    TKxElementList<Gemvane_File_ObjectInstance>* voices = GetInstanceList(kZnObjectVoice);
    if (!voices)
        return;
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(*voices);
    while (Gemvane_File_ObjectInstance* voice = it.Next())
    {
        if (Gemvane_File_ParameterInstance* value = voice->GetParameterInstanceById(voiceParameter))
        {
            KxString copy(value->GetValueText());
            value->SetValue(copy.GetText());
        }
    }
}

void Gemvane_File::SetLiveHarmonyRule(bool on, const char* valueText)
{
    SetLiveRule(kZnObjectHarmonyRule, 5, 62, on, m_liveHarmonyOn, valueText);
}

void Gemvane_File::SetLiveScaleRule(bool on, const char* valueText)
{
    if (m_liveScaleBlocked)
        on = false;
    SetLiveRule(kZnObjectScaleRule, 7, 64, on, m_liveScaleOn, valueText);
}

void Gemvane_File::SetMidiRecording(bool on, GemvaneRecordingCallback callback, void* data)
{
    m_recordMidi = on;
    m_recordCallback = on ? callback : nullptr;
    m_recordData = on ? data : nullptr;
}

bool Gemvane_File::GrowLineBuffer(int32_t bytes)
{
    if (bytes <= m_lineBufferSize)
        return true;
    char* grown = static_cast<char*>(KxRealloc(m_lineBuffer, static_cast<uint64_t>(m_lineBufferSize),
                                               static_cast<uint64_t>(bytes)));
    if (!grown)
        return false;
    m_lineBuffer = grown;
    m_lineBufferSize = bytes;
    return true;
}

void GemvaneDocSetPieceParam(Gemvane_File* document, int32_t id, const char* text)
{
    Gemvane_File_Object* pieces = document ? document->GetObjectOfType(kZnObjectPiece) : nullptr;
    Gemvane_File_ObjectInstance* piece = pieces ? pieces->GetInstance(1) : nullptr;
    if (Gemvane_File_ParameterInstance* value = piece ? piece->GetParameterInstanceById(id) : nullptr)
        value->SetValue(text);
}

void GemvaneDocRefreshPiece(Gemvane_File* document)
{
    if (document)
        document->ComputeTiming();
}

void GemvaneDocSetTwoParams(Gemvane_File* document, int32_t tempo)
{
    char text[16];
    snprintf(text, sizeof text, "%d", tempo);
    GemvaneDocSetPieceParam(document, 10, text);
    GemvaneDocSetPieceParam(document, 11, "0");
}

void GemvaneDocSetParamAll(Gemvane_File* document, const char* roots)
{
    if (!document)
        return;
    Gemvane_File_Object* pieces = document->GetObjectOfType(kZnObjectPiece);
    Gemvane_File_ObjectInstance* piece = pieces ? pieces->GetInstance(1) : nullptr;
    if (Gemvane_File_ParameterInstance* value = piece ? piece->GetParameterInstanceById(19) : nullptr)
        value->SetValue(roots);
    TKxElementList<Gemvane_File_ObjectInstance>* voices = document->GetInstanceList(kZnObjectVoice);
    if (!voices)
        return;
    // Voices whose root is "?" keep following the piece.
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(*voices);
    while (Gemvane_File_ObjectInstance* voice = it.Next())
    {
        Gemvane_File_ParameterInstance* value = voice->GetParameterInstanceById(303);
        if (value && strcmp(value->GetValueText(), "?") != 0)
            value->SetValue(roots);
    }
}
