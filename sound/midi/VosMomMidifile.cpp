/*
 * Turns a Standard MIDI File in memory into timed messages for an output module. Open checks the
 * first bytes and leaves other kinds to the analyser, while Parse only locates the track chunks.
 * Events are decoded when Sequence or Restart reaches SendAll: ReadEvent puts one event into the
 * track's pending slot, the tempo map turns its tick into milliseconds, and SendEvent passes it
 * on. A single track is read and sent in one pass; several are merged through a heap. Texts and
 * the MIP table fill during that decoding, so Parse alone does not supply them.
 */
#include "sound/midi/VosMomMidifile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "base/KxMemory.h"
#include "sound/modules/VosMomLimits.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomMidifileMeta.h"

namespace {

// Single mode extends the tempo map and leaves events pending in the same pass. Prescan extends
// the map but leaves nothing pending. Merged mode reads against the finished map, so tempo events
// no longer alter it.
enum : int32_t
{
    kModeSingle = 1,
    kModePrescan = 2,
    kModeMerged = 3,
};

uint32_t ReadBe16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

uint32_t ReadBe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Saturates rather than wraps, so a time past the range cannot turn negative and jump ahead of
// earlier events.
int32_t ClampToInt32(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

// Read cursor over one MTrk chunk, plus a slot for one decoded event. The slot holds either the
// packed message or longBytes, which the track owns until FreeLong.
struct VosMomMidifile::Track
{
    int32_t index = 0;
    const uint8_t* chunk = nullptr;
    int32_t length = 0;
    const uint8_t* data = nullptr;
    // False once the track has ended or its data breaks off; its last event may still be pending
    // then.
    bool active = false;
    int32_t pos = 0;
    // Absolute time of the latest event in ticks; ms is the same moment in milliseconds.
    int32_t tick = 0;
    int32_t ms = 0;
    uint8_t lastStatus = 0;
    // Latest channel status (0x80 to 0xEF), reused when an event begins with a data byte; 0 while
    // there is none.
    uint8_t running = 0;
    int32_t offset = 0;
    bool pending = false;
    int32_t pendingMs = 0;
    uint32_t message = 0;
    bool isLong = false;
    uint8_t* longBytes = nullptr;
    int32_t longLength = 0;
    // Index into m_segments of the tempo segment used for tick. An index survives the vector's
    // growth, which a pointer would not.
    size_t segment = 0;

    // Clears the pointer as well, since several callers may release the same slot in turn and must
    // not free it twice.
    void FreeLong()
    {
        KxFree(longBytes);
        longBytes = nullptr;
        longLength = 0;
        isLong = false;
    }
};

const char* VosMomMimeTypeForKind(int32_t kind)
{
    switch (kind)
    {
    case VOSMOM_KIND_SMF:
        return "audio/midi";
    case VOSMOM_KIND_CONTAINER:
    case VOSMOM_KIND_COMPOSER:
        return "application/vnd.halvo";
    case VOSMOM_KIND_SMAF:
        return "application/vnd.smaf";
    case VOSMOM_KIND_MOD:
        return "audio/x-mod";
    case VOSMOM_KIND_XMF1:
    case VOSMOM_KIND_XMF:
        return "audio/mobile-xmf";
    case VOSMOM_KIND_MFI:
        return "audio/mfi";
    default:
        return nullptr;
    }
}

// Open may have handed m_analyse's output object to the output as its renderer, so playback stops
// and that link is cleared before m_analyse is reset.
VosMomMidifile::~VosMomMidifile()
{
    if (m_output)
    {
        m_output->Stop();
        VosMomSetValue(m_output, VOSMOM_KEY_RENDERER, 0);
    }
    m_analyse.Reset();
    FreeTracks();
}

// Open stores the output before its checks, so a failed open also runs the destructor's Stop on
// that output and clears its renderer.
VosMomMidifile* VosMomMidifile::CreateAndOpen(VosMom* output, const uint8_t* data, int32_t size,
                                              const VosMomMidifileFlags* flags)
{
    VosMomMidifile* module = new (std::nothrow) VosMomMidifile();
    if (!module)
        return nullptr;
    if (!module->Open(output, data, size, flags))
    {
        delete module;
        return nullptr;
    }
    return module;
}

bool VosMomMidifile::Open(VosMom* output, const uint8_t* data, int32_t size, const VosMomMidifileFlags* flags)
{
    m_data = data;
    m_size = size;
    m_output = output;
    for (KxString& text : m_texts)
        text.Assign("");
    m_analyse.Reset();
    m_kind = VOSMOM_UNSUPPORTED;
    m_handlerFlag = 0;
    m_copyrightTrack = m_nameTrack = INT32_MAX;
    if (flags)
        m_soundContext = flags->soundContext;
    if (!KxBase::Init())
        return false;
    if (flags && flags->size > 23)
    {
        if (flags->tempoOverride > 0)
            m_tempoOverride = flags->tempoOverride;
        m_transpose = flags->transpose;
    }
    // The signature test below reads four bytes, so shorter input has to be refused before it.
    if (!data || size < 4 || size > kVosMidiMaxFileBytes)
        return false;

    m_analyse.soundContext = m_soundContext;
    m_analyse.module = this;
    int32_t result = VOSMOM_OK;
    if (std::memcmp(data, "MThd", 4) == 0)
    {
        m_analyse.kind = VOSMOM_KIND_SMF;
        m_analyse.openFlags = flags;
    }
    else
        result = VosMomAnalyseFile(&m_analyse, size, data, output, flags);
    m_kind = m_analyse.kind;
    // From here on m_data may refer to the analyser's replacement instead of the caller's bytes;
    // Parse reads it and GetInfo reports it as the file start.
    if (m_analyse.replacementData && m_analyse.replacementSize > 0)
    {
        m_data = m_analyse.replacementData;
        m_size = m_analyse.replacementSize;
    }
    // Set even when the analysis failed; the destructor clears it again.
    if (m_analyse.outputObject)
        VosMomSetValue(output, VOSMOM_KEY_RENDERER, reinterpret_cast<intptr_t>(m_analyse.outputObject));
    if (result != VOSMOM_OK)
        return false;
    if (m_analyse.handlerFlag == 1)
        m_handlerFlag = 1;
    // The handler plays by itself, so no tracks are parsed: Sequence forwards to it and Restart
    // refuses.
    if (m_analyse.handlerPlays)
        return true;
    if (Parse() != VOSMOM_OK)
    {
        FreeTracks();
        return false;
    }
    return true;
}

// Also clears m_parsed, so Sequence refuses until a later Parse has succeeded.
void VosMomMidifile::FreeTracks()
{
    for (Track* track : m_tracks)
    {
        track->FreeLong();
        delete track;
    }
    m_tracks.clear();
    m_segments.clear();
    m_trackCount = 0;
    m_parsed = false;
    m_damage.clear();
}

// Reads the header and records where each track lies, without decoding events. Damaged or absent
// tracks are described in m_damage and still give VOSMOM_OK; only an unusable header or lack of
// memory fails.
int32_t VosMomMidifile::Parse()
{
    FreeTracks();
    // The header's fixed fields; its length field is not used.
    if (!m_data || m_size < 14 || std::memcmp(m_data, "MThd", 4) != 0)
        return VOSMOM_BAD_INPUT;
    // The cast makes counts from 0x8000 up negative. They are refused below together with a
    // division of 0, which would later be a divisor.
    const int32_t count = static_cast<int16_t>(ReadBe16(m_data + 10));
    const uint32_t division = ReadBe16(m_data + 12);
    if (count < 0 || division == 0)
        return VOSMOM_BAD_INPUT;
    m_smpte = (division & 0x8000) != 0;
    if (m_smpte)
    {
        // Negative frames per second and ticks per frame: ticks in true
        // time, tempo events aside. Drop-frame 29.97 counts as 30 here.
        int32_t fps = -static_cast<int8_t>(division >> 8);
        const int32_t perFrame = static_cast<int32_t>(division & 0xFF);
        if (perFrame == 0)
            return VOSMOM_BAD_INPUT;
        if (fps == 29)
            fps = 30;
        // A division of 0xE728 means 25 frames of 40 ticks, so 1000 ticks a second.
        m_division = fps * perFrame;
    }
    else
        m_division = static_cast<int32_t>(division);
    m_timeScale = m_division;
    // Beats per minute become microseconds per quarter note: an override of 120 gives 60000000 /
    // 120 = 500000, the same as the default. An override above 60000000 would give 0, hence the
    // lower bound of 1.
    m_tempo = m_tempoOverride > 0 ? 60000000 / m_tempoOverride : 500000;
    if (m_tempo < 1)
        m_tempo = 1;
    std::memset(&m_mip, 0, sizeof m_mip);
    try
    {
        // UnitsAt and AppendTempo need at least one segment, so the map begins with one that is
        // open from tick 0.
        m_segments.push_back(VosMomTempoSegment{0, 0, INT32_MAX, UnitsPerTick()});
        // Chunks other than "MTrk" (alien chunks a writer may add) are skipped.
        const int32_t wanted = count < kVosMidiMaxTracks ? count : kVosMidiMaxTracks;
        // With the space reserved, the push_back below cannot throw and leak a new Track.
        m_tracks.reserve(static_cast<size_t>(wanted));
        // In 64 bits a claimed length near 4 GiB can be added without wrapping; the position then
        // lies past the file and ends the loop.
        int64_t position = 14;
        while (static_cast<int32_t>(m_tracks.size()) < wanted && position + 8 <= m_size)
        {
            const uint8_t* chunk = m_data + position;
            const uint32_t claimed = ReadBe32(chunk + 4);
            const int64_t room = m_size - (position + 8);
            if (std::memcmp(chunk, "MTrk", 4) != 0)
            {
                position += 8 + static_cast<int64_t>(claimed);
                continue;
            }
            Track* track = new Track();
            m_tracks.push_back(track);
            track->index = static_cast<int32_t>(m_tracks.size()) - 1;
            track->chunk = chunk;
            track->offset = static_cast<int32_t>(position + 8);
            track->data = chunk + 8;
            // In a 100-byte file, a track chunk at byte 14 that claims 200 bytes has room for 100
            // - 22 = 78, and those are kept.
            if (static_cast<int64_t>(claimed) > room)
            {
                // Cut at the file's end; whatever the header promised after it is not there.
                track->length = static_cast<int32_t>(room);
                m_damage = "track " + std::to_string(track->index + 1) + " of " + std::to_string(count) +
                           " ends early at byte " + std::to_string(m_size);
                break;
            }
            track->length = static_cast<int32_t>(claimed);
            position += 8 + static_cast<int64_t>(claimed);
        }
        const int32_t found = static_cast<int32_t>(m_tracks.size());
        // A cut track already says what is wrong.
        if (m_damage.empty() && found == 0)
            m_damage = "no track data";
        else if (m_damage.empty() && found < wanted)
            m_damage = "only " + std::to_string(found) + " of " + std::to_string(count) + " tracks present";
        else if (m_damage.empty() && count > kVosMidiMaxTracks)
            m_damage = "only the first " + std::to_string(kVosMidiMaxTracks) + " of " + std::to_string(count) +
                       " tracks read";
    }
    catch (const std::bad_alloc&)
    {
        return VOSMOM_NO_MEMORY;
    }
    m_trackCount = static_cast<int32_t>(m_tracks.size());
    for (Track* track : m_tracks)
        ResetTrack(*track);
    // Set last, so a Parse that ran out of memory halfway does not count as parsed.
    m_parsed = true;
    return VOSMOM_OK;
}

// Rewinds to the first event and the first tempo segment, keeping the chunk's place and length.
// SendAll needs this before each pass over a track.
void VosMomMidifile::ResetTrack(Track& track)
{
    track.FreeLong();
    track.tick = 0;
    track.pos = 0;
    track.ms = 0;
    track.lastStatus = 0;
    track.running = 0;
    track.active = true;
    track.pending = false;
    track.segment = 0;
}

// Length of a tick in units of 1/m_timeScale microsecond. In SMPTE time the scale is ticks per
// second, so a tick is 1000000 units whatever the tempo.
int64_t VosMomMidifile::UnitsPerTick() const
{
    return m_smpte ? 1000000 : m_tempo;
}

// Ticks below 2^31 times at most 2^24 units a tick stay far inside 64 bits;
// only the one division to milliseconds rounds (down).
int64_t VosMomMidifile::UnitsAt(const Track& track) const
{
    // Only the ticks since the segment's start are multiplied; startUnits already contains the
    // time spent under earlier tempi.
    const VosMomTempoSegment& segment = m_segments[track.segment];
    const int64_t ticks = static_cast<int64_t>(track.tick) - segment.startTick;
    return segment.startUnits + ticks * segment.unitsPerTick;
}

int32_t VosMomMidifile::MsAt(const Track& track) const
{
    // At division 480 and 500000 units a tick, tick 960 lies at 480000000 units; divided by 480 *
    // 1000 that is 1000 ms.
    return ClampToInt32(UnitsAt(track) / (m_timeScale * 1000));
}

// Closes the open tempo segment at the track's current tick and opens the next one there. With an
// override, the new segment keeps the overriding rate.
int32_t VosMomMidifile::AppendTempo(Track& track, int32_t tempo)
{
    if (static_cast<int32_t>(m_segments.size()) >= kVosMidiMaxTempoSegments)
        return VOSMOM_BAD_INPUT;
    m_tempo = m_tempoOverride > 0 ? 60000000 / m_tempoOverride : tempo;
    if (m_tempo < 1)
        m_tempo = 1;
    if (m_smpte)
        return VOSMOM_OK;  // SMPTE ticks are true time: tempo does not scale them
    // Taken before the new segment is selected, because it must measure with the old tempo. If the
    // tempo halves from 500000 to 250000 at tick 960 of a 480-division file, the segment starts at
    // 480000000 units, and tick 1440 lies at 600000000 units, or 1250 ms.
    const int64_t start = UnitsAt(track);
    m_segments.back().endTick = track.tick;
    try
    {
        m_segments.push_back(VosMomTempoSegment{start, track.tick, INT32_MAX, UnitsPerTick()});
    }
    catch (const std::bad_alloc&)
    {
        return VOSMOM_NO_MEMORY;
    }
    // The track supplying the tempo moves on at once; merged reading finds its segment by tick
    // instead.
    if (m_trackCount == 1 || track.index == 0)
        track.segment = m_segments.size() - 1;
    return VOSMOM_OK;
}

void VosMomMidifile::StoreText(int32_t kind, int32_t trackIndex, const uint8_t* bytes, int32_t length)
{
    if (kind == 3)
    {
        if (m_texts[3].GetLength() > 0)
            m_texts[3].Assign(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    if (length <= 0)
        return;
    int32_t& owner = kind == 0 ? m_copyrightTrack : m_nameTrack;
    // The lowest track index wins whatever order the merge reads them in: a name from track 2 is
    // replaced by one from track 0, after which track 1's is ignored. Within one track the latest
    // text wins.
    if (trackIndex > owner)
        return;
    owner = trackIndex;
    m_texts[kind].Assign(reinterpret_cast<const char*>(bytes), length);
}

// Fills the table from a long message in which each entry is a channel and its MIP value, in order
// of rank. Messages that do not match leave the old table alone.
void VosMomMidifile::ReadMip(const uint8_t* bytes, int32_t length)
{
    if (length < 5 || bytes[2] != 0x7F || bytes[3] != 0x0B || bytes[4] != 0x01)
        return;
    m_mip.count = 0;
    if (length == 5)
        return;
    for (int32_t i = 0; i < 16; ++i)
    {
        m_mip.channelByRank[i] = 0;
        m_mip.mipByRank[i] = 0;
        m_mip.rankByChannel[i] = -1;
        m_mip.mipByChannel[i] = 0;
    }
    int32_t largest = 0;
    int32_t at = 5;
    while (at + 1 < length && m_mip.count < kVosMidiMaxMipEntries)
    {
        const int32_t channel = bytes[at];
        const int32_t mip = bytes[at + 1] & 0x7F;
        // An end byte in either position, or a channel outside 0 to 15, ends the list; entries
        // read so far are kept.
        if (channel == 0xF7 || bytes[at + 1] == 0xF7 || channel >= 16)
            break;
        const int32_t rank = m_mip.count;
        m_mip.channelByRank[rank] = channel;
        m_mip.mipByRank[rank] = mip;
        ++m_mip.count;
        m_mip.rankByChannel[channel] = rank;
        m_mip.mipByChannel[channel] = mip;
        if (mip > largest)
            largest = mip;
        at += 2;
    }
    // Unlisted channels take the following ranks with the largest listed value. Entries (0, 4) and
    // (1, 9) give channels 2 to 15 the ranks 2 to 15 and MIP 9, while count stays 2.
    int32_t next = m_mip.count;
    for (int32_t channel = 0; channel < 16; ++channel)
    {
        if (m_mip.rankByChannel[channel] >= 0)
            continue;
        // A channel listed twice leaves fewer than 16 ranks for the rest.
        if (next < 16)
        {
            m_mip.rankByChannel[channel] = next;
            m_mip.channelByRank[next] = channel;
            m_mip.mipByRank[next] = largest;
        }
        m_mip.mipByChannel[channel] = largest;
        ++next;
    }
}

// Decodes the event at pos and leaves it pending unless the mode or the event gives nothing to
// send. Data that breaks off ends the track with VOSMOM_OK, so earlier events still play; errors
// mean lack of memory or too many tempo changes. Each call consumes a byte or clears active, which
// lets the reading loops end.
int32_t VosMomMidifile::ReadEvent(Track& track, int32_t mode)
{
    track.FreeLong();
    const uint8_t* data = track.data;
    const int32_t end = track.length;
    if (track.pos >= end)
    {
        track.active = false;
        return VOSMOM_OK;
    }
    // Delta time; values past 28 bits saturate rather than wrap.
    int64_t delta = 0;
    // Seven bits a byte, high bit set on all but the last: 0x81 0x48 gives 1 * 128 + 72 = 200
    // ticks.
    for (;;)
    {
        if (track.pos >= end)
        {
            track.active = false;
            return VOSMOM_OK;
        }
        const uint8_t byte = data[track.pos++];
        delta = delta << 7 | (byte & 0x7F);
        if (delta > INT32_MAX)
            delta = INT32_MAX;
        if (!(byte & 0x80))
            break;
    }
    if (delta > 0)
    {
        track.tick = ClampToInt32(static_cast<int64_t>(track.tick) + delta);
        if (mode == kModeMerged && m_trackCount > 1)
        {
            // endTick is exclusive, so a tick on the boundary belongs to the next segment. The
            // loop also steps over empty segments left by several tempo changes at one tick.
            while (track.segment + 1 < m_segments.size() && m_segments[track.segment].endTick <= track.tick)
                ++track.segment;
        }
        track.ms = MsAt(track);
    }
    if (track.pos >= end)
    {
        track.active = false;
        return VOSMOM_OK;
    }
    uint8_t status = data[track.pos];
    // Running status: the byte is not consumed here, as it is the event's first data byte.
    if (status < 0x80)
    {
        status = track.running;
        if (status < 0x80)
        {
            ++track.pos;  // a data byte with no status to run on carries nothing
            return VOSMOM_OK;
        }
    }
    else
    {
        ++track.pos;
        // Only channel statuses are remembered, so a meta or system exclusive event between two
        // notes does not interrupt running status.
        if (status < 0xF0)
            track.running = status;
    }
    track.lastStatus = status;

    auto readLength = [&](int32_t* out) -> bool {
        int64_t value = 0;
        for (;;)
        {
            if (track.pos >= end)
                return false;
            const uint8_t byte = data[track.pos++];
            value = value << 7 | (byte & 0x7F);
            if (value > INT32_MAX)
                return false;
            if (!(byte & 0x80))
                break;
        }
        // A length reaching past the chunk is refused, so the callers can use the body and advance
        // pos without another check.
        if (value > end - track.pos)
            return false;
        *out = static_cast<int32_t>(value);
        return true;
    };

    if (status < 0xF0)
    {
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two.
        const int32_t count = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (end - track.pos < count)
        {
            track.active = false;
            return VOSMOM_OK;
        }
        const uint32_t d1 = data[track.pos] & 0x7F;
        const uint32_t d2 = count == 2 ? data[track.pos + 1] & 0x7F : 0;
        track.pos += count;
        if (mode != kModePrescan)
        {
            // Status goes in the lowest byte: 0x90 0x3C 0x64 becomes 0x643C90.
            track.message = status | d1 << 8 | d2 << 16;
            track.pending = true;
            track.pendingMs = track.ms;
        }
        return VOSMOM_OK;
    }
    if (status == 0xF0 || status == 0xF7)
    {
        int32_t length = 0;
        if (!readLength(&length))
        {
            track.active = false;
            return VOSMOM_OK;
        }
        const uint8_t* body = data + track.pos;
        track.pos += length;
        if (mode == kModePrescan)
            return VOSMOM_OK;
        // The file gives 0xF0 only as the event's status, so it is put back in front of the body;
        // the bytes after 0xF7 are sent as they stand.
        const int32_t total = status == 0xF0 ? length + 1 : length;
        if (total <= 0)
            return VOSMOM_OK;
        try
        {
            track.longBytes = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(total)));
        }
        catch (const std::bad_alloc&)
        {
            return VOSMOM_NO_MEMORY;
        }
        if (status == 0xF0)
        {
            track.longBytes[0] = 0xF0;
            std::memcpy(track.longBytes + 1, body, static_cast<size_t>(length));
        }
        else
            std::memcpy(track.longBytes, body, static_cast<size_t>(length));
        track.longLength = total;
        track.isLong = true;
        ReadMip(track.longBytes, total);
        track.pending = true;
        track.pendingMs = track.ms;
        return VOSMOM_OK;
    }
    if (status != 0xFF)
        return VOSMOM_OK;  // system common and real-time bytes carry no event here

    if (track.pos >= end)
    {
        track.active = false;
        return VOSMOM_OK;
    }
    const uint8_t type = data[track.pos++];
    int32_t length = 0;
    if (!readLength(&length))
    {
        track.active = false;
        return VOSMOM_OK;
    }
    const uint8_t* body = data + track.pos;
    track.pos += length;
    switch (type)
    {
    case 0x01:
        StoreText(3, track.index, body, length);
        break;
    case 0x02:
        StoreText(0, track.index, body, length);
        break;
    case 0x03:
        StoreText(1, track.index, body, length);
        break;
    case 0x2F:
        // Ends the reading, yet outside prescan the event itself is still left pending below and
        // gets sent.
        track.active = false;
        break;
    case 0x51:
        if (mode != kModeMerged && length >= 3)
        {
            const int32_t tempo = static_cast<int32_t>(body[0]) << 16 | body[1] << 8 | body[2];
            const int32_t result = AppendTempo(track, tempo);
            if (result != VOSMOM_OK)
                return result;
        }
        break;
    default:
        break;
    }
    if (mode == kModePrescan)
        return VOSMOM_OK;
    try
    {
        // Layout is 0xFF, the type, the body and a closing zero. The file's length field is left
        // out, so a receiver works from longLength; three body bytes give 6.
        track.longBytes = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(length) + 3));
    }
    catch (const std::bad_alloc&)
    {
        return VOSMOM_NO_MEMORY;
    }
    track.longBytes[0] = 0xFF;
    track.longBytes[1] = type;
    std::memcpy(track.longBytes + 2, body, static_cast<size_t>(length));
    track.longBytes[length + 2] = 0;
    track.longLength = length + 3;
    track.isLong = true;
    track.pending = true;
    track.pendingMs = track.ms;
    return VOSMOM_OK;
}

