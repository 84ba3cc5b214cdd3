/*
 * Mounts the built-in archives by group into a context's file system and remembers in the context
 * itself which groups were done. Each mounting function claims its flag before it mounts, so a
 * repeated call returns at once, and the query functions look up those same flags. A null context
 * mounts nothing and answers false.
 */
#include "resources/GemvaneMountArchives.h"

#include <cstdint>

#include "base/KxContext.h"
#include "resources/GemvaneArchiveGroups.h"
#include "resources/GemvaneBuiltInArchives.h"

namespace
{
// The once-per-context flags are named blocks of the context: they go with it.
const char kSkinFlag[] = "gemvane.mounted.skin";
const char kDataFlag[] = "gemvane.mounted.data";
const char kPaksFlag[] = "gemvane.mounted.paks";

// True only for the first call with a flag on a context. The block is empty because only its
// presence is tested.
bool TestAndSet(KxContext* context, const char* flag)
{
    if (context->FindNda(flag))
        return false;
    context->AddNda(flag, nullptr, 0);
    return true;
}

void MountGroup(KxContext* context, GemvaneArchiveGroup group)
{
    // Walks the list in its own order, which keeps the lookup precedence within the group.
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i)
    {
        if (GemvaneGetBuiltInArchiveGroup(i) != group)
            continue;
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        context->GetFileSystem()->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
    }
}
}  // namespace

void mountSkinArchive(KxContext* context)
{
    if (!context || !TestAndSet(context, kSkinFlag))
        return;
    MountGroup(context, GemvaneArchiveGroup::Skin);
}

void mountBuiltInArchives(KxContext* context)
{
    if (!context || !TestAndSet(context, kDataFlag))
        return;
    MountGroup(context, GemvaneArchiveGroup::Data);
    // The result is not needed, since the data flag already guards this path.
    TestAndSet(context, kPaksFlag);
    MountGroup(context, GemvaneArchiveGroup::Paks);
}

bool IsSkinArchiveMounted(const KxContext* context)
{
    return context && const_cast<KxContext*>(context)->FindNda(kSkinFlag);
}

bool AreDataArchivesMounted(const KxContext* context)
{
    return context && const_cast<KxContext*>(context)->FindNda(kDataFlag);
}

bool AreContentPaksMounted(const KxContext* context)
{
    return context && const_cast<KxContext*>(context)->FindNda(kPaksFlag);
}
