/*
 * Finds effect classes by identifier and builds units from them. A constant table describes the
 * classes, and a parallel array, indexed by the same row, holds their constructors. Each lookup by
 * identifier goes through FindRow, so all aliases of a class share one constructor. The array
 * starts out null, so a class must be registered before VosFxCreateUnit can make it.
 */
#include "synth/fx/VosFxFactory.h"

#include <cstddef>
#include <new>

#include "base/KxStr.h"

namespace {

// A row has up to three identifiers, padded with null, which the search skips. Both "equaliser"
// and "mom" lead to VosFxPEqualiser, for example. If an identifier stood in two rows, the earlier
// row would win.
const VosFxClassInfo kClassTable[] = {
    {{"vos/fx/m/class", "quenvar/sylbrin/m/class", nullptr}, "VosFxM", nullptr, nullptr},
    {{"j", "vos/fx/m/j/class", "quenvar/sylbrin/m/j/class"}, "VosFxMJ", nullptr, nullptr},
    {{"j/c", "vos/fx/m/j/c/class", "quenvar/sylbrin/m/j/c/class"}, "VosFxMJC", nullptr, nullptr},
    {{"vos/fx/m/s/class", "quenvar/sylbrin/m/s/class", nullptr}, "VosFxMS", nullptr, nullptr},
    {{"com/orla_group/chorus", "chorus", nullptr}, "VosFxPChorus", "Chorus (Quenvar)",
     "quenvar/sylbrin/p/chorus/gui2"},
    {{"com/orla_group/filter", "filter", nullptr}, "VosFxPFilter", "Filter (Quenvar)",
     "quenvar/sylbrin/p/filter/gui2"},
    {{"com/orla_group/reverb", "reverb", nullptr}, "VosFxPReverb", "Reverb (Quenvar)",
     "quenvar/sylbrin/p/reverb/gui2"},
    {{"com/orla_group/fastreverb", "fastreverb", nullptr}, "VosFxPFastReverb", "Reverb (Fast)",
     "quenvar/sylbrin/p/fastreverb/gui2"},
    {{"c/amplifier", nullptr, nullptr}, "VosFxPCAmplifier", "Amplifier", "quenvar/sylbrin/p/amplifier/gui2"},
    {{"c/envelope", "vos/fx/p/c/envelope/class", "quenvar/sylbrin/p/c/envelope/class"}, "VosFxPCEnvelope",
     "Control: Envelope", "quenvar/sylbrin/p/c/envelope/gui2"},
    {{"c/lfo", nullptr, nullptr}, "VosFxPCLfo", "Control: LFO", "quenvar/sylbrin/p/c/lfo/gui2"},
    {{"c/random", nullptr, nullptr}, "VosFxPCRandom", "Control: Random", nullptr},
    {{"amplifier", nullptr, nullptr}, "VosFxPAmplifier", "Amplifier", "quenvar/sylbrin/p/amplifier/gui2"},
    {{"compressor", nullptr, nullptr}, "VosFxPCompressor", "Compressor", "quenvar/sylbrin/p/compressor/gui2"},
    {{"delay", nullptr, nullptr}, "VosFxPDelay", "Delay", "quenvar/sylbrin/p/delay/gui2"},
    {{"distortion", nullptr, nullptr}, "VosFxPDistortion", "Distortion", "quenvar/sylbrin/p/distortion/gui2"},
    {{"equaliser", "mom", nullptr}, "VosFxPEqualiser", "Equaliser", "quenvar/sylbrin/p/equaliser/gui2"},
    {{"vos/fx/p/observer/class", "quenvar/sylbrin/p/observer/class", nullptr}, "VosFxPObserver", nullptr, nullptr},
    {{"overdrive", nullptr, nullptr}, "VosFxPOverdrive", "Overdrive", "quenvar/sylbrin/p/overdrive/gui2"},
    {{"tg", "vos/fx/p/tg/class", "quenvar/sylbrin/p/tg/class"}, "VosFxPTg", "Tone: Wavetable",
     "quenvar/sylbrin/p/tg/wavetable/gui"},
    {{"tg/dsynth", nullptr, nullptr}, "VosFxPTgDsynth", "Tone: DSynth", "quenvar/sylbrin/p/tg/dsynth/gui2"},
    {{"tg/osc", nullptr, nullptr}, "VosFxPTgOsc", "Tone: Osc", "quenvar/sylbrin/p/tg/osc/gui2"},
    {{"tg/particle", nullptr, nullptr}, "VosFxPTgParticle", "Tone: Particle", "quenvar/sylbrin/p/tg/particle/gui2"},
    {{"vos/fx/p/gemvane/class", nullptr, nullptr}, "FxPGemvane", nullptr, nullptr},
};

// Derived from the table, so the constructor array grows with it when a row is added.
constexpr int32_t kRowCount = static_cast<int32_t>(sizeof kClassTable / sizeof kClassTable[0]);

// Set at program set-up, before any audio runs; read-only afterwards.
VosFxConstructor g_constructors[kRowCount] = {};

// Returns the row index, or -1 for a null or unknown identifier; callers must test for it before
// indexing either array.
int32_t FindRow(const char* classId)
{
    if (!classId)
        return -1;
    for (int32_t row = 0; row < kRowCount; ++row)
        for (const char* id : kClassTable[row].identifiers)
            if (id && KxStrICmp(id, classId) == 0)
                return row;
    return -1;
}

bool IsProbe(const VosFxInitRecord* record)
{
    if (!record)
        return false;
    // The size must reach the end of probeOnly before that field is read, since a caller's record
    // may stop short of it. Such a record counts as an ordinary request.
    const int32_t covered = static_cast<int32_t>(offsetof(VosFxInitRecord, probeOnly) + sizeof(int32_t));
    return record->size >= covered && record->probeOnly == 1;
}

} // namespace

