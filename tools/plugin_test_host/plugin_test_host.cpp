// A bare VST 2.x host for the plug-in deliverable, written from the ABI
// declarations of platform/KxVst2.h: it loads the shared library, applies a
// state naming the given documents (as often as asked), renders with the
// transport running as fast as it can, and prints what a host sees, one fact
// a line, for tests/plugin/hosts/test_host_check.py:
//
//   CHUNK_SET <answer>         effSetChunk's answer, for each application
//   CHUNK_MS <ms>              how long the longest application took
//   CHUNK_WAIT_MS <ms>         how long the threads it went through stood ready for a core meanwhile
//   CHUNK_HEAP <bytes>         what the process's heap grew by while the state applied
//   CHUNK_PEAK <bytes>         the process's peak resident memory after the state applied
//   CHUNK_SAME <0|1>           the state read back is the block applied
//   EDIT_CLOSE_MS <ms>         with a display: effEditClose on an X11 parent
//   EDIT_CLOSE_WAIT_MS <ms>    and what stood ready for a core meanwhile
//   EDITOR_OPEN <parent>       with --editor-until: the editor is open in that X11 window
//   PARENT_GONE <when>         with --parent-gone: the editor's parent was destroyed first
//   HOST_X_ERRORS <n>          with --parent-gone: X errors the host's own handler saw, the
//                              last one its own request on the gone window after the plug-in's calls
//   NOTE_ON <frame> <note>     each note-on the plug-in hands over (absolute frame)
//   NOTE_AT <ppq> <bpm> <note> the same note-on where the host's transport truly is then
//                              (its song position in beats, whatever it reports) and its tempo
//   NOTE_OFF <frame> <note> <channel>  each note-off (or note-on of velocity 0)
//   NOTES_OFF <frame> <channel>        each all-notes-off or all-sound-off
//   APPLIED <frame> <answer> <ms>      with --apply-at: the second state's effSetChunk returned
//                              when the render had reached that frame, and took that long
//   JUMP <frame> <ppq>         with --locate or --loop: the transport jumped there
//   NOTE_MS <ms> <note> <i>    with --realtime: each note-on, in ms of the clock after effSetChunk
//                              returned, and the instance (0 first)
//   AUDIO_MS <ms> <i>          with --realtime: the first block with sound, likewise
//   HEARD_WAIT_MS <ms> <i>     with --realtime, at an instance's first note or sound: what
//                              stood ready for a core since its effSetChunk returned
//   LOG_MS <ms> <line>         with --log-ms: each line the plug-in logs, in ms of the clock
//                              after effSetChunk was last called (the line also goes on to stderr),
//                              after LOG_WAIT_MS <ms>: what stood ready for a core since then
//   DONE
//   UNLOADED <n> <gone> <bytes>  with --loads: after the n-th unload, whether the
//                              library left the process and the heap bytes in use
//
// The calls come from this program's main thread, as a host's own threads
// make them (the plug-in runs its message thread itself). With --instances N
// the library is loaded once and N instances run the same session at once,
// each on a thread of its own (their NOTE_ON frames are each instance's own).
// With --state-first the state is applied before the host tells its rate.
// With --play K the state ticks its K-th path (0 first) to play. With
// --realtime the blocks are rendered at the pace of the clock, as a studio
// plays, so that what a restore opens after effSetChunk returns is heard when
// it opens. With --until-heard S[:AFTER] such a render rolls on past its
// seconds until AFTER seconds (0 unless given) after the instance's first
// note or sound, and with --until-logged TEXT until the plug-in logged a line
// holding TEXT (with --log-ms), at most S seconds more: a check then bounds
// when that came, not the render's length.
// A busy machine stretches every time above by about the time the threads it
// went through stood ready for a core (the kernel's run-queue delay): each
// *_WAIT_MS figure sums that over this process's threads (the other
// instances' own threads left out: their waits are not on this one's path)
// and the processes GEMVANE_WAIT_PIDS lists (an X server), so that a check
// bounds what the plug-in does and not what the machine's load adds.
// With --offline the host answers that it renders offline when the plug-in asks
// its process level (without it, that it does not know), as a bounce does.
// With --log-ms the plug-in's log (its stderr) is timed, so that a check sees
// when a restore's documents opened.
// With --parent-gone WHEN (and a display) the host destroys the editor's
// parent window before it calls effEditClose ("edit-close"), before effClose
// without an effEditClose ("close"), or before effEditOpen on a second window
// ("edit-open"), as a host whose window goes first does. It installs an X
// error handler of its own then (as toolkits do), which must see only the
// errors of its own requests.
//
// How the host reports its time (its transport runs on at its tempo whatever it reports):
//   --position KIND  the song position it gives: "moving" (default, where it is), "none"
//                    (the position flag unset), "stays" (its start value throughout), "huge"
//                    (1e18, a double that no longer advances), "nan", "inf", "every:N" (where
//                    it was at the last of every N calls: refreshed less often than it calls),
//                    "estimate:N" (refreshed every N calls, advanced in between by its own
//                    estimate at its tempo, which knows nothing of a loop or locate meanwhile)
//   --start-ppq P    the transport starts at beat P (default 0)
//   --tempo S:B[:R]  the tempo becomes B bpm at S seconds (over R seconds: a ramp); repeatable
//   --reported-tempo S:B  from S seconds it reports a tempo of B bpm, its transport moving on at its own
//   --no-tempo       the tempo flag unset; --no-signature: the time signature's unset
//   --signature N/D  the host's time signature (default 4/4)
//   --bars           the position of the last bar start given too
//   --locate S:P     at S seconds the transport jumps to beat P while it plays; repeatable
//   --loop A:B       the transport loops from beat B back to beat A (the call at B is split)
//   --stop-start MIN:MAX:SEED  the transport stops and starts again (where it stopped) every
//                    MIN to MAX calls, the counts drawn from SEED
//   --suspend S[:RATE[:BLOCK]]  at S seconds the host suspends the plug-in (effMainsChanged 0),
//                    gives it a new rate and largest block when given, and resumes it; repeatable
//   --vary-blocks SEED  each call has 1 to the block size frames, drawn from SEED
// A host whose position is not sample-exact (with --position moving): its reports wobble
// around where it truly is:
//   --ppq-jitter B:SEED  each report off by up to B blocks either way, at random from SEED
//   --ppq-round N        each report rounded down to 1/N beat (a host counting MIDI clock)
//   --ppq-lag B          each report B blocks behind
//   --ppq-drift R        its transport moves R (a ratio: 0.01 is 1 %) faster than its tempo says
//                        (its position from a clock other than the sample count)
//   --tail S         after the seconds rolled, S seconds more with the transport stopped
// With --trace each note event also comes as a line in the host's seconds (its clock
// runs on through stops and suspends), where its transport truly is then:
//   ON <s> <ppq> <bpm> <note> <channel>   OFF <s> <note> <channel>   ALLOFF <s> <channel>
//   ROLL <s> <0|1> <ppq>   LOC <s> <ppq> (a locate or a loop's jump)   SUSPEND <s>   RESUME <s> <rate> <block>
// With --audio-out FILE the output channels are written there, 32-bit floats, left and right interleaved.
// With --apply-at S, once the transport has run S seconds the host applies a
// second state (a preset, an undo, automation of the chunk) from a thread of
// its own, as a studio's window does while the audio thread plays: the
// entries given with --then (repeatable; the first state's when none), the
// one --then-play K ticks (0 first). With --realtime the blocks keep their
// pace meanwhile; otherwise the render waits for the call to return.
//
// usage: plugin_test_host LIB --rate R --block N --bpm B --seconds S
//                         [--apply K] [--editor] [--editor-until FILE] [--loads N]
//                         [--instances N] [--state-first] [--parent-gone WHEN] [--play K] [--realtime] [--offline]
//                         [--until-heard S[:AFTER]] [--until-logged TEXT]
//                         [--position KIND] [--start-ppq P] [--tempo S:B[:R]] [--no-tempo] [--no-signature]
//                         [--signature N/D] [--bars] [--locate S:P] [--loop A:B] [--audio-out FILE] [--log-ms]
//                         [--apply-at S [--then PATH]... [--then-play K]] PATH...
//
// --editor-until FILE keeps the editor open, idling as a host does, until
// FILE exists (at most two minutes), for a check that drives it meanwhile.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/KxVst2.h"

