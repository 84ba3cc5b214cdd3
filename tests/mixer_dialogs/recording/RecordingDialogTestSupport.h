#pragma once
// The whole mixer as the desktop program makes it, in a real JUCE component
// under Xvfb: built-in archives, the toolkit with the sound-system services,
// the mixer's services, the dialogs registered by the program's set-up, a
// relocated home and the offline audio device. The mix is emptied and a
// one-bar 440 Hz sine loop (a WAV file in the documents folder) can be put in
// the first track at 120 bpm. Helpers read WAV and AU headers and ask sox
// about a file. Message thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "mixer/app/BrevlinMixerAppAdaptor.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosHostMenuClass.h"
#include "tests/mixer_dialogs/MixerHostTest.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/juce/Kx2dComponent_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace recording_dialogs
{
// A file's bytes; empty when missing.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What a command prints (stdout); "" when it cannot run.
inline std::string RunTool(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The value after "key" up to the line's end in sox's output ("" when absent).
inline std::string ToolValue(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos) return "";
    size_t from = text.find(':', at);
    if (from == std::string::npos) return "";
    ++from;
    while (from < text.size() && text[from] == ' ') ++from;
    return text.substr(from, text.find('\n', from) - from);
}

// The host's two soft keys as the last top dialog set them: codes and labels.
struct SoftKeys
{
    int32_t left = 0;
    std::string leftLabel;
    int32_t right = 0;
    std::string rightLabel;
    static void Handler(VosContext*, void* user, const VosHostMenuKeys& k)
    {
        *static_cast<SoftKeys*>(user) = {k.firstCommand, k.firstLabel ? k.firstLabel : "", k.secondCommand,
                                         k.secondLabel ? k.secondLabel : ""};
    }
    std::string Text() const
    {
        return std::to_string(left) + "'" + leftLabel + "' " + std::to_string(right) + "'" + rightLabel + "'";
    }
};

class RecordingDialogTest : public MixerHostTest
{
protected:
    RecordingDialogTest()
    {
        SetEnvironment();
        VosAppBrevlin::SetSleepHook([](int32_t) {});
        MakeContexts([this] { sound->SetHostMenuHandler(&SoftKeys::Handler, &keys); });
        StartMixerWindow();
        if (app)
        {
            if (app->IsSplashShown()) app->EndSplash();
            app->StopPlayback(true);
            app->ClearMix();
            app->SetMixTempoAndRoot(120, app->GetMixRootName());
            app->UpdateTempoDerived();
        }
    }
    ~RecordingDialogTest() override
    {
        component.reset();  // the mixer goes with its window
        ReleaseContexts();
        VosAppBrevlin::SetSleepHook(nullptr);
    }
    void SetUp() override { ASSERT_NE(nullptr, app); }

    std::string Doc(const std::string& relative) const { return (home / "Documents") + "/" + relative; }
    std::string Recordings() const { return Doc("quenvar/brevlin/recordings"); }
    // Lets the surface handle what is queued (deferred releases take 10 ms).
    void Pump(int ms = 30)
    {
        juce::Thread::sleep(ms);
        surface->ProcessEvents();
    }
    bool Alive(KxWidget* w) { return w && surface->IsWidgetAlive(w); }
    // A button, check box or list press as the gadget reports it.
    static void Press(KxDialog* dialog, const char* name)
    {
        KxGadget* g = dialog->FindGadget(name);
        ASSERT_NE(nullptr, g) << name;
        if (g->GetKind() == KX_KIND_CHECKBOX)
        {
            auto* box = static_cast<KxGadget_Toggle*>(g);
            box->SetChecked(!box->IsChecked());
        }
        dialog->OnButton(g, 0);
    }
    static KxGadget_List* List(KxDialog* dialog, const char* name)
    {
        return static_cast<KxGadget_List*>(dialog->FindList(name));
    }
    static std::vector<std::string> Items(KxDialog* dialog, const char* name)
    {
        std::vector<std::string> items;
        if (KxGadget_List* list = List(dialog, name))
            for (int32_t i = 0; i < list->GetCount(); ++i) items.push_back(list->GetItemText(i));
        return items;
    }
    static std::string Selected(KxDialog* dialog, const char* name)
    {
        KxGadget_List* list = List(dialog, name);
        const char* text = list && list->GetSelectedIndex() >= 0 ? list->GetSelectedText() : nullptr;
        return text ? text : "";
    }
    static void Choose(KxDialog* dialog, const char* name, const char* item)
    {
        KxGadget_List* list = List(dialog, name);
        ASSERT_NE(nullptr, list) << name;
        const int32_t index = list->FindItem(item, -1, false);
        ASSERT_GE(index, 0) << item;
        list->SetSelectedIndex(index);
    }
    static bool Shown(KxDialog* dialog, const char* name)
    {
        KxWidget* w = dialog->FindGadget(name);
        return w && w->IsVisible();
    }
    // The last shown dialog of that class anywhere in the window, or null.
    template <class T>
    T* TopDialog()
    {
        return FindShown<T>(surface->GetRoot());
    }
    // How many dialogs of that class are shown in the window.
    template <class T>
    int CountShown(KxWidget* widget = nullptr)
    {
        if (!widget) widget = surface->GetRoot();
        int count = 0;
        for (KxWidget* child : widget->GetChildren())
        {
            count += CountShown<T>(child);
            if (auto* d = dynamic_cast<T*>(child))
                if (Alive(d) && d->IsVisible()) ++count;
        }
        return count;
    }
    template <class T>
    T* FindShown(KxWidget* widget)
    {
        if (!widget) return nullptr;
        const auto& children = widget->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            if (T* inner = FindShown<T>(*it)) return inner;
            if (auto* d = dynamic_cast<T*>(*it))
                if (Alive(d) && d->IsVisible()) return d;
        }
        return nullptr;
    }

    // The soft keys a dialog set (codes and labels) and what the host shows.
    std::string Keys() const
    {
        return SoftKeys{services->GetLeftCode(), services->GetLeftLabel(), services->GetRightCode(),
                        services->GetRightLabel()}.Text() +
               " shown " + keys.Text();
    }
    // Left and right codes without labels: the host shows neither key.
    static std::string Unlabelled(int32_t left, int32_t right)
    {
        return SoftKeys{left, "", right, ""}.Text() + " shown " + SoftKeys{}.Text();
    }
    // A one-bar 440 Hz sine (stereo, 44100 Hz, quarter scale) looped in track 0;
    // its name marks it as a drum loop, which the mix root never transposes.
    // Outside the paks the cell streams it; SineWavBytes into a pak's folder
    // (PutSineLoopAt) gives a cell that plays it decoded into memory.
    void PutSineLoop()
    {
        home.MakeFolder("Documents/loops");
        std::ofstream(Doc("loops/d_sine440.wav"), std::ios::binary) << SineWavBytes();
        PutLoopInFirstCell(Doc("loops/d_sine440.wav"));
    }
    // The sine's WAV file at relative (under the documents folder), the
    // first cell's content given as content.
    void PutSineLoopAt(const std::string& relative, const std::string& content)
    {
        home.MakeFolder(("Documents/" + relative.substr(0, relative.rfind('/'))).c_str());
        std::ofstream(Doc(relative), std::ios::binary) << SineWavBytes();
        PutLoopInFirstCell(content);
    }
    void PutLoopInFirstCell(const std::string& content)
    {
        BrevlinSkin* skin = app->GetMixerState().skin;
        ASSERT_NE(nullptr, skin);
        const int32_t column = skin->GetFirstTrackCellX(), row = skin->GetFirstTrackCellY();
        app->SetCellContentByName(column, row, content.c_str());
        ASSERT_EQ(0, app->GetCellInfo(column, row)->vars.loadFailed);
        app->GetMixerState().playMode[0] = 4;
        app->GetMixerState().queuedCell[0] = 0;
    }
    static std::string SineWavBytes()
    {
        const int32_t frames = 88200;
        std::vector<int16_t> pcm(size_t(frames) * 2);
        for (int32_t i = 0; i < frames; ++i)
            pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] =
                static_cast<int16_t>(std::lround(8192.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0)));
        std::string wav = "RIFF";
        auto u32 = [&wav](uint32_t v) { for (int i = 0; i < 4; ++i) wav += char(v >> (8 * i)); };
        auto u16 = [&wav](uint32_t v) { for (int i = 0; i < 2; ++i) wav += char(v >> (8 * i)); };
        u32(36 + uint32_t(pcm.size() * 2));
        wav += "WAVEfmt ";
        u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
        wav += "data";
        u32(uint32_t(pcm.size() * 2));
        wav.append(reinterpret_cast<const char*>(pcm.data()), pcm.size() * 2);
        return wav;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    SoftKeys keys;
};
}  // namespace recording_dialogs
