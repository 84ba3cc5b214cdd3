// Lookups and note resolution: linear scans in file order, no allocation.
#include <cmath>
#include <new>

#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "synth/dls/DlsCollection.h"
#include "synth/dls/DlsUnits.h"

// Turns a patch, key and velocity into the plain numbers a note starts with. An instrument is
// found first, then its first region covering the note, and each value is read from the region's
// connection blocks by source, control and destination. The region's articulator is searched
// before the collection's default table, so that table must be built before notes are resolved.
// Connection scales are fixed-point in the destination's unit, and small helpers convert them to
// milliseconds, percent, millihertz or pitch depth, with kDlsValueAbsent where no block applies.
// The lookups only read shared state; SetDefaultConnections replaces the table and must not
// overlap them.
void DlsConnectionBlock::Set(DlsConnectionBlock* block, DlsCollection* owner, uint16_t source, bool sourceBipolar,
                             bool sourceInvert, uint16_t sourceTransform, uint16_t control, bool controlBipolar,
                             bool controlInvert, uint16_t controlTransform, uint16_t destination, int32_t scale)
{
    block->owner = owner;
    block->source = source;
    block->control = control;
    block->destination = destination;
    // Both transform numbers are masked to four bits so they cannot spill into the neighbouring
    // flags. An inverted concave source gives 1 << 10 | 0x8000 = 0x8400. The output transform in
    // bits 0-3 is always left 0.
    block->transform = static_cast<uint16_t>(((sourceTransform & 0xF) << 10) | ((controlTransform & 0xF) << 4) |
                                             (sourceBipolar ? 0x4000 : 0) | (sourceInvert ? 0x8000 : 0) |
                                             (controlBipolar ? 0x100 : 0) | (controlInvert ? 0x200 : 0));
    block->scale = scale;
}

const DlsConnectionBlock* DlsArticulator::Find(uint16_t source, uint16_t control, uint16_t destination) const
{
    // With duplicate blocks the earliest one wins. A count of 0 returns null without touching
    // connections, which may then be null.
    for (uint32_t i = 0; i < connectionCount; ++i) {
        const DlsConnectionBlock& b = connections[i];
        if (b.source == source && b.control == control && b.destination == destination)
            return &b;
    }
    return nullptr;
}

const DlsConnectionBlock* DlsRegion::FindConnection(uint16_t source, uint16_t control, uint16_t destination) const
{
    // A region's own articulator replaces the instrument's completely; the two are not merged. A
    // block missing from the region's goes on to the defaults, even if the instrument's
    // articulator has it.
    const DlsArticulator* chosen = articulator ? articulator : (instrument ? instrument->articulator : nullptr);
    // The defaults only fill gaps in an existing articulator. With none at all, even connections
    // in the default table count as absent.
    if (!chosen)
        return nullptr;
    if (const DlsConnectionBlock* b = chosen->Find(source, control, destination))
        return b;
    const DlsCollection* owner = instrument ? instrument->collection : nullptr;
    if (!owner || !owner->defaultConnections)
        return nullptr;
    // The count is fixed, so the table must hold all 56 entries whenever the pointer is not null.
    for (int32_t i = 0; i < kDlsDefaultConnectionCount; ++i) {
        const DlsConnectionBlock& b = owner->defaultConnections[i];
        if (b.source == source && b.control == control && b.destination == destination)
            return &b;
    }
    return nullptr;
}

