// The floor: the least a Qt 6 battery widget can cost. A frameless window with two labels,
// a tray icon and a 500 ms timer that reads the battery's capacity file. Tovarin's idle
// cost and start-up time are compared against this.
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {
QString readCapacity(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().trimmed());
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("floor"));
    const QString capacityPath = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                          : QStringLiteral("/sys/class/power_supply/BAT0/capacity");

    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setObjectName(QStringLiteral("floor"));
    auto *layout = new QHBoxLayout(&window);
    auto *caption = new QLabel(QStringLiteral("Battery"), &window);
    auto *percent = new QLabel(&window);
    layout->addWidget(caption);
    layout->addWidget(percent);
    window.resize(150, 92);
    window.move(600, 400);

    QPixmap iconPixmap(32, 32);
    iconPixmap.fill(Qt::darkGreen);
    QSystemTrayIcon tray{QIcon(iconPixmap)};
    tray.show();

    QString last;
    auto tick = [&] {
        const QString text = readCapacity(capacityPath);
        if (text == last)
            return;
        last = text;
        percent->setText(text + QLatin1Char('%'));
        tray.setToolTip(percent->text());
    };
    QTimer timer;
    timer.setInterval(500);
    QObject::connect(&timer, &QTimer::timeout, tick);
    tick();
    timer.start();

    window.show();
    return app.exec();
}
