#include "platform/powersource/SupplyAttribute.h"
#include "platform/powersource/SysfsPowerSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/PowerReadingsPrinting.h"

namespace {

using Files = QList<QPair<QString, QByteArray>>;

// Lays out a fake power-supply folder: each entry is "SUPPLY/attribute" and its content,
// written as the kernel does, with a trailing newline.
void layOut(const QString &root, const Files &files)
{
    for (const auto &[name, content] : files) {
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content + '\n');
    }
}

Files mains(const QByteArray &online, const QString &name = QStringLiteral("AC"))
{
    return {{name + "/type", "Mains"}, {name + "/online", online}};
}

Files battery(const QByteArray &present, const QByteArray &status, const QByteArray &capacity,
              const QString &name = QStringLiteral("BAT0"))
{
    return {{name + "/type", "Battery"},
            {name + "/present", present},
            {name + "/status", status},
            {name + "/capacity", capacity}};
}

PowerReadings reading(qint16 ac, qint16 battery, qint16 percent)
{
    return {ac, battery, percent, 1};
}

// A uevent message as the kernel sends it: "ACTION@DEVPATH", then NUL-separated lines.
QByteArray uevent(const QByteArray &action, const QByteArray &subsystem)
{
    const QByteArray devpath = "/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0";
    return action + '@' + devpath + '\0' + "ACTION=" + action + '\0' + "DEVPATH=" + devpath + '\0' +
           "SUBSYSTEM=" + subsystem + '\0' + "POWER_SUPPLY_NAME=BAT0" + '\0' + "SEQNUM=42" + '\0';
}

// The same message in udev's framing, as umockdev's test beds send it: "libudev", a magic
// number, then the header's size and the place and length of the KEY=VALUE lines.
QByteArray udevFramed(const QByteArray &kernelMessage)
{
    const QByteArray lines = kernelMessage.mid(kernelMessage.indexOf('\0') + 1);
    const quint32 header[] = {0xcafeedfe, 40, 40, quint32(lines.size()), 0, 0, 0, 0};
    return QByteArray("libudev", 8) +
           QByteArray(reinterpret_cast<const char *>(header), int(sizeof header)) + lines;
}

// A started source that hears its uevents from the test instead of the kernel.
struct UeventFixture {
    explicit UeventFixture(const QString &root) : source(root)
    {
        source.start();
        if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends) == 0)
            source.listenForUevents(ends[0]);
    }
    ~UeventFixture()
    {
        if (ends[1] >= 0)
            ::close(ends[1]);
    }
    bool send(const QByteArray &message)
    {
        return ::send(ends[1], message.constData(), size_t(message.size()), 0) == message.size();
    }
    SysfsPowerSource source;
    int ends[2] = {-1, -1};
};

} // namespace

class tst_sysfs_power_source : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFolder_data();
    void readsTheFolder();
    void readsMachineShapes_data();
    void readsMachineShapes();
    void missingFolderReadsAsNoBattery();
    void changeIsPickedUp();
    void startReadsAtOnce();
    void chosenSuppliesAreRemembered();
    void disappearedSupplyIsListedAgain();
    void missingFileIsNotADisappearance();
    void listedAgainAfterTheListInterval();
    void checksOnlyWhereNothingAnnounces_data();
    void checksOnlyWhereNothingAnnounces();
    void batteryCheckStandsInForTheCounter();
    void counterSecondReadsTheLevels();
    void counterSecondKeepsItsFilesOpen_data();
    void counterSecondKeepsItsFilesOpen();
    void powerChangesNobodyAnnounces_data();
    void powerChangesNobodyAnnounces();
    void classifiesUevents_data();
    void classifiesUevents();
    void ueventBringsAChangeAtOnce();
    void userSpaceUeventIsRefused();
    void ueventOfAnotherSubsystemReadsNothing();
    void ueventAddListsAgain();
    void ueventSourceGoneLeavesTheChecks();
    void listensToTheKernelWhileRunning();
    void changesInPlaceWhereNoUeventComes();
};

