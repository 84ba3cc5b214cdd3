/*
 * Builds the runtime rules, piece and voices from the document and drives them, window by window,
 * into a list of MIDI events. Construction creates the objects first, then links voices by name
 * and works out the piece's length, because both need the finished set. A tick refills the note
 * allowance, cancels notes of muted voices, steps controllers and bar triggers, lets the voices
 * compose and drops old history. The lists here only refer to the runtime objects, which are
 * reached and deleted through their document instances. Times are in pulses, bar arithmetic in
 * ticks of 60 to the beat.
 */
#include "composer/runtime/Composer.h"

#include "composer/document/GemvaneLimits.h"

#include <cstdio>
#include <cstring>

#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "base/KxStr.h"
#include "composer/core/ZnGlobals.h"
#include "composer/core/ZnMeter.h"
#include "composer/core/ZnRandom.h"
#include "composer/core/ZnTime.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "composer/runtime/ZnSetters.h"
#include "composer/runtime/ZnTriggerEngine.h"

namespace {

// Name of the hidden live rule instance: "F", "R", 0x01.
const char kLiveRuleName[] = {'F', 'R', 0x01, 0};

// Voice types in the order a tick composes them; Follows voices are composed by their leaders.
const int32_t kComposeOrder[] = {kZnVoiceFixedPattern, kZnVoiceListening, kZnVoiceRepeatBar, kZnVoiceAmbient,
                                 kZnVoiceRhythmic};

// Parsed once, on first use, and kept for the life of the program, so GetPieceMeter can hand out a
// reference to it.
const ZnMeter& DefaultMeter()
{
    static const ZnMeter meter = [] {
        ZnMeter m;
        ZnParseMeter("4:4", m);
        return m;
    }();
    return meter;
}

int32_t ClampToInt32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Rounds ticks up to whole bars.
int64_t RoundUpToBars(int64_t ticks, int64_t barLength)
{
    // A bar length below 1 would make the remainder below divide by zero, so the ticks come back
    // unrounded. Otherwise 500 ticks with bars of 240 leave a rest of 20 and grow by 220 to 720.
    if (barLength < 1)
        return ticks;
    int64_t rest = ticks % barLength;
    if (rest > 0)
        ticks += barLength - rest;
    return ticks;
}

// Takes every event out of the list, lets fn look at each, and puts them back in order.
template <class Fn> void ForEachEvent(KxMidiEventList* list, Fn fn)
{
    if (!list)
        return;
    kx_midi_event* chain = list->TakeEventsUntil(-1);
    kx_midi_event* kept = nullptr;
    kx_midi_event** tail = &kept;
    while (chain) {
        // The link is read before it is cut, and fn sees a single event with no successor. The
        // tail pointer appends each one, so the kept chain has the same order as the one taken
        // out.
        kx_midi_event* next = chain->next;
        chain->next = nullptr;
        fn(chain);
        *tail = chain;
        tail = &chain->next;
        chain = next;
    }
    while (kept) {
        kx_midi_event* next = kept->next;
        kept->next = nullptr;
        list->InsertEvent(kept->time, kept);
        kept = next;
    }
}

// Rules of every kind are made alike and kept in their kind's list.
template <class Rule>
BaseRule* AddRule(TKxElementList<BaseRule>& rules, Gemvane_File_ObjectInstance* instance, PlayingFile* playingFile)
{
    // The list does not own the rule; DetachRuntimeObject takes it out of the list and deletes it
    // through the instance.
    BaseRule* rule = new Rule(instance, playingFile);
    rules.Insert(rule);
    return rule;
}

// Calls fn for every object instance of the document, type by type.
template <class Fn> void ForEachInstance(Gemvane_File* document, Fn fn)
{
    if (!document)
        return;
    for (int type = 1; type <= kZnObjectTypeCount; ++type) {
        TKxElementList<Gemvane_File_ObjectInstance>* instances = document->GetInstanceList(type);
        if (!instances)
            continue;
        TKxElementListIterator<Gemvane_File_ObjectInstance> it(*instances);
        while (Gemvane_File_ObjectInstance* instance = it.Next())
            fn(instance);
    }
}

} // namespace

