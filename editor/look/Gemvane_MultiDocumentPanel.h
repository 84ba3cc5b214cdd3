#pragma once
// The window's document area: the open documents, and behind them a plain
// blue area until the splash has closed, then light grey with the logo in the
// middle fifth. In the tabbed layout every tab carries a close button.
// Message thread.
#include <memory>
#include <vector>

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
    // A floating window's close button: onCloseRequest decides (it asks about
    // unsaved changes); without one the document closes.
    void tryToCloseDocumentAsync(juce::Component* component, std::function<void(bool)> callback) override;
    std::function<bool(juce::Component*)> onCloseRequest;
    // Floating windows stay inside the area, so their title bars and close
    // buttons can be reached.
    void FitFloatingWindows();
    // Each floating window opens a step right of and below the one before
    // (back at the corner after kCascadeSteps), inside the area, so none
    // hides another whole.
    static constexpr int kCascadeStep = 24;
    static constexpr int kCascadeSteps = 8;
    void childrenChanged() override;
    void resized() override;
    // A tab's close button: onTabClose decides (the window closes the tab's
    // document as Close does, asking about unsaved changes).
    std::function<void(juce::Component*)> onTabClose;
    // The close button on the tab of a document, or null (no tabs, no such tab).
    juce::Button* GetTabCloseButton(juce::Component* document) const;
    // Told whenever another document becomes the active one (the window rebuilds its menu bar).
    std::function<void()> onActiveDocumentChanged;
    void activeDocumentChanged() override;

private:
    class TabCloseButton;
    // Gives each tab without one its close button (tabs are made by the base
    // class, which always lays out after adding one).
    void AddTabCloseButtons();
    // Places floating windows not placed before at the next cascade step.
    void CascadeNewWindows();

    std::unique_ptr<juce::Drawable> m_logo;
    bool m_logoMode = false;
    // The floating windows already placed (a window gone leaves a null).
    std::vector<juce::Component::SafePointer<juce::Component>> m_placedWindows;
    int m_nextCascade = 0;
};
