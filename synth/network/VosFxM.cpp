/*
 * Runs a small graph of units as one unit. Init has the text reader fill the records, links and
 * running orders, and Process then walks those orders: the control phase passes one value along,
 * adding it scaled into accumulators of target records, and the audio phase works on the block in
 * place. Just before a unit runs, its accumulators are delivered to it as parameters. Junctions
 * collect through AddInput what earlier units produced and give the sum when their turn comes.
 * Records and links refer to each other by index, so they are filled and emptied together.
 */
#include "synth/network/VosFxM.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/dsp/VosMixKernels.h"

namespace {

// Forms the product in 64 bits and shifts it back to 8.24, rounding toward minus infinity:
// 0x800000 x 0x800000 (0.5 x 0.5) gives 0x400000 (0.25), while -1 x 0x800000 gives -1, not 0.
int32_t Mul24(int32_t a, int32_t b)
{
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 24);
}

char* CopyText(const std::string& text)
{
    // The extra byte holds the terminating zero, so an empty text still yields a copy of one byte
    // that the caller has to free.
    char* copy = static_cast<char*>(KxMalloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Bytes of a caller's record that its size field covers.
template <typename T>
bool Covers(const T* record, size_t bytes)
{
    // The sign is tested before the cast, because a negative size would turn into a huge size_t
    // and pass the comparison.
    return record && record->size >= 0 && static_cast<size_t>(record->size) >= bytes;
}

} // namespace

VosFxP* VosFxM::Construct(const VosFxInitRecord*)
{
    return new VosFxM();
}

VosFxM::~VosFxM()
{
    Clear();
}

// Gives back the one reference held on each unit, then empties the links and orders too, since
// their indexes mean nothing without the records.
void VosFxM::Clear()
{
    for (UnitRecord& record : m_records)
        if (record.unit)
            record.unit->Release();
    m_records.clear();
    m_controlLinks.clear();
    m_audioLinks.clear();
    m_controlOrder.clear();
    m_audioOrder.clear();
}

bool VosFxM::Init(const VosFxInitRecord* record)
{
    // ReadUnitText expects an empty network, so a repeated Init first drops what an earlier one
    // built.
    Clear();
    if (!VosFxP::Init(record))
        return false;
    // A record shorter than the full structure by one pointer is still accepted; anything smaller
    // is refused before its text fields are read.
    if (!record || record->size < static_cast<int32_t>(sizeof(VosFxInitRecord) - sizeof(void*)) ||
        !record->unitText || record->unitTextLength <= 0)
        return false;
    int32_t result;
    try
    {
        result = ReadUnitText(this, record->unitText, record->unitTextLength);
    }
    catch (const std::bad_alloc&)
    {
        // An exception becomes the same -998 the reader can return, so both kinds of memory
        // failure pass through the one clean-up below before bad_alloc is thrown again.
        result = -998;
    }
    if (result != 0)
    {
        // Never used half-built; the factory answers -998 for a bad_alloc.
        Clear();
        if (result == -998)
            throw std::bad_alloc();
        return false;
    }
    return true;
}

int32_t VosFxM::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    for (UnitRecord& record : m_records)
        if (record.unit)
            record.unit->SetFormat(format);
    return 0;
}

// Hands each sum to the unit and zeroes it, so the next block starts a new sum. The caller must
// have checked that record.unit is not null. A value added after the target's turn waits for the
// next block.
void VosFxM::ApplyAccumulators(UnitRecord& record)
{
    for (Accumulator& accumulator : record.accumulators)
    {
        // The id comes from the network text.
        record.unit->SetParameterNumber(accumulator.parameterId, accumulator.value);
        accumulator.value = 0;
    }
}

