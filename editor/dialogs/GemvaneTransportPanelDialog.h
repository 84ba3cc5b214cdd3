#pragma once
// The transport strip across the top of a document panel, built from its
// layout: play and stop buttons sharing one place, the tempo, elapsed time,
// percent and recording labels, the MIDI output and input lists and the
// Sylbrin, Play This File, Sync and Listen check boxes. It reports every user
// action to its observer and only swaps play and stop and formats its labels
// itself. Hosted by KxWidgetJuceComponentAdaptor_GemvaneTransportDialog.
// Message thread.
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/dialogs/KxDialog.h"

class IGemvaneTransportPanelDialog_Observer;
class KxGadget_List;
class KxStringArray;

class GemvaneTransportPanelDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gemvane/transportpaneldialog/gui.xml";
    static constexpr int32_t kDesignWidth = 800;
    static constexpr int32_t kDesignHeight = 96;

    GemvaneTransportPanelDialog(KxHostSurface* surface, KxWidget* parent);

    // Creates the dialog on parent's surface, builds it and opens it on
    // parent; null (the dialog released) when the layout cannot be built.
    static GemvaneTransportPanelDialog* Create(KxWidget* parent);
    // The layout, the gadgets by name and kind, the label captions; the stop
    // button hidden. False when the layout cannot be built.
    bool Build();

    const char* GetName() const override { return "GemvaneTransportPanelDialog"; }
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code) override;
    // Escape is consumed and does nothing; other keys go to the dialog.
    bool OnKey(KxKeyEvent* event) override;

    // Caption, a blank and the number ("%s %d").
    void SetTempo(int32_t tempo);
    void SetPercent(int32_t percent);
    // Caption, a blank and the text ("%s %s").
    void SetTimeText(const char* text);
    void SetRecordingText(const char* text);
    // Clears the output list, appends the entries in order and selects the first.
    void FillMidiOutputs(KxStringArray& entries);

    void SetObserver(IGemvaneTransportPanelDialog_Observer* newObserver) { observer = newObserver; }
    KxGadget_List* GetMidiOutputList() const { return midiOutputList; }
    KxGadget_List* GetMidiInputList() const { return midiInputList; }
    KxGadget* GetPlayButton() const { return playButton; }
    KxGadget* GetStopButton() const { return stopButton; }
    KxGadget* GetPlayThisFileCheckbox() const { return playThisFileCheckbox; }
    KxGadget* GetSylbrinCheckbox() const { return sylbrinCheckbox; }
    KxGadget* GetSyncCheckbox() const { return syncCheckbox; }
    KxGadget* GetListenCheckbox() const { return listenCheckbox; }
    KxGadget* GetTempoLabel() const { return tempoLabel; }
    KxGadget* GetTimeLabel() const { return timeLabel; }
    KxGadget* GetPercentLabel() const { return percentLabel; }
    KxGadget* GetRecordingLabel() const { return recordingLabel; }

    void OnGadgetGone(KxWidget* gadget) override;

private:
    void SetLabel(KxGadget* label, const KxString& caption, const char* value);

    KxWidget* parentWidget;
    KxGadget* playButton = nullptr;
    KxGadget* stopButton = nullptr;
    KxGadget* recordingLabel = nullptr;
    KxGadget* tempoLabel = nullptr;
    KxGadget* timeLabel = nullptr;
    KxGadget* percentLabel = nullptr;
    KxGadget_List* midiOutputList = nullptr;
    KxGadget_List* midiInputList = nullptr;
    KxGadget* playThisFileCheckbox = nullptr;
    KxGadget* sylbrinCheckbox = nullptr;
    KxGadget* syncCheckbox = nullptr;
    KxGadget* listenCheckbox = nullptr;
    IGemvaneTransportPanelDialog_Observer* observer = nullptr;
    KxString recordingCaption;
    KxString tempoCaption;
    KxString timeCaption;
    KxString percentCaption;
};
