#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"

class KxFont;
class KxImage;

// A row's style: an opaque pointer kept for custom painters, colours and an
// optional height (a positive height replaces the row's own).
struct KxListItemStyle
{
    const void* pointer = nullptr;
    bool hasTextColour = false;
    uint32_t textColour = 0;
    bool hasBackgroundColour = false;
    uint32_t backgroundColour = 0;
    int32_t height = 0;
};

// The scrolling list of text rows: dragging scrolls, a short drag chooses,
// keys move the selection, rows may carry check states, a value image on the
// right, colours, heights and a style; sorting; pluggable painters. A list
// shorter than half the space its dialog fills becomes a drop-list showing
// only the selected row and opening the item selector with its rows when
// tapped. Reports 32050 (chosen) and 32051 (selection moved) through its
// callback or its receiver's OnListNotify.
//
// KxGadget_List.cpp: creation, rows, selection, sorting, settings, layout.
// KxGadget_List_Paint.cpp: painting and the standard row painter.
// KxGadget_List_Input.cpp: pointer, keys, drop-list.
// JUCE message thread only; painter and notification callbacks run inside
// the list's own calls.
class KxGadget_List : public KxGadget, public IDialogItemSelector
{
public:
    enum : int32_t
    {
        kError = -999,
        kNoMemory = -998,
        kAppend = 0x7FFFFFFF,
        kPageRows = 12,
    };
    // Settings (SetOption).
    enum : int32_t
    {
        kSetWrap = 1024,          // one row past either end wraps
        kSetPassEnds = 1025,      // one row past either end goes to the dialog
        kSetFiveIgnored = 1026,   // '5' does not choose
        kQueryInnerWidth = 1027,
        kSetFiveChooses = 1028,   // default
        kSetTapSelectsOnly = 1029,
        kSetHashIgnored = 1030,
        kSetHashSelectsFirst = 1031,  // default
        kSetNumbered = 1032,
    };
    // Check states.
    enum : int32_t
    {
        kCheckNone = 0,
        kUnchecked = 1,
        kChecked = 2,
        kUncheckedDimmed = 3,
        kCheckedDimmed = 4,
    };
    static constexpr uint32_t kDisabledColour = 0x666666;
    static constexpr uint32_t kStandardFocusColour = 0xFF0000;
    static constexpr uint32_t kDropListMissingColour = 0xFF0000;
    static constexpr uint32_t kStandardThumbFill = 0xD5D5D5;
    static constexpr int32_t kMinThumb = 10;
    static constexpr int32_t kMaxBarWidth = 20;
    static constexpr const char* kOverlayImage = "[skin]/generic/images/bvl_list_droplistoverlay.png";
    static constexpr const char* kCheckedImage = "[skin]/generic/images/cb_checked.png";
    static constexpr const char* kUncheckedImage = "[skin]/generic/images/cb_unchecked.png";

    // Display text: the info's text is the raw row text; answers the text to show.
    using DisplayTextFn = const char* (*)(KxListPaintInfo* info, void* context);
    // Text colour: true with *colour set when it applies.
    using ColourFn = bool (*)(KxListPaintInfo* info, void* context, uint32_t* colour);
    // Style per row: null for none; error true stops the walk.
    using StyleFn = const KxListItemStyle* (*)(void* context, int32_t index, const char* text, bool* error);
    // Comparison of two row texts (either may be null): negative, 0, positive.
    using CompareFn = int (*)(void* context, const char* a, const char* b);
    // Opens a chooser over the rows; the choice comes back through
    // result->OnItemSelected (index -1 when cancelled). True when one opened.
    using PopupFn = bool (*)(void* context, KxGadget_List* list, const std::vector<std::string>& rows,
                             int32_t selected, IDialogItemSelector* result, KxWidget* parent, bool showTextEnd);

    explicit KxGadget_List(KxHostSurface* surface);
    // Frees the rows, releases both fonts and the three images.
    ~KxGadget_List() override;