void tst_sysfs_power_source::readsTheFolder_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<PowerReadings>("expected");

    QTest::newRow("on mains, charging")
        << mains("1") + battery("1", "Charging", "57") << reading(1, 8, 57);
    QTest::newRow("on battery, discharging")
        << mains("0") + battery("1", "Discharging", "80") << reading(0, 1, 80);
    QTest::newRow("on battery, low")
        << mains("0") + battery("1", "Discharging", "12") << reading(0, 2, 12);
    QTest::newRow("full") << mains("1") + battery("1", "Full", "100") << reading(1, 1, 100);
    QTest::newRow("not charging") << mains("1") + battery("1", "Not charging", "50")
                                  << reading(1, 0, 50);
    QTest::newRow("battery not present")
        << mains("1") + battery("0", "Unknown", "0") << reading(1, 128, 255);
    QTest::newRow("no battery at all") << mains("1") << reading(1, 128, 255);
    QTest::newRow("empty folder") << Files() << reading(1, 128, 255);
    QTest::newRow("capacity file missing") << mains("0") + Files{{"BAT0/type", "Battery"},
                                                                 {"BAT0/present", "1"},
                                                                 {"BAT0/status", "Discharging"}}
                                           << reading(0, 255, 255);
    QTest::newRow("capacity not a number")
        << mains("0") + battery("1", "Discharging", "garbage") << reading(0, 255, 255);
    QTest::newRow("capacity zero-padded past 64 bytes")
        << mains("0") + battery("1", "Discharging", QByteArray(100, '0') + "55")
        << reading(0, 0, 55);
    QTest::newRow("online not a number")
        << mains("?") + battery("1", "Discharging", "40") << reading(0, 0, 40);
    // A mouse's battery (scope Device) is not the machine's supply; an offline USB port
    // brings no power.
    QTest::newRow("USB supply offline") << Files{{"usb/type", "USB"}, {"usb/online", "0"}} +
                                               mains("1") + battery("1", "Charging", "40")
                                        << reading(1, 8, 40);
    QTest::newRow("device battery skipped")
        << battery("1", "Discharging", "10", QStringLiteral("hidpp_battery_0")) +
               Files{{"hidpp_battery_0/scope", "Device"}} + mains("0") +
               battery("1", "Discharging", "90", QStringLiteral("BAT1"))
        << reading(0, 1, 90);
    QTest::newRow("only a device battery")
        << battery("1", "Discharging", "10", QStringLiteral("hidpp_battery_0")) +
               Files{{"hidpp_battery_0/scope", "Device"}} + mains("1")
        << reading(1, 128, 255);
    // Every battery counts; with capacities alone, their mean.
    QTest::newRow("two batteries by capacity")
        << mains("0") + battery("1", "Discharging", "20", QStringLiteral("BAT1")) +
               battery("1", "Discharging", "90", QStringLiteral("BAT0"))
        << reading(0, 0, 55);
    // Any supply online is external power, even with a battery discharging.
    QTest::newRow("second mains online")
        << mains("0", QStringLiteral("AC0")) + mains("1", QStringLiteral("AC1")) +
               battery("1", "Discharging", "50")
        << reading(1, 0, 50);
    QTest::newRow("unknown status, nothing online")
        << mains("0") + battery("1", "Unknown", "50") << reading(0, 0, 50);
    QTest::newRow("full, nothing online")
        << mains("0") + battery("1", "Full", "100") << reading(1, 1, 100);
    // Names alone say nothing: the type file decides.
    QTest::newRow("type decides, not the name")
        << Files{{"BAT0/type", "Mains"}, {"BAT0/online", "1"}} +
               battery("1", "Discharging", "70", QStringLiteral("ADP1"))
        << reading(1, 1, 70);
}

void tst_sysfs_power_source::readsTheFolder()
{
    QFETCH(Files, files);
    QFETCH(PowerReadings, expected);
    QTemporaryDir root;
    layOut(root.path(), files);

    SysfsPowerSource source(root.path());
    QCOMPARE(source.readings(), expected);
}

