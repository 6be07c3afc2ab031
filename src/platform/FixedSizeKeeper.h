#pragma once

#include <QObject>
#include <QSize>

class QWidget;

// Puts a fixed-size window back to its size when the window manager resizes it anyway (a
// compositor's resize command ignores the size hints): the face would otherwise sit in a grey
// area that stays. A manager that answers with the same size again (a tiled window) is left
// alone until it gives the window its size back.
class FixedSizeKeeper : public QObject
{
    Q_OBJECT
public:
    // Watches window, which it belongs to.
    explicit FixedSizeKeeper(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();

    QWidget *m_window;
    // The size last undone, and whether the manager gave that one again straight after.
    QSize m_undone;
    bool m_scheduled = false;
};