int32_t DlsCollection::SetDefaultConnections()
{
    try {
        // The old table goes first, and the pointer is cleared before allocating. If the
        // allocation throws, the collection is left with a null table, which FindConnection
        // tolerates, and not with a freed one. Block pointers obtained earlier from the defaults
        // are invalid after this call.
        KxFree(defaultConnections);
        defaultConnections = nullptr;
        auto* d = static_cast<DlsConnectionBlock*>(KxCalloc(kDlsDefaultConnectionCount, sizeof(DlsConnectionBlock)));
        defaultConnections = d;
        // Rows carry only what varies. The control's polarity, inversion and transform are the
        // same for all defaults and are passed as false, false and 0 below.
        struct Row
        {
            uint16_t source, control, destination;
            bool bipolar, invert;
            uint16_t sourceTransform;
            int32_t scale;
        };
        const int32_t zero = kDlsZeroTime;
        // Sustain and send percentages use the same units as dB gains, 655360 per whole unit, so
        // the gain converter serves for both.
        const int32_t hundredPercent = DlsDbToGainUnits(100.0);
        const int32_t minus96 = DlsDbToGainUnits(-96.0);
        // The array size is fixed at 56: a removed row would leave a zero-filled one at the end
        // without an error, while an extra one does not compile. Rows with scale 0 still matter,
        // because a lookup that finds them yields a real 0 instead of kDlsValueAbsent.
        const Row rows[kDlsDefaultConnectionCount] = {
            {kDlsSrcNone, kDlsSrcNone, kDlsDstLfoFrequency, false, false, 0, DlsHzToAbsPitch(5.0)},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstLfoDelay, false, false, 0, DlsSecondsToTimecents(0.01)},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstVibratoFrequency, false, false, 0, DlsHzToAbsPitch(5.0)},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstVibratoDelay, false, false, 0, DlsSecondsToTimecents(0.01)},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Delay, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Attack, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Hold, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Decay, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Sustain, false, false, 0, hundredPercent},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Release, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Shutdown, false, false, 0, DlsSecondsToTimecents(0.015)},
            {kDlsSrcKeyOnVelocity, kDlsSrcNone, kDlsDstEg1Attack, false, false, 0, 0},
            {kDlsSrcKeyNumber, kDlsSrcNone, kDlsDstEg1Decay, false, false, 0, 0},
            {kDlsSrcKeyNumber, kDlsSrcNone, kDlsDstEg1Hold, false, false, 0, 0},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg2Delay, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg2Attack, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg2Hold, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg2Decay, false, false, 0, zero},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg2Sustain, false, false, 0, hundredPercent},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstEg2Release, false, false, 0, zero},
            {kDlsSrcKeyOnVelocity, kDlsSrcNone, kDlsDstEg2Attack, false, false, 0, 0},
            {kDlsSrcKeyNumber, kDlsSrcNone, kDlsDstEg2Decay, false, false, 0, 0},
            {kDlsSrcKeyNumber, kDlsSrcNone, kDlsDstEg2Hold, false, false, 0, 0},
            {kDlsSrcKeyNumber, kDlsSrcNone, kDlsDstKeyNumber, false, false, 0, DlsRealToFixed(12800.0)},
            {kDlsSrcRpn2, kDlsSrcNone, kDlsDstKeyNumber, true, false, 0, DlsRealToFixed(6400.0)},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstFilterCutoff, false, false, 0, kDlsNoFilter},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstFilterResonance, false, false, 0, DlsDbToGainUnits(0.0)},
            {kDlsSrcLfo, kDlsSrcNone, kDlsDstFilterCutoff, true, false, 0, 0},
            {kDlsSrcLfo, kDlsSrcCc1, kDlsDstFilterCutoff, true, false, 0, 0},
            {kDlsSrcLfo, kDlsSrcChannelPressure, kDlsDstFilterCutoff, true, false, 0, 0},
            {kDlsSrcEg2, kDlsSrcNone, kDlsDstFilterCutoff, false, false, 0, 0},
            {kDlsSrcKeyOnVelocity, kDlsSrcNone, kDlsDstFilterCutoff, false, false, 0, 0},
            {kDlsSrcKeyNumber, kDlsSrcNone, kDlsDstFilterCutoff, false, false, 0, 0},
            {kDlsSrcLfo, kDlsSrcNone, kDlsDstGain, false, true, 0, DlsDbToGainUnits(0.0)},
            {kDlsSrcLfo, kDlsSrcCc1, kDlsDstGain, false, true, 0, DlsDbToGainUnits(0.0)},
            {kDlsSrcLfo, kDlsSrcChannelPressure, kDlsDstGain, false, true, 0, DlsDbToGainUnits(0.0)},
            {kDlsSrcKeyOnVelocity, kDlsSrcNone, kDlsDstGain, false, true, kDlsTransformConcave, minus96},
            {kDlsSrcCc7, kDlsSrcNone, kDlsDstGain, false, true, kDlsTransformConcave, minus96},
            {kDlsSrcCc11, kDlsSrcNone, kDlsDstGain, false, true, kDlsTransformConcave, minus96},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstPitch, false, false, 0, DlsRealToFixed(0.0)},
            {kDlsSrcPitchWheel, kDlsSrcRpn0, kDlsDstPitch, true, false, 0, DlsRealToFixed(12800.0)},
            {kDlsSrcKeyNumber, kDlsSrcNone, kDlsDstPitch, false, false, 0, DlsRealToFixed(12800.0)},
            {kDlsSrcRpn1, kDlsSrcNone, kDlsDstPitch, true, false, 0, DlsRealToFixed(100.0)},
            {kDlsSrcVibrato, kDlsSrcNone, kDlsDstPitch, true, false, 0, 0},
            {kDlsSrcVibrato, kDlsSrcCc1, kDlsDstPitch, true, false, 0, 0},
            {kDlsSrcVibrato, kDlsSrcChannelPressure, kDlsDstPitch, true, false, 0, 0},
            {kDlsSrcLfo, kDlsSrcNone, kDlsDstPitch, true, false, 0, 0},
            {kDlsSrcLfo, kDlsSrcCc1, kDlsDstPitch, true, false, 0, 0},
            {kDlsSrcLfo, kDlsSrcChannelPressure, kDlsDstPitch, true, false, 0, 0},
            {kDlsSrcEg2, kDlsSrcNone, kDlsDstPitch, true, false, 0, 0},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstPan, false, false, 0, DlsDbToGainUnits(0.0)},
            {kDlsSrcCc10, kDlsSrcNone, kDlsDstPan, true, false, 0, DlsDbToGainUnits(50.8)},
            {kDlsSrcCc91, kDlsSrcNone, kDlsDstReverbSend, false, false, 0, hundredPercent},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstReverbSend, false, false, 0, DlsDbToGainUnits(0.0)},
            {kDlsSrcCc93, kDlsSrcNone, kDlsDstChorusSend, false, false, 0, hundredPercent},
            {kDlsSrcNone, kDlsSrcNone, kDlsDstChorusSend, false, false, 0, DlsDbToGainUnits(0.0)},
        };
        for (int32_t i = 0; i < kDlsDefaultConnectionCount; ++i) {
            const Row& r = rows[i];
            DlsConnectionBlock::Set(&d[i], this, r.source, r.bipolar, r.invert, r.sourceTransform, r.control, false,
                                    false, 0, r.destination, r.scale);
        }
    } catch (const std::bad_alloc&) {
        return KX_ERR_NO_MEMORY;
    }
    return KX_OK;
}

