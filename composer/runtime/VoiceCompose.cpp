// Voice::compose: note after note, when the next note starts, how long it lasts, whether
// it sounds, its velocity and pitch, by voice type, phrases, rules and patterns; then the
// MIDI events, the history, the composed trigger, the chord notes and the followers.
// Every draw comes from the engine generator in program order, which decides the music.
#include "base/KxElementList.h"
#include "base/KxFixed.h"
#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "composer/core/ZnEnvelope.h"
#include "composer/core/ZnGlobals.h"
#include "composer/core/ZnRandom.h"
#include "composer/core/ZnTime.h"
#include "composer/patterns/VoiceHooks.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/KxTempoSync.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "composer/runtime/VoiceInternal.h"
#include "composer/runtime/ZnTriggerEngine.h"

namespace {

// Rhythm rule weights stand for these durations, in ticks.
constexpr int64_t kRhythmDurations[9] = {240, 180, 120, 90, 60, 45, 30, 20, 15};

// These numbers are the values held in m_ambientUnits, m_followDelayUnit and m_chordDelayUnit, so
// they can't be renumbered on their own.
constexpr int kUnitMilliseconds = 0;
constexpr int kUnitTicks = 1;
constexpr int kUnitSeconds = 2;
constexpr int kUnitQuantizedTicks = 3;

// Turns an amount in the given unit into ticks. quantum matters for quantized ticks alone, and a
// unit outside the four cases is read as whole seconds.
int64_t ConvertUnits(int64_t amount, int unit, int quantum, int64_t ppq, int64_t rate)
{
    switch (unit)
    {
    case kUnitMilliseconds:
        return ZnMsToTicks(amount, ppq, rate);
    case kUnitTicks:
        return amount;
    case kUnitQuantizedTicks:
        if (quantum == 10 || quantum == 15 || quantum == 20)
        {
            // Division truncates toward 0, so negative amounts need the extra step: with quantum
            // 10, 27 becomes 20 and -7 becomes -10. Without it, -7 would land on 0, after the
            // wanted time instead of before it.
            int64_t q = amount / quantum;
            if (amount < 0 && amount % quantum != 0)
                --q; // round down, also below 0
            return q * quantum;
        }
        return amount;
    default:
        return ZnSecondsToTicks(amount, ppq, rate);
    }
}

// Follow settings for slot 0, chord settings for the chord slots.
struct LeadSettings
{
    // GetLeadSettings fills this by position and the fields are all int, so a changed order here
    // would still compile and silently swap settings. Change both together.
    int delay, delayRange, delayUnit, strategy, percent, shift, shiftRange;
};

// Lets compose treat a chord note and a follower's note with the same code. For a chord slot the
// percent is the chord depth percent, tested once per slot.
LeadSettings GetLeadSettings(const Voice& v, bool chordSlot)
{
    if (chordSlot)
        return {v.m_chordDelay, v.m_chordDelayRange, v.m_chordDelayUnit, v.m_chordStrategy,
                v.m_chordDepthPercent, v.m_chordShift, v.m_chordShiftRange};
    return {v.m_followDelay, v.m_followDelayRange, v.m_followDelayUnit, v.m_followStrategy,
            v.m_followPercent, v.m_followShift, v.m_followShiftRange};
}

int VoiceComposeMagnitude(int value) { return value < 0 ? -value : value; }

uint8_t Status(int kind, int channel) { return static_cast<uint8_t>(kind | (channel & 0x0F)); }
// MIDI data bytes have the top bit clear. The mask wraps instead of limiting: 130 would become 2,
// so values have to be brought into range before they get here.
uint8_t Data(int value) { return static_cast<uint8_t>(value & 0x7F); }

} // namespace