// Sends the pending event and empties the slot. A long message is freed after the call whatever
// the output returned.
int32_t VosMomMidifile::SendEvent(Track& track)
{
    track.pending = false;
    // Counted before early notes are dropped, so those use up the limit too.
    if (++m_sentEvents > kVosMidiMaxEvents)
    {
        track.FreeLong();
        return VOSMOM_BAD_INPUT;
    }
    // With a time base of 5000 and a start of 2000, an event at 3000 goes out at 6000 and one at
    // 1500 at 4500, before the base.
    const int32_t time = ClampToInt32(static_cast<int64_t>(m_timeBase) + track.pendingMs - m_startMs);
    int32_t result = VOSMOM_OK;
    if (track.isLong)
    {
        // Up to four bytes fit in a packed message, first byte lowest: the end-of-track event 0xFF
        // 0x2F 0x00 becomes 0x2FFF.
        if (track.longLength > 4)
            result = m_output->SendData(reinterpret_cast<intptr_t>(track.longBytes), track.longLength, time);
        else
        {
            uint32_t packed = 0;
            for (int32_t i = 0; i < track.longLength; ++i)
                packed |= static_cast<uint32_t>(track.longBytes[i]) << (8 * i);
            result = m_output->SendMessage(packed, time);
        }
        track.FreeLong();
        return result;
    }
    uint32_t message = track.message;
    const uint32_t type = message & 0xF0;
    const bool isNote = type == 0x80 || type == 0x90;
    // Other messages before the start still go out, so programs and controllers are set up when
    // the first note sounds.
    if (m_startMs >= 1 && track.pendingMs < m_startMs && isNote)
        return VOSMOM_OK;
    // Channel index 9 is percussion in General MIDI, where a note number picks an instrument, so
    // it is not shifted. A result outside 1 to 127 keeps the original note: 120 with +12 stays
    // 120. Note-off takes the same path and so matches its note-on.
    if (isNote && m_transpose != 0 && (message & 0x0F) != 9)
    {
        const int32_t note = static_cast<int32_t>((message >> 8) & 0x7F) + m_transpose;
        if (note >= 1 && note <= 127)
            message = (message & 0xFFFF00FFu) | static_cast<uint32_t>(note) << 8;
    }
    return m_output->SendMessage(message, time);
}

