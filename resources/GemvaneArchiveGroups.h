#pragma once
// Which mounting call each built-in archive belongs to
// (resources/GemvaneMountArchives.h), in the order of GemvaneBuiltInArchives.h.

enum class GemvaneArchiveGroup
{
    Skin,  // the default mixer skin: mountSkinArchive
    Data,  // data archives before the content paks: mountBuiltInArchives
    Paks,  // the content paks and everything after them: mountBuiltInArchives
    Embedded,  // never mounted: read by name (the editor's standard templates)
};

// The group of archive index; Skin for an index out of range.
GemvaneArchiveGroup GemvaneGetBuiltInArchiveGroup(int index);
