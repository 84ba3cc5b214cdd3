/*
 * Plays a MIDI-like source as an audio node. Open builds a player over the given bytes and takes
 * the player's output as renderer; after Play, each Process call renders one block, applies the
 * fades and soft clip, and advances a clock counted in rendered frames. Play merely arms the
 * fades: the first block after it is faded in and also fixes where the fade-out begins. A
 * listening map of notes, banks and programs is fed both by an observer on the renderer and by the
 * event lists a render hands back. The end is latched in a flag during rendering, while the
 * player's own Poll work runs when the owner calls Poll.
 */
#include "sound/streams/VosAppLibMidistream.h"

#include <cstring>

#include "composer/document/Gemvane_File.h"
#include "sound/VosResult.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/dsp/VosMixKernels.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomR.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosStreamCreate.h"

namespace {

// Both fades hold the gain constant for a run of frames, then take the next table entry. The
// fade-in lasts one block and needs short runs; a one-second fade-out at 44100 Hz still gets 441
// runs of 100 frames.
constexpr int32_t kFadeInStepFrames = 10;
constexpr int32_t kFadeOutStepFrames = 100;
// Player information keys.
constexpr int32_t kPlayerEnded = 13;
// Open casts the answer to this key to VosMomMidifileMeta, so here it yields the file handler. The
// module that renders blocks comes from the player's GetOutput instead.
constexpr int32_t kPlayerRenderer = 12;
constexpr int32_t kPlayerHandlerInfo = 18;

// Takes 64 bits so that a value is limited to the table range 0..127 before it is narrowed.
int32_t Clamp127(int64_t v)
{
    return v < 0 ? 0 : (v > 127 ? 127 : static_cast<int32_t>(v));
}

}  // namespace

// --- ListeningMap -------------------------------------------------------------

void ListeningMap::Clear()
{
    std::memset(notes, 0, sizeof notes);
    std::memset(bankLsb, 0, sizeof bankLsb);
    std::memset(bankMsb, 0, sizeof bankMsb);
    std::memset(bank, 0, sizeof bank);
    std::memset(program, 0, sizeof program);
}

// A null on either side leaves the destination untouched. Copying a map onto itself is skipped
// because memcpy must not be given overlapping memory.
void ListeningMap::CopyFrom(ListeningMap* destination, const ListeningMap* source)
{
    if (!destination || !source || destination == source)
        return;
    std::memcpy(destination->notes, source->notes, sizeof destination->notes);
    std::memcpy(destination->bankLsb, source->bankLsb, sizeof destination->bankLsb);
    std::memcpy(destination->bankMsb, source->bankMsb, sizeof destination->bankMsb);
    std::memcpy(destination->bank, source->bank, sizeof destination->bank);
    std::memcpy(destination->program, source->program, sizeof destination->program);
}

void CopyStreamListeningMap(const VosAppLibMidistream* node, ListeningMap* destination)
{
    if (node)
        ListeningMap::CopyFrom(destination, &node->GetListeningMap());
}

// Walks the list without freeing it or keeping a pointer to it.
void VosAppLibMidistream::MapListener::OnMidiEvents(const VosMomEvent* events)
{
    for (const VosMomEvent* e = events; e && node; e = e->next)
        node->m_map.Update(e);
}

// Stores absolute values rather than counts, so an event applied twice in a row leaves the same
// map as one applied once.
void ListeningMap::Update(const VosMomEvent* event)
{
    // Only events of up to four bytes are decoded from the packed word; longer ones leave the map
    // alone.
    if (!event || event->length > 4)
        return;
    // The status is the lowest byte. For example 0x403C90 is a note-on for channel 0, d1 = 60, d2
    // = 64, and sets notes[0][60] to 64.
    const uint32_t status = event->data & 0xFF;
    const int32_t d1 = static_cast<int32_t>(event->data >> 8 & 0x7F);
    const int32_t d2 = static_cast<int32_t>(event->data >> 16 & 0x7F);
    const int32_t c = static_cast<int32_t>(status & 15);
    switch (status & 0xF0)
    {
    case 0x80:
    case 0x90:
        // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
        notes[c][d1] = (status & 0xF0) == 0x90 && d2 > 0 ? d2 : 0;
        break;
    case 0xB0:
        if (d1 == 0)
        {
            // The MSB alone makes the combined bank equal to the plain MSB; the LSB enters when
            // controller 32 follows. MSB 121 gives bank 121, then LSB 3 gives 121 * 256 + 3 =
            // 30979.
            bankMsb[c] = d2;
            bank[c] = d2;
            // A General MIDI 2 rhythm or melody bank keeps its LSB.
            if (d2 != 120 && d2 != 121)
                bankLsb[c] = 0;
        }
        else if (d1 == 32)
        {
            bankLsb[c] = d2;
            bank[c] = bankMsb[c] * 256 + d2;
        }
        break;
    case 0xC0:
        program[c] = d1;
        break;
    default:
        break;
    }
}

