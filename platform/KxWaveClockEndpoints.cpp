// The null backend (paced by the clock) and the offline backend (immediate,
// optionally capturing what it plays to a WAV file).
#include "platform/KxSafeFile.h"
#include "platform/KxWaveStream.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kxwave {

namespace {

std::atomic<double> g_inputHz{0.0};
std::atomic<double> g_inputAmplitude{0.0};

// The test signal of the clock-driven inputs: 16-bit interleaved, phase kept across buffers.
class InputSignal {
public:
    explicit InputSignal(const Format& f)
        : m_channels(f.channels > 0 ? f.channels : 1),
          m_step(2.0 * M_PI * g_inputHz.load() / (f.sampleRate > 0 ? f.sampleRate : 1)),
          m_amplitude(std::fmin(1.0, std::fmax(0.0, g_inputAmplitude.load())) * 32767.0) {}
    void Fill(char* data, uint32_t bytes) {
        if (m_step <= 0.0 || m_amplitude <= 0.0) {
            std::memset(data, 0, bytes);
            return;
        }
        const uint32_t frames = bytes / (2u * static_cast<uint32_t>(m_channels));
        int16_t* out = reinterpret_cast<int16_t*>(data);
        for (uint32_t i = 0; i < frames; ++i) {
            const int16_t v = static_cast<int16_t>(std::lrint(m_amplitude * std::sin(m_phase)));
            for (int32_t c = 0; c < m_channels; ++c) *out++ = v;
            m_phase += m_step;
            if (m_phase >= 2.0 * M_PI) m_phase -= 2.0 * M_PI;
        }
        std::memset(out, 0, bytes - frames * 2u * static_cast<uint32_t>(m_channels));
    }

private:
    int32_t m_channels;
    double m_step;
    double m_amplitude;
    double m_phase = 0.0;
};

// The tests' hold of the null clock (HoldNullClock).
std::atomic<bool> g_clockHeld{false};
std::atomic<int32_t> g_heldStreams{0};
constexpr int kHoldPollMs = 5;

class NullEndpoint : public Endpoint {
public:
    NullEndpoint(const Format& f, bool capture) : m_format(f), m_capture(capture), m_signal(f) {}

    uint32_t Transfer(Stream& s, char* data, uint32_t bytes) override {
        using namespace std::chrono;
        const uint32_t frameBytes = static_cast<uint32_t>(m_format.channels) * 2u;
        const uint64_t frames = bytes / frameBytes;
        const auto duration = nanoseconds(static_cast<int64_t>(frames * 1000000000ull / m_format.sampleRate));
        const auto now = steady_clock::now();
        // After an underrun or a pause the device starts again from now.
        if (!m_started || m_next < now) m_next = now;
        m_started = true;
        m_next += duration;
        if (!s.SleepUntil(m_next)) {
            m_started = false;
            return 0;
        }
        if (g_clockHeld.load(std::memory_order_acquire)) {
            g_heldStreams.fetch_add(1);
            bool aborted = false;
            while (!aborted && g_clockHeld.load(std::memory_order_acquire))
                aborted = !s.SleepUntil(steady_clock::now() + milliseconds(kHoldPollMs));
            g_heldStreams.fetch_sub(1);
            m_started = false;  // the clock goes on from the release
            if (aborted) return 0;
        }
        if (m_capture) m_signal.Fill(data, bytes);
        return bytes;
    }
    void Drop() override { m_started = false; }

private:
    Format m_format;
    bool m_capture;
    InputSignal m_signal;
    bool m_started = false;
    std::chrono::steady_clock::time_point m_next;
};

void PutLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutLe16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// 16-bit PCM WAV written safely (KxSafeFile): the sizes are written and the
// file put in place when the capture ends, so a capture cut short leaves the
// target as it was; a target that is a link or a folder is not written.
// Into a file the caller holds, the WAV file is complete (and flushed) when
// the capture ends, and the caller puts it in place.
class WavCapture {
public:
    WavCapture(const std::string& path, const Format& f, uint64_t maxBytes) : m_format(f), m_maxBytes(maxBytes) {
        if (m_safe.Open(path) == KxSafeFile::kOk) {
            m_file = m_safe.GetFile();
            WriteHeader();
        }
    }
    WavCapture(std::FILE* file, const Format& f, uint64_t maxBytes)
        : m_format(f), m_file(file), m_maxBytes(maxBytes), m_held(true) {
        std::fseek(m_file, 0, SEEK_SET);
        WriteHeader();
    }
    ~WavCapture() {
        if (!m_file) return;
        std::fseek(m_file, 0, SEEK_SET);
        WriteHeader();
        if (m_held)
            std::fflush(m_file);
        else
            m_safe.Commit();
    }
    void Append(const char* data, uint32_t bytes) {
        if (!m_file) return;
        // A RIFF size is 32-bit: stop capturing rather than write a broken file.
        if (m_dataBytes + bytes > 0xFFFFFFFFull - 36) return;
        if (m_maxBytes > 0 && m_dataBytes + bytes > m_maxBytes) return;
        m_dataBytes += std::fwrite(data, 1, bytes, m_file);
    }

private:
    void WriteHeader() {
        unsigned char h[44];
        const uint32_t align = static_cast<uint32_t>(m_format.channels) * 2u;
        std::memcpy(h, "RIFF", 4);
        PutLe32(h + 4, static_cast<uint32_t>(36 + m_dataBytes));
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutLe32(h + 16, 16);
        PutLe16(h + 20, 1);
        PutLe16(h + 22, static_cast<uint32_t>(m_format.channels));
        PutLe32(h + 24, static_cast<uint32_t>(m_format.sampleRate));
        PutLe32(h + 28, static_cast<uint32_t>(m_format.sampleRate) * align);
        PutLe16(h + 32, align);
        PutLe16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        PutLe32(h + 40, static_cast<uint32_t>(m_dataBytes));
        std::fwrite(h, 1, sizeof h, m_file);
    }

