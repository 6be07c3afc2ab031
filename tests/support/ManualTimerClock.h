#pragma once

#include "platform/session/TimerClock.h"

#include <QList>

// A clock that stands still until the test moves it. Moving it rings every alarm that falls
// due on the way, at its own moment and in order (alarms due together in the order they
// were set), as the event loop would.
class ManualTimerClock : public TimerClock
{
public:
    ManualTimerClock() = default;
    ~ManualTimerClock() override;

    qint64 now() const override { return m_now; }
    std::unique_ptr<Alarm> alarm(std::function<void()> ring) override;

    // Moves the clock to time, ringing what falls due up to it (included).
    void advanceTo(qint64 time);
    void advanceBy(qint64 ms) { advanceTo(m_now + ms); }
    // Alarms set at this moment.
    int armedAlarms() const;
    // How many times an alarm has rung: the wake-ups a real timer would have caused.
    int rings() const { return m_rings; }
    // Called after each alarm has rung and its handler returned.
    std::function<void()> afterRing;

private:
    class ManualAlarm;
    friend class ManualAlarm;

    qint64 m_now = 1000000;
    qint64 m_order = 0;
    int m_rings = 0;
    QList<ManualAlarm *> m_alarms;
};
