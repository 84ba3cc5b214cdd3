#pragma once
// What the mixer knows of its FX slot editor, which lives in the library
// above the mixer (it opens the sound-design dialogs): an object the mixer
// owns while it is open, made by the maker registered at start-up. Message thread.
#include <cstdint>

class KxBase;
class KxString;
class KxWidget;
class VosAppBrevlin;

class IBrevlinFxSlotEditor
{
public:
    virtual ~IBrevlinFxSlotEditor() = default;
    // 0 once a dialog is open; -998 (no memory or no text), -999 (no dialog).
    virtual int32_t GetResult() const = 0;
};

// Makes an editor for the cell at (column, row), or, with explicitText, for
// that text and the live effect behind explicitHolder (both the caller's).
using BrevlinFxSlotEditorMaker = IBrevlinFxSlotEditor* (*)(VosAppBrevlin* app, KxWidget* parent, int32_t column,
                                                            int32_t row, KxBase** explicitHolder,
                                                            KxString* explicitText);

// The text from the name's last "." is ".fxm", case ignored.
bool IsFxmFileName(const char* name);
