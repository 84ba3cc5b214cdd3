#pragma once
// Mounting of the built-in archives into an application context's file system,
// each group at most once per context (the flags are named blocks of the context). The
// composer editor's main window and the mixer's initialisation both call
// these; whichever runs first mounts. Archives are appended to the mount list
// and an archive mounted earlier wins a lookup, so the skin archive mounted
// first makes its "skin.xml" win over any other copy, and the built-in
// archives win over the content folders the mixer mounts after them.
// User-interface thread.

class KxContext;

// Mounts the default mixer skin archive when the context has not yet done so.
void mountSkinArchive(KxContext* context);
// The editor's name for the same call.
inline void mountBuiltInSkin(KxContext* context) { mountSkinArchive(context); }
// Mounts the data archives in their order when the context has not yet done
// so, recording part way through that the content paks are mounted. An
// archive that fails to mount is left out; the flags stay set either way.
void mountBuiltInArchives(KxContext* context);

// The three flags: the skin archive, the data archives, and the content paks
// (set part way through the data archives; the mixer's default pak follows it).
bool IsSkinArchiveMounted(const KxContext* context);
bool AreDataArchivesMounted(const KxContext* context);
bool AreContentPaksMounted(const KxContext* context);