int32_t setDefaultConnections(DlsCollection* collection)
{
    // A null collection gives KX_ERR_GENERIC, which differs from the KX_ERR_NO_MEMORY of a failed
    // allocation.
    return collection ? collection->SetDefaultConnections() : KX_ERR_GENERIC;
}

const DlsInstrument* DlsCollection::FindInstrument(bool drum, uint32_t bankMsb, uint32_t bankLsb,
                                                   uint32_t program) const
{
    // Bank numbers are compared as one packed value: MSB 1 and LSB 2 give 130, or 0x80000082 for
    // drums. The LSB must stay within 0-127, since a larger one would run into the MSB's bits.
    const uint32_t bank = (bankMsb << 7 | bankLsb) | (drum ? kDlsDrumBank : 0);
    for (uint32_t i = 0; i < instrumentCount; ++i) {
        // Empty slots are skipped, and of two instruments with the same bank and program the
        // earlier one is returned.
        const DlsInstrument* instrument = instruments ? instruments[i] : nullptr;
        if (instrument && instrument->bank == bank && instrument->program == program)
            return instrument;
    }
    return nullptr;
}

const DlsInstrument* DlsCollection::FindInstrumentWithFallback(const DlsPatchId& patch, bool fallback) const
{
    const bool drum = patch.drum != 0;
    if (const DlsInstrument* found = FindInstrument(drum, patch.bankMsb, patch.bankLsb, patch.program))
        return found;
    if (!fallback)
        return nullptr;
    // Bank is given up before program: a patch (5, 3, 40) tries (0, 0, 40) next and (0, 0, 0)
    // last. The drum bit is kept throughout, so a drum patch never ends on a melodic instrument.
    // The result can still be null.
    if (const DlsInstrument* found = FindInstrument(drum, 0, 0, patch.program))
        return found;
    return FindInstrument(drum, 0, 0, 0);
}

