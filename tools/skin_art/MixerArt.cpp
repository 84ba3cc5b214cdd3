/*
 * Draws the mixer's skin images from vector shapes and appends each to the caller's list with its
 * path. The glyph functions share one signature, so the tables can name them by pointer; they work
 * in fractions of a box size s and, Alert aside, paint in whatever colour the Graphics already
 * holds. Face, Mark and NodeFace therefore create the image, set the colour and only then call the
 * glyph. DrawMixerArt runs DrawNodeFaces first and then adds its own images. main.cpp encodes the
 * list as PNG and compares bytes under --check, so a changed coordinate or colour here can show up
 * there as a difference.
 */
#include "tools/skin_art/MixerArt.h"

#include <cmath>
#include <string>

namespace
{
// Top and bottom pairs are the two ends of Face's vertical gradient, one pair for unlit tiles and
// one for lit ones. The leading ff is the alpha, so all of these are opaque.
const juce::Colour kFaceTop(0xff3a4654);
const juce::Colour kFaceBottom(0xff232b35);
const juce::Colour kOnTop(0xff2f7fd0);
const juce::Colour kOnBottom(0xff1d558f);
const juce::Colour kMixerGlyph(0xfff4f6f8);
const juce::Colour kRed(0xffe04040);
const juce::Colour kYellow(0xfff0c030);
const juce::Colour kGreen(0xff40c070);
const juce::Colour kBlue(0xff3f8fe0);
const juce::Colour kMixerOrange(0xffe07020);
const juce::Colour kDark(0xff101418);

// The true argument clears the pixels, which keeps everything outside a glyph transparent. The
// explicit software type avoids the platform's native image type, whose renderer could give other
// pixels.
juce::Image MixerNewImage(int w, int h) { return juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

// Round caps reach half the width past a line's ends, so glyph coordinates must leave that much
// room. In Clear, a line starting at 0.28 with width 0.1 really begins at about 0.23.
juce::PathStrokeType MixerStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// A 64 × 64 glyph drawn by a function into a box at (x, y) of size s.
using GlyphFn = void (*)(juce::Graphics& g, float x, float y, float s);

void Play(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    p.addTriangle(x + 0.3f * s, y + 0.2f * s, x + 0.3f * s, y + 0.8f * s, x + 0.8f * s, y + 0.5f * s);
    g.fillPath(p);
}
void Stop(juce::Graphics& g, float x, float y, float s) { g.fillRect(x + 0.28f * s, y + 0.28f * s, 0.44f * s, 0.44f * s); }
void Dot(juce::Graphics& g, float x, float y, float s) { g.fillEllipse(x + 0.25f * s, y + 0.25f * s, 0.5f * s, 0.5f * s); }
void Ring(juce::Graphics& g, float x, float y, float s) { g.drawEllipse(x + 0.25f * s, y + 0.25f * s, 0.5f * s, 0.5f * s, 0.09f * s); }
void Bars(juce::Graphics& g, float x, float y, float s)
{
    // Heights as fractions of s. The bars share a baseline at 0.85, so each top is 0.85 minus its
    // height: the tallest, 0.7, starts at 0.15.
    const float h[4] = {0.3f, 0.55f, 0.4f, 0.7f};
    for (int i = 0; i < 4; ++i)
        g.fillRect(x + (0.18f + 0.17f * i) * s, y + (0.85f - h[i]) * s, 0.11f * s, h[i] * s);
}
void Lines(juce::Graphics& g, float x, float y, float s)
{
    for (int i = 0; i < 3; ++i)
        g.fillRoundedRectangle(x + 0.2f * s, y + (0.27f + 0.2f * i) * s, 0.6f * s, 0.08f * s, 0.04f * s);
}
void Sliders(juce::Graphics& g, float x, float y, float s)
{
    for (int i = 0; i < 3; ++i)
    {
        // Centre of each track: 0.28, 0.5 and 0.72. The knobs step down by 0.15 from left to
        // right, which makes them look set to different values.
        const float cx = x + (0.28f + 0.22f * i) * s;
        g.fillRect(cx - 0.02f * s, y + 0.2f * s, 0.04f * s, 0.6f * s);
        g.fillEllipse(cx - 0.08f * s, y + (0.3f + 0.15f * i) * s, 0.16f * s, 0.16f * s);
    }
}
// The shape ends at x = 0.55, leaving the right side of the box free for what Mute and Volume add
// to it.
void Speaker(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    p.startNewSubPath(x + 0.2f * s, y + 0.4f * s);
    p.lineTo(x + 0.35f * s, y + 0.4f * s);
    p.lineTo(x + 0.55f * s, y + 0.22f * s);
    p.lineTo(x + 0.55f * s, y + 0.78f * s);
    p.lineTo(x + 0.35f * s, y + 0.6f * s);
    p.lineTo(x + 0.2f * s, y + 0.6f * s);
    p.closeSubPath();
    g.fillPath(p);
}
void Mute(juce::Graphics& g, float x, float y, float s)
{
    Speaker(g, x, y, s);
    juce::Path c;
    // The cross starts at 0.63. With its rounded stroke of 0.07 it reaches back to 0.595, still
    // clear of the speaker's edge at 0.55.
    c.startNewSubPath(x + 0.63f * s, y + 0.38f * s);
    c.lineTo(x + 0.85f * s, y + 0.62f * s);
    c.startNewSubPath(x + 0.85f * s, y + 0.38f * s);
    c.lineTo(x + 0.63f * s, y + 0.62f * s);
    g.strokePath(c, MixerStroke(0.07f * s));
}
void Volume(juce::Graphics& g, float x, float y, float s)
{
    Speaker(g, x, y, s);
    juce::Path w;
    // JUCE measures arc angles in radians clockwise from 12 o'clock, so 0.6 to 2.5 is a bow
    // centred near 3 o'clock. The final true starts a new sub-path; without it the second arc
    // would be joined to the first by a line.
    w.addCentredArc(x + 0.55f * s, y + 0.5f * s, 0.18f * s, 0.18f * s, 0.0f, 0.6f, 2.5f, true);
    w.addCentredArc(x + 0.55f * s, y + 0.5f * s, 0.3f * s, 0.3f * s, 0.0f, 0.6f, 2.5f, true);
    g.strokePath(w, MixerStroke(0.06f * s));
}
void Solo(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    // From -1.6 to 1.6 is the upper half of the circle. Its ends, at x of about 0.2 and 0.8, are
    // covered by the two rounded blocks drawn next.
    p.addCentredArc(x + 0.5f * s, y + 0.55f * s, 0.3f * s, 0.3f * s, 0.0f, -1.6f, 1.6f, true);
    g.strokePath(p, MixerStroke(0.08f * s));
    g.fillRoundedRectangle(x + 0.16f * s, y + 0.5f * s, 0.14f * s, 0.26f * s, 0.05f * s);
    g.fillRoundedRectangle(x + 0.7f * s, y + 0.5f * s, 0.14f * s, 0.26f * s, 0.05f * s);
}
void Pan(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    // An arrow points towards the end of its line, so both lines start near the middle and run
    // outwards. The numbers after the line are shaft thickness, head width and head length.
    p.addArrow(juce::Line<float>(x + 0.45f * s, y + 0.5f * s, x + 0.15f * s, y + 0.5f * s), 0.08f * s, 0.2f * s, 0.15f * s);
    p.addArrow(juce::Line<float>(x + 0.55f * s, y + 0.5f * s, x + 0.85f * s, y + 0.5f * s), 0.08f * s, 0.2f * s, 0.15f * s);
    g.fillPath(p);
}
void Mic(juce::Graphics& g, float x, float y, float s)
{
    g.fillRoundedRectangle(x + 0.4f * s, y + 0.15f * s, 0.2f * s, 0.4f * s, 0.1f * s);
    juce::Path p;
    // Clockwise from 3 o'clock through the bottom to 9 o'clock. The lowest point is 0.45 + 0.2 =
    // 0.65, exactly where the stem below starts, so move them together.
    p.addCentredArc(x + 0.5f * s, y + 0.45f * s, 0.2f * s, 0.2f * s, 0.0f, 1.6f, 4.7f, true);
    p.startNewSubPath(x + 0.5f * s, y + 0.65f * s);
    p.lineTo(x + 0.5f * s, y + 0.82f * s);
    g.strokePath(p, MixerStroke(0.06f * s));
}
// Gives the same drawing as Sliders, so the "eq" and "mixsettings" faces differ only in file name.
void Eq(juce::Graphics& g, float x, float y, float s) { Sliders(g, x, y, s); }
void Video(juce::Graphics& g, float x, float y, float s)
{
    g.drawRoundedRectangle(x + 0.15f * s, y + 0.25f * s, 0.7f * s, 0.5f * s, 0.06f * s, 0.07f * s);
    // The smaller, shifted box puts the triangle at 0.33 to 0.68 across and 0.30 to 0.72 down,
    // inside the frame.
    Play(g, x + 0.12f * s, y + 0.16f * s, 0.7f * s);
}
void Store(juce::Graphics& g, float x, float y, float s)
{
    g.drawRect(x + 0.22f * s, y + 0.2f * s, 0.56f * s, 0.6f * s, 0.07f * s);
    g.fillRect(x + 0.32f * s, y + 0.2f * s, 0.36f * s, 0.2f * s);
}
void Lock(juce::Graphics& g, float x, float y, float s)
{
    g.fillRoundedRectangle(x + 0.25f * s, y + 0.45f * s, 0.5f * s, 0.38f * s, 0.06f * s);
    juce::Path p;
    // The upper half of an ellipse whose ends land at y = 0.45, the top edge of the body, so the
    // two parts join without a gap.
    p.addCentredArc(x + 0.5f * s, y + 0.45f * s, 0.16f * s, 0.2f * s, 0.0f, -1.57f, 1.57f, true);
    g.strokePath(p, MixerStroke(0.07f * s));
}
void Clear(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    p.startNewSubPath(x + 0.28f * s, y + 0.28f * s);
    p.lineTo(x + 0.72f * s, y + 0.72f * s);
    p.startNewSubPath(x + 0.72f * s, y + 0.28f * s);
    p.lineTo(x + 0.28f * s, y + 0.72f * s);
    g.strokePath(p, MixerStroke(0.1f * s));
}
void Tools(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    p.startNewSubPath(x + 0.25f * s, y + 0.75f * s);
    p.lineTo(x + 0.62f * s, y + 0.38f * s);
    g.strokePath(p, MixerStroke(0.1f * s));
    // The box begins above y, but Ring insets its circle by a quarter of the box: the circle's top
    // is at -0.07 + 0.175 = 0.105, so nothing leaves the glyph's own box.
    Ring(g, x + 0.27f * s, y - 0.07f * s, 0.7f * s);
}
void Chevrons(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    for (int i = 0; i < 2; ++i)
    {
        // Shifts the second chevron right by 0.22 of s, which moves its tip from 0.45 to 0.67.
        const float o = 0.22f * s * i;
        p.startNewSubPath(x + 0.25f * s + o, y + 0.28f * s);
        p.lineTo(x + 0.45f * s + o, y + 0.5f * s);
        p.lineTo(x + 0.25f * s + o, y + 0.72f * s);
    }
    g.strokePath(p, MixerStroke(0.08f * s));
}
void Rest(juce::Graphics& g, float x, float y, float s)
{
    g.fillRect(x + 0.25f * s, y + 0.42f * s, 0.5f * s, 0.16f * s);
    g.fillRect(x + 0.2f * s, y + 0.58f * s, 0.6f * s, 0.05f * s);
}
void Loop(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    // Stops short of a full turn (about 6.28), leaving a gap around the top. The triangle below
    // sits over the arc's start, at 0.5 radians.
    p.addCentredArc(x + 0.5f * s, y + 0.5f * s, 0.26f * s, 0.26f * s, 0.0f, 0.5f, 5.8f, true);
    g.strokePath(p, MixerStroke(0.08f * s));
    juce::Path head;
    head.addTriangle(x + 0.55f * s, y + 0.14f * s, x + 0.72f * s, y + 0.26f * s, x + 0.52f * s, y + 0.34f * s);
    g.fillPath(head);
}
void Infinite(juce::Graphics& g, float x, float y, float s)
{
    g.drawEllipse(x + 0.14f * s, y + 0.36f * s, 0.36f * s, 0.28f * s, 0.07f * s);
    g.drawEllipse(x + 0.5f * s, y + 0.36f * s, 0.36f * s, 0.28f * s, 0.07f * s);
}
void Alert(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    p.addTriangle(x + 0.5f * s, y + 0.1f * s, x + 0.92f * s, y + 0.86f * s, x + 0.08f * s, y + 0.86f * s);
    // Sets its own colours, so the one given by the caller has no effect, and the Graphics is left
    // on kMixerGlyph afterwards.
    g.setColour(kMixerOrange);
    g.fillPath(p);
    g.setColour(kMixerGlyph);
    g.fillRoundedRectangle(x + 0.46f * s, y + 0.34f * s, 0.08f * s, 0.3f * s, 0.03f * s);
    g.fillEllipse(x + 0.45f * s, y + 0.7f * s, 0.1f * s, 0.1f * s);
}
// Takes a separate width and height, so it does not fit GlyphFn; Sine adapts it for the tables.
void Wave(juce::Graphics& g, float x, float y, float w, float h)
{
    juce::Path p;
    p.startNewSubPath(x, y + h * 0.5f);
    for (int i = 1; i <= 64; ++i)
    {
        const float t = static_cast<float>(i) / 64.0f;
        // Two full periods whose amplitude grows with t. The deepest trough, near t = 0.875, has a
        // of about -0.42 and so lies at 0.92 of h; half the stroke adds 0.04, which still fits in
        // the height.
        const float a = std::sin(t * 6.2831853f * 2.0f) * (0.2f + 0.25f * t);
        p.lineTo(x + t * w, y + h * (0.5f - a));
    }
    g.strokePath(p, MixerStroke(h * 0.08f));
}

// A button face: a rounded tile (lit when on) with a glyph.
juce::Image Face(GlyphFn glyph, bool on, juce::Colour ink = kMixerGlyph)
{
    juce::Image image = MixerNewImage(64, 64);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(on ? kOnTop : kFaceTop, 0.0f, 0.0f, on ? kOnBottom : kFaceBottom, 0.0f,
                                           64.0f, false));
    g.fillRoundedRectangle(2.0f, 2.0f, 60.0f, 60.0f, 8.0f);
    // Has to follow the tile's fill: setColour replaces the gradient as the current fill, and the
    // glyph paints with whatever is current.
    g.setColour(ink);
    // A box of 48 at offset 8 centres the glyph in the 64-pixel tile.
    glyph(g, 8.0f, 8.0f, 48.0f);
    return image;
}

// A mark drawn on a transparent square, in one colour.
juce::Image Mark(GlyphFn glyph, juce::Colour colour, int size = 32)
{
    juce::Image image = MixerNewImage(size, size);
    juce::Graphics g(image);
    g.setColour(colour);
    // The box is the whole image, with no margin of its own. At size 16, Dot gives a circle 8
    // pixels wide, from 4 to 12.
    glyph(g, 0.0f, 0.0f, static_cast<float>(size));
    return image;
}

// The gradient runs down the full height; passing the same colour twice gives a flat panel, as for
// "mixerblank".
juce::Image Panel(int w, int h, juce::Colour top, juce::Colour bottom)
{
    juce::Image image = MixerNewImage(w, h);
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, bottom, 0.0f, static_cast<float>(h), false));
    g.fillAll();
    return image;
}

