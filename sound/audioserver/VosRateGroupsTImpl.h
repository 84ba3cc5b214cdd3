/*
 * Keeps one group per client rate in the device's list and deletes a group when its last buffer
 * leaves. A buffer's group pointer and the group's buffer list are changed together, and the
 * failure path relies on that to tell whether a buffer had joined. Without a device there are no
 * groups to work on.
 */
#pragma once
// Member bodies of VosRateGroupsT.h. Included only by each side's server
// file, which instantiates the template for its family.
#include <new>

#include "sound/audioserver/VosAudioServerT.h"
#include "sound/audioserver/VosRateGroupsT.h"

template <class Family>
typename Family::Group* VosRateGroupsT<Family>::FindOrCreate(int32_t rate, int32_t* result)
{
    auto* device = m_server->GetDevice();
    if (!device)
    {
        *result = -999;
        return nullptr;
    }
    // Buffers of equal rate share a group: a second buffer at 22050 gets the group the first one
    // made.
    for (Group* group : SListItems<Group>(device->Groups()))
        if (group->GetRate() == rate)
            return group;
    Group* group = new (std::nothrow) Group(device, rate);
    if (!group)
    {
        *result = -998;
        return nullptr;
    }
    // A group that failed its set-up keeps its own result; one that is sound but cannot be listed
    // counts as out of memory.
    if (group->GetResult() != 0 || !device->Groups().Insert(group))
    {
        *result = group->GetResult() != 0 ? group->GetResult() : -998;
        delete group;
        return nullptr;
    }
    return group;
}

template <class Family>
void VosRateGroupsT<Family>::AddBuffer(Group* group, CBuffer* buffer)
{
    if (!group || group->Buffers().Contains(buffer))
        return;
    // The pointer is set only once the list holds the buffer, so a non-null group means the buffer
    // is really in it.
    if (group->Buffers().Insert(buffer))
        buffer->SetGroup(group);
}

template <class Family>
void VosRateGroupsT<Family>::RemoveBuffer(CBuffer* buffer)
{
    Group* group = buffer->GetGroup();
    // Cleared first, because LeaveGroup may delete the group.
    buffer->SetGroup(nullptr);
    LeaveGroup(group, buffer);
}

template <class Family>
void VosRateGroupsT<Family>::LeaveGroup(Group* group, const void* entry)
{
    auto* device = m_server->GetDevice();
    if (!device || !group)
        return;
    group->Buffers().Remove(entry);
    if (group->Buffers().Count() == 0)
    {
        device->Groups().Remove(group);
        delete group;
    }
}

template <class Family>
void VosRateGroupsT<Family>::DropUnmade(Group* group, CBuffer* buffer)
{
    if (buffer && buffer->GetGroup())
    {
        delete buffer;  // leaves its group, which goes when it empties
        return;
    }
    // This buffer is null or never joined, so its destructor cannot have removed the group; an
    // empty group is taken out here.
    delete buffer;
    auto* device = m_server->GetDevice();
    if (device && group->Buffers().Count() == 0 && device->Groups().Remove(group))
        delete group;
}

template <class Family>
void VosRateGroupsT<Family>::DeleteAll()
{
    auto* device = m_server->GetDevice();
    if (!device)
        return;
    while (SListElement* e = device->Groups().Head())
    {
        auto* group = static_cast<Group*>(e->payload);
        device->Groups().Remove(group);
        // The buffers outlive their group here, so their pointers are cleared to keep them from
        // reaching a deleted group later.
        for (CBuffer* b : SListItems<CBuffer>(group->Buffers()))
            b->SetGroup(nullptr);
        delete group;
    }
}
