// The system provider against a real ALSA sequencer port that the test sets
// up: the port is listed as an output, the playback adaptor opens it by name,
// and the panic of a start and of a stop arrives there, channel by channel.
// Runs only where the sequencer device exists.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "platform/KxMidiDevices.h"

namespace
{
TEST(AlsaSequencer, ThePanicArrivesAtARealPort)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing): the real-port panic test needs one";
    snd_seq_t* seq = nullptr;
    ASSERT_EQ(0, snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0));
    snd_seq_set_client_name(seq, "gemvane-test-sink");
    const int port = snd_seq_create_simple_port(seq, "panic sink", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);
    snd_seq_nonblock(seq, 1);

    std::string name;
    for (const std::string& device : KxGetMidiDevices()->GetOutputNames())
        if (device.find("panic sink") != std::string::npos) name = device;
    ASSERT_FALSE(name.empty()) << "the port is listed among the outputs";

    KxContext app("Gemvane", false);
    {
        Gemvane_FileAdaptor adaptor(&app);
        ASSERT_TRUE(adaptor.GetPlayerAdaptor().Start(name.c_str(), "None", false, false));
        EXPECT_TRUE(adaptor.GetPlayerAdaptor().GetMidiAdaptor().IsOutputOpen());
        adaptor.GetPlayerAdaptor().Stop();
    }

    struct Controller
    {
        int channel, param, value;
    };
    std::vector<Controller> received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < 96 && std::chrono::steady_clock::now() < deadline)
    {
        snd_seq_event_t* event = nullptr;
        if (snd_seq_event_input(seq, &event) >= 0 && event != nullptr)
        {
            if (event->type == SND_SEQ_EVENT_CONTROLLER)
                received.push_back({event->data.control.channel, static_cast<int>(event->data.control.param),
                                    event->data.control.value});
        }
        else
        {
            usleep(1000);
        }
    }
    snd_seq_close(seq);
    ASSERT_EQ(96u, received.size()) << "a panic at the start and one at the stop";
    const int order[3] = {123, 120, 121};
    for (size_t i = 0; i < received.size(); ++i)
    {
        const size_t k = i % 48;
        EXPECT_EQ(static_cast<int>(k / 3), received[i].channel) << i;
        EXPECT_EQ(order[k % 3], received[i].param) << i;
        EXPECT_EQ(0, received[i].value) << i;
    }
}
}  // namespace
