// Linked into every test program (cmake/Gemvane.cmake): with
// GEMVANE_CASE_SECONDS set (CTest sets it where it runs several suites in one
// process), a case that runs longer than that is named and the program ends
// with a failure, so a case that hangs (a lost wake-up, a thread joined that
// never ends, a read that waits for ever) costs its own bound, not that of
// its whole group, and says which case it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace gemvane_case_time_limit
{

class CaseTimeLimit : public testing::EmptyTestEventListener
{
public:
    explicit CaseTimeLimit(double seconds) : m_limit(std::chrono::duration<double>(seconds)) {}

    void OnTestProgramStart(const testing::UnitTest&) override
    {
        m_watch = std::thread([this] { Watch(); });
    }
    void OnTestProgramEnd(const testing::UnitTest&) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
        if (m_watch.joinable()) m_watch.join();
    }
    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_case = std::string(info.test_suite_name()) + "." + info.name();
        m_deadline = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(m_limit);
        m_running = true;
        m_changed.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_changed.notify_all();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_ending)
        {
            if (!m_running)
            {
                m_changed.wait(lock);
                continue;
            }
            if (m_changed.wait_until(lock, m_deadline) != std::cv_status::timeout || !m_running) continue;
            if (std::chrono::steady_clock::now() < m_deadline) continue;
            std::fprintf(stderr, "\n[  TIMEOUT ] %s ran past its bound of %.0f s: the program ends here\n",
                         m_case.c_str(), m_limit.count());
            std::fflush(stderr);
            std::fflush(stdout);
            // No exit handler runs (the hung case's threads still do): what
            // must go with the program watches for its end itself (the GUI
            // tests' private Xvfb, tests/toolkit/juce/XvfbDisplay.h).
            _exit(124);
        }
    }

    const std::chrono::duration<double> m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_watch;
    std::string m_case;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_running = false;
    bool m_ending = false;
};

// Appended before main runs; gtest owns it from then on.
[[maybe_unused]] const bool g_installed = [] {
    const char* text = std::getenv("GEMVANE_CASE_SECONDS");
    const double seconds = text ? std::atof(text) : 0.0;
    if (seconds > 0) testing::UnitTest::GetInstance()->listeners().Append(new CaseTimeLimit(seconds));
    return seconds > 0;
}();

}  // namespace gemvane_case_time_limit
