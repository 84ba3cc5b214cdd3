/*
 * Holds a scrolling list's rows and works out where each one lies, which is selected and how the
 * scroll thumb is placed. Changes to rows go through Insert, DeleteItem, Clear or SortBy, which
 * then lay the list out again and repaint unless an update is in progress. Row positions are
 * stored already shifted by the scroll offset, so a change of m_offset must be followed by
 * PlaceRows and PlaceThumb. Sizing may collapse the list to one row, rescales its fonts and row
 * heights, and then brings the selected row back into view.
 */
#include "toolkit/gadgets/display/KxGadget_List.h"

#include <algorithm>
#include <cstring>

#include "base/KxContext.h"
#include "base/KxUtf8.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/skin/KxTextScan.h"
#include "toolkit/gadgets/KxGadgetCreate.h"

namespace
{
// One hook shared by every list, not one per instance; null until it is set.
KxGadget_List::PopupFn g_itemSelector = nullptr;

// Layout sums are done in 64 bits and saturate here, so huge row heights or counts end at the
// int32 limits and do not wrap.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Merge sort of an index permutation. Unlike std::sort it stays inside its
// arrays whatever the comparison answers, so a comparison that is not a
// strict weak order can only give an odd order, never a crash.
template <class Less> void MergeSortIndices(std::vector<size_t>& order, Less less)
{
    const size_t n = order.size();
    std::vector<size_t> buffer(n);
    // Merges sorted runs of 1, 2, 4 and so on. With n = 5 the last pass has width 4 and merges
    // [0,4) with [4,5).
    for (size_t width = 1; width < n; width *= 2)
    {
        for (size_t lo = 0; lo < n; lo += 2 * width)
        {
            // Both bounds are cut at n. When the tail has no second run, mid equals hi and the
            // first run is simply copied.
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            // The right-hand entry is taken only when it is strictly less, so equal rows keep
            // their earlier order.
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) buffer[out++] = less(order[b], order[a]) ? order[b++] : order[a++];
            while (a < mid) buffer[out++] = order[a++];
            while (b < hi) buffer[out++] = order[b++];
        }
        // Each pass ends with its result back in order, so the caller finds it there whatever the
        // number of passes.
        order.swap(buffer);
    }
}

// Folds ASCII letters only. Bytes of multi-byte UTF-8 characters pass unchanged and must match
// exactly.
int FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
}  // namespace

KxGadget_List::KxGadget_List(KxHostSurface* surface) : KxGadget(surface)
{
    // A setting's code minus 1024 is its bit number in m_settings. These two settings are on from
    // the start.
    m_settings = (1u << (kSetFiveChooses - 1024)) | (1u << (kSetHashSelectsFirst - 1024));
}

KxGadget_List::~KxGadget_List()
{
    // Destroys the rows, and with them the image references they hold.
    m_items.clear();
    if (m_font) m_font->Release();
    if (m_selectedFont) m_selectedFont->Release();
    if (m_overlay) m_overlay->Release();
    if (m_checkedImage) m_checkedImage->Release();
    if (m_uncheckedImage) m_uncheckedImage->Release();
}

KxGadget_List* KxGadget_List::Create(KxHostSurface* surface, const KxGadgetParams_List* params)
{
    return KxCreateGadget<KxGadget_List>(surface, params);
}

void KxGadget_List::SetItemSelectorHook(PopupFn hook) { g_itemSelector = hook; }
KxGadget_List::PopupFn KxGadget_List::GetItemSelectorHook() { return g_itemSelector; }

