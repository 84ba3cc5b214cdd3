#pragma once
#include <cstdint>
#include <string>

#include "base/KxString.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/controls/KxControlParams.h"

class KxContext;
class KxFont;
class KxImage;

// The push button. Its look comes from one skin string (KxButtonSkin.h):
// a label with up and down images, a nine-slice frame with an icon and a
// message, or a plain bevelled label. A click goes to exactly one receiver:
// an http/https URL from the skin string, else the click callback, else
// OnButton of GetParent. Keys Space, '5' and select click it (no key release
// is needed); an optional long press clicks after 500 ms. Face 1 is an optional layer drawn over
// face 0 at 0.4 opacity. JUCE message thread.
//
// KxGadget_Button.cpp: life, input and clicks. KxGadget_Button_Skin.cpp:
// applying a skin string. KxGadget_Button_Paint.cpp: the three forms.
class KxGadget_Button : public KxGadget
{
public:
    static constexpr int32_t kLongPressMs = 500;

    // Starts the desktop's handler for an address that has passed the web
    // address check; tests install a recording one. Null restores the default
    // (KxLaunchUrlFor).
    using UrlLauncher = void (*)(KxContext* context, const char* address);
    static void SetUrlLauncher(UrlLauncher launcher);

    explicit KxGadget_Button(KxHostSurface* surface) : KxGadget(surface) {}
    // Releases the fonts and every image.
    ~KxGadget_Button() override;

    // Constructs and initialises; null (and released) when that fails, or
    // for a null record or one smaller than its form.
    static KxGadget_Button* Create(KxHostSurface* surface, const KxGadgetParams_Button* params);
    bool Init(const KxGadgetParams_Button& params);

    // The overlay text of face 0 when not empty, else its label.
    const char* GetText() const override;
    // Resizes; the label font follows the owner dialog's scale.
    void SetSize(int32_t width, int32_t height) override;
    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseMove(KxMouseEvent* event) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    void OnFocusLost() override;
    bool OnKey(KxKeyEvent* event) override;
    bool OnKeyRelease(KxKeyEvent* event) override;
    int32_t GetKind() const override { return KX_KIND_BUTTON; }
    // Attribute 1: whether the button is enabled.
    int32_t Query(int32_t attribute) override;
    // Parses the skin string onto face 0 and repaints; false for null.
    bool SetText(const char* text) override;
    void Press() override { PerformClick(); }

    bool SetAlternateText(const char* text);
    // Pressed, click, released, with a repaint each way.
    void PerformClick();
    const char* GetMessageText() const { return m_message.GetText(); }
    const char* GetSourceText() const { return m_source[0].GetText(); }
    void MakeUpper();
    void MakeLower();
    void DisableUrl() { m_urlEnabled = false; }
    void SetPaintSuppressed(bool suppressed) { m_paintSuppressed = suppressed; }
    bool WasLongPress() const { return m_lastClickLong; }
    // Dims every form of face 0 to that opacity (the dimmed state) until
    // ResetOpacity; both repaint.
    void SetOpacity(float opacity);
    void ResetOpacity();
    bool IsDimmed() const { return m_opacityOverride; }
    float GetOpacity() const { return m_opacity; }
    // Replaces the label of face 0 (the skin string and images stay).
    void SetLabelText(const char* text);
    void SetMessageText(const char* text);
    // No effect when the button has an icon.
    void SetSecondText(const char* text);
    // Made on first use from the label font size (scaled by the owner dialog).
    KxFont* GetLabelFont();
    void EnableLongPress(bool enabled = true) { m_longPressEnabled = enabled; }
    // The action of one click (URL, callback or OnButton).
    void Click();
    // Sets up one face (0 or 1) from a skin string; false for null.
    bool ParseSkinString(const char* text, int32_t face);

    // For tests and owners.
    bool IsPressed() const { return m_pressed; }
    const char* GetLabel(int32_t face) const { return m_label[face & 1].GetText(); }
    const char* GetUrl() const { return m_url.GetText(); }
    KxImage* GetUpImage(int32_t face) const { return m_up[face & 1]; }
    KxImage* GetDownImage(int32_t face) const { return m_down[face & 1]; }
    // 0..8 the slices in paint order (top-left, top, top-right, left, right,
    // middle, bottom-left, bottom, bottom-right), 9 the icon.
    KxImage* GetSliceImage(int32_t index) const { return (index >= 0 && index < 10) ? m_slices[index] : nullptr; }
    int32_t GetLabelFontSize() const { return m_labelFontSize; }
    uint32_t GetLabelColour() const { return m_labelColour; }
    const char* GetSliceSet() const { return m_sliceSet.GetText(); }
    bool HasMessage() const { return m_hasMessage; }
    uint32_t GetTextColour() const { return m_textColour; }
    uint32_t GetBackgroundColour() const { return m_backgroundColour; }
    uint32_t GetFocusColour() const { return m_focusColour; }


private:
    enum
    {
        kTopLeft,
        kTop,
        kTopRight,
        kLeft,
        kRight,
        kMiddle,
        kBottomLeft,
        kBottom,
        kBottomRight,
        kIcon,
        kSliceCount
    };

    void ReleaseSlices();
    void ReleaseFace(int32_t face);
    KxImage* LoadImage(const std::string& path);
    std::string TranslateMessage(const std::string& text) const;
    int32_t ScaleLabelFontSize(int32_t size) const;
    void PaintFace(KxGraphicsContext* ctx, int32_t face);
    void PaintNineSlice(KxGraphicsContext* ctx, float opacity);
    void PaintImage(KxGraphicsContext* ctx, int32_t face, float opacity, uint32_t textColour);
    void PaintPlain(KxGraphicsContext* ctx, int32_t face, uint32_t textColour, uint32_t background);
    bool PointerInside(const KxMouseEvent* event) const;

    KxString m_source[2];
    KxString m_label[2];
    KxFont* m_font = nullptr;
    uint32_t m_textColour = 0;
    uint32_t m_secondColour = 0;
    uint32_t m_backgroundColour = 0xFFFFFF;
    KxGadgetCallback m_callback = nullptr;
    void* m_context = nullptr;
    bool m_pressed = false;
    KxImage* m_up[2] = {nullptr, nullptr};
    KxImage* m_down[2] = {nullptr, nullptr};
    bool m_repress = false;
    int32_t m_minTextHeight = 0;
    uint32_t m_focusColour = 0xFF0000;
    KxString m_overlay[2];
    KxString m_url;
    bool m_urlEnabled = true;
    bool m_paintSuppressed = false;
    bool m_longPressEnabled = false;
    bool m_longPressArmed = false;
    uint32_t m_pressTime = 0;  // the long press's start, in the surface's tick
    bool m_lastClickLong = false;
    KxString m_sliceSet = KxString("1");
    bool m_hasMessage = false;
    KxString m_message;
    bool m_hasSecondLine = false;
    KxString m_secondLine;
    int32_t m_labelFontSize = 10;
    uint32_t m_labelColour = 0xFF0000;
    KxFont* m_labelFont = nullptr;
    float m_inset = 0.2f;
    bool m_opacityOverride = false;
    float m_opacity = 1.0f;
    KxImage* m_slices[kSliceCount] = {};
};
