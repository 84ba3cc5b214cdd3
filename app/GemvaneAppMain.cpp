// The desktop program. A second start hands its command line to the running
// instance and ends with 0; the first registers what the editor reaches of
// the mixer and the sound dialogs, listens for such starts and runs the
// framework with the application object as its factory (what
// START_JUCE_APPLICATION does, with the hand-over before it).
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/app/gemvaneApplication.h"
#include "mixer/app/BrevlinMixEngine.h"
#include "mixer/skin/BrevlinHostSkinFactory.h"
#include "mixer/skin/BrevlinNodeButtons.h"
#include "platform/KxSingleInstance.h"
#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"
#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"

int main(int argc, char* argv[])
{
    // Joined as the framework joins them for the first instance: arguments
    // holding a space are quoted.
    juce::String commandLine;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg{juce::CharPointer_UTF8(argv[i])};
        commandLine << (arg.containsChar(' ') && !arg.isQuotedString() ? arg.quoted('"') : arg) << ' ';
    }
    KxSingleInstance instance("gemvane");
    if (instance.Claim(commandLine.trim().toStdString()) == KxSingleInstance::Role::kHandedOver) return 0;
    // What the editor reaches of the subsystems above it: the network view's
    // node buttons, the skin of the panels' hosted trees and the mix export
    // (mixer), and the sound editors a network node opens (sound dialogs).
    BrevlinRegisterNodeButtons();
    BrevlinRegisterHostSkinFactory();
    BrevlinRegisterMixEngine();
    VosSoundDialogsSetUp();
    BrevlinMixerDialogsSetUp();
    gemvaneApplication::SetSingleInstance(&instance);
    juce::JUCEApplicationBase::createInstance = &gemvaneApplication::CreateInstance;
    const int code = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    gemvaneApplication::SetSingleInstance(nullptr);
    return code;
}