const VosFxClassInfo* VosFxFindClass(const char* classId)
{
    const int32_t row = FindRow(classId);
    return row < 0 ? nullptr : &kClassTable[row];
}

const VosFxClassInfo* VosFxGetClassTable(int32_t* count)
{
    if (count)
        *count = kRowCount;
    return kClassTable;
}

int32_t VosFxRegisterClass(const char* classId, VosFxConstructor construct)
{
    const int32_t row = FindRow(classId);
    if (row < 0)
        return -999;
    // Registering again replaces the earlier constructor, and a null one makes the class
    // unavailable to VosFxCreateUnit again.
    g_constructors[row] = construct;
    return 0;
}

// Null means either an unknown identifier or a known class with no constructor; VosFxFindClass
// tells the two apart.
VosFxConstructor VosFxGetConstructor(const char* classId)
{
    const int32_t row = FindRow(classId);
    return row < 0 ? nullptr : g_constructors[row];
}

// Returns the unit's pointer as an integer, 0 for a successful probe, -999 for a class that is
// unknown, unregistered or refused by Init, and -998 when memory runs out. Callers must sort out
// these numbers before casting to a pointer.
intptr_t VosFxCreateUnit(const char* classId, const VosFxInitRecord* record)
{
    const int32_t row = FindRow(classId);
    if (row < 0 || !g_constructors[row])
        return -999;
    VosFxP* unit = nullptr;
    try
    {
        unit = g_constructors[row](record);
    }
    catch (const std::bad_alloc&)
    {
        return -998;
    }
    // A constructor that returns null is reported like one that threw bad_alloc.
    if (!unit)
        return -998;
    // A probe only shows that the class can be constructed: the unit is deleted before Init runs,
    // and 0 is returned instead of a pointer.
    if (IsProbe(record))
    {
        delete unit;
        return 0;
    }
    // Both ways Init can fail, returning false or throwing bad_alloc, are gathered here so that a
    // single place deletes the unit.
    intptr_t failure = 0;
    try
    {
        if (!unit->Init(record))
            failure = -999;
    }
    catch (const std::bad_alloc&)
    {
        failure = -998;
    }
    if (failure)
    {
        // Deleted rather than released: a failed Init may leave any state.
        delete unit;
        return failure;
    }
    return reinterpret_cast<intptr_t>(unit);
}