int32_t VosFxM::Process(int32_t* block, void* blockContext)
{
    // All control junctions are emptied before the first control unit runs, because units add to
    // junctions that come later in the order.
    for (int32_t number : m_controlOrder)
        if (m_records[number].controlJunction)
            m_records[number].controlJunction->ResetInputs();

    // One value shared by the whole control phase: a control unit without an
    // object passes on the previous unit's value.
    int32_t value = 0;
    for (int32_t number : m_controlOrder)
    {
        UnitRecord& record = m_records[number];
        if (record.unit)
        {
            ApplyAccumulators(record);
            record.unit->Process(&value, blockContext);
        }
        for (int32_t link : record.outAudio)
        {
            const AudioLink& audio = m_audioLinks[link];
            if (VosFxP* target = m_records[audio.target].unit)
                target->AddInput(&value, audio.gain);
        }
        for (int32_t link : record.outControl)
        {
            const ControlLink& control = m_controlLinks[link];
            // A target without a unit never reaches ApplyAccumulators, so a sum kept for it would
            // grow from block to block.
            if (!m_records[control.target].unit)
                continue;
            Accumulator& accumulator = m_records[control.target].accumulators[control.accumulator];
            // The addition is done unsigned so that an overflow wraps instead of being undefined.
            // A value of 1.0 (0x1000000) with scale 0.5 (0x800000) adds 0x800000.
            accumulator.value = static_cast<int32_t>(static_cast<uint32_t>(accumulator.value) +
                                                     static_cast<uint32_t>(Mul24(value, control.scale)));
        }
    }

    for (int32_t number : m_audioOrder)
        if (m_records[number].audioJunction)
            m_records[number].audioJunction->ResetInputs();

    int32_t ran = 0;
    for (int32_t number : m_audioOrder)
    {
        UnitRecord& record = m_records[number];
        if (record.unit)
        {
            ApplyAccumulators(record);
            ++ran;
            record.unit->Process(block, blockContext);
        }
        // The block must be passed on now, as the next unit overwrites it in place. A record
        // without a unit leaves the block alone but still feeds its links with the block as it
        // stands.
        for (int32_t link : record.outAudio)
        {
            const AudioLink& audio = m_audioLinks[link];
            if (VosFxP* target = m_records[audio.target].unit)
                target->AddInput(block, audio.gain);
        }
    }
    // Only audio units with an object count; a network that ran nothing but control units answers
    // -1.
    return ran > 0 ? 0 : -1;
}

bool VosFxM::TakesAddress(int32_t id)
{
    if (VosFxP::TakesAddress(id))
        return true;
    for (UnitRecord& record : m_records)
        if (record.unit && record.unit->TakesAddress(id))
            return true;
    return false;
}

int32_t VosFxM::SetParameter(int32_t id, int64_t value)
{
    switch (id)
    {
        // For the three edit ids the value is the address of an edit record, whose size and record
        // number are checked before anything is changed.
        case kVosFxParamInputGain:
        {
            const auto* edit = reinterpret_cast<const VosFxMInputGainEdit*>(value);
            if (!Covers(edit, sizeof *edit) || !ValidRecord(edit->record))
                return -999;
            const UnitRecord& record = m_records[edit->record];
            if (edit->connection < 0 || edit->connection >= static_cast<int32_t>(record.inAudio.size()))
                return -999;
            // The connection number counts within this junction's incoming list, which gives the
            // index of the shared link. Process reads the gain from that same link, so the next
            // block uses it.
            m_audioLinks[record.inAudio[edit->connection]].gain = edit->gain;
            return 0;
        }
        case kVosFxParamControlScale:
        {
            const auto* edit = reinterpret_cast<const VosFxMControlScaleEdit*>(value);
            if (!Covers(edit, sizeof *edit) || !ValidRecord(edit->record))
                return -999;
            const UnitRecord& record = m_records[edit->record];
            if (edit->connection < 0 || edit->connection >= static_cast<int32_t>(record.inControl.size()))
                return -999;
            // Keeps feeding the accumulator chosen at reading.
            ControlLink& link = m_controlLinks[record.inControl[edit->connection]];
            link.scale = edit->scale;
            link.parameterId = edit->parameterId;
            return 0;
        }
        case kVosFxParamUnitParameter:
        {
            const auto* edit = reinterpret_cast<const VosFxMUnitParameterEdit*>(value);
            if (!Covers(edit, sizeof *edit) || !ValidRecord(edit->record))
                return -999;
            // Id and value come from markers and editors as numbers.
            if (VosFxP* unit = m_records[edit->record].unit)
                return unit->SetParameterNumber(edit->parameterId, static_cast<int32_t>(edit->value));
            // A valid record without a unit accepts the edit and ignores it.
            return 0;
        }
        case kVosFxParamNoteOn:
        case kVosFxParamNoteOff:
        {
            // Every unit gets the one copy the network keeps for this call.
            VOS_FXSYNTH_NOTEINFO note;
            // With a null value the note keeps its defaults, such as key 0 and null pointers. The
            // copy is shallow: noteData and articulation still point at the caller's data.
            if (const auto* given = reinterpret_cast<const VOS_FXSYNTH_NOTEINFO*>(value))
                note.CopyFrom(*given);
            // The units get the address of a local, which is gone when this call returns, so a
            // unit must copy what it wants to keep.
            for (UnitRecord& record : m_records)
                if (record.unit)
                    record.unit->SetParameter(id, reinterpret_cast<int64_t>(&note));
            return 0;
        }
        default:
            // The answers of the units are dropped, so an id that no unit knows still gives 0.
            for (UnitRecord& record : m_records)
                if (record.unit)
                    record.unit->SetParameter(id, value);
            return 0;
    }
}

