/*
 * Runs the encoder into a memory stream so a test can look at the finished file, and holds a plain
 * IMA ADPCM decoder to compare encoded blocks with. EncodeRun opens the writer in its constructor,
 * passes samples on through Write or WriteAll, and in Close releases the writer before copying the
 * bytes, because that release completes the file. Ok must hold before the first write, and no
 * write may follow Close.
 */
#pragma once
// Runs a writer over a memory stream and hands back the file bytes.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/codecs/VosEncode.h"
#include "sound/codecs/VosImaAdpcm.h"

namespace codec_test {

inline VosEncodeConfig Config(const char* name, VosEncodeFormat in, VosEncodeFormat out, const char* option = nullptr)
{
    // Clearing the record leaves the stream null, which EncodeRun fills in from its own memory
    // stream.
    VosEncodeConfig c{};
    c.size = sizeof c;
    c.formatName = name;
    c.input = in;
    c.output = out;
    c.option = option;
    return c;
}

// A writer over its own memory stream.
class EncodeRun
{
public:
    explicit EncodeRun(VosEncodeConfig config, int32_t frames = 0) : m_config(config)
    {
        m_stream = KxCreateMemoryStream(0);
        m_config.stream = m_stream;
        m_frames = frames;
        // The frame count goes in by address, so the encoder can replace it. WriteAll cuts its
        // blocks by the value found afterwards, which must be above 0 or its loop would not
        // advance.
        m_result = CreateAudioEncoder(&m_frames, &m_config);
    }
    ~EncodeRun()
    {
        Close();
        m_stream->Release();
    }
    bool Ok() const { return m_result > 0; }
    intptr_t Result() const { return m_result; }
    VosEncode* Writer() const { return reinterpret_cast<VosEncode*>(m_result); }
    int32_t Frames() const { return m_frames; }
    VosEncodeConfig& Cfg() { return m_config; }

    int32_t Write(const void* data, int32_t bytes) { return VosEncodeWrite(Writer(), data, bytes); }

    // Writes the samples in blocks of at most Frames() input frames.
    template <typename Sample>
    void WriteAll(const std::vector<Sample>& samples)
    {
        const int32_t channels = m_config.input.channels;
        const size_t step = static_cast<size_t>(m_frames) * channels;
        for (size_t at = 0; at < samples.size(); at += step) {
            const size_t n = std::min(step, samples.size() - at);
            Write(samples.data() + at, static_cast<int32_t>(n * sizeof(Sample)));
        }
    }

    // Releases the writer (which completes the file) and answers the bytes.
    std::vector<uint8_t> Close()
    {
        if (Ok()) {
            Writer()->Release();
            // A zero result turns Ok false, so the second Close, made by the destructor, copies
            // the bytes again without releasing the writer twice.
            m_result = 0;
        }
        int32_t size = 0;
        char* data = m_stream->CopyContents(&size);
        std::vector<uint8_t> bytes(data, data + size);
        KxFree(data);
        return bytes;
    }

private:
    VosEncodeConfig m_config;
    KxStream_ReadWrite_Memory* m_stream = nullptr;
    int32_t m_frames = 0;
    intptr_t m_result = 0;
};

// Standard IMA ADPCM decoding of one block (the reference the block layout is checked against).
inline std::vector<int16_t> DecodeImaBlock(const std::vector<uint8_t>& block, int channels, int frames)
{
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (int c = 0; c < channels; ++c) {
        int32_t predictor = static_cast<int16_t>(block[4 * c] | (block[4 * c + 1] << 8));
        int32_t index = block[4 * c + 2];
        // The first frame is stored whole in the block header, so a block yields one frame more
        // than it has codes per channel.
        out[c] = static_cast<int16_t>(predictor);
        for (int i = 1; i < frames; ++i) {
            const int word = (i - 1) / 8;
            const int nibble = (i - 1) % 8;
            // Channels alternate in words of 4 bytes, or 8 codes, low nibble first. For stereo,
            // channel 1, frame 10: word 1, nibble 1, byte 8 + (1 * 2 + 1) * 4 + 0 = 20, high half.
            const size_t at = 4 * channels + (word * channels + c) * 4 + nibble / 2;
            const int code = (block[at] >> ((nibble & 1) * 4)) & 0xF;
            const int32_t step = kVosImaStepTable[index];
            // The sum is built from shifted steps, each rounded down, as the standard does. With
            // step 16, code 5 gives 2 + 16 + 4 = 22 and code 13 gives -22.
            int32_t delta = step >> 3;
            if (code & 4)
                delta += step;
            if (code & 2)
                delta += step >> 1;
            if (code & 1)
                delta += step >> 2;
            predictor += (code & 8) ? -delta : delta;
            predictor = std::max(-32768, std::min(32767, predictor));
            // The index is held within the 89 entries of the step table, and the new value serves
            // the next code, not this one.
            index = std::max(0, std::min(88, index + kVosImaIndexTable[code]));
            out[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(predictor);
        }
    }
    return out;
}

} // namespace codec_test
