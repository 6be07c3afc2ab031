#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// Where timers take the time and their wake-ups from: the monotonic clock and Qt's timers in
// the program, a clock moved by hand in tests (so that two timers can be compared over the
// same scripted timeline).
class TimerClock
{
public:
    // One wake-up source: a single shot or a repeating one, as a QTimer.
    class Alarm
    {
    public:
        virtual ~Alarm() = default;
        virtual void start(int intervalMs, bool repeat) = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };

    virtual ~TimerClock() = default;
    // Milliseconds on a clock that never goes back.
    virtual qint64 now() const = 0;
    // An alarm that calls ring each time it goes off, from the event loop.
    virtual std::unique_ptr<Alarm> alarm(std::function<void()> ring) = 0;

    // The monotonic clock and QTimer (coarse: the system may move a wake-up by a few percent
    // of its interval to share it with others).
    static TimerClock &system();
};
