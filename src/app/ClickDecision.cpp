/*
 * Keeps at most one click pending: released() decides it at once or arms a single-shot timer, and
 * the timeout or flush() then ends the wait through decideNow().
 */
#include "app/ClickDecision.h"

ClickDecision::ClickDecision(std::function<void(int, int)> decide, std::function<int()> heldNow,
                             QObject *parent)
    : QObject(parent), m_decide(std::move(decide)), m_heldNow(std::move(heldNow))
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &ClickDecision::decideNow);
}

void ClickDecision::released(int button, int shift, bool focusAsked)
{
    flush();
    m_button = button;
    m_shift = shift;
    m_waiting = true;
    if (!focusAsked) {
        decideNow();
        return;
    }
    m_bound.start(kFocusBoundMs);
}

void ClickDecision::focusArrived()
{
    // Focus may only shorten the wait: with 300 ms left it becomes 40, with 30 left it stays.
    if (m_waiting && m_bound.remainingTime() > kAfterFocusMs)
        m_bound.start(kAfterFocusMs);
}

void ClickDecision::flush()
{
    if (m_waiting)
        decideNow();
}

void ClickDecision::decideNow()
{
    if (!m_waiting)
        return;
    // Cleared before the command runs, so a nested flush() cannot run the same click twice.
    m_bound.stop();
    m_waiting = false;
    // (The command may end the program or open a window: nothing is touched after it.)
    m_decide(m_button, m_shift | m_heldNow());
}
