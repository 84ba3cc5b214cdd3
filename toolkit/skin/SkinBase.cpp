/*
 * Keeps a list of skin descriptions, picks one for the surface's size and pulls sizes, colours and
 * other numbers out of its text. The constructor scans the built-in description into
 * m_descriptions. ReadSkinXml loads a named file or falls back on ChooseSkin, then has ReadMetrics
 * fill the help, gadget and advert values that the getters answer. RescaleBaseMetrics works on
 * those values, so it belongs after a read, and the next read replaces its results. The
 * description text is handed to the caller, who frees it.
 */
#include "toolkit/skin/SkinBase.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/skin/KxTextScan.h"
#include "toolkit/core/KxToolkitLimits.h"

namespace
{
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// "w,h"; a missing height reads 0.
KxPoint ReadSize(KxTextSpan element)
{
    // "640,920" gives 640 and 920. The comma is searched from where the first number stopped, so
    // "640 , 920" reads the same, since the number scan skips leading blanks.
    KxPoint size = {0, 0};
    const KxTextSpan value = KxScanAttribute(element, "size");
    if (!value.IsValid()) return size;
    const char* stop = value.begin;
    size.x = KxScanNumber(value.begin, value.end, &stop);
    const char* comma = static_cast<const char*>(std::memchr(stop, ',', static_cast<size_t>(value.end - stop)));
    if (comma) size.y = KxScanNumber(comma + 1, value.end);
    return size;
}

// A negative length gives an empty span, never one whose end lies before its beginning.
KxTextSpan Whole(const char* text, int32_t length) { return {text, text + (length > 0 ? length : 0)}; }

// Multiplied in 64 bits because sizes read from a file can be large enough to overflow 32.
int64_t Area(const SkinBase::Description& d) { return int64_t(d.width) * int64_t(d.height); }
}  // namespace

SkinBase::SkinBase(KxContext* context, KxHostSurface* surface, const char* name)
    : KxSkin(surface ? surface->GetGuiAdaptor() : nullptr, name), m_context(context), m_surface(surface)
{
    // Taken once here; ChooseSkin asks the surface again for its current size.
    if (m_surface) m_designSize = m_surface->GetSizeValue();
    ScanSkins();
}

SkinBase::~SkinBase() { ClearSkins(); }

void SkinBase::ClearSkins() { m_descriptions.clear(); }

