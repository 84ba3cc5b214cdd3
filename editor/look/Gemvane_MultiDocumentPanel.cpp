/*
 * Holds the editor's documents as tabs or floating windows, gives tabs a close button and keeps
 * the windows inside the panel. JUCE's callbacks drive it: childrenChanged places new windows and
 * then fits them, while resized fits them again and adds the buttons that tabs still lack.
 * Decisions go to the owner through callbacks: onTabClose for a clicked cross, onCloseRequest for
 * whether a document may close. The empty area is plain blue until ShowLogo switches it to the
 * logo.
 */
#include "editor/look/Gemvane_MultiDocumentPanel.h"

#include <algorithm>

// A small cross after a tab's name: closes that tab's document.
class Gemvane_MultiDocumentPanel::TabCloseButton : public juce::Button
{
public:
    static constexpr int kSize = 20;

    TabCloseButton(Gemvane_MultiDocumentPanel& owner, juce::TabBarButton& tab)
        : juce::Button("Close tab"), m_owner(owner), m_tab(tab)
    {
        setSize(kSize, kSize);
        setTooltip("Close");
        setWantsKeyboardFocus(false);
    }

    void paintButton(juce::Graphics& g, bool over, bool down) override
    {
        // The tab gives the button its whole height: the cross sits in a centred square.
        const float side = static_cast<float>(juce::jmin(getWidth(), getHeight())) - 2.0f;
        // A button of 40 by 24 has a side of 22, so the square starts at x 9, y 1; the cross is
        // then inset by 6.6 on each side.
        const juce::Rectangle<float> box = getLocalBounds().toFloat().withSizeKeepingCentre(side, side);
        if (over || down)
        {
            g.setColour(juce::Colours::black.withAlpha(down ? 0.25f : 0.12f));
            g.fillEllipse(box);
        }
        const juce::Rectangle<float> cross = box.reduced(box.getWidth() * 0.3f);
        g.setColour(juce::Colour(0xff303030));
        g.drawLine(cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.6f);
        g.drawLine(cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 1.6f);
    }

    void clicked() override
    {
        // The tab's index now: tabs before it may have closed since it was made.
        juce::TabbedComponent* tabs = m_owner.getCurrentTabbedComponent();
        juce::Component* document = tabs != nullptr ? tabs->getTabContentComponent(m_tab.getIndex()) : nullptr;
        // The button closes nothing itself. The callback may remove the tab and this button with
        // it, so it comes last and no member is read after it.
        if (document != nullptr && m_owner.onTabClose) m_owner.onTabClose(document);
    }

private:
    Gemvane_MultiDocumentPanel& m_owner;
    // The tab owns this button as its extra component, so the reference holds for as long as the
    // button lives.
    juce::TabBarButton& m_tab;
};

Gemvane_MultiDocumentPanel::Gemvane_MultiDocumentPanel(const void* logoPng, size_t logoSize)
{
    // Data that cannot be decoded leaves m_logo null, and the logo mode then shows its background
    // alone.
    if (logoPng != nullptr && logoSize > 0) m_logo = juce::Drawable::createFromImageData(logoPng, logoSize);
}

Gemvane_MultiDocumentPanel::~Gemvane_MultiDocumentPanel()
{
    // False closes without asking, so onCloseRequest is not consulted. It is done here because
    // closing calls back into this class's overrides, which are gone once the base destructor
    // runs.
    closeAllDocuments(false);
}

void Gemvane_MultiDocumentPanel::ShowLogo()
{
    m_logoMode = true;
    setBackgroundColour(juce::Colour(kLogoBackground));
    repaint();
}

juce::Rectangle<int> Gemvane_MultiDocumentPanel::LogoArea(int width, int height)
{
    // A panel of 1000 by 600 gives the middle fifth each way: x 400, y 240, 200 wide and 120 high.
    return juce::Rectangle<int>(0, 0, width, height).getProportion(juce::Rectangle<float>(0.4f, 0.4f, 0.2f, 0.2f));
}