Composer::Composer(PlayingFile* playingFile, int64_t start)
    : m_id(ZnNextEventId()), m_start(start), m_playingFile(playingFile),
      m_document(playingFile ? playingFile->GetDocument() : nullptr), m_controllerStepTime(start)
{
    // None of these lists deletes its elements: the runtime objects go through their document
    // instances, and an owning list would free them a second time.
    m_scaleRules.SetOwnsElements(false);
    m_harmonyRules.SetOwnsElements(false);
    m_rhythmRules.SetOwnsElements(false);
    m_nextNoteRules.SetOwnsElements(false);
    m_voices.SetOwnsElements(false);
    std::memset(&m_inputTable, 0, sizeof(m_inputTable));
    std::memset(&m_outputTable, 0, sizeof(m_outputTable));
    m_startTicks = ZnToTicks(GetPulsesPerBeat(), start);
    if (m_playingFile)
        m_playingFile->SetComposer(this);

    ForEachInstance(m_document, [this](Gemvane_File_ObjectInstance* instance) { CreateRuntimeObject(instance); });

    // A voice can name a leader or a repeat source that is created after it, so pending names are
    // resolved only when all voices are in the list.
    TKxElementListIterator<Voice> it(m_voices);
    while (Voice* voice = it.Next()) {
        if (!voice->m_pendingLeaderName.empty())
            voice->ResolveLeader();
        if (!voice->m_pendingRepeatName.empty())
            voice->ResolveRepeatVoice();
    }

    // Needs m_piece and its parameters, which exist only after the creation loop; without a piece
    // it falls back to one bar and no gap.
    ComputeTiming();
    m_built = true;
    m_barNumber = 0;
}

Composer::~Composer()
{
    // Notes are ended while the voices and the playing file can still be reached; the loop below
    // deletes the voices.
    AllNotesOff(false, true);
    ForEachInstance(m_document,
                    [this](Gemvane_File_ObjectInstance* instance) { DetachRuntimeObject(instance, true); });
    // Another composer may have registered itself with the playing file by now, and its pointer
    // must stay.
    if (m_playingFile && m_playingFile->GetComposer() == this)
        m_playingFile->SetComposer(nullptr);
}

TKxElementList<BaseRule>& Composer::GetRules(int kind)
{
    // The kind is also the object type number of the rule. Other numbers would fall through to the
    // scale rules, which is why FindRule checks the range before it calls.
    switch (kind) {
    case 2: return m_nextNoteRules;
    case 3: return m_harmonyRules;
    case 4: return m_rhythmRules;
    default: return m_scaleRules;
    }
}

int64_t Composer::GetPulsesPerBeat() const
{
    int64_t ppq = m_document ? m_document->GetPulsesPerBeat() : 960;
    return ppq < 1 ? 1 : ppq;
}

int64_t Composer::GetTempoPerMinute() const
{
    // The rate is in pulses per minute. Without a piece it stands for 60 beats a minute, 57600 at
    // 960 pulses per beat, and it never drops below 1 because the time conversions take it as
    // their rate.
    int64_t rate = m_piece ? m_piece->GetTempoPerMinute() : 60 * GetPulsesPerBeat();
    return rate < 1 ? 1 : rate;
}

const ZnMeter& Composer::GetPieceMeter() const
{
    if (m_piece && m_piece->GetMeter().IsSet())
        return m_piece->GetMeter();
    return DefaultMeter();
}