bool KxGadget_List::Init(const KxGadgetParams_List& p)
{
    if (!Construct()) return false;
    SetName("KxGadget_List");
    m_mode = p.mode;
    m_textColour = p.textColour;
    m_backColour = p.backgroundColour;
    m_barWidth = p.scrollBarWidth > 0 ? p.scrollBarWidth : 10;
    m_paramRowHeight = std::max(0, p.rowHeight);
    m_separator = p.separator;
    m_separatorColour = p.separatorColour;
    m_extraSpacing = std::max(0, p.extraSpacing);
    m_trackColour = p.trackColour;
    m_thumbColour = p.thumbColour;
    m_noFillBelow = p.noFillBelowRows;
    m_painterContext = p.painterContext;
    m_rowPainter = p.rowPainter;
    m_trackPainter = p.trackPainter;
    m_thumbPainter = p.thumbPainter;
    m_overlayPainter = p.overlayPainter;
    m_borderColour = p.borderColour;
    m_fileList = p.fileList;
    m_textInset = p.textInset;
    m_keyObserver = p.keyObserver;
    m_keyObserverContext = p.keyObserverContext;
    // The size asked for is kept, because SetSize may collapse the list and ExpandDropList needs
    // it to open the list again.
    m_fullWidth = p.width;
    m_fullHeight = p.height;
    m_notify = p.notify;
    m_notifyUser = p.notifyUser;
    m_layoutCallback = p.layoutCallback;
    m_layoutUser = p.layoutUser;
    if (p.parent && p.parent->IsDialog()) SetListener(this, p.parent);
    // The standard look overrides the record's colours and bar width. It must come after the
    // copies above and before the skin, which has the last word.
    if (m_mode & KxGadgetParams_List::kModeStandard)
    {
        m_textColour = 0x000000;
        m_backColour = 0xFFFFFF;
        m_trackColour = 0x9CA6A5;
        m_thumbColour = 0x0000FF;
        m_focusColour = kStandardFocusColour;
        m_barWidth = 10;
        // An owner's own row painter keeps drawing the rows.
        if (!m_rowPainter) m_rowPainter = &StandardRowPainter;
        // The track and overlay get callbacks that draw nothing, in place of whatever the record
        // supplied.
        m_trackPainter = [](KxListPaintInfo*) {};
        m_overlayPainter = [](KxListPaintInfo*) {};
        m_thumbPainter = &StandardThumbPainter;
    }
    KxContext* context = GetContext();
    // The values work in pairs: a non-zero even entry switches on the colour in the entry after
    // it. If entry 4 is 0, the text colour set above stays.
    if (KxSkin* skin = context ? context->GetSkin() : nullptr)
    {
        if (skin->GetValue(2)) m_focusColour = static_cast<uint32_t>(skin->GetValue(3));
        if (skin->GetValue(4)) m_textColour = static_cast<uint32_t>(skin->GetValue(5));
        if (skin->GetValue(6)) m_backColour = static_cast<uint32_t>(skin->GetValue(7));
    }
    m_fontSize = p.fontSize ? p.fontSize : (p.font ? p.font->GetSize() : 0);
    m_baseFontSize = m_fontSize;
    if (KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr)
    {
        m_font = adaptor->GetFont(m_fontSize, true);
        // This is a second reference, held and released separately from m_font, since each is
        // rescaled on its own.
        m_selectedFont = adaptor->GetFont(m_fontSize, true);
    }
    // The font's real size, which may differ from the one asked for, becomes the base that
    // ApplyRowHeight scales from.
    if (m_font) m_baseFontSize = m_font->GetSize();
    const int32_t spacing = (m_mode & KxGadgetParams_List::kModeExtraSpacing) ? m_extraSpacing : 0;
    // A height given in the record is used as it is. Otherwise a font height of 14 with extra
    // spacing of 3 gives 14 + 3 + 1 = 18; without a font and spacing it is 13.
    m_baseRowHeight = m_paramRowHeight ? m_paramRowHeight : (m_font ? m_font->GetHeight() : 12) + spacing + 1;
    m_rowHeight = m_baseRowHeight;
    m_tapThreshold = m_rowHeight;
    LoadSkinImages();
    if (m_mode & KxGadgetParams_List::kModeStandard)
    {
        if (p.parent) p.parent->AddChild(this, 0);
        SetBounds(p.x, p.y, p.width, p.height);
    }
    return true;
}

void KxGadget_List::LoadSkinImages()
{
    // Missing images are tolerated: the drop-list draws a red square and
    // check states draw nothing.
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    if (!adaptor) return;
    adaptor->ReplaceImage(kOverlayImage, &m_overlay, false);
    adaptor->ReplaceImage(kCheckedImage, &m_checkedImage, false);
    adaptor->ReplaceImage(kUncheckedImage, &m_uncheckedImage, false);
}

// ---- Rows

