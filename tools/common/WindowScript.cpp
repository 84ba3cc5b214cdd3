/*
 * Runs a list of text steps against a tool's window on the message thread. RunNextStep takes one
 * step after another, RunStep splits it at its first colon and acts on it, and the delay handed
 * back decides whether the next one follows at once or from a timer. Input leaves through a child
 * process, so the window sees it only after control has returned to the message loop. Waiting
 * steps end in Poll, which moves m_next back so that the same step is read again. SetWindow has to
 * come before steps that use the window.
 */
#include "tools/common/WindowScript.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/KxSafeFile.h"
#include "sound/VosContext.h"
#include "tests/common/RunQueueWait.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace
{
// How long a wait step waits, and how often it looks. The bound follows the
// program: time its threads stood ready for a busy machine's cores is added
// (a wait for its own work is not cut short by others' load), up to a
// ceiling that ends a hung run well inside the test's own timeout.
constexpr int kWaitLimitMs = 10000;
// The handoff step also passes this as its own limit, so its wait is neither shorter nor stretched
// further.
constexpr int kWaitCeilingMs = 60000;
constexpr int kWaitPollMs = 50;

// Milliseconds this process's threads have waited for a core so far.
uint64_t WaitedForCoresMs()
{
    return static_cast<uint64_t>(RunQueueWaitMs());
}
// How long the script leaves real X input to arrive before its next step.
constexpr int kInputDelayMs = 100;
}  // namespace

WindowScript::WindowScript(const char* tool, const char* homeName) : m_tool(tool), m_homeName(homeName) {}

WindowScript::~WindowScript()
{
    // The safe pointer is null once the component is gone, and then there is no listener left to
    // remove.
    if (m_pointerHeardOn) m_pointerHeardOn->removeMouseListener(&m_pointer);
}

void WindowScript::SetWindow(Kx2dComponent_Juce* component, VosContext* sound, KxWidget* home)
{
    m_component = component;
    m_sound = sound;
    m_home = home;
    // A second call may bring another component, so the listener leaves the old one before it
    // joins the new one.
    if (m_pointerHeardOn) m_pointerHeardOn->removeMouseListener(&m_pointer);
    m_pointerHeardOn = component;
    // The true asks for the events of nested child components as well.
    if (component) component->addMouseListener(&m_pointer, true);
}

void WindowScript::StartScript(const juce::StringArray& steps, int first, int delayMs)
{
    m_steps = steps;
    // Empty entries go before m_next is set, so first counts in the shortened list.
    m_steps.removeEmptyStrings();
    m_next = first;
    // The timer callback holds a bare this, so the script object has to live until it has fired.
    juce::Timer::callAfterDelay(delayMs, [this] { RunNextStep(); });
}

bool WindowScript::ReadNumbers(const std::string& text, int count, int* out)
{
    // With count 2, "12,34" gives 12, needs the comma at index 2, gives 34 and must end at index
    // 5. Text left over is a failure, and out may then already hold the first values.
    size_t at = 0;
    for (int i = 0; i < count; ++i)
    {
        char* end = nullptr;
        const long value = std::strtol(text.c_str() + at, &end, 10);
        if (end == text.c_str() + at)
            return false;
        out[i] = static_cast<int>(value);
        at = static_cast<size_t>(end - text.c_str());
        if (i + 1 < count)
        {
            if (at >= text.size() || text[at] != ',')
                return false;
            ++at;
        }
    }
    return at == text.size();
}