// Makes the runtime object for a rule, piece or voice, links it to its instance, applies one value
// per parameter and then sets up the scripts. The scripts come last so that they meet an object
// whose parameters are already set. Other instance types get no object but still pass through the
// value choice.
void Composer::CreateRuntimeObject(Gemvane_File_ObjectInstance* instance)
{
    if (!instance)
        return;
    const int type = instance->GetType();
    ZnRuntimeClass* object = nullptr;
    switch (type) {
    case kZnObjectFrequencyJumpRule:
        object = AddRule<FJRule>(m_nextNoteRules, instance, m_playingFile);
        break;
    case kZnObjectHarmonyRule:
        object = AddRule<HRule>(m_harmonyRules, instance, m_playingFile);
        break;
    case kZnObjectRhythmRule:
        object = AddRule<RRule>(m_rhythmRules, instance, m_playingFile);
        break;
    case kZnObjectScaleRule:
        object = AddRule<SRule>(m_scaleRules, instance, m_playingFile);
        break;
    case kZnObjectPiece: {
        Piece* piece = new Piece(this, instance);
        m_piece = piece;
        object = piece;
        break;
    }
    case kZnObjectVoice: {
        Voice* voice = new Voice(this, instance);
        m_voices.Insert(voice);
        object = voice;
        break;
    }
    default:
        break;
    }
    if (object)
        instance->SetRuntimeObject(object);

    // One value instance per parameter, chosen by the value-choice generator.
    TKxElementListIterator<Gemvane_File_Parameter> params(instance->GetParameters());
    while (Gemvane_File_Parameter* parameter = params.Next()) {
        TKxElementList<Gemvane_File_ParameterInstance>& values = parameter->GetValues();
        const int n = values.Count();
        int k = 0;
        // Drawn even when the instance has no runtime object, so the generator advances once for
        // each parameter that has values. With three values, a draw of 7 picks index 1.
        if (n > 0)
            k = ZnValueChoiceNext() % n;
        Gemvane_File_ParameterInstance* value = n > 0 ? KxElementListGetAt(values, k) : nullptr;
        if (object && value) {
            if (ZnParameterSetter setter = ZnFindSetter(parameter->GetId()))
                setter(object, value);
        }
    }

    // Scripts belong to the piece and the voices; rules stop here.
    if (!object || !ZnIsScriptingEnabled() || (type != kZnObjectPiece && type != kZnObjectVoice))
        return;
    object->m_triggerBar.Clear();
    object->m_triggerMidiInCC.Clear();
    object->m_triggerMidiInNote.Clear();
    object->m_triggerComposed.Clear();
    auto script = [instance](const char* name) { return instance->GetParameterInstanceByName(name); };
    object->CallTrigger(m_document, script("Script_Start"), "zn_trigger_start", nullptr, true);
    object->CallTrigger(m_document, script("Script_Stop"), "zn_trigger_stop", &object->m_triggerStop, false);
    object->CallTrigger(m_document, script("Script_Bar"), "zn_trigger_bar", &object->m_triggerBar, false);
    object->CallTrigger(m_document, script("Script_MidiIn_CC"), "zn_trigger_midiin_cc", &object->m_triggerMidiInCC,
                        false);
    if (type == kZnObjectPiece) {
        object->CallTrigger(m_document, script("Script_MidiIn_Note"), "zn_trigger_midiin_note",
                            &object->m_triggerMidiInNote, false);
        return;
    }
    object->CallTrigger(m_document, script("Script_Composed"), "zn_trigger_composed", &object->m_triggerComposed,
                        false);
    const bool emits = object->CallTrigger(m_document, script("Script_MidiIn_Note"), "zn_trigger_midiin_note",
                                           &object->m_triggerMidiInNote, false);
    // Voice type and channel were set by the parameter setters above, so this test cannot move
    // ahead of that loop.
    Voice* voice = static_cast<Voice*>(object);
    if (emits && voice->m_voiceType == kZnVoiceListening && m_playingFile)
        m_playingFile->SetListeningEmitter(voice->m_channel);
}

// Takes the object out of its list or clears m_piece. With deleteObject false the object and its
// link from the instance survive, which RemoveRuntimeObject needs while it repairs the links to a
// rule.
void Composer::DetachRuntimeObject(Gemvane_File_ObjectInstance* instance, bool deleteObject)
{
    if (!instance)
        return;
    ZnRuntimeClass* object = instance->GetRuntimeObject();
    if (!object)
        return;
    switch (instance->GetType()) {
    case kZnObjectFrequencyJumpRule:
    case kZnObjectHarmonyRule:
    case kZnObjectRhythmRule:
    case kZnObjectScaleRule: {
        GetRules(instance->GetType()).Remove(static_cast<BaseRule*>(object));
        break;
    }
    case kZnObjectPiece:
        if (m_piece == object)
            m_piece = nullptr;
        break;
    case kZnObjectVoice:
        m_voices.Remove(static_cast<Voice*>(object));
        break;
    default:
        break;
    }
    if (deleteObject) {
        // The instance forgets the object before it is deleted, so nothing can reach a dead object
        // through the document.
        instance->SetRuntimeObject(nullptr);
        delete object;
    }
}