void tst_sysfs_power_source::readsMachineShapes_data()
{
    // Supply folders as machines present them, each with UPower's reading of it (the
    // end-to-end suite checks the same table against the real daemon).
    QTest::addColumn<Files>("files");
    QTest::addColumn<PowerReadings>("expected");
    QFile table(QStringLiteral(TOVARIN_SOURCE_DIR "/tests/data/supply_shapes.json"));
    QVERIFY2(table.open(QIODevice::ReadOnly), qPrintable(table.fileName()));
    const QJsonArray shapes = QJsonDocument::fromJson(table.readAll()).array();
    QVERIFY(!shapes.isEmpty());
    for (const QJsonValue &value : shapes) {
        const QJsonObject shape = value.toObject();
        Files files;
        const QJsonObject supplies = shape.value(QLatin1String("supplies")).toObject();
        for (auto supply = supplies.begin(); supply != supplies.end(); ++supply) {
            const QJsonObject attributes = supply.value().toObject();
            for (auto attribute = attributes.begin(); attribute != attributes.end(); ++attribute)
                files.append({supply.key() + QLatin1Char('/') + attribute.key(),
                              attribute.value().toString().toLatin1()});
        }
        const QJsonArray expected = shape.value(QLatin1String("reading")).toArray();
        QTest::newRow(qPrintable(shape.value(QLatin1String("name")).toString()))
            << files
            << reading(qint16(expected.at(0).toInt()), qint16(expected.at(1).toInt()),
                       qint16(expected.at(2).toInt()));
    }
}

void tst_sysfs_power_source::readsMachineShapes()
{
    QFETCH(Files, files);
    QFETCH(PowerReadings, expected);
    QTemporaryDir root;
    layOut(root.path(), files);
    SysfsPowerSource source(root.path());
    QCOMPARE(source.readings(), expected);
}

void tst_sysfs_power_source::missingFolderReadsAsNoBattery()
{
    QTemporaryDir root;
    SysfsPowerSource source(root.filePath(QStringLiteral("absent")));
    QCOMPARE(source.readings(), reading(1, 128, 255));
}

void tst_sysfs_power_source::changeIsPickedUp()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Charging", "60"));
    SysfsPowerSource source(root.path());
    source.start();
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    QCOMPARE(source.readings(), reading(1, 8, 60));

    // Unplugged: online and status change between two checks; one event for the pair.
    layOut(root.path(), mains("0") + battery("1", "Discharging", "60"));
    source.check();
    QCOMPARE(source.readings(), reading(0, 0, 60));
    QCOMPARE(changed.count(), 1);

    // On battery the run-time counter's second looks again.
    layOut(root.path(), battery("1", "Discharging", "30"));
    source.refresh();
    QCOMPARE(source.readings(), reading(0, 2, 30));
    QCOMPARE(changed.count(), 2);

    // A check that finds the same values raises nothing.
    source.check();
    QCOMPARE(changed.count(), 2);

    // Stopped, it does not look.
    source.stop();
    layOut(root.path(), battery("1", "Discharging", "29"));
    source.refresh();
    QCOMPARE(source.readings(), reading(0, 2, 30));
}

void tst_sysfs_power_source::startReadsAtOnce()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Charging", "60"));
    SysfsPowerSource source(root.path());
    source.start();
    QVERIFY(source.isRunning());
    source.stop();
    QVERIFY(!source.isRunning());
    // start() reads at once, without waiting for the first tick.
    layOut(root.path(), mains("0") + battery("1", "Discharging", "60"));
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    source.start();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(source.readings(), reading(0, 0, 60));
}

void tst_sysfs_power_source::chosenSuppliesAreRemembered()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Charging", "60", QStringLiteral("BAT1")));
    SysfsPowerSource source(root.path());
    const int listings = source.listings();

    // A supply that would come first by name, and a type file rewritten: neither is looked at
    // while the chosen supplies are there.
    layOut(root.path(), battery("1", "Discharging", "10", QStringLiteral("BAT0")) +
                            Files{{"BAT1/type", "Mains"}, {"BAT1/capacity", "59"}});
    for (int i = 0; i < 5; ++i)
        source.check();
    QCOMPARE(source.readings(), reading(1, 8, 59));
    QCOMPARE(source.listings(), listings);
}

void tst_sysfs_power_source::disappearedSupplyIsListedAgain()
{
    QTemporaryDir root;
    layOut(root.path(), mains("0") + battery("1", "Discharging", "20", QStringLiteral("BAT1")));
    SysfsPowerSource source(root.path());
    layOut(root.path(), battery("1", "Discharging", "90", QStringLiteral("BAT2")));
    const int listings = source.listings();

    QVERIFY(QDir(root.filePath(QStringLiteral("BAT1"))).removeRecursively());
    source.check();
    QCOMPARE(source.listings(), listings + 1);
    QCOMPARE(source.readings(), reading(0, 1, 90));

    // The mains supply gone as well: no Mains left, so the battery's status decides.
    QVERIFY(QDir(root.filePath(QStringLiteral("AC"))).removeRecursively());
    source.check();
    QCOMPARE(source.listings(), listings + 2);
    QCOMPARE(source.readings(), reading(0, 1, 90));
    source.check();
    QCOMPARE(source.listings(), listings + 2);
}

