// The mixer in a real 640 x 920 JUCE window, for looking at its screen and
// for the GUI checks (not installed, not a user feature):
//   gemvane_mixer_window [--mix FILE|LINK] [--input-sine HZ] [--script STEPS] [--snapshot FILE.png]
//                        [--share-library PATH]
// --mix opens a mix file on disk, a path of the built-in content or a mix
// link (default: the default mix). --script runs whitespace-separated steps
// in order once the mixer is up: the window tools' steps (wait, real X input,
// waitdialog, waittext, awaitfocus, logtop, snapshot, quit:
// tools/common/WindowScript.h; the mixer's home name is "mixer") and these:
//   key:NAME (left right up down pageup pagedown home end return
//                  space escape delete backspace, or one character)
//   tap:C,R        hold:C,R,MS (a press at a grid cell's centre, released after MS)
//   tapat:X,Y      (a press at a point of the window)
//   play  stop  pan  splash  fail:C,R (the cell's content failed to load)
//   clear          the clear button (its menu, or the clear tool off)
//   fx:SLOT        the FX cell of slot SLOT (0 the mix's, N track N's) selected and
//                  its dialog opened, as a tap on it would
//   edit:K,C,R     the cell's sound-design editor K (1 effect network, 2 effects,
//                  3 composer document) opened (fails when it does not open)
//   select         the open list's selected row chosen, as the select key does
//   vis:NAME       the visualiser chosen from its menu (None, Black, Shades, Horizon,
//                  Vortex, Wave) and started
//   message:TEXT   the visualiser shows TEXT ("_" for blanks) in message mode,
//                  in order, with the word display on
//   menu:N         the main menu's command N (2 open, 3 save, 4 import, 5 export,
//                  6 web links, 10 the mixdown recording dialog)
//   share:K        the mix shared as a link (0 short message, 1 clipboard, 2 mail)
//   newmix         the new-mix dialog opened, as the main menu's "New" does
//   xcell:C,R      a real X click at a grid cell's centre
//   await:NAME     waits (within the wait bound, else fails) until the top
//                  dialog, or a shown dialog over the mixer, is of the class NAME
//                  ("mixer": no dialog over the mixer); await:!NAME until none is
//   dismiss        Escape to the top dialog over the mixer, if any (a tap on a
//                  content cell opens the cell's content dialog)
//   logcell:C,R    prints the cell's content, repeat count and bars
//   logcellat:C,R  prints "cellat C,R x=X y=Y": the cell's centre in the window
//   logmode        prints "mode N entries=E selected=S": the grid's mode and
//                  the rows of the list it shows in place of the grid
//   logrows        prints "rows selected=S NAME|NAME|...": the rows of the
//                  list shown in place of the grid, the selected one's index
//   logload:C,R    prints whether the cell's content loaded (1) or not (0)
//   logpak         prints "pak FOLDER splash=0|1": the current pak's folder
//                  name and whether its splash pictures show
//   logbuttons     prints "buttons menu=V settings=V cancel=V visualiser=V
//                  help=V": which top buttons are shown (1) or hidden (0)
//   logtop         adds the content dialog's exchange values, the chooser's
//                  folder and selected entry
//   awaitrepeat:N  waits (within the wait bound, else fails) until the content dialog's
//                  repeat value is N
//   awaitmoved     waits (within the wait bound, else fails) until the chooser's selected
//                  entry differs from the one the last logtop printed (a key's
//                  X event arrives later than the step that sent it)
//   folders:FOLDER the folder selector over FOLDER; its report is printed
//   waitvis:WHERE  the steps go on once the visualiser runs "full" window, in a
//                  "panel" or "none" runs; fails after ten seconds
//   startscreen    (first step only) keeps the start screen up; without it the
//                  tool ends the start screen before the first step
//   fetch:FILE     curl the share's index (127.0.0.1, its port) into FILE, curl's exit code into FILE.rc
//   sharelib:none  the file sharing binds no discovery library from now on
// --share-library binds the file sharing's discovery library from PATH
// instead of the stand-in the build made (or, without that file, the one
// installed beside the programs); the tool's sharing listens on loopback only.
// --input-sine makes the null and offline audio inputs capture a sine of HZ
// at half scale (the microphone recordings' checks).
//   helpline:N,TEXT  waits (within the wait bound, else fails) until row N of the open quick
//                  help is TEXT ("_" for blanks)
//   hint:TEXT      the same until the selected cell's hint is TEXT
//   name:C,R,TEXT  the cell's content reference becomes TEXT ("~" for blanks),
//                  unloaded, as a missing file's reference is kept
// These wait too (within the wait bound, else fail), so a check decides on
// what the program did, not on how fast a loaded machine did it:
//   awaitrowmoved  the selected row of the list fx opened has moved (a real click)
//   awaitmix       the running visualiser holds a block of the mix with sound
//   awaitframes:N  the visualiser painted N more frames (counted once per poll;
//                  fails only when no frame comes within the wait's bound)
//   awaitplaying   the engine plays and the mixer shows it
//   awaitcellplay:C,R  the grid shows cell C,R as playing (its track plays it)
//   awaitelapsed:MS  the mixer's play time reached MS
//   awaitrecordings:N  the top recording dialog lists N recordings
//   awaitmicrec:0|1  the microphone dialog records (1) or not (0)
//   awaitmixdown:0|1  the mixer records a live mixdown (1) or not (0); the
//                  wait's bound is two minutes, so a take can end meanwhile
//   logmixdown     prints "mixdown recording=0|1"
//   settle         the taps and keys the script posted have been handled (the
//                  mixer's queue of posted events is empty)
//   awaitsplash:0|1  the pack splash is shown (1) or not (0)
//   awaitsel:C,R   the grid's selection is on cell C,R
//   awaitpan:0|1   pan mode is on (1) or off (0)
//   awaitmode:N    the grid's mode is N (0 the grid, 1 mix list, 2 effect
//                  list, 3 tools list, 4 clear menu)
//   holdclock      the null audio device's clock stops (what plays stands
//                  still for the snapshots after it) once its render has
//                  returned; releaseclock lets it go on
// --snapshot writes a PNG of the window's component after the script and
// exits (0 when written). Audio goes to the null device unless GEMVANE_AUDIO
// says otherwise. A mix that cannot be read opens the default mix with the
// load alert over it. Exit 1 when the mixer does not start or a step is unknown.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "base/KxHostServices.h"
#include "base/KxNda.h"
#include "base/KxSystem.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/BrevlinMixerAppAdaptor.h"
#include "mixer/app/BrevlinMixerServices.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinMixLink.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer/visualiser/KxVisualiser.h"
#include "platform/KxSafeFile.h"
#include "platform/KxWave.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "platform/KxSafeFile.h"
#include "program/GemvaneProgramSetUp.h"
#include "sharing/FileSharing.h"
#include "sharing/KxBonjour_Dll.h"
#include "tests/common/FreePort.h"
#include "mixer_dialogs/chooser/Brevlin_SampleBrowse.h"
#include "toolkit/dialogs/KxDialog_FolderSelectorDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "mixer_dialogs/help/BrevlinDialogHelp.h"
#include "mixer_dialogs/recording/BrevlinMicRecordDialog.h"
#include "mixer_dialogs/recording/BrevlinMixdownRecordDialog.h"
#include "mixer_dialogs/recording/BrevlinRecordingsList.h"
#include "mixer_dialogs/hint/BrevlinHintText.h"
#include "toolkit/media/ListList.h"
#include "synth/VosSynthSetUp.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxGuiEvent.h"
#include "platform/KxQueuedWindowEvents.h"
#include "platform/KxWindowDisplay.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"
#include "tools/common/WindowScript.h"

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 920;
constexpr char kDefaultMix[] = "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin";
// A tap's press and release lie this far apart.
constexpr int kTapMs = 60;
// Longest mix file the tool reads from disk.
constexpr std::streamoff kMaxMixFileBytes = 8 << 20;

