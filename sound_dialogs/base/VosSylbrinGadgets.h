#pragma once
// Thin forwarders through which the sound-design dialogs reach their gadgets.
// Every one takes the gadget as found by name (KxDialog::Find*), so it may be
// null or of another kind: such a gadget is skipped and the call answers as
// its comment says. Lists are repainted after adding, deleting or clearing.
// User-interface (JUCE message) thread only.
#include <cstdint>

#include "toolkit/gadgets/display/KxGadget_List.h"

class KxGadget;
class KxGraphicsContext;

namespace VosGadget
{
// A text, text area or edit gadget's text; false when skipped.
bool SetText(KxGadget* gadget, const char* text);
// A check box's tick (ticked exactly when on); reads false when skipped.
void SetChecked(KxGadget* checkbox, bool on);
bool IsChecked(KxGadget* checkbox);

// Lists. AddItemAt puts the item after item index - 1, so index 0, like an
// index past the last item, adds it at the end. Index answers are -1 and
// texts null when skipped.
int32_t AddItem(KxGadget* list, const char* text);
int32_t AddItemAt(KxGadget* list, const char* text, int32_t index);
int32_t DeleteItem(KxGadget* list, int32_t index);
void Clear(KxGadget* list);
int32_t Select(KxGadget* list, int32_t index);
int32_t GetSelected(KxGadget* list);
const char* GetSelectedText(KxGadget* list);
const char* GetItemText(KxGadget* list, int32_t index);
// The first item equal to the text (length < 0) or starting with its first
// `length` characters; -1 when none.
int32_t FindItem(KxGadget* list, const char* text, int32_t length = -1);
int32_t GetCount(KxGadget* list);
void Sort(KxGadget* list, KxGadget_List::CompareFn compare, void* context);
void SetDisplayCallback(KxGadget* list, KxGadget_List::DisplayTextFn function, void* context);

// Sliders and knobs: range as SliderSetPositionRange, position without a
// report, position (0 when skipped).
bool SetRange(KxGadget* slider, int32_t first, int32_t last);
void SetPosition(KxGadget* slider, int32_t position);
int32_t GetPosition(KxGadget* slider);

// A rectangle outline of thickness 1.
void DrawRect(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);

// The typed forms (null when skipped).
KxGadget_List* AsList(KxGadget* gadget);
}  // namespace VosGadget
