/*
 * Gives the tests something to load and somewhere for the results to go. The sink turns incoming
 * records into owned copies and keeps references to the banks it accepts, so a test can look at
 * the traffic after the call that caused it. MakeWav returns plain bytes that fit a node or a
 * container member. SynthDocumentContext has to outlive whatever is built on it, so fixtures
 * declare it first.
 */
#pragma once
// Shared pieces of the synth-document tests: a recording soft-synth sink, a
// WAV maker and a context with a sound-system context.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "synth/dls/VosMomDls.h"
#include "synth/documents/VosSoftSynthSink.h"

struct SentMessage
{
    int32_t key;
    int32_t line;
    std::string text;
    std::string parameters;
    int32_t unit;
    const void* connection;
};

// Records every message; holds a reference on each assigned bank until
// it is unassigned, as the engine must.
class RecordingSink : public VosSoftSynthSink
{
public:
    ~RecordingSink() override { Unassign(); }
    int32_t SetValue(int32_t key, const VosSoftSynthLineRecord* r) override
    {
        // The text comes with a length and is copied by it, not up to a zero byte. Null texts are
        // stored as empty strings.
        messages.push_back({key, r->line, r->text ? std::string(r->text, static_cast<size_t>(r->textLength)) : "",
                            r->parameters ? r->parameters : "", r->unit, r->connection});
        return 0;
    }
    int32_t RegisterBank(const KxBankAssignment* a) override
    {
        // Recorded before any decision, so requests that are then refused can be inspected too.
        assignments.push_back(*a);
        // Handled ahead of the null check, since an unload request does not need a bank.
        if (a->kind == VOS_BANK_UNLOAD_ALL)
        {
            Unassign();
            return 0;
        }
        if (!a->bank)
            return -1;
        if (refuse)
            return -1;
        a->bank->AddRef();
        held.push_back(a->bank);
        return 0;
    }
    void Unassign()
    {
        for (VosMomDls* bank : held)
            bank->Release();
        // Emptying the list keeps the destructor from releasing the same banks a second time.
        held.clear();
    }
    std::vector<SentMessage> messages;
    std::vector<KxBankAssignment> assignments;
    std::vector<VosMomDls*> held;
    bool refuse = false;
};

// A PCM WAV file; sample i of channel c is value(i, c).
template <typename F>
std::vector<uint8_t> MakeWav(int32_t frames, int32_t channels, int32_t bits, int32_t rate, F value)
{
    std::vector<uint8_t> f;
    // Writes the low byte first whatever the host's byte order, as RIFF requires.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    const uint32_t bytes = static_cast<uint32_t>(frames * channels * bits / 8);
    f.insert(f.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 44 header bytes - 8 = 36, plus the samples.
    u32(36 + bytes);
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * bits / 8));
    u16(static_cast<uint32_t>(channels * bits / 8));
    u16(static_cast<uint32_t>(bits));
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
        {
            const int32_t v = value(i, c);
            if (bits == 8)
                f.push_back(static_cast<uint8_t>(v));
            else
                u16(static_cast<uint32_t>(v) & 0xFFFF);
        }
    return f;
}

// A base-library context with its sound-system context.
struct SynthDocumentContext
{
    SynthDocumentContext() : context("Gemvane", false)
    {
        sound = new VosContext();
        sound->Init(&context);
    }
    // The body runs before the members are destroyed, so the sound context goes while the base
    // context it was set up with still exists.
    ~SynthDocumentContext() { sound->Release(); }
    KxContext context;
    VosContext* sound;
};