class MixerWindow : public juce::DocumentWindow
{
public:
    explicit MixerWindow(juce::Component* content)
        : DocumentWindow("Mixer", juce::Colours::black, DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(content, true);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
    }
    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    KxQueuedWindowEvents m_queuedEvents;
};

// A key name of the script as the key code the mixer reads; 0 for none.
int32_t ScriptKeyCode(const std::string& name)
{
    static const struct
    {
        const char* name;
        int32_t code;
    } named[] = {{"left", KX_KEY_LEFT},     {"right", KX_KEY_RIGHT},   {"up", KX_KEY_UP},
                 {"down", KX_KEY_DOWN},     {"return", KX_KEY_SELECT}, {"space", ' '},
                 {"escape", KX_KEY_ESCAPE}, {"delete", KX_KEY_DELETE}, {"pageup", KX_KEY_PAGEUP},
                 {"pagedown", KX_KEY_PAGEDOWN}, {"home", KX_KEY_HOME}, {"end", KX_KEY_END},
                 {"backspace", KX_KEY_BACKSPACE}};
    for (const auto& key : named)
        if (name == key.name)
            return key.code;
    return name.size() == 1 ? static_cast<unsigned char>(name[0]) : 0;
}

// Prints the folder selector's report.
class FolderReportPrinter : public IFileDialogResult
{
public:
    void OnFileDialogResult(int32_t id, const char* path) override
    {
        std::printf("folder chosen %d: %s\n", id, path ? path : "");
        std::fflush(stdout);
    }
};

