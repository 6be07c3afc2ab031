// Prints the readings the program takes of a power-supply folder, and UPower's on the system
// bus, one line each ("sysfs AC BATTERY PERCENT", "upower AC BATTERY PERCENT" or "upower
// none"): the end-to-end suite compares the two on the same kernel.
//     power_readings FOLDER
#include "platform/powersource/SysfsPowerSource.h"
#include "platform/powersource/UPowerPowerSource.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

namespace {
void print(const char *what, const PowerReadings &r)
{
    std::printf("%s %d %d %d\n", what, r.acStatus, r.batteryStatus, r.percent);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: power_readings FOLDER\n");
        return 2;
    }
    print("sysfs", SysfsPowerSource(QString::fromLocal8Bit(argv[1])).readings());
    UPowerPowerSource upower(QDBusConnection::systemBus());
    upower.readAllWaiting(5000);
    if (upower.isAvailable())
        print("upower", upower.readings());
    else
        std::printf("upower none\n");
    return 0;
}
