#pragma once
// What the cell composer dialog needs of the mixer application and of the
// cell content dialog that opens it. The application implements the first
// (VosAppBrevlin); the content dialog, which sits above the mixer, the
// second. Tests hand recording fakes of both. Message thread.
#include <cstdint>

// The selected cell's composition values, each stored in the cell's rule
// record and passed to its playing composer at once.
class IBrevlinCellComposerHost
{
public:
    virtual ~IBrevlinCellComposerHost() = default;
    virtual void SetCellHarmonizeWithOthers(bool on) = 0;
    virtual void SetCellOthersHarmonizeWithMe(bool on) = 0;
    virtual void SetCellPitchOffset(int32_t semitones) = 0;
    // 0 no offset, 1..12 semitones above the mix root.
    virtual void SetCellRoot(int32_t root) = 0;
    // Kind 7 scale or 5 harmony, for the selected cell; index 0 switches the
    // cell's own rule off.
    virtual void SetSelectedCellRule(int32_t kind, const char* text, int32_t index) = 0;
    // The note name the cells are transposed from ("C" by default); never null.
    virtual const char* GetMixRootName() const = 0;
    // A cell dialog went away: the mixer forgets it was open.
    virtual void OnCellDialogClosed() = 0;
};

// The cell content dialog: refreshes its title when a cell dialog closes.
class IBrevlinCellContentDialog
{
public:
    virtual ~IBrevlinCellContentDialog() = default;
    virtual void UpdateCellTitle() = 0;
};
