// Composes a composer document offline into a Standard MIDI File, through the
// same playback hooks a playing document uses, and reports the speed.
//
//   gemvane_compose [--seconds N] [--seed S] [--out FILE.mid] DOCUMENT
//
// DOCUMENT may be in any stored form (share text, ZIP, compact JSON, XML, tab
// text); a content path ("quenvar/...") is read through the built-in archives.
// The same seed gives the same file. Trigger scripts run as they do wherever the
// document plays; what they print, and every script the sandbox stopped, goes to
// standard error.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "base/KxStream.h"
#include "base/KxWriteStreamToFile.h"
#include "composer/core/ZnTime.h"
#include "composer/runtime/Composer.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/script/GemvaneTriggerEngine.h"
#include "composer/document/Gemvane_File.h"
#include "composer/script/KxLuaEngine.h"
#include "composer/runtime/KxTempoSync.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/core/ZnRandom.h"
#include "platform/KxSafeFile.h"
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

// Decimal digits with at most one point ("60", "0.5"), read without the locale;
// false for anything else (a sign, hex, an exponent, spaces, an empty text).
bool ParseDecimal(const char* text, double& value)
{
    double whole = 0, scale = 1;
    bool point = false, digits = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '.' && !point) {
            point = true;
        } else if (*p >= '0' && *p <= '9') {
            digits = true;
            if (point)
                whole += (*p - '0') * (scale /= 10);
            else
                whole = whole * 10 + (*p - '0');
        } else {
            return false;
        }
    }
    value = whole;
    return digits;
}

// Decimal digits only, at most 4294967295.
bool ParseSeed(const char* text, uint32_t& value)
{
    uint64_t n = 0;
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
        if (n > UINT32_MAX)
            return false;
    }
    value = static_cast<uint32_t>(n);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--seconds" || a == "--seed" || a == "--out") && i + 1 < argc) {
            const char* v = argv[++i];
            if (a == "--seconds") {
                if (!ParseDecimal(v, o.seconds) || !(o.seconds > 0) || o.seconds > 48 * 3600.0)
                    return false;
            } else if (a == "--seed") {
                if (!ParseSeed(v, o.seed))
                    return false;
            } else {
                if (!*v)
                    return false;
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

// Reads a regular file of at most the document size limit: a folder, a FIFO or a
// device is refused before anything is read (opening does not wait for a writer).
bool ReadRegularFile(const std::string& path, std::vector<char>& bytes, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    if (!ok)
        error = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        error = "not a regular file", ok = false;
    else if (st.st_size > kGemvaneMaxStoredDocumentBytes)
        error = "larger than a document may be (64 MB)", ok = false;
    bytes.clear();
    while (ok) {
        char block[65536];
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno), ok = false;
            break;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), block, block + n);
        // The file may grow while it is read.
        if (bytes.size() > static_cast<size_t>(kGemvaneMaxStoredDocumentBytes))
            error = "larger than a document may be (64 MB)", ok = false;
    }
    close(fd);
    return ok;
}

// Reads a file from disk, or a content path through the built-in archives.
bool ReadDocument(KxContext& context, const std::string& path, std::vector<char>& bytes, std::string& error)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 || errno != ENOENT)
        return ReadRegularFile(path, bytes, error);
    error = "cannot read";
    KxFileSystem* fs = context.GetFileSystem();
    for (int i = 0; i < GemvaneBuiltInArchiveCount(); ++i) {
        const GemvaneBuiltInArchive a = GemvaneGetBuiltInArchive(i);
        fs->MountMemoryZip(a.name, a.data, static_cast<int32_t>(a.size));
    }
    int32_t size = 0;
    unsigned char* data = fs->ReadFile(path.c_str(), &size, false);
    if (!data)
        return false;
    if (size > kGemvaneMaxStoredDocumentBytes) {
        KxFree(data);
        error = "larger than a document may be (64 MB)";
        return false;
    }
    bytes.assign(data, data + size);
    KxFree(data);
    return true;
}

// Script output lines shown before only stop messages are: a printing loop must
// not flood the terminal.
constexpr long long kShownScriptLines = 200;

struct ScriptOutput
{
    long long shown = 0;
    long long hidden = 0;
    long long stopped = 0;
};

// Moves what the document's scripts printed since the last call to standard error.
void DrainScriptOutput(Gemvane_File& doc, ScriptOutput& out)
{
    TKxElementList<KxString>& lines = doc.GetScriptOutput();
    lines.Lock();
    TKxElementListIterator<KxString> it(lines);
    while (KxString* line = it.Next()) {
        // Each piece a script writes is a line of its own; bare line ends add nothing.
        if (std::strcmp(line->GetText(), "\n") == 0 || std::strcmp(line->GetText(), "\n\n") == 0)
            continue;
        const bool stop = std::strstr(line->GetText(), "script stopped") != nullptr;
        out.stopped += stop;
        if (out.shown < kShownScriptLines || (stop && out.stopped <= kShownScriptLines)) {
            std::fprintf(stderr, "script: %s", line->GetText());
            ++out.shown;
        } else {
            ++out.hidden;
        }
    }
    lines.Unlock();
    lines.Clear();
}