// --- VosAppLibMidistream ------------------------------------------------------

VosAppLibMidistream::~VosAppLibMidistream()
{
    // The observer must be detached while this object still exists, since the renderer holds a
    // pointer to a record inside it.
    ReleasePlayer();
    if (m_eventModule)
        m_eventModule->Release();
    m_eventModule = nullptr;
}

VosAppLibMidistream* VosAppLibMidistream::CreateAndOpen(const VosMidistreamOptions* options,
                                                        const VosFxInitRecord* init, const VosFxFormat* format,
                                                        const uint8_t* data, int32_t size, VosMomConfig* config,
                                                        const VosMomMidifileFlags* flags)
{
    return VosCreateAndOpenStream<VosAppLibMidistream>(options, init, format, data, size, config, flags);
}

// Drops the player and every pointer obtained through it. Those pointers are borrowed, so they are
// cleared together with the player and never released on their own.
void VosAppLibMidistream::ReleasePlayer()
{
    if (m_renderer)
        m_renderer->SetValue(VOSMOM_KEY_LISTEN_OBSERVER, 0);
    if (m_player)
        m_player->Release();
    m_player = nullptr;
    m_renderer = nullptr;
    m_fileHandler = nullptr;
    m_handlerNode = nullptr;
}

// May be called again on an open node: the old player goes first, and the event module is kept. On
// any failure the player and renderer stay null, which makes Process and the transport calls
// answer VOSMOM_BAD_INPUT.
bool VosAppLibMidistream::Open(const VosMidistreamOptions* options, const VosFxInitRecord* init,
                               const VosFxFormat* format, const uint8_t* data, int32_t size, VosMomConfig* config,
                               const VosMomMidifileFlags* flags)
{
    m_ended = 0;
    ReleasePlayer();
    if (!format || !config || !data || size <= 0)
        return false;
    VosFxFormat copy{};
    std::memcpy(&copy, format, sizeof copy);
    // Event lists only need handing back to the node pool, so a bare queue
    // module does it (no second synthesizer).
    if (!m_eventModule)
        m_eventModule = VosMomR::CreateAndOpen(config->context, nullptr);
    if (!m_eventModule)
        return false;
    if (!VosFxP::Init(init))
        return false;
    // Assigned after Init, so the caller's format is the one in force.
    m_format = copy;
    // Later code divides by the sample rate and the frame count, and clears blocks by
    // samplesPerBlock but scales them by frames times channels. These checks keep both sizes equal
    // and the divisors above zero.
    if (m_format.channels <= 0 || m_format.framesPerBlock <= 0 || m_format.sampleRate <= 0 ||
        m_format.samplesPerBlock != m_format.framesPerBlock * m_format.channels)
        return false;
    m_softClip = options && options->softClip == 1 ? 1 : 0;
    // Changes the caller's configuration, so that the player is created with the same block length
    // as this node.
    config->mode = 1;
    config->format.framesPerBlock = m_format.framesPerBlock;
    m_player = VosMomMidifilePlayer::CreateAndOpen(config, data, size, flags);
    if (!m_player)
        return false;
    m_renderer = m_player->GetOutput();
    // Every event the synthesizer plays reaches the map, also those it takes
    // from its own queue (a MIDI file's), which never come back in a block record.
    if (m_renderer)
    {
        m_listener.node = this;
        // The renderer is given the address of this record, so it has to be a member and not a
        // local variable.
        m_listenRecord = VosMomObserverRecord{m_player, &m_listener};
        m_renderer->SetValue(VOSMOM_KEY_LISTEN_OBSERVER, reinterpret_cast<intptr_t>(&m_listenRecord));
    }
    m_fileHandler = reinterpret_cast<VosMomMidifileMeta*>(GetInfo(VOS_MIDISTREAM_INFO_FILE_HANDLER));
    m_handlerNode = m_fileHandler ? m_fileHandler->GetNode() : nullptr;
    // The node pointer may carry a failure code instead of an address. It is turned into null so
    // that later null tests are enough.
    if (VosFailed(reinterpret_cast<intptr_t>(m_handlerNode)))
        m_handlerNode = nullptr;
    m_lengthAtPlay = m_player->GetLength();
    return true;
}

