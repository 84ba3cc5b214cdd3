/*
 * Turns a bank described by plain structs into the bytes of a RIFF file. A test fills in a
 * TestBank, and Build() walks it and writes nested chunks through a TestRiff, which patches each
 * size when the chunk is closed. The wave pool goes through a second TestRiff first, because the
 * cue table precedes the waves but needs their offsets. Default field values give counts that
 * agree with the contents; the override fields change only the written numbers, so a test can make
 * a file contradict itself.
 */
#pragma once
// Builds small DLS files for tests, with switches for the chunk orders and
// damage other writers (or attackers) produce.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Keeps the start offsets of the open chunks on a stack. Each Begin needs its End, innermost
// first, and the bytes form a valid file only once the stack is empty.
class TestRiff
{
public:
    // Writes a size of 0 as a placeholder for End to fill in. The optional list type comes after
    // the size field and so counts as part of the chunk's body.
    void Begin(const char* id, const char* type = nullptr)
    {
        m_open.push_back(m_bytes.size());
        Put(id);
        U32(0);
        if (type)
            Put(type);
    }
    void End()
    {
        const size_t start = m_open.back();
        m_open.pop_back();
        // Leaves out the 8 header bytes: a chunk begun at offset 12 with 20 bytes of body ends at
        // 40, and 40 - 12 - 8 is 20.
        const uint32_t size = static_cast<uint32_t>(m_bytes.size() - start - 8);
        std::memcpy(&m_bytes[start + 4], &size, 4);
        // RIFF chunks start at even offsets. The pad byte is added after the size was stored, so
        // this chunk's size stays odd while the enclosing chunk counts the byte.
        if (size & 1)
            m_bytes.push_back(0);
    }
    // Copies exactly four bytes with no length check, so shorter identifiers need their trailing
    // spaces.
    void Put(const char* four) { m_bytes.insert(m_bytes.end(), four, four + 4); }
    void U16(uint16_t v) { m_bytes.push_back(v & 0xFF); m_bytes.push_back(v >> 8); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) m_bytes.push_back((v >> (8 * i)) & 0xFF); }
    void Bytes(const std::vector<uint8_t>& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t>& Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_open;
};

// The fields are in file order, 12 bytes in all, and the tests fill them by position, so
// reordering them would silently change the connections.
struct TestConnection
{
    uint16_t source, control, destination, transform;
    int32_t scale;
};

struct TestWsmp
{
    uint16_t unity = 60;
    int16_t fine = 0;
    int32_t attenuation = 0;
    uint32_t loops = 0;  // loop records written
    // 0xFFFFFFFF marks the field as not set, here and in the other count fields, so that one value
    // cannot itself be written.
    uint32_t loopCountField = 0xFFFFFFFF;  // written count; default: loops
    uint32_t loopType = 0, loopStart = 0, loopLength = 0;
};

struct TestRegion
{
    uint16_t keyLow = 0, keyHigh = 127, velLow = 0, velHigh = 127;
    // Index into the cue table, not a byte offset; it may lie outside the table to test a missing
    // wave.
    uint32_t pool = 0;
    bool hasWlnk = true;
    bool hasWsmp = true;
    TestWsmp wsmp;
    // When false, the connections in art are ignored; when true with an empty list, a chunk with
    // zero connections is written.
    bool hasArt = false;
    bool art2 = false;
    bool infoBeforeArt = false;  // an INFO list as the first child of "lart"
    std::vector<TestConnection> art;
};

struct TestInstrument
{
    uint32_t bank = 0, program = 0;
    uint32_t regionCountField = 0xFFFFFFFF;  // default: the real count
    std::vector<TestRegion> regions;
    bool hasArt = false;
    std::vector<TestConnection> art;
};

struct TestWave
{
    uint16_t formatTag = 1, channels = 1, bits = 16;
    uint32_t rate = 22050;
    std::vector<uint8_t> data;
    bool hasWsmp = false;
    TestWsmp wsmp;
    bool dataBeforeFormat = false;
    bool oddPadBefore = false;  // an odd-sized chunk first, so data lands at an odd offset
};