bool WindowScript::RunXdotool(std::vector<std::string> args)
{
    // The first argument is the program's own name by convention, so the caller passes only what
    // follows it.
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // argv points into the strings of args, which must not change from here until the spawn.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // This blocks the message thread until xdotool has ended, so the window handles the events it
    // sent only later. That is why input steps ask for a delay or poll.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string WindowScript::Blanks(std::string text)
{
    for (char& c : text)
        if (c == '_') c = ' ';
    return text;
}

void WindowScript::Fail(int code, const std::string& message)
{
    // The return value is set before quit is requested, and m_quit keeps RunNextStep from going on
    // to another step.
    std::fprintf(stderr, "%s: %s\n", m_tool.c_str(), message.c_str());
    juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue(code);
    m_quit = true;
    juce::JUCEApplicationBase::quit();
}

// Runs steps until one waits; the tool's end after the last.
void WindowScript::RunNextStep()
{
    while (m_next < m_steps.size())
    {
        // m_next moves on before the step runs; Poll relies on this when it takes one off again.
        const std::string step = m_steps[m_next++].toStdString();
        int delay = 0;
        if (!RunStep(step, &delay))
            return Fail(1, "unknown or failed step: " + step + " (on top: " + TopName() + ", focus: " + FocusName() + ")");
        std::fflush(stdout);
        // A negative delay ends the run here without a timer and without ScriptFinished.
        if (m_quit || delay < 0) return;
        if (delay > 0)
        {
            juce::Timer::callAfterDelay(delay, [this] { RunNextStep(); });
            return;
        }
    }
    ScriptFinished();
}

bool WindowScript::RunStep(const std::string& step, int* delay)
{
    const size_t colon = step.find(':');
    // Without a colon the whole step is the name. Only the first colon splits, so
    // "waittext:NAME:TEXT" keeps "NAME:TEXT" as its value.
    const std::string name = step.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    int n[2] = {};
    juce::Point<int> at;
    // The conditions test the value too: a known name with a malformed value, such as "xclick:5",
    // matches no branch and ends up in RunToolStep.
    if (name == "wait" && ReadNumbers(value, 1, n)) *delay = n[0];
    else if (name == "waitdialog" && !value.empty()) return Poll(TopName() == value, delay);
    else if (name == "waittext" && !value.empty()) return Poll(GadgetShows(value), delay);
    else if (name == "awaitfocus" && !value.empty())
    {
        // TopGadget must find the gadget shown in the top dialog, so a focused gadget of the same
        // name elsewhere does not count.
        const bool focused = TopGadget(value) && FocusName() == value;
        if (focused) std::printf("focus %s\n", value.c_str());
        return Poll(focused, delay);
    }
    else if (name == "xkey" && !value.empty())
    {
        // Keys go to the window under the pointer (no window manager).
        at = m_component->localPointToGlobal(m_component->getLocalBounds().getCentre());
        if (!RunXdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), "key", value})) return false;
        *delay = kInputDelayMs;
    }
    else if (name == "xtype" && !value.empty())
    {
        at = m_component->localPointToGlobal(m_component->getLocalBounds().getCentre());
        if (!RunXdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), "type", "--delay", "20", Blanks(value)}))
            return false;
        *delay = kInputDelayMs;
    }
    else if ((name == "xclick" || name == "xdown") && ReadNumbers(value, 2, n))
    {
        at = m_component->localPointToGlobal(juce::Point<int>(n[0], n[1]));
        if (!RunXdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), name == "xclick" ? "click" : "mousedown", "1"}))
            return false;
        *delay = kInputDelayMs;
    }
    else if (name == "xup")
    {
        if (!RunXdotool({"mouseup", "1"})) return false;
        *delay = kInputDelayMs;
    }
    else if (name == "xgadget" && !value.empty())
    {
        KxGadget* gadget = TopGadget(value);
        if (!gadget) return false;
        const KxPoint p = gadget->GetAbsolutePosition();
        // The centre is in window pixels: a gadget at x 100 that is 50 wide is clicked at x 125.
        return RealClick(p.x + gadget->GetWidth() / 2, p.y + gadget->GetHeight() / 2, delay);
    }
    else if ((name == "xgadgetdown" || name == "xgadgetmove") && GadgetPoint(value, &at))
    {
        const bool press = name == "xgadgetdown";
        // The step is read again at each poll, so the input is sent on the first look alone;
        // otherwise each poll would press again.
        if (IsFirstPoll())
        {
            std::vector<std::string> args = {"mousemove", std::to_string(at.x), std::to_string(at.y)};
            if (press) args.insert(args.end(), {"mousedown", "1"});
            if (!RunXdotool(args)) return false;
        }
        // A loaded display delivers the events late: what comes next (a
        // snapshot, a release) waits until the window has handled them.
        return Poll(m_pointer.at == at && (!press || m_pointer.down), delay);
    }
    else if (name == "loggadget" && !value.empty())
    {
        KxGadget* gadget = TopGadget(value);
        if (!gadget) return false;
        const KxPoint p = gadget->GetAbsolutePosition();
        std::printf("gadget %s x=%d y=%d w=%d h=%d\n", value.c_str(), p.x, p.y, gadget->GetWidth(),
                    gadget->GetHeight());
    }
    else if (name == "logtext" && !value.empty())
    {
        KxGadget* gadget = TopGadget(value);
        if (!gadget) return false;
        std::printf("text %s=%s\n", value.c_str(), gadget->GetText() ? gadget->GetText() : "");
        std::fflush(stdout);
    }
    else if (name == "logtop")
    {
        std::printf("top %s", TopName().c_str());
        if (KxWidget* top = TopDialog(); top && top != m_home) LogTopDetails(top);
        std::printf("\n");
    }
    else if (name == "snapshot" && !value.empty()) return WriteSnapshot(value);
    else if (name == "handoff" && !value.empty())
    {
        // A check outside reads the screen and sends its input meanwhile;
        // it may take as long as its own bounded waits.
        const juce::File done = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(value + ".done"));
        // The picture is written before the line is printed, so a reader of the line finds the
        // file in place.
        if (IsFirstPoll())
        {
            if (!WriteSnapshot(value + ".png")) return false;
            std::printf("handoff %s\n", value.c_str());
            std::fflush(stdout);
        }
        return Poll(done.existsAsFile(), delay, kWaitCeilingMs);
    }
    else if (name == "quit")
    {
        m_quit = true;
        juce::JUCEApplicationBase::quit();
    }
    else return RunToolStep(name, value, delay);
    return true;
}

