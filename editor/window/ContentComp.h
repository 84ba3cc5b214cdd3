#pragma once
// The window's content: it holds the document area, makes the editor's
// look-and-feel JUCE's default while it lives, and is the window's menu-bar
// model and command target. Menu texts, keys and active and ticked states are
// computed from the window's state every time JUCE asks; nothing is stored.
// ContentComp.cpp: layout and the menus; ContentCompCommands.cpp: the
// commands' information and what they do. Message thread.
#include <atomic>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_FileEditorComponent;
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

    // Layout passes of every content component since the program started.
    static int GetLayoutPassCount();

    // Minimum times of the start splash and of About (only the user closes that one).
    static constexpr int kStartSplashMs = 3000;
    static constexpr int kAboutSplashMs = 2147483647;
    // Replaces any splash of the window by a new one over the whole content.
    void OpenSplash(int minimumMs);

    // The active document when it is a document panel, else null.
    Gemvane_FileEditorComponent* GetActivePanel() const;
    // The panel the Control and Tools menus act on: the window's current
    // panel when it is open, else the first open document when it is a
    // document panel, else null.
    Gemvane_FileEditorComponent* GetControlledPanel() const;
    // The object type the panel shows ("Voice", "Piece", "File", ...).
    static juce::String ObjectTypeName(Gemvane_FileEditorComponent* panel);

    void resized() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform(const InvocationInfo& info) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int index, const juce::String& name) override;
    void menuItemSelected(int id, int index) override;

private:
    juce::PopupMenu FileMenu();
    juce::PopupMenu EditMenu();
    juce::PopupMenu ControlMenu();
    juce::PopupMenu ToolsMenu();
    juce::PopupMenu OptionsMenu();
    juce::PopupMenu HelpMenu();
    void AddCommand(juce::PopupMenu& menu, int id);
    // Runs an editing command on the active panel; false when it has none.
    bool PerformPanelCommand(int id, Gemvane_FileEditorComponent* panel);
    // Whether the active panel offers the editing command.
    static bool PanelOffers(int id);

    Gemvane_Window& m_window;
    std::unique_ptr<Gemvane_MultiDocumentPanel> m_panel;
    int m_layoutPasses = 0;
    juce::TooltipWindow m_tooltips{nullptr, 700};
};
