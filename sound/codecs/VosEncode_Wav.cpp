/*
 * Writes a WAVE file in three stages: a header with zero sizes, the sample data block by block,
 * and the real sizes once the writer is destroyed. WriteHeader runs inside Open and settles the
 * format tag, header size and block size that the later stages depend on. Write sends IMA data
 * through WriteIma, and PCM data either straight across or through 8.24 fixed point. Both routes
 * end in Emit, whose frame count later fills the fact chunk. The stream must therefore be seekable
 * and outlive the writer.
 */
#include "sound/codecs/VosEncode_Wav.h"

#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/VosResult.h"
#include "sound/codecs/VosPcmFixed.h"

namespace {

enum : int32_t
{
    kPcmHeaderBytes = 36,  // counted into the RIFF size; the file header is 44 bytes
    kImaHeaderBytes = 52,  // the file header is 60 bytes
    // 12 bytes of RIFF header, 8 + 20 of the fmt chunk and 8 of the fact tag and size come before
    // the count: 12 + 28 + 8 = 48.
    kFactCountOffset = 48
};

// Bytes are stored one at a time, low byte first, so the file is little-endian on any host. The
// cursor is taken by reference and moves past what was written.
void Put16(uint8_t*& p, uint32_t v)
{
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t*& p, uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p, v >> 16);
}

void PutTag(uint8_t*& p, const char* tag)
{
    std::memcpy(p, tag, 4);
    p += 4;
}

// The offset is absolute, and the stream is left just behind the patched word, so a caller that
// wants to append must seek again.
bool Patch32(KxStream* stream, int32_t offset, uint32_t value)
{
    uint8_t b[4];
    uint8_t* p = b;
    Put32(p, value);
    return stream->Seek(offset, 0) == 0 && stream->Write(b, 4) == 4;
}

} // namespace

VosEncode_Wav::~VosEncode_Wav()
{
    // m_opened is set only at the end of a successful Open, so a writer that failed to open leaves
    // the stream alone here.
    if (m_opened && m_stream) {
        const uint32_t data = static_cast<uint32_t>(m_bytesWritten);
        // With 1000 data bytes, PCM stores 1036 at offset 4 and 1000 at offset 40; for IMA the
        // data size sits at offset 56.
        Patch32(m_stream, 4, data + static_cast<uint32_t>(m_headerBytes));
        Patch32(m_stream, m_headerBytes + 4, data);
        if (m_formatTag == 17)
            Patch32(m_stream, kFactCountOffset, static_cast<uint32_t>(m_framesWritten));
        m_stream->Flush();
        m_stream->Seek(0, 2);
    }
    KxFree(m_block);
    KxFree(m_imaFrames);
}

int32_t VosEncode_Wav::WriteHeader()
{
    const int32_t channels = m_config.output.channels;
    const int32_t rate = m_config.output.sampleRate;
    // Sized for the longer IMA header, 60 bytes; the PCM header fills the first 44.
    uint8_t header[kImaHeaderBytes + 8];
    uint8_t* p = header;
    PutTag(p, "RIFF");
    Put32(p, 0);
    PutTag(p, "WAVE");
    PutTag(p, "fmt ");
    if (!m_config.option) {
        const int32_t bits = m_config.output.bitsPerSample;
        if (bits != 8 && bits != 16)
            return -996;
        m_formatTag = 1;
        m_writtenBits = bits;
        m_headerBytes = kPcmHeaderBytes;
        // One frame in bytes: 16-bit stereo gives 4, and at 44100 Hz a byte rate of 176400.
        const int32_t align = channels * bits / 8;
        Put32(p, 16);
        Put16(p, 1);
        Put16(p, static_cast<uint32_t>(channels));
        Put32(p, static_cast<uint32_t>(rate));
        Put32(p, static_cast<uint32_t>(align * rate));
        Put16(p, static_cast<uint32_t>(align));
        Put16(p, static_cast<uint32_t>(bits));
    } else if (VosStrICmp(m_config.option, "ima_adpcm") == 0) {
        m_formatTag = 17;
        m_writtenBits = 4;
        m_headerBytes = kImaHeaderBytes;
        m_blockBytes = VOS_IMA_BLOCK_BYTES_PER_CHANNEL * channels;
        // Each channel spends 4 bytes on its block header, which holds one sample, and the rest on
        // 4-bit codes. Mono gives (256 - 4) * 8 / 4 + 1 = 505, and stereo (512 - 8) * 8 / 8 + 1 =
        // 505 as well.
        const int32_t samplesPerBlock = (m_blockBytes - 4 * channels) * 8 / (4 * channels) + 1;
        Put32(p, 20);
        Put16(p, 17);
        Put16(p, static_cast<uint32_t>(channels));
        Put32(p, static_cast<uint32_t>(rate));
        // Average bytes per second, multiplied in 64 bits before dividing to keep precision and
        // avoid overflow. Stereo at 44100 Hz gives 44100 * 512 / 505 = 44711.
        Put32(p, static_cast<uint32_t>(static_cast<int64_t>(rate) * m_blockBytes / samplesPerBlock));
        Put16(p, static_cast<uint32_t>(m_blockBytes));
        Put16(p, 4);
        // Size of the format extension that follows: the two bytes of samples per block.
        Put16(p, 2);
        Put16(p, static_cast<uint32_t>(samplesPerBlock));
        PutTag(p, "fact");
        Put32(p, 4);
        Put32(p, 0);
    } else {
        return -996;
    }
    PutTag(p, "data");
    Put32(p, 0);
    const int32_t size = static_cast<int32_t>(p - header);
    if (m_stream->Seek(0, 0) != 0 || m_stream->Write(header, size) != size)
        return -999;
    return 0;
}