int32_t DlsInstrument::FindRegions(uint32_t key, uint32_t velocity, int32_t maximum, const DlsRegion** out) const
{
    int32_t found = 0;
    if (!regions)
        return 0;
    // The scan stops as soon as maximum regions are found, so out needs room for no more than
    // that. A maximum of 0 or less writes nothing. Ranges are inclusive at both ends, and one
    // whose low exceeds its high matches no note.
    for (uint32_t i = 0; i < regionCount && found < maximum; ++i) {
        const DlsRegion* region = regions[i];
        if (region && region->keyRange.Contains(key) && region->velocityRange.Contains(velocity))
            out[found++] = region;
    }
    return found;
}

namespace {

const DlsConnectionBlock* Find(const DlsRegion* region, uint16_t source, uint16_t control, uint16_t destination)
{
    return region->FindConnection(source, control, destination);
}

int32_t FixedMs(const DlsRegion* region, uint16_t destination)
{
    const DlsConnectionBlock* b = Find(region, kDlsSrcNone, kDlsSrcNone, destination);
    // kDlsValueAbsent tells the caller that neither the bank nor the defaults gave a value, which
    // is different from a time of 0.
    return b ? DlsFixedTimecentsToMs(b->scale) : kDlsValueAbsent;
}

int32_t Percent(const DlsRegion* region, uint16_t destination)
{
    const DlsConnectionBlock* b = Find(region, kDlsSrcNone, kDlsSrcNone, destination);
    // The division drops the fraction: a scale of 33095680 is 50.5 % and gives 50.
    return b ? static_cast<int32_t>(b->scale / 655360) : kDlsValueAbsent;
}

// A time segment of EG1 with its scaling by velocity or key (value / 127).
int32_t ScaledMs(const DlsRegion* region, uint16_t destination, uint16_t scaler, int32_t by, bool wholeBase)
{
    const DlsConnectionBlock* base = Find(region, kDlsSrcNone, kDlsSrcNone, destination);
    const DlsConnectionBlock* scaled = Find(region, scaler, kDlsSrcNone, destination);
    // One of the two blocks is enough. With only the scaling block, the base counts as 0
    // timecents, which is one second.
    if (!base && !scaled)
        return kDlsValueAbsent;
    double timecents = 0.0;
    if (base)  // kDlsZeroTime reads as -32768 timecents: well under a millisecond
        timecents = wholeBase ? std::trunc(base->scale / 65536.0) : base->scale / 65536.0;
    if (scaled)
        timecents += by / 127.0 * (scaled->scale / 65536.0);
    return DlsTimecentsToMs(timecents);
}

int32_t Depth(const DlsRegion* region, uint16_t source, uint16_t control)
{
    const DlsConnectionBlock* b = Find(region, source, control, kDlsDstPitch);
    if (!b)
        return kDlsValueAbsent;
    // The result is in thousandths of the pitch unit: a scale of 3276800 is 50 and gives 50000.
    // The arithmetic is in float because multiplying such a scale by 1000 would overflow 32 bits.
    return static_cast<int32_t>(static_cast<float>(b->scale) / 65536.0f * 1000.0f);
}

// A send's share in tenths of a percent, held to 0..100 % (a bank's values are outside input).
int32_t SendTenths(const DlsRegion* region, uint16_t source, uint16_t destination, int32_t absent)
{
    const DlsConnectionBlock* b = Find(region, source, kDlsSrcNone, destination);
    if (!b)
        return absent;
    // Dividing by 65536 instead of 655360 keeps one decimal: 25.5 % is 16711680 and gives 255.
    const int32_t tenths = b->scale / 65536;
    return tenths < 0 ? 0 : (tenths > 1000 ? 1000 : tenths);
}

DlsNoteSends Sends(const DlsRegion* region)
{
    DlsNoteSends s;
    // Each field passes its own initial value as the fallback, so a send without a connection
    // keeps the record's default and never receives kDlsValueAbsent.
    s.reverb = SendTenths(region, kDlsSrcNone, kDlsDstReverbSend, s.reverb);
    s.reverbByController = SendTenths(region, kDlsSrcCc91, kDlsDstReverbSend, s.reverbByController);
    s.chorus = SendTenths(region, kDlsSrcNone, kDlsDstChorusSend, s.chorus);
    s.chorusByController = SendTenths(region, kDlsSrcCc93, kDlsDstChorusSend, s.chorusByController);
    return s;
}

int32_t MilliHz(const DlsRegion* region, uint16_t destination)
{
    const DlsConnectionBlock* b = Find(region, kDlsSrcNone, kDlsSrcNone, destination);
    // The scale is an absolute pitch, a logarithmic measure, so it needs a conversion and not a
    // division. The default of 5 Hz comes out at about 5000.
    return b ? DlsAbsPitchToMilliHz(b->scale) : kDlsValueAbsent;
}

}  // namespace

