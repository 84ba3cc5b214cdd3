#pragma once
// The mixer's content and mix lists: what kind an entry is by its text, which
// folders the content list hides, the two list orders and the painter of one
// entry. Message thread.
#include <cstdint>

class KxFont;
class VosAppBrevlin;
struct KxListPaintInfo;
struct ListListRow;

// A colour of the mixer skin as the graphics context draws it: the skin
// writes opaque colours with or without a leading 0xFF, so only the red,
// green and blue bytes count, except 0xFF000000, the invisible colour.
inline uint32_t BrevlinDrawColour(uint32_t skinColour)
{
    return skinColour == 0xFF000000u ? skinColour : (skinColour & 0xFFFFFFu);
}

// Kinds of a list entry, by its text.
enum BrevlinListEntryKind : int32_t
{
    kBrevlinEntryFile = 0,        // a content file
    kBrevlinEntryKindFile = 1,    // a content file whose name has a kind prefix ("l_", "c_" ...)
    kBrevlinEntryFolder = 2,      // "(name)", "(..)"
    kBrevlinEntryOption = 3,      // "+<...", "-<..."
    kBrevlinEntryCommand1 = 4,    // "-", "<" or "[" as its very first character
    kBrevlinEntryCommand2 = 5,    // the same behind white space
};
int32_t BrevlinClassifyListEntry(const char* text);

// 1 shows the folder, 0 hides it: the "messages" folder of every pak is hidden.
int32_t ContentFolderFilter(const char* path, void* context = nullptr);
// Kind-prefixed file names first, then the whole texts without regard to case.
int32_t CompareContentListEntries(const ListListRow* a, const ListListRow* b);
// "User_Content" mixes first, newest first (the row context is the mixer,
// whose documents folder holds them); the others by their whole paths.
int32_t CompareMixListEntries(const ListListRow* a, const ListListRow* b);

// The painter context of a list gadget: which list, the mixer (its skin's
// colours) and the normal and special list fonts.
struct BrevlinListPaintContext
{
    enum : int32_t
    {
        kContentList = 0,
        kMixList = 1,
        kOtherList = 2,
        kHelpList = 3,  // painted by the help viewer
    };
    VosAppBrevlin* app = nullptr;
    int32_t list = kOtherList;
    KxFont* font = nullptr;
    KxFont* specialFont = nullptr;
};
// Paints one entry (info->context: a BrevlinListPaintContext).
void PaintListEntry(KxListPaintInfo* info);
// The text an entry shows (start and byte count) in that list.
void BrevlinListEntryShownText(const char* text, int32_t list, const char** start, int32_t* length);
