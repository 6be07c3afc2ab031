#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QTimer>

class QMouseEvent;
class QScreen;
class QWidget;
class WindowSystem;

// The widget's place as the user chose it, and the one path by which the program moves the
// widget: the settings file, a drag, the edge buttons and every show go through here.
//
// The place is in Qt's logical pixels (QWidget::move's unit; 15 twips each in the settings
// file), unrounded: at a fractional scale a device pixel is a fraction of a logical one, and
// the place holds the device pixel the widget is on. Moves are reckoned in device pixels and
// converted once (ScreenPlace); the window system's own pixels are met only there and inside
// WindowSystem. The user's place changes only by what the user did: a place from the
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

    // Logical pixels with the fraction that holds a device pixel at a fractional scale.
    QPointF userPlace() const { return m_user; }
    // Places from the settings file: one coordinate each, the other stays.
    void setLeft(double x);
    void setTop(double y);
    // The whole place at once, as the user chose it.
    void moveTo(const QPointF &place);
    // To an edge or the centre of the whole monitor the widget is on: across, 0 right, 1 left;
    // down, 0 top, 1 bottom; 2 the centre. Only that coordinate changes; an edge is met to
    // the device pixel.
    void placeAtEdge(Qt::Orientation orientation, int index);
    // Call just before the hidden window is shown.
    void prepareShow();
    // Where the widget is shown for the user's place, on the monitors there are now.
    QPointF shownPlace() const;

    // A press on the widget, local: its place on the window. keepPlace: a press in the middle
    // of the program's own drag, which goes on from the place it last asked for.
    void pressedAt(const QMouseEvent &event, const QPointF &local, bool keepPlace = false);
    // Where the pointer of a move event is, in device pixels.
    QPoint movedTo(const QMouseEvent &event, const QPointF &local);
    // Where the pointer is at the release, in device pixels: where the release event says,
    // or where the last move said where the release's own place says nothing. Also the end
    // of a drag handed over.
    QPoint releasedAt(const QMouseEvent &event, const QPointF &local);
    // Whether that pointer is off the press's device pixel.
    bool movedFromPress(const QPoint &pointer) const;
    // A drag the program runs itself: the window goes where the pointer (device pixels) went
    // from the press, at once.
    void dragTo(const QPoint &pointer);
    // The drag was handed to the window manager at pointer (device pixels): it ran from
    // there or from the press. Once the button is let go the window goes where the pointer
    // says from the press.
    void dragHandedOver(const QPoint &pointer);
    // The press's pointer in device pixels, to hand to the window manager.
    QPoint pressOnScreen() const { return m_pressPointer.toPoint(); }

signals:
    // The user moved the widget (a place from the settings file, a drag, an edge button).
    void userPlaceChanged(const QPointF &place);

private:
    void setUserPlace(const QPointF &place);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The window to the shown place of the user's place.
    void apply();
    void movedByOthers();
    void pollPointer();
    void finishDrag();
    void monitorsChanged();
    void watchScreen(QScreen *screen);
    // The user moved the widget to device (device pixels): the place and where it was put.
    void userMovedTo(const QPoint &device);
    QPoint deviceOf(const QPointF &place) const;
    // The event's pointer in device pixels, unrounded.
    QPointF pointerAt(const QMouseEvent &event, const QPointF &local) const;

    QWidget *m_window;
    WindowSystem &m_system;
    QPointF m_user;
    // Where the program last put the shown window, in device pixels.
    QPoint m_put;
    bool m_putKnown = false;
    // The press: the window's place and the pointer, in device pixels, and the scale there.
    QPoint m_pressWindow;
    QPointF m_pressPointer;
    quint64 m_pressTime = 0;
    double m_pressScale = 1.0;
    // The pointer of the last move since the press, in device pixels.
    QPoint m_moved;
    bool m_movedKnown = false;
    // The pointer when the drag was handed over, in device pixels.
    QPoint m_handOverPointer;
    // The pointer at the release since the press, in device pixels.
    QPoint m_released;
    bool m_releasedKnown = false;
    // A poll found the button of a drag handed over up before its release event came.
    bool m_upPolled = false;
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
