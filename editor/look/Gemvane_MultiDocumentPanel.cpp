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

void Gemvane_MultiDocumentPanel::tryToCloseDocumentAsync(juce::Component*, std::function<void(bool)> callback)
{
    if (callback) callback(true);
}

void Gemvane_MultiDocumentPanel::activeDocumentChanged()
{
    if (onActiveDocumentChanged) onActiveDocumentChanged();
}
