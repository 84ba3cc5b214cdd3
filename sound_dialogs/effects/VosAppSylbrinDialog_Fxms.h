#pragma once
// VosAppSylbrinDialog_Fxms: the voice-network panel of a playing synth
// document ("quenvar/sylbrin/fxms"). A line (MIDI channel) plays through the
// synthesizer's built-in wavetable voices (voice count 0, "Wavetable") or
// through a voice network copied once per voice. The panel holds one network
// text and one voice count per line, opens the effect-network editor on the
// current line's network, sends every change at once to the synthesizer
// through the document's stream node, and answers its opener a text of
// "<fxms" elements. Every 500 ms it shows the notes sounding on each line.
//
// The opener's record is a VosFxDialogOpenParams (text fields and onChange
// not read); its callbacks get the panel as their dialog argument. The panel
// never closes itself. User-interface (JUCE message) thread only.
#include <cstdint>
#include <string>

#include "sound_dialogs/effects/VosSylbrinLinePanel.h"

class VosAppSylbrinDialog_Fxms : public VosSylbrinLinePanel
{
public:
    static constexpr const char* kLayoutPath = "quenvar/sylbrin/fxms/gui.xml";
    // "Wavetable", then "1" to this.
    static constexpr int32_t kListedVoices = 16;
    // The count an edit of a line on the built-in voices starts with.
    static constexpr int32_t kFirstEditVoices = 4;

    explicit VosAppSylbrinDialog_Fxms(KxHostSurface* surface);
    // Closes the editor, leaves the dialog stack.
    ~VosAppSylbrinDialog_Fxms() override;
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t mode);

    const char* GetName() const override { return "VosAppSylbrinDialog_Fxms"; }
    using VosAppSylbrinDialog::GetContext;
    bool Open(KxWidget* parent, void* model, const void* openRecord) override;

    // ---- ISylbrinFxmEdit
    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm* editor, int32_t unitNumber, const char* nonDefault,
                             const char* all) override;
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm* editor, const char* text, int32_t length) override;
    // Selects the count in "polylist" and applies it.
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm* editor, int32_t count) override;

    // ---- Actions (the layout's handlers call these; tests may too)
    // Edits the current line's network (a line on the built-in voices first gets 4).
    void EditLine();
    // The selected "polylist" item becomes the current line's voice count.
    void ApplyVoiceCount();
    int32_t ReadVoiceNetworksText(const char* text, int32_t length);
    std::string WriteVoiceNetworksText() const { return VosWriteVoiceNetworksText(m_voices, m_texts); }
    void SendLine(int32_t line, int32_t count, const std::string& text);
    void SendAllLines();
    void RebuildLineList();
    void SelectLine() override;
    void TakeNetworkText() override;

    // ---- State, for openers and tests
    int32_t GetVoices(int32_t line) const { return line >= 0 && line < kVosPanelLineCount ? m_voices[line] : 0; }
    const std::string& GetLineText(int32_t line) const { return m_texts[line]; }
    int32_t GetCurrentVoices() const { return m_currentVoices; }

protected:
    int32_t ReadText(const char* text, int32_t length) override { return ReadVoiceNetworksText(text, length); }
    std::string WriteText() const override { return WriteVoiceNetworksText(); }
    void ApplyAndShow() override;
    std::string LineItem(int32_t line, bool withActivity) const override;
    int32_t EditedLine() const override { return m_line; }

private:
    struct Gadgets
    {
        KxGadget* poly = nullptr;
    };

    static const KxLayoutCallback* Handlers();
    void SetLineItem(int32_t line);

    static void OnLineList(KxGadget* list, void* panel);
    static void OnPolyList(KxGadget* list, void* panel);
    static void OnEditButton(KxGadget*, void* panel);

    Gadgets m_g;
    int32_t m_currentVoices = 0;
    int32_t m_voices[kVosPanelLineCount] = {};
    std::string m_texts[kVosPanelLineCount];
};
