/*
 * Lets a test drive a sound panel by its gadgets and check what reaches the synthesizer and the
 * opener. MakeStream opens and plays the node and puts it in the settings; OpenPanel then hands
 * those settings and the opener's callbacks to the dialog, so the stream has to be made first or
 * the panel runs without one. What the panel sends passes through RecordingStream, which logs it
 * and forwards it, so Render can also measure the effect in the sound. The gadget helpers work on
 * the current panel and need a successful OpenPanel.
 */
#pragma once
// The effects and voice-network panels in a real window over a real stream
// node: a fixture MIDI file played by the soft synthesizer over the built-in
// General MIDI bank, a node that records every keyed value it passes on, an
// opener that records its callbacks, and helpers that press, move and read
// gadgets as a user does.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "platform/KxClipboard.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/effects/VosAppSylbrinDialog_Effects.h"
#include "sound_dialogs/effects/VosAppSylbrinDialog_Fxms.h"
#include "synth/VosSynthSetUp.h"
#include "synth/documents/VosSoftSynthSink.h"
#include "tests/sound/midi/SmfBuilder.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace paneltest
{
// Networks the unit factory builds.
const std::string kAmp = "<fxm><unit t=\"amplifier\"/></fxm>";
// The same single amplifier as kAmp with a parameter text added, so a difference in level between
// the two comes from that parameter alone.
const std::string kSilentAmp = "<fxm><unit t=\"amplifier\" p=\"1024=0.;\"/></fxm>";
const std::string kTwoAmps = "<fxm><unit t=\"amplifier\"/><unit t=\"amplifier\"/></fxm>";
const std::string kOsc = "<fxm><unit t=\"tg/osc\"/></fxm>";

// Line 3 (channel index 2): bank 0, program 5, C4 and E4 held for ten seconds.
inline std::vector<uint8_t> HeldChordFile()
{
    SmfTrack track;
    // With 500000 microseconds per quarter note and 500 ticks per quarter, one tick is one
    // millisecond, so the delta of 10000 holds the chord for ten seconds. The bank controllers
    // come before the program change because a bank choice takes effect with the next program
    // change.
    track.Tempo(0, 500000)
        .Event(0, {0xB2, 0, 0})
        .Event(0, {0xB2, 32, 0})
        .Event(0, {0xC2, 5})
        .Event(0, {0xB2, 7, 127})
        .Event(0, {0x92, 60, 100})
        .Event(0, {0x92, 64, 100})
        .Event(10000, {0x82, 60, 0})
        .Event(0, {0x82, 64, 0});
    track.End();
    return MakeSmf(0, 500, {track});
}

// A keyed value as it passed: the key, the integer, and a record's line and texts.
struct Sent
{
    int32_t key = 0;
    // For most keys this is the address of the caller's record. It is kept for comparing only; the
    // fields below are copied out while the record is valid.
    intptr_t value = 0;
    int32_t line = 0;
    std::string text;
    std::string parameters;
    int32_t unit = 0;
    bool connection = false;
};

// Overrides the single entry point for keyed values, so the panel works with a real node and the
// test sees the same traffic.
class RecordingStream : public VosAppLibMidistream
{
public:
    std::vector<Sent> sent;
    intptr_t SetPlayerValue(int32_t key, intptr_t value) override
    {
        Sent s;
        s.key = key;
        s.value = value;
        // A mute value is a plain integer such as 0x80000002 and must not be followed as a
        // pointer. Every other nonzero value is read as a line record, so another key that carries
        // a plain number has to be excluded here too.
        if (key != kVosPanelKeyMute && value)
        {
            const auto* r = reinterpret_cast<const VosSoftSynthLineRecord*>(value);
            s.line = r->line;
            // Copied by its stated length, without relying on a terminator. A null text leaves the
            // string empty.
            if (r->text) s.text.assign(r->text, static_cast<size_t>(r->textLength));
            if (r->parameters) s.parameters = r->parameters;
            s.unit = r->unit;
            s.connection = r->connection != nullptr;
        }
        sent.push_back(s);
        // Forwarded after logging, so the synthesizer really changes and the caller gets the
        // node's own answer.
        return VosAppLibMidistream::SetPlayerValue(key, value);
    }
    // Returns copies in sending order. The result is a temporary, so keep a copy of an element
    // that is needed beyond the statement.
    std::vector<Sent> Keys(int32_t key) const
    {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.key == key) out.push_back(s);
        return out;
    }
};

