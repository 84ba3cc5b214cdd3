#pragma once
#include <cstdint>
#include <vector>

#include "base/KxBase.h"
#include "base/KxString.h"
#include "toolkit/core/KxGraphics.h"

class KxContext;
class KxFileSystem;
class KxFont;
class KxGraphicsContext;
class KxHostSurface;
class KxKeyEvent;
class KxMouseEvent;
class VosContext;

// The base of every on-screen element: a reference-counted node of one host
// surface's widget tree with a rectangle, a name, flags, a layer and the
// hooks for painting, input, focus, layout and gadget notifications.
// Children are kept sorted by layer (dialogs always on layer 99); each holds
// one reference that its parent releases. Structural changes and painting
// take the surface's tree lock; hooks run on the JUCE message thread only.
//
// KxWidget.cpp: life, tree, geometry, flags, messages, scaling.
// KxWidget_Paint.cpp: the tree painter and the text helpers.
class KxWidget : public KxBase
{
public:
    // Position 0, 0; size and design size 1 × 1; layer 0; visible, enabled,
    // draws itself, wants the mouse, accepts focus, scales with the window.
    explicit KxWidget(KxHostSurface* surface);
    ~KxWidget() override;

    // Allocates and constructs; null when that fails.
    static KxWidget* Create(KxHostSurface* surface);