    // Constructs and initialises from the record; null (and released) when
    // that fails, or when the record is null or smaller than its form.
    static KxGadget_List* Create(KxHostSurface* surface, const KxGadgetParams_List* params);
    bool Init(const KxGadgetParams_List& params);

    // The item selector's set-up registers how drop-lists open it; without
    // it (and without a list's own provider) a drop-list does not open.
    static void SetItemSelectorHook(PopupFn hook);
    static PopupFn GetItemSelectorHook();
    // A provider of this list's own in place of the item selector.
    void SetPopupProvider(PopupFn provider, void* context)
    {
        m_popup = provider;
        m_popupContext = provider ? context : nullptr;
    }

    // ---- Rows (indexes count from 0 in display order)
    // Inserts after the row at position (past the end: appends; an empty
    // list: row 0). Answers the new index, or kError.
    int32_t AddItem(const char* text, int32_t position);
    // A 64-bit value carried by the row (reported as the tap value); not drawn.
    int32_t AddItemWithValue(const char* text, int64_t value, int32_t position);
    // A row whose value is an image: the row holds a reference, the standard
    // row painter draws it at the row's right end and the tap value is the
    // image's address. Values from AddItemWithValue are never drawn, so a
    // number is never taken for an image.
    int32_t AddItemWithImage(const char* text, KxImage* image, int32_t position);
    // Copies like AddItem: the list never keeps a caller's pointer.
    int32_t AddItemNoCopy(const char* text, int32_t position) { return AddItem(text, position); }
    // 0, or kError for an absent row. Null leaves the row without text.
    int32_t SetItemText(int32_t index, const char* text);
    int32_t DeleteItem(int32_t index);
    int32_t Clear();
    int32_t GetCount() const { return static_cast<int32_t>(m_items.size()); }
    // Null for an absent row or a row without text.
    const char* GetItemText(int32_t index) const;
    int32_t GetSelectedIndex() const { return m_selected; }
    const char* GetSelectedText() const { return GetItemText(m_selected); }
    // The display callback's text, else the raw text; null when absent.
    const char* GetDisplayText(int32_t index);
    int64_t GetItemValue(int32_t index) const;
    int32_t GetCheckState(int32_t index) const;
    void SetCheckState(int32_t index, int32_t state);
    int32_t SetItemStyle(int32_t index, const KxListItemStyle* style);
    const void* GetItemStylePointer(int32_t index) const;
    // 0, or the walk's first error (kError).
    int32_t StyleItems(StyleFn function, void* context);
    // length < 0: whole texts; else up to length characters (see the .cpp).
    int32_t FindItem(const char* text, int32_t length, bool ignoreCase) const;
    int32_t FindAndSelect(const char* text, bool select);
    void SortText();
    void SortNumeric();
    void SortWith(CompareFn compare, void* context);

    // ---- Selection and view
    // Selects, highlights, scrolls into view and repaints; no notification.
    int32_t SetSelectedIndex(int32_t index);
    // No item selected or highlighted (until the next choice).
    void ClearSelection();
    int32_t ScrollTo(int32_t index);
    int32_t GetHighlightedIndex() const { return m_highlighted; }
    void SetHighlightFollowsSelection(bool on) { m_highlightFollows = on; }
    void BeginUpdate() { m_suppressRepaint = true; }
    void EndUpdate();
    void SetItemCallback(DisplayTextFn function, void* context)
    {
        m_displayFn = function;
        m_displayContext = context;
    }
    void SetItemColourCallback(ColourFn function, void* context)
    {
        m_colourFn = function;
        m_colourContext = context;
    }
    // Another row painter and its context, for a list built from a layout;
    // the painter draws the whole row (null: the list draws its rows itself).
    void SetRowPainter(KxListPainterFn painter, void* context)
    {
        m_rowPainter = painter;
        m_painterContext = context;
        Repaint();
    }
    void SetShowTextEnd(bool on) { m_showTextEnd = on; }
    bool GetShowTextEnd() const { return m_showTextEnd; }
    // Leaves drop-list mode for good and takes the full size back.
    void ExpandDropList();
    bool IsDropList() const { return m_dropList && !m_fileList; }
    bool IsFileList() const { return m_fileList; }

