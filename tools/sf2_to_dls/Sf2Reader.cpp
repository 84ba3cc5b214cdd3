/*
 * Turns a SoundFont held in memory into 16-bit samples, sample headers and presets whose zones are
 * already flattened. Read walks the RIFF lists with Children, keeps views of the tables it needs,
 * and decodes the sample headers before the presets, because zones are checked against them. For
 * each preset zone it then visits the zones of the named instrument, with ApplyZone laying
 * generators over inherited values. Each pair whose key and velocity ranges overlap becomes one
 * zone carrying the combined generators. Broken structure ends the read with a reason in the error
 * text.
 */
#include "tools/sf2_to_dls/Sf2Reader.h"

#include <algorithm>
#include <cstring>

namespace sf2 {
namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is made unsigned before its shift, since 0x80 << 24 does not fit an int; that
// operand also makes the whole result unsigned. Neither reader checks bounds, so callers must.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A view into the caller's bytes that owns nothing. A null pointer means the chunk was not found;
// an empty chunk that was found has a pointer and size 0.
struct Span
{
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Children of a list: id and span, each held to the list.
bool Children(Span list, std::vector<std::pair<uint32_t, Span>>* out, std::string* error)
{
    size_t at = 0;
    // Needs room for a full id and size; fewer than 8 bytes left over at the end are ignored.
    while (at + 8 <= list.size) {
        const uint32_t id = U32(list.data + at);
        const uint32_t size = U32(list.data + at + 4);
        // Subtracts from the list size, which the loop condition keeps from going below zero,
        // rather than adding the file's number to an offset, which could overflow.
        if (size > list.size - at - 8) {
            *error = "a chunk runs past its list";
            return false;
        }
        out->push_back({id, Span{list.data + at + 8, size}});
        // An odd-sized chunk is followed by a pad byte its size does not count: size 5 advances by
        // 8 + 5 + 1 = 14. If the last chunk lacks its pad, the offset passes the end and the loop
        // simply stops.
        at += 8 + size + (size & 1);
    }
    return true;
}

// Packs the letters in the order U32 reads them, so ids compare as plain integers; "RIFF" is
// 0x46464952. The array type admits only four-letter literals.
constexpr uint32_t Id(const char (&t)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}

// The field is 20 bytes wide and a name that fills it has no terminating zero, so the length is
// bounded as well.
std::string Name(const uint8_t* p)
{
    size_t n = 0;
    while (n < 20 && p[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The amount stays as raw bits because its meaning depends on the generator: two bytes for a
// range, an unsigned index for an instrument or sample, otherwise a signed number.
struct GenItem
{
    uint16_t oper;
    uint16_t amount;
};

// Keeps the first word of each four-byte record, the index of the zone's first generator; the
// second word is not read.
struct Bag
{
    uint16_t gen;
};

// Indexed by generator number. These are the starting values for instrument zones; preset zones
// start from zero instead, because their values are added to the instrument's.
const int kDefaults[kGeneratorCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 13500, 0,           // 0-9
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,               // 10-19
    0, -12000, 0, -12000, 0, -12000, -12000, -12000, -12000, 0,  // 20-29
    -12000, 0, 0, -12000, -12000, -12000, -12000, 0, -12000, 0,  // 30-39
    0, 0, 0, 0, 0, 0, -1, -1, 0, 0,             // 40-49
    0, 0, 0, 0, 0, 0, 100, 0, -1, 0,            // 50-59
    0};

// Both ends are inclusive. The defaults cover everything, so a zone without a range generator does
// not narrow anything.
struct Ranges
{
    int keyLow = 0, keyHigh = 127, velLow = 0, velHigh = 127;
};

// Applies the generators of one zone onto values and ranges; the index of a
// terminal generator (instrument or sample id) or -1.
int ApplyZone(const std::vector<GenItem>& gens, size_t from, size_t to, int* values, bool* set, Ranges* ranges,
              int terminal)
{
    // Cannot be mistaken for a real index, which is an unsigned 16-bit amount and so 0 or more.
    int found = -1;
    for (size_t i = from; i < to; ++i) {
        const GenItem& g = gens[i];
        if (g.oper == kKeyRange) {
            // The low byte is the lower bound and the high byte the upper: 0x3C24 means keys 36 to
            // 60.
            ranges->keyLow = g.amount & 0xFF;
            ranges->keyHigh = g.amount >> 8;
        } else if (g.oper == kVelRange) {
            ranges->velLow = g.amount & 0xFF;
            ranges->velHigh = g.amount >> 8;
        } else if (g.oper == terminal) {
            found = g.amount;
            break;  // the terminal generator ends the zone
        } else if (g.oper < kGeneratorCount) {
            // Overwrites, so a zone's own value replaces the inherited one and the last of several
            // duplicates wins. The cast restores the sign: 0xFFFF becomes -1. Generator numbers
            // past the table are ignored.
            values[g.oper] = static_cast<int16_t>(g.amount);
            if (set)
                set[g.oper] = true;
        }
    }
    return found;
}

// Zone bounds: bag b covers generators [bags[b].gen, bags[b+1].gen).
bool BagGens(const std::vector<Bag>& bags, size_t b, size_t genCount, size_t* from, size_t* to)
{
    // The last bag only marks where the zone before it ends, so it has no generators of its own.
    if (b + 1 >= bags.size())
        return false;
    *from = bags[b].gen;
    *to = bags[b + 1].gen;
    // Checks order and table end here because ApplyZone indexes the generators without a check.
    return *from <= *to && *to <= genCount;
}

}  // namespace

// Expects out to come in empty: headers and presets are appended, and sample numbers index
// out->samples from its start. After a false, out may hold part of the data.
bool Read(const uint8_t* data, size_t size, File* out, std::string* error)
{
    if (size < 12 || U32(data) != Id("RIFF") || U32(data + 8) != Id("sfbk")) {
        *error = "not a SoundFont";
        return false;
    }
    const uint32_t formSize = U32(data + 4);
    // The form size counts the 4-byte "sfbk" but not the 8 bytes before it, so a 1000-byte file
    // may declare at most 992. Bytes after the form are ignored.
    if (formSize < 4 || formSize > size - 8) {
        *error = "the RIFF form runs past the file";
        return false;
    }
    std::vector<std::pair<uint32_t, Span>> top;
    if (!Children(Span{data + 12, formSize - 4}, &top, error))
        return false;
    Span smpl, phdr, pbag, pgen, inst, ibag, igen, shdr;
    for (auto& [id, span] : top) {
        // The size test makes sure the 4-byte list type read below is there.
        if (id != Id("LIST") || span.size < 4)
            continue;
        std::vector<std::pair<uint32_t, Span>> kids;
        if (!Children(Span{span.data + 4, span.size - 4}, &kids, error))
            return false;
        const uint32_t type = U32(span.data);
        for (auto& [kid, ks] : kids) {
            // If a chunk appears twice, the later one is used.
            if (type == Id("sdta") && kid == Id("smpl")) smpl = ks;
            if (type != Id("pdta")) continue;
            if (kid == Id("phdr")) phdr = ks;
            if (kid == Id("pbag")) pbag = ks;
            if (kid == Id("pgen")) pgen = ks;
            if (kid == Id("inst")) inst = ks;
            if (kid == Id("ibag")) ibag = ks;
            if (kid == Id("igen")) igen = ks;
            if (kid == Id("shdr")) shdr = ks;
        }
    }
    if (!smpl.data || !phdr.data || !pbag.data || !pgen.data || !inst.data || !ibag.data || !igen.data ||
        !shdr.data) {
        *error = "a SoundFont chunk is missing";
        return false;
    }
    out->samples16.resize(smpl.size / 2);
    for (size_t i = 0; i < out->samples16.size(); ++i)
        out->samples16[i] = static_cast<int16_t>(U16(smpl.data + 2 * i));

    auto gens = [](Span s) {
        // Counts whole records only; a partial one at the end is dropped.
        std::vector<GenItem> v(s.size / 4);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = {U16(s.data + 4 * i), U16(s.data + 4 * i + 2)};
        return v;
    };
    auto bags = [](Span s) {
        std::vector<Bag> v(s.size / 4);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = {U16(s.data + 4 * i)};
        return v;
    };
    const std::vector<GenItem> pgens = gens(pgen), igens = gens(igen);
    const std::vector<Bag> pbags = bags(pbag), ibags = bags(ibag);

    const size_t sampleCount = shdr.size / 46;
    for (size_t i = 0; i + 1 < sampleCount; ++i) {  // the last header is the terminal "EOS"
        const uint8_t* p = shdr.data + 46 * i;
        SampleHeader h;
        h.name = Name(p);
        h.start = U32(p + 20);
        h.end = U32(p + 24);
        h.startLoop = U32(p + 28);
        h.endLoop = U32(p + 32);
        h.sampleRate = U32(p + 36);
        h.originalPitch = p[40];
        h.pitchCorrection = static_cast<int8_t>(p[41]);
        h.sampleLink = U16(p + 42);
        h.sampleType = U16(p + 44);
        out->samples.push_back(h);
    }
    const size_t instCount = inst.size / 22;
    const size_t presetCount = phdr.size / 38;
    // Comparing pi + 1 avoids subtracting from an unsigned count, which would wrap for an empty
    // table. The last record only closes the zones of the one before it.
    for (size_t pi = 0; pi + 1 < presetCount; ++pi) {
        const uint8_t* p = phdr.data + 38 * pi;
        Preset preset;
        preset.name = Name(p);
        preset.program = U16(p + 20);
        preset.bank = U16(p + 22);
        const size_t bagFrom = U16(p + 24), bagTo = U16(p + 38 + 24);
        // bagTo itself must be a valid index, not just the end, because BagGens reads the bag
        // after the last zone.
        if (bagFrom > bagTo || bagTo >= pbags.size()) {
            *error = "a preset's zones lie outside the zone table";
            return false;
        }
        int presetGlobal[kGeneratorCount] = {};
        bool presetGlobalSet[kGeneratorCount] = {};
        Ranges presetGlobalRanges;
        for (size_t b = bagFrom; b < bagTo; ++b) {
            size_t gFrom, gTo;
            if (!BagGens(pbags, b, pgens.size(), &gFrom, &gTo)) {
                *error = "a preset zone's generators lie outside the table";
                return false;
            }
            int values[kGeneratorCount];
            bool set[kGeneratorCount];
            // Works on a copy of the global values, so one zone's settings do not leak into the
            // next.
            std::copy(presetGlobal, presetGlobal + kGeneratorCount, values);
            std::copy(presetGlobalSet, presetGlobalSet + kGeneratorCount, set);
            Ranges pr = presetGlobalRanges;
            const int instrument = ApplyZone(pgens, gFrom, gTo, values, set, &pr, kInstrument);
            if (instrument < 0) {
                if (b == bagFrom) {  // a first zone without an instrument is the global zone
                    std::copy(values, values + kGeneratorCount, presetGlobal);
                    std::copy(set, set + kGeneratorCount, presetGlobalSet);
                    presetGlobalRanges = pr;
                }
                // A zone without an instrument that is not the first adds nothing and is skipped.
                continue;
            }
            // The last instrument record is an end marker, so it cannot be named, and the record
            // after a valid one can be read for iTo.
            if (static_cast<size_t>(instrument) + 1 >= instCount) {
                *error = "a preset zone names a missing instrument";
                return false;
            }
            const uint8_t* ip = inst.data + 22 * instrument;
            const size_t iFrom = U16(ip + 20), iTo = U16(ip + 22 + 20);
            if (iFrom > iTo || iTo >= ibags.size()) {
                *error = "an instrument's zones lie outside the zone table";
                return false;
            }
            // Starts afresh for each preset zone, since an instrument's global zone applies to
            // that instrument alone.
            int instGlobal[kGeneratorCount];
            std::copy(kDefaults, kDefaults + kGeneratorCount, instGlobal);
            Ranges instGlobalRanges;
            for (size_t ib = iFrom; ib < iTo; ++ib) {
                size_t hFrom, hTo;
                if (!BagGens(ibags, ib, igens.size(), &hFrom, &hTo)) {
                    *error = "an instrument zone's generators lie outside the table";
                    return false;
                }
                int iv[kGeneratorCount];
                std::copy(instGlobal, instGlobal + kGeneratorCount, iv);
                Ranges ir = instGlobalRanges;
                // No set flags are needed at this level: the defaults already give each generator
                // a full value.
                const int sample = ApplyZone(igens, hFrom, hTo, iv, nullptr, &ir, kSampleId);
                if (sample < 0) {
                    if (ib == iFrom) {
                        std::copy(iv, iv + kGeneratorCount, instGlobal);
                        instGlobalRanges = ir;
                    }
                    continue;
                }
                if (static_cast<size_t>(sample) >= out->samples.size()) {
                    *error = "an instrument zone names a missing sample";
                    return false;
                }
                Zone z;
                // Keeps the overlap of both ranges: preset keys 0 to 60 with instrument keys 48 to
                // 127 leave 48 to 60. A pair with no overlap is dropped below.
                z.keyLow = std::max(pr.keyLow, ir.keyLow);
                z.keyHigh = std::min(pr.keyHigh, ir.keyHigh);
                z.velLow = std::max(pr.velLow, ir.velLow);
                z.velHigh = std::min(pr.velHigh, ir.velHigh);
                if (z.keyLow > z.keyHigh || z.velLow > z.velHigh)
                    continue;
                z.sample = sample;
                for (int g = 0; g < kGeneratorCount; ++g) {
                    z.gen[g] = iv[g];
                    // Preset values add to the instrument's, except where
                    // SoundFont forbids them at preset level.
                    const bool presetAllowed = g != kSampleModes && g != kExclusiveClass &&
                                               g != kOverridingRootKey && g != kKeynum && g != kVelocity &&
                                               (g < kStartAddrsOffset || g > kEndloopAddrsOffset) &&
                                               g != kStartAddrsCoarseOffset && g != kEndAddrsCoarseOffset &&
                                               g != kStartloopAddrsCoarseOffset && g != kEndloopAddrsCoarseOffset;
                    // values already includes the preset's global zone, replaced rather than added
                    // to where this zone sets its own. An instrument value of 200 with a global 30
                    // and a zone value of -50 gives 150.
                    if (presetAllowed && set[g])
                        z.gen[g] += values[g];
                }
                preset.zones.push_back(z);
            }
        }
        // A preset is kept even when none of its zones survived.
        out->presets.push_back(std::move(preset));
    }
    return true;
}

}  // namespace sf2
