#pragma once
// BrevlinSkin: the mixer skin. The toolkit skin (SkinBase) reads the generic
// elements of the chosen "skin.xml"; this class reads the mixer's elements of
// the same file (ParseMixerSkin): the grid and its bounds (AudioGrid), the
// track table, the scalar values of the drawing elements, the magic areas,
// the grid lines and four tables of skin strings. It owns the skin's
// catalogue "messages", every PNG image under the skin folder and the slots
// of the fixed image table, and rescales every coordinate once when the
// design size differs from the host surface's size.
//
// BrevlinSkin.cpp: life, Load, images, lookups, rescaling.
// BrevlinSkin_Parse.cpp: ParseMixerSkin and the list readers.
//
// Message thread.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mixer/skin/AudioGrid.h"
#include "toolkit/skin/SkinBase.h"

// Cell bounds come from the skin file: a span is worked out in 64 bits and held to int32.
inline int32_t BrevlinCellSpan(int32_t first, int32_t last, int32_t extra)
{
    const int64_t span = int64_t(last) - int64_t(first) + extra;
    return span > INT32_MAX ? INT32_MAX : span < INT32_MIN ? INT32_MIN : int32_t(span);
}

class KxContext;
class KxFont;
class KxHostSurface;
class KxImage;
class KxWidget;
class StringResource;
class VosContext;

class BrevlinSkin : public SkinBase, public AudioGrid
{
public:
    static constexpr int32_t kImageSlots = 200;

    // One row of the fixed image table.
    struct ImageRow
    {
        int32_t number;
        const char* folder;  // or the overlay key
        const char* file;
        bool overlay;        // a "celloverlays" entry may replace it
    };

    struct TrackEntry
    {
        uint32_t colour = 0;
        int32_t message = -1;
        int32_t alignment = 0;
    };

    struct MagicArea
    {
        int32_t x = 0, y = 0, w = 0, h = 0;
        char key = 0;
    };

    BrevlinSkin(VosContext* sound, KxContext* context, KxHostSurface* surface, const char* skinsFolder);
    ~BrevlinSkin() override;

    // Loads a skin folder (or a "skin.xml" path) with a skin name: 0, or
    // -999 when the file cannot be found or read or the grid is refused. With
    // loadImages the PNG images under the skin folder are loaded (an
    // engine-only mixer needs none).
    int32_t Load(const char* path, const char* name, bool loadImages = true);
    // The mixer's elements of a skin text: 0, or -999 for a missing required
    // element or a refused grid (values read before it stay).
    int32_t ParseMixerSkin(const char* text, int32_t length);
    // The fixed image table into the image slots; always true.
    bool LoadCellImages();
    // One slot of the fixed image table (anew); false when the number is not
    // in the table or its image does not load (the slot stays empty).
    bool LoadSlotImage(int32_t number);

    // ---- Lookups
    // The fixed image table row of a number and its path, or null.
    const ImageRow* ResolveImagePath(int32_t number, std::string& path) const;
    // The image number of a table row, -1 past the end.
    static int32_t GetImageNumber(int32_t index);
    // The image in a slot, or null.
    KxImage* GetImage(int32_t number) const;
    int32_t GetImageSlotWidth(int32_t number) const;
    int32_t GetImageSlotHeight(int32_t number) const;
    int32_t GetCellImageRowsProcessed() const { return m_rowsProcessed; }
    const std::vector<KxImage*>& GetImageList() const { return m_imageList; }
    // Message "bv_<number>" of the skin's catalogue ("" when missing); null
    // without a catalogue.
    const char* GetMessage(int32_t number, int32_t* length) const;
    bool HasCatalogue() const { return m_catalogue != nullptr; }
    uint32_t GetTrackColour(int32_t track) const;
    const std::vector<TrackEntry>& GetTrackTable() const { return m_trackTable; }
    // The "fxcell" image text of a unit kind (exact key); false when none.
    bool GetEffectCellImage(const char* kind, std::string& image) override;
    // The size of the grid cell of kind 11 (the global effect cell); false
    // without one or with an empty rectangle.
    bool GetEffectCellSize(int32_t* width, int32_t* height) override;
    // The FX cell skin string of an effect text ("empty" for none).
    void GetFxCellSkinString(const char* effect, std::string& skinString, bool* isEmpty) const;
    // A scalar of an element ("draw", "barx"); def when the skin has none.
    int32_t GetSkinValue(const char* element, const char* attribute, int32_t def = 0) const;
    const std::string& GetSkinText(const char* element, const char* attribute) const;
    // The four tables: "fxcell", "cellbuttons", "celloverlays", "gemvanecells".
    const std::map<std::string, std::string>& GetTable(const char* element) const;
    const std::vector<MagicArea>& GetMagicAreas() const { return m_magic; }
    const std::vector<int32_t>& GetLines() const { return m_lines; }
    // The (column, row) recorded for a special cell kind; (-1, -1) when none.
    void GetSpecialPosition(int32_t kind, int32_t* column, int32_t* row) const;
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    int32_t GetFxColumn() const { return GetSkinValue("grid", "fxcolind"); }

    // ---- Grid building (also used by the list readers)
    void SetCellKind(int32_t column, int32_t row, int32_t kind);
    void SetCellAdvancedKind(int32_t column, int32_t row, int32_t kind);
    void CopyCellBounds();

    VosContext* GetSoundContext() const { return m_sound; }

private:
    struct Slot
    {
        KxImage* image = nullptr;
        int32_t a = 0, b = 0;
        int32_t w = 0, h = 0;
    };

    void ReleaseImages();
    void LoadImageWalk(const std::string& folder, int32_t depth);
    void Rescale();
    void SetValue(const char* element, const char* attribute, int32_t value);
    int32_t ReadElementValues(const char* text, int32_t length, const char* element, bool required);
    bool ReadGrid(const char* text, int32_t length);

    VosContext* m_sound;
    std::string m_skinsFolder;
    StringResource* m_catalogue = nullptr;
    std::vector<KxImage*> m_imageList;
    Slot m_slots[kImageSlots];
    int32_t m_rowsProcessed = 0;
    int32_t m_colBounds[20][2] = {};
    int32_t m_colBoundCount = 0;
    int32_t m_rowBounds[20][2] = {};
    int32_t m_rowBoundCount = 0;
    std::vector<TrackEntry> m_trackTable;
    std::vector<MagicArea> m_magic;
    std::vector<int32_t> m_lines;
    int32_t m_special[32][2];
    int32_t m_globalBounds[4] = {};  // first x, last x, first y, last y
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    std::map<std::string, int32_t> m_values;       // "element.attribute"
    std::map<std::string, std::string> m_texts;    // "element.attribute"
    std::map<std::string, std::string> m_tables[4];
    bool m_gridRead = false;
};

// A font of that pixel size made by the widget's host adaptor (shared).
KxFont* CreateSkinFont(KxWidget* widget, int32_t size);
