/*
 * Keeps the instances of one object type in a document: finds them, picks unique names for new
 * ones and adds them within the limits. AddInstance is the centre: it checks for room, cuts the
 * name, gets a free one from IsInstanceNameFree and MakeUniqueName, links the instance and, when
 * asked for defaults in a playing document, creates its runtime object. While the document loads,
 * name checks use a hash set instead of walking the list, until ForgetLoadNames drops the set.
 */
#include "composer/document/Gemvane_File.h"

#include <cstdio>
#include <cstring>

#include "base/KxStr.h"
#include "composer/document/GemvaneRuntimeLink.h"

Gemvane_File_Object::Gemvane_File_Object(Gemvane_File* document, const ZnObjectTypeRow* typeRow)
    : m_typeRow(typeRow), m_document(document)
{
}

Gemvane_File_Object::~Gemvane_File_Object() = default;

Gemvane_File_ObjectInstance* Gemvane_File_Object::GetInstance(int32_t n)
{
    // Callers count from 1, unlike GetInstanceIndex, so n = 1 gives list element 0.
    return KxElementListGetAt(m_instances, n - 1);
}

Gemvane_File_ObjectInstance* Gemvane_File_Object::FindInstance(const char* name)
{
    if (!name)
        return nullptr;
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(m_instances);
    while (Gemvane_File_ObjectInstance* instance = it.Next())
    {
        if (KxStrICmp(instance->GetName(), name) == 0)
            return instance;
    }
    return nullptr;
}

int32_t Gemvane_File_Object::GetInstanceIndex(const char* name)
{
    if (!name)
        return -1;
    int32_t index = 0;
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(m_instances);
    while (Gemvane_File_ObjectInstance* instance = it.Next())
    {
        // The match is exact: "Voice" and "voice" are two names here, though FindInstance ignores
        // case.
        if (strcmp(instance->GetName(), name) == 0)
            return index;
        ++index;
    }
    return -1;
}

bool Gemvane_File_Object::IsInstanceNameFree(const char* name)
{
    if (!m_document->IsLoading())
        return GetInstanceIndex(name) < 0;
    if (!name)
        return true;
    // The first check of a load copies the names already listed; AddInstance then adds each new
    // one, so later checks cost one lookup.
    if (!m_loadNamesKept)
    {
        m_loadNamesKept = true;
        TKxElementListIterator<Gemvane_File_ObjectInstance> it(m_instances);
        while (Gemvane_File_ObjectInstance* instance = it.Next())
            m_loadNames.emplace(instance->GetName());
    }
    return m_loadNames.count(name) == 0;
}

void Gemvane_File_Object::ForgetLoadNames()
{
    // Swapping with an empty set gives the memory back, which clear() need not do. The flag must
    // fall too, or the next check in a load would find an empty set and call every name free.
    std::unordered_set<std::string>().swap(m_loadNames);
    m_loadNamesKept = false;
}

void Gemvane_File_Object::MakeUniqueName(KxString& name)
{
    const char* base = name.GetText();
    const size_t baseLength = strlen(base);
    int32_t taken = 0;
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(m_instances);
    while (Gemvane_File_ObjectInstance* instance = it.Next())
    {
        // The prefix count is only a starting guess: with "Voice" and "Voice 3" listed, taken is
        // 2, "Voice 3" is refused and "Voice 4" is used.
        if (strncmp(instance->GetName(), base, baseLength) == 0)
            ++taken;
    }
    // Each refused candidate is some instance's name, so this ends within count + 1 tries.
    KxString candidate;
    for (int64_t k = int64_t{taken} + 1;; ++k)
    {
        char suffix[24];
        snprintf(suffix, sizeof suffix, " %lld", static_cast<long long>(k));
        // The base gives way to the suffix, so the number is never cut off: " 12" leaves the base
        // three bytes below the limit.
        const int32_t room = kGemvaneMaxNameLength - static_cast<int32_t>(strlen(suffix));
        candidate.Assign(base, GemvaneCutNameLength(base, room));
        candidate.Append(suffix);
        if (IsInstanceNameFree(candidate.GetText()))
            break;
    }
    name = candidate;
}

bool Gemvane_File_Object::HasRoomForInstance()
{
    if (m_document->IsLoadOverLimit())
        return false;
    char message[160];
    // This runs before the new instance is linked, so a count equal to the limit already means
    // full.
    if (m_instances.Count() >= kGemvaneMaxInstancesPerType)
    {
        snprintf(message, sizeof message, "the document has more %s instances than it may hold (%d)",
                 m_typeRow->name, static_cast<int>(kGemvaneMaxInstancesPerType));
        m_document->RefuseOverLimit(message);
        return false;
    }
    // Types can each be under their own limit and still be too many together, so the sum is
    // checked as well.
    int32_t total = 0;
    TKxElementListIterator<Gemvane_File_Object> it(m_document->GetObjects());
    while (Gemvane_File_Object* object = it.Next())
        total += object->GetInstances().Count();
    if (total >= kGemvaneMaxInstancesTotal)
    {
        snprintf(message, sizeof message, "the document has more instances than it may hold (%d)",
                 static_cast<int>(kGemvaneMaxInstancesTotal));
        m_document->RefuseOverLimit(message);
        return false;
    }
    return true;
}

Gemvane_File_ObjectInstance* Gemvane_File_Object::AddInstance(const char* name, bool makeUnique, bool withDefaults,
                                                              Gemvane_File_ObjectInstance* after)
{
    if (!name)
        name = "";
    // The hidden live rules are the document's own, not content: no limit applies.
    if (strcmp(name, kGemvaneLiveRuleName) != 0 && !HasRoomForInstance())
        return nullptr;
    // Cut before the name check, so the check sees the text to be stored. Two long names that
    // differ only past the cut then clash, and the second gets a number.
    KxString unique(name, GemvaneCutNameLength(name, kGemvaneMaxNameLength));
    // With makeUnique even a free name gets a number: "Voice" in an empty list becomes "Voice 1".
    if (makeUnique || !IsInstanceNameFree(unique.GetText()))
        MakeUniqueName(unique);
    auto* instance = new Gemvane_File_ObjectInstance(this, unique.GetText());
    // A playing document's lists are read by the render's scripts: linked under the lock.
    const bool playing = m_document->IsPlaying();
    if (playing)
        m_document->Lock();
    const int32_t inserted = m_instances.Insert(instance, after);
    if (playing)
        m_document->Unlock();
    if (inserted != 0)
    {
        delete instance;
        return nullptr;
    }
    // The name is read back from the instance because its constructor replaces the given one for
    // file and piece types.
    if (m_loadNamesKept)
        m_loadNames.emplace(instance->GetName());
    if (withDefaults)
    {
        // Values must exist before the runtime object is created, since that object points into
        // them.
        instance->EnsureParameterValues();
        if (PlayingFile* playing = m_document->GetPlayingFile())
            GemvaneRuntimeCreateObject(playing, instance);
    }
    return instance;
}

Gemvane_File_ObjectInstance* Gemvane_File_Object::FindOrAddInstance(const char* name, bool create)
{
    int32_t index = GetInstanceIndex(name);
    if (index >= 0)
        return KxElementListGetAt(m_instances, index);
    return create ? AddInstance(name, false, true, nullptr) : nullptr;
}

void Gemvane_File_Object::EnsureParameterValues()
{
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(m_instances);
    while (Gemvane_File_ObjectInstance* instance = it.Next())
        instance->EnsureParameterValues();
}
