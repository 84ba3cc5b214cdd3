#pragma once
// VosAppHelpViewer: shows help pages written in a small line-oriented subset
// of HTML in a list model (ListList, rows shown whole): conditions drop lines,
// long lines wrap to the list's width, and choosing a line follows its link
// (a jump in the page, another page, a web address or a local file).
// Not a widget; the quick-help dialog owns it. Message thread.
//
// Markup, only at the very start of a line, case ignored: "<hr>", "<b>",
// "<a href="target">" (the visible text follows), "<cond v="a;b">" ...
// "</cond>"; the first "&" of the visible text may be "&v;", "&n;", "&p;"
// or "&s;". Every text is cut on a UTF-8 boundary to the bounds of
// mixer_dialogs/BrevlinMixerDialogsLimits.h.
#include <cstdint>
#include <string>
#include <vector>

class KxContext;
class KxFont;
class KxHostSurface;
class ListList;
class StringResource;
struct KxListPaintInfo;

// How a help address is opened: (context, address). Web addresses (http,
// https) and checked local files each have one.
using VosAppHelpOpenFn = void (*)(void* context, const char* address);

// What the viewer is made with (stored unchanged).
struct VosAppHelpViewerSetup
{
    KxContext* context = nullptr;             // its file system reads raw pages
    const StringResource* strings = nullptr;  // the catalogue pages are looked up in
    ListList* list = nullptr;                 // receives the lines (not owned)
    std::string keyFormat = "bv_help_%s";     // a page name to its key ("%s" once)
    std::string conditions;                   // ";"-separated tokens
    KxFont* font = nullptr;                   // normal text (not owned)
    KxFont* boldFont = nullptr;               // "<b>" lines; null: the normal font drawn twice
    // 0xTTRRGGBB: text, background, help links, other links, selection bars, rule.
    uint32_t colours[6] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x0000FF, 0x000000};
    std::string product;                      // for "&v;"
    int32_t wordBits = 64;                    // 64 in the application, 32 in the plug-in
    int32_t sideBar = 2;                      // selection bar width, pixels
    int32_t indent = 2;                       // text indent after the bar, pixels
    std::string textN, textP;                 // for "&n;" and "&p;"
    int32_t listWidth = 0;                    // the list's width metric, pixels
    KxHostSurface* surface = nullptr;         // its size for "&s;"
    VosAppHelpOpenFn openWeb = nullptr;       // http and https addresses
    VosAppHelpOpenFn openFile = nullptr;      // checked local files (a path)
    void* openContext = nullptr;
};

class VosAppHelpViewer
{
public:
    enum : int32_t
    {
        kColourText,
        kColourBackground,
        kColourHelpLink,
        kColourWebLink,
        kColourSelection,
        kColourRule,
    };

    explicit VosAppHelpViewer(const VosAppHelpViewerSetup& setup);
    virtual ~VosAppHelpViewer();
    VosAppHelpViewer(const VosAppHelpViewer&) = delete;
    VosAppHelpViewer& operator=(const VosAppHelpViewer&) = delete;

    // Records a request (mode null: none); nothing loads until FollowPendingLink.
    void OpenPage(const char* name, const char* mode, bool raw);
    // Loads a pending request: its result (0, or -1 for a missing page); 0
    // when nothing was pending.
    int32_t FollowPendingLink();
    // Follows the link of the list's selected line.
    void FollowLink();
    // Renders a text as a page (tools and the fuzz harness; pages come
    // through OpenPage); anchor may be empty.
    void ShowText(const std::string& text, const std::string& anchor) { Render(text, anchor); }
    // Paints one list row.
    void PaintItem(const KxListPaintInfo* info);
    void SetLicencePage(const char* path);
    void SetSoftwareLicencePage(const char* path);
    void SetExtraConditions(const char* text);
    // The dialog's font after a resize replaces the normal font (not owned).
    void SetFont(KxFont* font) { m_setup.font = font; }

    bool HasPendingRequest() const { return m_pending; }
    const std::string& GetVersionText() const { return m_version; }
    const std::string& GetLicencePage() const { return m_licence; }
    const std::string& GetSoftwareLicencePage() const { return m_softwareLicence; }
    const std::string& GetModeWord() const { return m_mode; }
    const std::string& GetExtraConditions() const { return m_extra; }
    int32_t GetUsableWidth() const { return m_usableWidth; }
    // The last address handed to an opener, or refused ("" when none).
    const std::string& GetLastAddress() const { return m_lastAddress; }

    // Pieces of the markup, public for the tests and the fuzz harness.
    // The markup prefix of a line ("<a href=...>" or "<b>"), "" when none.
    static std::string MarkupPrefix(const std::string& line);
    // An address as opened: any "scheme:" kept, else "http://" in front.
    static std::string NormaliseAddress(const std::string& target);
    // Cuts text to at most bytes, never inside a UTF-8 character.
    static void CutUtf8(std::string& text, size_t bytes);

private:
    int32_t Load(const std::string& name, const std::string* mode, bool raw);
    void Render(const std::string& text, const std::string& anchor);
    void AddLine(const std::string& line);
    void AddItem(std::string item, size_t bytes);
    std::string Substitute(const std::string& visible) const;
    bool TokenListed(const std::string& token) const;
    int32_t FindItem(const std::string& text) const;
    void OpenAddress(const std::string& address);

    VosAppHelpViewerSetup m_setup;
    std::string m_version;
    std::string m_licence, m_softwareLicence;
    std::string m_extra;
    std::string m_mode;
    int32_t m_usableWidth = 0;
    // The pending request.
    bool m_pending = false;
    std::string m_pendingName;
    bool m_pendingHasMode = false;
    std::string m_pendingMode;
    bool m_pendingRaw = false;
    // The condition state while a page renders.
    bool m_inBlock = false;
    bool m_blockSatisfied = false;
    std::vector<std::string> m_items;
    std::string m_lastAddress;
};
