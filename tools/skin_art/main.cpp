// Draws the images of the built-in generic skin
// ("quenvar/brevlin/skins/generic/...") with JUCE's software renderer and
// writes them as PNG files. Nothing depends on the clock, the fonts or the
// display, so the same program always writes the same bytes.
//
//   gemvane_skin_art ROOT          writes ROOT/quenvar/brevlin/skins/generic/... (and the
//                                  packs' splashes in ROOT's sibling archive folders)
//   gemvane_skin_art --check ROOT  answers 1 when a file there differs or is missing
//
// One function per family of images; a new family is one more function and
// one more line in kFamilies. The control gadgets' images come from
// ControlArt.cpp as one more family.
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "platform/KxSafeFile.h"
#include "tools/skin_art/ControlArt.h"
#include "tools/skin_art/EditorArt.h"
#include "tools/skin_art/MixerArt.h"

namespace
{
constexpr const char* kGenericFolder = "quenvar/brevlin/skins/generic/";

struct ArtImage
{
    std::string path;  // below the generic skin folder
    juce::Image image;
};
using ArtList = std::vector<ArtImage>;

const juce::Colour kOrange(0xffe07020);
const juce::Colour kInk(0xff303840);
const juce::Colour kPaper(0xfff4f4f0);
const juce::Colour kFrame(0xff8a96a2);

juce::Image NewImage(int w, int h)
{
    // A fresh software image starts fully transparent.
    return juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// A tick drawn as a stroked path in a box of size s at (x, y).
juce::Path Tick(float x, float y, float s)
{
    juce::Path p;
    p.startNewSubPath(x + 0.18f * s, y + 0.52f * s);
    p.lineTo(x + 0.42f * s, y + 0.76f * s);
    p.lineTo(x + 0.84f * s, y + 0.26f * s);
    return p;
}

juce::Path Cross(float x, float y, float s)
{
    juce::Path p;
    p.startNewSubPath(x + 0.25f * s, y + 0.25f * s);
    p.lineTo(x + 0.75f * s, y + 0.75f * s);
    p.startNewSubPath(x + 0.75f * s, y + 0.25f * s);
    p.lineTo(x + 0.25f * s, y + 0.75f * s);
    return p;
}

// ---- Families

// Full-size dialog backgrounds (stretched by the picture gadget).
void DrawBackgrounds(ArtList& out)
{
    juce::Image image = NewImage(320, 460);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff7f8fa), 0.0f, 0.0f, juce::Colour(0xffdfe5ec), 0.0f,
                                           460.0f, false));
    g.fillAll();
    g.setColour(juce::Colour(0xffc8d0d8));
    g.drawRect(0, 0, 320, 460, 2);
    // The dark top bar the layouts put their white titles and top-left icon
    // buttons on: 96 of 920 design pixels, where their panels begin.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a4654), 0.0f, 0.0f, juce::Colour(0xff27303a), 0.0f,
                                           48.0f, false));
    g.fillRect(0, 0, 320, 48);
    out.push_back({"backgrounds/bvl_blank.png", image});

    // The synth's small fixed-size panels (SP-MIDI): a dark slate ground
    // with an orange rule under the heading row, drawn at twice the
    // 174 x 161 design size.
    juce::Image sbn = NewImage(348, 322);
    {
        juce::Graphics gs(sbn);
        gs.setGradientFill(juce::ColourGradient(juce::Colour(0xff2a3846), 0.0f, 0.0f, juce::Colour(0xff141c24), 0.0f,
                                                322.0f, false));
        gs.fillAll();
        gs.setColour(kOrange);
        gs.fillRect(8, 29, 332, 2);
        gs.setColour(juce::Colour(0xff4a5a6a));
        gs.drawRect(0, 0, 348, 322, 2);
    }
    out.push_back({"sbn_background.png", sbn});
}