namespace {

// One instance's transport (each instance's thread has its own).
struct Host
{
    KxVstTimeInfo time{};
    int64_t frame = 0;  // absolute frame of the block being processed
    double seconds = 0.0;  // the host's clock at that frame (on through stops and suspends)
    double ppq = 0.0;   // where the transport truly is at that frame, in beats
    double bpm = 120.0;
    bool rolling = true;
    bool trace = false;
    bool realtime = false;
    int instance = 0;
    std::chrono::steady_clock::time_point applied;  // when effSetChunk last returned
    double appliedWaitMs = 0.0;  // WaitedMs then
    bool heard = false;  // HEARD_WAIT_MS printed
    double heardSeconds = 0.0;  // the host's clock then
};
thread_local Host g_host;

// The instances' own threads (kernel ids): a wait leaves the others' out.
std::mutex g_instanceThreadsMutex;
std::set<long> g_instanceThreads;

long OwnThreadId()
{
    return static_cast<long>(syscall(SYS_gettid));
}

// Adds each task's run-queue delay (ns) under /proc/PID/task, but for those left out.
void AddTaskWaits(const std::string& tasks, const std::set<long>& leftOut, unsigned long long* ns)
{
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.' || leftOut.count(std::atol(entry->d_name)) != 0)
            continue;
        if (FILE* file = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r"))
        {
            unsigned long long running = 0, waiting = 0;
            if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2)
                *ns += waiting;
            std::fclose(file);
        }
    }
    closedir(dir);
}

// Milliseconds this process's threads (the other instances' left out; `own`
// kept) and the processes of GEMVANE_WAIT_PIDS have stood ready for a core so
// far; 0 where the kernel does not tell.
double WaitedMs(long own)
{
    std::set<long> leftOut;
    {
        const std::lock_guard<std::mutex> hold(g_instanceThreadsMutex);
        leftOut = g_instanceThreads;
    }
    leftOut.erase(own);
    unsigned long long ns = 0;
    AddTaskWaits("/proc/self/task", leftOut, &ns);
    if (const char* pids = std::getenv("GEMVANE_WAIT_PIDS"))
    {
        const std::string list = pids;
        size_t at = 0;
        while (at < list.size())
        {
            const size_t end = std::min(list.find(',', at), list.size());
            const long pid = std::atol(list.substr(at, end - at).c_str());
            if (pid > 0)
                AddTaskWaits("/proc/" + std::to_string(pid) + "/task", {}, &ns);
            at = end + 1;
        }
    }
    return static_cast<double>(ns) / 1e6;
}

double MsSinceApplied()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_host.applied).count();
}

// At the instance's first note or sound (the caller holds g_print): what waited since its state applied.
void PrintHeardWait()
{
    if (g_host.heard)
        return;
    g_host.heard = true;
    g_host.heardSeconds = g_host.seconds;
    std::printf("HEARD_WAIT_MS %.0f %d\n", WaitedMs(OwnThreadId()) - g_host.appliedWaitMs, g_host.instance);
}