int32_t SkinBase::ScanSkins()
{
    KxFileSystem* fs = KxFileSystem::ForContext(m_context);
    if (!fs) return kSkinNotFound;
    KxStatRecord record;
    if (fs->Stat(kBuiltInPath, &record) != 0) return kSkinNotFound;
    int32_t size = 0;
    unsigned char* data = fs->ReadFile(kBuiltInPath, &size);
    if (!data || size <= 0)
    {
        KxFree(data);
        return kSkinNotFound;
    }
    const KxTextSpan text = Whole(reinterpret_cast<const char*>(data), size);
    const KxTextSpan screen = KxScanElement(text, "<screen", "</screen>");
    if (!screen.IsValid())
    {
        KxFree(data);
        return kSkinNotFound;
    }
    // The prefix stays empty, so ChooseSkin considers this description only when it is asked for
    // an empty or null prefix.
    Description d;
    d.folder = kBuiltInFolder;
    d.path = kBuiltInPath;
    d.fileName = "skin.xml";
    const KxPoint wh = ReadSize(screen);
    d.width = wh.x;
    d.height = wh.y;
    d.advertHeight = KxScanIntAttribute(KxScanElement(text, "<ad", "</ad>"), "height", 0);
    // The spans above point into data, so it is freed only after the last value has been read from
    // them.
    KxFree(data);

    bool known = false;
    // Compared by path, so scanning again does not list the built-in description twice.
    for (const Description& e : m_descriptions) known = known || EqualNoCase(e.path, d.path);
    if (!known) m_descriptions.push_back(d);

    // Drops every description whose file is gone, including ones added through AddDescription. The
    // index stays put after an erase because the next entry has moved into its place.
    for (size_t i = 0; i < m_descriptions.size();)
    {
        if (fs->Stat(m_descriptions[i].path.c_str(), &record) != 0)
            m_descriptions.erase(m_descriptions.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    return m_descriptions.empty() ? kSkinNotFound : 0;
}

// Hands over a buffer only with a positive length. Answers -1 when the file cannot be read and
// kSkinNotFound when it is empty, and *text is null in both cases.
int32_t SkinBase::ReadDescriptionFile(const std::string& path, char** text)
{
    *text = nullptr;
    KxFileSystem* fs = KxFileSystem::ForContext(m_context);
    if (!fs) return -1;
    int32_t size = 0;
    unsigned char* data = fs->ReadFile(path.c_str(), &size, true, kKxMaxSkinDescriptionBytes);
    if (!data) return -1;
    if (size <= 0)
    {
        KxFree(data);
        return kSkinNotFound;
    }
    *text = reinterpret_cast<char*>(data);
    return size;
}

// Looks first for an exact size match that can be read. Failing that, it takes the largest
// description that fits the surface, and only when none fits, the one that exceeds it least. With
// a 640x920 surface, 640x918 is preferred to 320x480, and 1280x1840 is used only if nothing
// smaller is listed.
int32_t SkinBase::ChooseSkin(const char* prefix, std::string& folder, char** text)
{
    *text = nullptr;
    const std::string wanted = prefix ? prefix : "";
    const KxPoint size = m_surface ? m_surface->GetSizeValue() : KxPoint{0, 0};

    // Points into m_descriptions, which must not change until this method returns.
    const Description* chosen = nullptr;
    for (const Description& d : m_descriptions)
    {
        if (!EqualNoCase(d.prefix, wanted) || d.width != size.x || d.height != size.y) continue;
        char* probe = nullptr;
        // A trial read: when several descriptions have the exact size, the first one with readable
        // text wins.
        const int32_t n = ReadDescriptionFile(d.path, &probe);
        KxFree(probe);
        if (n > 0)
        {
            chosen = &d;
            break;
        }
    }
    if (!chosen)
    {
        const Description* tooLarge = nullptr;
        int64_t tooLargeDistance = 0;
        const Description* fitting = nullptr;
        for (const Description& d : m_descriptions)
        {
            if (!EqualNoCase(d.prefix, wanted)) continue;
            if (d.width == size.x && d.height == size.y)
            {
                fitting = &d;
                break;
            }
            // Two pixels of excess are tolerated: on a surface 640 wide, a width of 642 still fits
            // and 643 is too large. The 64-bit casts keep extreme sizes from overflowing the
            // subtraction.
            if (int64_t(size.x) < int64_t(d.width) - 2 || int64_t(size.y) < int64_t(d.height) - 2)
            {
                // The sum of the differences in width and height: 1280x1840 against 640x920 gives
                // 640 + 920 = 1560. On a tie the earlier description stays.
                const int64_t distance = std::llabs(int64_t(d.width) - size.x) + std::llabs(int64_t(d.height) - size.y);
                if (!fitting && (!tooLarge || distance < tooLargeDistance))
                {
                    tooLarge = &d;
                    tooLargeDistance = distance;
                }
            }
            else if (!fitting || Area(d) > Area(*fitting))
            {
                fitting = &d;
            }
        }
        chosen = fitting ? fitting : tooLarge;
    }
    if (!chosen) return kSkinNotFound;

    const int32_t length = ReadDescriptionFile(chosen->path, text);
    if (length <= 0) return length < 0 ? length : kSkinNotFound;
    // Set only after the text has been read, so a failed choice does not alter the screen size,
    // folder or path.
    m_screen = {chosen->width, chosen->height};
    folder = chosen->folder;
    SetFolder(chosen->folder.c_str());
    m_descriptionPath = chosen->path;
    return length;
}

int32_t SkinBase::ReadSkinXml(const char* path, char** text, const char* prefix)
{
    *text = nullptr;
    // Cleared before the path is checked, so a rejected path does not leave the previous skin's
    // folder in force.
    SetFolder("");
    KxFileSystem* fs = KxFileSystem::ForContext(m_context);
    KxStatRecord record;
    if (!path || !*path || !fs || fs->Stat(path, &record) != 0) return kSkinNotFound;
    m_descriptionPath.clear();

    // Masks the file type bits of the mode and compares them with the directory type; anything
    // else is tried as a file.
    const bool isFile = (record.mode & 0xF000) != 0x4000;
    int32_t length = 0;
    if (isFile)
    {
        const std::string p(path);
        const size_t slash = p.rfind('/');
        // "a/b/skin.xml" gives the folder "a/b"; a bare file name gives an empty one.
        SetFolder(slash == std::string::npos ? "" : p.substr(0, slash).c_str());
        length = ReadDescriptionFile(p, text);
    }
    bool chose = false;
    if (!isFile || length <= 0)
    {
        KxFree(*text);
        *text = nullptr;
        std::string folder;
        // On success this also sets the folder and the description path, replacing what was
        // derived from the given path.
        length = ChooseSkin(prefix, folder, text);
        if (length < 0) return length;
        chose = true;
    }

    const KxTextSpan whole = Whole(*text, length);
    const KxTextSpan screen = KxScanElement(whole, "<screen", "</screen>");
    if (!screen.IsValid())
    {
        KxFree(*text);
        *text = nullptr;
        SetFolder("");
        m_descriptionPath.clear();
        return kSkinNotFound;
    }
    // The size in the text itself replaces the one ChooseSkin took from the list entry.
    m_screen = ReadSize(screen);
    m_generic = {KxScanIntAttribute(screen, "genericw", -1), KxScanIntAttribute(screen, "generich", -1)};
    // Built from the folder, so it has to come after the calls that set it.
    m_pathPattern = GetFolder() + "/%s";
    // Skipped after a fallback, because ChooseSkin has already recorded the path of the file it
    // really read.
    if (isFile && !chose) m_descriptionPath = path;
    ReadMetrics(*text, length);
    return length;
}

// Sets defaults before reading, so nothing from the previously read skin survives where the new
// text has no such element or attribute.
void SkinBase::ReadMetrics(const char* text, int32_t length)
{
    const KxTextSpan whole = Whole(text, length);

    m_help = HelpValues();
    const KxTextSpan help = KxScanElement(whole, "<help", "</help>");
    if (help.IsValid())
    {
        HelpValues& h = m_help;
        const HelpValues d;
        h.vx = KxScanIntAttribute(help, "vx", d.vx);
        h.vy = KxScanIntAttribute(help, "vy", d.vy);
        h.vf = KxScanIntAttribute(help, "vf", d.vf);
        h.vc = KxScanIntAttribute(help, "vc", d.vc);
        h.va = KxScanIntAttribute(help, "va", d.va);
        h.fc = KxScanIntAttribute(help, "fc", d.fc);
        h.uc = KxScanIntAttribute(help, "uc", d.uc);
        h.hrc = KxScanIntAttribute(help, "hrc", d.hrc);
        h.hpc = KxScanIntAttribute(help, "hpc", d.hpc);
        h.hbwi = KxScanIntAttribute(help, "hbwi", d.hbwi);
        h.hbwh = KxScanIntAttribute(help, "hbwh", d.hbwh);
        h.tags = KxScanAttribute(help, "tags").ToString();
    }

    int32_t* m = m_metrics;
    // The even ids up to 20 stay 1; no attribute in the table below writes to them.
    for (int32_t id = 2; id <= 20; id += 2) m[id] = 1;
    m[3] = 0xff0000;
    m[5] = 0;
    m[7] = 0xffffff;
    m[9] = 0xd6d6d6;
    m[11] = 0x505050;
    m[13] = 0x9ca6a5;
    m[15] = 0x505050;
    m[17] = 0;
    m[19] = 0;
    m[21] = 0;
    m[22] = 0;
    m[23] = 5;
    m[24] = 0;
    m[25] = 50;
    m[26] = 50;
    m[27] = 0;
    m[28] = 0;
    m_maso = MasoRect();
    if (m_surface) m_surface->SetShowBoundaries(false);

    const KxTextSpan gadgets = KxScanElement(whole, "<gadgets", "</gadgets>");
    if (gadgets.IsValid())
    {
        struct Attr
        {
            int32_t id;
            const char* name;
            int32_t def;
            bool keepCurrent;
        };
        // Entries with keepCurrent fall back on the value assigned above, the others on def. The
        // two can differ: "sliderkw" is 50 when the text has no gadgets element, but 5 when the
        // element is there without that attribute.
        static const Attr kAttrs[] = {
            {3, "focusc", 0, true},
            {5, "listtc", 0, true},
            {7, "listbc", 0, true},
            {9, "listbfc", 0, true},
            {11, "listsbbc", 0, true},
            {13, "listsgfc", 0, true},
            {15, "listsgbc", 0, true},
            {17, "listcorner_transparentcolour", 0, false},
            {19, "listgrabber_fixedheight", 0, false},
            {21, "listgrabber_transparentcolour", 0, false},
            {22, "dfs", 0, false},
            {23, "sliderindent", 5, false},
            {24, "sliderbackground", static_cast<int32_t>(0xff000000u), false},
            {25, "sliderkw", 5, false},
            {26, "sliderkh", 5, false},
            {27, "masox", 0, false},
            {28, "masoy", 0, false},
        };
        for (const Attr& a : kAttrs)
            m[a.id] = KxScanIntAttribute(gadgets, a.name, a.keepCurrent ? m[a.id] : a.def);
        // x and y are copies of metrics 27 and 28; both places must be kept in step.
        m_maso.x = m[27];
        m_maso.y = m[28];
        m_maso.w = KxScanIntAttribute(gadgets, "masow", 100);
        m_maso.h = KxScanIntAttribute(gadgets, "masoh", 40);
        // Only the value 1 switches the boundaries on; they were switched off above for every skin
        // read.
        if (m_surface && KxScanIntAttribute(gadgets, "showboundary", 0) == 1) m_surface->SetShowBoundaries(true);
    }

    const KxTextSpan ad = KxScanElement(whole, "<ad", "</ad>");
    if (ad.IsValid())
    {
        m_advertHeight = KxScanIntAttribute(ad, "height", 0);
        m_advertUrl = KxScanAttribute(whole, "url").ToString();
    }
    else
    {
        m_advertHeight = 0;
        m_advertUrl.clear();
    }
}

int32_t SkinBase::ScaleCoordinate(int32_t value, float factor)
{
    const double scaled = static_cast<double>(static_cast<float>(value) * factor);
    // False only for NaN, which an infinite factor times 0 produces.
    if (!(scaled == scaled))
        return 0;
    // The limits are tested before the cast because converting an out-of-range floating value to
    // an integer is undefined in C++. Within range the cast truncates: 5 × 1.5 = 7.5 gives 7, and
    // -7.5 gives -7.
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

// Scales the current values in place, so a second call without a new read multiplies the factors
// together.
void SkinBase::RescaleBaseMetrics(float scaleX, float scaleY)
{
    auto sx = [scaleX](int32_t v) { return ScaleCoordinate(v, scaleX); };
    auto sy = [scaleY](int32_t v) { return ScaleCoordinate(v, scaleY); };
    m_help.vx = sx(m_help.vx);
    m_help.hbwi = sx(m_help.hbwi);
    m_help.vy = sy(m_help.vy);
    m_help.vf = sy(m_help.vf);
    for (int32_t id : {23, 25, 27})  // sliderindent, sliderkw, masox
        m_metrics[id] = sx(m_metrics[id]);
    for (int32_t id : {19, 22, 26, 28})  // listgrabber_fixedheight, dfs, sliderkh, masoy
        m_metrics[id] = sy(m_metrics[id]);
    // Copied from the metrics already scaled above; scaling them here as well would apply the
    // factor to x and y twice or let the copies drift apart.
    m_maso.x = m_metrics[27];
    m_maso.y = m_metrics[28];
    m_maso.w = sx(m_maso.w);
    m_maso.h = sy(m_maso.h);
}

int32_t SkinBase::GetValue(int32_t id)
{
    // Keeps the index inside the table, whose last id is 28; entries 0 and 1 are not given out.
    if (id < 2 || id >= kMetricCount) return 0;
    return m_metrics[id];
}
