#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a signal on the GUI thread, so that ending the
// program from outside goes through the same unload request as every other end.
class UnloadSignals : public QObject
{
    Q_OBJECT
public:
    explicit UnloadSignals(QObject *parent = nullptr);
    ~UnloadSignals() override;

signals:
    void unloadRequested();

private:
    static void handle(int signal);
    static int s_pipe[2];
    QSocketNotifier *m_notifier = nullptr;
};