std::mutex g_print;
std::atomic<int> g_hostXErrors{0};
// With --offline the host says it renders offline (its process level).
bool g_offline = false;
// When any instance last called effSetChunk (steady clock, ns), and what had waited for a core
// by then (WaitedMs, in µs), for the timed log.
std::atomic<int64_t> g_lastSetChunkNs{0};
std::atomic<int64_t> g_lastSetChunkWaitUs{0};
// With --until-logged: its text, and whether a line of the plug-in's log held it.
std::string g_loggedText;
std::atomic<bool> g_logged{false};
// The frame the render has reached (the one instance's, with --apply-at).
std::atomic<int64_t> g_renderedFrames{0};

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The process's stderr through a pipe: each line printed as LOG_MS with its
// time after the last effSetChunk call, and passed on to the real stderr.
class TimedLog
{
public:
    bool Start()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        m_stderr = dup(2);
        dup2(ends[1], 2);
        close(ends[1]);
        m_read = ends[0];
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    // The real stderr back; the lines logged so far printed.
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        fflush(stderr);
        dup2(m_stderr, 2);
        m_thread.join();
        close(m_read);
        close(m_stderr);
    }

private:
    void Run()
    {
        std::string line;
        char bytes[4096];
        for (;;)
        {
            const ssize_t n = read(m_read, bytes, sizeof bytes);
            if (n <= 0)
                break;
            if (write(m_stderr, bytes, static_cast<size_t>(n)) < 0)
            {
                // The real stderr gone: the timed lines still count.
            }
            for (ssize_t i = 0; i < n; ++i)
            {
                if (bytes[i] != '\n')
                {
                    line += bytes[i];
                    continue;
                }
                const double ms = (NowNs() - g_lastSetChunkNs.load()) / 1e6;
                const double waited = WaitedMs(0) - g_lastSetChunkWaitUs.load() / 1e3;
                if (!g_loggedText.empty() && line.find(g_loggedText) != std::string::npos)
                    g_logged = true;
                const std::lock_guard<std::mutex> hold(g_print);
                std::printf("LOG_WAIT_MS %.0f\nLOG_MS %.0f %s\n", waited, ms, line.c_str());
                std::fflush(stdout);
                line.clear();
            }
        }
    }

    int m_read = -1;
    int m_stderr = -1;
    std::thread m_thread;
};

int CountHostXError(Display*, XErrorEvent*)
{
    ++g_hostXErrors;
    return 0;
}

intptr_t HostCallback(KxVstEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    switch (opcode)
    {
    case kKxVstHostVersion: return kKxVstVersion;
    case kKxVstHostGetTime: return reinterpret_cast<intptr_t>(&g_host.time);
    case kKxVstHostGetCurrentProcessLevel: return g_offline ? kKxVstProcessLevelOffline : 0;
    case kKxVstHostProcessEvents:
    {
        const std::lock_guard<std::mutex> hold(g_print);
        const auto* events = static_cast<const KxVstEvents*>(ptr);
        for (int32_t i = 0; events && i < events->numEvents; ++i)
        {
            const KxVstEvent* e = KxVstEventAt(events, i);
            if (!e || e->type != kKxVstMidiType)
                continue;
            const auto* m = reinterpret_cast<const KxVstMidiEvent*>(e);
            const auto status = static_cast<uint8_t>(m->midiData[0]);
            const auto data1 = static_cast<uint8_t>(m->midiData[1]);
            const long long at = static_cast<long long>(g_host.frame + m->deltaFrames);
            const double seconds = g_host.seconds + m->deltaFrames / g_host.time.sampleRate;
            if ((status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && m->midiData[2] == 0))
            {
                std::printf("NOTE_OFF %lld %d %d\n", at, data1, status & 0x0F);
                if (g_host.trace)
                    std::printf("OFF %.6f %d %d\n", seconds, data1, status & 0x0F);
            }
            else if ((status & 0xF0) == 0xB0 && (data1 == 123 || data1 == 120))
            {
                std::printf("NOTES_OFF %lld %d\n", at, status & 0x0F);
                if (g_host.trace)
                    std::printf("ALLOFF %.6f %d\n", seconds, status & 0x0F);
            }
            if ((status & 0xF0) == 0x90 && m->midiData[2] > 0)
            {
                std::printf("NOTE_ON %lld %d\n", at, data1);
                const double ppq =
                    g_host.ppq + (g_host.rolling ? m->deltaFrames / g_host.time.sampleRate * g_host.bpm / 60.0 : 0.0);
                std::printf("NOTE_AT %.9f %.6f %d\n", ppq, g_host.bpm, m->midiData[1]);
                if (g_host.trace)
                    std::printf("ON %.6f %.9f %.6f %d %d\n", seconds, ppq, g_host.bpm, data1, status & 0x0F);
                if (g_host.realtime)
                {
                    std::printf("NOTE_MS %.0f %d %d\n", MsSinceApplied(), m->midiData[1], g_host.instance);
                    PrintHeardWait();
                }
            }
        }
        return 1;
    }
    default: return 0;
    }
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define GEMVANE_HOST_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define GEMVANE_HOST_SANITIZER_HEAP 1
#endif

// The bytes the C heap holds (0 when unknown). The sanitizers replace the
// allocator: glibc's count then walks arenas nobody set up, and faults when
// threads read it at once.
long long HeapInUseBytes()
{
#ifdef GEMVANE_HOST_SANITIZER_HEAP
    return 0;
#else
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long long>(heap.uordblks + heap.hblkhd);
#endif
}

// The process's peak resident memory in bytes (0 when unknown).
long long PeakResidentBytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb * 1024;
}