class MixerWindowApp : public juce::JUCEApplication, private WindowScript
{
public:
    MixerWindowApp() : WindowScript("gemvane_mixer_window", "mixer") {}
    const juce::String getApplicationName() override { return "Mixer window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        const juce::StringArray args = getCommandLineParameterArray();
        juce::StringArray steps;
        for (int i = 0; i < args.size(); ++i)
        {
            const juce::String option = args[i];
            if (option != "--mix" && option != "--script" && option != "--snapshot" && option != "--input-sine" &&
                option != "--share-library")
                return Fail(2, "usage: gemvane_mixer_window [--mix FILE|LINK] [--input-sine HZ] [--script STEPS] "
                               "[--snapshot FILE.png] [--share-library PATH]");
            if (i + 1 >= args.size())
                return Fail(2, "an option lacks its value");
            const std::string value = args[++i].toStdString();
            if (option == "--mix") m_mix = value;
            else if (option == "--input-sine") kxwave::SetInputSignal(std::atof(value.c_str()), 0.5);
            else if (option == "--share-library") KxBonjour_Dll::SetPathForTests(value.c_str());
            else if (option == "--snapshot") m_snapshot = value;
            else steps = juce::StringArray::fromTokens(juce::String(value), " \t\n", "");
        }
        steps.removeEmptyStrings();
        if (const std::string problem = KxWindowDisplayProblem(); !problem.empty()) return Fail(1, problem);
        // The stand-in the build made, unless named otherwise; the tool lies
        // outside the installation's layout that the programs search.
        if (!args.contains("--share-library") && juce::File(GEMVANE_BUILT_KXBONJOUR).existsAsFile())
            KxBonjour_Dll::SetPathForTests(GEMVANE_BUILT_KXBONJOUR);
        if (!std::getenv("GEMVANE_AUDIO")) setenv("GEMVANE_AUDIO", "null", 1);
        // The share listens on a free port of the loopback (the program's
        // 8080 may be taken by anything); the log names it for the checks.
        MyHttpServerOptions sharing;
        sharing.listenIp = "127.0.0.1";
        sharing.port = FreeLoopbackPort();
        SetFileSharingDefaults(sharing);
        std::printf("share port %d\n", sharing.port);
        std::fflush(stdout);
        m_sharePort = sharing.port;

        // The effect and synthesizer classes: without them the engine has no output unit and plays nothing.
        VosSynthSetUp();
        // The programs' one set-up, so the mixer's commands open here what
        // they open there.
        GemvaneProgramSetUp();
        // A program of its own (never the plug-in): ended by a signal, it takes its saves' temporaries with it;
        // interrupted, it quits and its status says so.
        KxRemoveTemporariesOnTermination();
        KxInterruptedQuitEndsBySignal();
        m_context = std::make_unique<KxContext>("Brevlin", false);
        mountBuiltInSkin(m_context.get());
        mountBuiltInArchives(m_context.get());
        m_sound = std::make_unique<VosContext>();
        m_sound->Init(m_context.get());
        m_services = std::make_unique<VosToolkitServices>(m_sound.get());
        m_registration = KxToolkitSetUp(m_context.get(), m_services.get());
        m_mixerServices = std::make_unique<BrevlinMixerServices>(m_context.get());
        m_component = new Kx2dComponent_Juce(m_context.get());
        m_component->setSize(kWidth, kHeight);
        m_window = std::make_unique<MixerWindow>(m_component);
        m_application = new BrevlinMixerAppAdaptor(m_context.get(), m_sound.get());
        m_application->Init();
        m_component->Start(m_application);
        m_app = dynamic_cast<VosAppBrevlin*>(m_component->GetSurface() ? m_component->GetSurface()->GetRoot() : nullptr);
        if (!m_app)
            return Fail(1, "the mixer did not start");
        if (!OpenMix())
        {
            // A mix that cannot be read: the default mix with the load alert
            // over it, as the mixer answers a mix it cannot load.
            m_mix.clear();
            if (!OpenMix())
                return Fail(1, "the default mix did not open");
            m_app->ShowMessageAlert(BrevlinAlertTexts::kLoadFailedTitle, BrevlinAlertTexts::kLoadFailedText);
        }
        SetWindow(m_component, m_sound.get(), m_app);
        const bool startScreen = !steps.isEmpty() && steps[0] == "startscreen";
        if (!startScreen && m_app->IsSplashShown())
            m_app->EndSplash();
        StartScript(steps, startScreen ? 1 : 0, 100);
    }

