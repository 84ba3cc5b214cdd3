/*
 * Turns a skin folder into the tables the mixer draws from. Load reads the text, replaces the
 * message catalogue, has ParseMixerSkin fill the grid and the value maps, loads the folder's
 * images if asked to and last rescales the coordinates to the surface. Images are held in two
 * places, the folder list and the numbered slots, and ReleaseImages lets go of both. A successful
 * Load calls it, so LoadCellImages has to run after Load or its slots are emptied again. The
 * lookups answer a missing entry with a default, an empty value or null.
 */
#include "mixer/skin/BrevlinSkin.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/StringResource.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/skin/BrevlinSkinLimits.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"

namespace
{
// The numbers have gaps, so a row's position is not its image number: position 1 holds number 2.
// The loops stop at the -1 row, which must stay last. The four "moteicon" rows share one overlay
// key, so a single "celloverlays" entry replaces all four images.
const BrevlinSkin::ImageRow kImageTable[] = {
    {0, "generic", "backgrounds/bvl_load.png", false},
    {2, "moteicon", "mxr_mote_1.png", true},
    {3, "moteicon", "mxr_mote_2.png", true},
    {4, "moteicon", "mxr_mote_3.png", true},
    {5, "moteicon", "mxr_mote_4.png", true},
    {6, "trackmute", "mxr_flag_mute_on.png", true},
    {7, "tracksolo", "mxr_flag_solo_on.png", true},
    {8, "skipcell", "mxr_skip.png", true},
    {9, "silentcell", "mxr_silent.png", true},
    {10, "trackrule-loop", "mxr_flag_spot_default.png", true},
    {11, "trackrule-sequence", "mxr_flag_sequence.png", true},
    {12, "trackrule-oneshot", "mxr_flag_spot_oneshot.png", true},
    {13, "trackrule-tap", "mxr_flag_tap.png", true},
    {15, "colour-infinitecellindicator", "mxr_cell_infinite.png", false},
    {16, "genicon", "mxr_cell_genbars.png", true},
    {17, "repeaticon", "mxr_cell_repeats.png", true},
    {18, "mixerblank", "bvl_blank.png", true},
    {19, "screens", "bvl_close.png", false},
    {20, "overlays", "bvl_alert.png", false},
    {22, "generic", "icons/custom/previewListIcon.png", false},
    {23, "screens", "bvl_panel_bottom.png", false},
    {24, "screens", "bvl_panel_top.png", false},
    {26, "generic", "icons/custom/menu.png", false},
    {27, "generic", "icons/custom/vis-settings.png", false},
    {28, "brevlin-wordmark", "kx-brevlin-wordmark-tm.png", true},
    {30, "splash", "", false},
    {-1, nullptr, nullptr, false},
};

// GetTable and GetSkinText return references, so their empty answers need objects that outlive the
// call.
const std::map<std::string, std::string> kNoTable;
const std::string kNoText;

bool EndsWithPng(const char* name)
{
    const size_t n = std::strlen(name);
    if (n < 4)
        return false;
    const char* e = name + n - 4;
    // std::tolower is undefined for a negative char, which a non-ASCII file name can hold, hence
    // the casts.
    return e[0] == '.' && std::tolower(static_cast<unsigned char>(e[1])) == 'p'
           && std::tolower(static_cast<unsigned char>(e[2])) == 'n'
           && std::tolower(static_cast<unsigned char>(e[3])) == 'g';
}
}  // namespace

BrevlinSkin::BrevlinSkin(VosContext* sound, KxContext* context, KxHostSurface* surface, const char* skinsFolder)
    : SkinBase(context, surface, ""), m_sound(sound), m_skinsFolder(skinsFolder ? skinsFolder : "")
{
    for (auto& position : m_special)
        position[0] = position[1] = -1;
    m_special[16][1] = -1;
    // Kinds 17 and 20 mark "not recorded yet" with 0 instead of -1. SetCellKind tests for exactly
    // these values, so both places must change together.
    m_special[17][1] = 0;
    m_special[20][0] = 0;
}

