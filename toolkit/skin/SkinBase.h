#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxGraphics.h"

class KxContext;
class KxHostSurface;

// Error code of every skin lookup that finds no usable description.
constexpr int32_t kSkinNotFound = -999;

// The toolkit's skin: knows the skin descriptions ("skin.xml"), chooses the
// one that suits the host surface's size, reads the elements the toolkit
// needs (screen, help, gadgets, ad) and answers the numbered metrics. The
// mixer's skin derives from it and reads its own elements from the same text.
// User-interface thread.
class SkinBase : public KxSkin
{
public:
    // The built-in description.
    static constexpr const char* kBuiltInFolder = "quenvar/brevlin/skins/640x920";
    static constexpr const char* kBuiltInPath = "quenvar/brevlin/skins/640x920/skin.xml";

    // One known description.
    struct Description
    {
        std::string folder;
        std::string path;
        std::string fileName;
        std::string prefix;  // the file name up to and including its first "_", or ""
        int32_t width = 0;
        int32_t height = 0;
        int32_t advertHeight = 0;
    };

    // Values handed to the mixer's help display.
    struct HelpValues
    {
        int32_t vx = 50, vy = 50, vf = 14, vc = 0, va = 0;
        int32_t fc = 255, uc = 0xff0000, hrc = 0, hpc = 0xff00;
        int32_t hbwi = 2, hbwh = 2;
        std::string tags;
    };

    // The mixer's "maso" rectangle.
    struct MasoRect
    {
        int32_t x = 0, y = 0, w = 100, h = 40;
    };

    // Records the surface's current size as the design size and scans.
    SkinBase(KxContext* context, KxHostSurface* surface, const char* name);
    ~SkinBase() override;

    // 0 when at least one known description remains, kSkinNotFound when none.
    int32_t ScanSkins();
    // Chooses among the descriptions of that prefix (case ignored) for the
    // surface's current size. On success *text is the description (KxMalloc,
    // NUL-terminated, free with KxFree), folder its folder, and the length is
    // returned; otherwise a negative error and *text null.
    int32_t ChooseSkin(const char* prefix, std::string& folder, char** text);
    // Reads a description from a skin.xml path, or chooses one when the path
    // names a folder or the file cannot be read. Same results as ChooseSkin.
    int32_t ReadSkinXml(const char* path, char** text, const char* prefix);
    void ClearSkins();

    // Ids 2-28 of the metrics table; 1 (the skin folder, a text) answers 0:
    // use GetFolder. Any other id 0.
    int32_t GetValue(int32_t id) override;
    int32_t GetScreenWidth() override { return m_screen.x; }
    int32_t GetScreenHeight() override { return m_screen.y; }
    int32_t GetGenericWidth() override { return m_generic.x; }
    int32_t GetGenericHeight() override { return m_generic.y; }

    const std::vector<Description>& GetDescriptions() const { return m_descriptions; }
    // Adds a description to the list (the mixer or a test registers more).
    void AddDescription(const Description& description) { m_descriptions.push_back(description); }
    KxPoint GetDesignSize() const { return m_designSize; }
    // The skin folder followed by "/%s".
    const std::string& GetPathPattern() const { return m_pathPattern; }
    const std::string& GetDescriptionPath() const { return m_descriptionPath; }
    const HelpValues& GetHelp() const { return m_help; }
    // Appends to the help condition tags (the mixer adds its switches).
    void AppendHelpTags(const char* text) { m_help.tags += text ? text : ""; }
    const MasoRect& GetMaso() const { return m_maso; }
    int32_t GetAdvertHeight() const { return m_advertHeight; }
    const std::string& GetAdvertUrl() const { return m_advertUrl; }
    KxContext* GetContext() const { return m_context; }
    KxHostSurface* GetSurface() const { return m_surface; }

protected:
    // A derived skin drawn for another screen size rescales the base metrics
    // with its factors (truncation): help "vx", "hbwi" and gadgets
    // "sliderindent", "sliderkw", "masox", "masow" horizontally; help "vy",
    // "vf" and gadgets "listgrabber_fixedheight", "dfs", "sliderkh", "masoy",
    // "masoh" vertically.
    void RescaleBaseMetrics(float scaleX, float scaleY);
    // value × factor truncated toward zero, held to the int32 range (a skin
    // drawn for a tiny screen gives large factors).
    static int32_t ScaleCoordinate(int32_t value, float factor);

private:
    static constexpr int32_t kMetricCount = 29;

    int32_t ReadDescriptionFile(const std::string& path, char** text);
    void ReadMetrics(const char* text, int32_t length);

    KxContext* m_context;
    KxHostSurface* m_surface;
    KxPoint m_designSize = {0, 0};
    std::vector<Description> m_descriptions;
    std::string m_pathPattern;
    std::string m_descriptionPath;
    KxPoint m_screen = {0, 0};
    KxPoint m_generic = {-1, -1};
    HelpValues m_help;
    MasoRect m_maso;
    int32_t m_metrics[kMetricCount] = {};
    int32_t m_advertHeight = 0;
    std::string m_advertUrl;
};
