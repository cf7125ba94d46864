#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the whole test process with a failure when its scope is still running after a generous bound, so that an
// operation that never ends fails the test instead of stalling the run (and eating memory until then).
class HangWatchdog
{
public:
    HangWatchdog(const char *what, int seconds = 30);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

private:
    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
