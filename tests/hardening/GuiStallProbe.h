#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// A timer on the GUI thread that ticks every few milliseconds and keeps the longest gap
// between two ticks: the longest time the thread did not get back to its event loop.
class GuiStallProbe
{
public:
    GuiStallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return m_longest; }

    // The limit a stall may reach; the sanitizer build runs several times slower and sets
    // its own through TOVARIN_STALL_LIMIT_MS.
    static qint64 limitMs()
    {
        bool ok = false;
        const int limit = qEnvironmentVariableIntValue("TOVARIN_STALL_LIMIT_MS", &ok);
        return ok && limit > 0 ? limit : 100;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};
