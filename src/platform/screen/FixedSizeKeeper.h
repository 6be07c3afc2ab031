#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;
class WindowSystem;

// Puts a fixed-size window back to its size when the window manager resizes it anyway (a
// compositor's resize command ignores the size hints): the face would otherwise sit in a grey
// area that stays. A manager that answers with the same size again (a tiled window) is left
// alone until it gives the window its size back.
class FixedSizeKeeper : public QObject
{
    Q_OBJECT
public:
    // Watches window, which it belongs to; windowSystem gives it its size back.
    FixedSizeKeeper(QWidget *window, WindowSystem &windowSystem);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();

    QWidget *m_window;
    WindowSystem &m_system;
    // The size last undone, and whether the manager gave that one again straight after.
    QSize m_undone;
    // Where the window was while it had its size: managers keep the centre or the corner of
    // a window they resize, and the place before is what the user left it at.
    QPoint m_place;
    bool m_placeKnown = false;
    bool m_scheduled = false;
};