// Reads every track from its start and sends the events in time order. The first error stops the
// pass; events already handed to the output are not taken back.
int32_t VosMomMidifile::SendAll()
{
    if (!m_output)
        return VOSMOM_BAD_INPUT;
    VosMomSetValue(m_output, VOSMOM_KEY_TRANSPOSE, m_transpose);
    m_sentEvents = 0;
    for (Track* track : m_tracks)
        ResetTrack(*track);
    if (m_trackCount == 0)
        return VOSMOM_OK;
    // One track is already in time order, so its tempo changes can join the map just as they are
    // reached.
    if (m_trackCount == 1)
    {
        Track& track = *m_tracks[0];
        while (track.active)
        {
            int32_t result = ReadEvent(track, kModeSingle);
            if (result == VOSMOM_OK && track.pending)
                result = SendEvent(track);
            if (result != VOSMOM_OK)
            {
                track.FreeLong();
                return result;
            }
        }
        return VOSMOM_OK;
    }
    // Track 0's tempo events make the map; other tracks' do not change it.
    Track& first = *m_tracks[0];
    // The whole map has to exist before merging, because other tracks may reach a tick before
    // track 0's tempo events for it have been read.
    while (first.active)
    {
        const int32_t result = ReadEvent(first, kModePrescan);
        if (result != VOSMOM_OK)
            return result;
    }
    // The prescan left this track at its end and in the last tempo segment.
    ResetTrack(first);
    // Merge through a heap keyed by each track's next event: time, then the
    // event's rank among its track's events at that time, then track index.
    // That sends equal-time events one per track in track order, a track's
    // own equal-time events in file order, at log(tracks) per event.
    struct Next
    {
        int32_t ms;
        int32_t rank;
        int32_t index;
        bool operator>(const Next& o) const
        {
            return ms != o.ms ? ms > o.ms : rank != o.rank ? rank > o.rank : index > o.index;
        }
    };
    std::vector<Next> heap;
    heap.reserve(m_tracks.size());
    // Tracks waiting in the heap may each hold a long message, so all of them are released.
    const auto fail = [this](int32_t result) {
        for (Track* other : m_tracks)
            other->FreeLong();
        return result;
    };
    // From here each track has at most one entry in the heap, standing for its pending event; a
    // track with no more events drops out.
    for (Track* track : m_tracks)
    {
        const int32_t result = ReadUntilPending(*track, kModeMerged);
        if (result != VOSMOM_OK)
            return fail(result);
        if (track->pending)
            heap.push_back(Next{track->pendingMs, 0, track->index});
    }
    std::make_heap(heap.begin(), heap.end(), std::greater<Next>());
    while (!heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end(), std::greater<Next>());
        const Next sent = heap.back();
        heap.pop_back();
        Track& track = *m_tracks[static_cast<size_t>(sent.index)];
        int32_t result = SendEvent(track);
        if (result == VOSMOM_OK)
            result = ReadUntilPending(track, kModeMerged);
        if (result != VOSMOM_OK)
            return fail(result);
        if (track.pending)
        {
            // If track 0 holds A and B and track 1 holds C and D, all at 0 ms, the order is A, C,
            // B, D: B gets rank 1 and waits behind C. A later time starts again at rank 0.
            heap.push_back(Next{track.pendingMs, track.pendingMs == sent.ms ? sent.rank + 1 : 0, sent.index});
            std::push_heap(heap.begin(), heap.end(), std::greater<Next>());
        }
    }
    return VOSMOM_OK;
}

