#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include <functional>

class QWidget;

// sway centres a floating X window whenever it maps it and at every configure request of the
// window: there a place can only be asked for through sway's IPC socket, which sway names in
// SWAYSOCK for the programs of its session. Elsewhere nothing is done.
class SwayPlacement : public QObject
{
    Q_OBJECT
public:
    // Asks sway to put the window, once it is mapped, with its top left corner at topLeft.
    // A tiled window stays where sway tiles it.
    static void place(QWidget *window, const QPoint &topLeft);
    // The same, with the window's size set to size first (sway ignores the size hints in its
    // own resize commands).
    static void place(QWidget *window, const QPoint &topLeft, const QSize &size);
    // The same; done() runs once sway has the window mapped and placed, or has given up on
    // it.
    static void place(QWidget *window, const QPoint &topLeft, const QSize &size,
                      std::function<void()> done);
    // Whether the program runs in a sway session (its IPC socket is named).
    static bool available();

private:
    explicit SwayPlacement(const QString &socketPath, QObject *parent);
    void start(quint32 windowId, const QPoint &topLeft, const QSize &size,
               std::function<void()> done);
    void send(quint32 type, const QByteArray &payload);
    void readMessages();
    void handle(quint32 type, const QByteArray &payload);
    void runMove();
    void finish();

    QString m_path;
    QLocalSocket m_socket;
    QTimer m_giveUp;
    QByteArray m_buffer;
    quint32 m_window = 0;
    QPoint m_place;
    QSize m_size;
    // Moves sent whose result has not come back yet.
    int m_unanswered = 0;
    std::function<void()> m_done;
};
