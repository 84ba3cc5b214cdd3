#include "tools/skin_art/EditorArt.h"

#include <cmath>

namespace
{
juce::Image Logo()
{
    constexpr int kW = 380, kH = 383;
    juce::Image image(juce::Image::ARGB, kW, kH, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    const float cx = kW / 2.0f, cy = kH / 2.0f;
    // A cut gem: a hexagon, lighter facets above.
    juce::Path gem;
    for (int i = 0; i < 6; ++i)
    {
        const float a = juce::MathConstants<float>::pi / 3.0f * static_cast<float>(i) - juce::MathConstants<float>::pi / 2.0f;
        const float x = cx + 180.0f * std::cos(a), y = cy + 180.0f * std::sin(a);
        if (i == 0) gem.startNewSubPath(x, y);
        else gem.lineTo(x, y);
    }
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
}  // namespace

void DrawEditorArt(ControlArtList& out)
{
    const juce::Image logo = Logo();
    out.push_back({"quenvar/gemvane/images/logo.png", logo});
    // The plug-in's embedded panel draws a 48 x 48 copy.
    out.push_back({"quenvar/gemvane/images/logo48.png", logo.rescaled(48, 48, juce::Graphics::highResamplingQuality)});
}