// Peak resident memory of this process in KB (the high-water mark of its own
// address space, so what the parent held before exec does not count); 0 when unknown.
long PeakMemoryKb()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(status);
    return kb;
}

// Writes beside the target and renames over it (KxWriteStreamToFile), so a
// failed or killed write leaves any earlier file intact.
int32_t WriteResult(const std::string& path, const std::vector<uint8_t>& bytes)
{
    KxStream* source = KxCreateMemoryBlockStream(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!source)
        return -998;
    const int32_t result = KxWriteStreamToFile(nullptr, source, path.c_str(), 65536);
    source->Release();
    return result;
}
}  // namespace

int main(int argc, char** argv)
{
    // A program of its own: ended by a signal, it takes its writes' temporaries with it.
    KxRemoveTemporariesOnTermination();
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        Usage(argv[0]);
        return 2;
    }
    GemvaneInstallTriggerEngines();
    SetScriptEchoEnabled(true);
    KxContext context("Gemvane", false);
    std::vector<char> bytes;
    std::string error;
    if (!ReadDocument(context, o.document, bytes, error)) {
        std::fprintf(stderr, "%s: %s\n", o.document.c_str(), error.c_str());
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
        if (*doc.GetLoadMessage())
            std::fprintf(stderr, "%s: not loaded: %s\n", o.document.c_str(), doc.GetLoadMessage());
        else
            std::fprintf(stderr, "%s: not a composer document\n", o.document.c_str());
        return 1;
    }

    std::vector<uint8_t> midi;
    ScriptOutput scriptOutput;
    doc.SetMidiRecording(true, KeepRecording, &midi);
    doc.StartPlaying(false);
    DrainScriptOutput(doc, scriptOutput);

    // Blocks of 1024 frames at 44.1 kHz, as the audio device renders them.
    const double blockMs = 1024.0 * 1000.0 / 44100.0;
    KxMidiEventList events;
    OutputCount count;
    int64_t blockStart = 0;
    double ms = 0;
    // Notes past the document's notes-per-second limit, over every composer it made.
    long long droppedBefore = 0, dropped = 0;
    const Composer* counted = nullptr;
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
        if (composer != counted) {
            droppedBefore += dropped;
            counted = composer;
        }
        dropped = composer->GetDroppedNotes();
        // Notes that have ended no longer harmonise with anything: drop them
        // from the tempo-sync board, as the mixer does, so memory stays flat.
        // The board counts in ticks, shifted by the document's publish offset.
        tempoSync.ExpireBefore(ZnToTicks(doc.GetPulsesPerBeat(), blockStart) + doc.GetPublishOffset());
        blockStart = blockEnd;
        DrainScriptOutput(doc, scriptOutput);
    }
    doc.StopPlaying(&events);
    doc.RenderBlock(0, blockStart, blockStart, CountOutput, &count, &events, 0, nullptr, false, false, nullptr,
                    false);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    DrainScriptOutput(doc, scriptOutput);
    if (scriptOutput.hidden > 0 || scriptOutput.stopped > 0)
        std::fprintf(stderr, "scripts: %lld runs stopped, %lld lines of output not shown\n", scriptOutput.stopped,
                     scriptOutput.hidden);

    if (midi.empty()) {
        std::fprintf(stderr, "%s: nothing was recorded\n", o.document.c_str());
        return 1;
    }
    const int32_t written = WriteResult(o.out, midi);
    if (written != 0) {
        std::fprintf(stderr, "%s: cannot write%s\n", o.out.c_str(),
                     written == -997 ? " (it exists and is not a regular file)" : "");
        return 1;
    }
    const double composed = ms / 1000.0;
    std::printf("composed %.1f s of %s (seed %u) in %.3f s: %.0f times real time\n", composed,
                o.document.c_str(), o.seed, elapsed, elapsed > 0 ? composed / elapsed : 0.0);
    if (droppedBefore + dropped > 0)
        std::fprintf(stderr, "warning: %lld notes became rests: the document sounded more than %lld notes a second\n",
                     droppedBefore + dropped, static_cast<long long>(kGemvaneMaxNotesPerSecond));
    std::printf("%lld notes, %lld MIDI messages; wrote %s (%zu bytes); peak memory %ld KB\n", count.notes,
                count.messages, o.out.c_str(), midi.size(), PeakMemoryKb());
    return 0;
}
