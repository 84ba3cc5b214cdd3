#pragma once
// Runtime Piece: tempo, meter, root, length and gap, and the default rules.
#include <cstdint>

#include "composer/core/ZnMeter.h"
#include "composer/runtime/ZnRuntimeClass.h"

class Composer;
class FJRule;
class HRule;
class SRule;

class Piece : public ZnRuntimeClass
{
public:
    Piece(Composer* composer, Gemvane_File_ObjectInstance* instance);
    ~Piece() override;
    int GetRuntimeKind() const override { return 1; }

    // Recomputes the tempo from setting + RandomSigned(range) (one draw), or the
    // document's host tempo when one is set, and the tempo in pulses per
    // minute. The tempo is kept at 1 bpm or more.
    void RecomputeTempo();

    double GetTempo() const { return m_tempo; }
    int64_t GetTempoPerMinute() const { return m_tempoPerMinute; }
    const ZnMeter& GetMeter() const { return m_meter; }
    int32_t GetRoot() const { return m_root; }
    Composer* GetComposer() const { return m_composer; }

    Composer* m_composer; // not owned
    double m_tempo = 60.0;
    int64_t m_tempoPerMinute = 0;
    int32_t m_tempoSetting = 60;
    int32_t m_tempoRange = 0;
    const int32_t* m_tempoEnvelope = nullptr; // kept, not applied
    int32_t m_tempoEnvelopeRange = 0;
    bool m_tempoChange = false;
    int32_t m_root = 60;
    FJRule* m_nextNoteRule = nullptr;
    HRule* m_harmonyRule = nullptr;
    SRule* m_scaleRule = nullptr;
    ZnMeter m_meter;
    int32_t m_length = 0;
    int32_t m_lengthRange = 0;
    int32_t m_gap = 0;
    int32_t m_gapRange = 0;
    bool m_lengthInBars = true;
    int32_t m_chosenLength = 0;
    int32_t m_chosenGap = 0;
};

// Setters of the Piece rows of the parameter table.
void ZnSetPieceTempo(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceTempoRange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceMeter(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceLength(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceLengthRange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceGap(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceGapRange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceLengthUnits(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceRoots(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceNextNoteRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceHarmonyRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceScaleRules(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceTempoEnvelopeRange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceTempoEnvelope(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
void ZnSetPieceTempoChange(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
// "Drum Set", "Piece Auto Restart" and the script rows.
void ZnSetNothing(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