// A node face of the network view or an FX cell: a light tint of the colour
// with a border in the colour itself, so black labels read on it, and a small
// family glyph in the lower right corner. An FX cell's face also carries a
// dark strip along its top: the mixer writes the effect's title there in
// white, from the top-left corner, while the network view centres its black
// label on the light part.
juce::Image NodeFace(int w, int h, juce::Colour colour, GlyphFn glyph, bool titled = false)
{
    juce::Image image = MixerNewImage(w, h);
    juce::Graphics g(image);
    g.setColour(colour);
    // Fills the whole face with the border colour. The lighter rectangle, inset by 4 pixels, then
    // covers all but the rim, so the order matters.
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f);
    g.setColour(colour.interpolatedWith(juce::Colours::white, 0.65f));
    g.fillRoundedRectangle(4.0f, 4.0f, static_cast<float>(w - 8), static_cast<float>(h - 8), 5.0f);
    if (titled)
    {
        // Restores the clip at the end of this block. Without it the glyph in the lower right
        // corner would be clipped away.
        juce::Graphics::ScopedSaveState state(g);
        // For a height of 64 this keeps the top 26 rows (25.6 rounded). Clipping a full-size
        // rounded rectangle gives the strip the face's own round top corners and a straight lower
        // edge.
        g.reduceClipRegion(0, 0, w, static_cast<int>(std::round(h * 0.4f)));
        // The literal equals kDark but is separate from it, so changing one leaves the other as it
        // was.
        g.setColour(colour.interpolatedWith(juce::Colour(0xff101418), 0.7f));
        g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 8.0f);
    }
    // A null glyph is allowed and leaves the corner empty, as the voice nodes and the "empty" cell
    // do.
    if (glyph)
    {
        g.setColour(colour.withMultipliedAlpha(0.8f));
        // For a height of 64 the glyph box is 19.2 pixels, starting at y = 39.8, well below the
        // title strip.
        const float s = static_cast<float>(h) * 0.3f;
        glyph(g, static_cast<float>(w) - s - 5.0f, static_cast<float>(h) - s - 5.0f, s);
    }
    return image;
}