void Composer::RemoveRuntimeObject(Gemvane_File_ObjectInstance* instance)
{
    if (!instance)
        return;
    ZnRuntimeClass* object = instance->GetRuntimeObject();
    if (!object)
        return;
    // The order matters: once the rule is out of its list, FindRule can no longer return it when
    // the links are applied again. Only after that is the instance's pointer cleared and the
    // object deleted.
    DetachRuntimeObject(instance, false);
    // Kind 0 is what BaseRule reports, so the cast below holds.
    if (object->GetRuntimeKind() == 0)
        ReapplyRuleLinks(static_cast<BaseRule*>(object));
    instance->SetRuntimeObject(nullptr);
    delete object;
}

void Composer::ReapplyRuleLinks(BaseRule* rule)
{
    if (!rule)
        return;
    // A link to a rule that goes away is re-applied from its parameter; the name now
    // matches nothing, so a rule of that kind is picked again (or none).
    auto reapply = [](ZnRuntimeClass* object, int32_t parameterId) {
        Gemvane_File_ObjectInstance* instance = object->GetInstance();
        if (!instance)
            return;
        ZnApplyParameterValue(object, instance->GetParameterInstanceById(parameterId));
    };
    // Takes the link by reference, whatever its rule type, and clears the owner's own field. The
    // null goes in before the parameter is applied, so that if no new rule is assigned the field
    // does not keep a pointer to the rule about to be deleted.
    auto unlink = [rule, &reapply](ZnRuntimeClass* object, auto*& link, int32_t parameterId) {
        if (static_cast<BaseRule*>(link) != rule)
            return;
        link = nullptr;
        reapply(object, parameterId);
    };
    // The numbers are the ids of the parameters that set each link, so an id must match the field
    // beside it. The piece has three links to check, a voice has a rhythm link as well.
    if (m_piece) {
        unlink(m_piece, m_piece->m_nextNoteRule, 25);
        unlink(m_piece, m_piece->m_harmonyRule, 26);
        unlink(m_piece, m_piece->m_scaleRule, 27);
    }
    TKxElementListIterator<Voice> it(m_voices);
    while (Voice* voice = it.Next()) {
        unlink(voice, voice->m_nextNoteRule, 61);
        unlink(voice, voice->m_harmonyRule, 62);
        unlink(voice, voice->m_rhythmRule, 63);
        unlink(voice, voice->m_scaleRule, 64);
    }
}

void Composer::ForgetVoice(Voice* gone)
{
    // The voice that goes may still be in the list and is skipped; the others drop their
    // references to it, and then the channel pool does.
    TKxElementListIterator<Voice> it(m_voices);
    while (Voice* voice = it.Next())
        if (voice != gone)
            voice->ForgetVoice(gone);
    m_pool.ForgetVoice(this, gone);
}