    // ---- Virtual hooks (base behaviour in the comment)
    // The name, or "KxWidget" when the name is empty.
    const char* GetName() const override;
    // Second construction step: KxBase::Init, then the surface's table goes stale.
    virtual bool Construct();
    // "<notext>".
    virtual const char* GetText() const;
    // False; dialogs and application roots answer true.
    virtual bool IsFocusScope() const { return false; }
    virtual void SetEnabled(bool enabled);
    virtual void SetSizeFromPoint(const KxPoint& size) { SetSize(size.x, size.y); }
    // Nothing when unchanged; else stores and repaints.
    virtual void SetSize(int32_t width, int32_t height);
    // Layer 99 for a dialog; inserted after the children of equal or lower layer.
    virtual void AddChild(KxWidget* child, int32_t layer);
    // Detaches (every occurrence) without releasing; the surface repairs the focus.
    virtual void RemoveChild(KxWidget* child);
    // Nothing while the surface is closing.
    virtual void Repaint();
    virtual void Paint(KxGraphicsContext* ctx);
    virtual bool WantsMouse() const { return m_wantsMouse; }
    virtual bool OnMouseMove(KxMouseEvent* event);
    virtual bool OnMouseDown(KxMouseEvent* event);
    virtual bool OnMouseUp(KxMouseEvent* event);
    virtual bool OnMouseWheel(KxMouseEvent* event);
    // This widget is the surface's focus and the host component has the keyboard focus.
    virtual bool HasKeyboardFocus() const;
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
    virtual void GrabFocus();
    virtual KxWidget* GetFocus() const;
    virtual bool OnKey(KxKeyEvent* event);
    virtual bool OnKeyRelease(KxKeyEvent* event);
    // The size equals the surface size.
    virtual bool IsFullWindow() const;
    virtual bool IsDialog() const { return false; }
    virtual bool IsGadget() const { return false; }
    // The font for this widget's height: design size × height ÷ design height;
    // the font itself when the size matches, the font size is fixed or the
    // design height is 0. The returned font replaces the given one (whose
    // reference passes to this call).
    virtual KxFont* ScaleFont(KxFont* font, int32_t designSize);
    // The font unchanged with a fixed font size, else other's ScaleFont.
    virtual KxFont* ScaleFontBy(KxWidget* other, KxFont* font, int32_t designSize);
    virtual void SetName(const char* name);
    // Application hooks: no meaning in the toolkit (the mixer's root uses them).
    virtual bool AppHook1() { return false; }
    virtual KxString AppHook2() { return KxString(); }
    virtual void AppHook3() {}
    // Dialogs set the host soft keys here.
    virtual void UpdateHostMenu() {}
    // The parent; gadgets answer their owner first.
    virtual KxWidget* GetParent() const { return m_parent; }
    virtual void OnButton(KxWidget* gadget, uint64_t parameter);
    virtual void OnXyChanged(KxWidget* gadget, uint64_t parameter, int32_t x, int32_t y);
    virtual void OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value);
    virtual void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code);
    virtual void OnTextChanged(KxWidget* gadget, uint64_t parameter, int32_t code, const char* text);
    // A gadget that reports here is being destroyed (the base ignores it; a
    // dialog drops it from its gadget table).
    virtual void OnGadgetGone(KxWidget*) {}
    // Kind numbers: KxKeyCodes.h (1 for a plain widget).
    virtual int32_t GetKind() const;
    virtual void SetMark() { m_mark = true; }
    virtual bool IsMarked() const { return m_mark; }
    // Called on an application root right after it is attached.
    virtual void OnAttached() {}
    // Called on every dialog after a window resize.
    virtual void OnWindowResized() {}
    // A dialog passes its rescaled font to its items.
    virtual void SetFont(KxFont* font);
    // True: a dialog sized over this widget takes this widget's size.
    virtual bool SizesDialog(KxWidget* dialog);
    // Move to 0, 0, then take the whole size.
    virtual void FillWindow(int32_t width, int32_t height);
    virtual void AppHook4() {}
    virtual void AppHook5() {}

    // ---- Geometry
    int32_t GetWidth() const { return m_size.x; }
    int32_t GetHeight() const { return m_size.y; }
    KxPoint GetSize() const { return m_size; }
    KxPoint GetPosition() const { return m_position; }
    KxPoint GetAbsolutePosition() const { return m_absolute; }
    KxPoint GetSurfaceSize() const;
    KxPoint GetDesignSize() const { return m_designSize; }
    void SetDesignSize(int32_t width, int32_t height) { m_designSize = {width, height}; }
    // Sets the relative position, updates the subtree and repaints.
    void SetPosition(const KxPoint& position);
    // The same without repainting.
    void Move(int32_t x, int32_t y);
    // Adds to position and size directly (no SetSize), then repaints.
    void AdjustBounds(int32_t dx, int32_t dy, int32_t dw, int32_t dh);
    void SetBounds(int32_t x, int32_t y, int32_t w, int32_t h);
    // Absolute = parent's absolute + position, down the subtree.
    void UpdateAbsolutePosition();

    // ---- Visibility and flags
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool IsVisible() const { return m_visible; }
    bool IsHidden() const { return !m_visible; }
    // This widget and every ancestor are visible.
    bool IsShowing() const;
    void SetTransparent(bool seeThrough);
    bool IsTransparent() const { return m_seeThrough; }
    bool IsEnabled() const { return m_enabled; }
    void SetWantsMouse(bool wants) { m_wantsMouse = wants; }
    void SetDrawsItself(bool draws) { m_drawsItself = draws; }
    bool DrawsItself() const { return m_drawsItself; }
    bool AcceptsFocus() const { return m_acceptsFocus; }
    void SetAcceptsFocus(bool accepts) { m_acceptsFocus = accepts; }
    bool FillsWindow() const { return m_fillsWindow; }
    void SetFillsWindow(bool fills) { m_fillsWindow = fills; }
    bool ScalesWithWindow() const { return m_scalesWithWindow; }
    void SetScalesWithWindow(bool scales) { m_scalesWithWindow = scales; }
    bool HasFixedFontSize() const { return m_fixedFontSize; }
    void SetFixedFontSize(bool fixed) { m_fixedFontSize = fixed; }
    int32_t GetLayer() const { return m_layer; }
    const KxString& GetNameText() const { return m_name; }

    // ---- Tree
    KxHostSurface* GetSurface() const { return m_surface; }
    // The stored parent pointer (GetParent may answer an owner instead).
    KxWidget* GetRealParent() const { return m_parent; }
    // Stores the parent pointer only.
    void SetParent(KxWidget* parent) { m_parent = parent; }
    const std::vector<KxWidget*>& GetChildren() const { return m_children; }
    // w is this widget or a descendant (pointer comparison only).
    bool ContainsWidget(const KxWidget* w) const;

    // ---- Context access
    // Surface -> GUI adaptor -> application context; null when any is missing.
    KxContext* GetContext() const;
    KxFileSystem* GetFileSystem() const;
    // The sound-system context of the registered sound services, or null.
    VosContext* GetVosContext() const;

    // ---- Messages
    // A key event with this code addressed to this widget, due at once.
    void PostMessage(int32_t code, uint64_t parameter);
    // The same due delayMs from now, parameter 0.
    void PostTimedMessage(int32_t code, int32_t delayMs);
    // Releases this widget 10 ms from now, after the running handler returned.
    void ReleaseLater();
    // Asks the host to quit (close state 1).
    void RequestExit();

    // ---- Scaling
    // trunc(surface height ÷ skin screen height × value), at least 3; the
    // value unchanged without a skin or with a skin height of 0.
    int32_t ScaleForSkin(int32_t value) const;

    // ---- Painting (KxWidget_Paint.cpp)
    // Paints this widget and its subtree, children on top; clips balance.
    void PaintTree(KxGraphicsContext* ctx);
    // A full-window child at 0, 0 hides the rest (dialogs only: only dialog
    // children count at this level). Takes the tree lock.
    bool IsCoveredByDialog();
    bool HasCoveringChild(bool dialogsOnly);
    static void ClipToRect(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h);
    static void Unclip(KxGraphicsContext* ctx);
    // Clipped text in a rectangle: flags 8 right, 1 centre, 0x20 centre or cut
    // to what fits; 4 centre down, 2 bottom.
    static void DrawTextInRect(KxGraphicsContext* ctx, KxFont* font, int32_t x, int32_t y, int32_t w, int32_t h,
                               const char* text, int32_t count, uint32_t flags, uint32_t colour);
    // The same without clipping.
    static void LayoutTextInRect(KxGraphicsContext* ctx, KxFont* font, int32_t x, int32_t y, int32_t w, int32_t h,
                                 const char* text, int32_t count, uint32_t flags, uint32_t colour);

    enum : uint32_t
    {
        kAlignCentre = 1,
        kAlignBottom = 2,
        kAlignMiddle = 4,
        kAlignRight = 8,
        kAlignCentreOrCut = 0x20,
    };
    static constexpr uint32_t kBoundaryColour = 0x00FF00;
    static constexpr int32_t kDialogLayer = 99;
    static constexpr int32_t kReleaseDelayMs = 10;

protected:
    KxHostSurface* m_surface;
    std::vector<KxWidget*> m_children;
    KxPoint m_position = {0, 0};
    KxPoint m_absolute = {0, 0};
    KxPoint m_size = {1, 1};
    KxPoint m_designSize = {1, 1};
    int32_t m_layer = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_drawsItself = true;
    bool m_seeThrough = false;
    KxWidget* m_parent = nullptr;
    bool m_wantsMouse = true;
    KxString m_name;
    bool m_acceptsFocus = true;
    bool m_mark = false;
    bool m_fillsWindow = false;
    bool m_scalesWithWindow = true;
    bool m_fixedFontSize = false;
};