void tst_sysfs_power_source::missingFileIsNotADisappearance()
{
    QTemporaryDir root;
    layOut(root.path(), mains("0") + Files{{"BAT0/type", "Battery"},
                                           {"BAT0/present", "1"},
                                           {"BAT0/status", "Discharging"}});
    SysfsPowerSource source(root.path());
    const int listings = source.listings();
    for (int i = 0; i < 3; ++i)
        source.check();
    QCOMPARE(source.listings(), listings);
    QCOMPARE(source.readings(), reading(0, 255, 255));

    // The files a supply has are noted when the folder is listed (the kernel adds none to a
    // supply it has announced): one that turns up is read from the next listing on.
    layOut(root.path(), Files{{"BAT0/capacity", "44"}});
    source.setListInterval(20);
    QTest::qWait(40);
    source.check();
    QCOMPARE(source.readings(), reading(0, 0, 44));
    QCOMPARE(source.listings(), listings + 1);
}

void tst_sysfs_power_source::listedAgainAfterTheListInterval()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1"));
    SysfsPowerSource source(root.path());
    QCOMPARE(source.readings(), reading(1, 128, 255));

    // A battery put in, on a driver that says nothing: found at the next listing.
    layOut(root.path(), battery("1", "Charging", "33"));
    source.check();
    QCOMPARE(source.readings(), reading(1, 128, 255));
    source.setListInterval(20);
    QTest::qWait(40);
    source.check();
    QCOMPARE(source.readings(), reading(1, 8, 33));
}

void tst_sysfs_power_source::checksOnlyWhereNothingAnnounces_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("hearsUevents");
    QTest::addColumn<int>("checkMs");

    // On battery the run-time counter's second checks; this wake-up only stands in for it.
    QTest::newRow("on battery") << mains("0") + battery("1", "Discharging", "50") << true
                                << SysfsPowerSource::kBatteryCheckMs;
    // Capacity changes while charging are not announced by every driver.
    QTest::newRow("charging") << mains("1") + battery("1", "Charging", "50") << true
                              << SysfsPowerSource::kChargingCheckMs;
    // Some firmware does not announce an unplugging.
    QTest::newRow("full") << mains("1") + battery("1", "Full", "100") << true
                          << SysfsPowerSource::kMainsCheckMs;
    QTest::newRow("not charging") << mains("1") + battery("1", "Not charging", "80") << true
                                  << SysfsPowerSource::kMainsCheckMs;
    // Without a battery an unplugging leaves nothing to show, and a battery put in is announced.
    QTest::newRow("no battery") << mains("1") << true << 0;
    // Without uevents an unplugging, or a battery put in, is found only by looking.
    QTest::newRow("full, deaf") << mains("1") + battery("1", "Full", "100") << false
                                << SysfsPowerSource::kDeafCheckMs;
    QTest::newRow("no battery, deaf") << mains("1") << false << SysfsPowerSource::kDeafCheckMs;
    QTest::newRow("charging, deaf") << mains("1") + battery("1", "Charging", "50") << false
                                    << SysfsPowerSource::kChargingCheckMs;
}

void tst_sysfs_power_source::checksOnlyWhereNothingAnnounces()
{
    QFETCH(Files, files);
    QFETCH(bool, hearsUevents);
    QFETCH(int, checkMs);
    QTemporaryDir root;
    layOut(root.path(), files);
    UeventFixture fixture(root.path());
    if (!hearsUevents) {
        QVERIFY(fixture.send(QByteArray())); // what a closed peer reads as
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.source.listensForUevents(), 5000);
    }
    QCOMPARE(fixture.source.checkInterval(), checkMs);
    fixture.source.stop();
    QCOMPARE(fixture.source.checkInterval(), 0);
}

