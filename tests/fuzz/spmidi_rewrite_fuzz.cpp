// Feeds arbitrary bytes as a MIDI file to the SP-MIDI panel's work: the
// chunk walk, the analysis, a reordering and the rewrite. A file the walk
// accepts must give a file the walk accepts again, with the MIP message at
// the start of its first track, and a file the MIDI reader reads without
// damage must stay so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomR.h"
#include "sound_dialogs/spmidi/VosSpmidiFile.h"
#include "sound_dialogs/spmidi/VosSpmidiTagger.h"
#include "synth/documents/VosMomFileNode.h"

namespace spmidifuzz
{
// True when the reader plays the bytes without reporting damage.
bool ReadsClean(const uint8_t* data, int32_t size)
{
    VosMomR* queue = VosMomR::CreateAndOpen(nullptr, nullptr);
    if (!queue) return false;
    bool clean = false;
    if (VosMomMidifile* file = VosMomMidifile::CreateAndOpen(queue, data, size, nullptr))
    {
        clean = file->Sequence() >= 0 && std::string(file->GetDamage()).empty();
        file->Release();
    }
    queue->FreeEventList(queue->TakeDueEvents(-1, 0, 0));
    queue->Release();
    return clean;
}
}  // namespace spmidifuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    // An exact copy, so a read past the input is a read past a heap block.
    std::vector<uint8_t> bytes(data, data + size);
    const int32_t n = static_cast<int32_t>(size);
    VosMomFileNode node(nullptr);
    node.SetData(bytes.data(), n, false);
    VosSpmidiWalk walk;
    if (VosSpmidiWalkFile(bytes.data(), n, &walk) != kVosSpmidiFileOk) return 0;
    walk.info.fileNode = &node;
    VosSpmidiTagger tagger;
    if (!tagger.Open(&walk.info, walk.mipMessage, walk.mipMessageLength, nullptr)) return 0;
    if (tagger.Swap(0)) tagger.Recompute();
    uint8_t* out = nullptr;
    int32_t outSize = 0;
    if (tagger.Rewrite(&out, &outSize) != kVosSpmidiRewriteOk) std::abort();
    VosSpmidiWalk again;
    if (VosSpmidiWalkFile(out, outSize, &again) != kVosSpmidiFileOk || !again.mipMessage) std::abort();
    if (spmidifuzz::ReadsClean(bytes.data(), n) && !spmidifuzz::ReadsClean(out, outSize)) std::abort();
    KxFree(out);
    return 0;
}
