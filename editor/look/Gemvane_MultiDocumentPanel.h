#pragma once
// The window's document area: the open documents, and behind them a plain
// blue area until the splash has closed, then light grey with the logo in the
// middle fifth. Message thread.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_MultiDocumentPanel : public juce::MultiDocumentPanel
{
public:
    static constexpr juce::uint32 kBlue = 0xff3399ff;
    static constexpr juce::uint32 kLogoBackground = 0xfff2f2f2;

    // logoPng: the built-in logo's PNG bytes (no logo is drawn when they do not decode).
    Gemvane_MultiDocumentPanel(const void* logoPng, size_t logoSize);
    ~Gemvane_MultiDocumentPanel() override;

    // Enters logo mode for good: light grey background, the logo drawn.
    void ShowLogo();
    bool IsLogoMode() const { return m_logoMode; }
    bool HasLogo() const { return m_logo != nullptr; }
    // Where the logo goes in a panel of the given size.
    static juce::Rectangle<int> LogoArea(int width, int height);

    void paint(juce::Graphics& g) override;
    // Documents close when the panel asks them to; the document panel decides later.
    void tryToCloseDocumentAsync(juce::Component* component, std::function<void(bool)> callback) override;
    // Told whenever another document becomes the active one (the window rebuilds its menu bar).
    std::function<void()> onActiveDocumentChanged;
    void activeDocumentChanged() override;

private:
    std::unique_ptr<juce::Drawable> m_logo;
    bool m_logoMode = false;
};