int32_t KxGadget_List::Insert(const char* text, int64_t value, KxImage* image, int32_t position)
{
    const int32_t n = GetCount();
    // The new row goes after the row at position: with 5 rows, position 1 gives index 2. A
    // negative position, or one at or past the end, appends.
    const int32_t index = (position >= 0 && position < n) ? position + 1 : n;
    // The row is built and moved in under one guard. If memory runs out the list is as it was, and
    // no image reference has been taken yet.
    try
    {
        Item item;
        item.hasText = text != nullptr;
        if (text) item.text = text;
        item.value = value;
        item.height = m_rowHeight;
        m_items.insert(m_items.begin() + index, std::move(item));
    }
    catch (const std::bad_alloc&)
    {
        return kError;
    }
    if (image)
    {
        // The row takes its own reference, which its destructor releases; the caller keeps its
        // own.
        image->AddRef();
        m_items[static_cast<size_t>(index)].image = image;
    }
    // When nothing is selected, an insertion selects row 0, which need not be the row just added.
    if (m_selected < 0)
    {
        m_selected = 0;
        m_highlighted = 0;
    }
    m_tapThreshold = m_rowHeight;
    // n is the count from before the insertion, so equality means the row went to the end and
    // those above it have not moved.
    if (index == n)
        PlaceAppendedRow();
    else
        Relayout();
    RepaintUnlessSuppressed();
    return index;
}

int32_t KxGadget_List::AddItem(const char* text, int32_t position) { return Insert(text, 0, nullptr, position); }

int32_t KxGadget_List::AddItemWithValue(const char* text, int64_t value, int32_t position)
{
    return Insert(text, value, nullptr, position);
}

int32_t KxGadget_List::AddItemWithImage(const char* text, KxImage* image, int32_t position)
{
    // The value carries the image's address as a number. The reference that keeps the image alive
    // is the one Insert takes, not this value.
    return Insert(text, static_cast<int64_t>(reinterpret_cast<intptr_t>(image)), image, position);
}

KxGadget_List::Item::~Item()
{
    if (image) image->Release();
}

// Goes through the assignment, which releases the image already held, so image has to be null in a
// fresh Item.
KxGadget_List::Item::Item(Item&& other) noexcept { *this = std::move(other); }

// Insertion, deletion and sorting move rows through this operator. A field added to Item must be
// copied here too, or it is lost when rows move.
KxGadget_List::Item& KxGadget_List::Item::operator=(Item&& other) noexcept
{
    if (this == &other) return *this;
    if (image) image->Release();
    text = std::move(other.text);
    hasText = other.hasText;
    style = other.style;
    hasBackground = other.hasBackground;
    background = other.background;
    hasTextColour = other.hasTextColour;
    textColour = other.textColour;
    height = other.height;
    ownHeight = other.ownHeight;
    factor = other.factor;
    top = other.top;
    bottom = other.bottom;
    value = other.value;
    valueArea = other.valueArea;
    check = other.check;
    image = other.image;
    // The reference changes hands without a new count, so the emptied source must not release it
    // when it is destroyed.
    other.image = nullptr;
    return *this;
}

int32_t KxGadget_List::SetItemText(int32_t index, const char* text)
{
    if (index < 0 || index >= GetCount()) return kError;
    Item& item = m_items[static_cast<size_t>(index)];
    try
    {
        // The text is assigned before hasText changes, so a failed allocation leaves the row as it
        // was. Null is stored as an empty string with hasText false, which keeps it apart from a
        // real "".
        item.text = text ? text : "";
    }
    catch (const std::bad_alloc&)
    {
        return kNoMemory;
    }
    item.hasText = text != nullptr;
    RepaintUnlessSuppressed();
    return 0;
}

int32_t KxGadget_List::DeleteItem(int32_t index)
{
    if (index < 0 || index >= GetCount()) return kError;
    m_items.erase(m_items.begin() + index);
    if (m_highlighted == index) m_highlighted = -1;
    // Keeps the selection on the same row: with row 3 selected, deleting row 1 makes it 2.
    // Deleting the selected row itself leaves none selected.
    if (m_selected == index)
        m_selected = -1;
    else if (index < m_selected)
        --m_selected;
    Relayout();
    RepaintUnlessSuppressed();
    return 0;
}

int32_t KxGadget_List::Clear()
{
    m_items.clear();
    m_selected = -1;
    m_highlighted = -1;
    m_contentHeight = 0;
    m_offset = 0;
    // On an empty list this resets the scroll range and lets the thumb fill the track.
    Relayout();
    RepaintUnlessSuppressed();
    return 0;
}

const char* KxGadget_List::GetItemText(int32_t index) const
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[static_cast<size_t>(index)].Text();
}

