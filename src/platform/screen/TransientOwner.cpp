#include "platform/screen/TransientOwner.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

TransientOwner::TransientOwner(QWidget *owner, QObject *parent) : QObject(parent), m_owner(owner) {}

bool TransientOwner::eventFilter(QObject *watched, QEvent *event)
{
    // The show event comes before Qt maps the window, and Qt writes WM_TRANSIENT_FOR at the
    // map from what the window holds then.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *dialog = static_cast<QWidget *>(watched);
    const Qt::WindowType type = dialog->windowType();
    if (!dialog->isWindow() || dialog == m_owner ||
        (type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool))
        return false;
    QWindow *handle = dialog->windowHandle();
    if (!handle)
        return false;
    // A window no manager manages (the widget under weston) is no owner a manager can use:
    // weston drops the X server's connection when it is named one.
    const bool managed = m_owner && !(m_owner->windowFlags() & Qt::BypassWindowManagerHint);
    QWindow *owner = managed && m_owner->isVisible() ? m_owner->windowHandle() : nullptr;
    handle->setTransientParent(owner);
    // Qt makes every dialog transient for something; a plain window is transient for nothing.
    handle->setFlags((dialog->windowFlags() & ~Qt::WindowType_Mask) | (owner ? type : Qt::Window));
    return false;
}
