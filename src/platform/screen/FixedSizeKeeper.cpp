/*
 * Filters the events of one window and, when the window system gives a fixed-size window another
 * size, queues one zero-delay restore. The place last seen while the size was right is remembered,
 * and restore() hands it to the window system. The filter returns false on each path, so the
 * window still gets its events.
 */
#include "platform/screen/FixedSizeKeeper.h"

#include "platform/screen/WindowSystem.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

FixedSizeKeeper::FixedSizeKeeper(QWidget *window, WindowSystem &windowSystem)
    : QObject(window), m_window(window), m_system(windowSystem)
{
    window->installEventFilter(this);
}

bool FixedSizeKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    const QSize fixed = m_window->minimumSize();
    const QSize now = m_window->size();
    const bool fixedSize = fixed == m_window->maximumSize() && !fixed.isEmpty();
    if (event->type() == QEvent::Move && (!fixedSize || now == fixed)) {
        m_place = m_window->pos();
        m_placeKnown = true;
    }
    // Only the window system's resizes: the program's own (a skin, setFixedSize) are meant.
    if (event->type() != QEvent::Resize || !event->spontaneous())
        return false;
    if (!fixedSize || now == fixed) {
        m_undone = QSize();
        m_place = m_window->pos();
        m_placeKnown = true;
        return false;
    }
    // Without this, a manager that insists on its size would be answered for ever; the right size
    // clears m_undone and arms the check again.
    if (now == m_undone)
        return false;
    m_undone = now;
    if (!m_scheduled) {
        // After the event: the window system's own bookkeeping of the resize comes first.
        m_scheduled = true;
        QTimer::singleShot(0, this, &FixedSizeKeeper::restore);
    }
    return false;
}

void FixedSizeKeeper::restore()
{
    m_scheduled = false;
    if (m_window->size() != m_window->minimumSize() && m_window->isVisible())
        m_system.restoreSize(m_window, m_placeKnown ? m_place : m_window->pos());
}