    KxSafeFile m_safe;
    Format m_format;
    std::FILE* m_file = nullptr;
    uint64_t m_dataBytes = 0;
    uint64_t m_maxBytes = 0;  // 0: up to the format's limit
    bool m_held = false;      // the caller's file: flushed, not put in place
};

// GEMVANE_AUDIO_CAPTURE_SECONDS: how much of the start a capture keeps (a
// program under test plays far faster than real time until it exits).
uint64_t CaptureLimitBytes(const Format& f) {
    const char* v = std::getenv("GEMVANE_AUDIO_CAPTURE_SECONDS");
    const double seconds = v ? std::strtod(v, nullptr) : 0.0;
    if (!(seconds > 0) || seconds > 86400) return 0;
    return static_cast<uint64_t>(seconds * f.sampleRate) * static_cast<uint64_t>(f.channels) * 2u;
}

class OfflineEndpoint : public Endpoint {
public:
    OfflineEndpoint(const Format& f, bool capture) : m_capture(capture), m_signal(f) {
        if (!capture) {
            std::string path = GetCapturePath();
            if (std::FILE* file = GetCaptureFile())
                m_wav = std::make_unique<WavCapture>(file, f, CaptureLimitBytes(f));
            else if (!path.empty())
                m_wav = std::make_unique<WavCapture>(path, f, CaptureLimitBytes(f));
        }
    }
    uint32_t Transfer(Stream&, char* data, uint32_t bytes) override {
        if (m_capture)
            m_signal.Fill(data, bytes);
        else if (m_wav)
            m_wav->Append(data, bytes);
        return bytes;
    }

private:
    bool m_capture;
    InputSignal m_signal;
    std::unique_ptr<WavCapture> m_wav;
};

}  // namespace

void SetInputSignal(double frequencyHz, double amplitude) {
    g_inputHz = frequencyHz > 0.0 ? frequencyHz : 0.0;
    g_inputAmplitude = amplitude;
}

bool InputSignalSet() { return g_inputHz.load() > 0.0; }

void HoldNullClock(bool held) { g_clockHeld.store(held, std::memory_order_release); }
int32_t NullClockHeldStreams() { return g_heldStreams.load(); }

std::unique_ptr<Endpoint> OpenNullEndpoint(const Format& fmt, bool capture) {
    return std::make_unique<NullEndpoint>(fmt, capture);
}

std::unique_ptr<Endpoint> OpenOfflineEndpoint(const Format& fmt, bool capture) {
    return std::make_unique<OfflineEndpoint>(fmt, capture);
}

}  // namespace kxwave
