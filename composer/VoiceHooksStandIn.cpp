// Stand-in for the sub-pattern and micro-controller code: no patterns, no controllers.
// The files that implement NPattern and MicroController replace this one.
#include "composer/VoiceHooks.h"

// Null stands for no pattern; the functions below do not read their pattern or node arguments, so
// this null can go into any of them.
NPattern* ZnVoicePatternCreate(const char*) { return nullptr; }
void ZnVoicePatternDelete(NPattern*) {}
int ZnVoicePatternSelectNext(NPattern*) { return 0; }
SubPatternNode* ZnVoicePatternNextNode(NPattern*) { return nullptr; }
int ZnVoicePatternCurrentMode(NPattern*) { return 0; }
// 60 is middle C in MIDI, the same note ZnRootNoteValue gives for "C".
int ZnVoicePatternBaseNote(NPattern*) { return 60; }
bool ZnVoicePatternHasTakenNode(NPattern*) { return false; }
void ZnVoicePatternReplaceNode(NPattern*, SubPatternNode*, int, int64_t, bool, int) {}
bool ZnVoicePatternNodeIsSounding(const SubPatternNode*) { return false; }
int ZnVoicePatternNodeFirstNumber(const SubPatternNode*) { return 0; }
int ZnVoicePatternNodeSecondNumber(const SubPatternNode*) { return 0; }
// The velocity comes back unscaled: 64 in gives 64 out.
int ZnVoicePatternNodeScaleVelocity(SubPatternNode*, int velocity) { return velocity; }

MicroController* ZnVoiceMicroControllerCreate(Voice*) { return nullptr; }
void ZnVoiceMicroControllerDelete(MicroController*) {}
void ZnVoiceMicroControllerSet(MicroController*, ZnMicroControllerField, int32_t) {}
// Leaves the event list untouched, so no controller events come from here.
void ZnVoiceMicroControllerTick(MicroController*, int64_t, int64_t, KxMidiEventList*) {}