BrevlinSkin::~BrevlinSkin()
{
    ReleaseImages();
    delete m_catalogue;
    m_catalogue = nullptr;
}

void BrevlinSkin::ReleaseImages()
{
    for (KxImage* image : m_imageList)
        if (image)
            image->Release();
    m_imageList.clear();
    for (Slot& slot : m_slots)
    {
        if (slot.image)
            slot.image->Release();
        slot = Slot();
    }
    m_rowsProcessed = 0;
}

int32_t BrevlinSkin::Load(const char* path, const char* name, bool loadImages)
{
    // 1. The base skin finds and reads the file.
    char* text = nullptr;
    const int32_t length = ReadSkinXml(path, &text, name ? name : "");
    if (length <= 0 || !text)
    {
        KxFree(text);
        return kBrevlinSkinRefused;
    }
    // 2. The skin's catalogue.
    delete m_catalogue;
    // Cleared at once because a skin without a loadable catalogue stores no new pointer, while the
    // destructor and GetMessage still read this one.
    m_catalogue = nullptr;
    if (!GetFolder().empty())
    {
        const std::string catalogue = GetFolder() + "/messages";
        StringResource* strings = new (std::nothrow) StringResource(catalogue.c_str(), GetContext());
        if (strings && strings->GetStatus() == 0)
            m_catalogue = strings;
        else
            delete strings;
    }
    // 3. Special positions of kinds 5 and 7, 8 and 9.
    for (int32_t kind : {5, 7, 8, 9})
        m_special[kind][0] = m_special[kind][1] = -1;
    // 4. The mixer's elements.
    const int32_t result = ParseMixerSkin(text, length);
    // Freed before the result is looked at, so that a refusal frees it as well.
    KxFree(text);
    // A refusal leaves before steps 5 to 7: the images, slots and global cell of an earlier load
    // stay, while the catalogue has already been replaced.
    if (result != 0)
        return result;
    // 5. The global cell.
    m_global.Reset();
    m_global.kind = kCellGlobal;
    m_global.advancedKind = kCellGlobal;
    m_global.x = m_globalBounds[0];
    m_global.lastX = m_globalBounds[1];
    m_global.y = m_globalBounds[2];
    m_global.lastY = m_globalBounds[3];
    m_global.w = BrevlinCellSpan(m_global.x, m_global.lastX, 1);
    m_global.h = BrevlinCellSpan(m_global.y, m_global.lastY, 1);
    // 6. Every PNG under the skin folder, under the surface's lock.
    ReleaseImages();
    if (loadImages && GetGuiAdaptor())
    {
        KxHostSurface* surface = GetSurface();
        if (surface)
            surface->LockTree();
        LoadImageWalk(GetFolder(), 0);
        if (surface)
            surface->UnlockTree();
    }
    // 7. Rescale to the screen.
    Rescale();
    return 0;
}

void BrevlinSkin::LoadImageWalk(const std::string& folder, int32_t depth)
{
    KxFileSystem* fs = KxFileSystem::ForContext(GetContext());
    // Depth 0 is the skin folder, so a limit of 8 reads nine levels and passes over anything
    // deeper.
    if (!fs || depth > kBrevlinSkinMaxWalkDepth)
        return;
    KX_DIR* dir = fs->OpenDir(folder.c_str());
    if (!dir)
        return;
    // The names are copied out and the directory released before a subfolder is entered, so the
    // recursion does not hold a chain of open directories. Names starting with a dot are dropped,
    // which also removes "." and ".." and keeps the walk from going round in circles.
    std::vector<std::pair<std::string, bool>> entries;
    while (KxDirEntry* e = dir->NextEntry())
        if (e->name[0] != '.')
            entries.emplace_back(e->name, e->isFolder != 0);
    dir->Release();
    for (const auto& [name, isFolder] : entries)
    {
        // Tested per entry against the shared list, so the limit counts the whole tree and not one
        // folder.
        if (static_cast<int32_t>(m_imageList.size()) >= kBrevlinSkinMaxImages)
            return;
        const std::string path = folder + "/" + name;
        if (isFolder)
            LoadImageWalk(path, depth + 1);
        else if (EndsWithPng(name.c_str()))
            if (KxImage* image = GetGuiAdaptor()->LoadSkinImage(path.c_str(), true))
                m_imageList.push_back(image);
    }
}