// Steps over events that leave nothing to send. On VOSMOM_OK, no pending event means the track is
// finished.
int32_t VosMomMidifile::ReadUntilPending(Track& track, int32_t mode)
{
    while (track.active && !track.pending)
    {
        const int32_t result = ReadEvent(track, mode);
        if (result != VOSMOM_OK)
            return result;
    }
    return VOSMOM_OK;
}

// Until a Restart sets them, start and time base are 0, so events carry their plain file times.
// The mutex keeps a Restart from rebuilding the tracks during the pass.
int32_t VosMomMidifile::Sequence()
{
    if (GetState() <= 0)
        return VOSMOM_BAD_INPUT;
    if (m_analyse.handlerPlays)
        return m_analyse.handler ? m_analyse.handler->Sequence() : 0;
    if (!m_parsed)
        return VOSMOM_BAD_INPUT;
    m_mutex.Lock();
    const int32_t result = SendAll();
    m_mutex.Unlock();
    return result;
}

int32_t VosMomMidifile::Restart(VosMom* output, int32_t startMs)
{
    if (m_analyse.handlerPlays || GetState() <= 0 || !output)
        return VOSMOM_BAD_INPUT;
    m_mutex.Lock();
    m_output = output;
    // Parsing again frees the old tracks and brings the tempo map back to a single segment, since
    // SendAll appends to it.
    int32_t result = Parse();
    if (result == VOSMOM_OK)
    {
        m_startMs = startMs;
        // Taken after parsing, so the time spent there does not make the first events late.
        m_timeBase = output->GetTime();
        result = SendAll();
    }
    m_mutex.Unlock();
    return result;
}

