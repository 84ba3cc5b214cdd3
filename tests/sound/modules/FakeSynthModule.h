/*
 * Lets tests run the sound modules without a real synthesizer and look at what they were asked to
 * do. A registration object installs hooks that make a bank image, a bank and the fake module; the
 * module then logs settings, commands, starts, stops and played events. Tests reach the module
 * through a static pointer, because the factory creates it out of their sight. The registration
 * object has to exist before a player is opened.
 */
#pragma once
// A stand-in synthesizer registered with the module factory: a VosMomR whose
// clock the test sets and whose Render takes the due events into a log, as the
// software synthesizer takes them each block.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/KxMemory.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMomR.h"
#include "sound/modules/VosMomRFactory.h"

struct FakeMidi
{
    int32_t time;
    std::vector<uint8_t> bytes;
};

class FakeSynthModule : public VosMomR
{
public:
    static FakeSynthModule* last;
    static int32_t made;

    FakeSynthModule() { last = this; ++made; }
    ~FakeSynthModule() override
    {
        // An older fake that is destroyed late must not clear the pointer to a newer one.
        if (last == this)
            last = nullptr;
    }

    // Fills in the format in the caller's config, then keeps a copy, so a later GetInfo(1) reports
    // the block length set here.
    bool Open(VosContext* context, VosMomConfig* config) override
    {
        if (!VosMomR::Open(context, config))
            return false;
        config->format.flags |= 8;
        config->format.framesPerBlock = 1024;
        // Whole milliseconds, rounded down: at 44100 Hz, 1024 frames give 23. A sample rate of 0
        // is taken as 44100, which avoids a division by zero.
        config->format.blockMs = 1024 * 1000 / (config->format.sampleRate ? config->format.sampleRate : 44100);
        bank = config->bank;
        opened = *config;
        return true;
    }
    int32_t GetTime() override { return now; }
    int32_t Start() override
    {
        ++starts;
        return 0;
    }
    void Stop() override
    {
        ++stops;
        VosMomR::Stop();
    }
    intptr_t GetInfo(int32_t key) override
    {
        if (key == 1)
            return opened.format.blockMs;
        if (key == 12)
            return renderer;
        return VosMomR::GetInfo(key);
    }
    intptr_t SetValue(int32_t key, intptr_t value) override
    {
        values.push_back({key, value});
        if (key == 12)
            renderer = value;
        // Keeps the observer itself rather than the record, so the record need not live on. A
        // value of 0 leaves the earlier observer in place.
        if (key == 19 && value)
            observer = reinterpret_cast<const VosMomObserverRecord*>(value)->observer;
        return VosMomR::SetValue(key, value);
    }
    int32_t Command(void* record) override
    {
        commands.push_back(record);
        // An unusual result, so a test can tell that an answer came from this method.
        return 7;
    }
    // One block: the clock moves to `time` and everything due is played.
    void RenderUntil(int32_t time)
    {
        now = time;
        // Read before the events are taken, so that the drained notice is tried only if this block
        // began with something in the queue.
        const bool hadPending = GetPendingCount() > 0;
        VosMomEvent* due = TakeDueEvents(time, 0, 0);
        for (VosMomEvent* event = due; event; event = event->next)
        {
            FakeMidi midi{event->time, {}};
            const uint8_t* bytes = event->Bytes();
            const int32_t length = event->length;
            // A length of zero or less gives an empty message instead of a reversed range.
            midi.bytes.assign(bytes, bytes + (length > 0 ? length : 0));
            played.push_back(midi);
        }
        FreeEventList(due);
        if (hadPending)
            NotifyIfDrained(0);
    }

    int32_t now = 0;
    int32_t starts = 0;
    int32_t stops = 0;
    intptr_t renderer = 0;
    VosMomDls* bank = nullptr;
    VosMomConfig opened{};
    std::vector<FakeMidi> played;
    std::vector<std::pair<int32_t, intptr_t>> values;
    std::vector<void*> commands;
    IMomMidiEventObserver* observer = nullptr;  // what key 19 registered
};

// Registers the fake synthesizer and a fake General MIDI bank for a test's life.
class FakeSynthRegistration
{
public:
    static int32_t bankReads;
    static bool bankReadable;

    // Counters and the readable flag are reset here, so each test starts from the same state
    // whatever ran before.
    FakeSynthRegistration()
    {
        bankReads = 0;
        bankReadable = true;
        FakeSynthModule::made = 0;
        VosMomSynthHooks hooks{&ReadBank, &CreateBank, &CreateSynth};
        VosMomRegisterSynth(&hooks);
    }
    ~FakeSynthRegistration() { VosMomRegisterSynth(nullptr); }

private:
    class FakeBank : public KxBase
    {
    };

    static unsigned char* ReadBank(VosContext*, int32_t* length, int32_t* reduced, int32_t* gain)
    {
        ++bankReads;
        // The read is counted even when it fails, so tests can count attempts.
        if (!bankReadable)
            return nullptr;
        unsigned char* image = static_cast<unsigned char*>(KxMalloc(8));
        std::memcpy(image, "RIFFbank", 8);
        *length = 8;
        *reduced = 1;
        *gain = -6;
        return image;
    }
    static KxBase* CreateBank(const unsigned char* image, int32_t length, int32_t, VosMomDls** bank)
    {
        // The length is tested before the four-byte comparison, so a shorter image is refused
        // without being read past its end.
        if (!image || length < 4 || std::memcmp(image, "RIFF", 4) != 0)
            return nullptr;
        // The same object is returned and handed out as the bank pointer. It is no real VosMomDls,
        // so that pointer may be stored and compared but not used as one.
        FakeBank* module = new FakeBank();
        module->Init();
        *bank = reinterpret_cast<VosMomDls*>(module);
        return module;
    }
    static VosMomR* CreateSynth() { return new FakeSynthModule(); }
};
