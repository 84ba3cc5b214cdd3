// What a voice reads of its document and piece while it plays.
#include "composer/document/Gemvane_File.h"
#include "composer/patterns/VoiceHooks.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceInternal.h"

namespace {
// Can be null, so each reader below tests the result and falls back to a neutral value.
Gemvane_File* DocumentOf(const Voice& voice) { return voice.GetDocument(); }
} // namespace

// ChoosePitch compares this id with those on the tempo-sync board to skip notes of the voice's own
// document.
int32_t ZnVoiceDocumentId(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr ? document->GetId() : 0;
}

// A document value below 1, such as 0 or -5, becomes 1, so the result can be used as a divisor.
int64_t ZnVoicePulsesPerBeat(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    const int64_t ppq = document != nullptr ? document->GetPulsesPerBeat() : 960;
    return ppq < 1 ? 1 : ppq;
}

int32_t ZnVoicePitchOffset(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr ? document->GetPitchOffset() : 0;
}

// Voice::GetRoot adds this to the voice's or piece's root: 60 with a choice of 2 gives 62.
int32_t ZnVoiceRootChoice(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr ? document->GetRootChoice() : 0;
}

bool ZnVoiceNoteFeedbackOn(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr && document->GetNoteFeedback();
}

// While true, ChoosePitch gathers no harmony and a strict scale does not silence fixed pitches.
bool ZnVoiceLiveScaleBlocked(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr && document->IsLiveScaleRuleBlocked();
}

bool ZnVoiceLiveHarmonyOn(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr && document->IsLiveHarmonyRuleOn();
}

// The block wins over the switch: on but blocked gives false. ZnVoiceLiveHarmonyOn does not look
// at the block.
bool ZnVoiceLiveScaleOn(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr && document->IsLiveScaleRuleOn() && !document->IsLiveScaleRuleBlocked();
}

bool ZnVoiceHarmonizesWithOthers(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr && document->GetHarmonizeWithOthers();
}

bool ZnVoiceOthersHarmonizeWithMe(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr && document->GetOthersHarmonizeWithMe();
}

// Added to a voice time before comparing it with board notes: tick 480 with an offset of 1920 is
// looked up at 2400.
int64_t ZnVoicePublishOffset(const Voice& voice)
{
    const Gemvane_File* document = DocumentOf(voice);
    return document != nullptr ? document->GetPublishOffset() : 0;
}

// Null means either no document or a document without a board; ChoosePitch then leaves out other
// documents' notes.
KxTempoSync* ZnVoiceTempoSync(const Voice& voice)
{
    Gemvane_File* document = DocumentOf(voice);
    return document != nullptr ? document->GetTempoSync() : nullptr;
}

int ZnVoiceLowestPitch(const Voice& voice)
{
    // The mixer's pitch offset is outside data too: keep the sum where octave moves of
    // 32-bit pitches cannot overflow.
    return ZnClampRange(static_cast<int64_t>(ZnVoicePitchOffset(voice)) + voice.m_pitch, -1000000, 1000000);
}

// Comes from the composer, not the document. Without one it is 57600, which is 60 beats a minute
// at the default 960 pulses per beat.
int64_t ZnVoiceTempoPerMinute(const Voice& voice)
{
    const Composer* composer = voice.GetComposer();
    const int64_t rate = composer != nullptr ? composer->GetTempoPerMinute() : 60 * 960;
    return rate < 1 ? 1 : rate;
}

int32_t ZnVoiceChannel(const Voice& voice) { return voice.GetChannel(); }

// A missing instance and an instance without text both give "", so callers need no null test.
const char* ZnVoiceValueText(Gemvane_File_ParameterInstance* value)
{
    const char* text = value != nullptr ? value->GetAppliedText() : nullptr;
    return text != nullptr ? text : "";
}

const int32_t* ZnVoiceValueEnvelope(Gemvane_File_ParameterInstance* value)
{
    return value != nullptr ? value->GetEnvelope() : nullptr;
}

int32_t ZnVoiceValueParameterId(Gemvane_File_ParameterInstance* value)
{
    const ZnParameterRow* row = value != nullptr ? value->GetRow() : nullptr;
    return row != nullptr ? row->id : 0;
}