void Gemvane_MultiDocumentPanel::paint(juce::Graphics& g)
{
    juce::MultiDocumentPanel::paint(g);
    g.setOpacity(1.0f);
    if (!m_logoMode)
        g.fillAll(juce::Colour(kBlue));
    else if (m_logo != nullptr)
        m_logo->drawWithin(g, LogoArea(getWidth(), getHeight()).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void Gemvane_MultiDocumentPanel::tryToCloseDocumentAsync(juce::Component* component,
                                                          std::function<void(bool)> callback)
{
    // The answer is given at once: the callback runs before this method returns. Without an
    // onCloseRequest the document may close.
    const bool close = onCloseRequest ? onCloseRequest(component) : true;
    if (callback) callback(close);
}

void Gemvane_MultiDocumentPanel::FitFloatingWindows()
{
    if (getLayoutMode() != FloatingWindows) return;
    const juce::Rectangle<int> area = getLocalBounds();
    for (juce::Component* child : getChildren())
    {
        auto* window = dynamic_cast<juce::MultiDocumentPanelWindow*>(child);
        // A panel without a size yet would shrink its windows to nothing, so they are left alone.
        if (window == nullptr || area.isEmpty()) continue;
        juce::Rectangle<int> bounds = window->getBounds();
        // The size is cut before the position, since a window larger than the area cannot be moved
        // inside it. In an area of 800 by 600, a window at (50, 400) of 900 by 300 becomes 800 by
        // 300 at (0, 300).
        bounds.setSize(juce::jmin(bounds.getWidth(), area.getWidth()), juce::jmin(bounds.getHeight(), area.getHeight()));
        bounds = bounds.constrainedWithin(area);
        if (bounds != window->getBounds()) window->setBounds(bounds);
    }
}

void Gemvane_MultiDocumentPanel::CascadeNewWindows()
{
    // Null entries go first, so that closing the last window empties the list and the cascade
    // starts again at the corner.
    m_placedWindows.erase(std::remove_if(m_placedWindows.begin(), m_placedWindows.end(),
                                         [](const auto& window) { return window == nullptr; }),
                          m_placedWindows.end());
    if (getLayoutMode() != FloatingWindows)
    {
        // Forgetting the windows here has the next floating layout cascade from the start.
        m_placedWindows.clear();
        m_nextCascade = 0;
        return;
    }
    if (m_placedWindows.empty()) m_nextCascade = 0;
    const juce::Rectangle<int> area = getLocalBounds();
    for (juce::Component* child : getChildren())
    {
        auto* window = dynamic_cast<juce::MultiDocumentPanelWindow*>(child);
        if (window == nullptr || area.isEmpty()) continue;
        // A window is placed once; later calls leave it where the user moved it.
        if (std::find(m_placedWindows.begin(), m_placedWindows.end(), window) != m_placedWindows.end()) continue;
        // The first window gets offset 0, the next one step, and after kCascadeSteps windows the
        // offset returns to 0.
        const int offset = kCascadeStep * (m_nextCascade++ % kCascadeSteps);
        const juce::Rectangle<int> room = area.withTrimmedLeft(offset).withTrimmedTop(offset);
        window->setBounds(room.getX(), room.getY(), juce::jmin(window->getWidth(), room.getWidth()),
                          juce::jmin(window->getHeight(), room.getHeight()));
        m_placedWindows.emplace_back(window);
    }
}

void Gemvane_MultiDocumentPanel::childrenChanged()
{
    juce::MultiDocumentPanel::childrenChanged();
    // Placing comes before fitting, so that the fit has the last word on where a new window ends
    // up.
    CascadeNewWindows();
    FitFloatingWindows();
}

void Gemvane_MultiDocumentPanel::resized()
{
    juce::MultiDocumentPanel::resized();
    FitFloatingWindows();
    AddTabCloseButtons();
}

void Gemvane_MultiDocumentPanel::AddTabCloseButtons()
{
    juce::TabbedComponent* tabs = getCurrentTabbedComponent();
    if (tabs == nullptr) return;
    juce::TabbedButtonBar& bar = tabs->getTabbedButtonBar();
    bool added = false;
    // This runs at every resize: a tab that has its button is passed over, and the bar is laid out
    // again only when one was added.
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (juce::TabBarButton* tab = bar.getTabButton(i))
            if (tab->getExtraComponent() == nullptr)
            {
                tab->setExtraComponent(new TabCloseButton(*this, *tab), juce::TabBarButton::afterText);
                added = true;
            }
    // The tabs' lengths count the buttons only when the bar lays out again.
    if (added) bar.resized();
}

// Null also for a document whose tab has no button yet; AddTabCloseButtons supplies it.
juce::Button* Gemvane_MultiDocumentPanel::GetTabCloseButton(juce::Component* document) const
{
    juce::TabbedComponent* tabs = getCurrentTabbedComponent();
    if (tabs == nullptr || document == nullptr) return nullptr;
    for (int i = 0; i < tabs->getNumTabs(); ++i)
        if (tabs->getTabContentComponent(i) == document)
            if (juce::TabBarButton* tab = tabs->getTabbedButtonBar().getTabButton(i))
                return dynamic_cast<juce::Button*>(tab->getExtraComponent());
    return nullptr;
}

void Gemvane_MultiDocumentPanel::activeDocumentChanged()
{
    if (onActiveDocumentChanged) onActiveDocumentChanged();
}