void Ramp(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    p.startNewSubPath(x + 0.1f * s, y + 0.85f * s);
    p.lineTo(x + 0.3f * s, y + 0.15f * s);
    p.lineTo(x + 0.55f * s, y + 0.45f * s);
    p.lineTo(x + 0.9f * s, y + 0.45f * s);
    g.strokePath(p, MixerStroke(0.1f * s));
}
void Sine(juce::Graphics& g, float x, float y, float s) { Wave(g, x, y, s, s); }
void Split(juce::Graphics& g, float x, float y, float s)
{
    juce::Path p;
    p.startNewSubPath(x + 0.1f * s, y + 0.5f * s);
    p.lineTo(x + 0.45f * s, y + 0.5f * s);
    p.lineTo(x + 0.85f * s, y + 0.2f * s);
    p.startNewSubPath(x + 0.45f * s, y + 0.5f * s);
    p.lineTo(x + 0.85f * s, y + 0.8f * s);
    g.strokePath(p, MixerStroke(0.1f * s));
}
}  // namespace

// The faces of the network view's nodes and of the FX cells ("netcells/",
// "fxcells/"); the skin's "gemvanecells" and "fxcell" tables name them.
void DrawNodeFaces(ControlArtList& out)
{
    struct NodeDef
    {
        const char* name;
        uint32_t colour;
        // May be nullptr for a face with no glyph.
        GlyphFn glyph;
    };
    const NodeDef nodes[] = {
        {"voice", 0xff41ea2c, nullptr},         {"voice_rhythmic", 0xfff8721d, nullptr},
        {"voice_ambient", 0xff4ec0ed, nullptr}, {"voice_follows", 0xffa02bea, nullptr},
        {"voice_repeatbar", 0xffd8d020, nullptr}, {"voice_fixedpattern", 0xffed4ead, nullptr},
        {"voice_listening", 0xff2cc9a8, nullptr}, {"midi", 0xff30c030, Chevrons},
        {"synth", 0xff3f8fe0, Sine},            {"trackfx", 0xffe07020, Bars},
        {"globalfx", 0xffc04060, Bars},         {"sample_dls", 0xff8060d0, Sine},
        {"sample_audio", 0xff20a0a0, Sine},
    };
    // The width is chosen by the first letter of the name: those starting with 'v' get 128 pixels,
    // the rest 96. A new entry starting with 'v' becomes wide too.
    for (const NodeDef& n : nodes)
        out.push_back({std::string("netcells/gv_") + n.name + ".png",
                       NodeFace(n.name[0] == 'v' ? 128 : 96, 64, juce::Colour(n.colour), n.glyph)});

    // Reuses NodeDef, but these faces all have the same width and carry the title strip.
    const NodeDef units[] = {
        {"amp", 0xff3f6fe0, Bars},        {"envelope", 0xffe09020, Ramp},  {"lfo", 0xffe0a030, Sine},
        {"chorus", 0xff4f8fd0, Bars},     {"compressor", 0xff5070c0, Bars}, {"delay", 0xff6080e0, Bars},
        {"distortion", 0xffd05050, Bars}, {"equaliser", 0xff4090c0, Bars}, {"reverbfast", 0xff7060d0, Bars},
        {"filter", 0xff30a0d0, Bars},     {"overdrive", 0xffc06040, Bars},  {"reverb", 0xff8050c0, Bars},
        {"dsynth", 0xff40b060, Sine},     {"oscillator", 0xff50c050, Sine}, {"particle", 0xff30b090, Sine},
        {"wavetable", 0xff3f8fe0, Sine},  {"junction", 0xff808890, Split},  {"random", 0xffd0a020, Ramp},
        {"empty", 0xff808890, nullptr},
    };
    for (const NodeDef& u : units)
        out.push_back({std::string("fxcells/fx_") + u.name + ".png", NodeFace(96, 64, juce::Colour(u.colour), u.glyph, true)});
}