    void shutdown() override
    {
        m_window.reset();  // deletes the component and with it the mixer
        if (m_application) m_application->Release();
        m_application = nullptr;
        m_mixerServices.reset();
        if (m_registration) m_registration->Release();
        m_registration = nullptr;
        m_services.reset();
        m_sound.reset();
        m_context.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    bool OpenMix()
    {
        const std::string mix = m_mix.empty() ? kDefaultMix : m_mix;
        const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(mix));
        if (!m_mix.empty() && file.existsAsFile())
        {
            // A regular file within the bound, opened without waiting (never a pipe or a device).
            std::string bytes;
            if (KxReadRegularFile(file.getFullPathName().toStdString(), static_cast<size_t>(kMaxMixFileBytes), bytes) !=
                KxSafeFile::kOk)
                return false;
            return VosAppBrevlin::OpenMixFileOrBuffer(m_app, file.getFileName().toRawUTF8(),
                                                      reinterpret_cast<const uint8_t*>(bytes.data()),
                                                      static_cast<int32_t>(bytes.size()));
        }
        if (mix.rfind("quenvar/", 0) == 0) return VosAppBrevlin::OpenMixFileOrBuffer(m_app, mix.c_str(), nullptr, 0);
        // Neither a file nor built-in content nor a link: a missing file.
        if (!IsMixLink(mix.c_str())) return false;
        return VosAppBrevlin::OpenMixFileOrBuffer(m_app, "link.brevlin", reinterpret_cast<const uint8_t*>(mix.data()),
                                                  static_cast<int32_t>(mix.size()));
    }

    // The snapshot and the end after the last step.
    void ScriptFinished() override
    {
        if (m_snapshot.empty()) return;
        const bool written = WriteSnapshot(m_snapshot);
        setApplicationReturnValue(written ? 0 : 1);
        quit();
    }

    bool VisualiserIs(const std::string& where) const
    {
        KxWidget* visualiser = m_app->GetVisualiser();
        if (where == "none") return !visualiser;
        if (!visualiser || !m_app->IsVisualiserRunning()) return false;
        return (visualiser->GetRealParent() == m_app) == (where == "full");
    }