void tst_sysfs_power_source::batteryCheckStandsInForTheCounter()
{
    QTemporaryDir root;
    layOut(root.path(), mains("0") + battery("1", "Discharging", "50"));
    SysfsPowerSource source(root.path());
    source.start();
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);

    // The counter's seconds keep moving the wake-up on: while they come, it never does.
    int capacity = 50;
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(SysfsPowerSource::kBatteryCheckMs * 2)) {
        layOut(root.path(), battery("1", "Discharging", QByteArray::number(--capacity)));
        QTest::qWait(1000);
        QCOMPARE(source.readings(), reading(0, 0, qint16(capacity + 1)));
        source.refresh();
        QCOMPARE(source.readings(), reading(0, 0, qint16(capacity)));
    }
    // Without them it comes by itself.
    layOut(root.path(), battery("1", "Discharging", QByteArray::number(--capacity)));
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(0, 0, qint16(capacity)),
                              SysfsPowerSource::kBatteryCheckMs * 2);
}

void tst_sysfs_power_source::counterSecondReadsTheLevels()
{
    QTemporaryDir root;
    layOut(root.path(), mains("0") + battery("1", "Discharging", "50"));
    UeventFixture fixture(root.path());
    SysfsPowerSource &source = fixture.source;

    // While uevents are heard, the second reads what changes unannounced: the charge level.
    layOut(root.path(), battery("1", "Discharging", "48"));
    source.refresh();
    QCOMPARE(source.readings(), reading(0, 0, 48));
    // The kernel's announcement brings a change at once, without waiting for a second.
    layOut(root.path(), mains("1") + battery("1", "Charging", "48"));
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    QVERIFY(fixture.send(uevent("change", "power_supply")));
    QVERIFY(changed.wait(5000));
    QCOMPARE(source.readings(), reading(1, 8, 48));

    // Deaf to them, the second reads everything.
    QVERIFY(fixture.send(QByteArray()));
    QTRY_VERIFY_WITH_TIMEOUT(!source.listensForUevents(), 5000);
    layOut(root.path(), mains("0") + battery("1", "Discharging", "47"));
    source.refresh();
    QCOMPARE(source.readings(), reading(0, 0, 47));
}

void tst_sysfs_power_source::counterSecondKeepsItsFilesOpen_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("levelFile");
    QTest::addColumn<int>("filesRead");
    QTest::addColumn<QByteArray>("replaced");
    QTest::addColumn<int>("percent");

    // One battery: its capacity alone for the level, its status and the mains' online for a
    // plugging in.
    QTest::newRow("one battery") << mains("0") + battery("1", "Discharging", "50")
                                 << QStringLiteral("BAT0/capacity") << 3 << QByteArray("10") << 10;
    // Two batteries are summed by energy: each one's energy alone, its capacity unread, and
    // each one's status.
    const Files energy = {{"BAT0/energy_now", "25000000"},
                          {"BAT0/energy_full", "50000000"},
                          {"BAT1/energy_now", "25000000"},
                          {"BAT1/energy_full", "50000000"}};
    const Files twoBatteries = mains("0") + battery("1", "Discharging", "50") +
                               battery("1", "Discharging", "50", QStringLiteral("BAT1"));
    QTest::newRow("two batteries") << twoBatteries + energy << QStringLiteral("BAT1/energy_now")
                                   << 5 << QByteArray("5000000") << 30;
    // By charge, converted with the voltage: each one's charge alone (and its status).
    const Files charge = {{"BAT0/charge_now", "25000000"},  {"BAT0/charge_full", "50000000"},
                          {"BAT0/voltage_now", "12000000"}, {"BAT1/charge_now", "25000000"},
                          {"BAT1/charge_full", "50000000"}, {"BAT1/voltage_now", "12000000"}};
    QTest::newRow("two batteries by charge")
        << twoBatteries + charge << QStringLiteral("BAT0/charge_now") << 5 << QByteArray("5000000")
        << 30;
    // Neither gives an energy: the mean of their capacities.
    QTest::newRow("two batteries by capacity")
        << twoBatteries << QStringLiteral("BAT1/capacity") << 5 << QByteArray("10") << 30;
    // One gives an energy: the sum takes its energy, and the other's capacity is not used.
    QTest::newRow("energy beside capacity only")
        << twoBatteries + Files{{"BAT0/energy_now", "25000000"}, {"BAT0/energy_full", "50000000"}}
        << QStringLiteral("BAT0/energy_now") << 4 << QByteArray("5000000") << 10;
}