std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The plug-in's state layout: magic, text length, the text, two bytes.
std::vector<uint8_t> StateBlock(const std::vector<std::string>& paths, size_t play)
{
    std::string text = "<gemvanePluginSettings pluginVersion=\"1\">";
    for (size_t i = 0; i < paths.size(); ++i)
        text += "<file path=\"" + Escape(paths[i]) + "\" play=\"" + (i == play ? "1" : "0") + "\"/>";
    text += "</gemvanePluginSettings>";
    std::vector<uint8_t> block(8 + text.size() + 2, 0);
    const uint32_t magic = 0x21324356, length = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
    {
        block[static_cast<size_t>(i)] = static_cast<uint8_t>(magic >> (8 * i));
        block[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(length >> (8 * i));
    }
    std::memcpy(block.data() + 8, text.data(), text.size());
    return block;
}

struct Session
{
    double rate = 44100.0;
    int block = 512;
    double bpm = 120.0;
    double seconds = 4.0;
    int apply = 1;
    bool editor = false;
    bool stateFirst = false;
    bool realtime = false;
    double untilHeard = 0.0, afterHeard = 0.0;
    std::string untilLogged;
    size_t play = 0;
    std::string parentGone;   // with a display: "edit-close", "close" or "edit-open"
    std::string editorUntil;  // with a display: the editor stays open until this file exists
    std::vector<std::string> paths;
    // A second state applied while the transport runs (at a negative time: none).
    double applyAt = -1.0;
    std::vector<std::string> thenPaths;
    size_t thenPlay = 0;
    // How the host reports its time (see the header).
    std::string position = "moving";
    double startPpq = 0.0;
    struct TempoChange
    {
        double seconds, bpm, ramp;
    };
    std::vector<TempoChange> tempos;
    struct Locate
    {
        double seconds, ppq;
    };
    std::vector<Locate> locates;
    double loopStart = 0.0, loopEnd = 0.0;  // a loop when loopEnd > loopStart
    bool tempoFlag = true, signatureFlag = true, barsFlag = false;
    std::string audioOut;
    int32_t signatureNumerator = 4, signatureDenominator = 4;
    // Stops and starts every stopMin to stopMax calls (none when stopMax is 0).
    int stopMin = 0, stopMax = 0;
    unsigned stopSeed = 0;
    struct Suspend
    {
        double seconds, rate;
        int block;
    };
    std::vector<Suspend> suspends;
    bool varyBlocks = false;
    unsigned blockSeed = 0;
    // How the reported position wobbles (see the header).
    double jitterBlocks = 0.0;
    unsigned jitterSeed = 1;
    double roundTo = 0.0;
    double lagBlocks = 0.0;
    double drift = 0.0;
    double reportedTempoFrom = -1.0, reportedTempo = 0.0;  // from then on the tempo it reports (below 0: none)
    double tail = 0.0;
    bool trace = false;
};

// The host's transport: where it truly is (a segment of steady tempo from a
// time and beat, standing while stopped), and what it reports of that in each
// call. Times are the host's seconds, so that a new rate keeps its place.
class Transport
{
public:
    explicit Transport(const Session& session) : m_session(session), m_bpm(session.bpm), m_segmentPpq(session.startPpq)
    {
        const std::string& kind = session.position;
        if (kind.compare(0, 6, "every:") == 0)
            m_every = std::max(1, std::atoi(kind.c_str() + 6));
        if (kind.compare(0, 9, "estimate:") == 0)
        {
            m_every = std::max(1, std::atoi(kind.c_str() + 9));
            m_estimates = true;
        }
    }

    // The tempo at `seconds` from the schedule (the last change begun, ramped).
    double TempoAt(double seconds) const
    {
        double bpm = m_session.bpm;
        for (const Session::TempoChange& change : m_session.tempos)
        {
            if (seconds < change.seconds)
                break;
            if (change.ramp > 0.0 && seconds < change.seconds + change.ramp)
                return bpm + (change.bpm - bpm) * (seconds - change.seconds) / change.ramp;
            bpm = change.bpm;
        }
        return bpm;
    }
    double PpqAt(double seconds) const
    {
        return m_rolling ? m_segmentPpq + (seconds - m_segmentSeconds) * Pace() / 60.0 : m_segmentPpq;
    }
    bool IsRolling() const { return m_rolling; }
    // The tempo its transport truly moves at (its clock's drift from the sample count on its tempo).
    double Pace() const { return m_bpm * (1.0 + m_session.drift); }
    // Stopped, it stands where it is; started again, it goes on from there.
    void SetRolling(double seconds, bool rolling)
    {
        if (rolling == m_rolling)
            return;
        Restart(seconds, PpqAt(seconds), m_bpm);
        m_rolling = rolling;
        if (g_host.trace)
        {
            const std::lock_guard<std::mutex> hold(g_print);
            std::printf("ROLL %.6f %d %.9f\n", seconds, rolling ? 1 : 0, m_segmentPpq);
        }
    }
    // A call of `frames` frames at `rate` starts at `frame`, `seconds` on the
    // host's clock: at most that many frames to process now (a loop's end
    // splits it). Fills the time record.
    int Begin(int64_t frame, double seconds, int frames, double rate, KxVstTimeInfo* time)
    {
        const double bpm = TempoAt(seconds);
        if (bpm != m_bpm)
            Restart(seconds, PpqAt(seconds), bpm);
        while (m_nextLocate < m_session.locates.size() && seconds >= m_session.locates[m_nextLocate].seconds)
            Jump(frame, seconds, m_session.locates[m_nextLocate++].ppq);
        const bool looping = m_session.loopEnd > m_session.loopStart && m_rolling;
        if (looping && PpqAt(seconds) >= m_session.loopEnd - 1e-9)
            Jump(frame, seconds, m_session.loopStart + (PpqAt(seconds) - m_session.loopEnd));
        const double ppq = PpqAt(seconds);
        if (looping && ppq < m_session.loopEnd)
        {
            // The frames up to the loop's end only (at least one).
            const double perFrame = Pace() / 60.0 / rate;
            const auto until = static_cast<int>(std::ceil((m_session.loopEnd - ppq) / perFrame - 1e-9));
            frames = std::max(1, std::min(frames, until));
        }
        g_host.ppq = ppq;
        g_host.bpm = Pace();
        g_host.rolling = m_rolling;
        time->samplePos = static_cast<double>(frame);
        time->sampleRate = rate;
        time->tempo = m_session.reportedTempoFrom >= 0.0 && seconds >= m_session.reportedTempoFrom
                          ? m_session.reportedTempo
                          : m_bpm;
        time->timeSigNumerator = m_session.signatureNumerator;
        time->timeSigDenominator = m_session.signatureDenominator;
        time->flags = m_rolling ? kKxVstTransportPlaying : 0;
        if (m_session.tempoFlag)
            time->flags |= kKxVstTempoValid;
        if (m_session.signatureFlag)
            time->flags |= kKxVstTimeSigValid;
        const std::string& kind = m_session.position;
        double reported = ppq;
        if (kind == "stays")
            reported = m_session.startPpq;
        else if (kind == "huge")
            reported = 1e18 + ppq;
        else if (kind == "nan")
            reported = std::nan("");
        else if (kind == "inf")
            reported = HUGE_VAL;
        else if (m_every > 0)
        {
            if (m_calls % m_every == 0)
            {
                m_refreshed = ppq;
                m_refreshedAt = seconds;
            }
            reported = m_estimates ? m_refreshed + (seconds - m_refreshedAt) * Pace() / 60.0 : m_refreshed;
        }
        else if (kind == "moving")
        {
            const double blockBeats = frames / rate * m_bpm / 60.0;
            if (m_session.jitterBlocks > 0.0)
            {
                m_jitterDraws = m_jitterDraws * 1103515245u + 12345u;
                const double unit = ((m_jitterDraws >> 8) & 0xFFFF) / 65535.0 * 2.0 - 1.0;
                reported += unit * m_session.jitterBlocks * blockBeats;
            }
            reported -= m_session.lagBlocks * blockBeats;
            if (m_session.roundTo > 0.0)
                reported = std::floor(reported * m_session.roundTo + 1e-9) / m_session.roundTo;
        }
        ++m_calls;
        time->ppqPos = reported;
        if (kind != "none")
            time->flags |= kKxVstPpqPosValid;
        if (m_session.barsFlag)
        {
            const double bar = 4.0 * m_session.signatureNumerator / std::max(1, m_session.signatureDenominator);
            time->barStartPos = std::floor(reported / bar) * bar;
            time->flags |= kKxVstBarsValid;
        }
        return frames;
    }

private:
    void Restart(double seconds, double ppq, double bpm)
    {
        m_segmentSeconds = seconds;
        m_segmentPpq = ppq;
        m_bpm = bpm;
    }
    void Jump(int64_t frame, double seconds, double ppq)
    {
        Restart(seconds, ppq, m_bpm);
        const std::lock_guard<std::mutex> hold(g_print);
        std::printf("JUMP %lld %.6f\n", static_cast<long long>(frame), ppq);
        if (g_host.trace)
            std::printf("LOC %.6f %.9f\n", seconds, ppq);
    }

    const Session& m_session;
    double m_bpm;
    double m_segmentSeconds = 0.0;
    double m_segmentPpq;
    bool m_rolling = true;
    size_t m_nextLocate = 0;
    int m_every = 0;
    unsigned m_jitterDraws = m_session.jitterSeed;
    int64_t m_calls = 0;
    double m_refreshed = 0.0;
    double m_refreshedAt = 0.0;
    bool m_estimates = false;
};

// One instance's session: open, apply the state, render, close.
int RunInstance(KxVstEffect* (*entry)(KxVstHostCallback), const Session& session, int instance = 0)
{
    g_host.instance = instance;
    g_host.heard = false;
    const long self = OwnThreadId();
    struct Registered
    {
        explicit Registered(long id) : id(id)
        {
            const std::lock_guard<std::mutex> hold(g_instanceThreadsMutex);
            g_instanceThreads.insert(id);
        }
        ~Registered()
        {
            const std::lock_guard<std::mutex> hold(g_instanceThreadsMutex);
            g_instanceThreads.erase(id);
        }
        long id;
    } registered(self);
    KxVstEffect* effect = entry ? entry(HostCallback) : nullptr;
    if (!effect || effect->magic != kKxVstMagic)
    {
        std::printf("FAIL no effect\n");
        return 1;
    }
    auto call = [effect](int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    };
    const double rate = session.rate;
    const int block = session.block;
    call(kKxVstOpen);
    std::vector<uint8_t> state = StateBlock(session.paths, session.play);
    g_host.realtime = session.realtime;
    g_host.applied = std::chrono::steady_clock::now();
    auto applyState = [&] {
        const long long before = HeapInUseBytes();
        double longest = 0.0, longestWait = 0.0;
        for (int i = 0; i < session.apply; ++i)
        {
            const auto t0 = std::chrono::steady_clock::now();
            const double waited = WaitedMs(self);
            g_lastSetChunkNs = NowNs();
            g_lastSetChunkWaitUs = static_cast<int64_t>(WaitedMs(0) * 1e3);
            const long answer = static_cast<long>(call(kKxVstSetChunk, 0, static_cast<intptr_t>(state.size()), state.data()));
            g_host.applied = std::chrono::steady_clock::now();
            g_host.appliedWaitMs = WaitedMs(self);
            const double ms = std::chrono::duration<double, std::milli>(g_host.applied - t0).count();
            if (ms > longest)
            {
                longest = ms;
                longestWait = g_host.appliedWaitMs - waited;
            }
            const std::lock_guard<std::mutex> hold(g_print);
            std::printf("CHUNK_SET %ld\n", answer);
        }
        const long long after = HeapInUseBytes();
        const std::lock_guard<std::mutex> hold(g_print);
        std::printf("CHUNK_MS %.1f\n", longest);
        std::printf("CHUNK_WAIT_MS %.1f\n", longestWait);
        std::printf("CHUNK_HEAP %lld\n", after - before);
        std::printf("CHUNK_PEAK %lld\n", PeakResidentBytes());
    };
    if (session.stateFirst)
        applyState();
    call(kKxVstSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    call(kKxVstSetBlockSize, 0, block);
    if (!session.stateFirst)
        applyState();
    void* data = nullptr;
    const intptr_t size = call(kKxVstGetChunk, 0, 0, &data);
    {
        const std::lock_guard<std::mutex> hold(g_print);
        std::printf("CHUNK_SAME %d\n", size == static_cast<intptr_t>(state.size()) && data &&
                                           std::memcmp(data, state.data(), state.size()) == 0);
        std::fflush(stdout);
    }

    Display* display = session.editor ? XOpenDisplay(nullptr) : nullptr;
    if (display)
    {
        // The host's own window as the editor's parent.
        const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, 400, 200, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        call(kKxVstEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent)));
        const std::string& until = session.editorUntil;
        if (!until.empty())
        {
            std::printf("EDITOR_OPEN %lu\n", static_cast<unsigned long>(parent));
            std::fflush(stdout);
        }
        const auto openedAt = std::chrono::steady_clock::now();
        for (int i = 0; i < 30 || (!until.empty() && access(until.c_str(), F_OK) != 0 &&
                                   std::chrono::steady_clock::now() - openedAt < std::chrono::minutes(2));
             ++i)
        {
            call(kKxVstEditIdle);
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
            }
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        const std::string& gone = session.parentGone;
        if (!gone.empty())
        {
            // The host's window goes first; the plug-in's editor went with it.
            const XErrorHandler before = XSetErrorHandler(&CountHostXError);
            XDestroyWindow(display, parent);
            XSync(display, False);
            std::printf("PARENT_GONE %s\n", gone.c_str());
            std::fflush(stdout);
            if (gone == "edit-open")
            {
                const Window second = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 40, 400, 200, 0, 0, 0);
                XMapWindow(display, second);
                XSync(display, False);
                call(kKxVstEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(second)));
                for (int i = 0; i < 10; ++i)
                    call(kKxVstEditIdle);
                call(kKxVstEditClose);
                XDestroyWindow(display, second);
                XSync(display, False);
            }
            else if (gone == "edit-close")
                call(kKxVstEditClose);
            // One request of the host's own on the gone window: its handler must see it.
            XWindowAttributes attributes;
            XGetWindowAttributes(display, parent, &attributes);
            XSync(display, False);
            std::printf("HOST_X_ERRORS %d\n", g_hostXErrors.load());
            std::fflush(stdout);
            XSetErrorHandler(before);
        }
        else
        {
            const auto t0 = std::chrono::steady_clock::now();
            const double waited = WaitedMs(self);
            call(kKxVstEditClose);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            std::printf("EDIT_CLOSE_MS %.1f\nEDIT_CLOSE_WAIT_MS %.1f\n", ms, WaitedMs(self) - waited);
            XDestroyWindow(display, parent);
            XSync(display, False);
        }
    }

    call(kKxVstMainsChanged, 0, 1);
    std::vector<float> channels[4];
    // Room for the largest block a suspend may ask for.
    for (auto& c : channels)
        c.assign(8192, 0.0f);
    float* ins[2] = {channels[0].data(), channels[1].data()};
    float* outs[2] = {channels[2].data(), channels[3].data()};
    g_host.time.sampleRate = rate;
    g_host.trace = session.trace;
    g_host.seconds = 0.0;
    g_host.rolling = true;
    Transport transport(session);
    FILE* audio = session.audioOut.empty() ? nullptr : std::fopen(session.audioOut.c_str(), "wb");
    std::vector<float> interleaved;
    const auto started = std::chrono::steady_clock::now();
    bool heard = false;
    // The second state, applied from the host's other thread while the render goes on.
    const std::vector<uint8_t> second =
        StateBlock(session.thenPaths.empty() ? session.paths : session.thenPaths, session.thenPlay);
    std::thread applier;
    bool appliedSecond = false;
    const int64_t applyFrame =
        session.applyAt >= 0.0 ? static_cast<int64_t>(session.applyAt * rate) : std::numeric_limits<int64_t>::max();
    auto applySecond = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        g_lastSetChunkNs = NowNs();
        const long answer = static_cast<long>(
            call(kKxVstSetChunk, 0, static_cast<intptr_t>(second.size()), const_cast<uint8_t*>(second.data())));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        const std::lock_guard<std::mutex> hold(g_print);
        std::printf("APPLIED %lld %ld %.1f\n", static_cast<long long>(g_renderedFrames.load()), answer, ms);
    };
    // The clock counts frames at the current rate from where that rate began.
    double nowRate = rate, rateSeconds = 0.0;
    int nowBlock = block;
    int64_t rateFrame = 0;
    auto framesUntil = [&](double seconds) { return static_cast<int64_t>((seconds - rateSeconds) * nowRate); };
    size_t nextSuspend = 0;
    unsigned stopDraws = session.stopSeed, blockDraws = session.blockSeed;
    auto draw = [](unsigned& state) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFFF;
    };
    int64_t calls = 0, nextToggle = -1;
    if (session.stopMax > 0)
        nextToggle = session.stopMin + static_cast<int64_t>(draw(stopDraws) % (session.stopMax - session.stopMin + 1));
    bool tailStopped = false;
    auto rollsOn = [&] {
        if (g_host.frame - rateFrame < framesUntil(session.seconds + session.tail))
            return true;
        const bool waiting = (!g_host.heard || g_host.seconds < g_host.heardSeconds + session.afterHeard) ||
                             (!session.untilLogged.empty() && !g_logged.load());
        return session.realtime && waiting && g_host.seconds < session.seconds + session.tail + session.untilHeard;
    };
    while (rollsOn())
    {
        if (session.realtime)
            std::this_thread::sleep_until(started + std::chrono::microseconds(static_cast<int64_t>(g_host.seconds * 1e6)));
        g_renderedFrames = g_host.frame;
        if (g_host.frame >= applyFrame && !appliedSecond)
        {
            appliedSecond = true;
            applier = std::thread(applySecond);
            // Faster than real time the host waits, as an offline render would.
            if (!session.realtime)
                applier.join();
        }
        while (nextSuspend < session.suspends.size() && g_host.seconds >= session.suspends[nextSuspend].seconds)
        {
            // Suspended (as a host does to change its rate or block size), then resumed.
            const Session::Suspend& s = session.suspends[nextSuspend++];
            call(kKxVstMainsChanged, 0, 0);
            if (s.rate > 0.0)
            {
                rateSeconds = g_host.seconds;
                rateFrame = g_host.frame;
                nowRate = s.rate;
                call(kKxVstSetSampleRate, 0, 0, nullptr, static_cast<float>(nowRate));
                g_host.time.sampleRate = nowRate;
            }
            if (s.block > 0)
            {
                nowBlock = s.block;
                call(kKxVstSetBlockSize, 0, nowBlock);
            }
            call(kKxVstMainsChanged, 0, 1);
            if (g_host.trace)
            {
                const std::lock_guard<std::mutex> hold(g_print);
                std::printf("SUSPEND %.6f\nRESUME %.6f %.0f %d\n", g_host.seconds, g_host.seconds, nowRate, nowBlock);
            }
        }
        if (calls == nextToggle)
        {
            transport.SetRolling(g_host.seconds, !transport.IsRolling());
            nextToggle += session.stopMin + static_cast<int64_t>(draw(stopDraws) % (session.stopMax - session.stopMin + 1));
        }
        if (!tailStopped && session.tail > 0.0 && g_host.frame - rateFrame >= framesUntil(session.seconds))
        {
            tailStopped = true;
            nextToggle = -1;
            transport.SetRolling(g_host.seconds, false);
        }
        ++calls;
        int want = session.varyBlocks ? 1 + static_cast<int>(draw(blockDraws) % static_cast<unsigned>(nowBlock)) : nowBlock;
        const int frames = transport.Begin(g_host.frame, g_host.seconds, want, nowRate, &g_host.time);
        effect->processReplacing(effect, ins, outs, frames);
        g_host.frame += frames;
        g_host.seconds = rateSeconds + static_cast<double>(g_host.frame - rateFrame) / nowRate;
        if (audio)
        {
            interleaved.resize(2 * static_cast<size_t>(frames));
            for (int i = 0; i < frames; ++i)
            {
                interleaved[2 * static_cast<size_t>(i)] = outs[0][i];
                interleaved[2 * static_cast<size_t>(i) + 1] = outs[1][i];
            }
            std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), audio);
        }
        if (session.realtime && !heard)
            for (int c = 0; c < 2 && !heard; ++c)
                for (int i = 0; i < frames && !heard; ++i)
                    if (outs[c][i] != 0.0f)
                    {
                        heard = true;
                        const std::lock_guard<std::mutex> hold(g_print);
                        std::printf("AUDIO_MS %.0f %d\n", MsSinceApplied(), g_host.instance);
                        PrintHeardWait();
                    }
    }
    if (applier.joinable())
        applier.join();
    if (audio)
        std::fclose(audio);
    call(kKxVstMainsChanged, 0, 0);
    {
        const std::lock_guard<std::mutex> hold(g_print);
        std::printf("DONE\n");
        std::fflush(stdout);
    }
    call(kKxVstClose);
    if (display)
        XCloseDisplay(display);
    return 0;
}

