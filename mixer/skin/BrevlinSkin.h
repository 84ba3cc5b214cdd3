#pragma once
#include <cstdint>
#include <string>

#include "toolkit/skin/SkinBase.h"

class KxContext;
class KxHostSurface;
class KxImage;
class VosContext;
struct mm_cellinfo;

// The mixer skin: the toolkit skin of the chosen skin folder plus the mixer's
// grid, images and catalogue. Created by the application's start-up on the
// host surface; Load reads the chosen "skin.xml". Message thread.
class BrevlinSkin : public SkinBase
{
public:
    // Maximum image number of the skin's image table.
    static constexpr int32_t kImageCount = 32;

    BrevlinSkin(VosContext* sound, KxContext* context, KxHostSurface* surface, const char* skinsFolder);
    ~BrevlinSkin() override;

    // Loads the skin of a folder (or a "skin.xml" path) with a file-name
    // prefix: 0, or the toolkit's failure code when no description is found.
    int32_t Load(const char* folder, const char* prefix);

    // Tracks of the grid and the cell table's size.
    int32_t GetTrackCount() const { return m_trackCount; }
    int32_t GetColumnCount() const { return m_columnCount; }
    int32_t GetRowCount() const { return m_rowCount; }
    // The image under a number of the image table, or null.
    KxImage* GetImage(int32_t number) const;
    // The cell at (column, row), or null.
    mm_cellinfo* GetCell(int32_t column, int32_t row);

    const std::string& GetSkinText() const { return m_text; }
    VosContext* GetSoundContext() const { return m_sound; }

protected:
    VosContext* m_sound;
    std::string m_skinsFolder;
    std::string m_text;
    int32_t m_trackCount = 0;
    int32_t m_columnCount = 0;
    int32_t m_rowCount = 0;
    KxImage* m_images[kImageCount] = {};
};
