#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/gadgets/KxGadget.h"

// Error code of the dialog's focus and table operations.
constexpr int32_t kKxDialogError = -999;

// A gadget owning a table of gadgets (normally built from a layout file): it
// moves keyboard focus among them, answers the navigation keys, rescales
// them with the surface and gives the focus back when it goes away.
// Query(1) answering 1 means a gadget accepts focus. JUCE message thread.
class KxDialog : public KxGadget
{
public:
    explicit KxDialog(KxHostSurface* surface);
    // Restores the focus that was current when the gadgets were built.
    ~KxDialog() override;

    const char* GetName() const override { return "KxDialog"; }
    bool IsFocusScope() const override { return true; }
    bool IsDialog() const override { return true; }
    void Paint(KxGraphicsContext*) override {}
    bool OnMouseMove(KxMouseEvent*) override { return true; }
    bool OnMouseDown(KxMouseEvent*) override { return true; }
    bool OnMouseUp(KxMouseEvent*) override { return false; }
    void OnFocusGained() override;
    bool OnKey(KxKeyEvent* event) override;
    // Rescales the recorded gadgets from their bounds at build time.
    void OnWindowResized() override;

    // Table: gadgets in build order with their kinds; the dialog becomes
    // their listener. RegisterGadget also records a gadget for rescaling.
    void AddGadget(KxGadget* gadget, int32_t kind);
    void RegisterGadget(KxGadget* gadget);
    // Records every table gadget's bounds for rescaling, against the
    // dialog's current size.
    void RecordRescaleBounds();
    void ClearGadgets();
    const std::vector<KxGadget*>& GetGadgets() const { return m_gadgets; }
    // Remembers the surface's focus to give back on destruction.
    void RememberFocusBeforeBuild();
    void SetEscapeButtons(KxGadget* cancel, KxGadget* ok)
    {
        m_cancelButton = cancel;
        m_okButton = ok;
    }

    // Focus.
    int32_t FocusGadget(KxGadget* gadget);
    // The gadget that took focus, else the first entry; null when empty.
    KxGadget* FocusFirst();
    KxGadget* FocusFirstGadget();
    // The gadget now focused, the widget itself when nothing else qualifies;
    // null when the dialog has no gadgets or the widget is not one.
    KxWidget* MoveFocus(KxWidget* widget, int32_t step);
    // 0 left, 1 right, 2 up, 3 down; the gadget now focused or null.
    KxWidget* MoveFocusSpatial(int32_t direction);
    void PressEscapeButton();
    KxGadget* GetRememberedFocus() const { return m_rememberedFocus; }

    // Finders: the first gadget of that name (or text); typed finders answer
    // null when that first gadget has another kind.
    KxGadget* FindGadget(const char* name, bool byText = false) const;
    KxGadget* FindButton(const char* name) const { return FindOfKind(name, KX_KIND_BUTTON, 0); }
    KxGadget* FindText(const char* name) const { return FindOfKind(name, KX_KIND_TEXT, 0); }
    KxGadget* FindTextArea(const char* name) const { return FindOfKind(name, KX_KIND_TEXTAREA, 0); }
    KxGadget* FindEditText(const char* name) const { return FindOfKind(name, KX_KIND_EDITTEXT, 0); }
    KxGadget* FindList(const char* name) const { return FindOfKind(name, KX_KIND_LIST, 0); }
    KxGadget* FindRadio(const char* name) const { return FindOfKind(name, KX_KIND_RADIO, 0); }
    KxGadget* FindCheckbox(const char* name) const { return FindOfKind(name, KX_KIND_CHECKBOX, 0); }
    KxGadget* FindSlider(const char* name) const { return FindOfKind(name, KX_KIND_SLIDER, KX_KIND_KNOB); }
    void EnableGadget(const char* name);
    void DisableGadget(const char* name);
    void ShowGadget(const char* name);
    void HideGadget(const char* name);
    void HideGadgetByText(const char* text);
    int32_t ForEachGadget(void (*function)(KxGadget*, void*), void* user);

private:
    struct Rescale
    {
        KxGadget* gadget;
        int32_t kind;
        double x, y, w, h;
    };

    KxGadget* FindOfKind(const char* name, int32_t kind, int32_t otherKind) const;
    int32_t IndexOf(const KxWidget* widget) const;
    bool IsEligible(size_t index) const;
    void GiveFocus(KxGadget* gadget, KxWidget* old);

    std::vector<KxGadget*> m_gadgets;
    std::vector<int32_t> m_kinds;
    std::vector<Rescale> m_rescale;
    KxPoint m_rescaleDesign = {0, 0};
    KxGadget* m_cancelButton = nullptr;
    KxGadget* m_okButton = nullptr;
    KxWidget* m_focusBeforeBuild = nullptr;
    KxGadget* m_rememberedFocus = nullptr;
};
