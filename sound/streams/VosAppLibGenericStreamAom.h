#pragma once
// VosAppLibGenericStreamAom: one generic stream connected to the audio output
// server. It owns an output session and one 32-bit stereo buffer at the
// device rate whose fill renders the stream, and forwards the transport and
// the queries to the stream. The player object of an open document, a mixer
// cell or a preview.
//
// Threads: Fill runs on the render thread under the sound lock. Everything
// else comes from the user interface; Play and Stop stop the buffer before
// they touch the stream, and start it after. The owner calls Poll a few times
// a second while a MIDI-like source plays (see VosAppLibGenericstream).
#include <atomic>
#include <cstdint>

#include "base/KxBase.h"
#include "sound/graph/VosFxP.h"
#include "sound/modules/VosMomTypes.h"
#include "sound/output/AomTypes.h"
#include "sound/streams/VosAppLibGenericstream.h"

class AomSession;
class AOMAudioBuffer;
class KxStream;
struct VosMomObserverRecord;

class VosAppLibGenericStreamAom : public KxBase
{
public:
    // Volume and pan every start gives the buffer.
    static constexpr int32_t kStartVolume = 86;
    static constexpr int32_t kStartPan = 64;

    // The millisecond clock of the overload guard; tests install their own.
    using Clock = uint32_t (*)();

    VosAppLibGenericStreamAom() = default;
    // Destroys the buffer, deletes the session, then the stream.
    ~VosAppLibGenericStreamAom() override;

    // A client opened on the source, or null. Allocates.
    static VosAppLibGenericStreamAom* CreateAndOpen(VosContext* context, const char* name,
                                                    const VosMomConfig* config, KxStream* stream,
                                                    const uint8_t* data, int32_t size);

    using KxBase::Init;
    virtual bool Open(VosContext* context, const char* name, const VosMomConfig* config, KxStream* stream,
                      const uint8_t* data, int32_t size);

    virtual int32_t PlayFromStart(int32_t positionMs);
    virtual int32_t Play(uint8_t flag, int32_t positionMs);
    // While held, a play readies the stream but leaves the buffer stopped, so
    // that nothing of it renders until StartOutput: a player readied on one
    // thread starts sounding at the block another chooses.
    void HoldOutput(bool held) { m_outputHeld = held; }
    int32_t StartOutput() { return StartBuffer(); }
    // Stops the buffer, then the stream, and rewinds it to 0.
    virtual int32_t Stop();
    virtual int32_t GetPlayingCount() { return m_stream ? m_stream->GetPlayingCount() : 0; }
    virtual int32_t GetState() { return m_stream ? m_stream->GetState() : 1; }
    virtual int32_t Seek(int32_t ms) { return m_stream ? m_stream->Seek(ms) : 0; }
    virtual int32_t GetPosition() { return m_stream ? m_stream->GetPosition() : 0; }
    virtual int32_t SetGain(int32_t gain) { return m_stream ? m_stream->SetGain(gain) : 0; }
    virtual int32_t SetVolume(int32_t volume) { return m_stream ? m_stream->SetVolume(volume) : 0; }
    virtual int32_t GetLength() { return m_stream ? m_stream->GetLength() : 0; }
    virtual void SetFadeIn(int32_t ms)
    {
        if (m_stream)
            m_stream->SetFadeIn(ms);
    }
    virtual int32_t SetFadeOut(int32_t endMs, int32_t lengthMs)
    {
        return m_stream ? m_stream->SetFadeOut(endMs, lengthMs) : 0;
    }
    virtual void SetLoopMode(uint8_t loop)
    {
        if (m_stream)
            m_stream->SetLoopMode(loop);
    }
    virtual intptr_t GetInnerInfo(int32_t selector) { return m_stream ? m_stream->GetInnerInfo(selector) : 0; }
    virtual int32_t SetInnerParameter(int32_t id, int64_t value)
    {
        return m_stream ? m_stream->SetInnerParameter(id, value) : 0;
    }
    virtual intptr_t SetPlayerValue(int32_t key, intptr_t value)
    {
        return m_stream ? m_stream->SetPlayerValue(key, value) : 0;
    }
    virtual intptr_t GetPlayerInfo(int32_t key) { return m_stream ? m_stream->GetPlayerInfo(key) : 0; }
    virtual intptr_t ForwardPlayerRender(void* record, intptr_t value, int32_t flags)
    {
        return m_stream ? m_stream->ForwardPlayerRender(record, value, flags) : 0;
    }
    virtual VosFxP* GetComposerNode() { return m_stream ? m_stream->GetComposerNode() : nullptr; }
    virtual VosMomMidifilePlayer* GetPlayer() { return m_stream ? m_stream->GetPlayer() : nullptr; }
    virtual bool WriteDocument(KxStream* stream) { return m_stream && m_stream->WriteDocument(stream); }
    virtual VosMomMidifileMeta* GetFileMeta() { return m_stream ? m_stream->GetFileMeta() : nullptr; }

    // What the editor asks of a document's player. The inner module: the
    // handler that opened the played file (item 18 of the file module; its
    // GetKind is 1 for a synth container), or null.
    VosMomMidifileMeta* GetInnerModule();
    // The synth container holding the document, or null when the file is
    // no synth container.
    VosMomMidifileMeta* GetSynthContainer();
    // Writes the synth container (as synth share text) into the stream;
    // false, nothing written, when there is none or the write fails.
    bool WriteSynthContainer(KxStream* stream);
    // Registers the observer of every MIDI event the synthesizer plays
    // (the record stays the caller's and must outlive the registration; null
    // clears it). False when the player has no synthesizer to tell.
    bool SetEventObserver(const VosMomObserverRecord* record);

    // The player's end-of-file work and a looping MIDI source's restart; the
    // owner calls it from its controlling side (a timer), never from Fill.
    void Poll()
    {
        if (m_stream)
            m_stream->Poll();
    }

    // One block of the format's bytes: rendered, or silent while the
    // overload guard skips. The render's result. Render thread.
    int32_t Fill(int32_t* block);
    static int32_t FillCallback(AomCBuffer* buffer, AomFillRequest* request);
    static void SetClock(Clock clock);

    VosAppLibGenericstream* GetStream() const { return m_stream; }
    AOMAudioBuffer* GetBuffer() const { return m_buffer; }
    AomSession* GetSession() const { return m_session; }
    const VosFxFormat& GetFormat() const { return m_format; }
    int32_t GetBlockMilliseconds() const { return m_blockMs; }
    int32_t GetSkipCount() const { return m_skipCount; }
    // Blocks handed to the server since the client was made (rendered or silent).
    int64_t GetFilledBlocks() const { return m_filledBlocks.load(std::memory_order_acquire); }

private:
    void Close();
    int32_t StartBuffer();

    AomSession* m_session = nullptr;   // owned
    AOMAudioBuffer* m_buffer = nullptr;  // owned
    VosFxFormat m_format{};
    VosFxBlockInfo m_blockInfo{};
    VosAppLibGenericstream* m_stream = nullptr;  // owned
    int32_t m_blockMs = 0;
    int32_t m_skipCount = 0;
    bool m_outputHeld = false;
    std::atomic<int64_t> m_filledBlocks{0};
};
