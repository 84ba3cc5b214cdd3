#include "editor/window/ContentComp.h"

#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/window/Gemvane_Window.h"

ContentComp::ContentComp(Gemvane_Window& window) : m_window(window)
{
    juce::LookAndFeel::setDefaultLookAndFeel(&m_window.GetLookAndFeel());
}

ContentComp::~ContentComp()
{
    m_panel.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

void ContentComp::SetPanel(std::unique_ptr<Gemvane_MultiDocumentPanel> panel)
{
    if (m_panel != nullptr) removeChildComponent(m_panel.get());
    m_panel = std::move(panel);
    if (m_panel != nullptr) addAndMakeVisible(m_panel.get());
}

void ContentComp::resized()
{
    if (m_panel != nullptr) m_panel->setBounds(getLocalBounds());
}

juce::ApplicationCommandTarget* ContentComp::getNextCommandTarget()
{
    return findFirstTargetParentComponent();
}

void ContentComp::getAllCommands(juce::Array<juce::CommandID>&) {}

void ContentComp::getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) {}

bool ContentComp::perform(const InvocationInfo&)
{
    return false;
}

juce::StringArray ContentComp::getMenuBarNames()
{
    return {};
}

juce::PopupMenu ContentComp::getMenuForIndex(int, const juce::String&)
{
    return {};
}

void ContentComp::menuItemSelected(int, int) {}
