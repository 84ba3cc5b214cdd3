// The desktop program. A second start hands its command line to the running
// instance and ends with 0; the first runs the programs' one set-up, listens
// for such starts and runs the framework with the application object as its
// factory (what START_JUCE_APPLICATION does, with the hand-over before it).
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/GemvaneStateReport.h"
#include "editor/app/GemvaneLinks.h"
#include "editor/app/gemvaneApplication.h"
#include "platform/KxSafeFile.h"
#include "platform/KxSingleInstance.h"
#include "program/GemvaneProgramSetUp.h"

namespace
{
// The framework makes the application once it runs (the test-only state
// report, when asked for, starts with it).
juce::JUCEApplicationBase* CreateApplication()
{
    // The framework's SIGINT handler is in place now: interrupted, the program
    // quits as the framework has it, and its status says it was interrupted.
    KxInterruptedQuitEndsBySignal();
    juce::JUCEApplicationBase* application = gemvaneApplication::CreateInstance();
    GemvaneStartStateReport();
    return application;
}
}  // namespace

int main(int argc, char* argv[])
{
    // Joined as the framework joins them for the first instance: arguments
    // holding a space are quoted.
    // A relative path means this process's folder, for this instance and for
    // a running one started elsewhere.
    const std::string cwd = juce::File::getCurrentWorkingDirectory().getFullPathName().toStdString();
    std::vector<std::string> args;
    std::vector<const char*> argvAbsolute;
    for (int i = 0; i < argc; ++i) args.push_back(i == 0 ? std::string(argv[0]) : GemvaneAbsoluteArgument(argv[i], cwd));
    for (const std::string& a : args) argvAbsolute.push_back(a.c_str());
    juce::String commandLine;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg{juce::CharPointer_UTF8(args[static_cast<size_t>(i)].c_str())};
        commandLine << (arg.containsChar(' ') && !arg.isQuotedString() ? arg.quoted('"') : arg) << ' ';
    }
    KxSingleInstance instance("gemvane");
    if (instance.Claim(commandLine.trim().toStdString()) == KxSingleInstance::Role::kHandedOver) return 0;
    // What the editor reaches of the subsystems above it, as the plug-in's
    // hosted editor registers it.
    GemvaneProgramSetUp();
    // A program of its own (never the plug-in): ended by a signal, it takes its saves' temporaries with it.
    KxRemoveTemporariesOnTermination();
    gemvaneApplication::SetSingleInstance(&instance);
    juce::JUCEApplicationBase::createInstance = &CreateApplication;
    const int code = juce::JUCEApplicationBase::main(argc, argvAbsolute.data());
    gemvaneApplication::SetSingleInstance(nullptr);
    return code;
}