// One host session: load, run the instances, unload.
int LoadRunUnload(const char* path, const Session& session, int instances)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        std::printf("FAIL load %s\n", dlerror());
        return 1;
    }
    using Entry = KxVstEffect* (*)(KxVstHostCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    int result = 0;
    if (instances <= 1)
        result = RunInstance(entry, session);
    else
    {
        std::vector<std::thread> threads;
        std::vector<int> results(static_cast<size_t>(instances), 0);
        for (int i = 0; i < instances; ++i)
            threads.emplace_back([&, i] { results[static_cast<size_t>(i)] = RunInstance(entry, session, i); });
        for (auto& t : threads)
            t.join();
        for (int r : results)
            result = r != 0 ? r : result;
    }
    dlclose(library);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr,
                     "usage: %s LIB --rate R --block N --bpm B --seconds S [--apply K] [--editor] [--editor-until FILE] [--loads N] "
                     "[--instances N] [--state-first] [--parent-gone edit-close|close|edit-open] [--play K] [--realtime] [--offline] "
                     "[--until-heard S[:AFTER]] [--until-logged TEXT] "
                     "[--position KIND] [--start-ppq P] [--tempo S:B[:R]] [--no-tempo] [--no-signature] [--signature N/D] "
                     "[--bars] [--locate S:P] [--loop A:B] [--audio-out FILE] [--log-ms] "
                     "[--stop-start MIN:MAX:SEED] [--suspend S[:RATE[:BLOCK]]] [--vary-blocks SEED] [--tail S] [--trace] "
                     "[--reported-tempo S:B] [--ppq-jitter B:SEED] [--ppq-round N] [--ppq-lag B] [--ppq-drift R] "
                     "[--apply-at S [--then PATH]... [--then-play K]] PATH...\n",
                     argv[0]);
        return 2;
    }
    Session session;
    int loads = 1, instances = 1;
    bool logMs = false;
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--rate" && i + 1 < argc)
            session.rate = std::atof(argv[++i]);
        else if (a == "--block" && i + 1 < argc)
            session.block = std::atoi(argv[++i]);
        else if (a == "--bpm" && i + 1 < argc)
            session.bpm = std::atof(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            session.seconds = std::atof(argv[++i]);
        else if (a == "--apply" && i + 1 < argc)
            session.apply = std::atoi(argv[++i]);
        else if (a == "--editor")
            session.editor = true;
        else if (a == "--editor-until" && i + 1 < argc)
        {
            session.editor = true;
            session.editorUntil = argv[++i];
        }
        else if (a == "--state-first")
            session.stateFirst = true;
        else if (a == "--offline")
            g_offline = true;
        else if (a == "--realtime")
            session.realtime = true;
        else if (a == "--until-heard" && i + 1 < argc)
        {
            const std::string value = argv[++i];
            session.untilHeard = std::atof(value.c_str());
            if (value.find(':') != std::string::npos)
                session.afterHeard = std::atof(value.c_str() + value.find(':') + 1);
        }
        else if (a == "--until-logged" && i + 1 < argc)
            g_loggedText = session.untilLogged = argv[++i];
        else if (a == "--log-ms")
            logMs = true;
        else if (a == "--play" && i + 1 < argc)
            session.play = static_cast<size_t>(std::atoi(argv[++i]));
        else if (a == "--parent-gone" && i + 1 < argc)
        {
            session.editor = true;
            session.parentGone = argv[++i];
        }
        else if (a == "--loads" && i + 1 < argc)
            loads = std::atoi(argv[++i]);
        else if (a == "--instances" && i + 1 < argc)
            instances = std::atoi(argv[++i]);
        else if (a == "--position" && i + 1 < argc)
            session.position = argv[++i];
        else if (a == "--start-ppq" && i + 1 < argc)
            session.startPpq = std::atof(argv[++i]);
        else if (a == "--tempo" && i + 1 < argc)
        {
            Session::TempoChange change{0.0, 120.0, 0.0};
            if (std::sscanf(argv[++i], "%lf:%lf:%lf", &change.seconds, &change.bpm, &change.ramp) < 2)
                return 2;
            session.tempos.push_back(change);
        }
        else if (a == "--locate" && i + 1 < argc)
        {
            Session::Locate locate{0.0, 0.0};
            if (std::sscanf(argv[++i], "%lf:%lf", &locate.seconds, &locate.ppq) != 2)
                return 2;
            session.locates.push_back(locate);
        }
        else if (a == "--loop" && i + 1 < argc)
        {
            if (std::sscanf(argv[++i], "%lf:%lf", &session.loopStart, &session.loopEnd) != 2)
                return 2;
        }
        else if (a == "--signature" && i + 1 < argc)
        {
            if (std::sscanf(argv[++i], "%d/%d", &session.signatureNumerator, &session.signatureDenominator) != 2)
                return 2;
        }
        else if (a == "--stop-start" && i + 1 < argc)
        {
            if (std::sscanf(argv[++i], "%d:%d:%u", &session.stopMin, &session.stopMax, &session.stopSeed) != 3 ||
                session.stopMin < 1 || session.stopMax < session.stopMin)
                return 2;
        }
        else if (a == "--suspend" && i + 1 < argc)
        {
            Session::Suspend suspend{0.0, 0.0, 0};
            if (std::sscanf(argv[++i], "%lf:%lf:%d", &suspend.seconds, &suspend.rate, &suspend.block) < 1 ||
                (suspend.rate != 0.0 && suspend.rate < 8000.0) || suspend.block < 0 || suspend.block > 8192)
                return 2;
            session.suspends.push_back(suspend);
        }
        else if (a == "--vary-blocks" && i + 1 < argc)
        {
            session.varyBlocks = true;
            session.blockSeed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        }
        else if (a == "--ppq-jitter" && i + 1 < argc)
        {
            if (std::sscanf(argv[++i], "%lf:%u", &session.jitterBlocks, &session.jitterSeed) < 1)
                return 2;
        }
        else if (a == "--reported-tempo" && i + 1 < argc)
        {
            if (std::sscanf(argv[++i], "%lf:%lf", &session.reportedTempoFrom, &session.reportedTempo) != 2)
                return 2;
        }
        else if (a == "--ppq-round" && i + 1 < argc)
            session.roundTo = std::atof(argv[++i]);
        else if (a == "--ppq-lag" && i + 1 < argc)
            session.lagBlocks = std::atof(argv[++i]);
        else if (a == "--ppq-drift" && i + 1 < argc)
            session.drift = std::atof(argv[++i]);
        else if (a == "--tail" && i + 1 < argc)
            session.tail = std::atof(argv[++i]);
        else if (a == "--trace")
            session.trace = true;
        else if (a == "--no-tempo")
            session.tempoFlag = false;
        else if (a == "--no-signature")
            session.signatureFlag = false;
        else if (a == "--bars")
            session.barsFlag = true;
        else if (a == "--audio-out" && i + 1 < argc)
            session.audioOut = argv[++i];
        else if (a == "--apply-at" && i + 1 < argc)
            session.applyAt = std::atof(argv[++i]);
        else if (a == "--then" && i + 1 < argc)
            session.thenPaths.push_back(argv[++i]);
        else if (a == "--then-play" && i + 1 < argc)
            session.thenPlay = static_cast<size_t>(std::atoi(argv[++i]));
        else
            session.paths.push_back(a);
    }
    if (session.block < 1 || session.block > 8192 || session.rate < 8000.0 || loads < 1 || instances < 1 ||
        instances > 16 || (session.applyAt >= 0.0 && instances > 1))
        return 2;
    TimedLog log;
    if (logMs)
        log.Start();
    for (int n = 1; n <= loads; ++n)
    {
        const int result = LoadRunUnload(argv[1], session, instances);
        if (result != 0)
        {
            log.Stop();
            return result;
        }
        if (loads > 1)
        {
            void* still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
            if (still)
                dlclose(still);
            std::printf("UNLOADED %d %d %lld\n", n, still ? 0 : 1, HeapInUseBytes());
            std::fflush(stdout);
        }
    }
    log.Stop();
    return 0;
}
