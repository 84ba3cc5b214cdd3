#pragma once
// What the unit dialogs' knob tables share: finding the knob a handler was
// called for among a kind's knobs, and the position of a value at a real
// number of steps per 1.0. User-interface thread.
#include <cstdint>

#include "toolkit/dialogs/KxDialog.h"

// The index of gadget among count knobs; -1 when it is none of them.
int32_t VosFxIndexOf(KxGadget* const* knobs, int32_t count, const KxGadget* gadget);

// An 8.24 value as a real × stepsPerUnit, computed in single precision and
// truncated toward zero, kept in the integer range.
int32_t VosFxTruncatedPosition(int32_t value, float stepsPerUnit);

// Finds the knob and the value label of each of n table rows (rows with a
// `slider` and a `label` name); missing ones stay null.
template <class Row>
void VosFxFindKnobs(const KxDialog& dialog, const Row* rows, int32_t n, KxGadget** knobs, KxGadget** labels)
{
    for (int32_t i = 0; i < n; ++i)
    {
        knobs[i] = dialog.FindSlider(rows[i].slider);
        labels[i] = dialog.FindText(rows[i].label);
    }
}