struct TestBank
{
    std::vector<TestInstrument> instruments;
    std::vector<TestWave> waves;
    uint32_t colhField = 0xFFFFFFFF;  // default: the real count
    bool colhAfterLins = false;
    bool inshAfterLrgn = false;
    bool poolBeforeInstruments = false;
    // Also sets the written cue count, which then need not match the number of waves.
    std::vector<uint32_t> cueOverride;  // replaces the real cue offsets when not empty

    static void Wsmp(TestRiff& f, const TestWsmp& w)
    {
        f.Begin("wsmp");
        // Size of the fixed part: 4 + 2 + 2 + 4 + 4 + 4 bytes. The 16 written for each loop below
        // is likewise the size of that record.
        f.U32(20);
        f.U16(w.unity);
        f.U16(static_cast<uint16_t>(w.fine));
        f.U32(static_cast<uint32_t>(w.attenuation));
        f.U32(0);
        f.U32(w.loopCountField == 0xFFFFFFFF ? w.loops : w.loopCountField);
        // Follows the real number of loops, whatever count was written. With one loop and a count
        // field of 1000, the chunk still holds 36 bytes.
        for (uint32_t i = 0; i < w.loops; ++i) {
            f.U32(16);
            f.U32(w.loopType);
            f.U32(w.loopStart);
            f.U32(w.loopLength);
        }
        f.End();
    }

    static void Art(TestRiff& f, const std::vector<TestConnection>& art, bool art2, bool infoFirst)
    {
        f.Begin("LIST", art2 ? "lar2" : "lart");
        if (infoFirst) {
            f.Begin("LIST", "INFO");
            f.Begin("INAM");
            // The literal has three letters, and its terminating zero is the fourth byte that Put
            // copies.
            f.Put("art");
            f.End();
            f.End();
        }
        f.Begin(art2 ? "art2" : "art1");
        f.U32(8);
        f.U32(static_cast<uint32_t>(art.size()));
        for (const TestConnection& c : art) {
            f.U16(c.source);
            f.U16(c.control);
            f.U16(c.destination);
            f.U16(c.transform);
            f.U32(static_cast<uint32_t>(c.scale));
        }
        f.End();
        f.End();
    }

    void Colh(TestRiff& f) const
    {
        f.Begin("colh");
        f.U32(colhField == 0xFFFFFFFF ? static_cast<uint32_t>(instruments.size()) : colhField);
        f.End();
    }

    void Lins(TestRiff& f) const
    {
        f.Begin("LIST", "lins");
        for (const TestInstrument& ins : instruments) {
            f.Begin("LIST", "ins ");
            // A lambda, because the header goes before or after the region list depending on
            // inshAfterLrgn.
            auto insh = [&] {
                f.Begin("insh");
                f.U32(ins.regionCountField == 0xFFFFFFFF ? static_cast<uint32_t>(ins.regions.size())
                                                          : ins.regionCountField);
                f.U32(ins.bank);
                f.U32(ins.program);
                f.End();
            };
            if (!inshAfterLrgn)
                insh();
            f.Begin("LIST", "lrgn");
            for (const TestRegion& r : ins.regions) {
                f.Begin("LIST", "rgn ");
                f.Begin("rgnh");
                f.U16(r.keyLow);
                f.U16(r.keyHigh);
                f.U16(r.velLow);
                f.U16(r.velHigh);
                f.U16(0);
                f.U16(0);
                f.End();
                if (r.hasWsmp)
                    Wsmp(f, r.wsmp);
                if (r.hasWlnk) {
                    f.Begin("wlnk");
                    f.U16(0);
                    f.U16(0);
                    f.U32(1);
                    f.U32(r.pool);
                    f.End();
                }
                if (r.hasArt)
                    Art(f, r.art, r.art2, r.infoBeforeArt);
                f.End();
            }
            f.End();
            if (inshAfterLrgn)
                insh();
            if (ins.hasArt)
                Art(f, ins.art, false, false);
            f.End();
        }
        f.End();
    }