bool VosEncode_Wav::Open(int32_t* framesPerBlock, VosEncodeConfig* config)
{
    if (!framesPerBlock || !CopyConfig(config) || !m_stream)
        return false;
    // Checked before anything is written. m_stepIndex has two entries and the IMA encoder takes
    // one or two channels.
    if (m_config.output.channels < 1 || m_config.output.channels > 2)
        return false;
    // Has to come first: it sets m_formatTag, which selects the block length below, and
    // m_blockBytes, which sizes the IMA buffer.
    if (WriteHeader() != 0)
        return false;
    const bool ima = m_formatTag == 17;
    const int32_t frames = ima ? int32_t{VOS_IMA_SAMPLES_PER_BLOCK} : int32_t{VOS_ENCODE_DEFAULT_FRAMES};
    if (!OpenBase(frames, ima, config))
        return false;
    *framesPerBlock = m_framesIn;
    if (ima) {
        m_block = static_cast<uint8_t*>(KxCalloc(static_cast<uint64_t>(m_blockBytes), 1));
        m_imaFrames = static_cast<int16_t*>(
            KxCalloc(static_cast<uint64_t>(VOS_IMA_SAMPLES_PER_BLOCK) * m_config.output.channels, 2));
    }
    m_opened = true;
    return true;
}

int32_t VosEncode_Wav::Emit(const void* bytes, int32_t count, int32_t frames)
{
    if (count <= 0 || !TakeBytes(count))
        return 0;
    if (m_stream->Write(bytes, count) != count)
        return -999;
    m_framesWritten += frames;
    return 0;
}

// Encodes one block per call. The step indices in m_stepIndex carry over to the next call, so
// blocks must arrive in file order.
int32_t VosEncode_Wav::WriteIma(const void* data, int32_t bytes)
{
    const int32_t channels = m_config.output.channels;
    const int16_t* samples = nullptr;
    int32_t frames = 0;
    if (ConvertTo16(data, bytes, &samples, &frames) != 0)
        return -1;
    if (frames < 1)
        return 0;
    // m_imaFrames holds exactly one block, so the clamp keeps the copy below inside it.
    if (frames > VOS_IMA_SAMPLES_PER_BLOCK)
        frames = VOS_IMA_SAMPLES_PER_BLOCK;
    // A short last block is encoded from a whole block with the rest silent.
    std::memset(m_imaFrames, 0, static_cast<size_t>(VOS_IMA_SAMPLES_PER_BLOCK) * channels * 2);
    std::memcpy(m_imaFrames, samples, static_cast<size_t>(frames) * channels * 2);
    if (VosImaEncodeBlock(m_imaFrames, m_block, channels, m_stepIndex) != 0)
        return -1;
    // A short block keeps whole words: stereo words alternate, so a cut inside
    // one would part a left word from its right partner.
    const int32_t count =
        frames == m_framesOut ? m_blockBytes : (4 + (frames - 1 + 7) / 8 * 4) * channels;
    // The first frame lives in the block header, so 100 mono frames need 99 codes, rounded up to
    // 13 words: 4 + 13 * 4 = 56 bytes, or 112 in stereo. The frame count passed on is the real
    // one, without the silent filling, so that the fact chunk gives the true length.
    return Emit(m_block, count, frames);
}

int32_t VosEncode_Wav::Write(const void* data, int32_t bytes)
{
    if (bytes < 1 || !data)
        return -999;
    if (!m_opened)
        return -996;
    if (m_limitReached)
        return 0;
    if (m_formatTag == 17)
        return WriteIma(data, bytes);

    const int32_t bits = m_config.output.bitsPerSample;
    if (FormatsIdentical()) {
        const int32_t frames = InputFrames(bytes);
        if (frames < 0)
            return -1;
        const int32_t count = frames * m_inBytesPerFrame;
        // Works on a copy because the sign change below would otherwise alter the caller's data.
        std::memcpy(m_samples, data, static_cast<size_t>(count));
        // 8-bit WAVE samples are unsigned while the input is signed: -128 becomes 0, 0 becomes 128
        // and 127 becomes 255.
        if (bits == 8) {
            for (int32_t i = 0; i < count; ++i)
                m_samples[i] = static_cast<uint8_t>(m_samples[i] + 128);
        }
        return Emit(m_samples, count, frames);
    }
    int32_t* fixed = nullptr;
    int32_t frames = 0;
    if (Convert(data, bytes, &fixed, &frames) != 0)
        return -1;
    const int32_t samples = frames * m_config.output.channels;
    if (bits == 8) {
        // The shift yields the signed 8-bit value and 128 moves it to the unsigned range: 8388608
        // >> 17 is 64, stored as 192.
        for (int32_t i = 0; i < samples; ++i)
            m_samples[i] = static_cast<uint8_t>((fixed[i] >> 17) + 128);
        return Emit(m_samples, samples, frames);
    }
    VosFixedToPcm16(fixed, samples, reinterpret_cast<int16_t*>(m_samples));
    return Emit(m_samples, samples * 2, frames);
}