// Finds the row by number and picks one of three sources: the splash element's own path for 30, a
// "celloverlays" entry for a replaceable row, else the built-in file. Row 6 without an overlay
// gives "[skin]/trackmute/mxr_flag_mute_on.png". The path may be empty or carry ";key=value"
// parts, which LoadSlotImage takes apart.
const BrevlinSkin::ImageRow* BrevlinSkin::ResolveImagePath(int32_t number, std::string& path) const
{
    path.clear();
    for (const ImageRow* row = kImageTable; row->number != -1; ++row)
    {
        if (row->number != number)
            continue;
        if (number == 30)
        {
            path = GetSkinText("splash", "iconpath");
            return row;
        }
        if (row->overlay)
        {
            const auto& overlays = GetTable("celloverlays");
            auto it = overlays.find(row->folder);
            if (it != overlays.end())
            {
                path = it->second;
                return row;
            }
        }
        path = std::string("[skin]/") + row->folder + "/" + row->file;
        return row;
    }
    return nullptr;
}

int32_t BrevlinSkin::GetImageNumber(int32_t index)
{
    const int32_t rows = static_cast<int32_t>(sizeof kImageTable / sizeof kImageTable[0]);
    return index >= 0 && index < rows ? kImageTable[index].number : -1;
}

bool BrevlinSkin::LoadCellImages()
{
    m_rowsProcessed = 0;
    for (const ImageRow* row = kImageTable; row->number != -1; ++row)
    {
        // A failed load is passed over: that slot stays empty and the remaining rows are still
        // tried, so the counter tells rows tried and not images loaded.
        LoadSlotImage(row->number);
        ++m_rowsProcessed;
    }
    return true;
}

bool BrevlinSkin::LoadSlotImage(int32_t number)
{
    std::string resolved;
    // A number out of range or without a row returns here with the slots untouched. Past this
    // point the old image is dropped even if the new one fails to load.
    if (number < 0 || number >= kImageSlots || !ResolveImagePath(number, resolved))
        return false;
    // "path;key=value;...": a first part without "=" is the path, "i" replaces
    // it, "p" is the inset fraction; other keys are the buttons'.
    std::string imagePath = resolved;
    bool firstPart = true;
    bool hasInset = false;
    float inset = 0.0f;
    size_t start = 0;
    // For "a.png;p=0.25;i=b.png" the first part sets a.png, the second the inset 0.25, and the
    // third replaces the path with b.png. The "<=" lets an empty text through as one empty part,
    // which leaves the path empty.
    while (start <= resolved.size())
    {
        size_t end = resolved.find(';', start);
        if (end == std::string::npos)
            end = resolved.size();
        const std::string part = resolved.substr(start, end - start);
        const size_t eq = part.find('=');
        if (eq == std::string::npos)
        {
            if (firstPart)
                imagePath = part;
        }
        else
        {
            const std::string key = part.substr(0, eq);
            const std::string value = part.substr(eq + 1);
            if (key == "i" && !value.empty())
                imagePath = value;
            else if (key == "p")
            {
                inset = std::strtof(value.c_str(), nullptr);
                hasInset = true;
            }
        }
        firstPart = false;
        start = end + 1;
    }
    Slot& slot = m_slots[number];
    if (slot.image)
        slot.image->Release();
    slot = Slot();
    if (!imagePath.empty() && GetGuiAdaptor())
        slot.image = GetGuiAdaptor()->LoadSkinImage(imagePath.c_str(), false);
    if (!slot.image)
        return false;
    slot.w = slot.image->GetWidth();
    slot.h = slot.image->GetHeight();
    // Without a "p" the image keeps the inset it was loaded with.
    if (hasInset)
        slot.image->SetImageInsetFraction(inset);
    return true;
}