    // One step of the mixer's own; delay: how long to wait before the next.
    bool RunToolStep(const std::string& name, const std::string& value, int* delay) override
    {
        int n[3] = {};
        if (name == "waitvis" && !value.empty()) return Poll(VisualiserIs(value), delay);
        else if (name == "key" && ScriptKeyCode(value)) m_app->PostMessage(ScriptKeyCode(value), 0);
        else if (name == "tap" && ReadNumbers(value, 2, n)) Press(n[0], n[1], kTapMs, delay);
        else if (name == "hold" && ReadNumbers(value, 3, n)) Press(n[0], n[1], n[2], delay);
        else if (name == "tapat" && ReadNumbers(value, 2, n)) PressAt(n[0], n[1], kTapMs, delay);
        else if (name == "play") m_app->StartPlayback(1, true);
        else if (name == "stop") m_app->StopPlayback(false);
        else if (name == "pan")
        {
            m_app->GetMixerState().panMode = !m_app->GetMixerState().panMode;
            m_app->UpdateButton(29);
            m_app->Repaint();
        }
        else if (name == "splash") return m_app->ShowPackSplash(false) == 0;
        else if (name == "clear") m_app->OnClearButton();
        else if (name == "fail" && ReadNumbers(value, 2, n))
        {
            mm_cellinfo* cell = m_app->GetCellInfo(n[0], n[1]);
            if (!cell) return false;
            cell->vars.loadFailed = 1;
            m_app->Repaint();
        }
        else if (name == "fx" && ReadNumbers(value, 1, n))
        {
            if (!OpenFxDialog(n[0])) return false;
            m_listRow = ListRow();
        }
        else if (name == "awaitrowmoved") return Poll(ListRow() != m_listRow, delay);
        else if (name == "edit" && ReadNumbers(value, 3, n))
        {
            // The cell's sound-design editor, as its content dialog's buttons open it.
            if (!m_app->GetCellInfo(n[1], n[2])) return false;
            m_app->GetMixerState().selX = n[1];
            m_app->GetMixerState().selY = n[2];
            return n[0] == 1 ? m_app->EditCellFxms() : n[0] == 2 ? m_app->EditCellEffects()
                             : n[0] == 3 && m_app->EditCellDocument();
        }
        else if (name == "select")
        {
            // A choice that did something closes the list.
            if (m_app->SelectInList() != 0) m_app->EndGridModeFully();
        }
        else if (name == "vis" && !value.empty())
        {
            m_app->OnVisualiserChosen(0, value.c_str());
            return m_app->IsVisualiserRunning() || value == "None";
        }
        else if (name == "message" && !value.empty())
        {
            std::string text = value;
            for (char& c : text)
                if (c == '_') c = ' ';
            BrevlinVisualSettings& visual = m_app->GetVisualSettings();
            visual.custom.Assign(text.c_str());
            visual.values[1] = 1;  // message mode
            visual.values[2] = 1;  // word display
            visual.values[4] = 0;  // in order
        }
        else if (name == "xcell" && ReadNumbers(value, 2, n))
        {
            const mm_cellinfo* cell = m_app->GetCellInfo(n[0], n[1]);
            return cell && RealClick(cell->x + cell->w / 2, cell->y + cell->h / 2, delay);
        }
        else if (name == "logcellat" && ReadNumbers(value, 2, n))
        {
            const mm_cellinfo* cell = m_app->GetCellInfo(n[0], n[1]);
            if (!cell) return false;
            std::printf("cellat %d,%d x=%d y=%d\n", n[0], n[1], cell->x + cell->w / 2, cell->y + cell->h / 2);
        }
        else if (name == "logcell" && ReadNumbers(value, 2, n))
        {
            const mm_cellinfo* cell = m_app->GetCellInfo(n[0], n[1]);
            if (!cell) return false;
            std::printf("cell %d,%d content=%s repeat=%d bars=%d\n", n[0], n[1], cell->vars.content.GetText(),
                        cell->vars.repeatBase, cell->vars.lengthBars);
        }
        else if (name == "logload" && ReadNumbers(value, 2, n))
        {
            const mm_cellinfo* cell = m_app->GetCellInfo(n[0], n[1]);
            if (!cell) return false;
            std::printf("cell %d,%d loaded=%d\n", n[0], n[1], cell->vars.cacheEntry && !cell->vars.loadFailed ? 1 : 0);
        }
        else if (name == "logpak")
            std::printf("pak %s splash=%d\n", m_app->GetCurrentPak().folderName.GetText(),
                        m_app->IsPackSplashShown() ? 1 : 0);
        else if (name == "logbuttons")
        {
            std::printf("buttons");
            const struct
            {
                const char* name;
                int32_t which;
            } buttons[] = {{"menu", VosAppBrevlin::kMenuButton},
                           {"settings", VosAppBrevlin::kVisualSettingsButton},
                           {"cancel", VosAppBrevlin::kListCancelButton},
                           {"visualiser", VosAppBrevlin::kVisualiserButton},
                           {"help", VosAppBrevlin::kHelpButton}};
            for (const auto& b : buttons)
            {
                const KxGadget_Button* button = m_app->GetTopButton(b.which);
                std::printf(" %s=%d", b.name, button && button->IsVisible() ? 1 : 0);
            }
            std::printf("\n");
        }
        else if (name == "awaitrepeat" && ReadNumbers(value, 1, n))
            return Poll(TopName() == "BrevlinContentDialog" && m_app->GetCellDialogValues().repeatBase == n[0], delay);
        else if (name == "awaitmoved") return Poll(ChooserSelection() != m_loggedSelection, delay);
        else if (name == "settle") return Poll(m_component->GetSurface() && !m_component->GetSurface()->IsMouseUpQueued() &&
                                                   m_component->GetSurface()->CountImmediateEvents() == 0, delay);
        else if (name == "awaitsplash" && ReadNumbers(value, 1, n)) return Poll(m_app->IsPackSplashShown() == (n[0] != 0), delay);
        else if (name == "awaitsel" && ReadNumbers(value, 2, n))
            return Poll(m_app->GetMixerState().selX == n[0] && m_app->GetMixerState().selY == n[1], delay);
        else if (name == "awaitpan" && ReadNumbers(value, 1, n)) return Poll(m_app->GetMixerState().panMode == (n[0] != 0), delay);
        else if (name == "awaitmode" && ReadNumbers(value, 1, n)) return Poll(m_app->GetMixerState().gridMode == n[0], delay);
        else if (name == "logmode")
        {
            const int32_t mode = m_app->GetMixerState().gridMode;
            const ListList* list = mode != 0 ? m_app->GetCurrentList() : nullptr;
            std::printf("mode %d entries=%d selected=%d\n", mode, list ? list->GetCount() : 0,
                        list ? list->GetSelectedIndex() : -1);
        }
        else if (name == "logrows")
        {
            const ListList* list = m_app->GetMixerState().gridMode != 0 ? m_app->GetCurrentList() : nullptr;
            std::string rows;
            for (int32_t i = 0; list && i < list->GetCount(); ++i)
            {
                const char* item = list->GetItem(i);
                rows += (i ? "|" : "") + std::string(item ? item : "");
            }
            std::printf("rows selected=%d %s\n", list ? list->GetSelectedIndex() : -1, rows.c_str());
        }
        else if (name == "holdclock")
        {
            kxwave::HoldNullClock(true);
            return Poll(kxwave::NullClockHeldStreams() > 0, delay);
        }
        else if (name == "releaseclock") kxwave::HoldNullClock(false);
        else if (name == "awaitmix") return Poll(MixReachesVisualiser(), delay);
        else if (name == "awaitplaying") return Poll(EnginePlays(), delay);
        else if (name == "awaitcellplay" && ReadNumbers(value, 2, n))
            return Poll(m_app->IsCellShownPlaying(n[0], n[1]), delay);
        else if (name == "awaitelapsed" && ReadNumbers(value, 1, n))
            return Poll(m_app->GetMixerState().playElapsed >= static_cast<uint32_t>(n[0]), delay);
        else if (name == "awaitrecordings" && ReadNumbers(value, 1, n)) return Poll(RecordingsListed() == n[0], delay);
        else if (name == "awaitmicrec" && ReadNumbers(value, 1, n))
        {
            auto* mic = dynamic_cast<BrevlinMicRecordDialog*>(TopDialog());
            return Poll(mic && mic->IsRecording() == (n[0] != 0), delay);
        }
        else if (name == "logmixdown") std::printf("mixdown recording=%d\n", m_app->IsMixdownRecording() ? 1 : 0);
        else if (name == "awaitmixdown" && ReadNumbers(value, 1, n))
            return Poll(m_app->IsMixdownRecording() == (n[0] != 0), delay, 120000);
        else if (name == "awaitframes" && ReadNumbers(value, 1, n)) return Poll(VisualiserPainted(n[0]), delay);
        else if (name == "dismiss")
        {
            KxWidget* top = TopDialog();
            if (top && top != m_app) top->PostMessage(KX_KEY_ESCAPE, 0);
            *delay = 50;
        }
        else if (name == "folders" && !value.empty())
            return KxDialog_FolderSelectorDialog::Show(&m_folderPrinter, 7, m_component->GetSurface(), m_app,
                                                       value.c_str()) != nullptr;
        else if (name == "await" && !value.empty())
        {
            const bool gone = value[0] == '!';
            return Poll(Awaited(gone ? value.substr(1) : value) != gone, delay);
        }
        else if (name == "helpline" && ReadNumbers(value.substr(0, value.find(',')), 1, n))
            return Poll(HelpLine(n[0]) == Blanks(value.substr(value.find(',') + 1)), delay);
        else if (name == "hint" && !value.empty()) return Poll(HintText() == Blanks(value), delay);
        else if (name == "name" && value.size() > 4 && ReadNumbers(value.substr(0, value.find(',', value.find(',') + 1)), 2, n))
        {
            mm_cellinfo* cell = m_app->GetCellInfo(n[0], n[1]);
            if (!cell) return false;
            std::string text = value.substr(value.find(',', value.find(',') + 1) + 1);
            for (char& c : text)
                if (c == '~') c = ' ';
            cell->vars.content.Assign(text.c_str());
            m_app->Repaint();
        }
        else if (name == "menu" && ReadNumbers(value, 1, n)) m_app->OnMenuCommand(n[0]);
        else if (name == "share" && ReadNumbers(value, 1, n)) m_app->ShareMixAsLink(n[0]);
        else if (name == "newmix") m_app->ShowNewMixDialog();
        else if (name == "fetch" && !value.empty()) Fetch(value);
        else if (name == "sharelib" && value == "none") KxBonjour_Dll::SetPathForTests("/nonexistent/libkxbonjour.so");
        else return false;
        return true;
    }

