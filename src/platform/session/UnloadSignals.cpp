/*
 * Carries a process signal into the Qt event loop through a pipe: the handler writes a byte, and a
 * notifier on the read end emits unloadRequested.
 */
#include "platform/session/UnloadSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

int UnloadSignals::s_pipe[2] = {-1, -1};

UnloadSignals::UnloadSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking, so the drain loop below ends on an empty pipe and a full one cannot stall the
    // handler.
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // Signals that arrive before this runs are drained together into one request.
        char buffer[16];
        while (::read(s_pipe[0], buffer, sizeof buffer) > 0) {
        }
        emit unloadRequested();
    });
    struct sigaction action = {};
    action.sa_handler = &UnloadSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
}

UnloadSignals::~UnloadSignals()
{
    // Default actions come back first, so a later signal does not write to a closed pipe.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signal, &action, nullptr);
    for (int &fd : s_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void UnloadSignals::handle(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the GUI thread does the rest.
    [[maybe_unused]] ssize_t written = ::write(s_pipe[1], &byte, 1);
}
