#include "app/ClickDecision.h"
#include "app/GestureTable.h"
#include "app/main_FORM.h"
#include "platform/screen/WindowPlacement.h"
#include "platform/screen/WindowSystem.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

namespace {

int buttonValue(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return GestureTable::kLeft;
    case Qt::RightButton:
        return GestureTable::kRight;
    case Qt::MiddleButton:
        return GestureTable::kMiddle;
    default:
        return 0;
    }
}

int shiftValue(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? GestureTable::kShift : 0) |
           (modifiers & Qt::ControlModifier ? GestureTable::kCtrl : 0) |
           (modifiers & Qt::AltModifier ? GestureTable::kAlt : 0);
}

} // namespace

QPoint main_FORM::maskPoint(const QMouseEvent *event) const
{
    // Measured against where the widget was last put rather than against the event's own
    // local position: the window system may not have moved the window yet when the next
    // move event comes, and the grabbed point must stay under the pointer all the same.
    return event->globalPosition().toPoint() - m_dragPlace - (geometry().topLeft() - pos()) -
           mask_LBL->mapTo(this, QPoint());
}

bool main_FORM::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != mask_LBL)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Where the window is on the screen: Qt's record of it can still say where the
        // window was before the window manager placed it. In the middle of a drag of its own
        // the place the drag last asked for is the fresher one.
        if (m_mouseDownFlag != 2 || m_dragByManager)
            m_dragPlace =
                m_placement->pressedAt(static_cast<QMouseEvent *>(event)->globalPosition());
        const QPoint p = maskPoint(static_cast<QMouseEvent *>(event));
        clickDecision().flush();
        // A click on a window gives it the focus, as everywhere, and with the focus the X
        // server learns which keys are held (the only way under a Wayland compositor that
        // keeps them from X clients it has not focused).
        m_focusAsked = !isActiveWindow() && m_windowSystem.askFocus(this);
        setPosition(p.x(), p.y());
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint p = maskPoint(static_cast<QMouseEvent *>(event));
        moveFormWindow(p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int button = buttonValue(mouse->button());
        const int shift = shiftValue(mouse->modifiers());
        if (m_mouseDownFlag != 1) {
            maskRelease(button, shift);
            return true;
        }
        m_mouseDownFlag = 0;
        clickDecision().released(button, shift, m_focusAsked && !isActiveWindow());
        return true;
    }
    case QEvent::Paint:
        // The mask lies over the whole face and shows nothing: a repaint of a label under it
        // (the counter's, every second) need not run its paint handler.
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

ClickDecision &main_FORM::clickDecision()
{
    if (!m_clickDecision)
        m_clickDecision = new ClickDecision(
            [this](int button, int shift) {
                m_mouseDownFlag = 1;
                maskRelease(button, shift);
            },
            [] { return shiftValue(QGuiApplication::queryKeyboardModifiers()); }, this);
    return *m_clickDecision;
}

void main_FORM::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_clickDecision)
        m_clickDecision->focusArrived();
    QWidget::changeEvent(event);
}

void main_FORM::setPosition(int X, int Y)
{
    m_dragByManager = false;
    m_mouseDownFlag = 1;
    formX = X;
    formY = Y;
}

void main_FORM::moveFormWindow(int X, int Y)
{
    if (m_mouseDownFlag <= 0)
        return;
    // Where the window manager alone places windows, it runs the drag once it is handed over.
    const bool handedOver = m_mouseDownFlag == 2 && m_dragByManager;
    if (!handedOver) {
        // A drag handed over after its button was let go would run on without it.
        WindowSystem &system = m_windowSystem;
        m_dragByManager = m_mouseDownFlag == 1 && system.managerMovesWindows() &&
                          system.pointerHeld() && windowHandle() &&
                          system.startMove(this, m_placement->pressOnScreen());
        if (m_dragByManager) {
            m_placement->dragHandedOver();
        } else {
            m_dragPlace += QPoint(X - formX, Y - formY);
            m_placement->dragTo(m_dragPlace);
        }
    }
    m_mouseDownFlag = 2;
}

void main_FORM::maskRelease(int button, int shift)
{
    const bool click = m_mouseDownFlag == 1;
    m_mouseDownFlag = 0;
    if (!click)
        return;
    switch (GestureTable::command(button, shift)) {
    case GestureCommand::ExitProgram:
        exitProgram();
        break;
    case GestureCommand::ShowLog:
        showDebugWindow();
        break;
    case GestureCommand::ViewPomuConfig:
        ViewPomuConfig();
        break;
    case GestureCommand::HideWidget:
        // Without a tray nothing could bring the widget back.
        if (m_trayShown && m_trayShown())
            hide();
        break;
    case GestureCommand::Configure:
        Call_Configure();
        break;
    case GestureCommand::None:
        break;
    }
}

void main_FORM::placeAtEdge(Qt::Orientation orientation, int index)
{
    m_placement->placeAtEdge(orientation, index);
}

void main_FORM::SetTopMost(QWidget *window, qint16 flag)
{
    m_windowSystem.setTopMost(window, flag == -1);
}