    // The open chooser's selected entry, or "".
    std::string ChooserSelection()
    {
        auto* chooser = dynamic_cast<Brevlin_SampleBrowse*>(TopDialog());
        const char* entry = chooser ? chooser->GetModel()->GetItem(chooser->GetList()->GetSelectedIndex()) : nullptr;
        return entry ? entry : "";
    }

    // logtop's line: the content dialog's values, the chooser's folder and entry.
    void LogTopDetails(KxWidget* top) override
    {
        if (std::string(top->GetName()) == "BrevlinContentDialog")
        {
            const BrevlinCellDialogValues& v = m_app->GetCellDialogValues();
            std::printf(" bars=%d range=%d repeat=%d repeatrange=%d", v.lengthBars, v.lengthRangeBars, v.repeatBase,
                        v.repeatRange);
        }
        else if (auto* chooser = dynamic_cast<Brevlin_SampleBrowse*>(top))
        {
            m_loggedSelection = ChooserSelection();
            std::printf(" folder=%s selected=%s", chooser->GetFolder().c_str(), m_loggedSelection.c_str());
        }
    }

    // The shown dialog of that class over the mixer, or null.
    KxWidget* ShownDialog(const std::string& name) const
    {
        for (KxWidget* child : m_app->GetChildren())
            if (child->IsDialog() && child->IsVisible() && name == child->GetName())
                return child;
        return nullptr;
    }

