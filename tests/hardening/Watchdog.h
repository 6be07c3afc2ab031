#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Ends the test process when what it guards is still running after its time: a step that
// hangs then fails its test run instead of holding up the whole suite.
class Watchdog
{
public:
    Watchdog(const QString &what, std::chrono::seconds limit)
        : m_what(what.toLocal8Bit()), m_thread([this, limit] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_done.wait_for(lock, limit, [this] { return m_finished; }))
                  return;
              std::fprintf(stderr, "FAIL: %s did not return within %lld s\n", m_what.constData(),
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              std::abort();
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    QByteArray m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};
