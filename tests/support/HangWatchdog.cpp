/*
 * A watcher thread waits for the destructor's flag. If the time runs out first, it prints a
 * failure line and ends the process at once with _Exit, which runs no destructors.
 */
#include "HangWatchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

HangWatchdog::HangWatchdog(const char *what, int seconds)
    : m_what(what)
{
    m_thread = std::thread([this, seconds] {
        std::unique_lock lock(m_mutex);
        if (m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; }))
            return;
        std::fprintf(stderr, "FAIL!  : %s did not end within %d s\n", m_what.c_str(), seconds);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    });
}

HangWatchdog::~HangWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
}