void DrawMixerArt(ControlArtList& out)
{
    DrawNodeFaces(out);
    // The fixed image table's defaults ("[skin]/<folder>/<file>").
    out.push_back({"generic/backgrounds/bvl_load.png", Panel(64, 92, juce::Colour(0xff1a222c), kDark)});
    const juce::Colour motes[4] = {kGreen, kBlue, kYellow, kRed};
    // File numbers start at 1, so the order of the array fixes the names: green is mxr_mote_1 and
    // red is mxr_mote_4.
    for (int i = 0; i < 4; ++i)
        out.push_back({"moteicon/mxr_mote_" + std::to_string(i + 1) + ".png", Mark(Dot, motes[i], 16)});
    out.push_back({"trackmute/mxr_flag_mute_on.png", Mark(Mute, kRed)});
    out.push_back({"tracksolo/mxr_flag_solo_on.png", Mark(Solo, kYellow)});
    out.push_back({"skipcell/mxr_skip.png", Mark(Chevrons, kMixerGlyph)});
    out.push_back({"silentcell/mxr_silent.png", Mark(Rest, kMixerGlyph)});
    out.push_back({"trackrule-loop/mxr_flag_spot_default.png", Mark(Loop, kBlue)});
    out.push_back({"trackrule-sequence/mxr_flag_sequence.png", Mark(Chevrons, kGreen)});
    out.push_back({"trackrule-oneshot/mxr_flag_spot_oneshot.png", Mark(Dot, kMixerOrange)});
    out.push_back({"trackrule-tap/mxr_flag_tap.png", Mark(Ring, kYellow)});
    out.push_back({"colour-infinitecellindicator/mxr_cell_infinite.png", Mark(Infinite, kMixerGlyph, 16)});
    out.push_back({"genicon/mxr_cell_genbars.png", Mark(Bars, kGreen, 16)});
    out.push_back({"repeaticon/mxr_cell_repeats.png", Mark(Loop, kMixerGlyph, 16)});
    out.push_back({"mixerblank/bvl_blank.png", Panel(64, 92, kDark, kDark)});
    out.push_back({"screens/bvl_close.png", Panel(64, 92, juce::Colour(0xff202830), kDark)});
    // Alert chooses its own colours, so the orange passed here does not decide the result.
    out.push_back({"overlays/bvl_alert.png", Mark(Alert, kMixerOrange, 96)});
    out.push_back({"generic/icons/custom/previewListIcon.png", Mark(Play, kMixerGlyph)});
    // This panel and the next use the same two colours in opposite order, so one fades to dark
    // downwards and the other upwards.
    out.push_back({"screens/bvl_panel_bottom.png", Panel(64, 60, juce::Colour(0xff28323c), kDark)});
    out.push_back({"screens/bvl_panel_top.png", Panel(64, 60, kDark, juce::Colour(0xff28323c))});
    out.push_back({"generic/icons/custom/menu.png", Face(Lines, false)});
    out.push_back({"generic/icons/custom/vis-settings.png", Face(Sliders, false)});
    {
        juce::Image mark = MixerNewImage(240, 80);
        juce::Graphics g(mark);
        g.setColour(kBlue);
        // Called directly because the picture is not square; the offset of 8 leaves an equal
        // margin on all four sides.
        Wave(g, 8.0f, 8.0f, 224.0f, 64.0f);
        out.push_back({"brevlin-wordmark/kx-brevlin-wordmark-tm.png", mark});
    }

    // The grid's button faces.
    struct FaceDef
    {
        const char* name;
        GlyphFn glyph;
        // Selects the lit tile colours only. It is independent of the name: "solo" and "stop" are
        // lit although they have no "_on" suffix.
        bool on;
    };
    const FaceDef faces[] = {
        {"volume", Volume, false}, {"pan", Pan, false},         {"solo", Solo, true},
        {"mute", Mute, false},     {"play", Play, false},       {"stop", Stop, true},
        {"rec_on", Dot, true},     {"rec_off", Dot, false},     {"mixsettings", Sliders, false},
        {"mic", Mic, false},       {"eq", Eq, false},           {"video", Video, false},
        {"store_on", Store, true}, {"store_off", Store, false}, {"lock_on", Lock, true},
        {"lock_off", Lock, false}, {"clear_on", Clear, true},   {"clear_off", Clear, false},
        {"tools_on", Tools, true}, {"tools_off", Tools, false},
    };
    for (const FaceDef& f : faces)
    {
        // The glyph pointer, not the name, decides the red ink, so another face added with Dot
        // would turn red as well.
        const bool record = f.glyph == Dot;
        out.push_back({std::string("buttons/mxr_") + f.name + ".png", Face(f.glyph, f.on, record ? kRed : kMixerGlyph)});
    }
}