    // ---- The last choice
    int32_t GetTapSide() const { return m_tapSide; }
    float GetTapFraction() const { return m_tapFraction; }
    int32_t GetTapX() const { return m_tapX; }
    int64_t GetTapValue() const { return m_tapValue; }
    bool WasTapped() const { return m_tapped; }
    // The code of the notification being delivered (for name-table callbacks).
    int32_t GetLastNotification() const { return m_lastNotification; }

    // ---- Layout state (for painters and tests)
    int32_t GetRowHeight() const { return m_rowHeight; }
    int32_t GetScrollOffset() const { return m_offset; }
    int32_t GetMaxScroll() const { return m_maxOffset; }
    int32_t GetContentHeight() const { return m_contentHeight; }
    int32_t GetThumbLength() const { return m_thumbLength; }
    int32_t GetThumbPosition() const { return m_thumbPos; }
    // The row's top in list coordinates under the current scroll; 0 when absent.
    int32_t GetItemTop(int32_t index) const;
    int32_t GetItemHeight(int32_t index) const;
    KxFont* GetRowFont() const { return m_font; }
    uint32_t GetTextColour() const { return m_textColour; }
    uint32_t GetBackgroundColour() const { return m_backColour; }
    uint32_t GetFocusColour() const { return m_focusColour; }
    bool HasSetting(int32_t code) const;

    // Sends a notification: the callback when set, else GetParent's OnListNotify.
    void Notify(int32_t code);

    // ---- Widget and gadget operations
    const char* GetText() const override { return nullptr; }
    void SetSize(int32_t width, int32_t height) override;
    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseMove(KxMouseEvent* event) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    bool OnMouseWheel(KxMouseEvent* event) override;
    void OnFocusLost() override;
    bool OnKey(KxKeyEvent* event) override;
    int32_t GetKind() const override { return KX_KIND_LIST; }
    // 1: accepts focus (1); the inner width (1027); else 0.
    int32_t Query(int32_t attribute) override;
    // Settings 1024-1032; answers 0.
    int32_t SetOption(int32_t option, int64_t value) override;
    // The drop-list's choice.
    void OnItemSelected(int32_t id, int32_t index, const char* text) override;

    // The text after the last ";" of a row written "...;c=0xTTRRGGBB;Text"
    // (the whole text when there is no ";"), and the colour after ";c=";
    // ready-made callbacks for lists that show such rows.
    static const char* MarkupDisplayText(KxListPaintInfo* info, void* context);
    static bool MarkupColour(KxListPaintInfo* info, void* context, uint32_t* colour);

    // The standard look's painters.
    static void StandardRowPainter(KxListPaintInfo* info);
    static void StandardThumbPainter(KxListPaintInfo* info);

private:
    struct Item
    {
        Item() = default;
        ~Item();
        Item(Item&& other) noexcept;
        Item& operator=(Item&& other) noexcept;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        std::string text;
        bool hasText = false;
        const void* style = nullptr;
        bool hasBackground = false;
        uint32_t background = 0;
        bool hasTextColour = false;
        uint32_t textColour = 0;
        int32_t height = 0;
        bool ownHeight = false;
        double factor = 1.0;
        int32_t top = 0, bottom = 0;
        int64_t value = 0;
        int32_t valueArea = -1;
        int32_t check = 0;
        KxImage* image = nullptr;  // held: the value is this image
        const char* Text() const { return hasText ? text.c_str() : nullptr; }
    };

