// The real device: ALSA's default PCM, opened non-blocking so that a reset
// can end a transfer within one short wait.
#include "platform/KxWaveStream.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace kxwave {

namespace {

class AlsaEndpoint : public Endpoint {
public:
    AlsaEndpoint(snd_pcm_t* pcm, const Format& f, bool capture)
        : m_pcm(pcm), m_frameBytes(static_cast<uint32_t>(f.channels) * 2u), m_capture(capture) {}
    ~AlsaEndpoint() override { snd_pcm_close(m_pcm); }

    uint32_t Transfer(Stream& s, char* data, uint32_t bytes) override {
        const snd_pcm_uframes_t total = bytes / m_frameBytes;
        snd_pcm_uframes_t done = 0;
        int failures = 0;
        while (done < total) {
            if (s.Aborted()) break;
            char* p = data + done * m_frameBytes;
            snd_pcm_sframes_t r = m_capture ? snd_pcm_readi(m_pcm, p, total - done)
                                            : snd_pcm_writei(m_pcm, p, total - done);
            if (r == -EAGAIN) {
                snd_pcm_wait(m_pcm, 20);
                continue;
            }
            if (r < 0) {
                // Underruns recover; a device that keeps failing loses this buffer.
                if (snd_pcm_recover(m_pcm, static_cast<int>(r), 1) < 0 || ++failures > 8) break;
                continue;
            }
            done += static_cast<snd_pcm_uframes_t>(r);
        }
        if (m_capture) return static_cast<uint32_t>(done * m_frameBytes);
        return bytes;
    }

    void Drop() override {
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }

private:
    snd_pcm_t* m_pcm;
    uint32_t m_frameBytes;
    bool m_capture;
};

// alsa-lib prints its configuration errors itself; a machine without a card
// is ordinary here and answered by the fallback, so keep them quiet.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

void KeepQuiet() {
    static const bool quiet = (snd_lib_error_set_handler(&Quiet), true);
    (void)quiet;
}

}  // namespace

bool AlsaCaptureOpens() {
    KeepQuiet();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

std::unique_ptr<Endpoint> OpenAlsaEndpoint(const Format& fmt, bool capture) {
    KeepQuiet();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(fmt.channels), static_cast<unsigned>(fmt.sampleRate),
                           1, 100000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaEndpoint>(pcm, fmt, capture);
}

}  // namespace kxwave
