#pragma once
// What the mixer and its FX slot editor know of each other. The editor
// lives in the library above the mixer (it opens the sound-design dialogs);
// the mixer owns the one open editor and hands it a host for the slots.
// Message thread.
#include <cstdint>

class KxBase;
class KxString;
class KxWidget;
class VosContext;

class IBrevlinFxSlotEditor
{
public:
    virtual ~IBrevlinFxSlotEditor() = default;
    // 0 once a dialog is open; -998 (no memory or no text), -999 (no dialog).
    virtual int32_t GetResult() const = 0;
};

// The mixer's side of the slots as the editor uses it.
class IBrevlinFxSlotHost
{
public:
    virtual ~IBrevlinFxSlotHost() = default;
    // The application widget (the dialogs' parent when the caller names none).
    virtual KxWidget* GetWidget() = 0;
    virtual VosContext* GetSoundContext() = 0;
    // The output format record: size, rate in Hz, channels.
    virtual const void* GetOutputFormat() = 0;
    // 0: the unit dialog where the network has an editable unit; 1: always
    // the network editor.
    virtual int32_t GetFxEditLevel() = 0;
    // The slot of an FX cell (0 the mix's, t + 1 track t's), else -1.
    virtual int32_t GetCellSlot(int32_t column, int32_t row) = 0;
    // False without a cell there.
    virtual bool GetCellText(int32_t column, int32_t row, KxString& text) = 0;
    // The cell's content text, then the slot's effect title.
    virtual void StoreCellText(int32_t column, int32_t row, const char* text, int32_t length) = 0;
    virtual void ClearSlotBypass(int32_t slot) = 0;
    // The slot's running effect (not owned), or null.
    virtual KxBase* GetSlotEffect(int32_t slot) = 0;
    // Takes over the effect (null: none): the engine installs it under the
    // sound lock, then the one it replaces is released.
    virtual void InstallSlotEffect(int32_t slot, KxBase* effect) = 0;
    // The editor ends: the grid back to normal. True when it was the open
    // editor and is forgotten now (the editor then deletes itself).
    virtual bool ReleaseFxSlotEditor(IBrevlinFxSlotEditor* editor) = 0;
};

// Makes an editor for the cell at (column, row), or, with explicitText, for
// that text and the live effect behind explicitHolder (both the caller's).
using BrevlinFxSlotEditorMaker = IBrevlinFxSlotEditor* (*)(IBrevlinFxSlotHost* host, KxWidget* parent,
                                                            int32_t column, int32_t row, KxBase** explicitHolder,
                                                            KxString* explicitText);

// The text from the name's last "." is ".fxm", case ignored.
bool IsFxmFileName(const char* name);
