#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/UiFont.h"
#include "platform/files/ProgramLayout.h"
#include "platform/powersource/SystemPowerSource.h"
#include "platform/screen/TransientOwner.h"
#include "platform/screen/X11Platform.h"
#include "platform/session/InstanceLock.h"
#include "platform/session/UnloadSignals.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>

#include <cstdio>

namespace {
// Prints an answer of the command line; a failed write (a full disk, a closed pipe) is an
// error, as for any program whose output a script reads.
int answer(std::FILE *stream, const QString &text, int status)
{
    const QByteArray bytes = text.toLocal8Bit();
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()) ||
        std::fflush(stream) != 0)
        return 1;
    return status;
}
} // namespace

int main(int argc, char *argv[])
{
    // --help and --version answer without a display, and any other argument is refused,
    // before anything of the widget starts.
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    switch (commandLine.action()) {
    case CommandLine::Run:
        break;
    case CommandLine::Help: {
        // The files' places follow the program's folder, which Qt finds.
        QCoreApplication core(argc, argv);
        return answer(stdout,
                      CommandLine::helpText(ProgramLayout::resolve(ProgramLayout::systemPlaces())),
                      0);
    }
    case CommandLine::Version:
        return answer(stdout, CommandLine::versionText(), 0);
    case CommandLine::Refuse:
        return answer(stderr, CommandLine::refusalText(commandLine.refused()),
                      commandLine.exitStatus());
    }

    // A Wayland session does not let a program place its own window; the widget must keep
    // its place and be draggable, so it runs on the X display (Xwayland there).
    const X11Platform::Choice platform = X11Platform::choose();
    // Without an X display Qt's plugin aborts the program; say what is missing instead.
    if (!platform.display) {
        std::fputs("tovarin: needs an X display (Xwayland under Wayland); DISPLAY is not set\n",
                   stderr);
        return 1;
    }
    if (!platform.notice.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(platform.notice));

    // The widget is tiny: shared-memory images save nothing on it, while each repaint through
    // them costs a completion event from the X server, and so one more wake-up a second on
    // battery, where the run time repaints every second.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Tovarin"));
    // Every window's icon, the log window's too.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon.png")));
    UiFont::apply();
    QGuiApplication::setDesktopFileName(QStringLiteral("tovarin"));

    const ProgramLayout layout = ProgramLayout::resolve(ProgramLayout::systemPlaces());
    // One widget per settings file: autostart and a click in the menu must not give two
    // widgets writing one file. A later start brings the running one into view and ends.
    InstanceLock instance(InstanceLock::userRuntimeFolder(), layout.settingsFile());
    // Only a widget that answers ends this start: a lock that cannot be made, or whose holder
    // does not answer, costs the guard and not the widget.
    if (instance.claim() == InstanceLock::HandedOver)
        return 0;

    std::unique_ptr<PowerSource> power = createSystemPowerSource();
    Program program(*power, layout);
    // The end skips the destructors: the socket goes first.
    program.endProcess = [&instance, end = program.endProcess] {
        instance.release();
        end();
    };
    main_FORM &widget = program.widget();

    QObject::connect(&instance, &InstanceLock::showRequested, &widget, &main_FORM::bringIntoView);
    TransientOwner dialogOwner(&widget);
    app.installEventFilter(&dialogOwner);
    if (!instance.listenError().isEmpty())
        std::fprintf(stderr, "Tovarin: later starts cannot reach this one: %s\n",
                     qPrintable(instance.listenError()));

    UnloadSignals unloadSignals;
    QObject::connect(&unloadSignals, &UnloadSignals::unloadRequested, &widget, &main_FORM::close);
    // A desktop's log-off asks here first: the same unload request saves the settings.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &widget, &main_FORM::close,
                     Qt::DirectConnection);
    // A session manager that starts the program again at log-in starts it as it is started
    // anywhere, without the "-session" argument Qt would add: that would be refused.
    QObject::connect(
        &app, &QGuiApplication::saveStateRequest, &app,
        [](QSessionManager &manager) {
            manager.setRestartCommand({QCoreApplication::applicationFilePath()});
        },
        Qt::DirectConnection);

    program.Form_Load();
    return app.exec();
}
