/*
 * Turns help page text into list rows and carries out the links of those rows. OpenPage only
 * stores a request; FollowPendingLink loads it, raw pages from the file system and others from the
 * string catalogue, and Render splits the text into m_items and hands them to the list. Rows keep
 * their markup prefix, so PaintItem and FollowLink parse the row text again instead of using a
 * separate table of links. FollowLink moves the selection, stores a new page request or passes an
 * address to an opener callback. The condition flags and m_items are shared by Render and AddLine
 * and start afresh with each rendering.
 */
#include "mixer_dialogs/help/VosAppHelpViewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxUtf8.h"
#include "platform/KxPlatformFiles.h"
#include "base/StringResource.h"
#include "mixer_dialogs/BrevlinMixerDialogsLimits.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace help_viewer
{
// Both tags end with the opening quote, so their length without the terminator is the offset of
// the value.
constexpr char kLinkTag[] = "<a href=\"";
constexpr char kCondTag[] = "<cond v=\"";

bool StartsNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    // The casts are needed because tolower is undefined for negative values, and bytes of UTF-8
    // text are negative where char is signed.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool EqualsNoCase(const std::string& a, const char* b) { return a.size() == std::strlen(b) && StartsNoCase(a, b); }

// The link target: what lies between the tag's two quotes; false without the second.
bool LinkTarget(const std::string& line, std::string& target)
{
    if (!StartsNoCase(line, kLinkTag))
        return false;
    const size_t from = sizeof kLinkTag - 1;
    const size_t quote = line.find('"', from);
    if (quote == std::string::npos)
        return false;
    // For a link to help:eq, from is 9 and the closing quote is at 16, so 7 bytes are copied.
    target = line.substr(from, quote - from);
    return true;
}

// Chooses only the colour in PaintItem. FollowLink tests the same two prefixes itself, so a new
// kind of help link has to be added in both places.
bool IsHelpTarget(const std::string& target) { return StartsNoCase(target, "help:") || StartsNoCase(target, "find:"); }

// Appends the non-empty pieces to out without clearing it: "a;;b;" adds a and b. The loop runs
// while at equals the size too; at then becomes size plus one, which ends it.
void SplitTokens(const std::string& list, std::vector<std::string>& out)
{
    size_t at = 0;
    while (at <= list.size())
    {
        size_t end = list.find(';', at);
        if (end == std::string::npos)
            end = list.size();
        if (end > at)
            out.push_back(list.substr(at, end - at));
        at = end + 1;
    }
}

// Compares whole tokens with their case, unlike the tags: "pro" is not found in "product". An
// empty token is never found, since SplitTokens drops empty pieces.
bool HasToken(const std::string& list, const std::string& token)
{
    std::vector<std::string> tokens;
    SplitTokens(list, tokens);
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A local file that a browser may show: a regular, non-executable .html,
// .htm or .txt file.
bool IsShowableFile(const std::string& path)
{
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // One execute bit, whether for owner, group or others, is enough to refuse the file.
    if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return false;
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // The dot must lie in the last path component: in "/docs.html/readme" the dot is at 5 and the
    // slash at 10, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string extension = path.substr(dot);
    return EqualsNoCase(extension, ".html") || EqualsNoCase(extension, ".htm") || EqualsNoCase(extension, ".txt");
}

// Hands the list one item per call and advances the index kept in the context; -1 ends the list.
// The context must be exactly the pair type that Render builds, because the cast from void pointer
// is unchecked.
int32_t EnumerateItems(std::string& out, void* context)
{
    auto* state = static_cast<std::pair<const std::vector<std::string>*, size_t>*>(context);
    if (state->second >= state->first->size())
        return -1;
    out = (*state->first)[state->second++];
    return 0;
}
}  // namespace help_viewer

using namespace help_viewer;

VosAppHelpViewer::VosAppHelpViewer(const VosAppHelpViewerSetup& setup) : m_setup(setup)
{
    // The cuts apply to the stored copy; the caller's setup stays as it was.
    CutUtf8(m_setup.conditions, kBrevlinHelpConditionBytes);
    CutUtf8(m_setup.textN, kBrevlinHelpEntityBytes);
    CutUtf8(m_setup.textP, kBrevlinHelpEntityBytes);
    std::string product = m_setup.product;
    CutUtf8(product, kBrevlinHelpEntityBytes);
    // The product is at most kBrevlinHelpEntityBytes long, and the 64 spare bytes hold the fixed
    // words, the number and the terminator.
    char version[kBrevlinHelpEntityBytes + 64];
    std::snprintf(version, sizeof version, "%s, Windows, %d-bit", product.c_str(), static_cast<int>(setup.wordBits));
    m_version = version;
    // Bar and indent are taken off on both sides: a 300 pixel list with the default 2 and 2 leaves
    // 292. This is computed once, so SetFont does not change it.
    m_usableWidth = m_setup.listWidth - 2 * (m_setup.sideBar + m_setup.indent);
}

VosAppHelpViewer::~VosAppHelpViewer() = default;

void VosAppHelpViewer::CutUtf8(std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return;
    // The early return above keeps text[end] inside the string. Cutting a three-byte "aé" to 2
    // finds a continuation byte at index 2, steps back to 1 and leaves "a".
    size_t end = bytes;
    // Step back over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

std::string VosAppHelpViewer::MarkupPrefix(const std::string& line)
{
    if (StartsNoCase(line, "<b>"))
        return line.substr(0, 3);
    std::string target;
    if (!LinkTarget(line, target))
        return std::string();
    // The search for the closing bracket starts at the second quote, so a bracket inside the
    // target does not end the tag. LinkTarget has already made sure that the quote exists.
    const size_t quote = line.find('"', sizeof kLinkTag - 1);
    const size_t close = line.find('>', quote);
    return close == std::string::npos ? std::string() : line.substr(0, close + 1);
}

std::string VosAppHelpViewer::NormaliseAddress(const std::string& target)
{
    // A scheme is letters, digits, "+" and "-" before a ":" ("www.x.org:80" has none).
    size_t i = 0;
    while (i < target.size() && (std::isalnum(static_cast<unsigned char>(target[i])) || target[i] == '+' ||
                                 target[i] == '-'))
        ++i;
    const bool scheme = i > 0 && i < target.size() && target[i] == ':' &&
                        std::isalpha(static_cast<unsigned char>(target[0]));
    return scheme ? target : "http://" + target;
}

// There is one request slot: a second call before FollowPendingLink replaces the first. Whether a
// mode was given is kept apart from its text, because a null mode leaves the current mode word
// alone while an empty one clears it.
void VosAppHelpViewer::OpenPage(const char* name, const char* mode, bool raw)
{
    m_pending = true;
    m_pendingName = name ? name : "";
    CutUtf8(m_pendingName, kBrevlinHelpNameBytes);
    m_pendingHasMode = mode != nullptr;
    m_pendingMode = mode ? mode : "";
    CutUtf8(m_pendingMode, kBrevlinHelpNameBytes);
    m_pendingRaw = raw;
}

int32_t VosAppHelpViewer::FollowPendingLink()
{
    if (!m_pending)
        return 0;
    // The flag is cleared and the texts are copied before loading, so a request stored by anything
    // that Load calls would neither be lost nor change the arguments in use.
    m_pending = false;
    const std::string name = m_pendingName;
    const std::string mode = m_pendingMode;
    return Load(name, m_pendingHasMode ? &mode : nullptr, m_pendingRaw);
}

void VosAppHelpViewer::SetLicencePage(const char* path)
{
    // A null path becomes an empty one, for which a raw Load returns -1.
    m_licence = path ? path : "";
    CutUtf8(m_licence, kBrevlinHelpNameBytes);
}

void VosAppHelpViewer::SetSoftwareLicencePage(const char* path)
{
    m_softwareLicence = path ? path : "";
    CutUtf8(m_softwareLicence, kBrevlinHelpNameBytes);
}

// Takes effect at the next rendering; rows already in the list are not filtered again.
void VosAppHelpViewer::SetExtraConditions(const char* text)
{
    m_extra = text ? text : "";
    CutUtf8(m_extra, kBrevlinHelpConditionBytes);
}

// Fetches the page text and renders it. On -1 the rows and the mode word are unchanged, since both
// are touched only after a non-empty text has been found.
int32_t VosAppHelpViewer::Load(const std::string& requested, const std::string* mode, bool raw)
{
    std::string name = requested;
    std::string anchor;
    // A raw name is a file path and keeps its "#". Otherwise "intro#start" loads the page "intro"
    // with the anchor "start".
    const size_t hash = raw ? std::string::npos : name.find('#');
    if (hash != std::string::npos)
    {
        anchor = name.substr(hash + 1);
        name.resize(hash);
    }
    std::string text;
    if (raw)
    {
        // A licence page: a text file of the virtual file system, bounded.
        KxFileSystem* files = KxFileSystem::ForContext(m_setup.context);
        KxStatRecord record;
        if (!files || name.empty() || files->Stat(name.c_str(), &record) != 0)
            return -1;
        int32_t size = 0;
        unsigned char* bytes = files->ReadFile(name.c_str(), &size, true, kBrevlinHelpRawPageBytes);
        if (!bytes)
            return -1;
        // A size outside the bound leaves the text empty, which ends in -1 below; the buffer is
        // freed either way.
        if (size > 0 && size <= kBrevlinHelpRawPageBytes)
            text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        KxFree(bytes);
    }
    else if (m_setup.strings)
    {
        // The key format's first "%s" takes the name; never a printf format.
        std::string key = m_setup.keyFormat;
        const size_t at = key.find("%s");
        // With the default format the name "intro" gives the key "bv_help_intro".
        if (at != std::string::npos)
            key.replace(at, 2, name);
        const char* found = m_setup.strings->Lookup(key.c_str());
        text = found ? found : "";
    }
    if (text.empty())
        return -1;
    // Must come before Render, because the conditions of the page are tested against the new mode
    // word.
    if (mode)
        m_mode = *mode;
    Render(text, anchor);
    return 0;
}

void VosAppHelpViewer::Render(const std::string& text, const std::string& anchor)
{
    // Without this reset, a block left open by the previous page would go on dropping lines of
    // this one.
    m_inBlock = m_blockSatisfied = false;
    m_items.clear();
    size_t at = 0;
    while (at < text.size() && static_cast<int32_t>(m_items.size()) < kBrevlinHelpMaxItems)
    {
        const size_t end = text.find_first_of("\r\n", at);
        // The last line may lack a line break. A text that ends with a break gives no extra row,
        // as the loop stops at the end of the text.
        if (end == std::string::npos)
        {
            AddLine(text.substr(at));
            break;
        }
        AddLine(text.substr(at, end - at));
        // A carriage return followed by a line feed is one break. Two line feeds in a row enclose
        // an empty line, which becomes a blank row.
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    if (static_cast<int32_t>(m_items.size()) > kBrevlinHelpMaxItems)
        m_items.resize(static_cast<size_t>(kBrevlinHelpMaxItems));
    // Without a list the items are still built, but nothing is shown.
    ListList* list = m_setup.list;
    if (!list)
        return;
    // The state lives on this stack frame and points at m_items, so the callback must not be
    // called after Render returns.
    std::pair<const std::vector<std::string>*, size_t> state{&m_items, 0};
    list->Fill(nullptr, &EnumerateItems, &state, false);
    list->Refresh();
    if (KxGadget_List* gadget = list->GetListGadget())
    {
        // Rule rows are only 3 pixels high. Styles are set after Fill, by index, which works
        // because the list was given m_items in order.
        KxListItemStyle rule;
        rule.height = 3;
        for (size_t i = 0; i < m_items.size(); ++i)
            if (StartsNoCase(m_items[i], "<hr>"))
                gadget->SetItemStyle(static_cast<int32_t>(i), &rule);
    }
    int32_t selected = 0;
    if (!anchor.empty())
    {
        // The anchor has to equal a whole row, first as plain text and then as a bold line. When
        // neither exists the first row is selected.
        selected = FindItem(anchor);
        if (selected < 0)
            selected = FindItem("<b>" + anchor);
        selected = std::max(0, selected);
    }
    list->Select(selected, false);
    list->ShowAndFocus();
}

bool VosAppHelpViewer::TokenListed(const std::string& token) const
{
    return HasToken(m_setup.conditions, token) || (!m_mode.empty() && HasToken(m_mode, token)) ||
           (!m_extra.empty() && HasToken(m_extra, token));
}

// Condition tags only change the state and give no row. Other lines lose their prefix, have their
// entity replaced and are wrapped, and each piece gets the prefix back, so every row of a wrapped
// link can be chosen.
void VosAppHelpViewer::AddLine(const std::string& line)
{
    if (StartsNoCase(line, kCondTag))
    {
        // Blocks do not nest: a second opening tag replaces the state of the first, and the next
        // closing tag ends both.
        m_inBlock = true;
        m_blockSatisfied = false;
        const size_t from = sizeof kCondTag - 1;
        const size_t quote = line.find('"', from);
        // Without its closing quote the block is never satisfied.
        if (quote != std::string::npos)
        {
            // The tokens are alternatives: "a;b" is satisfied when either is listed. An empty
            // value satisfies nothing, so its block is dropped.
            std::vector<std::string> tokens;
            SplitTokens(line.substr(from, quote - from), tokens);
            for (const std::string& token : tokens)
                m_blockSatisfied = m_blockSatisfied || TokenListed(token);
        }
        return;
    }
    if (EqualsNoCase(line, "</cond>"))
    {
        m_inBlock = m_blockSatisfied = false;
        return;
    }
    // Tested after both condition tags, as otherwise a dropped block could never be closed.
    if (m_inBlock && !m_blockSatisfied)
        return;
    if (StartsNoCase(line, "<hr>"))
    {
        AddItem(line, kBrevlinHelpItemBytes);
        return;
    }
    const std::string prefix = MarkupPrefix(line);
    const bool bold = StartsNoCase(prefix, "<b>");
    // The same choice of font as in PaintItem; with a different one, the measured pieces would not
    // match the drawn width.
    KxFont* font = bold && m_setup.boldFont ? m_setup.boldFont : m_setup.font;
    // Replaced before measuring, so that the width is that of the value and not of the entity.
    const std::string visible = Substitute(line.substr(prefix.size()));
    const int32_t width = m_usableWidth;
    // The text stays in one row when it is empty, cannot be measured, fits, or when not even its
    // first character fits.
    if (visible.empty() || !font || font->TextWidth(visible.c_str()) <= width || font->FitChars(visible.c_str(), width) < 1)
    {
        AddItem(prefix + visible, kBrevlinHelpItemBytes);
        return;
    }
    // The bullet: a leading "-" and the blanks after it.
    std::string bullet;
    size_t start = 0;
    if (visible[0] == '-')
    {
        start = 1;
        while (start < visible.size() && IsBlank(visible[start]))
            ++start;
        // For "- Low cut" the bullet is the dash and its blank, and the text to wrap starts at 2.
        bullet = visible.substr(0, start);
    }
    const int32_t bulletWidth = bullet.empty() ? 0 : font->TextWidth(bullet.c_str());
    const int32_t room = width - bulletWidth;
    std::string rest = visible.substr(start);
    while (!rest.empty() && static_cast<int32_t>(m_items.size()) < kBrevlinHelpMaxItems)
    {
        const int32_t total = KxUtf8CharCount(rest.c_str());
        // At least one character per piece, so a narrow list still ends.
        const int32_t fit = std::max(1, std::min(total, room > 0 ? font->FitChars(rest.c_str(), room) : 1));
        // Fitting counts characters while the string is cut in bytes, hence the conversion.
        size_t bytes = static_cast<size_t>(KxUtf8ByteCount(rest.c_str(), fit));
        if (fit < total)
        {
            // The search includes the byte just after the fitting part, so a word that ends
            // exactly there stays whole: "mix the low end" with 7 fitting characters breaks at the
            // blank at 7. A blank at 0 is ignored, as it would give an empty piece.
            const size_t blank = rest.find_last_of(" \t", bytes);
            if (blank != std::string::npos && blank > 0)
                bytes = blank;
        }
        AddItem(prefix + bullet + rest.substr(0, bytes), kBrevlinHelpPieceBytes);
        // Only the first piece shows the dash; later ones start with a space in its place, which
        // indents them below the text.
        if (!bullet.empty())
            bullet[0] = ' ';
        // The blanks at the break belong to neither piece. At least one character is used up in
        // each round, so the loop ends.
        size_t next = bytes;
        while (next < rest.size() && IsBlank(rest[next]))
            ++next;
        rest.erase(0, next);
    }
}

// The bound covers the prefix too, so a long link target leaves fewer bytes for the visible text.
void VosAppHelpViewer::AddItem(std::string item, size_t bytes)
{
    CutUtf8(item, bytes);
    m_items.push_back(std::move(item));
}

std::string VosAppHelpViewer::Substitute(const std::string& visible) const
{
    std::string text = visible;
    const size_t amp = text.find('&');
    // Only the first "&" is looked at: "A&B &v;" stays as it is, because the byte two places after
    // that "&" is not a semicolon.
    if (amp != std::string::npos && amp + 2 < text.size() && text[amp + 2] == ';')
    {
        const char which = text[amp + 1];
        std::string value;
        bool entity = true;
        if (which == 'v')
            value = m_version;
        else if (which == 'n')
            value = m_setup.textN;
        else if (which == 'p')
            value = m_setup.textP;
        else if (which == 's')
        {
            char size[64];
            KxHostSurface* surface = m_setup.surface;
            // AddLine stores the digits in the row, so the size shown is the one at rendering
            // time; without a surface it is 0x0.
            const KxPoint extent = surface ? surface->GetSizeValue() : KxPoint{0, 0};
            std::snprintf(size, sizeof size, "%dx%d", static_cast<int>(extent.x), static_cast<int>(extent.y));
            value = size;
        }
        else
            entity = false;
        if (entity)
            text.replace(amp, 3, value);
    }
    CutUtf8(text, kBrevlinHelpWorkBytes);
    return text;
}

// Reads the rows from the list, not from m_items, and relies on GetItem giving null past the last
// row. The comparison is exact, and the first of equal rows wins.
int32_t VosAppHelpViewer::FindItem(const std::string& text) const
{
    ListList* list = m_setup.list;
    for (int32_t i = 0; list; ++i)
    {
        const char* item = list->GetItem(i);
        if (!item)
            break;
        if (text == item)
            return i;
    }
    return -1;
}

void VosAppHelpViewer::FollowLink()
{
    ListList* list = m_setup.list;
    const char* selected = list ? list->GetSelectedItem() : nullptr;
    std::string target;
    if (!selected || !LinkTarget(selected, target))
        return;
    if (StartsNoCase(target, "find:"))
    {
        std::string name = target.substr(5);
        // An overlong name is refused, not cut, because a cut name could match a different row.
        if (name.empty() || name.size() > static_cast<size_t>(kBrevlinHelpNameBytes))
            return;
        // Read before the selection moves to the last row, so that the user's row can be restored
        // when nothing matches.
        const int32_t remembered = list->GetSelectedIndex();
        list->Select(list->GetCount() - 1, false);
        int32_t found = FindItem(name);
        if (found < 0)
            found = FindItem("<b>" + name);
        list->Select(found >= 0 ? found : remembered, false);
        return;
    }
    if (StartsNoCase(target, "help:"))
    {
        std::string name = target.substr(5);
        if (name.empty() || name.size() > static_cast<size_t>(kBrevlinHelpNameBytes))
            return;
        // These two names stand for the licence paths, loaded raw; other names go to the
        // catalogue. Nothing is loaded here: the request waits for FollowPendingLink, and the null
        // mode keeps the current mode word.
        if (EqualsNoCase(name, "license"))
            OpenPage(m_licence.c_str(), nullptr, true);
        else if (EqualsNoCase(name, "softwarelicense"))
            OpenPage(m_softwareLicence.c_str(), nullptr, true);
        else
            OpenPage(name.c_str(), nullptr, false);
        return;
    }
    // Leading blanks would hide the scheme from NormaliseAddress. A target of blanks alone does
    // nothing.
    size_t from = 0;
    while (from < target.size() && IsBlank(target[from]))
        ++from;
    if (from < target.size())
        OpenAddress(NormaliseAddress(target.substr(from)));
}

// Returns as soon as an opener has been called. Other schemes, files that fail the check and a
// missing opener all end at the message.
void VosAppHelpViewer::OpenAddress(const std::string& address)
{
    m_lastAddress = address;
    if (StartsNoCase(address, "file:"))
    {
        std::string path = address.substr(5);
        if (path.compare(0, 2, "//") == 0)
            path.erase(0, 2);
        if (IsShowableFile(path) && m_setup.openFile)
        {
            m_setup.openFile(m_setup.openContext, path.c_str());
            return;
        }
    }
    else if ((StartsNoCase(address, "http:") || StartsNoCase(address, "https:")) && m_setup.openWeb)
    {
        m_setup.openWeb(m_setup.openContext, address.c_str());
        return;
    }
    std::fprintf(stderr, "help viewer: link refused \"%s\"\n", address.c_str());
}

void VosAppHelpViewer::PaintItem(const KxListPaintInfo* info)
{
    if (!info || !info->ctx || info->part != KxListPaintInfo::kPartRow)
        return;
    KxGraphicsContext* ctx = info->ctx;
    const uint32_t* colours = m_setup.colours;
    // The background comes first, because it covers the whole row and would hide the bars and the
    // text.
    ctx->FillRect(info->x, info->y, colours[kColourBackground], info->w, info->h);
    if (info->state & KxListPaintInfo::kSelected)
    {
        ctx->FillRect(info->x, info->y, colours[kColourSelection], m_setup.sideBar, info->h);
        ctx->FillRect(info->x + info->w - m_setup.sideBar, info->y, colours[kColourSelection], m_setup.sideBar,
                      info->h);
    }
    const std::string line = info->text ? info->text : "";
    if (StartsNoCase(line, "<hr>"))
    {
        ctx->FillRect(info->x, info->y, colours[kColourRule], info->w, 1);
        return;
    }
    uint32_t colour = colours[kColourText];
    std::string target;
    // Local file links share the colour of web links.
    if (LinkTarget(line, target))
        colour = IsHelpTarget(target) ? colours[kColourHelpLink] : colours[kColourWebLink];
    const std::string prefix = MarkupPrefix(line);
    const bool bold = StartsNoCase(prefix, "<b>");
    KxFont* font = bold && m_setup.boldFont ? m_setup.boldFont : m_setup.font;
    if (!font)
        return;
    const std::string visible = Substitute(line.substr(prefix.size()));
    const int32_t count = KxUtf8CharCount(visible.c_str());
    const int32_t x = info->x + m_setup.sideBar + m_setup.indent;
    // Centres the text vertically: a 20 pixel row and a 14 pixel font give an offset of 3.
    const int32_t y = info->y + (info->h - font->GetHeight()) / 2;
    ctx->DrawTextN(font, x, y, visible.c_str(), count, colour);
    // Without a bold font, bold is the normal font drawn twice a pixel apart.
    if (bold && !m_setup.boldFont)
        ctx->DrawTextN(font, x + 1, y, visible.c_str(), count, colour);
}
