#pragma once
// MIDI devices chosen by name: list the output and input devices, open one by
// its exact name, send a short message at once, and receive incoming
// messages on a callback. The system provider goes through JUCE's MIDI device
// classes (on Linux, ALSA sequencer ports); tests install their own provider.
//
// Threads: listing, opening and closing from the message thread (or the
// thread that owns the device); Send from any one thread at a time per
// output; the input handler is called on the provider's MIDI input thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Receives the messages of an open input: the bytes (status first, data bytes
// already held to 7 bits) and the provider's time stamp in milliseconds.
class IKxMidiInputHandler
{
public:
    virtual ~IKxMidiInputHandler() = default;
    virtual void OnMidiInput(const uint8_t* bytes, int32_t length, double timeMs) = 0;
};

// An open output device. Closing is deleting it.
class IKxMidiOutput
{
public:
    virtual ~IKxMidiOutput() = default;
    // Sends one short message now: a status byte (0x80-0xFF) and up to two
    // data bytes, which leave held to 7 bits. A length outside 1..3 or a
    // first byte below 0x80 sends nothing.
    void Send(const uint8_t* bytes, int32_t length);

protected:
    // The provider's send of a checked message.
    virtual void SendChecked(const uint8_t* bytes, int32_t length) = 0;
};

// An open input device: messages reach its handler between Start and Stop.
// Deleting it stops it first.
class IKxMidiInput
{
public:
    virtual ~IKxMidiInput() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

class IKxMidiDevices
{
public:
    virtual ~IKxMidiDevices() = default;
    // Device names in the system's order.
    virtual std::vector<std::string> GetOutputNames() = 0;
    virtual std::vector<std::string> GetInputNames() = 0;
    // Opens the first device whose name equals `name` exactly; null when none
    // does or it cannot be opened.
    virtual std::unique_ptr<IKxMidiOutput> OpenOutput(const std::string& name) = 0;
    virtual std::unique_ptr<IKxMidiInput> OpenInput(const std::string& name, IKxMidiInputHandler* handler) = 0;
};

// The provider in use: the one installed, else the system's.
IKxMidiDevices* KxGetMidiDevices();
// Installs a provider (not owned); null goes back to the system's. Call while
// no device of the previous provider is open.
void KxSetMidiDevices(IKxMidiDevices* devices);

// ALSA's global configuration, which the system provider's first listing reads
// and keeps for the process's life: whether it is read now, and freeing it (it
// is read again when next needed). Free it only when nothing of the caller's
// uses ALSA any more and it was not read before the caller began.
bool KxMidiSystemConfigLoaded();
void KxMidiSystemConfigFree();