intptr_t VosMomMidifile::SetIndexedValue(int32_t key, const VosMomMidifileText* record)
{
    // An unknown key comes back as the result, whereas the text key gives 0 whether or not the
    // record was accepted.
    if (key != VOSMOMFILE_KEY_TEXT)
        return key;
    if (!record || record->kind < 0 || record->kind > 3)
        return 0;
    m_texts[record->kind].Assign(record->text ? record->text : "", record->text ? record->length : 0);
    return 0;
}

intptr_t VosMomMidifile::GetInfo(int32_t key)
{
    switch (key)
    {
    case VOSMOMFILE_INFO_KIND:
        return m_kind;
    case VOSMOMFILE_INFO_MIME:
    {
        const char* mime = VosMomMimeTypeForKind(m_kind);
        // A kind without a MIME type gives an error code in place of a pointer, so callers must
        // compare before using the result as text.
        return mime ? reinterpret_cast<intptr_t>(mime) : static_cast<intptr_t>(VOSMOM_UNSUPPORTED);
    }
    case VOSMOMFILE_INFO_HANDLER:
        return reinterpret_cast<intptr_t>(m_analyse.handler);
    case VOSMOMFILE_INFO_HANDLER_FLAG:
        return m_handlerFlag;
    case VOSMOMFILE_INFO_FILE_START:
        return reinterpret_cast<intptr_t>(m_data);
    case VOSMOMFILE_INFO_TRACK_COUNT:
        return m_trackCount;
    case VOSMOMFILE_INFO_HANDLER_PLAYS:
        return m_analyse.handlerPlays;
    case VOSMOMFILE_INFO_MIP_COUNT:
        return m_mip.count;
    default:
        return VOSMOM_BAD_INPUT;
    }
}

