// The editor's "Export as Brevlin mix" command through the mixer the program
// registers at start-up, in a real window under a virtual display: the
// clipboard receives a mix link that a mixer reads back as a one-cell mix of
// the seed pak with the document's tempo and root.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxNda.h"
#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/ContentComp.h"
#include "editor/window/GemvaneCommandIds.h"
#include "editor/window/Gemvane_Window.h"
#include "editor/window/IGemvaneMixEngine.h"
#include "mixer/app/BrevlinMixEngine.h"
#include "mixer/app/KxAppBrevlin_Engine.h"
#include "mixer/skin/BrevlinHostSkinFactory.h"
#include "mixer/skin/BrevlinSkin.h"
#include "platform/KxClipboard.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "tests/app/NoticeBoxWait.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/KxToolkitSetUp.h"

namespace mix_export_command_test
{
// Runs the message loop here on the message thread for about `ms` milliseconds, so that
// asynchronous work such as opening windows and ending modal states gets done between two steps of
// the test.
void Pump(int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// Copies the text by its reported size before the buffer goes back through KxFree. A null result
// reads as an empty string.
std::string Clipboard()
{
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    std::string out = text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string();
    KxFree(text);
    return out;
}

// The alert on screen, closed; its title ("" when none).
juce::String CloseAlert()
{
    Pump(20);
    WaitForNoticeBoxes();
    juce::String title;
    auto* manager = juce::ModalComponentManager::getInstance();
    // JUCE numbers modal components from the front, so the alert found first is the topmost one.
    // Modal components of other kinds are passed over.
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*>(manager->getModalComponent(i)))
        {
            // The title is copied first, because a dismissed box may be deleted as soon as the
            // message loop runs again.
            title = box->getName();
            box->exitModalState(0);
            break;
        }
    Pump(30);
    return title;
}
}  // namespace mix_export_command_test

TEST(MixExportCommand, TheEditorsExportGoesThroughTheRegisteredMixer)
{
    using namespace mix_export_command_test;
    // Home and environment are declared first and so destroyed last: the context and the sound
    // objects below live wholly inside the redirected folders.
    TempFolder home;
    ScopedEnv env;
    env.Set("HOME", home.Path().c_str());
    env.Set("XDG_CONFIG_HOME", nullptr);
    env.Set("XDG_DOCUMENTS_DIR", (home / "Documents").c_str());
    KxContext app("Gemvane", false);
    VosContext sound;
    sound.Init(&app);
    auto services = std::make_unique<VosToolkitServices>(&sound);
    KxNda* registration = KxToolkitSetUp(&app, services.get());
    BrevlinRegisterHostSkinFactory();
    BrevlinRegisterMixEngine();
    // A known text that is no link, so the check on the link's beginning cannot pass on something
    // left from an earlier run.
    KxSetClipboardText("nothing yet");
    {
        // The inner block destroys the window before the mixer factory is cleared and before a
        // second mixer is set up.
        Gemvane_Window window(&sound, &app, false);
        window.setBounds(0, 0, 1280, 720);
        // A document with tempo 40, no tempo range and the one root D.
        const std::string text =
            "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},"
            "{\"p\":[10,40,11,0,19,\"D\"]},{\"vKick\":[46,0,48,137,51,\"<100 B 60 1 60 1>\"]}]}";
        Gemvane_FileEditorComponent* panel =
            window.OpenPath(juce::String(home.Write("Documents/Drone.gemvane", text)));
        Pump();
        ASSERT_NE(nullptr, panel);
        // The command goes straight to the content component, without a menu, a key press or a
        // command manager.
        window.GetContentComp()->perform(juce::ApplicationCommandTarget::InvocationInfo(GemvaneCommand::kExportMix));
        Pump();
        EXPECT_EQ(juce::String("Done!"), CloseAlert());
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        Pump(30);
    }
    // The factory is state shared by the process, so it is cleared for whatever test runs next.
    SetGemvaneMixEngineFactory(nullptr);
    const std::string link = Clipboard();
    // A search that may match only at position 0 is a test of the beginning.
    ASSERT_EQ(0u, link.rfind("http://brevlin.org/?bvn", 0)) << link.substr(0, 40);

    // A mixer reads the link back.
    FakeAdaptor* adaptor = new FakeAdaptor();
    adaptor->Init(&app, (home / "Documents").c_str(), "/");
    RecordingSurface surface(640, 920);
    surface.Init(adaptor);
    auto* mixer = new KxAppBrevlin_Engine(&surface);
    ASSERT_TRUE(mixer->Init(&sound));
    // The link's own characters are passed as the mix data, with their length; 0 means that it
    // loaded.
    ASSERT_EQ(0, mixer->LoadMix("faked.brevlin", reinterpret_cast<const uint8_t*>(link.data()),
                                static_cast<int32_t>(link.size()), false));
    // From the document's "p" entry, which pairs ids with values: 10 with 40, 11 with 0, 19 with
    // "D".
    EXPECT_EQ(40, mixer->GetMixerState().tempo.GetBpm());
    EXPECT_STREQ("D", mixer->GetMixerState().rootName->GetText());
    EXPECT_STREQ("quenvar/brevlin/paks/KX_Gemvane_Seed/Drone.brevlin", mixer->GetMixPath().GetText());
    const CellVariableData& cell = mixer->GetTrackCell(0, 0)->vars;
    EXPECT_STREQ("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", cell.content.GetText());
    // The document's one voice, written "vKick", is expected in optional slot 2.
    EXPECT_TRUE(cell.optionalOn[2]);
    EXPECT_NE(nullptr, std::strstr(cell.optionalText[2].GetText(), "Kick"));
    // The mixer goes before the adaptor it reaches through the surface; the surface, a local,
    // outlives both calls.
    delete mixer;
    adaptor->Release();
    if (registration != nullptr)
        registration->Release();
}
