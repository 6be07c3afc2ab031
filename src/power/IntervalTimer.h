#pragma once

#include <QObject>
#include <QTimer>

// A timer with the semantics the widget's timers need: enabled or not, and an interval in
// milliseconds where 0 means no ticks at all (a plain QTimer at 0 would fire at every turn
// of the event loop).
class IntervalTimer : public QObject
{
    Q_OBJECT
public:
    explicit IntervalTimer(int intervalMs, bool enabled, QObject *parent = nullptr);

    int interval() const { return m_interval; }
    bool isEnabled() const { return m_enabled; }
    // Ticking: enabled with a non-zero interval.
    bool isActive() const { return m_timer.isActive(); }

    void setInterval(int intervalMs);
    void setEnabled(bool enabled);

signals:
    void timeout();

private:
    void apply();

    QTimer m_timer;
    int m_interval;
    bool m_enabled;
};
