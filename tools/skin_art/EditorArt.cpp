#include "tools/skin_art/EditorArt.h"

namespace
{
juce::Image Logo()
{
    constexpr int kW = 380, kH = 383;
    juce::Image image(juce::Image::ARGB, kW, kH, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const float cx = kW / 2.0f, cy = kH / 2.0f;
    // A cut gem: a hexagon of radius 180, a corner at the top, lighter facets
    // above. Its corners are written out: cos and sin of the corner angles
    // come out a bit apart between compilers (one folds them at build time),
    // and the edges' anti-aliasing with them.
    constexpr float kHalfWidth = 155.88457268f;  // 180 * sqrt(3) / 2
    const float corners[6][2] = {{0.0f, -180.0f}, {kHalfWidth, -90.0f},  {kHalfWidth, 90.0f},
                                 {0.0f, 180.0f},  {-kHalfWidth, 90.0f}, {-kHalfWidth, -90.0f}};
    juce::Path gem;
    gem.startNewSubPath(cx + corners[0][0], cy + corners[0][1]);
    for (int i = 1; i < 6; ++i) gem.lineTo(cx + corners[i][0], cy + corners[i][1]);
    gem.closeSubPath();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4fb0ff), cx, 10.0f, juce::Colour(0xff1a4f8f), cx,
                                           static_cast<float>(kH) - 10.0f, false));
    g.fillPath(gem);
    g.setColour(juce::Colour(0xff123a6a));
    g.strokePath(gem, juce::PathStrokeType(6.0f, juce::PathStrokeType::mitered));
    // A weather vane of three notes on a staff line, in white.
    g.setColour(juce::Colours::white);
    juce::Path staff;
    staff.startNewSubPath(70.0f, 250.0f);
    staff.quadraticTo(cx, 300.0f, 310.0f, 230.0f);
    g.strokePath(staff, juce::PathStrokeType(10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const float heads[3][2] = {{120.0f, 215.0f}, {190.0f, 185.0f}, {260.0f, 155.0f}};
    for (const auto& h : heads)
    {
        g.fillEllipse(h[0] - 24.0f, h[1] - 17.0f, 48.0f, 34.0f);
        g.fillRect(h[0] + 17.0f, h[1] - 110.0f, 8.0f, 110.0f);
    }
    // The beam joining the stems.
    juce::Path beam;
    beam.startNewSubPath(137.0f, 105.0f);
    beam.lineTo(285.0f, 45.0f);
    beam.lineTo(285.0f, 70.0f);
    beam.lineTo(137.0f, 130.0f);
    beam.closeSubPath();
    g.fillPath(beam);
    return image;
}
// The splash screen's background: a vertical gradient from black at the top
// to light blue at the bottom, opaque (RGB), stretched over the window.
juce::Image SplashBackground()
{
    constexpr int kW = 640, kH = 920;
    juce::Image image(juce::Image::RGB, kW, kH, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colours::black, 0.0f, 0.0f, juce::Colour(0xff9fd0ff), 0.0f,
                                           static_cast<float>(kH), false));
    g.fillAll();
    return image;
}

// The splash screen's product logo (396 x 497, transparent around): the gem
// above a vane, an arrow on a post over four compass arms.
juce::Image SplashLogo()
{
    constexpr int kW = 396, kH = 497;
    juce::Image image(juce::Image::ARGB, kW, kH, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const juce::Image gem = Logo();
    g.drawImage(gem, 8, 0, 380, 383, 0, 0, gem.getWidth(), gem.getHeight());
    const float cx = kW / 2.0f;
    g.setColour(juce::Colour(0xffe8f4ff));
    g.fillRect(cx - 4.0f, 383.0f, 8.0f, 100.0f);
    juce::Path arrow;
    arrow.startNewSubPath(60.0f, 420.0f);
    arrow.lineTo(300.0f, 420.0f);
    arrow.lineTo(300.0f, 404.0f);
    arrow.lineTo(340.0f, 428.0f);
    arrow.lineTo(300.0f, 452.0f);
    arrow.lineTo(300.0f, 436.0f);
    arrow.lineTo(60.0f, 436.0f);
    arrow.lineTo(44.0f, 452.0f);
    arrow.lineTo(44.0f, 404.0f);
    arrow.closeSubPath();
    g.fillPath(arrow);
    g.setColour(juce::Colour(0xff4fb0ff));
    g.fillRect(cx - 60.0f, 474.0f, 120.0f, 6.0f);
    g.fillEllipse(cx - 10.0f, 467.0f, 20.0f, 20.0f);
    return image;
}

// The transport strip's background: a dark band for white labels, a
// lighter top edge and a gem-blue line along the bottom.
juce::Image TransportBackground()
{
    constexpr int kW = 800, kH = 96;
    juce::Image image(juce::Image::ARGB, kW, kH, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff34404e), 0.0f, 0.0f, juce::Colour(0xff1c232b), 0.0f,
                                           static_cast<float>(kH), false));
    g.fillAll();
    g.setColour(juce::Colour(0xff4a5868));
    g.fillRect(0, 0, kW, 1);
    g.setColour(juce::Colour(0xff4fb0ff));
    g.fillRect(0, kH - 3, kW, 3);
    return image;
}

// White transport icons on transparency: a play triangle and a stop square.
juce::Image TransportIcon(bool play)
{
    constexpr int kS = 96;
    juce::Image image(juce::Image::ARGB, kS, kS, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    if (play)
    {
        juce::Path triangle;
        triangle.addTriangle(26.0f, 14.0f, 26.0f, 82.0f, 84.0f, 48.0f);
        g.fillPath(triangle);
    }
    else
    {
        g.fillRoundedRectangle(18.0f, 18.0f, 60.0f, 60.0f, 6.0f);
    }
    return image;
}
}  // namespace

void DrawEditorArt(ControlArtList& out)
{
    out.push_back({"quenvar/brevlin/skins/generic/backgrounds/zn_transport.png", TransportBackground()});
    out.push_back({"quenvar/brevlin/skins/generic/icons/white/play.png", TransportIcon(true)});
    out.push_back({"quenvar/brevlin/skins/generic/icons/white/stop.png", TransportIcon(false)});
    const juce::Image logo = Logo();
    out.push_back({"quenvar/gemvane/images/logo.png", logo});
    out.push_back({"quenvar/gemvane/images/splash_background.png", SplashBackground()});
    out.push_back({"quenvar/gemvane/images/splash_logo.png", SplashLogo()});
    // The plug-in's embedded panel draws a 48 x 48 copy.
    out.push_back({"quenvar/gemvane/images/logo48.png", logo.rescaled(48, 48, juce::Graphics::highResamplingQuality)});
    // The transport strip's mark, drawn 30 x 30.
    out.push_back({"quenvar/brevlin/skins/generic/logos/gemvane.png",
                   logo.rescaled(96, 96, juce::Graphics::highResamplingQuality)});
    // The dialogs' small mark beside the info button, drawn 27 x 25.
    out.push_back({"quenvar/brevlin/skins/generic/icons/logos/gemvane.png",
                   logo.rescaled(64, 64, juce::Graphics::highResamplingQuality)});
}