// An opener's record of its callbacks: "ok", "cancel", "change:<text>".
struct PanelOpener
{
    std::vector<std::string> calls;
    VosAppSylbrinDialog* dialog = nullptr;
    // The callbacks are plain function pointers, so they are static and find their opener through
    // the userData pointer set in Params.
    static void OnOk(void* self, VosFxDialog* d, void*)
    {
        static_cast<PanelOpener*>(self)->calls.push_back("ok");
        static_cast<PanelOpener*>(self)->dialog = VosSylbrinPanelOf(d);
    }
    static void OnCancel(void* self, VosFxDialog*, void*) { static_cast<PanelOpener*>(self)->calls.push_back("cancel"); }
    static void OnChange(void* self, VosFxDialog*, void*, const char* text, const char*)
    {
        static_cast<PanelOpener*>(self)->calls.push_back(std::string("change:") + text);
    }
    // The panel keeps calling back to this object's address, so the opener must outlive it; the
    // fixture closes the panel before its members are destroyed.
    VosFxDialogOpenParams Params(KxWidget* parent)
    {
        VosFxDialogOpenParams p;
        p.parent = parent;
        p.userData = this;
        p.onOk = &OnOk;
        p.onCancel = &OnCancel;
        p.onChange = &OnChange;
        return p;
    }
};

class PanelTest : public sounddialogs::SoundDialogTest
{
protected:
    PanelTest()
    {
        VosSynthSetUp();
        settings.soundContext = &sound;
        settings.format = VosFxFormat{static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 0, 0, 0};
    }
    ~PanelTest() override
    {
        // The panel goes before the stream, because the effects panel sends its unmutes to the
        // node while closing. The alive check covers a panel that has already been closed.
        if (panel && surface && surface->IsWidgetAlive(panel)) CloseAndPump(panel);
        if (stream) stream->Release();
    }