intptr_t VosFxM::GetInfo(int32_t selector)
{
    if (selector == kVosFxInfoRecordCount)
        return GetRecordCount();
    return VosFxP::GetInfo(selector);
}

// Both checks come before the first output is written, so after -999 there is no text copy to
// free.
intptr_t VosFxM::DescribeUnit(VosFxMUnitDescription* d)
{
    if (!Covers(d, sizeof *d))
        return -999;
    if (!ValidRecord(d->record))
        return -999;
    const UnitRecord& record = m_records[d->record];
    d->unit = record.unit;
    d->kind = CopyText(record.kind);
    d->parameters = CopyText(record.parameters);
    d->control = record.control ? 1 : 0;
    d->audioInputs = static_cast<int32_t>(record.inAudio.size());
    d->controlInputs = static_cast<int32_t>(record.inControl.size());
    d->controlTable = record.unit
                          ? reinterpret_cast<const VosFxControlInputTable*>(record.unit->GetInfo(kVosFxInfoControlInputs))
                          : nullptr;
    return 0;
}

intptr_t VosFxM::Query(int32_t selector, void* argument)
{
    switch (selector)
    {
        case kVosFxMQueryUnit:
        {
            const int32_t number = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
            if (!ValidRecord(number))
                return -999;
            VosFxP* unit = m_records[number].unit;
            // 0 tells a record that exists without a unit from a number outside the records, which
            // gives -999.
            if (!unit)
                return 0;
            // The added reference belongs to the caller, who must Release it; it keeps the unit
            // alive even if the network is cleared meanwhile.
            unit->AddRef();
            return reinterpret_cast<intptr_t>(unit);
        }
        case kVosFxMQueryDescription:
            return DescribeUnit(static_cast<VosFxMUnitDescription*>(argument));
        case kVosFxMQueryAudioInput:
        {
            auto* q = static_cast<VosFxMAudioInputQuery*>(argument);
            if (!Covers(q, sizeof *q) || !ValidRecord(q->record))
                return -999;
            const UnitRecord& record = m_records[q->record];
            if (q->connection < 0 || q->connection >= static_cast<int32_t>(record.inAudio.size()))
                return -999;
            const AudioLink& link = m_audioLinks[record.inAudio[q->connection]];
            q->source = link.source;
            q->gain = link.gain;
            return 0;
        }
        case kVosFxMQueryControlInput:
        {
            auto* q = static_cast<VosFxMControlInputQuery*>(argument);
            if (!Covers(q, sizeof *q) || !ValidRecord(q->record))
                return -999;
            const UnitRecord& record = m_records[q->record];
            if (q->connection < 0 || q->connection >= static_cast<int32_t>(record.inControl.size()))
                return -999;
            const ControlLink& link = m_controlLinks[record.inControl[q->connection]];
            q->source = link.source;
            q->parameterId = link.parameterId;
            q->scale = link.scale;
            return 0;
        }
        case kVosFxMQueryAskUnit:
        {
            auto* q = static_cast<VosFxMAskUnit*>(argument);
            if (!Covers(q, sizeof *q) || !ValidRecord(q->record))
                return -999;
            VosFxP* unit = m_records[q->record].unit;
            if (!unit)
                return 0;
            // The unit's answer is returned as it is, so a 0 can also mean that the record has no
            // unit.
            return q->mode == 1 ? unit->Query(q->selector, q->argument) : unit->GetInfo(q->selector);
        }
        case kVosFxMQueryKind:
        {
            const int32_t number = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
            if (!ValidRecord(number))
                return -999;
            // Points into the record's own string, unlike the copies of DescribeUnit: the caller
            // must not free it, nor use it once the records are cleared.
            return reinterpret_cast<intptr_t>(m_records[number].kind.c_str());
        }
        default:
            return 0;
    }
}

