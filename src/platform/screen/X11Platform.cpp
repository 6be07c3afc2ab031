#include "platform/screen/X11Platform.h"

#include <QByteArray>
#include <QtGlobal>

X11Platform::Choice X11Platform::choose()
{
    Choice choice;
    const QByteArray wanted = qgetenv("QT_QPA_PLATFORM");
    // "xcb" may carry options after a colon ("xcb:nograb"): those are the user's to keep.
    const bool x11 = wanted == "xcb" || wanted.startsWith("xcb:");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        // Another plugin (offscreen, a test's choice) runs where there is no X display; the
        // X11 one would abort with Qt's plugin message.
        choice.display = !wanted.isEmpty() && !x11;
        return choice;
    }
    if (x11)
        return choice;
    // A Wayland session's QT_QPA_PLATFORM=wayland is meant for the programs that can live
    // there; this one could not keep or take its place through it.
    if (!wanted.isEmpty())
        choice.notice =
            QStringLiteral("tovarin: QT_QPA_PLATFORM=%1 is not followed: the widget "
                           "runs on the X display %2")
                .arg(QString::fromLocal8Bit(wanted), QString::fromLocal8Bit(qgetenv("DISPLAY")));
    qputenv("QT_QPA_PLATFORM", "xcb");
    return choice;
}