void tst_sysfs_power_source::counterSecondKeepsItsFilesOpen()
{
    // Opening a file costs far more than reading one already open: the seconds on battery
    // read the same open files again, and only those that may change unannounced.
    QFETCH(Files, files);
    QFETCH(QString, levelFile);
    QFETCH(int, filesRead);
    QFETCH(QByteArray, replaced);
    QFETCH(int, percent);
    QTemporaryDir root;
    layOut(root.path(), files);
    UeventFixture fixture(root.path());
    SysfsPowerSource &source = fixture.source;
    source.refresh();
    const int listings = source.listings();
    const int filesOpened = source.heldFileOpens();
    const int reads = source.heldFileReads();
    source.refresh();
    QCOMPARE(source.heldFileReads() - reads, filesRead);

    // Rewritten in place, as the kernel's files are.
    PowerReadings before = source.readings();
    const auto levelValue = [&levelFile](int i) {
        return levelFile.endsWith(QStringLiteral("capacity"))
                   ? QByteArray::number(40 - 2 * i)
                   : QByteArray::number(20000000 - i * 1000000);
    };
    qint16 firstPercent = 0;
    for (int i = 0; i < 5; ++i) {
        layOut(root.path(), Files{{levelFile, levelValue(i)}});
        source.refresh();
        QVERIFY(source.readings() != before);
        before = source.readings();
        if (i == 0)
            firstPercent = before.percent;
    }
    QCOMPARE(source.heldFileOpens(), filesOpened);

    // The whole check, and the folder listed again, read the same open files.
    const int opens = SupplyAttribute::opensInProcess();
    source.check();
    source.setListInterval(20);
    QTest::qWait(40);
    source.check();
    source.setListInterval(SysfsPowerSource::kListIntervalMs);
    QCOMPARE(source.listings(), listings + 1);
    QCOMPARE(SupplyAttribute::opensInProcess(), opens);

    // Replaced at its path by another file, as a test bed does: opened again, and followed.
    const QString path = root.filePath(levelFile);
    QFile replacement(path + QStringLiteral(".new"));
    QVERIFY(replacement.open(QIODevice::WriteOnly));
    replacement.write(replaced + '\n');
    replacement.close();
    QVERIFY(std::rename(QFile::encodeName(replacement.fileName()).constData(),
                        QFile::encodeName(path).constData()) == 0);
    source.refresh();
    QCOMPARE(source.readings().percent, qint16(percent));
    QCOMPARE(source.heldFileOpens(), filesOpened + 1);

    // Removed, then written anew at its path; then removed for good.
    QVERIFY(QFile::remove(path));
    layOut(root.path(), Files{{levelFile, levelValue(0)}});
    source.refresh();
    QCOMPARE(source.readings().percent, firstPercent);
    QCOMPARE(source.heldFileOpens(), filesOpened + 2);
    QVERIFY(QFile::remove(path));
    source.refresh();
    QVERIFY(source.readings().percent != firstPercent);
    QCOMPARE(source.listings(), listings + 1);
}

void tst_sysfs_power_source::powerChangesNobodyAnnounces_data()
{
    QTest::addColumn<Files>("before");
    QTest::addColumn<Files>("after");
    QTest::addColumn<qint16>("acStatus");

    // Firmware that announces no change of its AC supply, on a machine whose other supplies
    // are announced: on battery the counter's second finds a plugging in, on external power
    // the check every kMainsCheckMs an unplugging. Each file is changed in place.
    QTest::newRow("plugged in, on battery")
        << mains("0") + battery("1", "Discharging", "50")
        << mains("1") + battery("1", "Charging", "50") << qint16(1);
    QTest::newRow("plugged in, only the mains online, on battery")
        << mains("0") + battery("1", "Discharging", "50") << mains("1") << qint16(1);
    QTest::newRow("plugged in, no mains supply, on battery")
        << battery("1", "Discharging", "50") << battery("1", "Full", "50") << qint16(1);
    QTest::newRow("unplugged, on mains")
        << mains("1") + battery("1", "Full", "100")
        << mains("0") + battery("1", "Discharging", "100") << qint16(0);
    QTest::newRow("unplugged, no mains supply, on mains")
        << battery("1", "Not charging", "80") << battery("1", "Discharging", "80") << qint16(0);
}