    int32_t Insert(const char* text, int64_t value, KxImage* image, int32_t position);
    void PlaceRows();
    void Relayout();
    // Relayout's result after a row was added at the end, without a pass over the list.
    void PlaceAppendedRow();
    void PlaceThumb();
    int32_t Overflow(const Item& item) const;
    void ScrollIntoView(int32_t index);
    void ApplyRowHeight();
    int32_t ItemAt(int32_t y) const;
    void RepaintUnlessSuppressed();
    void SortBy(int (*compare)(const Item&, const Item&, void*), void* context);
    int32_t AvailableHeight() const;
    int32_t Inner() const { return m_border ? 1 : 0; }
    uint32_t RowTextColour(KxListPaintInfo& info, const Item& item);
    void PaintDropList(KxGraphicsContext* ctx);
    void PaintScrollBar(KxGraphicsContext* ctx);
    void DrawRowText(KxGraphicsContext* ctx, KxFont* font, const char* text, int32_t index, int32_t x, int32_t y,
                     int32_t w, int32_t h, uint32_t colour);
    bool MoveBy(int32_t n);
    void Choose(bool byTap, int32_t x);
    void OpenDropList();
    void LoadSkinImages();

    std::vector<Item> m_items;
    // Parameters.
    uint32_t m_mode = 0;
    int32_t m_fontSize = 0;
    uint32_t m_textColour = 0;
    uint32_t m_backColour = 0xFFFFFF;
    uint32_t m_focusColour = kStandardFocusColour;
    int32_t m_barWidth = 10;
    int32_t m_paramRowHeight = 0;
    int32_t m_separator = 0;
    uint32_t m_separatorColour = 0;
    int32_t m_extraSpacing = 0;
    uint32_t m_trackColour = 0x9CA6A5;
    uint32_t m_thumbColour = 0x0000FF;
    bool m_noFillBelow = false;
    void* m_painterContext = nullptr;
    KxListPainterFn m_rowPainter = nullptr;
    KxListPainterFn m_trackPainter = nullptr;
    KxListPainterFn m_thumbPainter = nullptr;
    KxListPainterFn m_overlayPainter = nullptr;
    KxListNotifyFn m_notify = nullptr;
    uint64_t m_notifyUser = 0;
    KxListLayoutCallbackFn m_layoutCallback = nullptr;
    void* m_layoutUser = nullptr;
    uint32_t m_borderColour = 0xFF000000u;
    int32_t m_textInset = 0;
    KxListKeyObserverFn m_keyObserver = nullptr;
    void* m_keyObserverContext = nullptr;
    // State.
    KxFont* m_font = nullptr;
    KxFont* m_selectedFont = nullptr;
    int32_t m_selected = -1;
    int32_t m_highlighted = -1;
    bool m_highlightFollows = true;
    int32_t m_contentHeight = 0;
    int32_t m_offset = 0;
    int32_t m_maxOffset = 1;
    int32_t m_trackLength = 0;
    int32_t m_thumbLength = kMinThumb;
    int32_t m_thumbPos = 0;
    bool m_border = false;
    int32_t m_rowHeight = 0;
    int32_t m_baseRowHeight = 0;
    int32_t m_baseFontSize = 0;
    int32_t m_tapSide = 0;
    int32_t m_tapX = 0;
    float m_tapFraction = 0.0f;
    bool m_tapped = false;
    int64_t m_tapValue = 0;
    uint32_t m_settings = 0;  // bit (code - 1024)
    bool m_suppressRepaint = false;
    bool m_showTextEnd = false;
    bool m_pressed = false;
    int32_t m_pressY = 0;
    int32_t m_lastY = 0;
    bool m_tapCandidate = false;
    int32_t m_tapThreshold = 0;
    bool m_dropList = false;
    bool m_dropListAllowed = true;
    bool m_fileList = false;
    int32_t m_fullWidth = 0, m_fullHeight = 0;
    KxImage* m_overlay = nullptr;
    KxImage* m_checkedImage = nullptr;
    KxImage* m_uncheckedImage = nullptr;
    DisplayTextFn m_displayFn = nullptr;
    void* m_displayContext = nullptr;
    ColourFn m_colourFn = nullptr;
    void* m_colourContext = nullptr;
    PopupFn m_popup = nullptr;
    void* m_popupContext = nullptr;
    int32_t m_lastNotification = 0;
    KxListPaintInfo m_info;
    KxListPaintInfo m_textInfo;
};