    // Whether the awaited state holds: the top dialog or a shown one of the
    // class ("mixer": none over the mixer).
    bool Awaited(const std::string& name)
    {
        if (name == "mixer") return TopName() == "mixer";
        return TopName() == name || ShownDialog(name) != nullptr;
    }

    // Whether the engine plays and the mixer shows it.
    bool EnginePlays()
    {
        const BrevlinMixerState& s = m_app->GetMixerState();
        const auto* server = dynamic_cast<const BrevlinSvr*>(s.server);
        return s.playing && server && server->IsPlaying();
    }

    // The selected row of the list over the grid, -1 when none is open.
    int ListRow() const
    {
        const ListList* list = m_app->GetMixerState().gridMode != 0 ? m_app->GetCurrentList() : nullptr;
        return list ? list->GetSelectedIndex() : -1;
    }

    // The rows of the top recording dialog's list (-1 when none is on top).
    int RecordingsListed()
    {
        KxWidget* top = TopDialog();
        BrevlinRecordingsList* list = nullptr;
        if (auto* mixdown = dynamic_cast<BrevlinMixdownRecordDialog*>(top)) list = mixdown->GetRecordings();
        else if (auto* mic = dynamic_cast<BrevlinMicRecordDialog*>(top)) list = mic->GetRecordings();
        return list && list->GetModel() ? list->GetModel()->GetMainCount() : -1;
    }

    // Whether the running visualiser holds a block of the mix with sound in it.
    bool MixReachesVisualiser()
    {
        if (!m_app->GetVisualiser() || !m_app->IsVisualiserRunning()) return false;
        m_app->Lock();
        const BrevlinMixerState& s = m_app->GetMixerState();
        bool heard = false;
        for (int32_t i = 0; s.mixCopy && i < s.mixCopySamples && !heard; ++i) heard = s.mixCopy[i] != 0;
        m_app->Unlock();
        return heard;
    }

    // Counts the visualiser's frames painted since the step began (one per
    // poll at most): true once count were seen.
    bool VisualiserPainted(int count)
    {
        KxVisualiser* visualiser = m_app->IsVisualiserRunning() ? m_app->GetVisualiser() : nullptr;
        const uint32_t painted = visualiser ? visualiser->GetLastPaintTime() : 0;
        if (IsFirstPoll()) m_framesSeen = 0;
        else if (painted != m_lastPaint)
        {
            ++m_framesSeen;
            PollProgressed();
        }
        m_lastPaint = painted;
        return visualiser && m_framesSeen >= count;
    }

