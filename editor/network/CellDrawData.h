#pragma once
// CellDrawData: one node of the network view's graph (a voice, or a fixed
// node: MIDI, synth, effects, DLS, samples, global effects) with its
// rectangle in the view's coordinates and its button. The view owns the
// records; a record owns its button. The buttons themselves are the mixer's
// (it sits above the editor), made through the factory it registers at
// start-up. Message thread only.
#include <cstdint>

#include "base/KxString.h"

class Gemvane_File_ObjectInstance;
class KxGadget_Button;
class KxMouseEvent;
class KxSampleSynthModel;
class KxWidget;

// What a node and its button ask of the document the view shows.
class ICellDrawOwner
{
public:
    virtual ~ICellDrawOwner() = default;
    // Whether the document is playing (its voices then have runtime voices).
    virtual bool IsDocumentPlaying() = 0;
    // The synth model of the document's sound settings, or null.
    virtual KxSampleSynthModel* GetSynthModel() = 0;
};

class CellDrawData
{
public:
    enum : int32_t
    {
        kVoice = 0,  // a voice of the document
        kFixed = 1,  // MIDI, synth, effects, DLS, samples or global effects
    };

    CellDrawData() = default;
    // Releases the button (it leaves the view).
    virtual ~CellDrawData();
    CellDrawData(const CellDrawData&) = delete;
    CellDrawData& operator=(const CellDrawData&) = delete;

    // The point lies in the rectangle, edges included (compared as floats).
    bool Contains(int32_t px, int32_t py) const;
    // The same for a pointer event's position relative to the view.
    bool Contains(const KxMouseEvent* event) const;
    // Nothing when unchanged; else stores the flag and dims the button to 0.3
    // (disabled) or restores full opacity (enabled), with a repaint.
    void SetEnabled(bool enabled);
    // Takes the node's button (one reference of its own); a previous one is released.
    void SetButton(KxGadget_Button* button);
    // Without a button: stores the rectangle and has the registered factory
    // make the button on the view. With one: nothing when the rectangle is
    // unchanged, else stores it and moves and sizes the button (whole pixels,
    // truncated).
    void Place(KxWidget* view, float x, float y, float width, float height);

    int32_t kind = kVoice;
    ICellDrawOwner* owner = nullptr;                  // not owned
    Gemvane_File_ObjectInstance* instance = nullptr;  // voices only; not owned
    KxString type;        // voice type text, or "MIDI", "Synth", "Effects", "DLS", "Samples", "GlobFX"
    KxString name;        // instance name; "MIDI" for fixed nodes
    KxString targetName;  // the voice followed or repeated, else empty
    CellDrawData* link = nullptr;
    uint32_t colour = 0;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    int32_t depth = -1;
    // 1-16 for MIDI, synth and effects nodes, 0 for none; a voice's button
    // writes the channel it shows.
    int32_t channel = 0;
    uint8_t enabled = 1;
    KxGadget_Button* button = nullptr;  // owned (a reference)
};

// Makes the button of a node as a child of the view (which paints it) and
// hands it to the node; null when the node gets none. Registered by the
// mixer at start-up.
using CellButtonFactory = KxGadget_Button* (*)(KxWidget* view, CellDrawData* cell);
void SetCellButtonFactory(CellButtonFactory factory);
// Null until a factory is registered, and when it makes no button.
KxGadget_Button* CreateCellButton(KxWidget* view, CellDrawData* cell);