// Check boxes and radio buttons, checked and not.
void DrawToggles(ArtList& out)
{
    const float s = 48.0f;
    for (bool checked : {false, true})
    {
        juce::Image box = NewImage(48, 48);
        {
            juce::Graphics g(box);
            const juce::Rectangle<float> r(4.0f, 4.0f, s - 8.0f, s - 8.0f);
            g.setColour(kPaper);
            g.fillRoundedRectangle(r, 6.0f);
            g.setColour(kFrame);
            g.drawRoundedRectangle(r, 6.0f, 2.5f);
            if (checked)
            {
                g.setColour(kOrange);
                g.strokePath(Tick(0.0f, 0.0f, s), juce::PathStrokeType(5.0f, juce::PathStrokeType::curved,
                                                                          juce::PathStrokeType::rounded));
            }
        }
        out.push_back({checked ? "images/cb_checked.png" : "images/cb_unchecked.png", box});

        juce::Image radio = NewImage(48, 48);
        {
            juce::Graphics g(radio);
            const juce::Rectangle<float> r(4.0f, 4.0f, s - 8.0f, s - 8.0f);
            g.setColour(kPaper);
            g.fillEllipse(r);
            g.setColour(kFrame);
            g.drawEllipse(r, 2.5f);
            if (checked)
            {
                g.setColour(kOrange);
                g.fillEllipse(r.reduced(9.0f));
            }
        }
        out.push_back({checked ? "images/rb_checked.png" : "images/rb_unchecked.png", radio});
    }
}

// The xy pad's background and the list's drop-down overlay.
void DrawPadAndList(ArtList& out)
{
    juce::Image pad = NewImage(256, 256);
    {
        juce::Graphics g(pad);
        g.fillAll(juce::Colour(0xff283038));
        g.setColour(juce::Colour(0xff3c4650));
        for (int i = 32; i < 256; i += 32)
        {
            g.fillRect(i, 0, 1, 256);
            g.fillRect(0, i, 256, 1);
        }
        g.setColour(juce::Colour(0xff5a6a7a));
        g.fillRect(128, 0, 1, 256);
        g.fillRect(0, 128, 256, 1);
    }
    out.push_back({"images/xy_bg.png", pad});

    juce::Image overlay = NewImage(32, 32);
    {
        juce::Graphics g(overlay);
        juce::Path arrow;
        arrow.addTriangle(8.0f, 12.0f, 24.0f, 12.0f, 16.0f, 22.0f);
        g.setColour(kInk);
        g.fillPath(arrow);
    }
    out.push_back({"images/bvl_list_droplistoverlay.png", overlay});
}

// Slider knobs (horizontal and vertical) and the rotary knob.
void DrawKnobs(ArtList& out)
{
    for (bool vertical : {false, true})
    {
        juce::Image knob = NewImage(48, 48);
        juce::Graphics g(knob);
        const juce::Rectangle<float> r(6.0f, 6.0f, 36.0f, 36.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfffafafa), 0.0f, 6.0f, juce::Colour(0xffc0c8d0), 0.0f,
                                               42.0f, false));
        g.fillEllipse(r);
        g.setColour(kFrame);
        g.drawEllipse(r, 2.0f);
        g.setColour(kOrange);
        if (vertical)
            g.fillRoundedRectangle(14.0f, 22.0f, 20.0f, 4.0f, 2.0f);
        else
            g.fillRoundedRectangle(22.0f, 14.0f, 4.0f, 20.0f, 2.0f);
        out.push_back({vertical ? "knobs/bvl_slider_ver_knob.png" : "knobs/bvl_slider_hor_knob.png", knob});
    }

    juce::Image rotary = NewImage(96, 96);
    {
        juce::Graphics g(rotary);
        const juce::Rectangle<float> r(8.0f, 8.0f, 80.0f, 80.0f);
        // A light face with no pointer: the knob gadget draws its own dark
        // pointer at the current value, which a dark face would hide.
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfffafafa), 0.0f, 8.0f, juce::Colour(0xffc0c8d0), 0.0f,
                                               88.0f, false));
        g.fillEllipse(r);
        g.setColour(kFrame);
        g.drawEllipse(r, 3.0f);
    }
    out.push_back({"knobs/knob.png", rotary});
}

