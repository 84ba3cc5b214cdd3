#pragma once
// The editor's splash screen: the base splash with the product logo in the
// middle, "TM" at the logo's top right, the version and bit width at the top
// right, a tagline and a legal notice near the bottom. Font heights follow
// the splash's height with a floor of 10 pixels (the legal notice shrinks
// below it only to fit nine tenths of the width). Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/window/KxSplashScreen.h"

class KxContext;

class KxSplashScreen_Gemvane : public KxSplashScreen
{
public:
    static constexpr const char* kTitle = "Quenvar Gemvane";
    static constexpr const char* kBackgroundPath = "quenvar/gemvane/images/splash_background.png";
    static constexpr const char* kLogoPath = "quenvar/gemvane/images/splash_logo.png";
    static constexpr const char* kTagline = "Music that composes itself, a new piece every time it plays";
    static constexpr const char* kLegalNotice =
        "Copyright (C) Quenvar. All rights reserved. Gemvane and Quenvar are trademarks of Quenvar.";
    static constexpr juce::uint32 kGrey = 0xff999999;
    static constexpr juce::uint32 kLegalColour = 0xffccd6ff;

    // Where everything goes on a splash of W x H: font heights, the fitted
    // logo, and the start x and baseline of each text line.
    struct Layout
    {
        int small = 0, tagline = 0, legal = 0;
        juce::Rectangle<int> logo;
        juce::Point<int> trademark, version, taglineAt, legalAt;
    };
    static Layout ComputeLayout(int width, int height, const juce::String& versionLine, int logoWidth,
                                int logoHeight);

    // hosted: the plug-in's window (its version line names the instrument).
    KxSplashScreen_Gemvane(juce::Component* parent, IKxSplashScreenListener* listener, KxContext* context,
                           bool hosted);

    // "2.0.7, 64-bit" in the program.
    juce::String GetVersionLine() const;
    // A picture of the built-in archives by path, or an invalid image.
    static juce::Image LoadPicture(KxContext* context, const char* path);

    void paint(juce::Graphics& g) override;

private:
    juce::String m_version;
    KxContext* m_context;
    bool m_hosted;
    juce::Image m_logo;
};
