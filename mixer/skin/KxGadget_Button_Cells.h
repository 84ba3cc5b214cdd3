#pragma once
// The node buttons of the composer editor's network view: one class per node
// kind, each a skinned button that shows its node (CellDrawData, owned by the
// view) and paints the node's label over the face. The view paints them
// itself, at its own origin: each paint moves the origin by the button's
// position first. Message thread.
//
// KxGadget_Button_Cells.cpp: labels and paint. BrevlinNodeButtons.cpp: which
// class and face a node gets, and the factory the editor calls.
#include <cstdint>
#include <string>

#include "toolkit/gadgets/controls/KxGadget_Button.h"

class CellDrawData;
class Gemvane_File_ObjectInstance;

// A voice: its name above "MIDI:<channel>" (or "MIDI:?"), " Chord" for a chord voice.
class KxGadget_Button_Voice : public KxGadget_Button
{
public:
    KxGadget_Button_Voice(KxHostSurface* surface, CellDrawData* cell) : KxGadget_Button(surface), m_cell(cell) {}
    ~KxGadget_Button_Voice() override;
    void Paint(KxGraphicsContext* ctx) override;
    CellDrawData* GetCell() const { return m_cell; }
    // The lower line; works out the channel shown and stores it in the node.
    std::string MakeChannelLine();

private:
    CellDrawData* m_cell;
};

// "MIDI <channel>".
class KxGadget_Button_MIDI : public KxGadget_Button
{
public:
    KxGadget_Button_MIDI(KxHostSurface* surface, CellDrawData* cell) : KxGadget_Button(surface), m_cell(cell) {}
    ~KxGadget_Button_MIDI() override;
    void Paint(KxGraphicsContext* ctx) override;
    CellDrawData* GetCell() const { return m_cell; }
    std::string MakeLabel() const;

private:
    CellDrawData* m_cell;
};

// "Poly <n>" for an enabled node whose channel has a polyphony, else "Synth".
class KxGadget_Button_Synth : public KxGadget_Button
{
public:
    KxGadget_Button_Synth(KxHostSurface* surface, CellDrawData* cell) : KxGadget_Button(surface), m_cell(cell) {}
    ~KxGadget_Button_Synth() override;
    void Paint(KxGraphicsContext* ctx) override;
    CellDrawData* GetCell() const { return m_cell; }
    std::string MakeLabel() const;

private:
    CellDrawData* m_cell;
};

// "Effect".
class KxGadget_Button_Effects : public KxGadget_Button
{
public:
    KxGadget_Button_Effects(KxHostSurface* surface, CellDrawData* cell) : KxGadget_Button(surface), m_cell(cell) {}
    ~KxGadget_Button_Effects() override;
    void Paint(KxGraphicsContext* ctx) override;
    CellDrawData* GetCell() const { return m_cell; }

private:
    CellDrawData* m_cell;
};

// "DLS".
class KxGadget_Button_DLS : public KxGadget_Button
{
public:
    KxGadget_Button_DLS(KxHostSurface* surface, CellDrawData* cell) : KxGadget_Button(surface), m_cell(cell) {}
    ~KxGadget_Button_DLS() override;
    void Paint(KxGraphicsContext* ctx) override;
    CellDrawData* GetCell() const { return m_cell; }

private:
    CellDrawData* m_cell;
};

// "Samples".
class KxGadget_Button_Samples : public KxGadget_Button
{
public:
    KxGadget_Button_Samples(KxHostSurface* surface, CellDrawData* cell) : KxGadget_Button(surface), m_cell(cell) {}
    ~KxGadget_Button_Samples() override;
    void Paint(KxGraphicsContext* ctx) override;
    CellDrawData* GetCell() const { return m_cell; }

private:
    CellDrawData* m_cell;
};

// "Glob FX".
class KxGadget_Button_GlobFx : public KxGadget_Button
{
public:
    KxGadget_Button_GlobFx(KxHostSurface* surface, CellDrawData* cell) : KxGadget_Button(surface), m_cell(cell) {}
    ~KxGadget_Button_GlobFx() override;
    void Paint(KxGraphicsContext* ctx) override;
    CellDrawData* GetCell() const { return m_cell; }

private:
    CellDrawData* m_cell;
};

// The MIDI channel a voice node shows (1-16, 0 for none): its "MIDI Channel"
// value, or while the document plays the channel its runtime voice uses
// (read under the document's lock, the sound lock).
int32_t BrevlinVoiceNodeChannel(const CellDrawData& cell);
// "Chord Depth" above 1 or "Chord Depth Range" above 0.
bool BrevlinIsChordVoice(Gemvane_File_ObjectInstance* instance);