KxImage* BrevlinSkin::GetImage(int32_t number) const
{
    return number >= 0 && number < kImageSlots ? m_slots[number].image : nullptr;
}

int32_t BrevlinSkin::GetImageSlotWidth(int32_t number) const
{
    return number >= 0 && number < kImageSlots ? m_slots[number].w : 0;
}

int32_t BrevlinSkin::GetImageSlotHeight(int32_t number) const
{
    return number >= 0 && number < kImageSlots ? m_slots[number].h : 0;
}

const char* BrevlinSkin::GetMessage(int32_t number, int32_t* length) const
{
    if (length)
        *length = 0;
    if (!m_catalogue)
        return nullptr;
    // The number alone: the catalogue reads it as "bv_<number>" in its XML
    // form and as the message number in its compiled form.
    char key[24];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(number));
    const char* text = m_catalogue->Lookup(key);
    if (length && text)
        *length = static_cast<int32_t>(std::strlen(text));
    return text;
}

uint32_t BrevlinSkin::GetTrackColour(int32_t track) const
{
    return track >= 0 && track < static_cast<int32_t>(m_trackTable.size()) ? m_trackTable[track].colour : 0;
}

// Reduces the effect text to the part of its short name before the first quote and looks that up.
// No text, or a short name that starts with a quote, sets isEmpty and uses the "empty" entry; a
// name the table lacks gives an empty string with isEmpty false.
void BrevlinSkin::GetFxCellSkinString(const char* effect, std::string& skinString, bool* isEmpty) const
{
    skinString.clear();
    std::string name;
    if (effect && *effect)
    {
        const char* shortName = GetContentShortName(effect);
        const char* quote = std::strchr(shortName, '"');
        name.assign(shortName, quote ? static_cast<size_t>(quote - shortName) : std::strlen(shortName));
    }
    if (isEmpty)
        *isEmpty = name.empty();
    if (name.empty())
        name = "empty";
    const auto& table = GetTable("fxcell");
    auto it = table.find(name);
    if (it != table.end())
        skinString = it->second;
}

bool BrevlinSkin::GetEffectCellImage(const char* kind, std::string& image)
{
    image.clear();
    if (!kind)
        return false;
    const auto& table = GetTable("fxcell");
    auto it = table.find(kind);
    if (it == table.end() || it->second.empty())
        return false;
    image = it->second;
    return true;
}

bool BrevlinSkin::GetEffectCellSize(int32_t* width, int32_t* height)
{
    int32_t column = -1, row = -1;
    GetSpecialPosition(kCellGlobalFx, &column, &row);
    if (column < 0 || row < 0)
        return false;
    const mm_cellinfo* cell = GetCell(column, row);
    // SetCellKind may later give the recorded cell another kind without clearing the position, so
    // the kind is checked again.
    if (!cell || cell->kind != kCellGlobalFx || cell->w <= 0 || cell->h <= 0)
        return false;
    if (width)
        *width = cell->w;
    if (height)
        *height = cell->h;
    return true;
}

// ReadElementValues stores its own default for an attribute missing from the file, so def counts
// just for keys that were not stored at all.
int32_t BrevlinSkin::GetSkinValue(const char* element, const char* attribute, int32_t def) const
{
    auto it = m_values.find(std::string(element) + "." + attribute);
    return it == m_values.end() ? def : it->second;
}

const std::string& BrevlinSkin::GetSkinText(const char* element, const char* attribute) const
{
    auto it = m_texts.find(std::string(element) + "." + attribute);
    return it == m_texts.end() ? kNoText : it->second;
}

const std::map<std::string, std::string>& BrevlinSkin::GetTable(const char* element) const
{
    // The order must match kTableNames in the parser: both index m_tables.
    static const char* const names[4] = {"fxcell", "cellbuttons", "celloverlays", "gemvanecells"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(names[i], element) == 0)
            return m_tables[i];
    return kNoTable;
}