// Works in two ways. Without inputNote it runs the slot's own line, looping until the next start
// lies past the window. With inputNote it makes at most one note from that lead. Slot 0 then calls
// compose again for its chord slots and for its followers, passing the same events list. from
// serves just as the earliest time for ending chord notes that are no longer used. A change in the
// number or order of random draws changes the music that follows.
VoiceComposedNote* Voice::compose(int64_t from, int64_t to, KxMidiEventList* events, int slot,
                                  VoiceComposedNote* inputNote, bool listeningInput, bool chordCall,
                                  bool durationFromNote)
{
    if (m_composer == nullptr || events == nullptr || slot < 0 || slot >= kZnVoiceSlots)
        return nullptr;
    VoiceComposeState& state = m_slots[slot];
    const bool chordSlot = slot >= 1;
    // A led note takes start time, sounding and usually duration from inputNote and leaves the
    // slot's phrase counters alone. A durationFromNote call on a voice of another type is not led:
    // it borrows the duration but keeps its own clock.
    const bool led = chordSlot || (inputNote != nullptr && (m_voiceType == kZnVoiceFollows ||
                                                            m_voiceType == kZnVoiceListening || listeningInput));
    if (led && inputNote == nullptr)
        return nullptr; // a chord slot is only ever composed from the note before it
    const LeadSettings lead = GetLeadSettings(*this, chordSlot);
    // A chord slot composes like a follower of the note before it.
    const int type = chordSlot ? static_cast<int>(kZnVoiceFollows) : m_voiceType;

    // At least 1, because the length is a divisor in step 5.
    const int64_t pieceLength = m_composer->GetPieceLengthTicks() < 1 ? 1 : m_composer->GetPieceLengthTicks();
    const int64_t startTicks = m_composer->GetStartTicks();

    int leadPitch = -1;
    if (led)
    {
        leadPitch = inputNote->pitch;
        if (chordSlot && leadPitch >= 0 && m_chordPitchOffset != 0)
            leadPitch = ZnFoldPitch(static_cast<int64_t>(leadPitch) + m_chordPitchOffset);
    }

    const int root = GetRoot();
    const bool noteFeedback = ZnVoiceNoteFeedbackOn(*this);
    const int64_t ppq = ZnVoicePulsesPerBeat(*this);
    const int64_t rate = ZnVoiceTempoPerMinute(*this);
    const int64_t endTick = ZnToTicks(ppq, to);
    // Nothing is due yet. Returning here leaves the slot untouched and makes no random draw.
    if (inputNote == nullptr && endTick < state.nextNoteTime)
        return nullptr;

    const bool hostListening = inputNote != nullptr && listeningInput;
    VoiceComposedNote* lastComposed = nullptr;
    // One pass makes one note. The loop ends when the piece is used up (step 1), when the next
    // start passes the window, or after a single pass if there is an input note (step 31).
    for (;;)
    {
        // 1. The piece is over for this slot. Its length counts from the composer's start,
        // so a composer rebuilt at a later bar still composes its whole length.
        if (!(inputNote != nullptr && (listeningInput || durationFromNote)) &&
            pieceLength <= state.nextNoteTime - startTicks)
            return lastComposed;

        // 2. A Listening voice fed by the document's own input records without sounding.
        const bool silent = durationFromNote && m_voiceType == kZnVoiceListening && slot == 0 && !chordCall;

        // 3.
        m_feedback.Reset();
        m_feedback.scaleRule = m_scaleRule != nullptr ? m_scaleRule->GetInstance() : nullptr;
        for (int i = 0; i < 12; ++i)
            m_harmonyFlags[i] = 0;

        // 4. Start time.
        int64_t t = state.nextNoteTime;
        // A chord slot's inputNote is the note of the slot before it, so delays add up: with a
        // fixed delay of 10 ticks, slot 3 starts 30 ticks after slot 0.
        if (led)
        {
            const int64_t delay = static_cast<int64_t>(RandomSigned(lead.delayRange)) + lead.delay;
            // The plain delay doubles as the grid for quantized ticks. With delay 15 and a draw of
            // 20, the sum 35 is rounded down to 30.
            t = inputNote->time + ConvertUnits(delay, lead.delayUnit, lead.delay, ppq, rate);
        }

        // 5. Velocity envelopes at the position in the piece.
        const float fraction = 100.0f * static_cast<float>(t - startTicks) / static_cast<float>(pieceLength);
        // The position runs from 0 at the composer's start to 100 at the end of the piece: 480
        // ticks into a piece of 1920 gives 25.
        const int32_t percent = KxFloatToFix24(fraction);
        const int velocityMin = ZnEnvelopeValue(m_velocityEnvelope, percent);
        // The range envelope is added on top of the minimum: minimum 60 and range 20 allow 60 to
        // 80 in step 12.
        const int velocityMax = velocityMin + ZnEnvelopeValue(m_velocityRangeEnvelope, percent);
        const int change = ZnEnvelopeValue(m_velocityChangeEnvelope, percent);
        const int changeRange = ZnEnvelopeValue(m_velocityChangeRangeEnvelope, percent);

        // 6. Velocity.
        int64_t velocity = 0;
        // Set when a chord note's velocity is derived from its lead. Step 12 then skips the
        // envelope limits, which could undo the chosen ratio, and applies just the MIDI range.
        bool velocityFixed = false;
        if (!chordSlot || m_chordVelocityFactor == 0)
        {
            // Velocity wanders: each note starts from the slot's last one and moves up or down by
            // the drawn change. Both branches make the same range draw, so the coin does not alter
            // how many numbers are used.
            if (ZnCoin())
                velocity = static_cast<int64_t>(state.lastVelocity) + (change + RandomSigned(changeRange));
            else
                velocity = static_cast<int64_t>(state.lastVelocity) - (change + RandomSigned(changeRange));
        }
        else
        {
            const int64_t v = inputNote->velocity;
            const int f = m_chordVelocityFactor;
            // The factor is a percentage taken off or added: from velocity 80, a factor of -25
            // gives 60 and 25 gives 100. A factor of 0 never gets here; it takes the random path
            // above.
            velocity = f < 1 ? v - v * VoiceComposeMagnitude(f) / 100 : v + v * f / 100;
            velocityFixed = true;
        }

        // 7. Sounding: the lead's, or the slot's phrase machine.
        bool sounding = false;
        if (led)
            sounding = inputNote->sounding;
        else
        {
            const int64_t maxPhrase = static_cast<int64_t>(m_phraseLength) + m_phraseLengthRange;
            const int64_t maxGap = static_cast<int64_t>(m_phraseGaps) + m_phraseGapsRange;
            if (state.phraseState == -1)
            {
                // One draw across both maximum lengths decides how the slot begins, so the longer
                // of the two is the likelier start. With maxima of 6 notes and 2 rests, a draw of
                // 7 starts in a gap and a draw of 6 in a phrase.
                const int r = RandomSigned(ZnClampInt(maxPhrase + maxGap));
                if (maxPhrase < r)
                {
                    state.phraseState = 1;
                    const int g = ZnClampInt(static_cast<int64_t>(RandomSigned(m_phraseGapsRange)) + m_phraseGaps);
                    // A slot that begins in a gap wants at least one rest, even if the drawn
                    // length is 0 or less.
                    state.gapLengthWanted = g < 1 ? 1 : g;
                    state.gapRests = 0;
                }
                else
                {
                    state.phraseState = 0;
                    state.phraseLengthWanted =
                        ZnClampInt(static_cast<int64_t>(RandomSigned(m_phraseLengthRange)) + m_phraseLength);
                    state.phraseNotes = 0;
                }
            }
            // The test against maxPhrase ends a running phrase early when the settings have been
            // lowered since its length was drawn.
            if (state.phraseState == 0 &&
                (state.phraseNotes >= state.phraseLengthWanted || state.phraseNotes >= maxPhrase))
            {
                const int g = ZnClampInt(static_cast<int64_t>(RandomSigned(m_phraseGapsRange)) + m_phraseGaps);
                // A drawn gap of 0 means no rest at all: the next phrase starts with this very
                // note.
                if (g == 0)
                {
                    state.phraseLengthWanted =
                        ZnClampInt(static_cast<int64_t>(RandomSigned(m_phraseLengthRange)) + m_phraseLength);
                    state.phraseNotes = 0;
                }
                else
                {
                    state.phraseState = 1;
                    state.gapLengthWanted = g;
                    state.gapRests = 0;
                }
            }
            // Comes after the phrase test so that a gap which has had its rests turns into a
            // phrase in the same pass, and this note sounds.
            if (state.phraseState == 1 && (state.gapRests >= state.gapLengthWanted || state.gapRests >= maxGap))
            {
                state.phraseState = 0;
                state.phraseLengthWanted =
                    ZnClampInt(static_cast<int64_t>(RandomSigned(m_phraseLengthRange)) + m_phraseLength);
                state.phraseNotes = 0;
            }
            if (state.phraseState == 0)
            {
                sounding = true;
                // Counted before the later steps can silence the note, so a note lost to a rest
                // percentage or a mute still uses up a place in its phrase.
                ++state.phraseNotes;
            }
            else
            {
                sounding = false;
                ++state.gapRests;
            }
        }

        // 8. Bar bookkeeping and the new-bar decisions of patterns and repeats.
        const ZnMeter& meter = GetMeter();
        // A meter without a usable bar length falls back to 240 ticks, since the bar length is a
        // divisor from here on.
        const int64_t barLength = meter.barLength > 0 ? meter.barLength : 240;
        // The bar is rounded down also for times below 0, which a negative delay can produce: with
        // 240 ticks to the bar, t = -30 is bar -1 at position 210. That keeps position between 0
        // and the bar length.
        int64_t bar = t / barLength;
        if (t < 0 && t % barLength != 0)
            --bar;
        const int64_t position = t - bar * barLength;
        // lastBarComposed is written in step 30, so these decisions are made once for the first
        // note of a bar. Chord slots have the type Follows here and so skip both branches; the
        // pattern and repeat state is shared by the whole voice and must not advance once per
        // slot.
        if (bar != state.lastBarComposed)
        {
            state.bar = bar;
            state.ticksSinceBarStart = 0;
            if (type == kZnVoiceFixedPattern)
            {
                // A new pattern is taken up at a bar change, never in the middle of a bar.
                if (m_pendingPattern != nullptr)
                {
                    // Put aside for the next edit to free (a pattern set when the voice
                    // was built replaces none).
                    ZnVoicePatternDelete(m_retiredPattern);
                    m_retiredPattern = m_pattern;
                    m_pattern = m_pendingPattern;
                    m_pendingPattern = nullptr;
                    ZnVoicePatternSelectNext(m_pattern);
                    m_patternOn = true;
                }
                // When this test holds, the pattern stays on without a draw, so the use percentage
                // is not applied to it again at the bar line.
                if (m_pattern != nullptr && ZnVoicePatternHasTakenNode(m_pattern))
                    m_patternOn = true;
                else
                    m_patternOn = RandomSigned(100) <= m_patternsUsePercent;
                if (m_patternOn && m_mutateBars > 0)
                {
                    // The fresh count is lowered in the same bar. A draw of 4 leaves 3, then 2, 1
                    // and 0 in the next three bars; the nodes of that last bar may mutate, and the
                    // bar after it draws again.
                    if (m_mutationCountdown < 1 && bar != 0)
                        m_mutationCountdown =
                            ZnClampInt(static_cast<int64_t>(RandomSigned(m_mutateBarsRange)) + m_mutateBars);
                    --m_mutationCountdown;
                }
            }
            else if (type == kZnVoiceRepeatBar)
            {
                // The bar just finished is counted first. A repeat that ends here can be followed
                // at once by a new one, drawn below for the same bar.
                if (m_repeating)
                {
                    ++m_barsRepeated;
                    if (m_barsRepeated >= m_barsToRepeat)
                        m_repeating = false;
                }
                if (!m_repeating && RandomSigned(100) <= m_repeatPercent)
                {
                    m_barsBack = ZnClampInt(static_cast<int64_t>(RandomSigned(m_repeatHistoryRange)) + m_repeatHistory);
                    // The source bar has to be later than bar 0: going 4 bars back, bar 5 may
                    // repeat bar 1, while in bar 4 no repeat starts.
                    if (bar > m_barsBack)
                    {
                        m_repeating = true;
                        m_barsToRepeat =
                            ZnClampInt(static_cast<int64_t>(RandomSigned(m_repeatForRange)) + m_repeatFor);
                        m_barsRepeated = 0;
                    }
                }
            }
        }

        // 9. Duration from the rhythm rule, limited to the rest of the bar.
        int32_t weights[9];
        // Durations that would cross the bar line lose their weight. At position 180 of a 240-tick
        // bar, 60 ticks are left, so 240, 180, 120 and 90 drop out and 60 is the longest that can
        // be picked.
        const int64_t left = barLength - state.positionInBar;
        for (int i = 0; i < 9; ++i)
        {
            weights[i] = m_rhythmRule != nullptr ? m_rhythmRule->GetWeight(i) : 0;
            if (kRhythmDurations[i] > left)
                weights[i] = 0;
        }
        int64_t duration = 0;
        // The pick is made even where the duration is replaced further down; skipping it there
        // could shift the draws that follow. A negative result means no rhythm value was chosen,
        // and the note fills the rest of the bar, or a whole bar if nothing is left.
        const int picked = KxWeightedRandomPick(ZnEngineRandom(), weights, 9);
        if (picked < 0)
            duration = left == 0 ? barLength : left;
        else
        {
            duration = kRhythmDurations[picked];
            m_feedback.rhythmRule = m_rhythmRule != nullptr ? m_rhythmRule->GetInstance() : nullptr;
            m_feedback.rhythmIndex = picked;
        }
        if (durationFromNote || (inputNote != nullptr && listeningInput && chordCall))
        {
            duration = inputNote->duration;
            m_feedback.rhythmRule = nullptr;
            m_feedback.rhythmIndex = -1;
        }

        // 10.-11. Pitch, duration and sounding from the voice's source.
        int pitch = 60;
        bool pitchFixed = false;
        SubPatternNode* node = nullptr;
        bool mutate = false;
        // The else branch copies a listened or silently recorded note as it is. Everything else
        // finds its source here: ambient times, an earlier bar, the lead note or a pattern node.
        // If none applies, the rhythm rule's duration stands and the pitch is left to the rules.
        if (inputNote == nullptr || !(listeningInput || silent) || chordCall)
        {
            if (type == kZnVoiceAmbient)
            {
                m_feedback.rhythmRule = nullptr;
                m_feedback.rhythmIndex = -1;
                int64_t amount = 0;
                if (sounding)
                    amount = static_cast<int64_t>(RandomSigned(m_ambientDurationRange)) + m_ambientDuration;
                else
                    amount = static_cast<int64_t>(RandomSigned(m_ambientGapRange)) + m_ambientGapMin;
                // The result may be 0 or negative; step 22 raises it to 1 so that the slot moves
                // forward and the loop can end.
                duration = ConvertUnits(amount, m_ambientUnits, 0, ppq, rate);
            }
            else if (type == kZnVoiceRepeatBar && m_repeating)
            {
                Voice* source = m_repeatVoice != nullptr ? m_repeatVoice : this;
                const int64_t target = bar - m_barsBack;
                bool found = false;
                TKxElementListIterator<VoiceComposedNote> notes(source->m_composedNotes);
                while (VoiceComposedNote* n = notes.Next())
                {
                    if (n->bar > target)
                        break;
                    // Notes are matched by their place in the bar. The copied duration is added to
                    // ticksSinceBarStart in step 23, so after a copied note at 0 lasting 60 the
                    // search looks for one at 60. The walk can stop at a later bar because the
                    // history is in time order.
                    if (n->bar == target && n->position == state.ticksSinceBarStart)
                    {
                        pitch = n->pitch;
                        pitchFixed = true;
                        duration = n->duration;
                        sounding = n->sounding;
                        found = true;
                        break;
                    }
                }
                // With no matching note the repeat ends. This note keeps the rhythm rule's
                // duration and gets its pitch from the rules.
                if (!found)
                    m_repeating = false;
            }
            else if (led)
            {
                m_feedback.rhythmRule = nullptr;
                m_feedback.rhythmIndex = -1;
                duration = inputNote->duration;
                sounding = inputNote->sounding;
            }
            else if (type == kZnVoiceFixedPattern && m_pattern != nullptr && m_patternOn)
            {
                m_feedback.rhythmRule = nullptr;
                m_feedback.rhythmIndex = -1;
                node = ZnVoicePatternNextNode(m_pattern);
                if (node == nullptr)
                {
                    // The sub-pattern is used up: a fresh one starts with the next bar.
                    m_patternOn = RandomSigned(100) <= m_patternsUsePercent;
                    if (m_patternOn)
                        ZnVoicePatternSelectNext(m_pattern);
                    // In the middle of a bar a rest fills what is left, so the next sub-pattern
                    // begins on a bar line. At the start of a bar, left equals barLength and the
                    // new sub-pattern supplies its first node right away.
                    if (left < barLength)
                    {
                        sounding = false;
                        duration = left;
                    }
                    else if (m_patternOn)
                    {
                        node = ZnVoicePatternNextNode(m_pattern);
                        // The newly selected sub-pattern gave nothing either, so the voice rests
                        // for the bar instead of searching on.
                        if (node == nullptr)
                        {
                            ZnVoicePatternSelectNext(m_pattern);
                            sounding = false;
                            duration = left;
                        }
                    }
                }
                if (node != nullptr)
                {
                    // The mutation draw is made only when a mutation is due (mutate bars set and
                    // the countdown run out): the condition is read left to right, so a voice
                    // that cannot mutate draws nothing and the draws after it stay as they were.
                    mutate = m_mutateBars > 0 && m_mutationCountdown < 1 && RandomSigned(1000) < m_mutationFactor;
                    // Scaled before step 12, so the envelope limits still hold for pattern notes.
                    velocity = ZnVoicePatternNodeScaleVelocity(node, ZnClampInt(velocity));
                    // A mutation changes the pitch; it changes the duration as well only if rhythm
                    // mutation is on. Otherwise the node's own length is kept.
                    const bool keepDuration = !(mutate && m_mutateRhythm);
                    if (ZnVoicePatternNodeIsSounding(node))
                    {
                        if (!mutate)
                            sounding = true;
                        if (keepDuration)
                            duration = VoiceComposeMagnitude(ZnVoicePatternNodeFirstNumber(node));
                        const int mode = ZnVoicePatternCurrentMode(m_pattern);
                        if (mode == 1) // R: the rules compose the pitch
                        {
                            m_feedback.scaleRule = nullptr;
                            m_feedback.pitchClass = -1;
                        }
                        else if (mode == 3) // F: offset from the base note
                        {
                            m_feedback.scaleRule = nullptr;
                            m_feedback.pitchClass = -1;
                            pitch = ZnClampInt(static_cast<int64_t>(ZnVoicePatternBaseNote(m_pattern)) +
                                               ZnVoicePatternNodeSecondNumber(node));
                            pitchFixed = true;
                            // An offset can carry the pitch below 0, which makes the note a rest.
                            if (pitch < 0 && !mutate)
                                sounding = false;
                        }
                        else if (mode == 2) // B: scale degree
                        {
                            const int degree = ZnVoicePatternNodeSecondNumber(node);
                            // Degrees count from 1. Anything lower is a rest without a pitch; -256
                            // marks that, and step 22 records it as pitch 0.
                            if (degree < 1)
                            {
                                m_feedback.scaleRule = nullptr;
                                m_feedback.pitchClass = -1;
                                sounding = false;
                                pitch = -256;
                            }
                            else
                                pitch = ScaleDegreeToPitch(root, degree);
                            pitchFixed = true;
                        }
                    }
                    else
                    {
                        if (!mutate)
                            sounding = false;
                        if (keepDuration)
                            duration = VoiceComposeMagnitude(ZnVoicePatternNodeFirstNumber(node));
                    }
                }
            }
        }
        else
        {
            duration = inputNote->duration;
            sounding = inputNote->sounding;
            pitch = inputNote->pitch;
            pitchFixed = true;
        }

        // 12. Velocity limits.
        if (!velocityFixed)
        {
            if (velocity < velocityMin)
                velocity = velocityMin;
            else if (velocity > velocityMax)
                velocity = velocityMax;
        }
        // At least 1, because a MIDI note-on with velocity 0 acts as a note-off.
        velocity = ZnClampRange(velocity, 1, 127);

        // 13. A led note follows its lead by the strategy (an input pitch already taken
        // from a listened note stays).
        if (led && sounding)
        {
            // A percent of 0 rests without a draw: it is a case of its own, tested before
            // the draw, whose outcome could not change it.
            if (lead.percent == 0 || lead.percent < RandomSigned(100))
                sounding = false;
            // Such a slot still composes, as a rest: its previous note gets ended in step 18 and
            // the next slot has a note to follow.
            if (chordSlot && slot > m_chordDepthNow)
                sounding = false;
            if (!sounding)
            {
                if (pitchFixed)
                    pitch = leadPitch;
            }
            else if (!pitchFixed)
            {
                // Strategies 1 and 2 settle the pitch from the lead. With any other value
                // pitchFixed stays false and the rules choose the pitch in step 16.
                if (lead.strategy == 1)
                {
                    pitch = IntervalWithinScale(leadPitch, lead.shift, lead.shiftRange, root);
                    pitchFixed = true;
                }
                else if (lead.strategy == 2)
                {
                    pitch = SemitoneShift(leadPitch, lead.shift, lead.shiftRange);
                    pitchFixed = true;
                }
            }
        }

        // 14.
        if (m_drumPatch)
        {
            m_feedback.scaleRule = nullptr;
            m_feedback.pitchClass = -1;
        }
        // Opens the pitch again so that the rules replace the one read from the pattern node.
        if (mutate)
            pitchFixed = false;

        // 15. Harmonic: the note counts for harmony.
        bool harmonic = true;
        if (pitchFixed)
            harmonic = sounding;
        else if (!sounding)
        {
            // A rest remembers the last pitch with its sign turned: after 60 it stores -60, and a
            // second rest still gives -60. The negative value tells the next note that nothing is
            // sounding.
            pitch = -VoiceComposeMagnitude(state.lastPitch);
            pitchFixed = true;
            harmonic = false;
        }
        else if (m_drumPatch)
        {
            // On a drum patch the program number is the note to strike, so there is no pitch to
            // choose and nothing to count for harmony.
            pitch = m_program < 0 ? 0 : m_program;
            pitchFixed = true;
            harmonic = false;
        }

        // 16. (The first pitch of a slot is only a reference for the rules: it never
        // sounded, so it is not ended below.)
        const int previousPitch = state.lastPitch;
        // Past the document's notes-per-second limit the note is a rest (and costs no
        // harmony look-up).
        if (sounding && m_composer != nullptr && !m_composer->TakeNoteAllowance())
            sounding = false;
        // Rests and drum notes set just above skip the choice. ChoosePitch may also turn the note
        // into a rest, which is why sounding is tested again below.
        if (sounding && harmonic)
            pitch = ChoosePitch(t, duration, slot, root, pitch, pitchFixed, hostListening, &sounding);
        // A sounding pitch is a MIDI note, whatever the document or pattern asked for.
        if (sounding)
            pitch = ZnFoldPitch(pitch);

        // 17. Output time.
        const int64_t pulseTime = ZnFromTicks(ppq, t);
        UpdateMicroNoteDelay();
        // A strike lies at least one pulse after the slot's previous one, even if the micro delay
        // shrinks: with the last strike at 1000 and a computed time of 995, the new one goes to
        // 1001. Otherwise the note-off in step 18 could come before the strike it is meant to end.
        int64_t noteOnTime = pulseTime + m_microNoteDelayPulses;
        if (noteOnTime < state.noteOnTime + 1)
            noteOnTime = state.noteOnTime + 1;

        // 18. The slot's previous note ends where this one starts.
        const int channel = m_channel < 0 ? 0 : (m_channel & 0x0F);
        // Runs for rests too, so a note is ended at the next start whatever begins there. After a
        // rest the pitch is negative and there is nothing to end; a silent record never struck
        // anything.
        if (previousPitch >= 0 && !silent)
        {
            kx_midi_event* off = nullptr;
            if (m_ccInsteadOfNotes && m_ccForNoteOff)
                off = events->AddShortEvent(noteOnTime, Status(0xB0, channel), Data(m_ccNoteOffValue),
                                            Data(previousPitch), 3);
            else if (!m_composer->IsUnheardEnd(noteOnTime))
                // before any strike of the same pitch here: a chord tone kept is struck again, not cut
                off = events->AddNoteOff(noteOnTime, Status(0x80, channel), Data(previousPitch), 127);
            // This event belongs to the note before, so it carries the feedback saved at the end
            // of that note's pass, not the one being filled now.
            if (off != nullptr && noteFeedback)
                off->feedback = new NoteEventFeedback(*this, m_previousFeedback, previousPitch, 0);
        }

        // 19. Mute and note rests.
        if (m_mute)
            sounding = false;
        // Like the mute, this comes after the pitch choice and after step 18, so a silenced voice
        // still ends its previous note and goes on filling its history. The draw is made only if a
        // percentage is set.
        if (m_noteRestPercent > 0 && RandomSigned(100) <= m_noteRestPercent)
            sounding = false;
        if (!sounding)
            harmonic = false;

        // 20. The note itself.
        const int magnitude = VoiceComposeMagnitude(pitch);
        if (sounding)
        {
            UpdateArticulation();
            int64_t offTime = -1;
            // Below 100 the note gets an early end of its own: 80 with a duration of 120 ticks
            // gives 96 ticks, turned into pulses and never less than one. From 100 up the note
            // lasts until step 18 of the slot's next note.
            if (m_articulation < 100)
            {
                int64_t length = ZnFromTicks(ppq, static_cast<int64_t>(m_articulation) * duration / 100);
                offTime = noteOnTime + (length < 1 ? 1 : length);
            }
            kx_midi_event* last = nullptr;
            if (silent)
                velocity = 0;
            else if (!m_ccInsteadOfNotes)
            {
                if (!m_composer->IsUnheardStrike(noteOnTime))
                    last = events->AddShortEvent(noteOnTime, Status(0x90, channel), Data(pitch),
                                                 Data(static_cast<int>(velocity)), 3);
                if (last != nullptr)
                    last->id = m_voiceId;
                if (offTime >= 0 && !m_composer->IsUnheardEnd(offTime))
                {
                    kx_midi_event* off = events->AddNoteOff(offTime, Status(0x80, channel), Data(pitch), 127);
                    if (off != nullptr)
                        last = off;
                }
            }
            else
            {
                // Here a control change stands in for the note: the setting is the controller
                // number and the pitch its value. A second controller can carry the velocity. last
                // moves on to the newest event, which receives the feedback below.
                last = events->AddShortEvent(noteOnTime, Status(0xB0, channel), Data(m_ccNoteOnValue), Data(pitch), 3);
                if (m_ccForNoteOnVelocity)
                {
                    kx_midi_event* cc = events->AddShortEvent(noteOnTime, Status(0xB0, channel),
                                                              Data(m_ccNoteOnVelocity),
                                                              Data(static_cast<int>(velocity)), 3);
                    if (cc != nullptr)
                        last = cc;
                }
            }
            if (noteFeedback)
            {
                // Adding 288, which is 24 octaves, keeps the sum positive without changing the
                // result: pitch 67 over root 2 gives 353, which is 5 modulo 12.
                m_feedback.pitchClass = ZnMod12(static_cast<int64_t>(magnitude) + 288 - root);
                // m_harmonyFlags counts from the root, chordFlags from this note. For pitch class
                // 5 with class 9 also sounding, j = 4 is set. A slot's first note has no flags.
                if (state.lastPitch != -256)
                    for (int j = 0; j < 12; ++j)
                        if (m_harmonyFlags[(m_feedback.pitchClass + j) % 12] != 0)
                            m_feedback.chordFlags[j] = 1;
                if (last != nullptr)
                {
                    delete last->feedback;
                    last->feedback = new NoteEventFeedback(*this, m_feedback, magnitude, 1);
                }
            }
        }

        // 21. A mutated node keeps what the rules made of it.
        if (node != nullptr && mutate)
        {
            // The degree is worked out for mode 2 alone, where a node holds a scale degree instead
            // of a pitch; otherwise 0 is passed.
            const int degree = ZnVoicePatternCurrentMode(m_pattern) == 2 ? ScaleDegreeOf(root, pitch) : 0;
            ZnVoicePatternReplaceNode(m_pattern, node, pitch, duration, sounding, degree);
        }

        // 22. The record: history, and the board for other documents.
        if (duration < 1)
            duration = 1;
        // The record holds no negative pitch: a rest stores the size of its pitch and is told
        // apart by the sounding flag. 256 means no pitch and becomes 0; other values above 127 are
        // folded into the MIDI range.
        const int recordPitch = magnitude > 127 ? (magnitude == 256 ? 0 : ZnFoldPitch(magnitude)) : magnitude;
        VoiceComposedNote* note =
            new VoiceComposedNote(ZnVoiceDocumentId(*this), t, bar, position, recordPitch, duration, harmonic,
                                  sounding, static_cast<int32_t>(velocity), this);
        AddComposedNote(note);
        lastComposed = note;
        if (harmonic && sounding && ZnVoiceOthersHarmonizeWithMe(*this))
            if (KxTempoSync* sync = ZnVoiceTempoSync(*this))
                sync->PublishNote(*note, pieceLength, ZnVoicePublishOffset(*this));

        // 23.
        state.ticksSinceBarStart += duration;

        // 24. Composed trigger.
        if (ZnIsScriptingEnabled() && m_triggerComposed.bound)
        {
            // The script can read the note's time from this global while it runs; -1 afterwards
            // marks that no note is being handled. The engine is fetched again after the run
            // because the script has run in between.
            IZnTriggerEngine* engine = GetExistingEngine();
            if (engine != nullptr)
                engine->SetGlobalInteger("UnsafeKxZnTime", t);
            const ZnTriggerArg args[4] = {ZnTriggerArg::Bool(sounding), ZnTriggerArg::Int(channel + 1),
                                          ZnTriggerArg::Int(recordPitch), ZnTriggerArg::Int(velocity)};
            RunTrigger(m_triggerComposed, args, 4);
            engine = GetExistingEngine();
            if (engine != nullptr)
                engine->SetGlobalInteger("UnsafeKxZnTime", -1);
        }

        // Chord slots stop short of this block, so a chord note starts no chord of its own and
        // calls no followers; the voice's followers hear slot 0 alone.
        if (slot == 0)
        {
            // 25. Chord slots above the depth end their notes.
            int depth = ZnClampRange(static_cast<int64_t>(m_chordDepth) + m_chordDepthRange, 0, kZnMaxChordDepth);
            // Ends notes left over from a deeper chord. If the last chord reached slot 4 and the
            // depth is now 3, slots 3 and 4 are ended here, while slots 1 and 2 end their own
            // notes in step 18 when they compose below.
            if (m_highestChordSlot >= 0)
            {
                const int top = m_highestChordSlot < kZnVoiceSlots ? m_highestChordSlot : kZnVoiceSlots - 1;
                for (int k = depth < 1 ? 1 : depth; k <= top; ++k)
                {
                    VoiceComposeState& chord = m_slots[k];
                    if (chord.lastPitch >= 0 && chord.lastVelocity > 0)
                    {
                        // After its note-on, which may lie past its note time.
                        const int64_t struck = chord.noteOnTime > chord.noteTime ? chord.noteOnTime : chord.noteTime;
                        // No earlier than one pulse after the strike, and no earlier than the
                        // window now being composed: a chord note struck at 500 is ended at 960 if
                        // the window starts there.
                        const int64_t at = struck + 1 > from ? struck + 1 : from;
                        if (!m_composer->IsUnheardEnd(at))
                            events->AddNoteOff(at, Status(0x80, channel), Data(chord.lastPitch), 127);
                    }
                }
                m_highestChordSlot = -1;
            }
            // 26. The chord: each slot follows the one before.
            if (depth > 1)
            {
                // The loop covers the deepest possible chord and this draw sets how much of it
                // sounds. Depth 3 with range 2 composes slots 1 to 4; a draw of 1 gives 3, so slot
                // 4 rests in step 13.
                m_chordDepthNow = ZnClampInt(static_cast<int64_t>(m_chordDepth) - 1 + RandomSigned(m_chordDepthRange));
                VoiceComposedNote* previous = note;
                // The one-pulse window has no effect on length: a call with an input note returns
                // after one note. The returned note becomes the lead for the next slot.
                for (int k = 1; k < depth && previous != nullptr; ++k)
                    previous = compose(pulseTime, pulseTime + 1, events, k, previous, listeningInput, true,
                                       durationFromNote);
                m_highestChordSlot = depth - 1;
            }
            // 27. Followers compose one note for this one.
            TKxElementListIterator<Voice> followers(m_followers);
            // The type is tested because a voice may still be in this list while its type is no
            // longer Follows.
            while (Voice* follower = followers.Next())
                if (follower->m_voiceType == kZnVoiceFollows)
                    follower->compose(pulseTime, pulseTime + 1, events, 0, note, listeningInput, false,
                                      durationFromNote);
        }

        // 28. The slot moves on.
        state.lastPitch = sounding ? pitch : -magnitude;
        // Stored only now because the steps above needed the previous note's values. The delayed
        // time is kept apart from the composed one: it is the lower limit for the next strike in
        // step 17.
        state.noteTime = pulseTime;
        state.noteOnTime = noteOnTime;
        state.nextNoteTime = t + duration;
        // Notes longer than the bar's remainder carry over: from 180, a duration of 120 in a
        // 240-tick bar leads to 60.
        state.positionInBar = (state.positionInBar + duration) % barLength;
        if (state.positionInBar < 0)
            state.positionInBar += barLength;
        m_previousFeedback.CopyFrom(m_feedback);
        t += duration;

        // 29. The damper goes down again at the next bar.
        if (m_damperRelease && m_damper > 63)
        {
            // With 240 ticks to the bar, a note in bar 2 that ends at 730 reaches bar 3, and the
            // pedal (MIDI controller 64) is sent for tick 720, the bar line itself and not the end
            // of the note. Pedal values from 64 up mean down, hence the test against 63.
            const int64_t newBar = t / barLength;
            if (newBar > bar && m_playingFile != nullptr)
                m_playingFile->EmitMidi(ZnFromTicks(ppq, newBar * barLength), Status(0xB0, channel), 64,
                                        Data(m_damper), 3);
        }

        // 30.
        state.lastBarComposed = bar;
        // The next note's velocity starts its step up or down from this value, after the limits
        // and any pattern scaling.
        state.lastVelocity = static_cast<int32_t>(velocity);

        // 31.
        if (inputNote != nullptr || endTick < state.nextNoteTime)
            return note;
    }
}
