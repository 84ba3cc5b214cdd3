// Replays every file of a corpus folder through one fuzz harness, so the
// damaged inputs found by fuzzing stay covered by ordinary test runs. Each
// input has the fuzz script's time limit (2 s, GEMVANE_FUZZ_INPUT_SECONDS to
// change it), counted in processor time so a busy machine does not trip it:
// a slow input fails the run like a crash. The empty input runs first and
// alone carries a harness's one-time set-up (a synthesizer, a dialog kit), so
// it has a limit of its own and the inputs' times are their own costs.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#define GEMVANE_HARNESS(name) extern "C" int GemvaneReplay_##name(const uint8_t* data, size_t size);
#include "ReplayHarnesses.inc"
#undef GEMVANE_HARNESS

namespace {

using Harness = int (*)(const uint8_t*, size_t);

struct Entry {
    const char* name;
    Harness run;
};

#define GEMVANE_HARNESS(name) {#name, GemvaneReplay_##name},
const Entry kHarnesses[] = {
#include "ReplayHarnesses.inc"
};
#undef GEMVANE_HARNESS

char g_current[1024] = "(empty input)";
unsigned g_limit = 2;
constexpr unsigned kSetUpLimitSeconds = 20;

void OnTimeLimit(int)
{
    // Only async-signal-safe calls here.
    const char head[] = "input took longer than the per-input time limit: ";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, g_current, std::strlen(g_current));
    (void)!write(2, "\n", 1);
    _exit(1);
}

// With GEMVANE_FUZZ_TIMES set, the slowest input's processor time is printed with its
// share of the limit, so the margin the corpus keeps can be measured.
bool g_times = false;
double g_slowest = 0;
std::string g_slowestName = "(none)";

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Run(Harness harness, const char* name, const uint8_t* data, size_t size, unsigned seconds = g_limit)
{
    std::snprintf(g_current, sizeof g_current, "%s", name);
    itimerval limit{};
    limit.it_value.tv_sec = seconds;
    const double start = ProcessorSeconds();
    setitimer(ITIMER_PROF, &limit, nullptr);
    harness(data, size);
    const itimerval off{};
    setitimer(ITIMER_PROF, &off, nullptr);
    const double taken = ProcessorSeconds() - start;
    if (seconds == g_limit && taken > g_slowest) {
        g_slowest = taken;
        g_slowestName = name;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Harness harness = nullptr;
    if (argc == 3) {
        for (const Entry& e : kHarnesses) {
            if (std::strcmp(e.name, argv[1]) == 0)
                harness = e.run;
        }
    }
    if (!harness) {
        std::fprintf(stderr, "usage: %s harness corpus-folder\nharnesses:", argv[0]);
        for (const Entry& e : kHarnesses)
            std::fprintf(stderr, " %s", e.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    g_times = std::getenv("GEMVANE_FUZZ_TIMES") != nullptr;
    if (const char* seconds = std::getenv("GEMVANE_FUZZ_INPUT_SECONDS"))
        if (std::atoi(seconds) > 0)
            g_limit = static_cast<unsigned>(std::atoi(seconds));
    std::signal(SIGPROF, OnTimeLimit);
    namespace fs = std::filesystem;
    // The empty input is always part of the corpus; first, it also sets up.
    static const uint8_t kEmpty = 0;
    const double setUpStart = ProcessorSeconds();
    Run(harness, "(empty input, with the harness's set-up)", &kEmpty, 0, kSetUpLimitSeconds);
    const double setUp = ProcessorSeconds() - setUpStart;
    size_t count = 0;
    std::error_code ec;
    if (fs::is_directory(argv[2], ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(argv[2])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Like libFuzzer, never hand a harness a null pointer, even for no bytes.
            static const uint8_t kNothing = 0;
            Run(harness, entry.path().c_str(), bytes.empty() ? &kNothing : bytes.data(), bytes.size());
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count + 1);
    if (g_times)
        std::printf("set-up %.3f s; slowest input: %.3f s of processor time (%.0f %% of the %u s limit): %s\n",
                    setUp, g_slowest, 100.0 * g_slowest / g_limit, g_limit, g_slowestName.c_str());
    return 0;
}