int32_t VosAppLibMidistream::SetFormat(const VosFxFormat*)
{
    return 0;
}

intptr_t VosAppLibMidistream::GetInfo(int32_t selector)
{
    switch (selector)
    {
    case VOS_MIDISTREAM_INFO_ENDED:
        return m_player ? m_player->GetInfo(kPlayerEnded) : 0;
    case VOS_MIDISTREAM_INFO_FILE_HANDLER:
        return m_player ? m_player->GetInfo(kPlayerRenderer) : 0;
    case VOS_MIDISTREAM_INFO_PLAYER:
        return reinterpret_cast<intptr_t>(m_player);
    case VOS_MIDISTREAM_INFO_HANDLER_INFO:
        return m_player ? m_player->GetInfo(kPlayerHandlerInfo) : 0;
    default:
        return VosFxP::GetInfo(selector);
    }
}

// Resets the map, fades and end flag before the player starts. The last two parameters are
// ignored. Calling it again restarts both fades.
int32_t VosAppLibMidistream::Play(int32_t flag, int32_t, int32_t)
{
    if (!m_player)
        return VOSMOM_BAD_INPUT;
    m_map.Clear();
    m_fadeInPending = 1;
    // Keeps Process out of FadeOut until the first block has called ArmFadeOut.
    m_fadeOutStart = -1;
    m_silent = 0;
    m_ended = 0;
    const VosMomPlayOptions options{12, flag == 1 ? 1 : 0, 0};
    const int32_t result = m_player->PlayWithOptions(&options);
    m_lengthAtPlay = m_player->GetLength();
    // Read back after the start, so the rendered clock counts from where the player really is.
    m_positionAtPlay = m_player->GetPosition();
    m_renderedFrames = 0;
    m_renderedMs.store(m_positionAtPlay, std::memory_order_relaxed);
    return result;
}

int32_t VosAppLibMidistream::Stop()
{
    if (!m_player)
        return VOSMOM_BAD_INPUT;
    m_ended = 0;
    const int32_t result = m_player->Stop();
    m_map.Clear();
    return result;
}

int32_t VosAppLibMidistream::Seek(int32_t ms)
{
    if (!m_player)
        return VOSMOM_BAD_INPUT;
    const int32_t result = m_player->Seek(ms);
    // The clock restarts from the new position with no frames rendered; a negative position counts
    // as 0 here, though the player receives it unchanged.
    m_positionAtPlay = ms < 0 ? 0 : ms;
    m_renderedFrames = 0;
    m_renderedMs.store(m_positionAtPlay, std::memory_order_relaxed);
    return result;
}

int32_t VosAppLibMidistream::GetPosition()
{
    return m_player ? m_player->GetPosition() : 0;
}

int32_t VosAppLibMidistream::GetLength()
{
    return m_player ? m_player->GetLength() : 0;
}

intptr_t VosAppLibMidistream::SetPlayerValue(int32_t key, intptr_t value)
{
    return m_player ? m_player->SetValue(key, value) : 0;
}

intptr_t VosAppLibMidistream::GetPlayerInfo(int32_t key)
{
    return m_player ? m_player->GetInfo(key) : 0;
}

intptr_t VosAppLibMidistream::ForwardPlayerRender(void* record, intptr_t, int32_t)
{
    // The player's render set-up is its command operation, which hands the
    // record to its output module (a bank assignment for the synthesizer).
    return m_player ? m_player->Command(record) : 0;
}

// Null means there is no player; a kind without an entry here gives ".?".
const char* VosAppLibMidistream::GetFileExtension()
{
    if (!m_player)
        return nullptr;
    switch (m_player->GetInfo(VOSMOMFILE_INFO_KIND))
    {
    case 0: return ".mid";
    case 1: return ".sylbrin";
    case 3: return ".mod";
    case 4: return ".gemvane";
    default: return ".?";
    }
}