// Draws the length and gap afresh on each call, as the base value plus a signed random part, and
// turns them into ticks and then into absolute end times in pulses. The drawn values are also
// stored in the piece, limited to 32 bits.
void Composer::ComputeTiming()
{
    int64_t length = 1;
    int64_t gap = 0;
    bool inBars = true;
    if (m_piece) {
        length = static_cast<int64_t>(RandomSigned(m_piece->m_lengthRange)) + m_piece->m_length;
        gap = static_cast<int64_t>(RandomSigned(m_piece->m_gapRange)) + m_piece->m_gap;
        inBars = m_piece->m_lengthInBars;
    }
    // A length below 1 would divide the controller step by zero or never end.
    if (length < 1)
        length = 1;
    if (gap < 0)
        gap = 0;
    if (m_piece) {
        m_piece->m_chosenLength = ClampToInt32(length);
        m_piece->m_chosenGap = ClampToInt32(gap);
    }
    const int64_t bar = GetPieceMeter().barLength;
    const int64_t ppq = GetPulsesPerBeat();
    const int64_t rate = GetTempoPerMinute();
    // Lengths in bars need no rounding: 4 bars of 240 ticks and a gap of 1 give 960 and 1200.
    if (inBars) {
        m_pieceLengthTicks = length * bar;
        m_piecePlusGapTicks = m_pieceLengthTicks + gap * bar;
    } else {
        // Lengths in seconds are rounded up to whole bars, and the gap is added to the rounded
        // length before it is rounded in turn. With bars of 240, a length of 500 ticks becomes
        // 720; a gap of 100 then makes 820, which becomes 960.
        m_pieceLengthTicks = RoundUpToBars(ZnSecondsToTicks(length, ppq, rate), bar);
        m_piecePlusGapTicks = RoundUpToBars(ZnSecondsToTicks(gap, ppq, rate) + m_pieceLengthTicks, bar);
    }
    // Keeps the later steps well defined: the length divides the elapsed percentage in Tick, and
    // the end of the gap must not come before the end of the piece.
    if (m_pieceLengthTicks < 1)
        m_pieceLengthTicks = 1;
    if (m_piecePlusGapTicks < m_pieceLengthTicks)
        m_piecePlusGapTicks = m_pieceLengthTicks;
    m_pieceEnd = ZnFromTicks(ppq, m_pieceLengthTicks) + m_start;
    m_gapEnd = ZnFromTicks(ppq, m_piecePlusGapTicks) + m_start;
}

// The id waits for the next Tick, which has the event list in which the pending notes can be
// cancelled.
void Composer::QueueMutedVoice(int32_t voiceId) { m_mutedVoices.push_back(voiceId); }

// Spends credit for one note and reports whether there was enough. A note costs the tempo rate, so
// the credit stays in whole numbers: a full credit pays for kGemvaneMaxNotesPerSecond notes.
// Negative credit means it has not been filled yet and starts full. A refused note costs nothing
// and is counted.
bool Composer::TakeNoteAllowance()
{
    const int64_t cost = GetTempoPerMinute();
    if (m_noteCredit < 0)
        m_noteCredit = kGemvaneMaxNotesPerSecond * cost;
    if (m_noteCredit < cost) {
        ++m_droppedNotes;
        return false;
    }
    m_noteCredit -= cost;
    return true;
}