void tst_sysfs_power_source::powerChangesNobodyAnnounces()
{
    QFETCH(Files, before);
    QFETCH(Files, after);
    QFETCH(qint16, acStatus);
    QTemporaryDir root;
    layOut(root.path(), before);
    UeventFixture fixture(root.path());
    SysfsPowerSource &source = fixture.source;
    QVERIFY(source.listensForUevents());
    QVERIFY(source.readings().acStatus != acStatus);
    const int listings = source.listings();
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);

    layOut(root.path(), after);
    if (acStatus == 1) {
        source.refresh();
        QCOMPARE(source.readings().acStatus, acStatus);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(source.readings().acStatus, acStatus,
                                  4 * SysfsPowerSource::kMainsCheckMs);
    }
    QCOMPARE(changed.count(), 1);
    // The held files tell of it; the folder is not listed for it.
    QCOMPARE(source.listings(), listings);
}

void tst_sysfs_power_source::classifiesUevents_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<SysfsPowerSource::Uevent>("expected");
    using U = SysfsPowerSource::Uevent;

    QTest::newRow("change") << uevent("change", "power_supply") << U::Change;
    QTest::newRow("add") << uevent("add", "power_supply") << U::AddOrRemove;
    QTest::newRow("remove") << uevent("remove", "power_supply") << U::AddOrRemove;
    QTest::newRow("online") << uevent("online", "power_supply") << U::Change;
    QTest::newRow("other subsystem") << uevent("change", "usb") << U::Other;
    QTest::newRow("subsystem as a prefix") << uevent("change", "power_supply_x") << U::Other;
    QTest::newRow("no header") << QByteArray("SUBSYSTEM=power_supply") << U::Other;
    QTest::newRow("udev's framing") << udevFramed(uevent("change", "power_supply")) << U::Change;
    QTest::newRow("udev's framing, add")
        << udevFramed(uevent("add", "power_supply")) << U::AddOrRemove;
    QTest::newRow("udev's framing, other subsystem")
        << udevFramed(uevent("change", "usb")) << U::Other;
    QTest::newRow("udev's framing cut short")
        << udevFramed(uevent("change", "power_supply")).left(30) << U::Other;
    QTest::newRow("udev's header alone") << QByteArray("libudev\0\xfe\xed\xca\xfe", 12) << U::Other;
    QTest::newRow("empty") << QByteArray() << U::Other;
}

void tst_sysfs_power_source::classifiesUevents()
{
    QFETCH(QByteArray, message);
    QFETCH(SysfsPowerSource::Uevent, expected);
    QCOMPARE(SysfsPowerSource::classifyUevent(message), expected);
}

void tst_sysfs_power_source::ueventBringsAChangeAtOnce()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Charging", "60"));
    UeventFixture fixture(root.path());
    QVERIFY(fixture.source.listensForUevents());
    QSignalSpy changed(&fixture.source, &PowerSource::PowerStatusChanged);

    layOut(root.path(), mains("0") + battery("1", "Discharging", "60"));
    QVERIFY(fixture.send(uevent("change", "power_supply")));
    QVERIFY(changed.wait(5000));
    QCOMPARE(fixture.source.readings(), reading(0, 0, 60));

    // A burst of messages: one check for all that were waiting.
    layOut(root.path(), battery("1", "Discharging", "59"));
    for (int i = 0; i < 10; ++i)
        QVERIFY(fixture.send(uevent("change", "power_supply")));
    QVERIFY(changed.wait(5000));
    QCOMPARE(fixture.source.readings(), reading(0, 0, 59));
    QTest::qWait(50);
    QCOMPARE(changed.count(), 2);
}

void tst_sysfs_power_source::userSpaceUeventIsRefused()
{
    // A process allowed to send on the uevent family (root, a container's root) is not the
    // kernel: only the kernel's own messages (port 0) tell of a change.
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Charging", "60"));
    SysfsPowerSource source(root.path());
    source.start();
    const int listener =
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    QVERIFY(listener >= 0);
    sockaddr_nl own{};
    own.nl_family = AF_NETLINK;
    socklen_t length = sizeof own;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&own), sizeof own) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&own), &length) == 0);
    const int sender = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    QVERIFY(sender >= 0);
    sockaddr_nl to{};
    to.nl_family = AF_NETLINK;
    to.nl_pid = own.nl_pid;
    const QByteArray message = uevent("change", "power_supply");
    const ssize_t sent = ::sendto(sender, message.constData(), size_t(message.size()), 0,
                                  reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(sender);
    if (sent != message.size()) {
        ::close(listener);
        QSKIP("no sending on the uevent family here (it takes CAP_NET_ADMIN)");
    }
    pollfd waiting{listener, POLLIN, 0};
    QCOMPARE(::poll(&waiting, 1, 5000), 1);

    layOut(root.path(), mains("0") + battery("1", "Discharging", "60"));
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    source.listenForUevents(listener);
    // The message is read and set aside: the unplugging waits for the next check.
    QTRY_COMPARE_WITH_TIMEOUT(::poll(&waiting, 1, 0), 0, 5000);
    QTest::qWait(100);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(source.readings(), reading(1, 8, 60));
}