void VosAppLibMidistream::SetMixPosition(int64_t position)
{
    // The node's name serves as its type check before the static_cast, so this string must match
    // what FxPGemvane returns from GetName. WriteDocument relies on the same test.
    if (m_handlerNode && std::strcmp(m_handlerNode->GetName(), "FxPGemvane") == 0)
        static_cast<FxPGemvane*>(m_handlerNode)->SetMixPosition(position);
}

void* VosAppLibMidistream::GetSynthModel()
{
    return m_fileHandler ? m_fileHandler->GetSynthModel() : nullptr;
}

bool VosAppLibMidistream::WriteDocument(KxStream* stream)
{
    if (!m_player || !stream)
        return false;
    // Kind 1 is saved by its file handler; otherwise a composer node writes its document as share
    // text. Other sources have nothing to write, and the answer is false.
    if (m_fileHandler && m_fileHandler->GetKind() == 1)
        return m_fileHandler->Save(stream);
    if (m_handlerNode && std::strcmp(m_handlerNode->GetName(), "FxPGemvane") == 0)
    {
        Gemvane_File* document = static_cast<FxPGemvane*>(m_handlerNode)->GetDocument();
        return document && document->WriteShareText(stream);
    }
    return false;
}

void VosAppLibMidistream::Poll()
{
    if (m_player)
        m_player->Poll();
}

void VosAppLibMidistream::ZeroBlock(int32_t* block)
{
    std::memset(block, 0, static_cast<size_t>(m_format.samplesPerBlock) * sizeof(int32_t));
}

void VosAppLibMidistream::ScaleFrames(int32_t* block, int32_t firstFrame, int32_t frames, int32_t gain)
{
    // Samples are interleaved, so both the offset and the count are frames times channels.
    VosGainApply(frames * m_format.channels, block + static_cast<int64_t>(firstFrame) * m_format.channels, gain);
}

// Raises the gain across a single block. With 256 frames the first run uses index 0, the second
// has 246 frames left and uses 127 - 122 = 5, and the last, of 6 frames, uses 125.
void VosAppLibMidistream::FadeIn(int32_t* block)
{
    const int32_t* table = GetMidiGainTable();
    const int32_t frames = m_format.framesPerBlock;
    int32_t at = 0;
    while (at < frames)
    {
        const int32_t left = frames - at;
        const int32_t step = left < kFadeInStepFrames ? left : kFadeInStepFrames;
        const int32_t index = Clamp127(127 - static_cast<int64_t>(left) * 127 / frames);
        ScaleFrames(block, at, step, table[index]);
        at += step;
    }
}

// Places a fade-out of one second at the end of the piece. It runs at the first block instead of
// in Play, because the composer node's piece length is preferred when it is positive and fits 32
// bits.
void VosAppLibMidistream::ArmFadeOut()
{
    // The length the player reported at Play; a composer node knows its piece end by now.
    int32_t lengthMs = m_lengthAtPlay;
    if (m_handlerNode)
    {
        const intptr_t pieceMs = m_handlerNode->GetInfo(FxPGemvane::kInfoPieceLength);
        if (pieceMs > 0 && pieceMs <= INT32_MAX)
            lengthMs = static_cast<int32_t>(pieceMs);
    }
    const float msPerFrame = 1000.0f / static_cast<float>(m_format.sampleRate);
    const auto length = static_cast<int64_t>(static_cast<float>(lengthMs) / msPerFrame);
    const auto fade = static_cast<int32_t>(1000.0f / msPerFrame);
    // At 44100 Hz a piece of 10000 ms has about 441000 frames, so the fade starts near 396900. A
    // piece of 800 ms gives a negative start, and Process then skips the fade-out altogether.
    const int64_t start = length - fade;
    m_fadeOutStart = start > INT32_MAX ? INT32_MAX : static_cast<int32_t>(start);
    m_fadeOutCountdown = m_fadeOutStart;
    m_fadeFramesLeft = fade;
    m_fadeFramesTotal = fade;
    m_silent = 0;
}

