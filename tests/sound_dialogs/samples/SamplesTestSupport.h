/*
 * Puts the samples panel in a window and turns what it does into data that tests can compare. The
 * fixture's constructor writes the files, makes the model and gives it to the Opener; Open then
 * hands the panel a record of callbacks with that Opener as user data. Import feeds a path to the
 * panel, which calls back into the Opener, which adds the file to the same model the tests
 * inspect. The gadget helpers go through the current panel, so Open must have succeeded before
 * they are used.
 */
#pragma once
// The samples panel in a real window: a sample model of its own, documents
// relocated to a temporary folder holding fixture DLS banks and WAV samples,
// an opener that records every applied text and import and adds files through
// the model, and helpers that press, choose and move gadgets as a user does.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/KxStr.h"
#include "sound/MruList.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/mru/KxDialog_MruDialog.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples2.h"
#include "synth/VosSynthSetUp.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "tests/synth/dls/DlsTestBank.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_FileDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace samplestest
{
inline std::string ReadFileText(const std::string& path)
{
    // Read in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
    // string, not a failure.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A mono 16-bit WAV file of `frames` frames at 22050 Hz.
inline std::string Wav(uint32_t frames)
{
    std::string d;
    // Numbers are written byte by byte, lowest first, so the result does not depend on the
    // machine's byte order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) d += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        d += static_cast<char>(v & 0xFF);
        d += static_cast<char>(v >> 8);
    };
    d += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, so 1000 frames give 2036.
    u32(36 + frames * 2);
    d += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // 22050 frames of 2 bytes each make 44100 bytes per second.
    u32(44100);
    u16(2);
    u16(16);
    d += "data";
    u32(frames * 2);
    // A ramp in steps of 300 that wraps at 16 bits: frame 219 would be 65700 and becomes 164.
    for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>((i * 300) & 0xFFFF));
    return d;
}

// A DLS bank with instruments on the given (bank, program) pairs, one
// region and one short wave each.
inline std::string Dls(const std::vector<std::pair<uint32_t, uint32_t>>& patches)
{
    TestBank b;
    for (const auto& p : patches)
    {
        TestInstrument ins;
        ins.bank = p.first;
        ins.program = p.second;
        ins.regions.push_back(TestRegion());
        b.instruments.push_back(ins);
    }
    // One wave is added for the whole bank, however many instruments it has.
    TestWave w;
    w.data = TestRamp16(64);
    b.waves.push_back(w);
    const std::vector<uint8_t> bytes = b.Build();
    return std::string(bytes.begin(), bytes.end());
}

// Plays the part of the code that opens the panel. The callbacks are static because the record
// takes plain function pointers; each gets its Opener back through self. The model must be set
// before an import arrives, since OnImportFile uses it unchecked.
struct Opener
{
    std::vector<std::string> texts;
    std::vector<int32_t> reloaded;
    std::vector<std::string> imports;
    int32_t oks = 0;
    KxSampleSynthModel* model = nullptr;

    static void OnOk(void* self, VosAppSylbrinDialog_Samples2*, void*) { ++static_cast<Opener*>(self)->oks; }
    static int32_t OnApplyText(void* self, VosAppSylbrinDialog_Samples2*, const char* text, int32_t filesReloaded)
    {
        auto* o = static_cast<Opener*>(self);
        o->texts.push_back(text ? text : "");
        o->reloaded.push_back(filesReloaded);
        return 0;
    }
    static int32_t OnImportFile(void* self, VosAppSylbrinDialog_Samples2* dialog, const char* path)
    {
        auto* o = static_cast<Opener*>(self);
        o->imports.push_back(path);
        return o->model->AddFileFromPath(path, dialog);
    }
    const std::string& Last() const
    {
        // A static string gives the reference something to point at while no text has come. A
        // reference to a recorded text holds until the next one is added.
        static const std::string none;
        return texts.empty() ? none : texts.back();
    }
};

class SamplesPanelTest : public sounddialogs::SoundDialogTest
{
protected:
    SamplesPanelTest()
    {
        VosSynthSetUp();  // the sound maps' decoder among others
        // Set before the model is made or a dialog opened, so documents paths resolve inside the
        // temporary folder.
        m_env.Set("XDG_DOCUMENTS_DIR", (m_tmp / "docs").c_str());
        m_tmp.Write("docs/banks/gm.dls", Dls({{0, 0}, {0, 5}, {0x80000000u, 0}, {121, 3}}));
        m_tmp.Write("docs/banks/other.DLS", Dls({{1 << 8, 7}}));
        m_tmp.Write("docs/banks/old.dls.bak", Dls({{0, 0}}));
        m_tmp.Write("docs/banks/nopoint", Dls({{0, 0}}));
        m_tmp.Write("docs/s/kick.wav", Wav(1000));
        m_tmp.Write("docs/s/snare.wav", Wav(500));
        m_tmp.Write("docs/s/hat.au", "not a sound");
        model = std::make_unique<KxSampleSynthModel>(context.get());
        opener.model = model.get();
        settings.soundContext = &sound;
        recent = sound.GetRecentFiles();
        // An entry left here would make the add button open the recent-files dialog instead of the
        // file dialog.
        recent->Clear();
    }
    ~SamplesPanelTest() override
    {
        // A test may already have closed the panel, so the surface is asked about the address
        // first. Closing here, before the members go, means the model and the Opener still exist
        // while the panel shuts down.
        if (panel && surface->IsWidgetAlive(panel)) CloseAndPump(panel);
    }