void Composer::Tick(int64_t from, int64_t to, KxMidiEventList* events, bool listeningInput)
{
    const int64_t ppq = GetPulsesPerBeat();
    {
        // The window's share of the notes-per-second limit.
        const int64_t cap = kGemvaneMaxNotesPerSecond * GetTempoPerMinute();
        // A window that runs backwards earns nothing. Cutting a long one to the cap keeps the
        // multiplication below small and loses no credit, since a window of that length already
        // fills it.
        const int64_t window = to > from ? (to - from < cap ? to - from : cap) : 0;
        if (m_noteCredit < 0)
            m_noteCredit = cap;
        // A window lasts pulses * 60 / rate seconds and a note costs the rate, so the rate cancels
        // out. At 960 pulses per beat and a rate of 57600, a window of 960 pulses is one second
        // and earns exactly the full credit.
        m_noteCredit += window * 60 * kGemvaneMaxNotesPerSecond;
        if (m_noteCredit > cap)
            m_noteCredit = cap;
    }

    // 1. Pending note-ons of voices muted since the last tick are cancelled.
    while (!m_mutedVoices.empty()) {
        const int32_t id = m_mutedVoices.front();
        m_mutedVoices.pop_front();
        ForEachEvent(events, [id](kx_midi_event* e) {
            // A note-on with velocity 0 is a note-off in MIDI and has to go through, or a note
            // already sounding would hang.
            if (e->id == id && (e->message[0] & 0xF0) == 0x90 && e->message[2] != 0)
                e->cancelled = 1;
        });
    }

    // 2. Controllers on a fixed 5-tick grid, bars and bar triggers.
    int64_t step = ZnFromTicks(ppq, 5);
    if (step < 1)
        step = 1;
    const int64_t barLength = GetPieceMeter().barLength > 0 ? GetPieceMeter().barLength : 240;
    const int64_t pieceTicks = m_pieceLengthTicks > 0 ? m_pieceLengthTicks : 1;
    // The step time carries over from tick to tick, so the grid does not depend on how the windows
    // are cut. It begins at the start of the piece, and a step that falls exactly on the window's
    // end is taken now, not in the next tick.
    while (m_controllerStepTime <= to) {
        const int64_t e = ZnToTicks(ppq, m_controllerStepTime - m_start);
        float percent = 100.0f * static_cast<float>(e) / static_cast<float>(pieceTicks);
        if (percent > 100.0f)
            percent = 100.0f;
        if (percent < 0.0f)
            percent = 0.0f;
        // Stored in 8.24: 240 ticks of a 960-tick piece are 25 percent, or 25 * 16777216. The
        // limit of 100 holds during the gap after the piece and keeps the product within 32 bits.
        m_elapsedPercent = static_cast<int32_t>(percent * 16777216.0f);
        // Bars count from 1: with bars of 240, tick 239 is in bar 1 and tick 240 in bar 2. If the
        // stored number is still 0, as after construction, the first step also runs the triggers
        // for bar 1.
        const int32_t b = ClampToInt32(e / barLength + 1);
        if (b != m_barNumber) {
            m_barNumber = b;
            if (ZnIsScriptingEnabled())
                RunBarTriggers();
        }
        // Runs after the bar triggers of the same step, so a change made by a script is already in
        // place for the controllers.
        TKxElementListIterator<Voice> it(m_voices);
        while (Voice* voice = it.Next())
            voice->updateControllers(m_controllerStepTime, ZnToTicks(ppq, m_controllerStepTime), m_elapsedPercent,
                                     events);
        m_controllerStepTime += step;
    }

    // 3. Voices compose, by type in a fixed order.
    for (int32_t type : kComposeOrder) {
        TKxElementListIterator<Voice> it(m_voices);
        while (Voice* voice = it.Next()) {
            if (voice->m_voiceType != type)
                continue;
            Lock();
            // Listening voices are driven by their queued input notes instead of the time window,
            // and with listeningInput set so are the voices of the other types in the order.
            if (type == kZnVoiceListening || listeningInput)
                ComposeInputNotes(voice, from, events, listeningInput);
            else
                voice->compose(from, to, events, 0, nullptr, listeningInput, false, false);
            Unlock();
        }
    }

    // 4. History no repeat can reach any more goes.
    ExpireComposedNotes();
}

// Plays the queued input of one voice. Of the notes down at the same time, one is the held note
// and goes through compose; the others are sent straight to the voice's channel. With 60 held, a
// 64 is passed on directly both when struck and when released, and the release of 60 is composed
// and frees the place for the next note struck.
void Composer::ComposeInputNotes(Voice* voice, int64_t from, KxMidiEventList* events, bool listeningInput)
{
    if (!voice->m_inputNotes.LastItem())
        return;
    const int64_t ppq = GetPulsesPerBeat();
    const int64_t t = ZnToTicks(ppq, from);
    const int64_t barLength = voice->GetMeter().barLength > 0 ? voice->GetMeter().barLength : 240;
    const int channel = voice->m_channel;
    // Notes a script queues while these are composed wait for the next tick.
    TKxElementList<VoiceComposedNote> queued(false);
    voice->m_inputNotes.MoveAllTo(queued);
    TKxElementListIterator<VoiceComposedNote> it(queued);
    while (VoiceComposedNote* note = it.Next()) {
        // Input is placed at the start of the window, whatever time it carried. Bar and position
        // count from time zero, and the bar from 0, unlike m_barNumber: with bars of 240, tick 500
        // is bar 2, position 20.
        note->time = t;
        note->bar = t / barLength;
        note->position = t % barLength;
        const int pitch = note->pitch & 0x7F;
        if (note->sounding) {
            // A negative pitch means that no note is held.
            if (voice->m_heldInputPitch < 0) {
                voice->m_heldInputPitch = pitch;
                voice->compose(from, from + 1, events, 0, note, listeningInput, false, !listeningInput);
            } else if (events && MidiChannelPool::IsChannel(channel)) {
                events->AddShortEvent(from, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(pitch),
                                      static_cast<uint8_t>(note->velocity & 0x7F), 3);
            }
        } else {
            if (pitch == voice->m_heldInputPitch) {
                // Cleared before compose runs, so the voice already counts as having no held note
                // while the release is composed.
                voice->m_heldInputPitch = -1;
                voice->compose(from, from + 1, events, 0, note, listeningInput, false, !listeningInput);
            } else if (events && MidiChannelPool::IsChannel(channel)) {
                events->AddShortEvent(from, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(pitch), 127,
                                      3);
            }
        }
    }
}