// The countdown is also the state: above 0 it is the frames still to wait, 0 means fading, and -1
// means finished, after which each block is cleared.
void VosAppLibMidistream::FadeOut(int32_t* block)
{
    const int32_t frames = m_format.framesPerBlock;
    if (m_fadeOutCountdown > 0)
    {
        m_fadeOutCountdown -= frames;
        if (m_fadeOutCountdown < 0)
        {
            // The fade begins at the start of the block in which the countdown runs out, shortened
            // by the overshoot. With 100 frames to wait and blocks of 256, the countdown reaches
            // -156 and 44100 fade frames become 43944.
            m_fadeFramesLeft += m_fadeOutCountdown;
            if (m_fadeFramesLeft < 0)
                m_fadeFramesLeft = 0;
            m_fadeOutCountdown = 0;
        }
        // The shortened length becomes the divisor, so the curve still begins near the top of the
        // table.
        if (m_fadeOutCountdown == 0)
            m_fadeFramesTotal = m_fadeFramesLeft;
    }
    if (m_fadeOutCountdown == 0)
    {
        const int32_t* table = GetMidiGainTable();
        const int32_t count = frames < m_fadeFramesLeft ? frames : m_fadeFramesLeft;
        int32_t at = 0;
        while (at < count)
        {
            const int32_t step = count - at < kFadeOutStepFrames ? count - at : kFadeOutStepFrames;
            // Uses the level at the end of the run: with 44100 frames the first run gets 44000 *
            // 127 / 44100 = 126, and the last reaches index 0.
            const int32_t index =
                m_fadeFramesTotal > 0
                    ? Clamp127(static_cast<int64_t>(m_fadeFramesLeft - step) * 127 / m_fadeFramesTotal)
                    : 0;
            ScaleFrames(block, at, step, table[index]);
            m_fadeFramesLeft -= step;
            at += step;
        }
        // When the fade ends inside the block, the rest is cleared: with 40 frames left of 256,
        // the last 216 become zero.
        if (count < frames)
            std::memset(block + static_cast<int64_t>(count) * m_format.channels, 0,
                        static_cast<size_t>(frames - count) * m_format.channels * sizeof(int32_t));
        if (m_fadeFramesLeft <= 0)
        {
            m_silent = 1;
            m_fadeOutCountdown = -1;
        }
    }
    else if (m_silent == 1)
        ZeroBlock(block);
}

int32_t VosAppLibMidistream::Process(int32_t* block, void* blockContext)
{
    auto* info = static_cast<VosFxBlockInfo*>(blockContext);
    if (!info || !block || !m_renderer)
        return VOSMOM_BAD_INPUT;
    // Cleared first, so a list found after the render can only come from that render and no old
    // list is freed again.
    info->outputEvents = nullptr;
    m_renderer->Render(block, info);
    if (info->outputEvents)
    {
        for (const VosMomEvent* e = info->outputEvents; e; e = e->next)
            m_map.Update(e);
        // The list goes back to the pool only after the map has read it, since the loop follows
        // its next pointers.
        m_eventModule->FreeEventList(info->outputEvents);
        info->outputEvents = nullptr;
    }
    // Handled before the fade-out test, so the first block already counts towards the fade-out's
    // waiting time.
    if (m_fadeInPending)
    {
        m_fadeInPending = 0;
        FadeIn(block);
        ArmFadeOut();
    }
    if (m_fadeOutStart > 0)
        FadeOut(block);
    else if (m_silent == 1)
        ZeroBlock(block);
    // Clips after the fades, so it works on the levels that leave this node.
    if (m_softClip)
        SoftClip(block, m_format.samplesPerBlock);
    m_renderedFrames += m_format.framesPerBlock;
    // Computed from the total frame count, so rounding does not build up. Blocks of 256 frames at
    // 44100 Hz last about 5.8 ms, and adding whole milliseconds per block would lose 0.8 each
    // time.
    m_renderedMs.store(m_positionAtPlay + static_cast<int32_t>(m_renderedFrames * 1000 / m_format.sampleRate),
                       std::memory_order_relaxed);
    // Once set, the flag stays until Open, Play or Stop clears it, and the player is not asked
    // again meanwhile.
    if (m_ended.load(std::memory_order_relaxed) == 0 && GetInfo(VOS_MIDISTREAM_INFO_ENDED) == 1)
        m_ended.store(1, std::memory_order_release);
    return 0;
}