// The orange dialog icons: ok, cancel, information, question, more, import
// and export.
void DrawOrangeIcons(ArtList& out)
{
    const float s = 96.0f;
    const juce::PathStrokeType stroke(10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Image ok = NewImage(96, 96);
    {
        juce::Graphics g(ok);
        g.setColour(kOrange);
        g.strokePath(Tick(0.0f, 0.0f, s), stroke);
    }
    out.push_back({"icons/orange/ok.png", ok});

    juce::Image cancel = NewImage(96, 96);
    {
        juce::Graphics g(cancel);
        g.setColour(kOrange);
        g.strokePath(Cross(0.0f, 0.0f, s), stroke);
    }
    out.push_back({"icons/orange/cancel.png", cancel});

    juce::Image info = NewImage(96, 96);
    {
        juce::Graphics g(info);
        g.setColour(kOrange);
        g.fillEllipse(4.0f, 4.0f, 88.0f, 88.0f);
        g.setColour(juce::Colours::white);
        g.fillEllipse(41.0f, 18.0f, 14.0f, 14.0f);
        g.fillRoundedRectangle(41.0f, 40.0f, 14.0f, 38.0f, 4.0f);
    }
    out.push_back({"icons/orange/solid-info.png", info});

    juce::Image question = NewImage(96, 96);
    {
        juce::Graphics g(question);
        g.setColour(kOrange);
        g.fillEllipse(4.0f, 4.0f, 88.0f, 88.0f);
        g.setColour(juce::Colours::white);
        juce::Path hook;
        hook.addCentredArc(48.0f, 36.0f, 14.0f, 14.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::pi * 0.75f, true);
        hook.lineTo(48.0f, 58.0f);
        g.strokePath(hook, juce::PathStrokeType(9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.fillEllipse(42.0f, 66.0f, 12.0f, 12.0f);
    }
    out.push_back({"icons/orange/solid-question.png", question});

    // "More": three dots, for a button that opens a sub-panel.
    juce::Image more = NewImage(96, 96);
    {
        juce::Graphics g(more);
        g.setColour(kOrange);
        for (int i = 0; i < 3; ++i) g.fillEllipse(14.0f + 26.0f * static_cast<float>(i), 40.0f, 16.0f, 16.0f);
    }
    out.push_back({"icons/orange/more.png", more});

    // Import and export: an arrow into and out of an open tray.
    const auto tray = [&stroke](bool outward) {
        juce::Image image = NewImage(96, 96);
        juce::Graphics g(image);
        g.setColour(kOrange);
        juce::Path box;
        box.startNewSubPath(14.0f, 56.0f);
        box.lineTo(14.0f, 84.0f);
        box.lineTo(82.0f, 84.0f);
        box.lineTo(82.0f, 56.0f);
        g.strokePath(box, stroke);
        const float tip = outward ? 12.0f : 64.0f, head = outward ? 30.0f : 46.0f;
        juce::Path arrow;
        arrow.startNewSubPath(48.0f, outward ? 64.0f : 12.0f);
        arrow.lineTo(48.0f, tip);
        arrow.startNewSubPath(32.0f, head);
        arrow.lineTo(48.0f, tip);
        arrow.lineTo(64.0f, head);
        g.strokePath(arrow, stroke);
        return image;
    };
    out.push_back({"icons/orange/import.png", tray(false)});
    out.push_back({"icons/orange/export.png", tray(true)});
}

// The network editor's icons the generic skin lacked: open and save in
// orange beside OK and Cancel; the editing marks in black ink.
void DrawEditingIcons(ArtList& out)
{
    const juce::PathStrokeType stroke(9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    auto icon = [&out](const char* path, juce::Colour colour, const std::function<void(juce::Graphics&)>& draw) {
        juce::Image image = NewImage(96, 96);
        juce::Graphics g(image);
        g.setColour(colour);
        draw(g);
        out.push_back({path, image});
    };
    // An open folder.
    icon("icons/orange/open.png", kOrange, [&](juce::Graphics& g) {
        juce::Path folder;
        folder.startNewSubPath(10.0f, 78.0f);
        folder.lineTo(10.0f, 20.0f);
        folder.lineTo(36.0f, 20.0f);
        folder.lineTo(44.0f, 30.0f);
        folder.lineTo(76.0f, 30.0f);
        folder.lineTo(76.0f, 42.0f);
        g.strokePath(folder, stroke);
        juce::Path flap;
        flap.startNewSubPath(10.0f, 78.0f);
        flap.lineTo(26.0f, 44.0f);
        flap.lineTo(88.0f, 44.0f);
        flap.lineTo(72.0f, 78.0f);
        flap.closeSubPath();
        g.fillPath(flap);
    });
    // A disk with its label and shutter.
    icon("icons/orange/save.png", kOrange, [&](juce::Graphics& g) {
        g.fillRoundedRectangle(10.0f, 10.0f, 76.0f, 76.0f, 8.0f);
        g.setColour(juce::Colours::white);
        g.fillRect(24.0f, 14.0f, 40.0f, 24.0f);
        g.fillRoundedRectangle(22.0f, 52.0f, 52.0f, 28.0f, 4.0f);
    });
    const juce::Colour ink = kInk;
    auto arrow = [](juce::Path& p, float x1, float y1, float x2, float y2) {
        p.startNewSubPath(x1, y1);
        p.lineTo(x2, y2);
        const float dx = x2 > x1 ? -14.0f : (x2 < x1 ? 14.0f : 0.0f);
        const float dy = y2 > y1 ? -14.0f : (y2 < y1 ? 14.0f : 0.0f);
        p.startNewSubPath(x2 + dx + dy, y2 + dy + dx);
        p.lineTo(x2, y2);
        p.lineTo(x2 + dx - dy, y2 + dy - dx);
    };
    // Into a tray, out of a tray.
    icon("icons/black/import.png", ink, [&](juce::Graphics& g) {
        juce::Path p;
        arrow(p, 48.0f, 8.0f, 48.0f, 58.0f);
        p.startNewSubPath(12.0f, 58.0f);
        p.lineTo(12.0f, 86.0f);
        p.lineTo(84.0f, 86.0f);
        p.lineTo(84.0f, 58.0f);
        g.strokePath(p, stroke);
    });
    icon("icons/black/export.png", ink, [&](juce::Graphics& g) {
        juce::Path p;
        arrow(p, 48.0f, 62.0f, 48.0f, 10.0f);
        p.startNewSubPath(12.0f, 58.0f);
        p.lineTo(12.0f, 86.0f);
        p.lineTo(84.0f, 86.0f);
        p.lineTo(84.0f, 58.0f);
        g.strokePath(p, stroke);
    });
    // A box with a plus on the side the new unit goes.
    icon("icons/black/add-before.png", ink, [&](juce::Graphics& g) {
        g.drawRoundedRectangle(50.0f, 24.0f, 38.0f, 48.0f, 6.0f, 7.0f);
        juce::Path p;
        p.startNewSubPath(8.0f, 48.0f);
        p.lineTo(38.0f, 48.0f);
        p.startNewSubPath(23.0f, 33.0f);
        p.lineTo(23.0f, 63.0f);
        g.strokePath(p, stroke);
    });
    icon("icons/black/add-after.png", ink, [&](juce::Graphics& g) {
        g.drawRoundedRectangle(8.0f, 24.0f, 38.0f, 48.0f, 6.0f, 7.0f);
        juce::Path p;
        p.startNewSubPath(58.0f, 48.0f);
        p.lineTo(88.0f, 48.0f);
        p.startNewSubPath(73.0f, 33.0f);
        p.lineTo(73.0f, 63.0f);
        g.strokePath(p, stroke);
    });
    // A filled disc with a white minus or plus.
    icon("icons/black/solid-remove.png", ink, [&](juce::Graphics& g) {
        g.fillEllipse(6.0f, 6.0f, 84.0f, 84.0f);
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(24.0f, 42.0f, 48.0f, 12.0f, 4.0f);
    });
    // The orange form, for the panels' clear-all button.
    icon("icons/orange/solid-remove.png", kOrange, [&](juce::Graphics& g) {
        g.fillEllipse(6.0f, 6.0f, 84.0f, 84.0f);
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(24.0f, 42.0f, 48.0f, 12.0f, 4.0f);
    });
    icon("icons/black/solid-plus.png", ink, [&](juce::Graphics& g) {
        g.fillEllipse(6.0f, 6.0f, 84.0f, 84.0f);
        g.setColour(juce::Colours::white);
        g.fillRoundedRectangle(24.0f, 42.0f, 48.0f, 12.0f, 4.0f);
        g.fillRoundedRectangle(42.0f, 24.0f, 12.0f, 48.0f, 4.0f);
    });
    // A pencil.
    icon("icons/black/edit.png", ink, [&](juce::Graphics& g) {
        juce::Path pencil;
        pencil.startNewSubPath(14.0f, 82.0f);
        pencil.lineTo(20.0f, 62.0f);
        pencil.lineTo(66.0f, 16.0f);
        pencil.lineTo(80.0f, 30.0f);
        pencil.lineTo(34.0f, 76.0f);
        pencil.closeSubPath();
        g.fillPath(pencil);
    });
}

// The composer dialogs' icons: pencil, undo and redo in orange, rulers in
// white and black, a black folder and black arrows for the sub-pattern list.
void DrawComposerDialogIcons(ArtList& out)
{
    const juce::PathStrokeType stroke(9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    auto icon = [&out](const std::string& path, juce::Colour colour, const std::function<void(juce::Graphics&)>& draw) {
        juce::Image image = NewImage(96, 96);
        juce::Graphics g(image);
        g.setColour(colour);
        draw(g);
        out.push_back({path, image});
    };
    icon("icons/orange/edit.png", kOrange, [&](juce::Graphics& g) {
        juce::Path pencil;
        pencil.startNewSubPath(14.0f, 82.0f);
        pencil.lineTo(20.0f, 62.0f);
        pencil.lineTo(66.0f, 16.0f);
        pencil.lineTo(80.0f, 30.0f);
        pencil.lineTo(34.0f, 76.0f);
        pencil.closeSubPath();
        g.fillPath(pencil);
    });
    // A half-turn with its arrow head at the left (undo) or mirrored (redo).
    auto turn = [&](juce::Graphics& g, bool mirrored) {
        juce::Path p;
        p.startNewSubPath(22.0f, 40.0f);
        p.lineTo(62.0f, 40.0f);
        p.cubicTo(88.0f, 40.0f, 88.0f, 80.0f, 62.0f, 80.0f);
        p.lineTo(40.0f, 80.0f);
        juce::Path head;
        head.startNewSubPath(8.0f, 40.0f);
        head.lineTo(34.0f, 20.0f);
        head.lineTo(34.0f, 60.0f);
        head.closeSubPath();
        const juce::AffineTransform flip =
            mirrored ? juce::AffineTransform::scale(-1.0f, 1.0f).translated(96.0f, 0.0f) : juce::AffineTransform();
        g.strokePath(p, stroke, flip);
        g.fillPath(head, flip);
    };
    icon("icons/orange/undo.png", kOrange, [&](juce::Graphics& g) { turn(g, false); });
    icon("icons/orange/redo.png", kOrange, [&](juce::Graphics& g) { turn(g, true); });
    // A ruler: a long bar with notches of two lengths.
    auto ruler = [&](juce::Graphics& g, juce::Colour back) {
        g.fillRoundedRectangle(6.0f, 30.0f, 84.0f, 36.0f, 5.0f);
        g.setColour(back);
        for (int i = 0; i < 7; ++i)
        {
            const float x = 16.0f + 11.0f * static_cast<float>(i);
            g.fillRect(x, 30.0f, 4.0f, i % 2 == 0 ? 20.0f : 12.0f);
        }
    };
    icon("icons/white/ruler.png", juce::Colours::white, [&](juce::Graphics& g) { ruler(g, kInk); });
    icon("icons/black/ruler.png", kInk, [&](juce::Graphics& g) { ruler(g, juce::Colours::white); });
    icon("icons/black/open.png", kInk, [&](juce::Graphics& g) {
        juce::Path folder;
        folder.startNewSubPath(10.0f, 78.0f);
        folder.lineTo(10.0f, 20.0f);
        folder.lineTo(36.0f, 20.0f);
        folder.lineTo(44.0f, 30.0f);
        folder.lineTo(76.0f, 30.0f);
        folder.lineTo(76.0f, 42.0f);
        g.strokePath(folder, stroke);
        juce::Path flap;
        flap.startNewSubPath(10.0f, 78.0f);
        flap.lineTo(26.0f, 44.0f);
        flap.lineTo(88.0f, 44.0f);
        flap.lineTo(72.0f, 78.0f);
        flap.closeSubPath();
        g.fillPath(flap);
    });
    // A solid triangle over a stem, pointing up or down.
    auto arrow = [&](juce::Graphics& g, bool up) {
        juce::Path p;
        p.addTriangle(48.0f, 8.0f, 12.0f, 50.0f, 84.0f, 50.0f);
        p.addRectangle(36.0f, 48.0f, 24.0f, 40.0f);
        g.fillPath(p, up ? juce::AffineTransform() : juce::AffineTransform::scale(1.0f, -1.0f).translated(0.0f, 96.0f));
    };
    icon("icons/black/up-arrow.png", kInk, [&](juce::Graphics& g) { arrow(g, true); });
    icon("icons/black/down-arrow.png", kInk, [&](juce::Graphics& g) { arrow(g, false); });
}

// The mixer menu's icons: record and a star in orange for the captioned
// buttons; a grid, a visualiser's bars and a slider set in white for its top bar.
void DrawMenuIcons(ArtList& out)
{
    auto icon = [&out](const char* path, juce::Colour colour, const std::function<void(juce::Graphics&)>& draw) {
        juce::Image image = NewImage(96, 96);
        juce::Graphics g(image);
        g.setColour(colour);
        draw(g);
        out.push_back({path, image});
    };
    // A ring round a dot.
    icon("icons/orange/record.png", kOrange, [](juce::Graphics& g) {
        g.drawEllipse(8.0f, 8.0f, 80.0f, 80.0f, 8.0f);
        g.fillEllipse(28.0f, 28.0f, 40.0f, 40.0f);
    });
    // A five-pointed star.
    icon("icons/orange/star.png", kOrange, [](juce::Graphics& g) {
        juce::Path star;
        star.addStar({48.0f, 50.0f}, 5, 18.0f, 44.0f, 0.0f);
        g.fillPath(star);
    });
    // Three by three cells.
    icon("icons/white/grid.png", juce::Colours::white, [](juce::Graphics& g) {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                g.fillRoundedRectangle(10.0f + 28.0f * static_cast<float>(column), 10.0f + 28.0f * static_cast<float>(row),
                                       20.0f, 20.0f, 3.0f);
    });
    // Level bars of a spectrum.
    icon("icons/white/visualiser.png", juce::Colours::white, [](juce::Graphics& g) {
        const float heights[] = {30.0f, 62.0f, 78.0f, 48.0f, 66.0f, 24.0f};
        for (int i = 0; i < 6; ++i)
            g.fillRoundedRectangle(8.0f + 14.0f * static_cast<float>(i), 88.0f - heights[i], 10.0f, heights[i], 3.0f);
    });
}

// The product logos: the sound-design dialogs' mark, a wave over three bars
// on a dark badge (no lettering: nothing here may depend on fonts).
void DrawLogos(ArtList& out)
{
    juce::Image logo = NewImage(384, 128);
    {
        juce::Graphics g(logo);
        g.setColour(juce::Colour(0xff27303a));
        g.fillRoundedRectangle(4.0f, 4.0f, 376.0f, 120.0f, 24.0f);
        g.setColour(kOrange);
        for (int i = 0; i < 3; ++i)
        {
            const float h = 30.0f + 22.0f * static_cast<float>(i);
            g.fillRoundedRectangle(28.0f + 30.0f * static_cast<float>(i), 104.0f - h, 18.0f, h, 6.0f);
        }
        juce::Path wave;
        for (int x = 0; x <= 240; x += 4)
        {
            const float px = 124.0f + static_cast<float>(x);
            const float py = 64.0f - 34.0f * std::sin(static_cast<float>(x) / 240.0f * 2.0f
                                                      * juce::MathConstants<float>::twoPi);
            if (x == 0) wave.startNewSubPath(px, py);
            else wave.lineTo(px, py);
        }
        g.setColour(juce::Colours::white);
        g.strokePath(wave, juce::PathStrokeType(9.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    out.push_back({"logos/sylbrin.png", logo});
}

// The control gadgets' stock icons, nine-slice button frames and pad handle.
void DrawControls(ArtList& out)
{
    ControlArtList images;
    DrawControlArt(images);
    for (auto& art : images) out.push_back({std::move(art.first), art.second});
}

// The mixer skin's fixed images and its grid's button faces.
void DrawMixer(ArtList& out)
{
    ControlArtList images;
    DrawMixerArt(images);
    for (auto& art : images) out.push_back({std::move(art.first), art.second});
}

// The editor's images, below the archive root rather than the generic skin.
void DrawEditor(ArtList& out)
{
    ControlArtList images;
    DrawEditorArt(images);
    for (auto& art : images) out.push_back({std::move(art.first), art.second});
}

// The packs' splash pictures. They belong to other archives than the generic
// skin: their family's folder leads from the gui archive to its sibling.
void DrawPakSplashes(ArtList& out)
{
    // "User_Content": a stack of three record sleeves on a deep blue ground.
    juce::Image image = NewImage(320, 400);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1d3550), 0.0f, 0.0f, juce::Colour(0xff0c1620), 0.0f,
                                           400.0f, false));
    g.fillAll();
    const juce::Colour sleeves[3] = {juce::Colour(0xff4f7fb0), juce::Colour(0xff6fa86a), kOrange};
    for (int i = 0; i < 3; ++i)
    {
        const float x = 70.0f + 26.0f * static_cast<float>(i);
        const float y = 90.0f + 34.0f * static_cast<float>(i);
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        g.fillRoundedRectangle(x + 6.0f, y + 6.0f, 150.0f, 150.0f, 10.0f);
        g.setColour(sleeves[i]);
        g.fillRoundedRectangle(x, y, 150.0f, 150.0f, 10.0f);
        g.setColour(juce::Colour(0xff101418));
        g.fillEllipse(x + 35.0f, y + 35.0f, 80.0f, 80.0f);
        g.setColour(sleeves[i].brighter(0.4f));
        g.fillEllipse(x + 63.0f, y + 63.0f, 24.0f, 24.0f);
    }
    g.setColour(kPaper);
    g.fillRoundedRectangle(60.0f, 340.0f, 200.0f, 10.0f, 5.0f);
    out.push_back({"quenvar/brevlin/paks/User_Content/splash.png", image});
}

// The content packs' splash pictures (240 x 300, flat colours so they pack
// small): a ground colour per pack and a motif of rings, bars or dots.
void DrawContentPakSplashes(ArtList& out)
{
    struct Splash
    {
        const char* folder;
        juce::uint32 ground, accent;
        int motif;  // 0 rings, 1 bars, 2 dots
    };
    const Splash splashes[] = {
        {"KX_RarAre1_DMaj", 0xff203a5c, 0xffe0a030, 0}, {"KX_RarAre2_DMaj", 0xff3c2452, 0xffd06080, 1},
        {"KX_RarAre6", 0xff14463e, 0xff70d0b0, 2},      {"KX_RarAre7", 0xff1c2c48, 0xff80b0f0, 2},
        {"KX_BellsMetalsArps", 0xff4a3a18, 0xfff0d060, 0}, {"KX_VozAroriviz1_Synth", 0xff2a1c3c, 0xffa080f0, 1},
        {"KX_DedizIvori1", 0xff38302a, kPaper.getARGB(), 1},
        {"KX_ZN_RizArure1", 0xff2e3a1a, 0xffc8e070, 2},  {"KX_RizArure1_OWt", 0xff2e3a1a, 0xffc8e070, 1},
        {"KX_ZN_RizArure2", 0xff40201c, 0xfff08c50, 2},  {"KX_RizArure2_OWt", 0xff40201c, 0xfff08c50, 1},
        {"KX_ZN_VozAroriviz1", 0xff2a1c3c, 0xffa080f0, 0}, {"KX_RarAre3_DMaj", 0xff1a3848, 0xff60c8e8, 0},
        {"KX_RarAre4_DMaj", 0xff342a48, 0xffe8b0d8, 2},  {"KX_RarAre5_DMaj", 0xff1c3a2a, 0xfff0e090, 1},
        {"KX_RuviZured1", 0xff141a2c, 0xff7088c0, 0},    {"KX_RuviZured2", 0xff3a1630, 0xffe070b0, 2},
    };
    for (const Splash& splash : splashes)
    {
        juce::Image image = NewImage(240, 300);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(splash.ground));
        const juce::Colour accent(splash.accent);
        g.setColour(accent);
        if (splash.motif == 0)
        {
            for (int i = 0; i < 4; ++i)
            {
                const float r = 30.0f + 22.0f * static_cast<float>(i);
                g.drawEllipse(120.0f - r, 140.0f - r, 2 * r, 2 * r, 6.0f);
            }
        }
        else if (splash.motif == 1)
        {
            const int heights[] = {60, 120, 170, 90, 140, 50, 110};
            for (int i = 0; i < 7; ++i)
                g.fillRect(28 + 27 * i, 230 - heights[i], 18, heights[i]);
        }
        else
        {
            for (int row = 0; row < 5; ++row)
                for (int column = 0; column < 5; ++column)
                    if ((row + column) % 2 == 0)
                        g.fillEllipse(36.0f + 38.0f * column, 56.0f + 38.0f * row, 20.0f, 20.0f);
        }
        g.fillRect(40, 262, 160, 8);
        out.push_back({std::string("quenvar/brevlin/paks/") + splash.folder + "/splash.png", image});
    }
}

// The visualiser settings dialog's icons in orange: the visualiser (a screen
// with a wave), the mixer (a grid of cells), sharing (three joined nodes) and
// saving as defaults (a star).
void DrawVisualSettingsIcons(ArtList& out)
{
    const juce::PathStrokeType stroke(8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    auto icon = [&out](const char* path, const std::function<void(juce::Graphics&)>& draw) {
        juce::Image image = NewImage(96, 96);
        juce::Graphics g(image);
        g.setColour(kOrange);
        draw(g);
        out.push_back({path, image});
    };
    icon("icons/orange/visualiser.png", [&](juce::Graphics& g) {
        g.drawRoundedRectangle(8.0f, 16.0f, 80.0f, 60.0f, 8.0f, 7.0f);
        juce::Path wave;
        for (int i = 0; i <= 24; ++i)
        {
            const float x = 18.0f + 60.0f * static_cast<float>(i) / 24.0f;
            const float y = 46.0f - 14.0f * std::sin(static_cast<float>(i) / 24.0f * juce::MathConstants<float>::twoPi);
            if (i == 0) wave.startNewSubPath(x, y);
            else wave.lineTo(x, y);
        }
        g.strokePath(wave, juce::PathStrokeType(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    });
    icon("icons/orange/mixer.png", [&](juce::Graphics& g) {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                g.fillRoundedRectangle(10.0f + 27.0f * static_cast<float>(column), 10.0f + 27.0f * static_cast<float>(row),
                                       22.0f, 22.0f, 4.0f);
    });
    icon("icons/orange/share.png", [&](juce::Graphics& g) {
        juce::Path links;
        links.startNewSubPath(72.0f, 20.0f);
        links.lineTo(24.0f, 48.0f);
        links.lineTo(72.0f, 76.0f);
        g.strokePath(links, stroke);
        for (const juce::Point<float> node : {juce::Point<float>(72.0f, 20.0f), juce::Point<float>(24.0f, 48.0f),
                                              juce::Point<float>(72.0f, 76.0f)})
            g.fillEllipse(node.x - 13.0f, node.y - 13.0f, 26.0f, 26.0f);
    });
    icon("icons/orange/defaults.png", [&](juce::Graphics& g) {
        juce::Path star;
        star.addStar({48.0f, 50.0f}, 5, 17.0f, 42.0f, 0.0f);
        g.fillPath(star);
    });
}

struct Family
{
    const char* name;
    void (*draw)(ArtList& out);
    const char* folder = kGenericFolder;  // where the family's paths start
};

const Family kFamilies[] = {
    {"backgrounds", DrawBackgrounds}, {"toggles", DrawToggles}, {"pad and list", DrawPadAndList},
    {"knobs", DrawKnobs},             {"orange icons", DrawOrangeIcons}, {"controls", DrawControls},
    {"logos", DrawLogos},             {"editing icons", DrawEditingIcons},
    {"composer dialog icons", DrawComposerDialogIcons},
    {"menu icons", DrawMenuIcons},
    {"visualiser settings icons", DrawVisualSettingsIcons},
    {"mixer", DrawMixer},
    {"editor", DrawEditor, ""},
    {"pak splashes", DrawPakSplashes, "../gemvane_userpak/"},
    {"content pak splashes", DrawContentPakSplashes, "../gemvane_paks/"},
};

bool Encode(const juce::Image& image, juce::MemoryBlock& bytes)
{
    juce::MemoryOutputStream stream(bytes, false);
    return juce::PNGImageFormat().writeImageToStream(image, stream);
}
}  // namespace

int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check)
    {
        std::fprintf(stderr, "usage: gemvane_skin_art [--check] ROOT\n");
        return 2;
    }
    const juce::File root(juce::File::getCurrentWorkingDirectory().getChildFile(argv[argc - 1]));
    int problems = 0, count = 0;
    for (const Family& family : kFamilies)
    {
        ArtList images;
        family.draw(images);
        for (const ArtImage& art : images)
        {
            ++count;
            juce::MemoryBlock bytes;
            if (!Encode(art.image, bytes))
            {
                std::fprintf(stderr, "%s: cannot encode %s\n", family.name, art.path.c_str());
                ++problems;
                continue;
            }
            const juce::File file = root.getChildFile(juce::String(family.folder) + art.path);
            if (check)
            {
                juce::MemoryBlock existing;
                if (!file.loadFileAsData(existing) || existing != bytes)
                {
                    std::fprintf(stderr, "%s differs from what gemvane_skin_art draws; run it on %s\n",
                                 file.getFullPathName().toRawUTF8(), argv[argc - 1]);
                    ++problems;
                }
                continue;
            }
            if (!file.getParentDirectory().createDirectory() ||
                KxSafeWriteFile(file.getFullPathName().toStdString(), bytes.getData(), bytes.getSize()) !=
                    KxSafeFile::kOk)
            {
                std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                ++problems;
            }
        }
    }
    if (problems == 0) std::printf("%d images %s\n", count, check ? "match" : "written");
    return problems == 0 ? 0 : 1;
}