const char* KxGadget_List::GetDisplayText(int32_t index)
{
    if (index < 0 || index >= GetCount()) return nullptr;
    const Item& item = m_items[static_cast<size_t>(index)];
    // Without a display function the raw text is returned. A display function may return a pointer
    // into that text, as MarkupDisplayText does, so the result should not be kept past a change to
    // the row.
    if (!m_displayFn) return item.Text();
    // Cleared first so that nothing remains from an earlier call. No drawing is going on, so ctx
    // stays null.
    m_textInfo = KxListPaintInfo();
    m_textInfo.context = m_painterContext;
    m_textInfo.list = this;
    m_textInfo.text = item.Text();
    m_textInfo.index = index;
    m_textInfo.value = item.value;
    m_textInfo.y = item.top;
    m_textInfo.h = item.height;
    return m_displayFn(&m_textInfo, m_displayContext);
}

int64_t KxGadget_List::GetItemValue(int32_t index) const
{
    // A bad index gives 0, which a caller cannot tell from a stored value of 0.
    return (index >= 0 && index < GetCount()) ? m_items[static_cast<size_t>(index)].value : 0;
}

int32_t KxGadget_List::GetCheckState(int32_t index) const
{
    return (index >= 0 && index < GetCount()) ? m_items[static_cast<size_t>(index)].check : 0;
}

void KxGadget_List::SetCheckState(int32_t index, int32_t state)
{
    if (index < 0 || index >= GetCount()) return;
    m_items[static_cast<size_t>(index)].check = std::clamp(state, 0, 4);
    RepaintUnlessSuppressed();
}

int32_t KxGadget_List::SetItemStyle(int32_t index, const KxListItemStyle* style)
{
    if (index < 0 || index >= GetCount()) return kError;
    Item& item = m_items[static_cast<size_t>(index)];
    // Null takes away the style pointer and both colours; the row's height is not touched.
    if (!style)
    {
        item.style = nullptr;
        item.hasTextColour = item.hasBackground = false;
        return 0;
    }
    // Stored as given, with no copy made, so the caller must keep what it points to alive.
    item.style = style->pointer;
    item.hasTextColour = style->hasTextColour;
    item.textColour = style->textColour;
    item.hasBackground = style->hasBackgroundColour;
    item.background = style->backgroundColour;
    if (style->height > 0)
    {
        item.height = style->height;
        item.ownHeight = true;
        // The height is also kept as a ratio so that it follows font scaling: 30 against a row
        // height of 20 gives 1.5, and if rows later become 40 high this one becomes 60.
        item.factor = m_rowHeight > 0 ? static_cast<double>(style->height) / m_rowHeight : 1.0;
        Relayout();
    }
    RepaintUnlessSuppressed();
    return 0;
}

const void* KxGadget_List::GetItemStylePointer(int32_t index) const
{
    return (index >= 0 && index < GetCount()) ? m_items[static_cast<size_t>(index)].style : nullptr;
}

int32_t KxGadget_List::StyleItems(StyleFn function, void* context)
{
    if (!function) return 0;
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        bool error = false;
        const KxListItemStyle* style = function(context, i, m_items[static_cast<size_t>(i)].Text(), &error);
        // Stops at the first error. Rows styled before it keep their new style, and a null style
        // leaves its row alone.
        if (error) return kError;
        if (style) SetItemStyle(i, style);
    }
    return 0;
}

namespace
{
// Compares up to n characters of a row against the searched text (see FindItem).
bool PrefixMatches(const char* row, const char* text, int32_t n, bool ignoreCase)
{
    // n counts UTF-8 characters, not bytes; each turn compares the full byte sequence of one
    // character.
    for (int32_t i = 0; i < n; ++i)
    {
        // When case matters, a text that ends early still matches: "ab" with n = 5 finds "abc".
        // When case is ignored, the row must end there too, so the same search fails on "abc".
        if (!ignoreCase && !*text) return true;
        if (ignoreCase && !*text && !*row) return true;
        const int len = *text ? KxUtf8StepLength(text) : 1;
        for (int b = 0; b < len; ++b)
        {
            // Comparing byte by byte ends at the first difference, so a row shorter than the text
            // is not read past its terminator.
            const unsigned char r = static_cast<unsigned char>(row[b]), t = static_cast<unsigned char>(text[b]);
            if (ignoreCase ? FoldAscii(r) != FoldAscii(t) : r != t) return false;
            if (!r) return true;  // both ended together (only reachable when ignoring case)
        }
        row += len;
        text += len;
    }
    return true;
}

bool WholeMatches(const char* row, const char* text, bool ignoreCase)
{
    for (;; ++row, ++text)
    {
        const unsigned char r = static_cast<unsigned char>(*row), t = static_cast<unsigned char>(*text);
        if (ignoreCase ? FoldAscii(r) != FoldAscii(t) : r != t) return false;
        if (!r) return true;
    }
}
}  // namespace

