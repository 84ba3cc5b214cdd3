#pragma once
// A stand-in for the system's MIDI devices: named outputs that record every
// message sent (in order, from any thread) and named inputs whose messages a
// test injects, from the test thread or from a thread of the fake's own as a
// device driver would. Installed for the lifetime of the object.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/KxMidiDevices.h"

class FakeMidiDevices : public IKxMidiDevices
{
public:
    using Message = std::vector<uint8_t>;

    FakeMidiDevices(std::vector<std::string> outputs, std::vector<std::string> inputs)
        : m_outputNames(std::move(outputs)), m_inputNames(std::move(inputs))
    {
        KxSetMidiDevices(this);
    }
    ~FakeMidiDevices() override { KxSetMidiDevices(nullptr); }

    std::vector<std::string> GetOutputNames() override { return m_outputNames; }
    std::vector<std::string> GetInputNames() override { return m_inputNames; }

    std::unique_ptr<IKxMidiOutput> OpenOutput(const std::string& name) override
    {
        for (const std::string& n : m_outputNames)
            if (n == name)
            {
                ++outputsOpened;
                return std::make_unique<Output>(this, name);
            }
        return nullptr;
    }
    std::unique_ptr<IKxMidiInput> OpenInput(const std::string& name, IKxMidiInputHandler* handler) override
    {
        for (const std::string& n : m_inputNames)
            if (n == name)
            {
                std::lock_guard<std::mutex> lock(m_lock);
                ++inputsOpened;
                return std::make_unique<Input>(this, handler);
            }
        return nullptr;
    }

    // Everything sent to any output so far, in order.
    std::vector<Message> Sent()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sent;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_sent.clear();
    }
    // Hands a message to every started input's handler, on this thread.
    void Inject(Message bytes, double timeMs = 0)
    {
        std::lock_guard<std::mutex> lock(m_inputLock);
        for (Input* input : m_started) input->handler->OnMidiInput(bytes.data(), static_cast<int32_t>(bytes.size()), timeMs);
    }
    // The same from a driver thread of the fake's own; returns when all are handed over.
    void InjectFromDeviceThread(const std::vector<Message>& messages)
    {
        std::thread driver([&] {
            for (const Message& m : messages) Inject(m);
        });
        driver.join();
    }
    bool AnyInputStarted()
    {
        std::lock_guard<std::mutex> lock(m_inputLock);
        return !m_started.empty();
    }

    std::atomic<int> outputsOpened{0};
    std::atomic<int> outputsOpen{0};
    int inputsOpened = 0;

private:
    class Output : public IKxMidiOutput
    {
    public:
        Output(FakeMidiDevices* owner, std::string name) : m_owner(owner), m_name(std::move(name)) { ++owner->outputsOpen; }
        ~Output() override { --m_owner->outputsOpen; }

    protected:
        void SendChecked(const uint8_t* bytes, int32_t length) override
        {
            std::lock_guard<std::mutex> lock(m_owner->m_lock);
            m_owner->m_sent.emplace_back(bytes, bytes + length);
        }

    private:
        FakeMidiDevices* m_owner;
        std::string m_name;
    };

    class Input : public IKxMidiInput
    {
    public:
        Input(FakeMidiDevices* owner, IKxMidiInputHandler* h) : handler(h), m_owner(owner) {}
        ~Input() override { Stop(); }
        void Start() override
        {
            std::lock_guard<std::mutex> lock(m_owner->m_inputLock);
            m_owner->m_started.push_back(this);
        }
        void Stop() override
        {
            std::lock_guard<std::mutex> lock(m_owner->m_inputLock);
            for (auto it = m_owner->m_started.begin(); it != m_owner->m_started.end();)
                it = *it == this ? m_owner->m_started.erase(it) : it + 1;
        }
        IKxMidiInputHandler* handler;

    private:
        FakeMidiDevices* m_owner;
    };

    std::vector<std::string> m_outputNames;
    std::vector<std::string> m_inputNames;
    std::mutex m_lock;
    std::vector<Message> m_sent;
    std::mutex m_inputLock;  // held while a handler runs, as a driver stops its callbacks before closing
    std::vector<Input*> m_started;
};
