/*
 * Builds the choices of a device menu: fixed entries first, then the system's devices, with the
 * list index of the remembered device worked out while appending.
 */
#include "editor/playback/MidiDeviceNames.h"

#include <string>
#include <vector>

#include "platform/KxMidiDevices.h"

namespace MidiDeviceNames
{
int32_t Outputs(KxStringArray& list, int32_t options, const char* selected)
{
    const std::vector<std::string> devices = KxGetMidiDevices()->GetOutputNames();
    if ((options & (kOptionPipeline | kOptionNone)) != 0)
    {
        list.Append(KxString(kNone));
        if ((options & kOptionPipeline) != 0) list.Append(KxString(kPipeline));
    }
    else if (!devices.empty())
    {
        // Without options "None" appears only beside real devices, so a system with no outputs
        // leaves the list as it was.
        list.Append(KxString(kNone));
    }
    int32_t position = 0;
    // "None" stands before the devices whenever there are any, so a match never has position 0,
    // and the test for 0 keeps the first of several equal names.
    for (const std::string& name : devices)
    {
        // Every device is listed; a remembered one only gives the position.
        if (position == 0 && selected != nullptr && name == selected) position = list.GetCount();
        list.Append(KxString(name.c_str()));
    }
    return position;
}

int32_t Inputs(KxStringArray& list, int32_t options, const char* selected)
{
    const std::vector<std::string> devices = KxGetMidiDevices()->GetInputNames();
    if (devices.empty())
    {
        // The host's pipeline is no device of the system: a plug-in offers it without any.
        if ((options & kOptionPipeline) == 0) return -1;
        list.Append(KxString(kPipeline));
        return 0;
    }
    if ((options & kOptionDevices) != 0 && (options & kOptionPipeline) == 0) list.Append(KxString(kNone));
    if ((options & kOptionPipeline) != 0) list.Append(KxString(kPipeline));
    int32_t position = 0;
    if ((options & kOptionDevices) != 0)
        for (const std::string& name : devices)
        {
            // No test for an earlier match here: with equal names the last one sets the position.
            if (selected != nullptr && name == selected) position = list.GetCount();
            list.Append(KxString(name.c_str()));
        }
    return position;
}
}  // namespace MidiDeviceNames
