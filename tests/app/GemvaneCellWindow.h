#pragma once
// What the cell tests share: a real parameter table (with its real cells) in
// a window on the virtual display, driven by real X input from xdotool, and
// snapshots written for looking at. Message thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "editor/cells/GemvaneCellAlerts.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/document/IGemvaneDocumentModelObserver.h"
#include "editor/table/GemvaneTableComponent.h"
#include "tests/common/Sanitizers.h"

namespace gemvane_cell_window
{
inline void Pump(int ms = 40)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Runs the message loop until the condition holds (a loaded display delivers
// keys and clicks late), at most ms; true when it held.
template <typename Condition>
bool PumpUntil(Condition condition, int ms = 20000)
{
    const juce::uint32 until = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= until) return false;
        Pump(20);
    }
    return true;
}

// Runs xdotool with the arguments (no shell) while the message loop runs, so
// the window takes the events as they come; true when xdotool succeeded.
inline bool XDo(const std::vector<std::string>& args)
{
    juce::StringArray command{"xdotool"};
    for (const std::string& a : args) command.add(juce::String(juce::CharPointer_UTF8(a.c_str())));
    juce::ChildProcess process;
    const juce::uint32 started = juce::Time::getMillisecondCounter();
    if (!process.start(command, 0)) return false;
    for (int i = 0; i < 1000 && process.isRunning(); ++i) Pump(5);
    // The events may still be on their way: as long again as xdotool took
    // (a loaded machine is slow at both), at least 60 ms (250 ms in a
    // sanitizer build, which handles them several times slower), at most 500 ms.
#if GEMVANE_TEST_ASAN
    constexpr int kLeast = 250;
#else
    constexpr int kLeast = 60;
#endif
    const int took = static_cast<int>(juce::Time::getMillisecondCounter() - started);
    Pump(juce::jlimit(kLeast, 500, took));
    return process.getExitCode() == 0;
}

inline std::string Num(int v)
{
    return std::to_string(v);
}

// Real pointer actions at a point of a component (local coordinates).
inline bool MoveTo(juce::Component& c, int x, int y)
{
    const juce::Point<int> p = c.localPointToGlobal(juce::Point<int>(x, y));
    return XDo({"mousemove", Num(p.x), Num(p.y)});
}
inline bool ClickAt(juce::Component& c, int x, int y, int button = 1)
{
    return MoveTo(c, x, y) && XDo({"click", Num(button)});
}
// Presses at the first point, moves through the others, releases at the last.
inline bool DragThrough(juce::Component& c, const std::vector<juce::Point<int>>& points)
{
    if (points.empty() || !MoveTo(c, points[0].x, points[0].y) || !XDo({"mousedown", "1"})) return false;
    for (size_t i = 1; i < points.size(); ++i)
        if (!MoveTo(c, points[i].x, points[i].y)) return false;
    return XDo({"mouseup", "1"});
}
inline bool Keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> args{"key", "--delay", "20"};
    args.insert(args.end(), keys.begin(), keys.end());
    return XDo(args);
}
inline bool Type(const std::string& text)
{
    return XDo({"type", "--delay", "10", text});
}

// The shown popup menu's item of that text (found through its
// accessibility title), or null.
inline juce::Component* FindMenuItem(juce::Component& root, const juce::String& text)
{
    for (juce::Component* child : root.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text) return child;
        if (juce::Component* found = FindMenuItem(*child, text)) return found;
    }
    return nullptr;
}

inline juce::Component* FindShownMenuItem(const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* item = FindMenuItem(*desktop.getComponent(i), text))
            if (item->isShowing()) return item;
    return nullptr;
}

// Waits until no popup menu is left on screen.
inline void WaitForMenusGone()
{
    for (int i = 0; i < 100 && juce::PopupMenu::dismissAllActiveMenus(); ++i) Pump(20);
    Pump(50);
}

// Clicks the item of the popup menu on screen, once it shows (at most waitMs).
inline bool ClickMenuItem(const juce::String& text, int waitMs = 20000)
{
    // A loaded display opens the menu late: waited for by time, not by turns.
    if (!PumpUntil([&text] { return FindShownMenuItem(text) != nullptr; }, waitMs)) return false;
    Pump(300);  // menus ignore clicks for a moment after they open
    // A loaded display may bring the click while the menu still
    // ignores it: clicked again while the item shows, a few times.
    for (int click = 0; click < 3; ++click)
    {
        juce::Component* item = FindShownMenuItem(text);
        if (item == nullptr) return click > 0;
        if (!ClickAt(*item, item->getWidth() / 2, item->getHeight() / 2)) return false;
        if (PumpUntil([&text] { return FindShownMenuItem(text) == nullptr; }, 5000)) return true;
    }
    return false;
}