    VosAppSylbrinDialog_Samples2* Open(bool dls)
    {
        VosSamplesOpenParams p;
        p.parent = root;
        p.soundContext = &sound;
        p.userData = &opener;
        p.onOk = &Opener::OnOk;
        p.applyUserData = &opener;
        p.onApplyText = &Opener::OnApplyText;
        p.onImportFile = &Opener::OnImportFile;
        p.sampleModel = model.get();
        // The name alone picks the mode. A positive result is the panel's address; anything else
        // counts as refused and leaves panel null.
        const intptr_t r = CreateSylbrinDialog(dls ? "quenvar/sylbrin/samples_dls" : "quenvar/sylbrin/samples_audio",
                                               root, &settings, &p);
        panel = r > 0 ? reinterpret_cast<VosAppSylbrinDialog_Samples2*>(r) : nullptr;
        return panel;
    }
    KxGadget* G(const char* name) const { return panel->FindGadget(name); }
    using sounddialogs::SoundDialogTest::Press;  // the host's soft keys
    void Press(const char* name)
    {
        // The gadget is pressed directly, so a disabled one answers too.
        KxGadget* g = G(name);
        ASSERT_NE(nullptr, g) << name;
        g->Press();
    }
    void Choose(const char* list, int32_t index)
    {
        KxGadget_List* l = VosGadget::AsList(G(list));
        ASSERT_NE(nullptr, l) << list;
        l->SetSelectedIndex(index);
        l->Notify(KX_NOTIFY_LIST_CHOSEN);
    }
    void ChooseText(const char* list, const char* text)
    {
        const int32_t at = VosGadget::FindItem(G(list), text);
        ASSERT_GE(at, 0) << list << " has no " << text;
        Choose(list, at);
    }
    void MoveKnob(const char* name, int32_t position) { Move(G(name), position); }
    int32_t Selected(const char* list) const { return VosGadget::GetSelected(G(list)); }
    int32_t Count(const char* list) const { return VosGadget::GetCount(G(list)); }
    std::string SelectedText(const char* list) const
    {
        const char* t = VosGadget::GetSelectedText(G(list));
        return t ? t : "";
    }
    std::vector<std::string> Items(const char* list) const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < Count(list); ++i) out.push_back(VosGadget::GetItemText(G(list), i));
        return out;
    }
    std::string Text(const char* name) const
    {
        KxGadget* g = G(name);
        return g && g->GetText() ? g->GetText() : "";
    }
    // A gadget that does not exist counts as disabled.
    bool Enabled(const char* name) const { return G(name) && G(name)->IsEnabled(); }
    bool Checked(const char* name) const { return VosGadget::IsChecked(G(name)); }
    // The import a chooser reports, as the file dialog does.
    void Import(int32_t requestId, const std::string& docsRelative)
    {
        panel->OnFileDialogResult(requestId, (m_tmp / ("docs/" + docsRelative)).c_str());
    }
    KxWidget* ChildNamed(const char* name) const
    {
        for (KxWidget* child : panel->GetChildren())
            if (std::strcmp(child->GetName(), name) == 0) return child;
        return nullptr;
    }
    // The heading and message of the alert on the panel ("" when none).
    std::string AlertHeading() const
    {
        auto* alert = static_cast<KxDialog_Alert*>(ChildNamed("KxDialog_Alert"));
        return alert ? alert->FindGadget("headingtext")->GetText() : "";
    }
    std::string AlertMessage() const
    {
        auto* alert = static_cast<KxDialog_Alert*>(ChildNamed("KxDialog_Alert"));
        return alert ? alert->FindGadget("messagetext")->GetText() : "";
    }
    void DismissAlerts()
    {
        while (auto* alert = static_cast<KxDialog_Alert*>(ChildNamed("KxDialog_Alert"))) alert->Finish(true);
        Pump();
    }
    KxSampleModel& Samples() { return model->GetSampleModel(); }

    std::unique_ptr<KxSampleSynthModel> model;
    Opener opener;
    SampleEditorSettings settings;
    MruList* recent = nullptr;
    VosAppSylbrinDialog_Samples2* panel = nullptr;
};
}  // namespace samplestest