// Passes the new bar number to the bar trigger of the first piece instance and then to those of
// the voices. Instances without a runtime object are passed over.
void Composer::RunBarTriggers()
{
    if (!m_document)
        return;
    const ZnTriggerArg arg = ZnTriggerArg::Int(m_barNumber);
    if (TKxElementList<Gemvane_File_ObjectInstance>* pieces = m_document->GetInstanceList(kZnObjectPiece)) {
        Gemvane_File_ObjectInstance* first = KxElementListGetAt(*pieces, 0);
        if (first && first->GetRuntimeObject())
            first->GetRuntimeObject()->RunTrigger(first->GetRuntimeObject()->m_triggerBar, &arg, 1);
    }
    if (TKxElementList<Gemvane_File_ObjectInstance>* voices = m_document->GetInstanceList(kZnObjectVoice)) {
        TKxElementListIterator<Gemvane_File_ObjectInstance> it(*voices);
        while (Gemvane_File_ObjectInstance* instance = it.Next())
            if (ZnRuntimeClass* object = instance->GetRuntimeObject())
                object->RunTrigger(object->m_triggerBar, &arg, 1);
    }
}

void Composer::ExpireComposedNotes()
{
    // The farthest reach of any voice applies to all of them, because a voice may repeat the notes
    // of another. That is why the maximum is found before anything expires.
    int64_t k = 0;
    TKxElementListIterator<Voice> it(m_voices);
    while (Voice* voice = it.Next()) {
        const int64_t reach = static_cast<int64_t>(voice->m_repeatHistory) + voice->m_repeatHistoryRange;
        if (reach > k)
            k = reach;
    }
    TKxElementListIterator<Voice> it2(m_voices);
    while (Voice* voice = it2.Next())
        voice->ExpireComposedNotesBefore(voice->m_slots[0].lastBarComposed - (k + 1));
}

// Lets the voices end their own notes first and then sends a note-off for whatever the output
// table still shows as held. These come one pulse after the latest strike of any voice, or after
// the start when there is none later, so no note-off precedes its note. The table is emptied at
// the end even when there is no playing file to send to.
void Composer::AllNotesOff(bool sendResets, bool single)
{
    int64_t latest = m_start;
    TKxElementListIterator<Voice> it(m_voices);
    while (Voice* voice = it.Next()) {
        Lock();
        voice->allNotesOff(single);
        // The last strike, not only the last note time: a note delayed past its note
        // time is ended after it starts.
        const int64_t t = voice->GetLastStrikeTime();
        if (t > latest)
            latest = t;
        // Controller 121 resets the channel's controllers, one pulse after this voice's last
        // strike.
        if (sendResets && m_playingFile && MidiChannelPool::IsChannel(voice->m_channel))
            m_playingFile->EmitMidi(t + 1, 0xB0 | voice->m_channel, 121, 0, 3);
        Unlock();
    }
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            if (!m_outputTable.held[channel][note])
                continue;
            if (!m_playingFile)
                continue;
            kx_midi_event* e = m_playingFile->EmitNoteOff(latest + 1, 0x80 | channel, note, 127);
            if (e && m_playingFile->IsRecording())
                m_playingFile->RecordEvent(e);
        }
    }
    std::memset(&m_outputTable, 0, sizeof(m_outputTable));
}

