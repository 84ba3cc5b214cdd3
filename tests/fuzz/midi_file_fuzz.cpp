// The MIDI file reader over any bytes: open, schedule, reschedule from a
// position and read the tables; the first two bytes choose the tempo override
// and the transpose.
#include <cstdint>
#include <vector>

#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 2 << 20)
        return 0;
    VosMomMidifileFlags flags{24, data[0] % 4 == 0 ? data[0] : 0, static_cast<int8_t>(data[1]) % 24, 0, nullptr};
    std::vector<uint8_t> bytes(data + 2, data + size);
    VosMomR* output = VosMomR::CreateAndOpen(nullptr, nullptr);
    VosMomMidifile* file =
        VosMomMidifile::CreateAndOpen(output, bytes.data(), static_cast<int32_t>(bytes.size()), &flags);
    if (file)
    {
        file->Sequence();
        output->ClearPending();
        file->Restart(output, 1 + data[0] * 37);
        output->ClearPending();
        for (int32_t i = 0; i < 17; ++i)
        {
            file->GetIndexedInfo(VOSMOMFILE_INFO_RANK_BY_CHANNEL, i);
            file->GetIndexedInfo(VOSMOMFILE_INFO_CHANNEL_BY_RANK, i);
            file->GetIndexedInfo(VOSMOMFILE_INFO_CHUNK, i);
        }
        VosMomMidifileText text{24, 1, 0, nullptr};
        file->GetIndexedInfo(VOSMOMFILE_KEY_TEXT, reinterpret_cast<intptr_t>(&text));
        file->Release();
    }
    output->Release();
    return 0;
}