void tst_sysfs_power_source::ueventOfAnotherSubsystemReadsNothing()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Charging", "60"));
    UeventFixture fixture(root.path());
    QSignalSpy changed(&fixture.source, &PowerSource::PowerStatusChanged);

    layOut(root.path(), mains("0"));
    QVERIFY(fixture.send(uevent("change", "usb")));
    QVERIFY(fixture.send(uevent("add", "input")));
    QTest::qWait(100);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fixture.source.readings(), reading(1, 8, 60));
}

void tst_sysfs_power_source::ueventAddListsAgain()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1"));
    UeventFixture fixture(root.path());
    QSignalSpy changed(&fixture.source, &PowerSource::PowerStatusChanged);
    const int listings = fixture.source.listings();

    layOut(root.path(), battery("1", "Charging", "71"));
    QVERIFY(fixture.send(uevent("add", "power_supply")));
    QVERIFY(changed.wait(5000));
    QCOMPARE(fixture.source.readings(), reading(1, 9, 71));
    QCOMPARE(fixture.source.listings(), listings + 1);
}

void tst_sysfs_power_source::ueventSourceGoneLeavesTheChecks()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1"));
    UeventFixture fixture(root.path());
    QCOMPARE(fixture.source.checkInterval(), 0);
    QVERIFY(fixture.send(QByteArray())); // what a closed peer reads as
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.source.listensForUevents(), 5000);
    QVERIFY(fixture.source.isRunning());
    QCOMPARE(fixture.source.checkInterval(), SysfsPowerSource::kDeafCheckMs);
}

void tst_sysfs_power_source::listensToTheKernelWhileRunning()
{
    QTemporaryDir root;
    SysfsPowerSource source(root.path());
    source.start();
    QVERIFY(source.listensForUevents());
    source.stop();
}

void tst_sysfs_power_source::changesInPlaceWhereNoUeventComes()
{
    // A network namespace owned by a user namespace of its own (rootless containers, sandboxes
    // with a network of their own) receives no kernel uevent: this test runs itself in one.
    const char *inside = "TOVARIN_TEST_IN_NAMESPACE";
    if (qEnvironmentVariableIsEmpty(inside)) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(inside), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-Urn"), QCoreApplication::applicationFilePath(),
                     QString::fromLatin1(QTest::currentTestFunction())});
        if (!child.waitForStarted())
            QSKIP("no unshare here");
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        if (child.exitCode() != 0 && output.startsWith("unshare:"))
            QSKIP(output.constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        return;
    }
    QVERIFY(!SysfsPowerSource::kernelUeventsArrive());
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Full", "100"));
    SysfsPowerSource source(root.path());
    source.start();
    QCOMPARE(source.checkInterval(), SysfsPowerSource::kDeafCheckMs);
    constexpr int kBoundMs = 4 * SysfsPowerSource::kDeafCheckMs;

    // Unplugged and plugged in again, each file changed in place, no refresh() coming.
    layOut(root.path(), mains("0") + battery("1", "Discharging", "99"));
    QTRY_COMPARE_WITH_TIMEOUT(source.readings().acStatus, qint16(0), kBoundMs);
    layOut(root.path(), mains("1") + battery("1", "Charging", "99"));
    QTRY_COMPARE_WITH_TIMEOUT(source.readings().acStatus, qint16(1), kBoundMs);
    QCOMPARE(source.checkInterval(), SysfsPowerSource::kChargingCheckMs);

    // A battery taken out and put back whole, its folder gone and back.
    QVERIFY(QDir(root.filePath(QStringLiteral("BAT0"))).removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(source.readings().batteryStatus, qint16(128), kBoundMs);
    layOut(root.path(), battery("1", "Full", "100"));
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(1, 1, 100), kBoundMs);
    QCOMPARE(source.checkInterval(), SysfsPowerSource::kDeafCheckMs);
}

QTEST_GUILESS_MAIN(tst_sysfs_power_source)
#include "tst_sysfs_power_source.moc"
