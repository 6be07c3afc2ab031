#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QTimer>

class QScreen;
class QWidget;
class WindowSystem;

// The widget's place as the user chose it, and the one path by which the program moves the
// widget: the settings file, a drag, the edge buttons and every show go through here.
//
// The place is in Qt's logical pixels (QWidget::move's unit; 15 twips each in the settings
// file). The window system's own pixels are met only inside WindowSystem, which converts
// (ScreenPlace). The user's place changes only by what the user did: a place from the
// settings file, a drag, an edge button. A window manager or compositor that moves the widget
// by itself (a bar or panel that appears or grows, a screen that shrinks) does not change it,
// and the widget is put back there when the area allows. A place that would leave part of the
// widget off every monitor is shown on the nearest monitor; the user's place stays as it was
// until the user moves the widget.
class WindowPlacement : public QObject
{
    Q_OBJECT
public:
    // The window's place at this moment is the first user's place; windowSystem moves it.
    WindowPlacement(QWidget *window, WindowSystem &windowSystem);

    QPoint userPlace() const { return m_user; }
    // Places from the settings file: one coordinate each, the other stays.
    void setLeft(int x);
    void setTop(int y);
    // The whole place at once, as the user chose it.
    void moveTo(const QPoint &place);
    // To an edge or the centre of the whole monitor the widget is on: across, 0 right, 1 left;
    // down, 0 top, 1 bottom; 2 the centre. Only that coordinate changes.
    void placeAtEdge(Qt::Orientation orientation, int index);
    // Call just before the hidden window is shown.
    void prepareShow();
    // Where the widget is shown for the user's place, on the monitors there are now.
    QPoint shownPlace() const;

    // A press on the widget at global (logical, as the event gives it): returns where the
    // window is on the screen now, which a drag starts from.
    QPoint pressedAt(const QPointF &global);
    // A step of a drag the program runs itself: the window goes to place at once.
    void dragTo(const QPoint &place);
    // The drag was handed to the window manager: it ran from the pointer's place when it took
    // over, which may be a step or more past the press. Once the button is let go the window
    // goes where the pointer says from the press.
    void dragHandedOver();
    // The press's pointer in device pixels, to hand to the window manager.
    QPoint pressOnScreen() const { return m_pressPointer.toPoint(); }

signals:
    // The user moved the widget (a place from the settings file, a drag, an edge button).
    void userPlaceChanged(const QPoint &place);

private:
    void setUserPlace(const QPoint &place);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The window to the shown place of the user's place.
    void apply();
    void movedByOthers();
    void pollPointer();
    void finishDrag();
    void monitorsChanged();
    void watchScreen(QScreen *screen);

    QWidget *m_window;
    WindowSystem &m_system;
    QPoint m_user;
    // Where the program last put the shown window.
    QPoint m_put;
    bool m_putKnown = false;
    // The press: the window's place and the pointer, in device pixels.
    QPoint m_pressWindow;
    QPointF m_pressPointer;
    // The pointer when the drag was handed over, in device pixels.
    QPoint m_handOverPointer;
    // A drag the program runs itself: its moves reach the window system late.
    bool m_ownDrag = false;
    // A drag that the window manager runs: until the pointer lets go.
    bool m_managerDrag = false;
    // The window manager moved the widget while a button was held: a drag of its own (a
    // modifier + drag), which gives the user's place at its end.
    bool m_managerOwnDrag = false;
    QTimer m_pointerPoll;
    // A move the window manager made by itself is answered once the area has settled.
    QTimer m_putBack;
    // The place the window manager kept the widget at after the last putting back: where it
    // refuses the user's place, it is not asked again until the area changes.
    QPoint m_refused;
    bool m_refusedKnown = false;
    // Puttings back since the user last moved the widget or the monitors changed: a manager
    // that answers each of them with a move of its own is not followed for ever.
    int m_putBacks = 0;
};
