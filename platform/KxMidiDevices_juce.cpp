// The system MIDI devices through JUCE (ALSA sequencer ports on Linux).
#include <atomic>

#include <alsa/asoundlib.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include "platform/KxMidiDevices.h"

void IKxMidiOutput::Send(const uint8_t* bytes, int32_t length)
{
    // The length is tested before the first byte is read, so an empty message never touches the
    // buffer.
    if (bytes == nullptr || length < 1 || length > 3 || bytes[0] < 0x80) return;
    // The message is rebuilt in a local copy, leaving the caller's buffer as it was: {0x90, 0xBC,
    // 0x40} goes out as {0x90, 0x3C, 0x40}.
    uint8_t checked[3] = {bytes[0], 0, 0};
    for (int32_t i = 1; i < length; ++i) checked[i] = static_cast<uint8_t>(bytes[i] & 0x7F);
    SendChecked(checked, length);
}

namespace
{
class JuceMidiOutput : public IKxMidiOutput
{
public:
    // The device must not be null, since SendChecked uses it untested; OpenOutput returns before
    // this point when the open failed.
    explicit JuceMidiOutput(std::unique_ptr<juce::MidiOutput> device) : m_device(std::move(device)) {}

protected:
    void SendChecked(const uint8_t* bytes, int32_t length) override
    {
        m_device->sendMessageNow(juce::MidiMessage(bytes, length));
    }

private:
    std::unique_ptr<juce::MidiOutput> m_device;
};

class JuceMidiInput : public IKxMidiInput, private juce::MidiInputCallback
{
public:
    // Opening can fail and leave m_device null, so OpenInput asks IsOpen before handing the object
    // out. The handler is stored first because the device is given this object as its callback.
    JuceMidiInput(const juce::String& identifier, IKxMidiInputHandler* handler) : m_handler(handler)
    {
        m_device = juce::MidiInput::openDevice(identifier, this);
    }
    ~JuceMidiInput() override
    {
        // The test covers an object that OpenInput drops after a failed open. Stopping comes
        // first, while the members the callback uses still exist.
        if (m_device) m_device->stop();
    }
    bool IsOpen() const { return m_device != nullptr; }
    void Start() override { m_device->start(); }
    void Stop() override { m_device->stop(); }

private:
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const int size = message.getRawDataSize();
        if (size < 1 || size > 3) return;  // system exclusive and longer messages are not ours
        const uint8_t* raw = message.getRawData();
        uint8_t bytes[3] = {raw[0], 0, 0};
        for (int i = 1; i < size; ++i) bytes[i] = static_cast<uint8_t>(raw[i] & 0x7F);
        // JUCE stamps messages in seconds, the handler expects milliseconds: 1.25 becomes 1250.0.
        m_handler->OnMidiInput(bytes, size, message.getTimeStamp() * 1000.0);
    }

    // Not owned; it must outlive this input.
    IKxMidiInputHandler* m_handler;
    std::unique_ptr<juce::MidiInput> m_device;
};

class JuceMidiDevices : public IKxMidiDevices
{
public:
    std::vector<std::string> GetOutputNames() override { return Names(juce::MidiOutput::getAvailableDevices()); }
    std::vector<std::string> GetInputNames() override { return Names(juce::MidiInput::getAvailableDevices()); }

    std::unique_ptr<IKxMidiOutput> OpenOutput(const std::string& name) override
    {
        for (const juce::MidiDeviceInfo& info : juce::MidiOutput::getAvailableDevices())
            if (info.name.toStdString() == name)
            {
                // The name only selects the entry; the identifier is what JUCE opens. With two
                // devices of the same name the first is taken, and if it fails to open the second
                // is not tried.
                auto device = juce::MidiOutput::openDevice(info.identifier);
                if (!device) return nullptr;
                return std::make_unique<JuceMidiOutput>(std::move(device));
            }
        return nullptr;
    }

    std::unique_ptr<IKxMidiInput> OpenInput(const std::string& name, IKxMidiInputHandler* handler) override
    {
        // Refused here because the input callback calls the handler without a test.
        if (handler == nullptr) return nullptr;
        for (const juce::MidiDeviceInfo& info : juce::MidiInput::getAvailableDevices())
            if (info.name.toStdString() == name)
            {
                auto input = std::make_unique<JuceMidiInput>(info.identifier, handler);
                if (!input->IsOpen()) return nullptr;
                return input;
            }
        return nullptr;
    }

private:
    static std::vector<std::string> Names(const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        std::vector<std::string> names;
        for (const juce::MidiDeviceInfo& info : devices) names.push_back(info.name.toStdString());
        return names;
    }
};

// Null means the system provider is in use. The installed provider is not owned, so it must stay
// alive until it is replaced.
std::atomic<IKxMidiDevices*> g_installed{nullptr};
}  // namespace

IKxMidiDevices* KxGetMidiDevices()
{
    if (IKxMidiDevices* installed = g_installed.load()) return installed;
    // Built on the first call that finds no installed provider, so a program that installs its own
    // beforehand never constructs this one.
    static JuceMidiDevices system;
    return &system;
}

void KxSetMidiDevices(IKxMidiDevices* devices)
{
    g_installed.store(devices);
}

bool KxMidiSystemConfigLoaded()
{
    // ALSA's own global pointer, null until a configuration has been loaded.
    return snd_config != nullptr;
}

void KxMidiSystemConfigFree()
{
    snd_config_update_free_global();
}