    void Pool(TestRiff& f) const
    {
        TestRiff pool;
        std::vector<uint32_t> offsets;
        for (const TestWave& w : waves) {
            // Taken before the wave's header is written, and counted from the first wave. For a
            // plain 16-bit wave of 10 frames the next offset is 12 + 24 + 28 = 64.
            offsets.push_back(static_cast<uint32_t>(pool.Size()));
            pool.Begin("LIST", "wave");
            if (w.oddPadBefore) {
                pool.Begin("junk");
                pool.Data().push_back(0);
                pool.End();
            }
            auto fmt = [&] {
                pool.Begin("fmt ");
                pool.U16(w.formatTag);
                pool.U16(w.channels);
                pool.U32(w.rate);
                pool.U32(w.rate * w.channels * (w.bits / 8u));
                pool.U16(static_cast<uint16_t>(w.channels * (w.bits / 8u)));
                pool.U16(w.bits);
                pool.End();
            };
            auto data = [&] {
                pool.Begin("data");
                pool.Bytes(w.data);
                pool.End();
            };
            if (w.dataBeforeFormat) {
                data();
                fmt();
            } else {
                fmt();
            }
            // The sample record follows the format in both orders, so the switch only moves the
            // data chunk.
            if (w.hasWsmp)
                Wsmp(pool, w.wsmp);
            if (!w.dataBeforeFormat)
                data();
            pool.End();
        }
        f.Begin("ptbl");
        f.U32(8);
        const std::vector<uint32_t>& cues = cueOverride.empty() ? offsets : cueOverride;
        f.U32(static_cast<uint32_t>(cues.size()));
        for (uint32_t o : cues)
            f.U32(o);
        f.End();
        f.Begin("LIST", "wvpl");
        // The waves' chunks are already closed, so their sizes are final, and copying them as a
        // block keeps the offsets valid.
        f.Bytes(pool.Data());
        f.End();
    }

    std::vector<uint8_t> Build() const
    {
        TestRiff f;
        f.Begin("RIFF", "DLS ");
        if (!colhAfterLins)
            Colh(f);
        if (poolBeforeInstruments)
            Pool(f);
        Lins(f);
        if (colhAfterLins)
            Colh(f);
        if (!poolBeforeInstruments)
            Pool(f);
        // Closes the outer chunk, without which the file size would still be the placeholder 0.
        f.End();
        return f.Data();
    }
};

// A ramp of 16-bit samples 0, 100, 200, ...
inline std::vector<uint8_t> TestRamp16(uint32_t frames)
{
    std::vector<uint8_t> d;
    for (uint32_t i = 0; i < frames; ++i) {
        // Frame 327 has the value 32700; later frames no longer fit 16 bits, so longer ramps stop
        // rising there.
        const int16_t v = static_cast<int16_t>(i * 100);
        d.push_back(static_cast<uint8_t>(v & 0xFF));
        d.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    return d;
}

// One instrument, one region, one looped wave: the smallest playable bank.
inline TestBank TestSmallBank()
{
    TestBank b;
    TestInstrument ins;
    ins.program = 5;
    TestRegion r;
    r.keyLow = 40;
    r.keyHigh = 80;
    r.wsmp.unity = 64;
    r.wsmp.fine = -12;
    r.wsmp.attenuation = -6 * 655360;
    // The loop covers frames 10 to 29, well inside the 64 frames of the wave.
    r.wsmp.loops = 1;
    r.wsmp.loopStart = 10;
    r.wsmp.loopLength = 20;
    r.hasArt = true;
    r.art2 = true;
    // An attack of 1200 timecents, or two seconds, and a release of 0 timecents, or one second.
    r.art = {{0, 0, 0x206, 0, 1200 * 65536}, {0, 0, 0x209, 0, 0}};
    ins.regions.push_back(r);
    b.instruments.push_back(ins);
    TestWave w;
    w.data = TestRamp16(64);
    b.waves.push_back(w);
    return b;
}
