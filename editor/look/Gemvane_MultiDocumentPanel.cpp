#include "editor/look/Gemvane_MultiDocumentPanel.h"

Gemvane_MultiDocumentPanel::Gemvane_MultiDocumentPanel(const void* logoPng, size_t logoSize)
{
    if (logoPng != nullptr && logoSize > 0) m_logo = juce::Drawable::createFromImageData(logoPng, logoSize);
}

Gemvane_MultiDocumentPanel::~Gemvane_MultiDocumentPanel()
{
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
        if (window == nullptr || area.isEmpty()) continue;
        juce::Rectangle<int> bounds = window->getBounds();
        bounds.setSize(juce::jmin(bounds.getWidth(), area.getWidth()), juce::jmin(bounds.getHeight(), area.getHeight()));
        bounds = bounds.constrainedWithin(area);
        if (bounds != window->getBounds()) window->setBounds(bounds);
    }
}

void Gemvane_MultiDocumentPanel::childrenChanged()
{
    juce::MultiDocumentPanel::childrenChanged();
    FitFloatingWindows();
}

void Gemvane_MultiDocumentPanel::resized()
{
    juce::MultiDocumentPanel::resized();
    FitFloatingWindows();
}

void Gemvane_MultiDocumentPanel::activeDocumentChanged()
{
    if (onActiveDocumentChanged) onActiveDocumentChanged();
}