int32_t DlsInstrument::ResolveNote(int32_t key, int32_t velocity, DlsNoteData* note, uint32_t groups,
                                   DlsNoteArticulationInfo* articulation, DlsNoteSends* sends) const
{
    // note and articulation must not be null; only sends is optional.
    int32_t* v = articulation->values;
    const DlsRegion* region = nullptr;
    // Only the first matching region is used, even where several overlap. Negative input is
    // refused before the cast to unsigned. On failure nothing has been written to the caller's
    // records.
    if (key < 0 || velocity < 0 || FindRegions(static_cast<uint32_t>(key), static_cast<uint32_t>(velocity), 1,
                                               &region) < 1)
        return KX_ERR_GENERIC;

    note->waveSample = region->waveSample;
    if (!region->wave) {
        // Without a wave, sampleData and lengthFrames are not written, so a null waveFormat also
        // means those two fields must not be read.
        note->waveFormat = nullptr;
    } else {
        note->waveFormat = &region->wave->format;
        // Custom data replaces the samples and their length but not the format, so it must be laid
        // out as the bound wave's format says.
        if (region->customData) {
            note->sampleData = region->customData;
            note->lengthFrames = region->customLength;
        } else {
            note->sampleData = region->wave->data;
            note->lengthFrames = static_cast<int32_t>(region->wave->length);
        }
    }
    // The order matters: without a wave-sample record the gain is absent, even if fixedGain is
    // set. Otherwise fixedGain is passed on as it is, and -1 selects the attenuation, where
    // -3932160 means -6 dB.
    if (!note->waveSample)
        v[kDlsArtGain] = kDlsValueAbsent;
    else if (region->fixedGain != -1)
        v[kDlsArtGain] = region->fixedGain;
    else
        v[kDlsArtGain] = DlsDbToGain(note->waveSample->attenuation / 655360.0);

    // Entries of groups not asked for keep their old contents. kDlsGroupsChannel is 61 = 1 + 4 + 8
    // + 16 + 32, so it leaves the EG2 values untouched.
    if (groups & kDlsGroupEg1) {
        v[kDlsArtEg1Delay] = FixedMs(region, kDlsDstEg1Delay);
        // Attack is scaled by velocity, hold and decay by key; delay, release and sustain are the
        // same for every note of the region.
        v[kDlsArtEg1Attack] = ScaledMs(region, kDlsDstEg1Attack, kDlsSrcKeyOnVelocity, velocity, true);
        v[kDlsArtEg1Hold] = ScaledMs(region, kDlsDstEg1Hold, kDlsSrcKeyNumber, key, true);
        v[kDlsArtEg1Decay] = ScaledMs(region, kDlsDstEg1Decay, kDlsSrcKeyNumber, key, false);
        v[kDlsArtEg1Release] = FixedMs(region, kDlsDstEg1Release);
        v[kDlsArtEg1Sustain] = Percent(region, kDlsDstEg1Sustain);
    }
    if (groups & kDlsGroupEg2) {
        // EG2 times are read without key or velocity scaling, unlike those of EG1.
        v[kDlsArtEg2Delay] = FixedMs(region, kDlsDstEg2Delay);
        v[kDlsArtEg2Attack] = FixedMs(region, kDlsDstEg2Attack);
        v[kDlsArtEg2Hold] = FixedMs(region, kDlsDstEg2Hold);
        v[kDlsArtEg2Decay] = FixedMs(region, kDlsDstEg2Decay);
        v[kDlsArtEg2Release] = FixedMs(region, kDlsDstEg2Release);
        v[kDlsArtEg2Sustain] = Percent(region, kDlsDstEg2Sustain);
    }
    if (groups & kDlsGroupVibrato) {
        v[kDlsArtVibratoFrequency] = MilliHz(region, kDlsDstVibratoFrequency);
        v[kDlsArtVibratoDelay] = FixedMs(region, kDlsDstVibratoDelay);
        v[kDlsArtVibratoPitch] = Depth(region, kDlsSrcVibrato, kDlsSrcNone);
        // The plain depth and the depth under CC1 are separate values; the wheel's position is not
        // applied here.
        v[kDlsArtVibratoPitchByWheel] = Depth(region, kDlsSrcVibrato, kDlsSrcCc1);
    }
    if (groups & kDlsGroupLfo) {
        v[kDlsArtModLfoFrequency] = MilliHz(region, kDlsDstLfoFrequency);
        v[kDlsArtModLfoDelay] = FixedMs(region, kDlsDstLfoDelay);
        v[kDlsArtModLfoPitch] = Depth(region, kDlsSrcLfo, kDlsSrcNone);
        v[kDlsArtModLfoPitchByWheel] = Depth(region, kDlsSrcLfo, kDlsSrcCc1);
    }
    if (groups & kDlsGroupPan) {
        const DlsConnectionBlock* b = Find(region, kDlsSrcNone, kDlsSrcNone, kDlsDstPan);
        // This is only the region's fixed pan in whole units; the CC10 connection is not included.
        v[kDlsArtPan] = b ? static_cast<int32_t>(b->scale / 655360) : kDlsValueAbsent;
    }
    if (groups & kDlsGroupFilter) {
        const DlsConnectionBlock* cutoff = Find(region, kDlsSrcNone, kDlsSrcNone, kDlsDstFilterCutoff);
        // The default cutoff is kDlsNoFilter, so a bank that sets no cutoff reports an absent
        // value. Otherwise the result is in whole hertz: 1234567 mHz gives 1234.
        v[kDlsArtFilterCutoff] =
            (!cutoff || cutoff->scale == kDlsNoFilter) ? kDlsValueAbsent : DlsAbsPitchToMilliHz(cutoff->scale) / 1000;
        const DlsConnectionBlock* q = Find(region, kDlsSrcNone, kDlsSrcNone, kDlsDstFilterResonance);
        v[kDlsArtFilterResonance] = q ? static_cast<int32_t>(q->scale / 655360) : kDlsValueAbsent;
    }
    if (sends)
        *sends = Sends(region);
    return KX_OK;
}