    std::string HelpLine(int row) const
    {
        auto* help = static_cast<BrevlinDialogHelp*>(ShownDialog("BrevlinDialogHelp"));
        const char* item = help && help->GetListModel() ? help->GetListModel()->GetItem(row) : nullptr;
        return item ? item : "";
    }

    std::string HintText() const
    {
        int32_t length = 0;
        const std::string text = BrevlinChooseHintText(
            BrevlinHintInputsOf(m_app, -1, -1),
            [](void* app, int32_t number) { return static_cast<VosAppBrevlin*>(app)->GetMessageText(number); }, m_app,
            &length);
        return length > 0 ? text.substr(0, static_cast<size_t>(length)) : text;
    }

    // Selects the slot's FX cell and opens its dialog (the preset chooser when it is empty).
    bool OpenFxDialog(int slot)
    {
        BrevlinMixerState& state = m_app->GetMixerState();
        int32_t column = -1, row = -1;
        if (!state.skin || slot < 0 || slot > state.trackCount) return false;
        state.skin->GetSpecialPosition(kCellGlobalFx, &column, &row);
        if (column < 0 || row < 0 || !m_app->GetCellInfo(column, row + slot)) return false;
        state.selX = column;
        state.selY = row + slot;
        m_app->EditCellFx();
        m_app->Repaint();
        return true;
    }

    // A press at the cell's centre, released after ms.
    void Press(int column, int row, int ms, int* delay)
    {
        if (const mm_cellinfo* cell = m_app->GetCellInfo(column, row))
            PressAt(cell->x + cell->w / 2, cell->y + cell->h / 2, ms, delay);
    }

    void PressAt(int32_t x, int32_t y, int ms, int* delay)
    {
        KxHostSurface* surface = m_component->GetSurface();
        if (!surface) return;
        // Both are posted at once with the times a hand would give them: the
        // release is due ms later, so a busy machine cannot stretch or
        // shorten the press between the two.
        const uint32_t down = surface->GetTick32();
        auto post = [surface, x, y](int32_t kind, uint32_t time, uint64_t due) {
            auto* event = new KxMouseEvent();
            event->kind = kind;
            event->x = x;
            event->y = y;
            event->SetTime(time);
            event->dueTime = due;
            surface->PostEvent(event);
        };
        post(KxMouseEvent::kDown, down, 0);
        post(KxMouseEvent::kUp, down + static_cast<uint32_t>(ms), surface->GetTick() + static_cast<uint64_t>(ms));
        *delay = ms + 40;
    }

    // The share's index as a browser on this machine gets it, waited for here.
    void Fetch(const std::string& name)
    {
        const std::string file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(name))
                                     .getFullPathName().toStdString();
        std::vector<std::string> args = {"curl", "-s", "--max-time", "10", "-o", file,
                                         "http://127.0.0.1:" + std::to_string(m_sharePort) + "/"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        int code = 127;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid
            && WIFEXITED(status))
            code = WEXITSTATUS(status);
        const std::string rc = std::to_string(code) + "\n";
        KxSafeWriteFile(file + ".rc", rc.data(), rc.size());
    }

    std::unique_ptr<KxContext> m_context;
    int m_sharePort = 0;  // where the share listens
    std::unique_ptr<VosContext> m_sound;
    std::unique_ptr<VosToolkitServices> m_services;
    KxNda* m_registration = nullptr;
    std::unique_ptr<BrevlinMixerServices> m_mixerServices;
    std::unique_ptr<MixerWindow> m_window;
    Kx2dComponent_Juce* m_component = nullptr;
    BrevlinMixerAppAdaptor* m_application = nullptr;
    VosAppBrevlin* m_app = nullptr;
    std::string m_mix;
    std::string m_snapshot;
    FolderReportPrinter m_folderPrinter;
    std::string m_loggedSelection;  // the chooser entry the last logtop printed
    uint32_t m_lastPaint = 0;  // the visualiser's last paint time awaitframes saw
    int m_framesSeen = 0;      // frames awaitframes saw painted
    int m_listRow = -1;        // the list's selected row when fx opened it
};
}  // namespace

START_JUCE_APPLICATION(MixerWindowApp)
