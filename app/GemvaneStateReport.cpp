/*
 * Turns what the program has on screen into lines of text and keeps a file in step with it. A
 * timer object asks for the whole description at each tick and compares it with the text last
 * written. The description goes from the desktop's windows down through their child components
 * and, where a component hosts the toolkit, on through the widget tree; the focus comes last. The
 * lines are gathered in one string array, so their order is the order of the walk. A host's
 * widgets are touched only between LockTree and UnlockTree.
 */
#include "app/GemvaneStateReport.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>

#include "editor/window/Gemvane_Window.h"
#include "platform/KxSafeFile.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace
{
// Each of the four characters becomes one blank, so a text can neither add a field nor break its
// line. Blanks at the end are dropped, those at the start stay.
juce::String Clean(const juce::String& text) { return text.replaceCharacters("|\r\n\t", "    ").trimEnd(); }

juce::String Box(juce::Rectangle<int> r)
{
    return juce::String(r.getX()) + "," + juce::String(r.getY()) + "," + juce::String(r.getWidth()) + "," +
           juce::String(r.getHeight());
}

const char* RoleName(juce::AccessibilityRole role)
{
    using R = juce::AccessibilityRole;
    switch (role)
    {
        case R::button: return "button";
        case R::toggleButton: return "toggle";
        case R::radioButton: return "radio";
        case R::comboBox: return "combo";
        case R::slider: return "slider";
        case R::label: return "label";
        case R::staticText: return "statictext";
        case R::editableText: return "editor";
        case R::menuItem: return "menuitem";
        case R::menuBar: return "menubar";
        case R::popupMenu: return "popupmenu";
        case R::listItem: return "listitem";
        case R::cell: return "cell";
        case R::row: return "row";
        case R::column: return "column";
        case R::tableHeader: return "tableheader";
        case R::hyperlink: return "link";
        default: return "other";
    }
}

// The toolkit's widgets under a host component, at their screen places.
void DescribeWidgets(KxWidget* widget, juce::Point<int> origin, juce::StringArray& lines)
{
    // A hidden widget ends the walk here, so its children are left out too, whatever their own
    // state.
    if (widget == nullptr || !widget->IsVisible()) return;
    const KxPoint at = widget->GetAbsolutePosition();
    // The origin is the host's screen position and goes down unchanged, since a widget's position
    // is already absolute: an origin of 100,50 and a widget at 10,20 give 110,70.
    const juce::Rectangle<int> box(origin.x + at.x, origin.y + at.y, widget->GetWidth(), widget->GetHeight());
    const juce::String name = Clean(juce::String::fromUTF8(widget->GetNameText().GetText()));
    // A list is told by its rows alone and gets no widget line of its own.
    if (auto* list = dynamic_cast<KxGadget_List*>(widget))
    {
        for (int32_t i = 0; i < list->GetCount(); ++i)
        {
            const int32_t top = list->GetItemTop(i), height = list->GetItemHeight(i);
            // Rows wholly above or below the list are left out; a row partly in view counts, and
            // its box is not clipped. In a list 100 high with rows of 20, a top of -20 or 100 is
            // skipped, while -19 and 99 are reported.
            if (height <= 0 || top + height <= 0 || top >= list->GetHeight()) continue;
            lines.add("row|" + name + "|" + juce::String(i) + "|" + Clean(juce::String::fromUTF8(list->GetItemText(i))) +
                      "|" + (i == list->GetSelectedIndex() ? "1" : "0") + "|" +
                      Box({box.getX(), box.getY() + top, box.getWidth(), height}));
        }
    }
    else if (const char* text = widget->GetText(); name.isNotEmpty() || (text != nullptr && *text != 0))
        lines.add("widget|" + name + "|" + Clean(juce::String::fromUTF8(text != nullptr ? text : "")) + "|" + Box(box));
    for (KxWidget* child : widget->GetChildren()) DescribeWidgets(child, origin, lines);
}

void DescribeComponent(juce::Component& component, juce::StringArray& lines)
{
    if (!component.isShowing()) return;
    if (auto* host = dynamic_cast<Kx2dComponent_Juce*>(&component))
    {
        KxHostSurface_Juce* surface = host->GetSurface();
        if (surface != nullptr)
        {
            // The lock is held over the whole walk, as it follows raw widget pointers. A missing
            // root is handled by DescribeWidgets, so the unlock is still reached.
            surface->LockTree();
            DescribeWidgets(surface->GetRoot(), host->getScreenPosition(), lines);
            surface->UnlockTree();
        }
    }
    if (auto* header = dynamic_cast<juce::TableHeaderComponent*>(&component))
        for (int i = 0; i < header->getNumColumns(true); ++i)
        {
            // The index counts visible columns only, here as in the look-up of the name below, so
            // name and place belong to the same column. The position is relative to the header,
            // hence the shift to the screen.
            const juce::Rectangle<int> place = header->getColumnPosition(i) + header->getScreenPosition();
            lines.add("column|" + Clean(header->getColumnName(header->getColumnIdOfIndex(i, true))) + "|" + Box(place));
        }
    // A box is reported once it takes the keys: a notice box shows a moment
    // before it does (see editor/window/GemvaneNoticeBox.h).
    if (auto* alert = dynamic_cast<juce::AlertWindow*>(&component); alert != nullptr && alert->isCurrentlyModal(false))
        lines.add("alert|" + Clean(alert->getName()) + "|" + Clean(alert->getDescription()));
    if (auto* group = dynamic_cast<juce::GroupComponent*>(&component))
        lines.add("ui|group|" + Clean(group->getText()) + "||" + Box(component.getScreenBounds()));
    else if (auto* handler = component.getAccessibilityHandler())
    {
        const juce::String title = Clean(handler->getTitle());
        // A control's value, or an editor's whole text.
        juce::String value;
        // The value interface goes first; the text is asked for only when a control has none.
        if (auto* values = handler->getValueInterface()) value = Clean(values->getCurrentValueAsString());
        else if (auto* text = handler->getTextInterface())
            value = Clean(text->getText({0, text->getTotalNumCharacters()}));
        if (handler->getRole() != juce::AccessibilityRole::ignored && (title.isNotEmpty() || value.isNotEmpty()))
            lines.add("ui|" + juce::String(RoleName(handler->getRole())) + "|" + title + "|" + value + "|" +
                      Box(component.getScreenBounds()));
    }
    for (juce::Component* child : component.getChildren()) DescribeComponent(*child, lines);
}

// DeletedAtShutdown enters each object in the framework's own list on construction, which is why
// GemvaneStartStateReport can drop the pointer.
class StateReport : public juce::Timer, private juce::DeletedAtShutdown
{
public:
    explicit StateReport(std::string path) : m_path(std::move(path)) { startTimer(100); }
    ~StateReport() override { stopTimer(); }

    void timerCallback() override
    {
        const juce::String text = GemvaneDescribeScreen();
        if (text == m_written)
        {
            // Looked at and unchanged: the file's time says when (a check
            // knows the thread was free then, every queued key handled).
            ::utimensat(AT_FDCWD, m_path.c_str(), nullptr, 0);
            return;
        }
        const std::string bytes = text.toStdString();
        // The text is remembered only after a good write, so a failed one is tried again at the
        // next tick.
        if (KxSafeWriteFile(m_path, bytes.data(), bytes.size()) == KxSafeFile::kOk) m_written = text;
    }

private:
    std::string m_path;
    // A description ends with a line break and so never equals this start value: the first tick
    // tries to write the file.
    juce::String m_written{"-"};
};

// The component with the keyboard focus; inside a toolkit host, the widget
// that is the host's focus.
void DescribeFocus(juce::StringArray& lines)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr) return;
    // Starts as the component's name, gives way to role and title when there is a handler, and to
    // the widget's name when a toolkit host has a focused widget.
    juce::String what = focused->getName();
    if (auto* handler = focused->getAccessibilityHandler())
        what = juce::String(RoleName(handler->getRole())) + " " + handler->getTitle();
    if (auto* host = dynamic_cast<Kx2dComponent_Juce*>(focused))
        if (KxHostSurface_Juce* surface = host->GetSurface())
        {
            surface->LockTree();
            if (KxWidget* widget = surface->GetFocus())
                what = "widget " + juce::String::fromUTF8(widget->GetNameText().GetText());
            surface->UnlockTree();
        }
    lines.add("focus|" + Clean(what) + "|" + Box(focused->getScreenBounds()));
}
}  // namespace

juce::String GemvaneDescribeScreen()
{
    juce::StringArray lines;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        juce::Component* window = desktop.getComponent(i);
        if (window == nullptr || !window->isShowing()) continue;
        lines.add("window|" + Clean(window->getName()) + "|" + Box(window->getScreenBounds()));
        // A start splash still to come, or one up: it takes the next click.
        if (auto* main = dynamic_cast<Gemvane_Window*>(window))
            if (!main->IsSplashShown() || main->GetSplash() != nullptr)
                lines.add("splash|" + Box(window->getScreenBounds()));
        DescribeComponent(*window, lines);
    }
    DescribeFocus(lines);
    return lines.joinIntoString("\n") + "\n";
}

void GemvaneStartStateReport()
{
    const char* path = std::getenv("GEMVANE_STATE_REPORT");
    if (path == nullptr || *path == 0) return;
    new StateReport(path);
}
