/*
 * A fixture builds a 640 by 480 surface, puts a recording root on it and mounts the images that
 * the controls look up by skin path. A test creates a gadget under that root, feeds it through
 * Down, Drag, Up or Key, and then reads the root's reports or the gadget's own state. Timed
 * behaviour is driven by Advance, which moves the surface's clock and then handles events. Key
 * tests also have to give a gadget the surface focus first.
 */
#pragma once
// A recording surface with a root that keeps every gadget report, the
// generic skin's control images mounted as fake images, and helpers that
// send pointer and key events through the surface's own dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget.h"

struct Report
{
    std::string what;  // "button", "slider", "xy", "key"
    KxWidget* gadget = nullptr;
    uint64_t parameter = 0;
    // For a slider, a is the value; for an xy report, a and b are x and y; for a key, a is its
    // code. Buttons leave both at 0.
    int32_t a = 0, b = 0;
};

// A root (or dialog stand-in) that records what reaches it.
class ReceiverWidget : public KxWidget
{
public:
    explicit ReceiverWidget(KxHostSurface* s, bool dialog = false) : KxWidget(s), m_dialog(dialog) {}
    bool IsDialog() const override { return m_dialog; }
    void OnButton(KxWidget* g, uint64_t p) override { reports.push_back({"button", g, p, 0, 0}); }
    void OnSliderChanged(KxWidget* g, uint64_t p, int32_t v) override { reports.push_back({"slider", g, p, v, 0}); }
    void OnXyChanged(KxWidget* g, uint64_t p, int32_t x, int32_t y) override { reports.push_back({"xy", g, p, x, y}); }
    bool OnKey(KxKeyEvent* e) override
    {
        // The key is recorded whatever the answer, so a test can set keyAnswer to false and still
        // count it.
        reports.push_back({"key", nullptr, 0, e->code, 0});
        return keyAnswer;
    }
    size_t Count(const std::string& what) const
    {
        size_t n = 0;
        for (const Report& r : reports) n += r.what == what;
        return n;
    }
    std::vector<Report> reports;
    bool keyAnswer = true;

private:
    bool m_dialog;
};

// A surface whose host component always has the keyboard focus.
class FocusedSurface : public RecordingSurface
{
public:
    using RecordingSurface::RecordingSurface;
    bool HostHasKeyboardFocus() const override { return true; }
};

class ControlFixture : public ::testing::Test
{
protected:
    static constexpr const char* kGeneric = "quenvar/brevlin/skins/generic/";

    ControlFixture()
    {
        // The mounts come before any gadget is made, because a slider without its knob image fails
        // creation.
        fx.Mount({{std::string(kGeneric) + "knobs/bvl_slider_hor_knob.png", "20 20"},
                  {std::string(kGeneric) + "knobs/bvl_slider_ver_knob.png", "20 20"},
                  {std::string(kGeneric) + "knobs/knob.png", "40 40"},
                  {std::string(kGeneric) + "images/cb_checked.png", "16 16"},
                  {std::string(kGeneric) + "images/cb_unchecked.png", "16 16"},
                  {std::string(kGeneric) + "quenvar/gadgets/res/ok.png", "32 32"},
                  {std::string(kGeneric) + "quenvar/gadgets/res/ok_d.png", "32 32"},
                  {std::string(kGeneric) + "quenvar/gadgets/res/save.png", "32 32"},
                  {std::string(kGeneric) + "quenvar/gadgets/res/sd.png", "32 32"},
                  {std::string(kGeneric) + "arrow.png", "8 8"},
                  {std::string(kGeneric) + "images/pad.png", "50 50"},
                  {std::string(kGeneric) + "images/dot.png", "6 6"}});
        std::vector<std::pair<std::string, std::string>> slices;
        // Nine parts in two sets give 18 files, such as button2_topleft.png. Set 1 is needed too,
        // since a skin string without t falls back to it.
        for (const char* part : {"bottom", "bottomleft", "bottomright", "left", "middle", "right", "top", "topleft",
                                 "topright"})
            for (const char* set : {"1", "2"})
                slices.push_back({std::string(kGeneric) + "button_slices/button" + set + "_" + part + ".png", "4 4"});
        fx.Mount(slices);
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        root = new ReceiverWidget(surface);
        root->Construct();
        // Surface, root and design size agree on 640 by 480, and expected values such as the
        // popup's width of 640 - 10 rest on that.
        surface->SetRoot(root, 640, 480);
        root->SetDesignSize(640, 480);
    }
    ~ControlFixture() override
    {
        // This body runs before the members are destroyed, so fx still exists while the surface
        // goes down.
        surface->TearDown();
        surface->Release();
    }

    bool Down(int32_t x, int32_t y)
    {
        // The event lives on the stack and keeps its default time, so this helper suits direct
        // dispatch but not a posted event or a test that compares event times.
        KxMouseEvent e;
        e.kind = KxMouseEvent::kDown;
        e.x = x, e.y = y;
        return surface->OnMouseDown(&e);
    }
    bool Drag(int32_t x, int32_t y)
    {
        KxMouseEvent e;
        e.kind = KxMouseEvent::kMove;
        e.isDrag = 1;
        e.x = x, e.y = y;
        return surface->OnMouseMove(&e);
    }
    bool Up(int32_t x, int32_t y)
    {
        KxMouseEvent e;
        e.kind = KxMouseEvent::kUp;
        e.x = x, e.y = y;
        return surface->OnMouseUp(&e);
    }
    bool Key(int32_t code)
    {
        KxKeyEvent e;
        e.code = code;
        return surface->OnKey(&e);
    }
    bool KeyRelease(int32_t code)
    {
        KxKeyEvent e;
        e.code = code;
        return surface->OnKeyRelease(&e);
    }
    // Moves the clock on and runs whatever fell due.
    void Advance(uint32_t ms)
    {
        // The whole jump happens before one round of event handling, so a test that needs several
        // ticks in turn has to call this in small steps.
        surface->AdvanceTick(ms);
        surface->ProcessEvents();
    }
    bool Alive(const KxWidget* w) { return surface->IsWidgetAlive(w); }

    ToolkitFixture fx;
    FocusedSurface* surface = new FocusedSurface(640, 480);
    ReceiverWidget* root;
};