// The second argument is an index for the chunk and MIP keys, but a record's address for the text
// key, which takes the kind from the record and fills in its text and length.
intptr_t VosMomMidifile::GetIndexedInfo(int32_t key, intptr_t indexOrRecord)
{
    const bool inTable = indexOrRecord >= 0 && indexOrRecord < 16;
    switch (key)
    {
    case VOSMOMFILE_INFO_CHUNK:
        if (indexOrRecord < 0 || indexOrRecord >= m_trackCount)
            return VOSMOM_BAD_INPUT;
        return reinterpret_cast<intptr_t>(m_tracks[static_cast<size_t>(indexOrRecord)]->chunk);
    case VOSMOMFILE_INFO_CHANNEL_BY_RANK:
        return inTable ? m_mip.channelByRank[indexOrRecord] : VOSMOM_BAD_INPUT;
    case VOSMOMFILE_INFO_MIP_BY_RANK:
        return inTable ? m_mip.mipByRank[indexOrRecord] : VOSMOM_BAD_INPUT;
    case VOSMOMFILE_INFO_RANK_BY_CHANNEL:
        return inTable ? m_mip.rankByChannel[indexOrRecord] : VOSMOM_BAD_INPUT;
    case VOSMOMFILE_INFO_MIP_BY_CHANNEL:
        return inTable ? m_mip.mipByChannel[indexOrRecord] : VOSMOM_BAD_INPUT;
    case VOSMOMFILE_KEY_TEXT:
    {
        auto* record = reinterpret_cast<VosMomMidifileText*>(indexOrRecord);
        if (!record)
            return 0;
        if (record->kind < 0 || record->kind > 3)
        {
            record->text = nullptr;
            record->length = 0;
            return 0;
        }
        record->text = m_texts[record->kind].GetText();
        record->length = m_texts[record->kind].GetLength();
        return reinterpret_cast<intptr_t>(record->text);
    }
    default:
        return VOSMOM_BAD_INPUT;
    }
}
