#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// A timer on the GUI thread that ticks every few milliseconds: that it ticks shows the thread
// gets back to its event loop (the GUI answers); the longest gap between two ticks is the
// longest time it did not. The tests print that gap; bench/run reads it and holds it against
// its limit, so that a slow machine fails no test.
class GuiStallProbe
{
public:
    GuiStallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
            ++m_ticks;
        });
    }
    void start()
    {
        m_longest = 0;
        m_ticks = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 longestGapMs() const { return m_longest; }
    // Ticks since start(): none means the GUI thread never came back to its event loop.
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
