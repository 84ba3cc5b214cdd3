/*
 * Turns the text of a layout file into variants with items, picks the variant for a given space
 * and scales item rectangles into that space. Parsing makes two passes: the first finds the dialog
 * and item elements and checks closing tags and counts, the second reads their attributes into the
 * output. Every parse failure goes through Fail, so a caller gets either all variants or none.
 * Choosing and scaling keep no state and work only on the numbers handed in.
 */
#include "toolkit/dialogs/KxDialogLayout.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/skin/KxTextScan.h"

namespace
{
// An empty value counts as absent.
KxTextSpan Attr(KxTextSpan element, const char* name)
{
    KxTextSpan v = KxScanAttribute(element, name);
    if (v.IsValid() && v.Size() == 0) v = KxTextSpan();
    return v;
}

// def stands in for a missing or empty attribute. present tells whether the attribute had a value,
// not whether that value was a number.
int32_t Number(KxTextSpan element, const char* name, int32_t def, bool allowHex, bool* present = nullptr)
{
    const KxTextSpan v = Attr(element, name);
    if (present) *present = v.IsValid();
    return v.IsValid() ? KxScanNumber(v.begin, v.end, nullptr, allowHex) : def;
}

// Folds only the ASCII letters, so other bytes must match exactly. The length test comes first and
// keeps a[i] inside the string; a must not be null.
bool EqualNoCase(const char* a, const std::string& b)
{
    if (std::strlen(a) != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The item elements of one dialog element; false when one is not closed
// inside it.
bool FindItems(KxTextSpan text, KxTextSpan dialog, std::vector<KxTextSpan>& items)
{
    const char* p = dialog.begin;
    while (const char* start = KxScanFind(p, dialog.end, "<item"))
    {
        // The 5 skips "<item" and the 7 below takes in "</item>", so a span holds both tags. A
        // closing tag found beyond the dialog belongs to a later element, and this item then
        // counts as unclosed.
        const char* close = KxScanFind(start + 5, text.end, "</item>");
        if (!close || close + 7 > dialog.end) return false;
        items.push_back({start, close + 7});
        p = close + 7;
    }
    return true;
}

// Empties layouts so that no half-read variant reaches the caller, and answers false so that a
// caller can return the call itself.
bool Fail(std::string& error, std::vector<KxDialogLayout>& layouts, const std::string& message)
{
    error = message;
    layouts.clear();
    return false;
}
}  // namespace

int32_t KxLayoutKindForType(const std::string& type)
{
    // The order decides between keywords with a common start: "te" and "text" give KX_KIND_TEXT,
    // "texta" is too long for "text" and gives KX_KIND_TEXTAREA, "texte" gives KX_KIND_EDITTEXT.
    // With "textarea" placed before "text", a plain "text" would become a text area.
    static const struct
    {
        const char* keyword;
        int32_t kind;
    } kTypes[] = {
        {"button", KX_KIND_BUTTON},   {"frame", KX_KIND_FRAME},       {"text", KX_KIND_TEXT},
        {"textarea", KX_KIND_TEXTAREA}, {"slider", KX_KIND_SLIDER},   {"xy", KX_KIND_XYPAD},
        {"checkbox", KX_KIND_CHECKBOX}, {"radio", KX_KIND_RADIO},     {"list", KX_KIND_LIST},
        {"edittext", KX_KIND_EDITTEXT}, {"textedit", KX_KIND_EDITTEXT}, {"knob", KX_KIND_KNOB},
        {"picture", KX_KIND_PICTURE},
    };
    // An empty string is a prefix of every keyword and would otherwise come out as a button.
    if (type.empty()) return 0;
    for (const auto& t : kTypes)
    {
        const size_t n = std::strlen(t.keyword);
        if (type.size() > n) continue;
        bool prefix = true;
        for (size_t i = 0; i < type.size() && prefix; ++i)
        {
            char c = type[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            prefix = c == t.keyword[i];
        }
        if (prefix) return t.kind;
    }
    return 0;
}

bool KxParseDialogLayouts(const char* text, size_t length, const KxLayoutCallback* callbacks, KxSkin* skin,
                          std::vector<KxDialogLayout>& layouts, std::string& error)
{
    layouts.clear();
    error.clear();
    if (!text) return Fail(error, layouts, "layout: no text");
    const KxTextSpan whole = {text, text + length};

    std::vector<KxTextSpan> dialogs;
    std::vector<std::vector<KxTextSpan>> items;
    const char* p = whole.begin;
    while (const char* start = KxScanFind(p, whole.end, "<dialog"))
    {
        const char* close = KxScanFind(start + 7, whole.end, "</dialog>");
        if (!close) return Fail(error, layouts, "layout: a dialog element is not closed");
        // Tested before the element is added, so 100 elements pass and the 101st fails the file.
        if (static_cast<int32_t>(dialogs.size()) >= kKxMaxDialogLayouts)
            return Fail(error, layouts, "layout: more than 100 dialog elements");
        const KxTextSpan dialog = {start, close + 9};
        std::vector<KxTextSpan> found;
        if (!FindItems(whole, dialog, found))
            return Fail(error, layouts, "layout: an item is not closed inside its dialog element");
        if (found.empty()) return Fail(error, layouts, "layout: a dialog element without items");
        if (found.size() > static_cast<size_t>(kKxMaxLayoutItems))
            return Fail(error, layouts,
                        "layout: more than " + std::to_string(kKxMaxLayoutItems) + " items in a dialog element");
        // dialogs and items grow together; the second pass relies on items[d] belonging to
        // dialogs[d].
        dialogs.push_back(dialog);
        items.push_back(std::move(found));
        p = dialog.end;
    }
    if (dialogs.empty()) return Fail(error, layouts, "layout: no dialog element");

    const int32_t skinBackground = skin ? skin->GetValue(24) : 0;
    layouts.resize(dialogs.size());
    for (size_t d = 0; d < dialogs.size(); ++d)
    {
        const KxTextSpan el = dialogs[d];
        KxDialogLayout& L = layouts[d];
        L.sw = Number(el, "sw", 0, false);
        L.sh = Number(el, "sh", 0, false);
        L.dw = Number(el, "dw", 0, false);
        L.dh = Number(el, "dh", 0, false);
        // The dialog build divides the available space by dw and dh, so neither may be zero or
        // negative.
        if (L.dw <= 0 || L.dh <= 0)
            return Fail(error, layouts, "layout: a dialog element without a positive dw and dh");
        L.df = Number(el, "df", 0, false);
        L.dtf = Number(el, "dtf", 0, false);
        L.forcesize = Number(el, "forcesize", 0, false);
        const KxTextSpan cat = Attr(el, "cat");
        if (cat.Size() > kKxMaxCatalogPathBytes) return Fail(error, layouts, "layout: a cat path over 255 bytes");
        L.cat = cat.ToString();
        const KxTextSpan title = Attr(el, "title");
        // Attr treats title="" as absent, so hasTitle is false for it; hasFlags works the same
        // way.
        L.hasTitle = title.IsValid();
        L.title = title.ToString();
        const KxTextSpan flags = Attr(el, "flags");
        L.hasFlags = flags.IsValid();
        L.flags = flags.ToString();

        L.items.resize(items[d].size());
        for (size_t i = 0; i < items[d].size(); ++i)
        {
            const KxTextSpan it = items[d][i];
            KxLayoutItem& item = L.items[i];
            item.kind = KxLayoutKindForType(Attr(it, "type").ToString());
            // One unknown type rejects the whole file, not just this item or variant.
            if (item.kind == 0)
                return Fail(error, layouts, "layout: an item without a known type (\"" + Attr(it, "type").ToString() + "\")");
            item.name = Attr(it, "name").ToString();
            // The first table entry with this name wins. An item without a match keeps its null
            // callback.
            for (const KxLayoutCallback* c = callbacks; c && c->name; ++c)
            {
                if (EqualNoCase(c->name, item.name))
                {
                    item.callback = c->callback;
                    break;
                }
            }
            item.x = Number(it, "x", 0, false);
            item.y = Number(it, "y", 0, false);
            item.w = Number(it, "w", 0, false);
            item.h = Number(it, "h", 0, false);
            const KxTextSpan t = Attr(it, "text");
            item.hasText = t.IsValid();
            item.text = t.ToString();

            // The defaults that depend on the kind are set before the reads below, which pass the
            // current field as their default: a frame without a value keeps 2, a slider or knob
            // keeps 100.
            if (item.kind == KX_KIND_LIST) item.c4 = 0;
            if (item.kind == KX_KIND_FRAME)
            {
                item.c4 = 0xEEEEEE;
                item.value = 2;
            }
            const bool sliding = item.kind == KX_KIND_SLIDER || item.kind == KX_KIND_KNOB;
            if (sliding)
            {
                item.value = 100;
                item.sliderbackgroundcolour = skinBackground;
            }
            // Each call sets present afresh. The bits separate a colour given in the file from a
            // default of the same value: c1 and c3 given make 2 + 8 = 10.
            bool present = false;
            item.c1 = Number(it, "c1", item.c1, true, &present);
            if (present) item.presence |= KX_ITEM_HAS_C1;
            item.c2 = Number(it, "c2", item.c2, true, &present);
            if (present) item.presence |= KX_ITEM_HAS_C2;
            item.c3 = Number(it, "c3", item.c3, true, &present);
            if (present) item.presence |= KX_ITEM_HAS_C3;
            item.c4 = Number(it, "c4", item.c4, true, &present);
            if (present) item.presence |= KX_ITEM_HAS_C4;
            item.c5 = Number(it, "c5", 0, false);
            item.c6 = Number(it, "c6", 0, false);
            if (sliding)
                item.sliderbackgroundcolour = Number(it, "sliderbackgroundcolour", item.sliderbackgroundcolour, true);
            item.value = Number(it, "value", item.value, false);
            item.hidden = Number(it, "hidden", 0, false);
            item.style = Number(it, "style", 0, false);
            // Other kinds keep the struct's defaults even when the file gives these attributes.
            if (item.kind == KX_KIND_LIST)
            {
                item.litemdepth = Number(it, "litemdepth", 0, true);
                item.lseparatorflag = Number(it, "lseparatorflag", 0, true);
                item.lseparatorcolour = Number(it, "lseparatorcolour", 0, true);
                item.lbordercolour = Number(it, "lbordercolour", item.lbordercolour, true);
            }
        }
    }
    return true;
}

int32_t KxChooseLayoutVariant(const std::vector<KxDialogLayout>& layouts, int32_t w, int32_t h)
{
    if (layouts.empty()) return -1;
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < layouts.size(); ++i)
    {
        const KxDialogLayout& L = layouts[i];
        if (L.sw == 0) continue;
        // 64-bit arithmetic keeps extreme sizes from overflowing. For a space of 1000 x 700, a
        // variant of 800 x 600 is 200 + 100 = 300 away and one of 1280 x 800 is 280 + 100 = 380,
        // so the first wins.
        const int64_t distance = std::llabs(int64_t(L.sw) - w) + std::llabs(int64_t(L.sh) - h);
        if (best < 0 || distance < bestDistance)
        {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
        if (layouts[best].sw == w && layouts[best].sh == h) break;
    }
    // When each variant has sw 0, none was measured and the first one serves.
    return best < 0 ? 0 : best;
}

namespace
{
// Converting a NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled first. The rest is cut toward zero: 2.9 gives 2, -2.9 gives -2.
int32_t Clamp32(double v)
{
    if (!(v == v)) return 0;
    if (v > 2147483647.0) return INT32_MAX;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Negating INT32_MIN would overflow, so it becomes INT32_MAX.
int32_t Abs32(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

// One axis; true when the size was scaled.
bool ScaleAxis(int32_t& pos, int32_t& size, int32_t design, int32_t available, int32_t scale)
{
    // An item that spans the whole design axis takes the whole available axis, with no gap from
    // rounding.
    if (pos == 0 && size == design)
    {
        size = available;
        return false;
    }
    // At a scale of 1.0 only the signs are dropped.
    if (scale == 4096)
    {
        pos = Abs32(pos);
        size = Abs32(size);
        return false;
    }
    // A negative position is a fixed distance in pixels: at scale 8192, 10 becomes 20 but -10
    // becomes 10. A negative size below is fixed in the same way.
    pos = pos < 0 ? Abs32(pos) : Clamp32(pos * (scale / 4096.0));
    if (size < 0)
    {
        size = Abs32(size);
        return false;
    }
    // The product is taken in 64 bits and the division cuts off the fraction: 25 at scale 6144
    // (1.5) gives 37.
    size = Clamp32(static_cast<double>(int64_t(size) * scale / 4096));
    return true;
}
}  // namespace

double KxScaleItemRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t dw, int32_t dh, int32_t aw, int32_t ah,
                       int32_t sx, int32_t sy, int32_t* fontSize)
{
    // The horizontal result is dropped because the font follows the height alone.
    ScaleAxis(x, w, dw, aw, sx);
    const bool scaled = ScaleAxis(y, h, dh, ah, sy);
    if (scaled && fontSize)
    {
        const double factor = sy / 4096.0;
        if (*fontSize != 0)
        {
            // With sy 2048 a font of 20 becomes 10, while one of 10 would be 5 and is raised to 7.
            const int32_t size = Clamp32(*fontSize * factor);
            *fontSize = size < 7 ? 7 : size;
        }
        return factor;
    }
    // Also the answer when the height was scaled but the caller passed no fontSize.
    return 1.0;
}
