/*
 * Backs the clock interface with Qt: the time comes from QDeadlineTimer's monotonic clock, and
 * each alarm owns a QTimer that runs its callback from the event loop.
 */
#include "platform/session/TimerClock.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace {

class QtAlarm : public TimerClock::Alarm
{
public:
    explicit QtAlarm(std::function<void()> ring)
    {
        // The connection ends with m_timer, so destroying the alarm is enough to keep ring from
        // being called again.
        QObject::connect(&m_timer, &QTimer::timeout, [ring = std::move(ring)] { ring(); });
    }
    void start(int intervalMs, bool repeat) override
    {
        m_timer.setSingleShot(!repeat);
        m_timer.start(intervalMs);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock : public TimerClock
{
public:
    qint64 now() const override { return QDeadlineTimer::current().deadline(); }
    std::unique_ptr<Alarm> alarm(std::function<void()> ring) override
    {
        return std::make_unique<QtAlarm>(std::move(ring));
    }
};

} // namespace

TimerClock &TimerClock::system()
{
    static SystemClock clock;
    return clock;
}
