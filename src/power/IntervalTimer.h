#pragma once

#include "platform/session/TimerClock.h"

#include <QObject>

#include <memory>

// A timer with the semantics the widget's timers need: enabled or not, and an interval in
// milliseconds where 0 means no ticks at all (a plain QTimer at 0 would fire at every turn
// of the event loop). Ticks fall on the boundaries of the interval counted from the moment
// the timer was last started (enabled, or given a new interval).
//
// A skipping timer ticks only at the boundaries that follow a markChanged(): while nothing
// is marked it is not armed at all, so it wakes nobody. Its ticks fall at the same moments
// as a periodic timer's would; the ticks it leaves out are the ones whose handler would have
// found nothing new to do.
class IntervalTimer : public QObject
{
    Q_OBJECT
public:
    enum Mode { Periodic, Skipping };

    explicit IntervalTimer(int intervalMs, bool enabled, QObject *parent = nullptr,
                           Mode mode = Periodic, TimerClock &clock = TimerClock::system());
    ~IntervalTimer() override;

    int interval() const { return m_interval; }
    bool isEnabled() const { return m_enabled; }
    // Ticking: enabled with a non-zero interval (a skipping timer counts as ticking even
    // while nothing is marked).
    bool isActive() const { return m_enabled && m_interval > 0; }
    // A wake-up is set.
    bool isArmed() const { return m_alarm->isActive(); }
    Mode mode() const { return m_mode; }
    bool isMarked() const { return m_marked; }

    void setInterval(int intervalMs);
    void setEnabled(bool enabled);
    void setMode(Mode mode);
    // Takes the time and the wake-ups from clock from now on, and starts again on it.
    void useClock(TimerClock &clock);

    // Something a tick reads has changed: a skipping timer ticks at the next boundary. The
    // mark is kept while the timer is not ticking.
    void markChanged();

signals:
    void timeout();
    // A new interval was set (0: no ticks).
    void intervalChanged(int intervalMs);

private:
    void apply();
    void armSkipping();
    void ring();

    TimerClock *m_clock;
    std::unique_ptr<TimerClock::Alarm> m_alarm;
    int m_interval;
    bool m_enabled;
    Mode m_mode;
    bool m_marked = true;
    // When the timer was last started, and how many boundaries since then have been served
    // (a tick ran there, or the handler ran at it).
    qint64 m_started = 0;
    qint64 m_served = 0;
    qint64 m_armedFor = 0;
};
