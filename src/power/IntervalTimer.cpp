#include "power/IntervalTimer.h"

IntervalTimer::IntervalTimer(int intervalMs, bool enabled, QObject *parent, Mode mode,
                             TimerClock &clock)
    : QObject(parent), m_clock(&clock), m_alarm(clock.alarm([this] { ring(); })),
      m_interval(intervalMs), m_enabled(enabled), m_mode(mode)
{
    apply();
}

IntervalTimer::~IntervalTimer() = default;

void IntervalTimer::setInterval(int intervalMs)
{
    if (intervalMs == m_interval)
        return;
    m_interval = intervalMs;
    apply();
    emit intervalChanged(m_interval);
}

void IntervalTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    apply();
}

void IntervalTimer::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    apply();
}

void IntervalTimer::useClock(TimerClock &clock)
{
    m_alarm = clock.alarm([this] { ring(); });
    m_clock = &clock;
    apply();
}

void IntervalTimer::markChanged()
{
    m_marked = true;
    if (m_mode == Skipping && isActive() && !m_alarm->isActive())
        armSkipping();
}

void IntervalTimer::apply()
{
    m_alarm->stop();
    if (!isActive())
        return;
    m_started = m_clock->now();
    m_served = 0;
    if (m_mode == Periodic)
        m_alarm->start(m_interval, true);
    else if (m_marked)
        armSkipping();
}

void IntervalTimer::armSkipping()
{
    // The first boundary not yet served and still to come. One falling at this very moment
    // counts as past: a periodic tick there would have come before what marked the change.
    const qint64 elapsed = m_clock->now() - m_started;
    const qint64 boundary = std::max(m_served + 1, elapsed / m_interval + 1);
    m_armedFor = boundary;
    const qint64 due = m_started + boundary * m_interval;
    m_alarm->start(int(std::max<qint64>(0, due - m_clock->now())), false);
}

void IntervalTimer::ring()
{
    if (m_mode == Skipping) {
        // The boundary this wake-up was set for; the system may have moved it a little
        // either way, and a late one stands for the boundaries it has passed as well.
        const qint64 elapsed = m_clock->now() - m_started;
        m_served = std::max(m_armedFor, elapsed / m_interval);
        // Cleared before the handler: what changes while it runs asks for the next tick.
        m_marked = false;
    }
    emit timeout();
}
