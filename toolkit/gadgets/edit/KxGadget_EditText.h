#pragma once
#include <cstdint>
#include <string>

#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/gadgets/KxGadget.h"

class KxFont;

// Edit codes a field reports to its edit callback or its parent's OnTextChanged.
enum : int32_t
{
    KX_EDIT_FINISHED = 32052,  // Return pressed in the field
    KX_EDIT_REPLACED = 32053,  // the text entry dialog replaced the text
};

// The field's report of an edit code.
typedef void (*KxEditTextCallback)(KxGadget* gadget, void* context, int32_t code);

// The edit field's creation record.
struct KxGadgetParams_EditText
{
    int32_t size = sizeof(KxGadgetParams_EditText);
    uint32_t colourFlags = 0;  // KX_GADGET_C1: textColour is set
    KxWidget* parent = nullptr;
    const char* text = nullptr;  // null: the empty text
    KxFont* font = nullptr;      // its size is the field's design font size
    uint32_t textColour = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    KxEditTextCallback callback = nullptr;
    void* context = nullptr;
    // The layout builder's form (gadget, context): used when callback is
    // null; the code is then read with GetLastEditCode.
    void (*plainCallback)(KxGadget* gadget, void* context) = nullptr;
};

// The single-line text field (kind 10). The text is UTF-8; the caret counts
// characters and always sits between two whole characters. Printable ASCII
// typed into the field is inserted at the caret; the cursor, Home, End,
// Backspace and Delete keys edit; Return reports KX_EDIT_FINISHED, or opens
// the text entry dialog on a small screen (both sides under 400 pixels), with
// shift held or on a double click. The text scrolls so that the caret stays
// in view. While the dialog is open on it the field must stay alive (the
// dialog checks that a widget receiver is still in the tree before it
// reports). JUCE message thread.
class KxGadget_EditText : public KxGadget, public IEditTextDialogResult
{
public:
    static constexpr int32_t kSmallScreen = 400;
    static constexpr uint32_t kBackground = 0xFFFFFF;
    static constexpr uint32_t kOutOfCycleCaret = 0x0000FF;

    explicit KxGadget_EditText(KxHostSurface* surface) : KxGadget(surface) {}
    // Releases the font.
    ~KxGadget_EditText() override;

    // Constructs and initialises; null (and released) when that fails, or for
    // a null record or one smaller than its form.
    static KxGadget_EditText* Create(KxHostSurface* surface, const KxGadgetParams_EditText* params);
    bool Init(const KxGadgetParams_EditText& params);

    const char* GetText() const override { return m_text.c_str(); }
    // Resizes; the font follows the owner dialog's scale.
    void SetSize(int32_t width, int32_t height) override;
    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    void OnFocusLost() override { Repaint(); }
    bool OnKey(KxKeyEvent* event) override;
    int32_t GetKind() const override { return KX_KIND_EDITTEXT; }
    // 1: in the focus cycle.
    int32_t Query(int32_t attribute) override { return attribute == 1 ? (m_inFocusCycle ? 1 : 0) : 0; }
    // Option 1 sets whether the field is in the focus cycle.
    int32_t SetOption(int32_t option, int64_t value) override;
    // Replaces the text, caret at its end; null keeps the text. True both ways.
    bool SetText(const char* text) override;

    // The character index under pixel x of the field (clamped to the text).
    int32_t GetCharIndexAt(int32_t x, int32_t y);
    int32_t GetCaret() const { return m_caret; }
    // Clamped to 0 .. character count; answers the caret stored.
    int32_t SetCaret(int32_t index);
    // 0, or -999 when the code is not printable ASCII.
    int32_t InsertChar(int32_t code);
    // direction < 0: backspace; else delete at the caret. 0, or -999 when
    // there is nothing to delete on that side.
    int32_t DeleteChar(int32_t direction);
    void SetKeyboardDialogAllowed(bool allowed) { m_keyboardDialogAllowed = allowed; }
    bool IsKeyboardDialogAllowed() const { return m_keyboardDialogAllowed; }
    int32_t GetCharCount() const { return m_charCount; }
    int32_t GetScrollOffset() const { return m_scroll; }
    uint32_t GetCaretColour() const { return m_caretColour; }
    KxFont* GetFont() const { return m_font; }
    uint32_t GetTextColour() const { return m_textColour; }
    int32_t GetLastEditCode() const { return m_lastCode; }
    // Opens the text entry dialog on the text; null when it could not be built.
    KxWidget* OpenKeyboardDialog();

    // The dialog's answer: an accepted text replaces the field's and
    // KX_EDIT_REPLACED is reported; the field takes the focus back.
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override;

    static bool IsInsertable(int32_t code) { return code >= 0x20 && code <= 0x7E; }

private:
    void ReplaceText(const char* text);
    void Report(int32_t code);
    size_t ByteOfChar(int32_t index) const;

    KxGadgetParams_EditText m_params;
    std::string m_text;
    int32_t m_charCount = 0;
    KxFont* m_font = nullptr;
    bool m_inFocusCycle = true;
    uint32_t m_textColour = 0;
    int32_t m_caret = 0;
    KxEditTextCallback m_callback = nullptr;
    void (*m_plainCallback)(KxGadget*, void*) = nullptr;
    void* m_context = nullptr;
    int32_t m_scroll = 0;
    uint32_t m_caretColour = 0xFF0000;
    bool m_keyboardDialogAllowed = true;
    int32_t m_designFontSize = 0;
    int32_t m_lastCode = 0;
};
