/*
 * Paints button icons, button frame pieces and a round drag handle into memory images, and appends
 * each one with its relative path to the caller's list. DrawControlArt drives the run: for each
 * icon name, Icon paints the tile, then Glyph picks the shape by comparing the name. Slices paints
 * a whole button once and cuts it up. The helpers share only the constants at the top, so every
 * image starts from a fresh canvas and the order of calls affects just the order of the list.
 */
#include "tools/skin_art/ControlArt.h"

namespace
{
const juce::Colour kTileTop(0xff4f7fb0);
const juce::Colour kTileBottom(0xff2d5680);
const juce::Colour kTileDownTop(0xff2a4a6c);
const juce::Colour kTileDownBottom(0xff1c3550);
const juce::Colour kGlyph(0xfff8f8f4);
constexpr float kSize = 48.0f;

// The canvas is cleared to transparent, so whatever lies outside a rounded tile or button stays
// see-through.
juce::Image ControlNewImage(int w, int h) { return juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

// Rounded ends reach half the width past the end points, so a stroke of 5 adds 2.5 units at each
// tip.
juce::PathStrokeType Stroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

void Triangle(juce::Path& p, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // Each call adds a closed sub-path, so several triangles can gather in one path and be filled
    // together.
    p.addTriangle(x1, y1, x2, y2, x3, y3);
}

// An arrow from (x1, y1) to (x2, y2) with a head at the end.
void Arrow(juce::Graphics& g, float x1, float y1, float x2, float y2)
{
    juce::Path p;
    p.addArrow(juce::Line<float>(x1, y1, x2, y2), 5.0f, 14.0f, 10.0f);
    g.fillPath(p);
}

// One glyph per icon, drawn in white on the tile in a 48 × 48 box.
void Glyph(juce::Graphics& g, const std::string& name)
{
    // Set once for all branches. A name that matches none of them draws nothing and leaves a bare
    // tile.
    g.setColour(kGlyph);
    juce::Path p;
    if (name == "ok")
    {
        p.startNewSubPath(13.0f, 25.0f);
        p.lineTo(21.0f, 33.0f);
        p.lineTo(35.0f, 15.0f);
        g.strokePath(p, Stroke(5.0f));
    }
    else if (name == "cancel" || name == "close")
    {
        // The cross runs from a to 48 - a: 15 to 33 for "cancel", 17 to 31 for "close". The
        // shorter one reaches about 12.4 from the centre with its round ends, just inside the
        // ring's inner edge at 12.5.
        const float a = name == "close" ? 17.0f : 15.0f, b = kSize - a;
        p.startNewSubPath(a, a);
        p.lineTo(b, b);
        p.startNewSubPath(b, a);
        p.lineTo(a, b);
        g.strokePath(p, Stroke(5.0f));
        if (name == "close") g.drawEllipse(10.0f, 10.0f, 28.0f, 28.0f, 3.0f);
    }
    else if (name == "open")
    {
        p.startNewSubPath(11.0f, 16.0f);
        p.lineTo(20.0f, 16.0f);
        p.lineTo(23.0f, 19.0f);
        p.lineTo(37.0f, 19.0f);
        p.lineTo(37.0f, 34.0f);
        p.lineTo(11.0f, 34.0f);
        p.closeSubPath();
        g.fillPath(p);
    }
    else if (name == "help")
    {
        // JUCE measures arc angles clockwise from twelve o'clock, so the hook starts at nine
        // o'clock, passes over the top and stops at the lower right, where the stem takes over.
        p.addCentredArc(24.0f, 19.0f, 7.0f, 7.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                        juce::MathConstants<float>::pi * 0.75f, true);
        p.lineTo(24.0f, 30.0f);
        g.strokePath(p, Stroke(4.5f));
        g.fillEllipse(21.0f, 33.0f, 6.0f, 6.0f);
    }
    else if (name == "about")
    {
        g.fillEllipse(21.0f, 10.0f, 6.0f, 6.0f);
        g.fillRoundedRectangle(21.5f, 20.0f, 5.0f, 18.0f, 2.0f);
    }
    else if (name == "exit")
    {
        g.drawRect(11.0f, 11.0f, 16.0f, 26.0f, 3.0f);
        Arrow(g, 20.0f, 24.0f, 40.0f, 24.0f);
    }
    else if (name == "home")
    {
        Triangle(p, 24.0f, 9.0f, 40.0f, 24.0f, 8.0f, 24.0f);
        p.addRectangle(13.0f, 24.0f, 22.0f, 14.0f);
        g.fillPath(p);
    }
    else if (name == "refresh" || name == "reset")
    {
        // Both arcs sweep 4.9 of the full 6.28 radians, which leaves a gap. "reset" is "refresh"
        // mirrored about x = 24: head corners at x 36, 26, 37 become 12, 22, 11.
        const bool back = name == "reset";
        p.addCentredArc(24.0f, 25.0f, 11.0f, 11.0f, 0.0f, back ? 0.6f : -0.6f,
                        back ? 0.6f - 4.9f : -0.6f + 4.9f, true);
        g.strokePath(p, Stroke(4.0f));
        juce::Path head;
        if (back) Triangle(head, 12.0f, 8.0f, 22.0f, 14.0f, 11.0f, 19.0f);
        else Triangle(head, 36.0f, 8.0f, 26.0f, 14.0f, 37.0f, 19.0f);
        g.fillPath(head);
    }
    else if (name == "up" || name == "down")
    {
        if (name == "up") Triangle(p, 24.0f, 12.0f, 37.0f, 33.0f, 11.0f, 33.0f);
        else Triangle(p, 24.0f, 36.0f, 37.0f, 15.0f, 11.0f, 15.0f);
        g.fillPath(p);
    }
    else if (name == "save")
    {
        p.addRoundedRectangle(11.0f, 11.0f, 26.0f, 26.0f, 3.0f);
        g.fillPath(p);
        // Painting cannot make pixels transparent again, so the label and shutter are covered with
        // a tile colour instead. Glyph is not told about the pressed state, so this colour is the
        // same in both forms.
        g.setColour(kTileBottom);
        g.fillRect(16.0f, 11.0f, 16.0f, 9.0f);
        g.fillRect(15.0f, 26.0f, 18.0f, 11.0f);
        g.setColour(kGlyph);
        g.fillRect(27.0f, 13.0f, 3.0f, 5.0f);
    }
    else if (name == "play")
    {
        Triangle(p, 16.0f, 11.0f, 37.0f, 24.0f, 16.0f, 37.0f);
        g.fillPath(p);
    }
    else if (name == "stop")
    {
        g.fillRoundedRectangle(14.0f, 14.0f, 20.0f, 20.0f, 2.0f);
    }
    else if (name == "rewind" || name == "forward")
    {
        if (name == "rewind")
        {
            Triangle(p, 24.0f, 13.0f, 24.0f, 35.0f, 9.0f, 24.0f);
            Triangle(p, 39.0f, 13.0f, 39.0f, 35.0f, 24.0f, 24.0f);
        }
        else
        {
            Triangle(p, 9.0f, 13.0f, 9.0f, 35.0f, 24.0f, 24.0f);
            Triangle(p, 24.0f, 13.0f, 24.0f, 35.0f, 39.0f, 24.0f);
        }
        g.fillPath(p);
    }
    else if (name == "export" || name == "import")
    {
        // The frame is left open at the upper right, where the arrow passes through; the two names
        // differ only in its direction.
        p.startNewSubPath(18.0f, 14.0f);
        p.lineTo(11.0f, 14.0f);
        p.lineTo(11.0f, 37.0f);
        p.lineTo(37.0f, 37.0f);
        p.lineTo(37.0f, 30.0f);
        g.strokePath(p, Stroke(3.0f));
        if (name == "export") Arrow(g, 20.0f, 28.0f, 38.0f, 10.0f);
        else Arrow(g, 38.0f, 10.0f, 20.0f, 28.0f);
    }
}

// A rounded tile with the glyph; the pressed form is darker and one pixel lower.
juce::Image Icon(const std::string& name, bool pressed)
{
    juce::Image image = ControlNewImage(48, 48);
    juce::Graphics g(image);
    const juce::Rectangle<float> tile(2.0f, 2.0f, 44.0f, 44.0f);
    g.setGradientFill(juce::ColourGradient(pressed ? kTileDownTop : kTileTop, 0.0f, 2.0f,
                                           pressed ? kTileDownBottom : kTileBottom, 0.0f, 46.0f, false));
    g.fillRoundedRectangle(tile, 8.0f);
    g.setColour(juce::Colour(0x40000000));
    g.drawRoundedRectangle(tile.reduced(0.5f), 8.0f, 1.0f);
    // Set after the tile is painted, so only the glyph shifts, by one pixel right and down.
    if (pressed) g.addTransform(juce::AffineTransform::translation(1.0f, 1.0f));
    Glyph(g, name);
    return image;
}

// A 36 × 36 button cut into nine 12 × 12 slices.
void Slices(ControlArtList& out, const char* set, juce::Colour top, juce::Colour bottom, juce::Colour edge)
{
    juce::Image whole = ControlNewImage(36, 36);
    {
        // The inner scope ends the Graphics before the pixels are cut up below.
        juce::Graphics g(whole);
        const juce::Rectangle<float> r(0.5f, 0.5f, 35.0f, 35.0f);
        g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, 36.0f, false));
        // The corner curve ends at 9.5, within the 12-pixel corner slices, so the edge slices hold
        // only straight borders.
        g.fillRoundedRectangle(r, 9.0f);
        g.setColour(edge);
        g.drawRoundedRectangle(r, 9.0f, 1.5f);
    }
    static const char* const kParts[3][3] = {
        {"topleft", "top", "topright"}, {"left", "middle", "right"}, {"bottomleft", "bottom", "bottomright"}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            out.emplace_back(std::string("button_slices/button") + set + "_" + kParts[row][col] + ".png",
                             whole.getClippedImage({col * 12, row * 12, 12, 12}).createCopy());
}
}  // namespace

