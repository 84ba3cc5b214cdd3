/*
 * Derives a piece's tempo and turns parameter values into its fields. Apart from ZnSetNothing,
 * each setter takes a generic runtime object and does nothing when it is not a Piece. Numbers,
 * meter and roots come from a prepared value when there is one and otherwise from the applied
 * text; rules are looked up by their text through the composer. The two tempo setters store their
 * input first and then call RecomputeTempo, which keeps beats per minute and pulses per minute in
 * step.
 */
#include "composer/runtime/Piece.h"

#include <cmath>
#include <vector>

#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/ZnValueText.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/ZnSetters.h"

namespace {

// Tempos are kept within 1..100000 bpm: at least 1 so no conversion divides by zero,
// and bounded so tempo x pulses per beat stays far inside 64 bits.
constexpr int64_t kMaxTempo = 100000;

// The cast gives null for a null object as well as for another runtime class, which is why each
// caller tests the result.
Piece* AsPiece(ZnRuntimeClass* object) { return dynamic_cast<Piece*>(object); }

// Never returns null: a missing value or text reads as "", so callers may look at the first
// character without a check.
const char* Text(Gemvane_File_ParameterInstance* value)
{
    const char* text = value ? value->GetAppliedText() : nullptr;
    return text ? text : "";
}

// Read before the lock when the value is an edit (prepared), else from the text.
int Number(Gemvane_File_ParameterInstance* value)
{
    if (const ZnPreparedValue* prepared = ZnPreparedFor(value))
        return prepared->number;
    return ZnReadInt(Text(value));
}

// An empty text yields the terminating zero, which matches no letter, so a flag set from it
// becomes false.
char PieceFirstLetter(Gemvane_File_ParameterInstance* value) { return Text(value)[0]; }

} // namespace

Piece::Piece(Composer* composer, Gemvane_File_ObjectInstance* instance)
    : ZnRuntimeClass(instance, composer ? composer->GetPlayingFile() : nullptr), m_composer(composer)
{
    ZnParseMeter("4:4", m_meter);
    // Until the first recompute the tempo is the default 60 bpm; at 960 pulses per beat that is
    // 57600 pulses per minute.
    const int64_t ppq = composer ? composer->GetPulsesPerBeat() : 960;
    m_tempoPerMinute = static_cast<int64_t>(m_tempo * static_cast<double>(ppq));
}

// Runs while the object is still a Piece; once the base destructor starts, virtual calls no longer
// reach this class.
Piece::~Piece() { CloseScripting(); }

void Piece::RecomputeTempo()
{
    // A host's tempo holds as it is (no range drawn).
    const Gemvane_File* document = m_composer ? m_composer->GetDocument() : nullptr;
    // Zero or less means that no host tempo is set, and the piece's own setting and range apply.
    const double host = document ? document->GetHostTempo() : 0.0;
    const int64_t ppq = m_composer ? m_composer->GetPulsesPerBeat() : 960;
    if (host > 0) {
        // Fractions kept (121.7 bpm is not 121); pulses per minute rounded.
        m_tempo = host < 1 ? 1.0 : (host > kMaxTempo ? static_cast<double>(kMaxTempo) : host);
        // 121.7 bpm at 960 pulses per beat gives 116832; rounding keeps a product that lands just
        // below a whole number from losing a pulse.
        m_tempoPerMinute = std::llround(m_tempo * static_cast<double>(ppq));
    } else {
        // Widened before the addition so that an extreme setting and range cannot overflow 32
        // bits. A setting of 3 with a draw of -5 gives -2, which is then raised to 1.
        int64_t tempo = static_cast<int64_t>(m_tempoSetting) + RandomSigned(m_tempoRange);
        if (tempo < 1)
            tempo = 1;
        if (tempo > kMaxTempo)
            tempo = kMaxTempo;
        m_tempo = static_cast<double>(tempo);
        // The tempo is a whole number here, so the cast has no fraction to drop and no rounding is
        // needed.
        m_tempoPerMinute = static_cast<int64_t>(m_tempo * static_cast<double>(ppq));
    }
    // The limit on bpm does not ensure this by itself, since the product also depends on the
    // pulses per beat.
    if (m_tempoPerMinute < 1)
        m_tempoPerMinute = 1;
}

