// The limit: the least a battery widget of this kind can cost. A frameless window and a tray
// icon; its only timer repaints a run-time counter (hh:mm:ss in a QLabel) once a second on
// battery, and on mains it arms nothing at all. It reads no supply: the power state it is in
// comes on its command line (battery or mains). Tovarin's idle cost is given as a ratio to it.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    // As Tovarin runs: X images without shared memory.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("limit"));
    const bool onBattery = argc > 1 && QByteArray(argv[1]) == "battery";

    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("limit"));
    auto *layout = new QVBoxLayout(&window);
    auto *counter = new QLabel(QStringLiteral("--:--:--"), &window);
    counter->setTextFormat(Qt::PlainText);
    layout->addWidget(counter);
    window.resize(150, 92);
    window.move(600, 300);

    QPixmap iconPixmap(32, 32);
    iconPixmap.fill(Qt::darkBlue);
    QSystemTrayIcon tray{QIcon(iconPixmap)};
    tray.show();

    int seconds = 0;
    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++seconds;
        counter->setText(QTime(0, 0).addSecs(seconds).toString(QStringLiteral("hh:mm:ss")));
    });
    if (onBattery)
        timer.start();

    window.show();
    return app.exec();
}