void BrevlinSkin::GetSpecialPosition(int32_t kind, int32_t* column, int32_t* row) const
{
    const bool valid = kind >= 0 && kind < 32;
    if (column)
        *column = valid ? m_special[kind][0] : -1;
    if (row)
        *row = valid ? m_special[kind][1] : -1;
}

// Writes the kind into the cell and, for the kinds listed below, records where it is. Which cell
// wins depends on the kind, so the order of the "celllist" entries matters.
void BrevlinSkin::SetCellKind(int32_t column, int32_t row, int32_t kind)
{
    mm_cellinfo* cell = GetCell(column, row);
    if (!cell || row < 0)
        return;
    cell->kind = kind;
    if (kind == kCellGlobalFx || kind == kCellContent || kind == kCellTrackFx)
        cell->vars.content.Clear();
    switch (kind)
    {
    // These record the latest cell: a second one replaces the first.
    case 1: case 2: case 3: case 4: case 6: case 8: case 9: case 10: case 11: case 12: case 18: case 19: case 22:
    case 28:
        m_special[kind][0] = column;
        m_special[kind][1] = row;
        break;
    case 5:
    case 7:
        // Kind 7 is recorded under 5, so GetSpecialPosition(7) stays at (-1, -1).
        m_special[5][0] = column;
        m_special[5][1] = row;
        break;
    case 16:
        // The column follows the latest cell and the row stays with the first: columns 2 to 3 by
        // rows 7 to 8 end as (3, 7).
        m_special[16][0] = column;
        if (m_special[16][1] == -1)
            m_special[16][1] = row;
        break;
    case 17:
        // Just a row is recorded for this kind; its column stays -1.
        if (m_special[17][1] == 0)
            m_special[17][1] = row;
        break;
    case 20:
        // Once a column other than 0 is recorded, later cells change nothing.
        if (m_special[20][0] == 0)
        {
            m_special[20][0] = column;
            m_special[20][1] = row;
        }
        break;
    default:
        break;
    }
}

void BrevlinSkin::SetCellAdvancedKind(int32_t column, int32_t row, int32_t kind)
{
    mm_cellinfo* cell = GetCell(column, row);
    if (!cell || row < 0)
        return;
    cell->advancedKind = kind;
    // The advanced list is read after the basic one, so its kind 5 takes over the position
    // recorded there; the cell's basic kind is untouched.
    if (kind == 5)
    {
        m_special[5][0] = column;
        m_special[5][1] = row;
    }
}

void BrevlinSkin::CopyCellBounds()
{
    for (int32_t r = 0; m_table && r < m_rows; ++r)
        for (int32_t c = 0; c < m_columns; ++c)
        {
            mm_cellinfo& cell = m_table[r * m_columns + c];
            // Columns and rows without bounds in the file get 0.
            const bool hasX = c < m_colBoundCount;
            const bool hasY = r < m_rowBoundCount;
            cell.x = hasX ? m_colBounds[c][0] : 0;
            cell.lastX = hasX ? m_colBounds[c][1] : 0;
            cell.w = hasX ? BrevlinCellSpan(cell.x, cell.lastX, 1) : 0;
            cell.y = hasY ? m_rowBounds[r][0] : 0;
            cell.lastY = hasY ? m_rowBounds[r][1] : 0;
            cell.h = hasY ? BrevlinCellSpan(cell.y, cell.lastY, 1) : 0;
        }
}

KxFont* CreateSkinFont(KxWidget* widget, int32_t size)
{
    // Callers get null for a widget that is missing, has no surface or whose surface has no
    // adaptor.
    KxHostSurface* surface = widget ? widget->GetSurface() : nullptr;
    KxGuiAdaptor* adaptor = surface ? surface->GetGuiAdaptor() : nullptr;
    return adaptor ? adaptor->GetFont(size, true) : nullptr;
}