// A right click at the component's point, then the item of the menu it
// opens. A click while the last menu is still leaving (its modal state ends
// later) opens nothing: the menu is asked for again, a few times.
inline bool PickFromMenu(juce::Component& c, int x, int y, const juce::String& text)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        WaitForMenusGone();
        PumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 5000);
        if (!ClickAt(c, x, y, 3)) return false;
        if (ClickMenuItem(text, 8000)) return true;
    }
    return false;
}

// A snapshot of the component, also written as NAME.png into the folder of
// GEMVANE_SNAPSHOT_DIR when that is set.
inline juce::Image Snap(juce::Component& c, const char* name)
{
    const juce::Image image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    const char* dir = std::getenv("GEMVANE_SNAPSHOT_DIR");
    if (dir != nullptr && *dir != 0)
    {
        juce::File file = juce::File(dir).getChildFile(juce::String(name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        if (out.openedOk()) juce::PNGImageFormat().writeImageToStream(image, out);
    }
    return image;
}

inline int CountColour(const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb)
{
    int n = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) n += image.getPixelAt(x, y).getARGB() == argb ? 1 : 0;
    return n;
}

// The alert on screen: title, message and snapshot; closed once taken.
struct ShownAlert
{
    bool shown = false;
    juce::String title, message;
    juce::StringArray buttons;
    juce::Image snapshot;
};

inline GemvaneCellAlertWindow* FindAlert()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<GemvaneCellAlertWindow*>(manager->getModalComponent(i))) return box;
    return nullptr;
}

inline ShownAlert ReadAlert(GemvaneCellAlertWindow* box, const char* snapshotName)
{
    ShownAlert alert;
    if (box == nullptr) return alert;
    alert.shown = true;
    alert.title = box->getName();
    alert.message = box->GetMessage();
    for (juce::Component* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child)) alert.buttons.add(button->getButtonText());
    alert.snapshot = Snap(*box, snapshotName);
    return alert;
}

// Pixels of the warning sign's red.
inline int WarningPixels(const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            n += c.getRed() > 100 && c.getRed() > 2 * c.getGreen() && c.getRed() > 2 * c.getBlue() ? 1 : 0;
        }
    return n;
}

struct Observer : IGemvaneDocumentModelObserver
{
    void OnParameterChangedForAllVoices(int32_t) override {}
    void OnDocumentChanged() override { ++changes; }
    void OnStructureChanged() override { ++structures; }
    int changes = 0, structures = 0;
};

// A window on the display holding a parameter table over a new document.
class CellWindowTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 300;

    CellWindowTest() : m_model(&m_app, &m_observer)
    {
        m_table = std::make_unique<GemvaneTableComponent>(nullptr);
        m_table->SetDocumentModel(&m_model);
        m_table->SetDocument(Document());
        m_table->setBounds(0, 0, kWidth, kHeight);
        m_window.setContentNonOwned(m_table.get(), true);
        m_window.setTopLeftPosition(40, 40);
        m_window.setVisible(true);
        FocusWindow();
    }
    // Gives the window the X focus, as a window manager would on a click
    // (the virtual display has none: a closed box leaves the focus nowhere).
    void FocusWindow()
    {
        m_window.toFront(true);
        for (int i = 0; i < 50 && (m_window.getPeer() == nullptr || !m_window.getPeer()->isFocused()); ++i)
        {
            m_window.grabKeyboardFocus();
            Pump(20);
        }
        Pump(100);
    }
    ~CellWindowTest() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        Pump(30);
        m_window.clearContentComponent();
        m_table.reset();
        Pump(30);
    }

    Gemvane_File* Document() { return m_model.GetDocument(); }
    Gemvane_File_ObjectInstance* Add(int32_t type, const char* name)
    {
        // After the document's own "Default" instance, with exactly this name.
        return Document()->GetObjectOfType(type)->AddInstance(name, false, true, nullptr);
    }
    Gemvane_File_ObjectInstance* Instance(int32_t type, int n) { return Document()->GetObjectOfType(type)->GetInstance(n); }
    void Show(const char* type, const char* view)
    {
        m_table->SetObjectType(KxString(type), true);
        m_table->SetView(KxString(view));
        Pump(80);
    }
    template <typename T>
    T* Cell(int column, int row)
    {
        ComponentCell* cell = m_table->GetCell(column, row);
        return cell != nullptr ? dynamic_cast<T*>(cell->GetComponent()) : nullptr;
    }
    // Waits until the modal alert shows (at most about two seconds).
    GemvaneCellAlertWindow* WaitForAlert()
    {
        PumpUntil([] { return FindAlert() != nullptr; });
        return FindAlert();
    }

    KxContext m_app{"Gemvane", false};
    Observer m_observer;
    GemvaneDocumentModel m_model;
    juce::DocumentWindow m_window{"cells", juce::Colours::white, 0};
    std::unique_ptr<GemvaneTableComponent> m_table;
};
}  // namespace gemvane_cell_window
