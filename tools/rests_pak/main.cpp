// Writes the rests pak "quenvar/brevlin/paks/ZZZ_Rests": MIDI files of silent
// bars (4/4 at 120 beats per minute) made by the composer's MIDI file writer,
// and the pak's "pak.xml". The build runs it (resources/CMakeLists.txt).
//
//   gemvane_rests_pak ROOT   writes ROOT/quenvar/brevlin/paks/ZZZ_Rests/...
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "base/KxMemory.h"
#include "base/KxMidiEventList.h"
#include "base/KxStream.h"
#include "composer/runtime/MidiFileWriter.h"
#include "platform/KxSafeFile.h"

namespace
{
constexpr int32_t kResolution = 960;
const int32_t kBars[] = {1, 2, 4, 8};

bool MakeFolders(const std::string& path)
{
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i)
    {
        if (i < path.size() && path[i] != '/')
            continue;
        partial = path.substr(0, i);
        if (!partial.empty())
            mkdir(partial.c_str(), 0755);
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file of `bars` silent bars: nothing sounds, a note-off at the last bar's
// end gives the track its length.
bool WriteRest(const std::string& path, int32_t bars)
{
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    if (!stream)
        return false;
    MidiFileWriter writer;
    writer.Begin(kResolution, stream, 4, 4, 120);
    writer.SetTrackName(0, "Rest");
    kx_midi_event end(int64_t(bars) * 4 * kResolution, 0x80, 60, 0, 3);
    writer.AddEvent(&end, 0);
    writer.Write();
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    stream->Release();
    const bool ok = bytes && KxSafeWriteFile(path, bytes, static_cast<size_t>(size)) == KxSafeFile::kOk;
    KxFree(bytes);
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: gemvane_rests_pak ROOT\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/quenvar/brevlin/paks/ZZZ_Rests";
    if (!MakeFolders(folder))
    {
        std::fprintf(stderr, "cannot make %s\n", folder.c_str());
        return 1;
    }
    for (int32_t bars : kBars)
    {
        const std::string name = folder + "/rest_" + std::to_string(bars) + (bars == 1 ? "bar.mid" : "bars.mid");
        if (!WriteRest(name, bars))
        {
            std::fprintf(stderr, "cannot write %s\n", name.c_str());
            return 1;
        }
    }
    const std::string xml = "<pak tempo=\"120\" tstop=\"4\" tsbottom=\"4\" root=\"C\" scale=\"Major\" hidden=\"1\" "
                            "displayname=\"Rests\" sps=\"0\" sts=\"1\"> </pak>\n";
    if (KxSafeWriteFile(folder + "/pak.xml", xml.data(), xml.size()) != KxSafeFile::kOk)
        return 1;
    return 0;
}
