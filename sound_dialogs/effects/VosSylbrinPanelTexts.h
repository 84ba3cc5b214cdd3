#pragma once
// The two texts the effects and voice-network panels exchange with their
// openers and the synthesizer, read and written without a window:
//
//   effects text:         <effects a="1"><fxm>…</fxm><fxline line="n"><fxm>…</fxm></fxline>…</effects>
//   voice-networks text:  <fxms l="n" p="count"><fxm>…</fxm></fxms>…
//
// Texts come from documents and the clipboard: tags are found without
// regard to case within the given length, every network is checked by
// building it, and a malformed text is refused whole (-999) with nothing
// changed. Any thread that may build networks (not the audio thread).
#include <cstdint>
#include <string>

class VosContext;

constexpr int32_t kVosEffectsSlotCount = 17;  // 0 the global network, n line n - 1
constexpr int32_t kVosPanelLineCount = 16;
constexpr int32_t kVosPanelTextMalformed = -999;

// True when the unit factory builds a network from the "<fxm>" text.
bool VosCheckNetworkText(const char* text, int32_t length, VosContext* context);

// Reads an effects text into the slots: 0 (the slots replaced: networks the
// factory refuses are dropped), or -999 with the slots untouched. No text, or
// one without "<effects", answers 0 and changes nothing. A text longer than
// kVosSylbrinMaxPanelTextBytes, a missing end tag or a line number outside
// 0..15 gives -999.
int32_t VosReadEffectsText(const char* text, int32_t length, VosContext* context,
                           std::string (&slots)[kVosEffectsSlotCount]);
// The effects text of the slots, always with a="1"; empty slots are left out.
std::string VosWriteEffectsText(const std::string (&slots)[kVosEffectsSlotCount]);

// Reads a voice-networks text: 0 (every line replaced; lines without an
// element get count 0 and no text), or -999 with nothing changed. No text
// answers 0 and changes nothing. An element without "l=" or "p=", with a
// line outside 0..15 or a count above kVosSylbrinMaxLineVoices, or a network
// not closed inside it, gives -999. An element with count 0 has no effect;
// a network the factory refuses sets its line's count back to 0.
int32_t VosReadVoiceNetworksText(const char* text, int32_t length, VosContext* context,
                                 int32_t (&voices)[kVosPanelLineCount], std::string (&texts)[kVosPanelLineCount]);
// One element per line with a text and a count other than 0, in line order.
std::string VosWriteVoiceNetworksText(const int32_t (&voices)[kVosPanelLineCount],
                                      const std::string (&texts)[kVosPanelLineCount]);
// The element sent for one line: with its network, or empty without one.
std::string VosVoiceNetworkLineText(int32_t line, int32_t count, const std::string& text);