bool WindowScript::Poll(bool done, int* delay, int limitMs)
{
    if (limitMs <= 0) limitMs = kWaitLimitMs;
    // The counter is 32 bits wide; the unsigned difference taken below stays right when it wraps.
    const uint32_t now = juce::Time::getMillisecondCounter();
    if (done)
    {
        m_pollStart = 0;
        return true;
    }
    if (m_pollStart == 0)
    {
        m_pollStart = now;
        m_pollWaitStart = WaitedForCoresMs();
    }
    const uint64_t starved = WaitedForCoresMs() - m_pollWaitStart;
    // With the default 10000 ms limit, 4000 ms of waiting for cores gives 14000 ms, and 55000 ms
    // is held at 60000.
    const uint64_t bound = std::min<uint64_t>(limitMs + starved, std::max(limitMs, kWaitCeilingMs));
    if (now - m_pollStart > bound)
    {
        m_pollStart = 0;
        return false;
    }
    // Undoes the increment in RunNextStep, so the same step is read again after the delay.
    --m_next;
    *delay = kWaitPollMs;
    return true;
}

void WindowScript::PollProgressed()
{
    // Does nothing when no wait is running, as a start time set here would make the next wait's
    // first look seem a later one.
    if (m_pollStart == 0) return;
    m_pollStart = juce::Time::getMillisecondCounter();
    m_pollWaitStart = WaitedForCoresMs();
}

bool WindowScript::RealClick(int32_t x, int32_t y, int* delay)
{
    const juce::Point<int> at = m_component->localPointToGlobal(juce::Point<int>(x, y));
    if (!RunXdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"})) return false;
    *delay = kInputDelayMs;
    return true;
}

bool WindowScript::WriteSnapshot(const std::string& name)
{
    m_component->Pump();
    const juce::Image image = m_component->createComponentSnapshot(m_component->getLocalBounds(), true, 1.0f);
    juce::MemoryOutputStream png;
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(name));
    // The PNG is encoded in memory first, so an encoding failure never reaches the file.
    const bool written = juce::PNGImageFormat().writeImageToStream(image, png) &&
                         KxSafeWriteFile(file.getFullPathName().toStdString(), png.getData(), png.getDataSize()) ==
                             KxSafeFile::kOk;
    if (!written) std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
    return written;
}

KxWidget* WindowScript::TopDialog() const { return m_sound ? m_sound->TopDialog() : nullptr; }

std::string WindowScript::TopName() const
{
    KxWidget* top = TopDialog();
    return !top || top == m_home ? m_homeName : std::string(top->GetName());
}

KxGadget* WindowScript::TopGadget(const std::string& name) const
{
    // The cast gives null both for no dialog and for a top widget that is not a KxDialog.
    auto* dialog = dynamic_cast<KxDialog*>(TopDialog());
    KxGadget* gadget = dialog ? dialog->FindGadget(name.c_str()) : nullptr;
    return gadget && gadget->IsVisible() ? gadget : nullptr;
}

std::string WindowScript::FocusName() const
{
    KxHostSurface* surface = m_component ? m_component->GetSurface() : nullptr;
    KxWidget* focus = surface ? surface->GetFocus() : nullptr;
    // A gadget is named by its name text, another widget by GetName.
    if (auto* gadget = dynamic_cast<KxGadget*>(focus)) return gadget->GetNameText().GetText();
    return focus ? focus->GetName() : "";
}

// "NAME:TEXT": the top dialog's gadget NAME shows TEXT ("NAME:!TEXT": some other text).
bool WindowScript::GadgetShows(const std::string& request) const
{
    // The gadget is looked up without the visibility test of TopGadget, so a hidden one can match
    // too. One without text matches neither form.
    const size_t colon = request.find(':');
    if (colon == std::string::npos) return false;
    const std::string text = Blanks(request.substr(colon + 1));
    auto* dialog = dynamic_cast<KxDialog*>(TopDialog());
    KxGadget* gadget = dialog ? dialog->FindGadget(request.substr(0, colon).c_str()) : nullptr;
    if (!text.empty() && text[0] == '!')
        return gadget && gadget->GetText() && text.substr(1) != gadget->GetText();
    return gadget && gadget->GetText() && text == gadget->GetText();
}

bool WindowScript::GadgetPoint(const std::string& value, juce::Point<int>* at) const
{
    // "ok,50,25" on a gadget at x 100 that is 80 wide gives x 140; the division drops fractions.
    const size_t comma = value.find(',');
    int percent[2] = {};
    if (comma == std::string::npos || !ReadNumbers(value.substr(comma + 1), 2, percent)) return false;
    KxGadget* gadget = TopGadget(value.substr(0, comma));
    if (!gadget) return false;
    const KxPoint p = gadget->GetAbsolutePosition();
    *at = m_component->localPointToGlobal(
        juce::Point<int>(p.x + gadget->GetWidth() * percent[0] / 100, p.y + gadget->GetHeight() * percent[1] / 100));
    return true;
}
