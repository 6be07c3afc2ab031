#include "app/main_FORM.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemPowerSource.h"
#include "platform/UnloadSignals.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // A Wayland session does not let a program place its own window; the widget must keep
    // its place and be draggable, so it runs on XWayland unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // The widget is tiny: shared-memory images save nothing on it, while each repaint through
    // them costs a completion event from the X server, and so one more wake-up a second on
    // battery, where the run time repaints every second.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Tovarin"));

    std::unique_ptr<PowerSource> power = createSystemPowerSource();
    main_FORM widget(*power, ProgramFolder::path());

    UnloadSignals unloadSignals;
    QObject::connect(&unloadSignals, &UnloadSignals::unloadRequested, &widget, &main_FORM::close);
    // A desktop's log-off asks here first: the same unload request saves the settings.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &widget, &main_FORM::close,
                     Qt::DirectConnection);

    widget.Form_Load();
    return app.exec();
}