// While a host tempo is in force the setting is only remembered; it counts from the first
// recompute without one.
void ZnSetPieceTempo(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object)) {
        piece->m_tempoSetting = Number(value);
        piece->RecomputeTempo();
    }
}

void ZnSetPieceTempoRange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object)) {
        piece->m_tempoRange = Number(value);
        piece->RecomputeTempo();
    }
}

void ZnSetPieceMeter(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object)) {
        if (const ZnPreparedValue* prepared = ZnPreparedFor(value))
            piece->m_meter = prepared->meter;
        else
            ZnParseMeter(Text(value), piece->m_meter);
    }
}

void ZnSetPieceLength(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object))
        piece->m_length = Number(value);
}

void ZnSetPieceLengthRange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object))
        piece->m_lengthRange = Number(value);
}

void ZnSetPieceGap(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object))
        piece->m_gap = Number(value);
}

void ZnSetPieceGapRange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object))
        piece->m_gapRange = Number(value);
}

void ZnSetPieceLengthUnits(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object)) {
        // Only the first letter decides, in either case: "bars" and "B" select bars, anything else
        // or an empty text does not.
        const char c = PieceFirstLetter(value);
        piece->m_lengthInBars = (c == 'b' || c == 'B');
    }
}

// Each call draws again, so applying an unchanged list of several roots can change the root.
void ZnSetPieceRoots(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Piece* piece = AsPiece(object);
    if (!piece)
        return;
    if (const ZnPreparedValue* prepared = ZnPreparedFor(value)) {
        // The same draw as ZnRandomWord's, from the words read before the lock.
        const std::vector<uint8_t>& roots = prepared->roots;
        // The empty case is split off because there is no index to draw. With three roots the
        // index is 0, 1 or 2, and a root listed twice takes two of those places.
        piece->m_root = roots.empty() ? ZnRootNoteValue("C")
                                      : roots[ZnEngineRandom().NextBelow(static_cast<uint32_t>(roots.size()))];
        return;
    }
    piece->m_root = ZnRootNoteValue(ZnRandomWord(Text(value)));
}

void ZnSetPieceNextNoteRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Piece* piece = AsPiece(object);
    // The static_cast is unchecked, so the kind number passed to FindRule and the class must stay
    // paired: 2 with FJRule here, 3 with HRule and 5 with SRule below.
    if (piece && piece->m_composer)
        piece->m_nextNoteRule = static_cast<FJRule*>(piece->m_composer->FindRule(Text(value), 2));
}

void ZnSetPieceHarmonyRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Piece* piece = AsPiece(object);
    if (piece && piece->m_composer)
        piece->m_harmonyRule = static_cast<HRule*>(piece->m_composer->FindRule(Text(value), 3));
}

void ZnSetPieceScaleRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    Piece* piece = AsPiece(object);
    if (piece && piece->m_composer)
        piece->m_scaleRule = static_cast<SRule*>(piece->m_composer->FindRule(Text(value), 5));
}

void ZnSetPieceTempoEnvelopeRange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object))
        piece->m_tempoEnvelopeRange = Number(value);
}

void ZnSetPieceTempoEnvelope(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    // Only the pointer is kept, not a copy of the points; a null value clears it.
    if (Piece* piece = AsPiece(object))
        piece->m_tempoEnvelope = value ? value->GetEnvelope() : nullptr;
}

void ZnSetPieceTempoChange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value)
{
    if (Piece* piece = AsPiece(object)) {
        const char c = PieceFirstLetter(value);
        piece->m_tempoChange = (c == 'y' || c == 'Y');
    }
}

// Reads neither argument, so both may be null.
void ZnSetNothing(ZnRuntimeClass*, Gemvane_File_ParameterInstance*) {}
