#pragma once
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/controls/KxControlParams.h"

class KxFont;
class KxImage;

// The two-state gadgets with a label: the check box (a square box with a
// check mark) and the radio button (a round box with a dot), drawn from the
// skin's image pair when both images exist, else with lines and ellipses. A
// press, Space, '5' or select flips the state and reports it like a button
// (the callback, else OnButton of GetParent); keys then still reach the
// listener. Neither keeps a group: the receiver keeps radio buttons
// exclusive. SetChecked reports nothing. JUCE message thread.
class KxGadget_Toggle : public KxGadget
{
public:
    ~KxGadget_Toggle() override;

    const char* GetText() const override { return m_text.GetText(); }
    // Resizes; the font follows the owner dialog's scale.
    void SetSize(int32_t width, int32_t height) override;
    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    void OnFocusLost() override { Repaint(); }
    bool OnKey(KxKeyEvent* event) override;
    // Attribute 1 (accepts focus): always 1.
    int32_t Query(int32_t attribute) override;
    // Replaces the label and repaints; false for null.
    bool SetText(const char* text) override;
    void Press() override { Toggle(); }

    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }
    // Flips, repaints and reports.
    void Toggle();

    KxFont* GetFont() const { return m_font; }
    uint32_t GetTextColour() const { return m_textColour; }
    uint32_t GetFrameColour() const { return m_frameColour; }
    uint32_t GetBackgroundColour() const { return m_backgroundColour; }
    int32_t GetFontSize() const { return m_fontSize; }
    bool HasImages() const { return m_checkedImage && m_uncheckedImage; }

protected:
    KxGadget_Toggle(KxHostSurface* surface, bool radio) : KxGadget(surface), m_radio(radio) {}
    bool Init(const KxGadgetParams_Toggle& params, const char* checkedImage, const char* uncheckedImage);
    void PaintCheckbox(KxGraphicsContext* ctx, uint32_t frame);
    void PaintRadio(KxGraphicsContext* ctx, uint32_t frame);

    const bool m_radio;
    KxString m_text;
    KxFont* m_font = nullptr;
    uint32_t m_textColour = 0;
    uint32_t m_frameColour = 0;
    uint32_t m_backgroundColour = 0xFFFFFF;
    KxGadgetCallback m_callback = nullptr;
    void* m_context = nullptr;
    bool m_checked = false;
    uint32_t m_focusColour = 0xFF0000;
    KxImage* m_checkedImage = nullptr;
    KxImage* m_uncheckedImage = nullptr;
    int32_t m_fontSize = 0;
};

class KxGadget_Checkbox : public KxGadget_Toggle
{
public:
    static constexpr const char* kCheckedImage = "[skin]/generic/images/cb_checked.png";
    static constexpr const char* kUncheckedImage = "[skin]/generic/images/cb_unchecked.png";

    explicit KxGadget_Checkbox(KxHostSurface* surface) : KxGadget_Toggle(surface, false) {}
    // Null (and released) for a null label, a failed base initialisation or
    // a null or short record.
    static KxGadget_Checkbox* Create(KxHostSurface* surface, const KxGadgetParams_Toggle* params);
    bool InitToggle(const KxGadgetParams_Toggle& p) { return Init(p, kCheckedImage, kUncheckedImage); }
    int32_t GetKind() const override { return KX_KIND_CHECKBOX; }
};

class KxGadget_Radio : public KxGadget_Toggle
{
public:
    static constexpr const char* kCheckedImage = "[skin]/generic/images/rb_checked.png";
    static constexpr const char* kUncheckedImage = "[skin]/generic/images/rb_unchecked.png";

    explicit KxGadget_Radio(KxHostSurface* surface) : KxGadget_Toggle(surface, true) {}
    static KxGadget_Radio* Create(KxHostSurface* surface, const KxGadgetParams_Toggle* params);
    bool InitToggle(const KxGadgetParams_Toggle& p) { return Init(p, kCheckedImage, kUncheckedImage); }
    int32_t GetKind() const override { return KX_KIND_RADIO; }
};