    // A playing node over the fixture file; settings.streamNode points at it.
    RecordingStream* MakeStream()
    {
        // Held in a member, so the file's bytes stay in place for as long as the fixture holds the
        // node.
        midi = HeldChordFile();
        stream = new RecordingStream();
        const VosMidistreamOptions options{8, 0};
        const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, &sound, {}};
        VosMomConfig config{};
        config.size = sizeof config;
        config.context = &sound;
        config.format.size = sizeof config.format;
        config.format.sampleRate = 44100;
        config.format.channels = 2;
        const VosMomMidifileFlags flags{static_cast<int32_t>(sizeof(VosMomMidifileFlags)), 0, 0, 0, &sound};
        // The sizes follow from each other: 1024 frames of 2 channels are 2048 samples, and at 4
        // bytes each that is 8192 bytes. Render's buffer of 2048 integers has to match.
        blockFormat = VosFxFormat{static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 1024, 2048, 8192};
        if (!stream->Open(&options, &init, &blockFormat, midi.data(), static_cast<int32_t>(midi.size()), &config,
                          &flags))
        {
            stream->Release();
            // Cleared so that the destructor does not release the node a second time.
            stream = nullptr;
            return nullptr;
        }
        stream->Play(0, 0, 0);
        settings.streamNode = stream;
        return stream;
    }
    // Renders blocks as the output server does (under the sound lock); the
    // RMS of the last one, in full scale.
    double Render(int blocks)
    {
        std::vector<int32_t> block(2048, 0);
        VosFxBlockInfo info{64, nullptr, nullptr, 0, nullptr, {}};
        for (int b = 0; b < blocks; ++b)
        {
            // Each block starts from silence, so the level measured at the end belongs to the last
            // block alone.
            std::fill(block.begin(), block.end(), 0);
            // Taken anew for each block and let go between blocks.
            VosSoundLockScoped lock(&sound);
            stream->Process(block.data(), &info);
        }
        double sum = 0;
        // Full scale is 2 to the 24th, 16777216, so a sample of 8388608 counts as 0.5.
        for (int32_t v : block) sum += (v / 16777216.0) * (v / 16777216.0);
        return std::sqrt(sum / block.size());
    }

    template <class Panel>
    Panel* OpenPanel(const char* path, const char* text)
    {
        // Only the pointer is stored, so the caller's string must stay alive while the dialog is
        // being created.
        settings.text = text;
        settings.textLength = text ? static_cast<int32_t>(std::strlen(text)) : 0;
        VosFxDialogOpenParams p = opener.Params(root);
        const intptr_t r = CreateSylbrinDialog(path, root, &settings, &p);
        // The creator returns the dialog's address as an integer, and zero or less means failure.
        // The panel is remembered before its type is checked, so the destructor closes it even
        // when the cast below gives null.
        panel = r > 0 ? reinterpret_cast<VosAppSylbrinDialog*>(r) : nullptr;
        return dynamic_cast<Panel*>(panel);
    }

    KxGadget* G(const char* name) const { return panel->FindGadget(name); }
    using sounddialogs::SoundDialogTest::Press;
    void Press(const char* name)
    {
        KxGadget* g = G(name);
        ASSERT_NE(nullptr, g) << name;
        g->Press();
        // Handles the events raised by the press, so a question it opens can be read straight
        // afterwards.
        surface->ProcessEvents();
    }
    void Move(const char* list, int32_t index)
    {
        KxGadget_List* l = VosGadget::AsList(G(list));
        ASSERT_NE(nullptr, l) << list;
        l->SetSelectedIndex(index);
        // The list's move notification is sent by hand after the index is set, so the panel reacts
        // as it does to a user's move.
        l->Notify(KX_NOTIFY_LIST_MOVED);
    }
    std::string Item(const char* list, int32_t index) const
    {
        const char* t = VosGadget::GetItemText(G(list), index);
        return t ? t : "";
    }
    int32_t Selected(const char* list) const { return VosGadget::GetSelected(G(list)); }
    bool Checked(const char* name) const { return VosGadget::IsChecked(G(name)); }
    // Looks only at the panel's direct children and returns the first alert, or null when no
    // question is open.
    KxDialog_Alert* Alert() const
    {
        for (KxWidget* child : panel->GetChildren())
            if (std::strcmp(child->GetName(), "KxDialog_Alert") == 0) return static_cast<KxDialog_Alert*>(child);
        return nullptr;
    }
    std::string AlertText(const char* gadget) const
    {
        KxDialog_Alert* a = Alert();
        return a && a->FindGadget(gadget) ? a->FindGadget(gadget)->GetText() : "";
    }
    void Answer(bool ok)
    {
        KxDialog_Alert* a = Alert();
        ASSERT_NE(nullptr, a);
        a->Finish(ok);
        // Lets the answer be carried out before the test looks at the result.
        Pump();
    }
    static std::string Take(char* text)
    {
        // A null result becomes "<null>", which keeps it apart from a valid empty text. The buffer
        // is freed here, so each returned text may be passed in once only.
        std::string s = text ? text : "<null>";
        KxFree(text);
        return s;
    }

    SampleEditorSettings settings;
    PanelOpener opener;
    std::vector<uint8_t> midi;
    VosFxFormat blockFormat{};
    RecordingStream* stream = nullptr;
    VosAppSylbrinDialog* panel = nullptr;
};
}  // namespace paneltest