int32_t VosFxM::SetUnitParametersText(int32_t unitIndex, const char* text)
{
    if (!ValidRecord(unitIndex))
        return -999;
    UnitRecord& record = m_records[unitIndex];
    int32_t result = 0;
    if (record.unit)
        result = record.unit->SetParametersText(text);
    // The text is kept whatever the unit answered, and a null text is stored as an empty one.
    record.parameters = text ? text : "";
    return result;
}

// ---- junctions

VosFxP* VosFxMJ::Construct(const VosFxInitRecord*)
{
    return new VosFxMJ();
}

VosFxMJ::~VosFxMJ()
{
    KxFree(m_accumulator);
}

int32_t VosFxMJ::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    // The old buffer goes first and the fields are reset with it, so every early return below
    // leaves a null accumulator with a length of 0, which AddInput and Process can handle.
    KxFree(m_accumulator);
    m_accumulator = nullptr;
    m_samples = 0;
    m_inputs = 0;
    const int32_t samples = m_format.samplesPerBlock;
    if (samples <= 0 || samples > kVosFxMaxBlockSamples)
        return 0;
    try
    {
        m_accumulator = static_cast<int32_t*>(KxMalloc(static_cast<uint64_t>(samples) * sizeof(int32_t)));
    }
    catch (const std::bad_alloc&)
    {
        return -998;
    }
    if (!m_accumulator)
        return -998;
    // Process copies the accumulator even when no input has arrived, so it must hold silence from
    // the start.
    std::memset(m_accumulator, 0, static_cast<size_t>(samples) * sizeof(int32_t));
    m_samples = samples;
    return 0;
}

int32_t VosFxMJ::Process(int32_t* block, void*)
{
    if (!block)
        return 0;
    const int32_t n = m_format.samplesPerBlock > 0 && m_format.samplesPerBlock <= kVosFxMaxBlockSamples
                          ? m_format.samplesPerBlock
                          : 0;
    // The copy is made only if the accumulator was sized for the current block length. After a
    // failed allocation m_samples is 0 while n is not, and the block is silenced instead.
    if (m_accumulator && n == m_samples)
        std::memcpy(block, m_accumulator, static_cast<size_t>(n) * sizeof(int32_t));
    else if (n > 0)
        std::memset(block, 0, static_cast<size_t>(n) * sizeof(int32_t));
    return 0;
}

void VosFxMJ::AddInput(const int32_t* samples, int32_t gain)
{
    if (!m_accumulator || !samples)
        return;
    // The first input overwrites the accumulator and later ones add to it, so without ResetInputs
    // before each block the sums would run on from one block into the next.
    if (m_inputs == 0)
        VosGainCopy(m_samples, m_accumulator, samples, gain);
    else
        VosMixAdd(m_samples, m_accumulator, samples, gain);
    ++m_inputs;
}

void VosFxMJ::ResetInputs()
{
    if (m_accumulator)
        std::memset(m_accumulator, 0, static_cast<size_t>(m_samples) * sizeof(int32_t));
    m_inputs = 0;
}

VosFxP* VosFxMJC::Construct(const VosFxInitRecord*)
{
    return new VosFxMJC();
}

int32_t VosFxMJC::SetFormat(const VosFxFormat* format)
{
    VosFxP::SetFormat(format);
    return 0;
}

int32_t VosFxMJC::Process(int32_t* block, void*)
{
    if (block)
        *block = m_value;
    return 0;
}

void VosFxMJC::AddInput(const int32_t* samples, int32_t gain)
{
    if (!samples)
        return;
    const int32_t product = Mul24(*samples, gain);
    // Inputs of 1.0 at gain 0.5 and 0.25 at gain 1.0 give 0x800000, then 0xC00000 (0.75). The sum
    // wraps on overflow; it is not limited.
    m_value = m_inputs == 0 ? product : static_cast<int32_t>(static_cast<uint32_t>(m_value) + static_cast<uint32_t>(product));
    ++m_inputs;
}

intptr_t VosFxMJC::GetInfo(int32_t selector)
{
    return selector == kVosFxInfoIsControl ? 1 : 0;
}

void VosFxMJC::ResetInputs()
{
    // The value is cleared along with the count, so a junction that receives nothing in a block
    // gives 0 and not its last sum.
    m_value = 0;
    m_inputs = 0;
}
