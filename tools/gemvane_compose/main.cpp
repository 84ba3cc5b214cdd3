// Composes a composer document offline into a Standard MIDI File, through the
// same playback hooks a playing document uses, and reports the speed.
//
//   gemvane_compose [--seconds N] [--seed S] [--out FILE.mid] DOCUMENT
//
// DOCUMENT may be in any stored form (share text, ZIP, compact JSON, XML, tab
// text); a content path ("quenvar/...") is read through the built-in archives.
// The same seed gives the same file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "composer/Composer.h"
#include "composer/Gemvane_File.h"
#include "composer/KxTempoSync.h"
#include "composer/PlayingFile.h"
#include "composer/ZnRandom.h"
#include "resources/GemvaneBuiltInArchives.h"

namespace
{
// Generators that would seed themselves from their address get seeds from a
// counter instead, so one seed always gives the same music.
uint32_t g_selfSeedBase = 0;
uint32_t g_selfSeedCount = 0;
uint32_t CountedSelfSeed(const void*)
{
    return g_selfSeedBase + 2654435761u * ++g_selfSeedCount;
}

struct Options
{
    double seconds = 60.0;
    uint32_t seed = 1;
    std::string out;
    std::string document;
};

void Usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--seconds N] [--seed S] [--out FILE.mid] DOCUMENT\n", program);
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--seconds" || a == "--seed" || a == "--out") && i + 1 < argc) {
            const char* v = argv[++i];
            char* end = nullptr;
            if (a == "--seconds") {
                o.seconds = std::strtod(v, &end);
                if (*end != 0 || !(o.seconds > 0) || o.seconds > 48 * 3600.0)
                    return false;
            } else if (a == "--seed") {
                o.seed = static_cast<uint32_t>(std::strtoul(v, &end, 10));
                if (*end != 0)
                    return false;
            } else {
                o.out = v;
            }
        } else if (!a.empty() && a[0] != '-' && o.document.empty()) {
            o.document = a;
        } else {
            return false;
        }
    }
    if (o.document.empty())
        return false;
    if (o.out.empty()) {
        std::string base = o.document.substr(o.document.find_last_of('/') + 1);
        base = base.substr(0, base.find_last_of('.'));
        o.out = (base.empty() ? "out" : base) + ".mid";
    }
    return true;
}

void KeepRecording(void* data, const uint8_t* bytes, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(data);
    out->assign(bytes, bytes + length);
}

// Counts what the composer sent out; the tool has no synthesizer to feed.
struct OutputCount
{
    long long notes = 0;
    long long messages = 0;
};

void CountOutput(const uint8_t* bytes, void* arg, int64_t)
{
    auto* count = static_cast<OutputCount*>(arg);
    ++count->messages;
    if ((bytes[0] & 0xF0) == 0x90 && bytes[2] != 0)
        ++count->notes;
}

// Reads a file from disk, or a content path through the built-in archives.
bool ReadDocument(KxContext& context, const std::string& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    KxFileSystem* fs = context.GetFileSystem();
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i) {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        fs->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
    }
    int32_t size = 0;
    unsigned char* data = fs->ReadFile(path.c_str(), &size, false);
    if (!data)
        return false;
    bytes.assign(data, data + size);
    KxFree(data);
    return true;
}

// Writes beside the target and renames over it, so a failed write leaves
// any earlier file intact.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        Usage(argv[0]);
        return 2;
    }
    KxContext context("Gemvane", false);
    std::vector<char> bytes;
    if (!ReadDocument(context, o.document, bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", o.document.c_str());
        return 1;
    }
    if (bytes.size() > 0x7FFFFFF0) {
        std::fprintf(stderr, "%s: too large\n", o.document.c_str());
        return 1;
    }
    const auto length = static_cast<int32_t>(bytes.size());
    bytes.push_back(0);

    KxTempoSync tempoSync(&context);
    g_selfSeedBase = o.seed;
    KxRandomSetSelfSeedHook(CountedSelfSeed);
    ZnEngineRandom().SetSeed(o.seed);
    ZnValueChoiceSeed(o.seed);

    Gemvane_File doc(&context, bytes.data(), length);
    if (doc.GetLoadResult() != 0 || length < 4) {
        std::fprintf(stderr, "%s: not a composer document\n", o.document.c_str());
        return 1;
    }

    std::vector<uint8_t> midi;
    doc.SetMidiRecording(true, KeepRecording, &midi);
    doc.StartPlaying(false);

    // Blocks of 1024 frames at 44.1 kHz, as the audio device renders them.
    const double blockMs = 1024.0 * 1000.0 / 44100.0;
    KxMidiEventList events;
    OutputCount count;
    int64_t blockStart = 0;
    double ms = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (ms < o.seconds * 1000.0) {
        PlayingFile* playing = doc.GetPlayingFile();
        Composer* composer = playing ? playing->GetComposer() : nullptr;
        if (!composer || playing->GetState() != PlayingFile::kPlaying)
            break;
        ms += blockMs;
        const auto blockEnd = static_cast<int64_t>(ms * static_cast<double>(composer->GetTempoPerMinute()) / 60000.0);
        doc.RenderBlock(0, blockStart, blockEnd, CountOutput, &count, &events, 0, nullptr, false, true, nullptr,
                        false);
        // Notes that have ended no longer harmonise with anything: drop them
        // from the tempo-sync board, as the mixer does, so memory stays flat.
        tempoSync.ExpireBefore(blockStart);
        blockStart = blockEnd;
    }
    doc.StopPlaying(&events);
    doc.RenderBlock(0, blockStart, blockStart, CountOutput, &count, &events, 0, nullptr, false, false, nullptr,
                    false);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    if (midi.empty()) {
        std::fprintf(stderr, "%s: nothing was recorded\n", o.document.c_str());
        return 1;
    }
    if (!WriteFileAtomically(o.out, midi)) {
        std::fprintf(stderr, "%s: cannot write\n", o.out.c_str());
        return 1;
    }
    const double composed = ms / 1000.0;
    std::printf("composed %.1f s of %s (seed %u) in %.3f s: %.0f times real time\n", composed,
                o.document.c_str(), o.seed, elapsed, elapsed > 0 ? composed / elapsed : 0.0);
    std::printf("%lld notes, %lld MIDI messages; wrote %s (%zu bytes)\n", count.notes, count.messages,
                o.out.c_str(), midi.size());
    return 0;
}
