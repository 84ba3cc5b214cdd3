#pragma once
// The window's content: it holds the document area, makes the editor's
// look-and-feel JUCE's default while it lives, and is the command target and
// menu-bar model of the window. Commands and menus are added to it as they
// are built; until then it offers none and the window shows no menu bar.
// Message thread.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_MultiDocumentPanel;
class Gemvane_Window;

class ContentComp : public juce::Component, public juce::ApplicationCommandTarget, public juce::MenuBarModel
{
public:
    explicit ContentComp(Gemvane_Window& window);
    ~ContentComp() override;

    // Takes the document area and shows it as the one child.
    void SetPanel(std::unique_ptr<Gemvane_MultiDocumentPanel> panel);
    Gemvane_MultiDocumentPanel* GetPanel() const { return m_panel.get(); }

    void resized() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform(const InvocationInfo& info) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String& name) override;
    void menuItemSelected(int id, int index) override;

private:
    Gemvane_Window& m_window;
    std::unique_ptr<Gemvane_MultiDocumentPanel> m_panel;
};
