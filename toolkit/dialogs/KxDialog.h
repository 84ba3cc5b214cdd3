#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/gadgets/KxGadget.h"

class KxFont;
class KxSkin;
class StringResource;

// Error code of the dialog's focus and table operations.
constexpr int32_t kKxDialogError = -999;

// A gadget owning a table of gadgets (normally built from a layout file): it
// moves keyboard focus among them, answers the navigation keys, rescales
// them with the surface and gives the focus back when it goes away.
// Query(1) answering 1 means a gadget accepts focus. JUCE message thread.
//
// KxDialog.cpp: the table, focus, keys, finders, rescaling.
// KxDialog_Build.cpp: the build from a layout file, catalogues, fonts.
// KxDialog_Place.cpp: opening, placing, sizing, scrolling, the dialog stack.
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
    // Re-creates the dialog font for the new height, then rescales the
    // recorded gadgets from their bounds at build time.
    void OnWindowResized() override;
    // A dialog container that accepts the dialog imposes its own size.
    void SetSize(int32_t width, int32_t height) override;

    // ---- Build (KxDialog_Build.cpp)
    // Reads, parses and scales the layout and creates its gadgets. False
    // when nothing could be built: the creator releases the dialog. A gadget
    // that fails to create fails the build after the others were created.
    static bool Build(KxDialog* dialog, KxWidget* parent, KxDialogBuildParams* params);
    // KxParseDialogLayouts under the dialog's name for it.
    static bool ParseLayout(const char* text, size_t length, const KxLayoutCallback* callbacks,
                            std::vector<KxDialogLayout>& layouts, KxSkin* skin, std::string& error)
    {
        return KxParseDialogLayouts(text, length, callbacks, skin, layouts, error);
    }
    // Releases the dialog; from its own handlers use ReleaseLater instead.
    static void Close(KxDialog* dialog)
    {
        if (dialog) dialog->Release();
    }
    // The layout text: "[skin]/" + path through the skin first, then the file
    // system (disk before archives). False when nothing was read.
    bool LoadLayoutFile(const char* path, std::string& text);
    // A layout text through the catalogues (null for null): the dialog's
    // catalogue, then the application's; "" when neither knows the key.
    // Literal texts ("<…", "[…", "np=…") pass unchanged, with or without a
    // catalogue. The result lives as long as the catalogue.
    const char* TranslateText(const char* text) const;
    // The dialog catalogue's text, else the application's; "" without either.
    const char* GetMessage(const char* key) const;
    // Creates one gadget per chosen item through the kind factories.
    bool CreateGadgets(const KxDialogBuildParams& params);
    // size × vertical scale, truncated, at least 3.
    int32_t ScaleFontSize(int32_t size) const;
    KxFont* GetDialogFont() const { return m_font; }
    int32_t GetDialogFontSize() const { return m_fontSize; }
    double GetScaleY() const { return m_scaleY; }
    KxWidget* GetBuildParent() const { return m_buildParent; }
    uint32_t GetBackgroundColour() const { return m_background; }
    KxPoint GetDesignLayoutSize() const { return {m_designW, m_designH}; }
    const std::vector<KxDialogLayout>& GetLayouts() const { return m_layouts; }
    const StringResource* GetCatalogue() const { return m_catalogue.get(); }
    KxGadget* GetCancelButton() const { return m_cancelButton; }
    KxGadget* GetOkButton() const { return m_okButton; }
    // Why the last build failed or which items did not create; "" when all went well.
    const std::string& GetBuildError() const { return m_buildError; }

    // ---- Placing (KxDialog_Place.cpp)
    // Adds the dialog to the parent (a dialog goes to layer 99); nothing else.
    static void OpenOn(KxDialog* dialog, KxWidget* parent);
    // Adds it, gives it focus and centres it.
    static void OpenCentred(KxDialog* dialog, KxWidget* parent);
    // Fills its container, else sits in the middle of the surface (never
    // above or left of its origin).
    static void Centre(KxDialog* dialog);
    // The first widget from start (else the widget's parent) up that fills
    // the surface; null when none does.
    static KxWidget* FindDialogContainer(KxWidget* widget, KxWidget* start);
    // The container's size, else the surface's.
    KxPoint GetAvailableSize(KxWidget* widget);
    // Brings the gadget inside the surface by moving the scroll target.
    void ScrollIntoView(KxWidget* gadget);
    void ScrollBy(int32_t dx, int32_t dy);
    // Scrolling moves this widget's ancestor `steps` levels up (the dialog
    // itself when none is set).
    void SetScrollTarget(KxWidget* widget, int32_t steps)
    {
        m_scrollWidget = widget;
        m_scrollSteps = steps;
    }
    KxWidget* GetScrollTarget() const;
    // The dialog stack of the sound services: the top dialog owns the soft
    // keys. The destructor pops a pushed dialog.
    void PushOnDialogStack();
    void PopFromDialogStack();

    // Table: gadgets in build order with their kinds; the dialog becomes
    // their listener. RegisterGadget also records a gadget for rescaling.
    void AddGadget(KxGadget* gadget, int32_t kind);
    void RegisterGadget(KxGadget* gadget);
    // Records every table gadget's bounds for rescaling, against the
    // dialog's current size.
    void RecordRescaleBounds();
    void ClearGadgets();
    // Drops a gadget that is being destroyed from the table and from every
    // reference the dialog keeps (rescaling, remembered focus, escape buttons).
    void OnGadgetGone(KxWidget* gadget) override;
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
    KxWidget* MoveFocusBy(KxWidget* widget, int32_t step) { return MoveFocus(widget, step); }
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
    bool SetupFont(int32_t fontSize, int32_t skinFontSize, int32_t availW, int32_t availH,
                   KxDialogBuildParams& params);
    const StringResource* AppCatalogue() const;

    std::vector<KxGadget*> m_gadgets;
    std::vector<int32_t> m_kinds;
    std::vector<Rescale> m_rescale;
    KxPoint m_rescaleDesign = {0, 0};
    KxGadget* m_cancelButton = nullptr;
    KxGadget* m_okButton = nullptr;
    KxWidget* m_focusBeforeBuild = nullptr;
    KxGadget* m_rememberedFocus = nullptr;

    std::vector<KxDialogLayout> m_layouts;
    const std::vector<KxLayoutItem>* m_items = nullptr;
    std::unique_ptr<StringResource> m_catalogue;
    KxFont* m_font = nullptr;
    int32_t m_fontSize = 0;     // the dialog font's size at build time
    int32_t m_skinFontSize = 0; // skin value 22, "dfs"
    double m_scaleY = 1.0;
    double m_scaleX = 1.0;
    KxWidget* m_buildParent = nullptr;
    KxPoint m_sizeRecord = {0, 0};
    KxPoint m_availableRecord = {0, 0};
    uint32_t m_background = 0xEEEEEE;
    int32_t m_designW = 0, m_designH = 0;
    KxWidget* m_scrollWidget = nullptr;
    int32_t m_scrollSteps = 0;
    bool m_onDialogStack = false;
    std::string m_buildError;
};
