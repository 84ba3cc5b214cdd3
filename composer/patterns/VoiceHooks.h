#pragma once
// The one header between a voice and its sub-patterns and user controllers, both ways:
// what the voice uses of them (defined in composer/patterns) and what a controller reads
// of its voice (defined with the voice in composer/runtime). Composer thread, under the
// document lock.
#include <cstdint>

class KxMidiEventList;
class MicroController;
class NPattern;
class SubPatternNode;
class Voice;

// ---- sub-patterns
// A new pattern parsed from a "Patterns" text (kept even when the text is invalid);
// null when none can be made.
NPattern* ZnVoicePatternCreate(const char* text);
void ZnVoicePatternDelete(NPattern* pattern);
// Chooses the next sub-pattern; its mode (1 R, 2 B, 3 F), 0 when there is none.
int ZnVoicePatternSelectNext(NPattern* pattern);
// Next node of the current sub-pattern; null when it is used up.
SubPatternNode* ZnVoicePatternNextNode(NPattern* pattern);
int ZnVoicePatternCurrentMode(NPattern* pattern);
int ZnVoicePatternBaseNote(NPattern* pattern); // 60 when no sub-pattern is current
bool ZnVoicePatternHasTakenNode(NPattern* pattern);
// Writes a mutated note back into the node.
void ZnVoicePatternReplaceNode(NPattern* pattern, SubPatternNode* node, int pitch, int64_t duration,
                               bool sounding, int degree);
bool ZnVoicePatternNodeIsSounding(const SubPatternNode* node);
int ZnVoicePatternNodeFirstNumber(const SubPatternNode* node);  // duration
int ZnVoicePatternNodeSecondNumber(const SubPatternNode* node); // degree or offset
int ZnVoicePatternNodeScaleVelocity(SubPatternNode* node, int velocity);

// ---- user controllers
enum ZnMicroControllerField : int32_t
{
    kZnMicroCommand = 0,  // controller number
    kZnMicroMode,         // -1 off, 0..4
    kZnMicroMinimum,
    kZnMicroRange,
    kZnMicroChange,
    kZnMicroChangeRange,
    kZnMicroUpdate,
    kZnMicroUpdateRange,
    kZnMicroWholeSeconds, // 1 whole seconds, 0 milliseconds
    kZnMicroPhaseShift,
    kZnMicroCycleLength,
};
// A controller attached to the voice; null when none can be made.
MicroController* ZnVoiceMicroControllerCreate(Voice* voice);
void ZnVoiceMicroControllerDelete(MicroController* controller);
void ZnVoiceMicroControllerSet(MicroController* controller, ZnMicroControllerField field, int32_t value);
// One controller step; a control change, when sent, goes into events at stepPulses.
void ZnVoiceMicroControllerTick(MicroController* controller, int64_t stepPulses, int64_t stepTicks,
                                KxMidiEventList* events);

// What a user controller reads of its voice.
int64_t ZnVoicePulsesPerBeat(const Voice& voice);
int64_t ZnVoiceTempoPerMinute(const Voice& voice);
int32_t ZnVoiceChannel(const Voice& voice);
