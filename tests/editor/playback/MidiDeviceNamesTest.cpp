// The device lists the transport offers, and the position of a remembered device.
#include <gtest/gtest.h>

#include "editor/playback/MidiDeviceNames.h"
#include "tests/editor/playback/FakeMidiDevices.h"

namespace
{
// Copies the list into plain strings, so that a whole list is compared in one step, order and
// count included, and is printed when it differs.
std::vector<std::string> Texts(KxStringArray& list)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list.GetCount(); ++i) texts.push_back(list.Get(i).GetText());
    return texts;
}

TEST(MidiDeviceNames, InputsListNoneAndTheDevices)
{
    FakeMidiDevices devices({}, {"d1", "d2"});
    KxStringArray list;
    // Positions count the leading "None" row, so the second device is at 2.
    EXPECT_EQ(2, MidiDeviceNames::Inputs(list, 1, "d2"));
    EXPECT_EQ((std::vector<std::string>{"None", "d1", "d2"}), Texts(list));
    KxStringArray other;
    // A name that is not in the list falls back to position 0, the row before the devices.
    EXPECT_EQ(0, MidiDeviceNames::Inputs(other, 1, "gone"));
    KxStringArray pipeline;
    // Option 3 changes the text of row 0 and adds no row, so "d1" stays at 1.
    EXPECT_EQ(1, MidiDeviceNames::Inputs(pipeline, 3, "d1"));
    EXPECT_EQ((std::vector<std::string>{"Sequencer MIDI pipeline", "d1", "d2"}), Texts(pipeline));
}

TEST(MidiDeviceNames, NoInputsGiveAnEmptyListAndMinusOne)
{
    FakeMidiDevices devices({"o1"}, {});
    KxStringArray list;
    // With no rows there is no position 0 to fall back to, hence -1, even though "None" was asked
    // for.
    EXPECT_EQ(-1, MidiDeviceNames::Inputs(list, 1, "None"));
    EXPECT_EQ(0, list.GetCount());
    // A plug-in's host pipeline is there without any device of the system.
    KxStringArray hosted;
    EXPECT_EQ(0, MidiDeviceNames::Inputs(hosted, 3, "None"));
    EXPECT_EQ((std::vector<std::string>{"Sequencer MIDI pipeline"}), Texts(hosted));
}

TEST(MidiDeviceNames, OutputsByOptionMask)
{
    // Option 1 gives no rows at all without devices, and its position is then 0, not the -1 of the
    // inputs. Options 2 and 4 keep "None" even then. Option 2 puts the pipeline ahead of the
    // devices, which moves "o1" from 1 to 2, and 6 combines both bits.
    const struct
    {
        int32_t options;
        std::vector<std::string> devices;
        const char* selected;
        std::vector<std::string> list;
        int32_t position;
    } cases[] = {
        {1, {"o1", "o2"}, "o2", {"None", "o1", "o2"}, 2},
        {1, {}, "o2", {}, 0},
        {2, {"o1"}, "o1", {"None", "Sequencer MIDI pipeline", "o1"}, 2},
        {2, {}, "", {"None", "Sequencer MIDI pipeline"}, 0},
        {4, {"o1", "o2"}, "o1", {"None", "o1", "o2"}, 1},
        {4, {}, "", {"None"}, 0},
        {6, {"o1"}, "x", {"None", "Sequencer MIDI pipeline", "o1"}, 0},
        // A remembered device gives its position and hides none of the others.
        {1, {"o1", "o2", "o3"}, "o1", {"None", "o1", "o2", "o3"}, 1},
    };
    for (const auto& c : cases)
    {
        // Each case gets its own fake, so the devices of one row cannot show up in the next.
        FakeMidiDevices devices(c.devices, {});
        KxStringArray list;
        EXPECT_EQ(c.position, MidiDeviceNames::Outputs(list, c.options, c.selected)) << c.options;
        EXPECT_EQ(c.list, Texts(list)) << c.options;
    }
}
}  // namespace