// Finds a rule by name, ignoring case, and otherwise picks one at random. A match returns before
// any random number is drawn, so it does not disturb the engine's sequence.
BaseRule* Composer::FindRule(const char* name, int kind)
{
    if (kind < 2 || kind > 5)
        return nullptr;
    if (!name)
        name = "";
    TKxElementList<BaseRule>& rules = GetRules(kind);
    // Only the rules before the hidden live rule take part in a random pick, but a
    // rule after it is still found by its name.
    int counted = 0;
    bool counting = true;
    TKxElementListIterator<BaseRule> it(rules);
    while (BaseRule* rule = it.Next()) {
        Gemvane_File_ObjectInstance* instance = rule->GetInstance();
        const char* ruleName = instance ? instance->GetName() : "";
        if (KxStrICmp(ruleName, name) == 0)
            return rule;
        if (std::strcmp(ruleName, kLiveRuleName) == 0)
            counting = false;
        if (counting)
            ++counted;
    }
    if (counted == 0)
        return nullptr;
    // The rules counted are the ones at the front of the list, so the draw serves directly as an
    // index. With A, B, the live rule and C, the count is 2 and the pick is A or B; with the live
    // rule in front, the count is 0 and the result is null.
    const int k = static_cast<int>(ZnEngineRandom().NextBelow(static_cast<uint32_t>(counted)));
    return KxElementListGetAt(rules, k);
}

Voice* Composer::FindVoiceByName(const char* name)
{
    if (!name)
        return nullptr;
    TKxElementListIterator<Voice> it(m_voices);
    while (Voice* voice = it.Next()) {
        Gemvane_File_ObjectInstance* instance = voice->GetInstance();
        // Case matters here, unlike in FindRule.
        if (instance && std::strcmp(instance->GetName(), name) == 0)
            return voice;
    }
    return nullptr;
}

// Measured from time zero, since m_pieceEnd includes the start, whereas GetElapsedMs counts from
// the start of the piece.
int64_t Composer::GetPieceEndMs() const { return ZnPulsesToMs(m_pieceEnd, GetTempoPerMinute()); }

int64_t Composer::GetElapsedMs() const
{
    // Based on the next controller step, so the value advances in steps of the 5-tick grid.
    return ZnPulsesToMs(m_controllerStepTime - m_start, GetTempoPerMinute());
}

// Writes bar:beat:pulse, with bar and beat counted from 1 and the pulse from 0. With bars of 240
// and 960 pulses per beat, tick 315 is bar 2 with 75 ticks left, which is beat 2 and 15 ticks, and
// gives 2:02:240. A short buffer gets a cut but terminated text.
void Composer::FormatPosition(char* out, int size) const
{
    if (!out || size <= 0)
        return;
    const int64_t ppq = GetPulsesPerBeat();
    const int64_t barLength = GetPieceMeter().barLength > 0 ? GetPieceMeter().barLength : 240;
    const int64_t e = ZnToTicks(ppq, m_controllerStepTime - m_start);
    const int64_t bar = e / barLength + 1;
    const int64_t r = e % barLength;
    const int64_t beat = r / 60 + 1;
    const int64_t pulse = ZnFromTicks(ppq, r % 60);
    std::snprintf(out, static_cast<size_t>(size), "%0d:%02d:%03d", ClampToInt32(bar), ClampToInt32(beat),
                  ClampToInt32(pulse));
}

int Composer::AcquireChannel(Voice* voice, int channel, int program)
{
    return m_pool.Acquire(voice, channel, program);
}

void Composer::ReleaseChannel(Voice* voice, int channel)
{
    if (!MidiChannelPool::IsChannel(channel))
        return;
    m_pool.Release(this, voice, channel);
    // Other voices may share the channel, so it is silenced only when its last user has gone.
    // Controller 123 ends all notes and 121 resets the controllers, both one pulse after the
    // voice's last strike so that they do not overtake it.
    if (m_pool.GetCount(channel) == 0 && m_playingFile) {
        const int64_t t = (voice ? voice->GetLastStrikeTime() : m_start) + 1;
        m_playingFile->EmitMidi(t, 0xB0 | channel, 123, 0, 3);
        m_playingFile->EmitMidi(t, 0xB0 | channel, 121, 0, 3);
    }
}

void Composer::Lock()
{
    // Does nothing without a document, and Unlock makes the same test, so the pairs stay balanced
    // as long as m_document does not change between them.
    if (m_document)
        m_document->Lock();
}

void Composer::Unlock()
{
    if (m_document)
        m_document->Unlock();
}
