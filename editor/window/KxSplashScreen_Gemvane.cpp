/*
 * Paints the product splash: the base class fills the background, then the logo and four text
 * lines go on top at places worked out from the current size. The logo is read once, in the
 * constructor; if that fails the image stays invalid and the text is still drawn. The layout is a
 * static calculation on sizes alone, repeated at each paint, so it follows a resize without stored
 * state.
 */
#include "editor/window/KxSplashScreen_Gemvane.h"

#include <algorithm>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "editor/GemvaneVersion.h"

namespace kx_splash_gemvane
{
// Measures with the same plain font that paint draws with; a change to one needs the other, or
// centred and right-aligned lines drift.
int TextWidth(int height, const juce::String& text)
{
    return juce::Font(static_cast<float>(height), juce::Font::plain).getStringWidth(text);
}
}  // namespace kx_splash_gemvane

KxSplashScreen_Gemvane::Layout KxSplashScreen_Gemvane::ComputeLayout(int W, int H, const juce::String& versionLine,
                                                                     int logoWidth, int logoHeight)
{
    using kx_splash_gemvane::TextWidth;
    Layout layout;
    // Sizes scale from a height of 920: there small is 18 and tagline 36. At 460 small would be 9,
    // so the floor lifts it to 10.
    layout.small = std::max(10, static_cast<int>(H * 18 / 920.0));
    layout.tagline = std::max(10, static_cast<int>(H * 36 / 920.0));
    const int S = layout.small, T = layout.tagline;

    // The logo box, and the picture fitted into it keeping its proportions.
    const int boxW = static_cast<int>(W * 396 / 640.0);
    const int boxH = static_cast<int>(H * 485 / 920.0);
    const int boxX = static_cast<int>((W - boxW) * 0.5);
    const int boxY = static_cast<int>((H - boxH) * 0.5);
    juce::Rectangle<int> logo(boxX, boxY, boxW, boxH);
    // Without a logo size the whole box stands in, so "TM" still has a place and nothing divides
    // by zero.
    if (logoWidth > 0 && logoHeight > 0)
    {
        // On 640 x 920 the box is 396 x 485 at y 217. An 800 x 400 logo becomes 198 high and sits
        // at y 360; one too tall for the box is fitted by height instead.
        const double byWidthH = static_cast<double>(logoHeight) * boxW / logoWidth;
        if (byWidthH > boxH)
        {
            const int w = static_cast<int>(static_cast<double>(logoWidth) * boxH / logoHeight);
            logo = {boxX + (boxW - w) / 2, boxY, w, boxH};
        }
        else
        {
            const int h = static_cast<int>(byWidthH);
            logo = {boxX, boxY + (boxH - h) / 2, boxW, h};
        }
    }
    layout.logo = logo;
    layout.trademark = {logo.getRight() - TextWidth(S, "TM"), logo.getY() + S};
    layout.version = {W - TextWidth(S, versionLine) - 5, static_cast<int>(S + H * 5 / 920.0)};
    layout.taglineAt = {(W - TextWidth(T, kTagline)) / 2, static_cast<int>(T + H * 770 / 920.0)};
    // At width 640 the notice may take 576 pixels. The loop ends at height 1 even if the text is
    // still wider.
    int legal = S;
    while (legal > 1 && TextWidth(legal, kLegalNotice) > W * 9 / 10) --legal;
    layout.legal = legal;
    layout.legalAt = {(W - TextWidth(legal, kLegalNotice)) / 2, H - 10};
    return layout;
}

KxSplashScreen_Gemvane::KxSplashScreen_Gemvane(juce::Component* parent, IKxSplashScreenListener* listener,
                                               KxContext* context, bool hosted)
    : KxSplashScreen(parent, listener), m_version(kGemvaneVersionText), m_context(context), m_hosted(hosted)
{
    m_logo = LoadPicture(context, kLogoPath);
}

juce::String KxSplashScreen_Gemvane::GetVersionLine() const
{
    // The plug-in is the same 64-bit build.
    return m_version + (m_hosted ? ", VSTi, " : ", ") + juce::String(kGemvaneBuildBits) + "-bit";
}

juce::Image KxSplashScreen_Gemvane::LoadPicture(KxContext* context, const char* path)
{
    KxFileSystem* files = context != nullptr ? context->GetFileSystem() : nullptr;
    if (files == nullptr) return {};
    int32_t size = 0;
    unsigned char* bytes = files->ReadFile(path, &size, false);
    juce::Image image;
    if (bytes != nullptr && size > 0) image = juce::ImageFileFormat::loadFrom(bytes, static_cast<size_t>(size));
    // Also frees a buffer that came with size 0; the decoded image does not need the bytes.
    KxFree(bytes);
    return image;
}

void KxSplashScreen_Gemvane::paint(juce::Graphics& g)
{
    KxSplashScreen::paint(g);
    g.setOpacity(1.0f);
    const juce::String versionLine = GetVersionLine();
    const Layout layout = ComputeLayout(getWidth(), getHeight(), versionLine, m_logo.getWidth(), m_logo.getHeight());
    if (m_logo.isValid())
        g.drawImage(m_logo, layout.logo.toFloat(), juce::RectanglePlacement::stretchToFit);

    auto text = [&g](const juce::String& line, int height, juce::uint32 colour, juce::Point<int> at) {
        g.setColour(juce::Colour(colour));
        g.setFont(juce::Font(static_cast<float>(height), juce::Font::plain));
        g.drawSingleLineText(line, at.x, at.y);
    };
    text("TM", layout.small, kGrey, layout.trademark);
    text(versionLine, layout.small, kGrey, layout.version);
    text(kTagline, layout.tagline, 0xffffffff, layout.taglineAt);
    text(kLegalNotice, layout.legal, kLegalColour, layout.legalAt);
}
