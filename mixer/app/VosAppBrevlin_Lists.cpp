/*
 * Fills, paints and acts on the mixer's two lists, one of content files and one of mixes, and puts
 * chosen content into the grid. A scan or rebuild hands a ListList its pinned header rows, its
 * entries or filters and a compare function; painting later works from the row's text, whose first
 * characters decide its kind and colours. Content must pass a path check before it goes into a
 * cell, and a separate check adds the pak and tempo rules. Sample previews, stream players and the
 * renaming of content files are handled here too. The methods share the browse folder, the current
 * pak and the two list pointers.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxStream.h"
#include "base/KxSystem.h"
#include "base/KxUtf8.h"
#include "base/KxWriteStreamToFile.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinLists.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/skin/BrevlinSkin.h"
#include "platform/KxPlatformFiles.h"
#include "sound/VosContext.h"
#include "sound/streams/AudioFilePlayer.h"
#include "sound/streams/VosAppLibGenericstream.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "toolkit/media/ListList.h"

namespace brevlin_lists
{
// Why a chosen content path cannot go into a cell (the mix reader would not
// take it back), or null when it can.
const char* ContentNameProblem(KxContext* context, const char* path)
{
    // This test alone decides; the checks after it only pick the wording for a path that was
    // already refused, so a new rule belongs in BrevlinIsAllowedContentPath.
    if (BrevlinIsAllowedContentPath(context, path))
        return nullptr;
    if (std::strlen(path) > static_cast<size_t>(kBrevlinMaxContentPathBytes))
        return "This content's path is longer than a mix can keep (255 bytes). Move or rename the file and "
               "choose it again.";
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, count as below 0x20 and be reported as a control character.
    for (const char* c = path; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            return "This content's name holds a control character, which a mix cannot keep. Rename the file and "
                   "choose it again.";
    return "This content lies outside the content folders, where a mix cannot keep it.";
}

// These three must stay arrays, not pointers, because the prefix tests take their length with
// sizeof minus one. The closing slash in the prefixes stops a sibling folder whose name merely
// begins with "paks" from matching.
const char kPaksFolder[] = "quenvar/brevlin/paks";
const char kPaksPrefix[] = "quenvar/brevlin/paks/";
const char kUserContentPrefix[] = "quenvar/brevlin/paks/User_Content/";

bool IsListSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\r' || c == ' ';
}

const char* FileNameOf(const char* text)
{
    // The result points into text, so it lives no longer than text does. "a/b.wav" gives "b.wav",
    // a text without a slash gives itself, and one that ends in a slash gives an empty string.
    const char* slash = std::strrchr(text, '/');
    return slash ? slash + 1 : text;
}

bool HasKindPrefix(const char* text)
{
    // A kind prefix is one character and an underscore at the start of the file name, so
    // "x/a_kick.wav" has one. Testing name[0] first keeps an empty name from being read past its
    // terminator.
    const char* name = FileNameOf(text);
    return name[0] && name[1] == '_';
}

bool IsUserContentMix(const char* path)
{
    return std::strstr(path, "/User_Content/") != nullptr;
}

uint32_t SkinColour(const VosAppBrevlin* app, const char* element, const char* attribute, uint32_t def)
{
    // Without an app or a skin the default is used, and it goes through BrevlinDrawColour just as
    // a skin value does, so callers write both in the same form.
    const BrevlinSkin* skin = app ? app->GetMixerState().skin : nullptr;
    return BrevlinDrawColour(
        skin ? static_cast<uint32_t>(skin->GetSkinValue(element, attribute, static_cast<int32_t>(def))) : def);
}

// The content-file test of the content list: a name the mixer can play.
int32_t ContentFileFilter(const char* name, void* context)
{
    const auto* app = static_cast<const VosAppBrevlin*>(context);
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return 0;
    // Starts as false so that a name is listed only when the classifier sets it.
    bool recognised = false;
    ClassifyContentFile(app ? app->GetMixerState().codecs : nullptr, name, dot, &recognised, nullptr);
    return recognised ? 1 : 0;
}

// 0 when the stat fails, else the modification time (seconds).
bool ModifiedTime(KxContext* context, const char* path, int64_t* modified)
{
    // On failure *modified is left untouched, so a caller has to test the result before it uses
    // the time.
    if (!context)
        return false;
    KxStatRecord record;
    const KxString absolute = KxMakeDocumentsPath(context, path);
    if (KxStat(absolute.GetText(), &record) != 0)
        return false;
    *modified = record.modified;
    return true;
}
}  // namespace brevlin_lists

// Sorts a row by its leading characters, and the order of the tests matters: "-<" has to be caught
// as an option before the command test, which would also accept its "-". A null text counts as a
// plain file.
int32_t BrevlinClassifyListEntry(const char* text)
{
    using namespace brevlin_lists;
    if (!text)
        return kBrevlinEntryFile;
    if (text[0] == '(')
        return kBrevlinEntryFolder;
    if ((text[0] == '+' || text[0] == '-') && text[1] == '<')
        return kBrevlinEntryOption;
    const char* p = text;
    while (IsListSpace(*p))
        ++p;
    // Leading blanks separate the two command levels: "[x" is a first-level command, while " [x"
    // is a second-level one because p has moved past the start.
    if (*p == '-' || *p == '<' || *p == '[')
        return p == text ? kBrevlinEntryCommand1 : kBrevlinEntryCommand2;
    return HasKindPrefix(text) ? kBrevlinEntryKindFile : kBrevlinEntryFile;
}

// Returns 0 for just one case, a folder called "messages" directly inside a pak, and 1 for the
// rest. "quenvar/brevlin/paks/A/messages" leaves "/messages" and gives 0;
// "quenvar/brevlin/paks/A/sub/messages" leaves "/sub/messages" and gives 1. A leading slash makes
// no difference.
int32_t ContentFolderFilter(const char* path, void*)
{
    using namespace brevlin_lists;
    if (!path)
        return 1;
    if (*path == '/')
        ++path;
    const size_t prefix = sizeof kPaksPrefix - 1;
    if (std::strncmp(path, kPaksPrefix, prefix) != 0)
        return 1;
    const char* rest = std::strchr(path + prefix, '/');
    return rest && std::strcmp(rest, "/messages") == 0 ? 0 : 1;
}

// Puts names with a kind prefix ahead of the others, then orders each group without regard to
// case. Names that differ only in case compare as equal.
int32_t CompareContentListEntries(const ListListRow* a, const ListListRow* b)
{
    using namespace brevlin_lists;
    const char* ta = a->text.c_str();
    const char* tb = b->text.c_str();
    const bool pa = HasKindPrefix(ta);
    const bool pb = HasKindPrefix(tb);
    if (pa != pb)
        return pa ? -1 : 1;
    return strcasecmp(ta, tb);
}

// Puts user mixes ahead of pak mixes. Pak mixes go by the byte order of their paths, user mixes by
// modification time.
int32_t CompareMixListEntries(const ListListRow* a, const ListListRow* b)
{
    using namespace brevlin_lists;
    const char* ta = a->text.c_str();
    const char* tb = b->text.c_str();
    const bool ua = IsUserContentMix(ta);
    const bool ub = IsUserContentMix(tb);
    if (!ua && !ub)
    {
        const int c = std::strcmp(ta, tb);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (ua != ub)
        return ua ? -1 : 1;
    const auto* app = static_cast<const VosAppBrevlin*>(a->context);
    KxContext* context = app && app->GetMixerState().vos ? app->GetMixerState().vos->GetAppContext() : nullptr;
    int64_t ma = 0, mb = 0;
    if (!ModifiedTime(context, ta, &ma) || !ModifiedTime(context, tb, &mb))
        return 0;
    // Newest first: with times 100 for a and 200 for b the result is 1, which places b before a.
    return mb > ma ? 1 : mb < ma ? -1 : 0;
}

// Finds the part of an entry that is drawn, without copying it: *start points into text, or to a
// static empty string for null, and the part is not terminated at *length. Entries of other lists
// are shown whole.
void BrevlinListEntryShownText(const char* text, int32_t list, const char** start, int32_t* length)
{
    using namespace brevlin_lists;
    const char* from = text ? text : "";
    const char* end = from + std::strlen(from);
    const char* shownFrom = from;
    const char* shownEnd = end;
    if (list == BrevlinListPaintContext::kContentList)
    {
        // The prefix is cut only from a bare name, so "a_kick.wav" shows as "kick". In a path the
        // prefix sits after the last slash, and skipping two characters at the front would damage
        // the folder name instead.
        if (HasKindPrefix(from) && !std::strchr(from, '/'))
            shownFrom = from + 2;
        const char* dot = std::strrchr(shownFrom, '.');
        if (dot)
            shownEnd = dot;
    }
    else if (list == BrevlinListPaintContext::kMixList)
    {
        shownFrom = FileNameOf(from);
        const char* dot = std::strrchr(shownFrom, '.');
        if (dot)
            shownEnd = dot;
    }
    // If cutting leaves nothing, the full text is shown so that the row is never blank for that
    // reason: "a_.wav" loses its prefix and then its extension, and falls back to "a_.wav".
    if (shownEnd <= shownFrom)
    {
        shownFrom = from;
        shownEnd = end;
    }
    *start = shownFrom;
    *length = static_cast<int32_t>(shownEnd - shownFrom);
}

// Settles the colours in steps, each of which may override the one before: the list's own, the
// entry kind, the user mix, the selection and last the kind prefix. Keep that order when adding a
// step.
void PaintListEntry(KxListPaintInfo* info)
{
    using namespace brevlin_lists;
    if (!info || !info->ctx || info->part != KxListPaintInfo::kPartRow)
        return;
    const auto* paint = static_cast<const BrevlinListPaintContext*>(info->context);
    // A help list is painted by the help viewer; without one nothing is drawn.
    if (!paint || paint->list == BrevlinListPaintContext::kHelpList)
        return;
    const VosAppBrevlin* app = paint->app;
    const char* text = info->text ? info->text : "";
    uint32_t fore = SkinColour(app, "list", "ltc", 0);
    uint32_t back = SkinColour(app, "list", "lbc", 0xFFFFFF);
    KxFont* font = paint->font;
    const int32_t kind = BrevlinClassifyListEntry(text);
    if (kind == kBrevlinEntryOption)
    {
        fore = SkinColour(app, "list", "lstectc", 0x505050);
        back = SkinColour(app, "list", "lstecbc", 0xD2D8D4);
    }
    else if (kind == kBrevlinEntryCommand1)
    {
        fore = SkinColour(app, "list", "lsttc", 0x505050);
        back = SkinColour(app, "list", "lstbc", 0xD2D8D4);
    }
    else if (kind == kBrevlinEntryCommand2)
    {
        fore = SkinColour(app, "list", "lst2tc", 0x505050);
        back = SkinColour(app, "list", "lst2bc", 0xD2D8D4);
    }
    // Option and command rows take the special font only when there is one; otherwise they keep
    // the list's font.
    if ((kind == kBrevlinEntryOption || kind == kBrevlinEntryCommand1 || kind == kBrevlinEntryCommand2) &&
        paint->specialFont)
        font = paint->specialFont;
    if (kind != kBrevlinEntryFolder && paint->list == BrevlinListPaintContext::kMixList && IsUserContentMix(text))
    {
        fore = SkinColour(app, "list", "lsttc", 0x505050);
        back = SkinColour(app, "list", "lstbc", 0xD2D8D4);
    }
    const bool selected = (info->state & (KxListPaintInfo::kSelected | KxListPaintInfo::kHighlighted)) != 0;
    if (selected)
        std::swap(fore, back);
    // The selection has already swapped the two colours, so the prefix colour goes where the text
    // colour now is: into the text of a normal row, but into the background of a selected one.
    if (paint->list == BrevlinListPaintContext::kContentList && text[0] && text[1] == '_')
    {
        const uint32_t cell = SkinColour(app, "colours", "cfxtextc", 0x0000FF);
        (selected ? back : fore) = cell;
    }
    info->ctx->FillRect(info->x, info->y, back, info->w, info->h);
    // The background is filled before this test, so a row without a font still covers what was
    // drawn there.
    if (!font)
        return;
    const char* start = text;
    int32_t length = 0;
    BrevlinListEntryShownText(text, paint->list, &start, &length);
    // The shown part usually ends in the middle of the row text, while the drawing call takes a
    // terminated string, hence the copy.
    const std::string shown(start, static_cast<size_t>(length));
    // The text box starts 5 in from the left and is 10 narrower than the row, which leaves an
    // equal margin on both sides.
    info->ctx->DrawTextInBox(font, info->x + 5, info->y, info->w - 10, info->h, shown.c_str(),
                             KxFont::CharCount(shown.c_str()), 4, fore);
}

// ---- The mixer's side of the lists

void VosAppBrevlin::GetContentListHeaderItems(std::vector<std::string>& items) const
{
    // Replaces whatever the caller's vector held with this single row.
    items.assign(1, m_pakHomeLabel.GetText());
}

// Picks the folder in a fixed order: the one passed in, the list's own when asked for, the browse
// folder if it still exists, and finally the current pak's. Returns the index selected after the
// scan, or -1 without a list.
int32_t VosAppBrevlin::ScanContentFolder(ListList* list, const char* folder, bool startInBrowserFolder, int32_t flags,
                                         int32_t (*compare)(const ListListRow*, const ListListRow*))
{
    if (!list)
        return -1;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    KxFileSystem* files = app ? app->GetFileSystem() : nullptr;
    std::string chosen;
    if (folder)
        chosen = folder;
    else if (startInBrowserFolder)
        chosen = list->GetFolder();
    else if (m_browseFolder.IsNotEmpty() && files && files->Exists(m_browseFolder.GetText(), 2))
        chosen = m_browseFolder.GetText();
    else
        chosen = m_currentPak.folderPath.GetText();
    std::vector<std::string> header;
    GetContentListHeaderItems(header);
    // Holds bare pointers into the strings of header, so header must stay alive and unchanged
    // until the scan has returned. The loop has to bind by reference, as pointers into copies
    // would dangle.
    std::vector<const char*> pinned;
    for (const std::string& item : header)
        pinned.push_back(item.c_str());
    // The array carries no count; the null marks its end.
    pinned.push_back(nullptr);
    list->SetItemCallback(compare ? compare : &CompareContentListEntries, this);
    // The context given with the file filter must be a VosAppBrevlin pointer, because
    // ContentFileFilter casts it back to that type.
    list->ScanFolder(chosen.c_str(), &brevlin_lists::ContentFileFilter, this, pinned.data(), flags,
                     &ContentFolderFilter);
    return list->GetSelectedIndex();
}

// Appends to names the mixes that lie directly in a pak folder; deeper folders are not searched.
// The paths keep the "quenvar/brevlin/paks/" form that the user mix tests, sorting and deletion
// rely on.
void VosAppBrevlin::CollectPakMixes(std::vector<std::string>& names) const
{
    using namespace brevlin_lists;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    KxFileSystem* files = app ? app->GetFileSystem() : nullptr;
    if (!files)
        return;
    KX_DIR* paks = files->OpenDir(kPaksFolder);
    if (!paks)
        return;
    while (const KxDirEntry* pak = paks->NextEntry())
    {
        // Following these two entries would search the paks folder itself and its parent as if
        // they were paks.
        if (std::strcmp(pak->name, ".") == 0 || std::strcmp(pak->name, "..") == 0)
            continue;
        // Delete mode narrows the list to the user's folder, in step with the prefix that
        // DeleteSelectedMix demands.
        if (m_mixListDelete && std::strcmp(pak->name, "User_Content") != 0)
            continue;
        const std::string folder = std::string(kPaksFolder) + "/" + pak->name;
        KX_DIR* mixes = files->OpenDir(folder.c_str());
        // An entry that cannot be opened as a folder, such as a stray file, is passed over without
        // ending the search.
        if (!mixes)
            continue;
        while (const KxDirEntry* mix = mixes->NextEntry())
        {
            const char* dot = std::strrchr(mix->name, '.');
            if (!dot || strcasecmp(dot, ".brevlin") != 0)
                continue;
            // The limit counts across all paks. The break leaves only the inner loop, so the open
            // folder is still released below.
            if (names.size() >= static_cast<size_t>(kBrevlinMaxListedMixes))
                break;
            names.push_back(folder + "/" + mix->name);
        }
        mixes->Release();
    }
    paks->Release();
}

// Refills the list from disk: pinned rows first, then the mixes found, then the selection. Does
// nothing while there is no mix list.
void VosAppBrevlin::RebuildMixList()
{
    if (!m_mixList)
        return;
    const std::vector<std::string> header = GetMixListHeaderItems();
    std::vector<const char*> pinned;
    for (const std::string& item : header)
        pinned.push_back(item.c_str());
    pinned.push_back(nullptr);
    std::vector<std::string> mixes;
    CollectPakMixes(mixes);
    KxStringArray strings;
    for (const std::string& mix : mixes)
        strings.Append(KxString(mix.c_str()));
    m_mixList->SetItemCallback(&CompareMixListEntries, this);
    m_mixList->FillFromStrings(pinned.data(), strings, true);
    // Selects by name, not by index, since added or removed mixes may have shifted the rows.
    if (m_lastListMix.IsNotEmpty())
        m_mixList->SelectByName(m_lastListMix.GetText(), false);
    m_mixList->RepaintList();
}

void VosAppBrevlin::RefreshMixList()
{
    RebuildMixList();
}

// Only row 0 works as the switch. Another selected row changes nothing and its index is returned;
// -1 means there is no list.
int32_t VosAppBrevlin::ToggleMixListOptions(int32_t)
{
    if (!m_mixList)
        return -1;
    const int32_t selected = m_mixList->GetSelectedIndex();
    if (selected != 0)
        return selected;
    m_mixListOptions = !m_mixListOptions;
    RebuildMixList();
    // The rebuild may have selected the last mix by name, so the selection is put back on the
    // switch row.
    m_mixList->Select(0, false);
    return 0;
}

// Works only in delete mode. The path must both start with the user folder and be a valid stored
// mix path, so a pinned row or a pak's mix is never deleted.
void VosAppBrevlin::DeleteSelectedMix()
{
    using namespace brevlin_lists;
    if (!m_mixListDelete || !m_mixList)
        return;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    const char* path = m_mixList->GetSelectedItem();
    // Only the user's own mixes, which are all that delete mode lists.
    const bool own = path && std::strncmp(path, kUserContentPrefix, sizeof kUserContentPrefix - 1) == 0 &&
                     BrevlinIsStoredMixPath(path);
    if (own && app)
    {
        const KxString absolute = KxMakeDocumentsPath(app, path);
        if (KxDeletePath(app, absolute.GetText()) != 0)
            ShowDeleteFailed();
    }
    // Runs whether or not the deletion worked, so the rows match the disk again. It must come
    // after the last use of path, which was obtained from the list.
    RebuildMixList();
    m_mixList->Select(0, false);
}

// Keeps the heading and text of the last alert even when the mixer runs as an engine only and no
// dialog appears.
void VosAppBrevlin::ShowListAlert(const char* heading, const char* message)
{
    m_lastAlertHeading.Assign(heading ? heading : "");
    if (message && KxUtf8CharCount(message) > kBrevlinMaxAlertMessageChars)
    {
        // Counts characters, not bytes, so that no multi-byte character is split. Three fewer than
        // the limit are kept, and the dots bring the text back to exactly the limit.
        std::string cut(message, static_cast<size_t>(KxUtf8ByteCount(message, kBrevlinMaxAlertMessageChars - 3)));
        cut += "...";
        m_lastListAlert.Assign(cut.c_str());
    }
    else
        m_lastListAlert.Assign(message);
    // The dialog must show the stored, possibly shortened text and not the caller's.
    message = m_lastListAlert.GetText();
    if (!IsEngineOnly())
        KxDialog_Alert::ShowMessage(this, heading, message);
}

void VosAppBrevlin::ShowDeleteFailed()
{
    ShowListAlert("File not deleted", "Could not delete file...\n... is it write protected?");
}

// Puts a chosen file into the selected cell and returns 0, or -999 when it is refused. Only the
// path is checked here; the pak and tempo rules are in CheckContentForMix.
int32_t VosAppBrevlin::AssignContentToCell(const char* path)
{
    if (!path)
        return -999;
    if (const char* why = brevlin_lists::ContentNameProblem(m_state.vos ? m_state.vos->GetAppContext() : GetContext(), path))
    {
        ShowMessageAlert("Content not allowed", why);
        return -999;
    }
    UpdateSoftKeys();
    // The browse folder: the chosen path up to its last "/".
    const char* slash = std::strrchr(path, '/');
    // "a/b/c.wav" gives "a/b". A name without a slash gives an empty folder, which makes the next
    // ScanContentFolder skip the browse folder and use the pak's.
    const std::string folder(path, slash ? static_cast<size_t>(slash - path) : 0);
    SetBrowseFolder(folder.c_str());
    // The entry chosen in the list shown is remembered for the selected row.
    SetRowListEntry(m_state.selY, m_contentList ? m_contentList->GetSelectedIndex() : -1);
    SetCellContentByName(m_state.selX, m_state.selY, path);
    UpdateSoftKeys();
    Repaint();
    return 0;
}

// Gives -1 for a row out of range as well as for one that never had an entry stored.
int32_t VosAppBrevlin::GetRowListEntry(int32_t row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_rowListEntry.size() ? m_rowListEntry[static_cast<size_t>(row)]
                                                                        : -1;
}

void VosAppBrevlin::SetRowListEntry(int32_t row, int32_t index)
{
    if (row < 0 || row >= kBrevlinMaxGridRows)
        return;
    // Grows only as far as needed and marks the gap with -1: storing row 5 in an empty vector
    // makes six elements, of which 0 to 4 stay -1. The range test above bounds the growth.
    if (m_rowListEntry.size() <= static_cast<size_t>(row))
        m_rowListEntry.resize(static_cast<size_t>(row) + 1, -1);
    m_rowListEntry[static_cast<size_t>(row)] = index;
}

// A null or overlong folder is ignored and the former one stays; an empty one is accepted and
// clears it.
void VosAppBrevlin::SetBrowseFolder(const char* folder)
{
    if (folder && std::strlen(folder) <= static_cast<size_t>(kBrevlinMaxBrowseFolderBytes))
        m_browseFolder.Assign(folder);
}

// Returns 0 when the content may go into this mix and -999 when not; tell decides only whether the
// user hears the reason.
int32_t VosAppBrevlin::CheckContentForMix(const char* path, bool tell)
{
    using namespace brevlin_lists;
    if (!path)
        return -999;
    const char* p = path;
    while (IsListSpace(*p))
        ++p;
    const char* slash = std::strrchr(p, '/');
    // Bracketed commands and names without a folder are not files in a pak, so none of the rules
    // below apply to them.
    if (*p == '[' || !slash)
        return 0;
    // What a mix cannot read back is never put into a cell: it would vanish at the next open.
    const char* why = ContentNameProblem(m_state.vos ? m_state.vos->GetAppContext() : GetContext(), p);
    if (why)
    {
        if (tell)
            ShowMessageAlert("Content not allowed", why);
        return -999;
    }
    const std::string folder(p, static_cast<size_t>(slash - p));
    const char* own = m_currentPak.folderPath.GetText();
    // Content directly in the mix's own pak folder passes without a tempo check. An unset pak
    // folder matches nothing.
    if (*own && strcasecmp(folder.c_str(), own) == 0)
        return 0;
    const bool userContent = strncasecmp(p, kUserContentPrefix, sizeof kUserContentPrefix - 1) == 0;
    // The user folder lies inside the paks folder, so without the first test the user's own
    // content would be turned away as another pak's.
    if (!userContent && strncasecmp(p, kPaksPrefix, sizeof kPaksPrefix - 1) == 0)
        why = "This content belongs to another pak and cannot go into this mix.";
    else if (!m_currentPak.followTempo)
    {
        // The content's own tempo (its metadata files) against the mix's.
        KxTempo tempo;
        // Content for which no metadata is found passes. The tempos must be equal, with no
        // tolerance: 120 against 121 is refused.
        KxString root, scale;
        if (FindContentMeta(&tempo, p, &root, &scale, m_state.selX, m_state.selY) &&
            tempo.GetBpm() != m_state.tempo.GetBpm())
            why = "This content has another tempo than the mix, whose pak follows no tempo.";
    }
    if (!why)
        return 0;
    if (tell)
        ShowMessageAlert("Content not allowed", why);
    return -999;
}

// Sets the cell's content anew by replacing it with message 480, which the recording code also
// uses to empty a cell, and then putting the same path back.
void VosAppBrevlin::ReplaceCellContent(int32_t column, int32_t row)
{
    mm_cellinfo* cell = GetCellInfo(column, row);
    if (!cell)
        return;
    // A copy is needed because the first call below changes the very string this text comes from.
    const std::string path(cell->vars.content.GetText());
    SetCellContentByName(column, row, GetMessageText(480));
    SetCellContentByName(column, row, path.c_str());
}

namespace brevlin_lists
{
// Lets the player read through the mixer's own file access, with the size capped. The context must
// be a live VosAppBrevlin, as it is used without a test.
void* PreviewLoader(void* context, const char* name, int32_t* size)
{
    auto* app = static_cast<VosAppBrevlin*>(context);
    int32_t result = 0;
    uint8_t* data = app->ReadMixFile(name, size, &result, kBrevlinMaxPreviewBytes);
    return data;
}
}  // namespace brevlin_lists

// Stops the running preview first, so a null or empty path simply ends it. The path must not be
// the text of m_previewPath, which that stop clears.
void VosAppBrevlin::StartSamplePreview(const char* path)
{
    StopSamplePreview();
    if (!path || !*path || !m_state.vos)
        return;
    VosMomConfig config{};
    config.size = sizeof config;
    ApplyFileRequest(&config);
    AudioFilePlayerRecord record{path, m_state.vos, &brevlin_lists::PreviewLoader, this, &config};
    auto* player = new AudioFilePlayer(record);
    // A player that fails to open or start is deleted here, so m_preview only ever holds one that
    // has started.
    if (player->GetStatus() != AudioFilePlayer::kOk || player->Play() != 0)
    {
        delete player;
        return;
    }
    m_preview = player;
    m_previewPath.Assign(path);
}

// Returns whether there was a preview to stop. The player and its path are cleared together, so
// one is never left without the other.
bool VosAppBrevlin::StopSamplePreview()
{
    if (!m_preview)
        return false;
    delete m_preview;
    m_preview = nullptr;
    m_previewPath.Clear();
    return true;
}

VosAppLibGenericstream* VosAppBrevlin::CreateStreamPlayer(const char* path)
{
    BrevlinMixerState& s = m_state;
    if (!path || !*path || !s.vos || s.outputRate <= 0)
        return nullptr;
    // Falls back to 1024 frames when no block size is set. In stereo that makes 2048 samples and,
    // at 4 bytes each, 8192 bytes in the format below.
    const int32_t frames = s.blockFormat.frames > 0 ? s.blockFormat.frames : 1024;
    const int32_t channels = s.outputChannels == 1 ? 1 : 2;
    const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), s.outputRate, channels, frames,
                             frames * channels, frames * channels * 4};
    VosMomConfig config{};
    config.size = sizeof config;
    config.context = s.vos;
    config.format.sampleRate = s.outputRate;
    config.format.channels = 2;
    ApplyFileRequest(&config);
    const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, s.vos, {}};
    const VosAudioFormatHint hint{16, s.outputRate, channels, 0};
    VosGenericStreamOpen record{};
    record.size = sizeof record;
    record.name = path;
    record.config = &config;
    record.init = &init;
    record.format = &format;
    record.context = s.vos;
    record.hint = &hint;
    record.midiGain = 0x1000000;
    record.audioGain = 0x1000000;
    // The record and the config, init, format and hint it points to are locals that end with this
    // call, so nothing may keep their addresses afterwards.
    return VosAppLibGenericstream::CreateAndOpen(&record);
}

// Renames by copying and then deleting the original. The old path is resolved against the
// documents folder here, while the new one is used as passed. Failures to read or write are shown
// whatever report says; it governs only the closing message.
int32_t VosAppBrevlin::RenameContentFile(const char* oldPath, const char* newPath, bool report)
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (!app || !oldPath || !newPath || !*oldPath || !*newPath)
        return -999;
    KxStatRecord existing;
    // A rename never replaces a file.
    if (KxStat(newPath, &existing) == 0)
    {
        ShowListAlert("Renamed file already exists...", "You cannot use that name!");
        return -999;
    }
    KxFileSystem* files = app->GetFileSystem();
    const KxString absoluteOld = KxMakeDocumentsPath(app, oldPath);
    // A file on disk is copied as a stream (a recording may be gigabytes);
    // only an archive's entry is read whole.
    KxStream* source = KxFile(app, absoluteOld).OpenForReading();
    if (!source && files)
        source = files->OpenStream(oldPath, kBrevlinMaxCachedFileBytes);
    if (!source)
    {
        ShowListAlert("Nothing to rename", "Could not read from file...");
        return -999;
    }
    const int32_t sourceSize = source->GetSize();
    const int32_t written = KxWriteStreamToFile(app, source, newPath, 4000);
    // Released before the deletion further down, because some platforms refuse to delete a file
    // that is still open.
    source->Release();
    // The old file goes only once the copy is there whole.
    KxStatRecord copied;
    // A clean return from the copy is not enough: the new file must also exist and have the
    // source's size. Otherwise the original is left alone.
    if (written != 0 || KxStat(newPath, &copied) != 0 || copied.size != sourceSize)
    {
        ShowListAlert("Nothing to rename", "Could not write to file...");
        return -999;
    }
    // A failed deletion still counts as success, since the copy is complete; the content then
    // exists under both names, as happens when the source sits in an archive.
    const bool deleted = KxDeletePath(app, absoluteOld.GetText()) == 0;
    if (report)
    {
        if (deleted)
            ShowListAlert("File Renamed OK!", "File Renamed OK!");
        else
            ShowListAlert("File renamed but original could not be deleted!", "Is the file in a Zip?");
    }
    return 0;
}

// Takes ownership of both lists and deletes those they replace. A list passed again in the same
// role is kept, but one must not be moved from one role to the other.
void VosAppBrevlin::SetLists(ListList* mixList, ListList* contentList)
{
    // Has to come before the deletions, or m_currentList could be left pointing at a deleted list.
    if (m_currentList == m_mixList || m_currentList == m_contentList)
        m_currentList = nullptr;
    if (m_mixList != mixList)
        delete m_mixList;
    if (m_contentList != contentList)
        delete m_contentList;
    m_mixList = mixList;
    m_contentList = contentList;
}
