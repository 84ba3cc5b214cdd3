#pragma once
// The mixer's hint line: the short text for the selected grid cell (what
// pressing it does, its content's or effect's name, or the state of a
// running recording), and the drawing of one line in the hint box that
// scrolls sideways when it does not fit. The choice runs on plain inputs
// so that it needs no mixer; BrevlinHintInputsOf fills them from one.
// Message thread.
#include <cstdint>
#include <string>

#include "mixer/app/BrevlinNumberPlaces.h"

class KxFont;
class KxGraphicsContext;
class KxTextMarquee;
class VosAppBrevlin;

// What the hint depends on, first match wins in this order.
struct BrevlinHintInputs
{
    bool recording = false;        // a mixdown recording is being made
    bool savingRecording = false;  // a recording is being saved
    bool savingMix = false;
    bool captureOpen = false;      // a microphone capture is open
    bool countIn = false;          // ... and in its count-in
    int32_t countInStep = 0;       // the count-in step shown (1 ..)
    int32_t captureMs = 0;         // since the capture started (negative: clock behind)
    int64_t recordingBytes = -1;   // the recording file's size, -1 not found yet
    int32_t gridMode = 0;          // 1 mix list, 2 effect list, 3 tools list, 4 clear menu
    bool mixListDelete = false;
    int32_t kind = 0;              // the cell's kind code
    bool playing = false;
    std::string cellText;          // content path, or the FX cell's effect reference
    int32_t tool = 0;              // 1 copy, 2 random track, 3 random column, 4 trigger, 5 clear, 6 skip, 7 silent
    bool copySourceHeld = false;   // copy mode: a cell was copied (the next press pastes)
    int32_t copiedKind = 0;        // the kind of the copied cell
    bool panView = false;
    int32_t muteSolo = 0;          // the track's state: 0 audible, 1 silent, 2 muted, 3 solo
    bool trackSettings = false;    // the track has settings of its own
};

// A mixer message by number ("" when missing).
using BrevlinHintMessageFn = const char* (*)(void* context, int32_t number);

// The hint text; *length (when given) is the byte count to show, 0 for all.
std::string BrevlinChooseHintText(const BrevlinHintInputs& in, BrevlinHintMessageFn message, void* context,
                                  int32_t* length);

// The inputs for the app's cell (column, row); the selected cell with -1, -1.
BrevlinHintInputs BrevlinHintInputsOf(VosAppBrevlin* app, int32_t column, int32_t row);

// Draws the first chars characters of text in the box through the ticker:
// centred when the whole text fits, else from the box's left edge, scrolled
// by the ticker's offset and clipped to the box; then steps the ticker.
void BrevlinDrawTickerText(KxGraphicsContext* ctx, KxFont* font, uint32_t colour, const char* text, int32_t chars,
                           int32_t x, int32_t y, int32_t width, int32_t height, KxTextMarquee& ticker);

// The mixer's helpText hook: the selected cell's hint in the box, in the
// help font and the skin's "helptextc".
void BrevlinDrawHelpText(VosAppBrevlin* app, KxGraphicsContext* ctx, int32_t kind, int32_t x, int32_t y,
                         int32_t width, int32_t height);