// Appends 57 entries without clearing the list: 34 from the loop, 4 for save and reset, 18 slices
// and the handle.
void DrawControlArt(ControlArtList& out)
{
    // Only names whose two files follow the plain pattern belong here, and each needs a branch in
    // Glyph.
    static const char* const kIcons[] = {"ok",   "cancel", "open", "help",    "about",   "exit",   "close",
                                         "home", "refresh", "up",  "down",    "play",    "stop",   "rewind",
                                         "forward", "export", "import"};
    const std::string res = "quenvar/gadgets/res/";
    for (const char* name : kIcons)
    {
        out.emplace_back(res + name + ".png", Icon(name, false));
        out.emplace_back(res + name + "_d.png", Icon(name, true));
    }
    // Save has one pressed form named "sd"; Reset's up image lives deeper.
    out.emplace_back(res + "save.png", Icon("save", false));
    out.emplace_back(res + "sd.png", Icon("save", true));
    out.emplace_back(res + "vos/app/tools/gadgets/reset.png", Icon("reset", false));
    out.emplace_back(res + "reset_d.png", Icon("reset", true));

    Slices(out, "1", juce::Colour(0xfffbfbfb), juce::Colour(0xffd8dde3), juce::Colour(0xff8a96a2));
    Slices(out, "2", juce::Colour(0xff3c4a58), juce::Colour(0xff222a32), juce::Colour(0xffe07020));

    juce::Image handle = ControlNewImage(16, 16);
    {
        juce::Graphics g(handle);
        g.setColour(juce::Colour(0xffe07020));
        g.fillEllipse(2.0f, 2.0f, 12.0f, 12.0f);
        g.setColour(juce::Colours::white);
        // The outline is centred on the disc's edge, so it spans 1.25 to 14.75 and is not clipped
        // by the 16-pixel canvas.
        g.drawEllipse(2.0f, 2.0f, 12.0f, 12.0f, 1.5f);
    }
    out.emplace_back("images/xy_handle.png", handle);
}
