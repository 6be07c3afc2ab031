/*
 * Simulates timers on a clock that moves only when told to. alarm() hands out alarms that enter
 * themselves in the clock's list, and advanceTo() repeatedly picks the earliest one due, sets the
 * time to its moment and fires it. Alarms keep a reference to the clock, so it must outlive them.
 */
#include "support/ManualTimerClock.h"

class ManualTimerClock::ManualAlarm : public TimerClock::Alarm
{
public:
    ManualAlarm(ManualTimerClock &clock, std::function<void()> ring)
        : m_clock(clock), m_ring(std::move(ring))
    {
        m_clock.m_alarms.append(this);
    }
    ~ManualAlarm() override { m_clock.m_alarms.removeOne(this); }

    void start(int intervalMs, bool repeat) override
    {
        m_interval = intervalMs;
        m_repeat = repeat;
        m_due = m_clock.m_now + intervalMs;
        // A restarted alarm goes behind others due at the same moment.
        m_order = ++m_clock.m_order;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    void fire()
    {
        // The state is updated before the handler runs, so a stop() or start() made by the handler
        // stands.
        if (m_repeat) {
            // Counts from the previous due time, so repeats do not drift.
            m_due += m_interval;
            m_order = ++m_clock.m_order;
        } else {
            m_active = false;
        }
        m_ring();
    }

    ManualTimerClock &m_clock;
    std::function<void()> m_ring;
    int m_interval = 0;
    bool m_repeat = false;
    bool m_active = false;
    qint64 m_due = 0;
    qint64 m_order = 0;
};

ManualTimerClock::~ManualTimerClock() = default;

std::unique_ptr<TimerClock::Alarm> ManualTimerClock::alarm(std::function<void()> ring)
{
    return std::make_unique<ManualAlarm>(*this, std::move(ring));
}

void ManualTimerClock::advanceTo(qint64 time)
{
    for (;;) {
        ManualAlarm *next = nullptr;
        // Searched afresh after each ring, since a handler may start, stop or remove alarms.
        for (ManualAlarm *alarm : std::as_const(m_alarms)) {
            if (!alarm->m_active || alarm->m_due > time)
                continue;
            if (!next || alarm->m_due < next->m_due ||
                (alarm->m_due == next->m_due && alarm->m_order < next->m_order))
                next = alarm;
        }
        if (!next)
            break;
        // Never moves the clock backwards.
        m_now = std::max(m_now, next->m_due);
        ++m_rings;
        next->fire();
        if (afterRing)
            afterRing();
    }
    m_now = std::max(m_now, time);
}

int ManualTimerClock::armedAlarms() const
{
    int armed = 0;
    for (const ManualAlarm *alarm : m_alarms)
        armed += alarm->m_active ? 1 : 0;
    return armed;
}