int32_t KxGadget_List::FindItem(const char* text, int32_t length, bool ignoreCase) const
{
    if (!text) return -1;
    for (int32_t i = 0; i < GetCount(); ++i)
    {
        const char* row = m_items[static_cast<size_t>(i)].Text();
        if (!row) continue;
        // A negative length asks for the whole text to match. A length of 0 compares nothing, so
        // the first row that has text is found.
        if (length < 0 ? WholeMatches(row, text, ignoreCase) : PrefixMatches(row, text, length, ignoreCase)) return i;
    }
    return -1;
}

int32_t KxGadget_List::FindAndSelect(const char* text, bool select)
{
    const int32_t index = FindItem(text, -1, false);
    if (index >= 0 && select) SetSelectedIndex(index);
    return index;
}

// ---- Sorting

void KxGadget_List::SortBy(int (*compare)(const Item&, const Item&, void*), void* context)
{
    // With fewer than two rows there is nothing to reorder, and the scroll position stays as it
    // is.
    if (GetCount() < 2) return;
    // Sorts indices, not rows, so each row is moved once at the end and the comparison sees
    // m_items intact throughout.
    std::vector<size_t> order(m_items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    MergeSortIndices(order, [&](size_t a, size_t b) { return compare(m_items[a], m_items[b], context) < 0; });
    std::vector<Item> sorted;
    // Memory is reserved before the first row is moved out, so an allocation failure here still
    // finds the rows in place.
    sorted.reserve(m_items.size());
    int32_t selected = -1, highlighted = -1;
    for (size_t i = 0; i < order.size(); ++i)
    {
        // order[i] is the old index of the row now at i. If old row 2 was selected and comes
        // first, the selection becomes 0; a selection of -1 matches nothing and stays -1.
        if (static_cast<int32_t>(order[i]) == m_selected) selected = static_cast<int32_t>(i);
        if (static_cast<int32_t>(order[i]) == m_highlighted) highlighted = static_cast<int32_t>(i);
        sorted.push_back(std::move(m_items[order[i]]));
    }
    m_items.swap(sorted);
    m_selected = selected;
    m_highlighted = highlighted;
    Relayout();
    if (m_selected >= 0) ScrollIntoView(m_selected);
    RepaintUnlessSuppressed();
}

void KxGadget_List::SortText()
{
    SortBy(
        [](const Item& a, const Item& b, void*) {
            // Rows without text sort as empty texts.
            return std::strcmp(a.hasText ? a.text.c_str() : "", b.hasText ? b.text.c_str() : "");
        },
        nullptr);
}

void KxGadget_List::SortNumeric()
{
    SortBy(
        [](const Item& a, const Item& b, void*) {
            const char* ta = a.hasText ? a.text.c_str() : "";
            const char* tb = b.hasText ? b.text.c_str() : "";
            const int32_t na = KxScanNumber(ta, ta + std::strlen(ta), nullptr, false);
            const int32_t nb = KxScanNumber(tb, tb + std::strlen(tb), nullptr, false);
            // Compares instead of subtracting, since a difference between two int32 values can
            // overflow. Equal numbers are then ordered by their text.
            if (na != nb) return na < nb ? -1 : 1;
            return std::strcmp(ta, tb);
        },
        nullptr);
}

void KxGadget_List::SortWith(CompareFn compare, void* context)
{
    if (!compare) return;
    // SortBy takes a plain function pointer, so the lambda below cannot capture. The callback and
    // its context travel through the one void pointer; this stack object is enough because the
    // sort finishes before the method returns.
    struct Call
    {
        CompareFn compare;
        void* context;
    } call{compare, context};
    SortBy(
        [](const Item& a, const Item& b, void* c) {
            // Rows without text are equal among themselves and follow the others.
            if (!a.hasText || !b.hasText) return (a.hasText ? 0 : 1) - (b.hasText ? 0 : 1);
            const Call* call = static_cast<const Call*>(c);
            return call->compare(call->context, a.text.c_str(), b.text.c_str());
        },
        &call);
}

// ---- Selection and view

int32_t KxGadget_List::SetSelectedIndex(int32_t index)
{
    // A bad index changes nothing. A good one moves the selection and highlight together, and
    // Notify is not called, so a selection made from code is silent.
    if (index < 0 || index >= GetCount()) return kError;
    m_selected = index;
    m_highlighted = index;
    ScrollIntoView(index);
    RepaintUnlessSuppressed();
    return 0;
}

void KxGadget_List::ClearSelection()
{
    m_selected = -1;
    m_highlighted = -1;
    RepaintUnlessSuppressed();
}

int32_t KxGadget_List::ScrollTo(int32_t index)
{
    if (index < 0 || index >= GetCount()) return kError;
    ScrollIntoView(index);
    RepaintUnlessSuppressed();
    return 0;
}

void KxGadget_List::EndUpdate()
{
    // Layout was kept up to date during the update and only the drawing was held back, so one
    // repaint shows every change.
    m_suppressRepaint = false;
    Repaint();
}

void KxGadget_List::RepaintUnlessSuppressed()
{
    if (!m_suppressRepaint) Repaint();
}

void KxGadget_List::ExpandDropList()
{
    // SetSize tests these flags, so they must change before the call below; otherwise a short list
    // would collapse to one row again.
    m_dropListAllowed = false;
    m_dropList = false;
    m_fileList = true;
    SetSize(m_fullWidth, m_fullHeight);
}

bool KxGadget_List::HasSetting(int32_t code) const
{
    // The range check comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined. Codes outside 1024 to 1055 answer false.
    return code >= 1024 && code < 1056 && (m_settings >> (code - 1024) & 1u);
}

int32_t KxGadget_List::SetOption(int32_t option, int64_t)
{
    auto on = [this](int32_t code) { m_settings |= 1u << (code - 1024); };
    auto off = [this](int32_t code) { m_settings &= ~(1u << (code - 1024)); };
    switch (option)
    {
    // Wrapping and passing at the ends exclude each other, so setting one clears the other. The
    // "Ignored" codes clear the bit of their positive partner and set none of their own.
    case kSetWrap: on(kSetWrap); off(kSetPassEnds); break;
    case kSetPassEnds: on(kSetPassEnds); off(kSetWrap); break;
    case kSetFiveIgnored: off(kSetFiveChooses); break;
    case kSetFiveChooses: on(kSetFiveChooses); break;
    case kSetTapSelectsOnly: on(kSetTapSelectsOnly); break;
    case kSetHashIgnored: off(kSetHashSelectsFirst); break;
    case kSetHashSelectsFirst: on(kSetHashSelectsFirst); break;
    case kSetNumbered: on(kSetNumbered); RepaintUnlessSuppressed(); break;
    default: break;
    }
    return 0;
}

int32_t KxGadget_List::Query(int32_t attribute)
{
    if (attribute == 1) return 1;
    if (attribute == kQueryInnerWidth) return GetWidth() - (m_border ? 2 : 0);
    return 0;
}

void KxGadget_List::Notify(int32_t code)
{
    // Recorded before any callback runs, because the layout callback is not passed the code.
    m_lastNotification = code;
    // One receiver gets the notification: the record's function, else the layout callback, else
    // the parent. Nothing of the list is read after either callback returns.
    if (m_notify)
    {
        m_notify(this, m_notifyUser, code);
        return;
    }
    if (m_layoutCallback)
    {
        m_layoutCallback(this, m_layoutUser);
        return;
    }
    KxWidget* receiver = GetParent();
    if (!receiver) return;
    // The listener and owner are not held: skip one that left the tree.
    if (receiver != m_parent && m_surface && !m_surface->IsWidgetAlive(receiver)) return;
    receiver->OnListNotify(this, m_notifyUser, code);
}

// ---- Layout

int32_t KxGadget_List::GetItemTop(int32_t index) const
{
    return (index >= 0 && index < GetCount()) ? m_items[static_cast<size_t>(index)].top : 0;
}

int32_t KxGadget_List::GetItemHeight(int32_t index) const
{
    return (index >= 0 && index < GetCount()) ? m_items[static_cast<size_t>(index)].height : 0;
}

void KxGadget_List::PlaceRows()
{
    // Positions are relative to the widget, so rows scrolled off the top are negative. With
    // Inner() 1, offset 30 and rows of 20, the first row runs from -29 to -10, its bottom pixel
    // included, and the next starts at -9.
    int64_t y = int64_t(Inner()) - m_offset;
    int64_t content = 0;
    for (Item& item : m_items)
    {
        item.top = Clamp32(y);
        item.bottom = Clamp32(y + item.height - 1);
        y += item.height;
        content += item.height;
    }
    m_contentHeight = Clamp32(content);
}

void KxGadget_List::PlaceThumb()
{
    const int64_t track = m_trackLength;
    int64_t thumb = track;
    // The thumb takes the share of the track that the view takes of the content: track 100, height
    // 100 and content 400 give 25. It is then raised to kMinThumb if smaller, but never beyond the
    // track.
    if (m_contentHeight >= 1) thumb = std::min<int64_t>(std::max<int64_t>(track * GetHeight() / m_contentHeight, kMinThumb), track);
    m_thumbLength = Clamp32(std::max<int64_t>(thumb, 0));
    // Maps the offset onto the track left free by the thumb. A free length of 75, offset 150 and
    // maximum 300 give 150 * 75 / 300 = 37.
    int64_t pos = m_maxOffset > 0 ? int64_t(m_offset) * (track - m_thumbLength) / m_maxOffset : 0;
    const int64_t last = track - m_thumbLength + (m_border ? 1 : 0);
    if (pos > last) pos = last;
    m_thumbPos = Clamp32(std::max<int64_t>(pos, 0));
}

void KxGadget_List::Relayout()
{
    // The first pass finds the content height that the offset check needs.
    PlaceRows();
    // An offset past the content is pulled back to content - 1; never
    // below 0 (an emptied list would scroll upwards otherwise).
    if (m_offset > m_contentHeight + 1) m_offset = std::max(0, m_contentHeight - 1);
    // The offset may just have changed, so the rows are placed again with the final one.
    PlaceRows();
    // Adding the offset to the last bottom undoes the scroll. Ten rows of 20 with Inner() 0 end at
    // 199, so a height of 100 gives a maximum of 199 - 99 = 100. The lower bound of 1 keeps the
    // division in PlaceThumb from meeting zero.
    if (m_items.empty() || GetHeight() == 0)
        m_maxOffset = 1;
    else
        m_maxOffset = std::max<int32_t>(1, Clamp32(int64_t(m_items.back().bottom) + m_offset - (int64_t(GetHeight()) - 1)));
    PlaceThumb();
}

void KxGadget_List::PlaceAppendedRow()
{
    // The rows above keep their places: a list filled row by row costs one
    // step per row, not one pass over the list per row.
    Item& item = m_items.back();
    const int64_t content = int64_t(m_contentHeight) + item.height;
    // The short way holds only while the sum fits an int32 and the offset needs no correction;
    // otherwise the full layout decides.
    if (content >= INT32_MAX || m_offset > content + 1)
    {
        Relayout();
        return;
    }
    // m_contentHeight still excludes the new row here, so it is the distance from the first row's
    // top to this one's. It must be raised only after this line.
    const int64_t y = int64_t(Inner()) - m_offset + m_contentHeight;
    item.top = Clamp32(y);
    item.bottom = Clamp32(y + item.height - 1);
    m_contentHeight = static_cast<int32_t>(content);
    if (GetHeight() == 0)
        m_maxOffset = 1;
    else
        m_maxOffset = std::max<int32_t>(1, Clamp32(int64_t(item.bottom) + m_offset - (int64_t(GetHeight()) - 1)));
    PlaceThumb();
}

int32_t KxGadget_List::Overflow(const Item& item) const
{
    // The result is signed: negative for pixels hidden above, positive for pixels hidden below.
    // With height 100 and Inner() 0, a top of -5 gives -5 and a bottom of 119 gives 20. A row
    // hidden at both ends reports its top.
    const int32_t lo = Inner(), hi = GetHeight() - 1 - Inner();
    if (item.top < lo) return item.top - lo;
    if (item.bottom > hi) return item.bottom - hi;
    return 0;
}

void KxGadget_List::ScrollIntoView(int32_t index)
{
    if (index < 0 || index >= GetCount()) return;
    const Item& item = m_items[static_cast<size_t>(index)];
    // A row already in full view leaves the scroll position alone.
    if (Overflow(item) == 0) return;
    // A hidden row in the lower half is lined up with the bottom edge. With height 100, Inner() 0
    // and offset 0, a row from 100 to 119 gives offset 20 and moves to 80 to 99. Otherwise the row
    // goes to the top: offset 60 and top -20 give 40.
    if (item.top > GetHeight() / 2)
    {
        int64_t offset = int64_t(item.bottom) + m_offset - (int64_t(GetHeight()) - 1 - Inner());
        m_offset = Clamp32(std::min<int64_t>(offset, m_contentHeight - 1));
    }
    else
        m_offset = Clamp32(int64_t(m_offset) + item.top - Inner());
    if (m_offset < 0) m_offset = 0;
    // The stored positions contain the old offset, so they are rebuilt. m_maxOffset stays, as it
    // does not depend on the offset.
    PlaceRows();
    PlaceThumb();
}

int32_t KxGadget_List::ItemAt(int32_t y) const
{
    // Compares with the shifted positions, so y is a widget coordinate. Both ends are inclusive; a
    // row of height 0 has its bottom above its top and is not found.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (y >= m_items[i].top && y <= m_items[i].bottom) return static_cast<int32_t>(i);
    return -1;
}

int32_t KxGadget_List::AvailableHeight() const
{
    // The container that encloses the owner dialog, else the surface.
    const KxWidget* dialog = GetOwnerDialog();
    // The search starts above the dialog, so the dialog's own height is not taken for the space
    // available.
    for (const KxWidget* w = dialog ? dialog->GetRealParent() : GetRealParent(); w; w = w->GetRealParent())
        if (w->FillsWindow()) return w->GetHeight();
    return GetSurfaceSize().y;
}

void KxGadget_List::ApplyRowHeight()
{
    const int32_t size = m_font ? m_font->GetSize() : m_baseFontSize;
    // At the base size the original height is restored exactly, with no rounding left over from
    // earlier scaling.
    if (size == m_baseFontSize || m_baseFontSize <= 0)
        m_rowHeight = m_baseRowHeight;
    else
    {
        // Scales in proportion to the font: base size 12, current size 18 and a base height of 20
        // give 30.
        int64_t h = int64_t(size) * m_baseRowHeight / m_baseFontSize;
        if (m_mode & KxGadgetParams_List::kModeExtraSpacing) h += m_extraSpacing;
        // However small the scaled height, a row keeps the font's height plus 2 pixels.
        const int32_t least = (m_font ? m_font->GetHeight() : 0) + 2;
        m_rowHeight = std::max(least, Clamp32(h));
    }
    // Runs after m_rowHeight is settled, since rows with their own height are a multiple of it: a
    // factor of 1.5 on 30 gives 45.
    for (Item& item : m_items)
        item.height = item.ownHeight ? Clamp32(static_cast<int64_t>(item.factor * m_rowHeight)) : m_rowHeight;
}

void KxGadget_List::SetSize(int32_t width, int32_t height)
{
    // A list given less than half the available height becomes a drop-list one row high: with 600
    // available, anything under 300. Once m_dropList is set, later sizes are taken as given.
    if (height < AvailableHeight() / 2 && !m_dropList && !m_fileList && m_dropListAllowed)
    {
        m_dropList = true;
        height = m_rowHeight;
    }
    KxWidget::SetSize(width, height);
    if (KxWidget* dialog = GetOwnerDialog())
    {
        // Scaling starts from the base size each time, so repeated resizes do not add up.
        if (m_font) m_font = ScaleFontBy(dialog, m_font, m_baseFontSize);
        if (m_selectedFont) m_selectedFont = ScaleFontBy(dialog, m_selectedFont, m_baseFontSize);
    }
    // The order from here on matters: the track length feeds PlaceThumb, the new row heights feed
    // Relayout, and the scroll needs the finished positions. With no selection ScrollIntoView
    // ignores the -1.
    m_trackLength = std::max(0, GetHeight() - (m_border ? 2 : 0));
    ApplyRowHeight();
    Relayout();
    ScrollIntoView(m_selected);
    RepaintUnlessSuppressed();
}

// ---- Colour markup (";c=0xTTRRGGBB;Text")

const char* KxGadget_List::MarkupDisplayText(KxListPaintInfo* info, void*)
{
    if (!info || !info->text) return nullptr;
    // What follows the last ';' is shown, so ";c=0x00FF0000;Stop" displays "Stop", and a label
    // with a ';' of its own shows just its last part. The result points into the row's text and is
    // not a copy.
    const char* last = std::strrchr(info->text, ';');
    return last ? last + 1 : info->text;
}

bool KxGadget_List::MarkupColour(KxListPaintInfo* info, void*, uint32_t* colour)
{
    if (!info || !info->text || !colour) return false;
    const char* at = std::strstr(info->text, ";c=");
    // Without a colour mark the caller's colour is left untouched, so a default set beforehand
    // survives.
    if (!at) return false;
    // Steps over the three characters of ";c=" to the first character of the number.
    at += 3;
    *colour = static_cast<uint32_t>(KxScanNumber(at, at + std::strlen(at), nullptr, true));
    return true;
}
