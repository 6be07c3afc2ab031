/*
 * Checks the power source that reads a folder of supplies, one subfolder per supply and one small
 * text file per attribute. Each test builds such a folder in a temporary directory, points a
 * SysfsPowerSource at it and compares readings() with an expected PowerReadings. The table-driven
 * test covers how file contents turn into AC status, battery status and percent. The later tests
 * rewrite the folder under a source that has already read it, and count PowerStatusChanged to see
 * when a change is noticed and how often it is reported.
 */
#include "platform/SysfsPowerSource.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/PowerReadingsPrinting.h"

namespace {

using Files = QList<QPair<QString, QByteArray>>;

// Lays out a fake power-supply folder: each entry is "SUPPLY/attribute" and its content,
// written as the kernel does, with a trailing newline.
void layOut(const QString &root, const Files &files)
{
    for (const auto &[name, content] : files) {
        // A name such as "BAT0/status" holds the supply's folder and the attribute, so the folder
        // has to be made first: QFile creates the file but not its parent directories.
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // Truncate lets a second layOut() over the same root replace old contents. Files that the
        // new list does not name keep what they held, which changeIsPickedUp() relies on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content + '\n');
    }
}

// The value is passed as raw text, so that a row can also supply something that is no number, such
// as "?".
Files mains(const QByteArray &online, const QString &name = QStringLiteral("AC"))
{
    return {{name + "/type", "Mains"}, {name + "/online", online}};
}

// Writes the four attributes in their normal form. Rows that need one left out, or an extra one
// such as scope, build or append a Files list themselves.
Files battery(const QByteArray &present, const QByteArray &status, const QByteArray &capacity,
              const QString &name = QStringLiteral("BAT0"))
{
    return {{name + "/type", "Battery"},
            {name + "/present", present},
            {name + "/status", status},
            {name + "/capacity", capacity}};
}

// Takes the three values the folder decides; the fourth field is 1 in every reading expected here.
PowerReadings reading(qint16 ac, qint16 battery, qint16 percent)
{
    return {ac, battery, percent, 1};
}

} // namespace

class tst_sysfs_power_source : public QObject
{
    Q_OBJECT
private slots:
    void readsTheFolder_data();
    void readsTheFolder();
    void missingFolderReadsAsNoBattery();
    void changeIsPickedUp();
    void startReadsAtOnce();
};

void tst_sysfs_power_source::readsTheFolder_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<PowerReadings>("expected");

    // Charging shows as 8 in the battery status, here with a middling 57 percent that adds no
    // level of its own.
    QTest::newRow("on mains, charging")
        << mains("1") + battery("1", "Charging", "57") << reading(1, 8, 57);
    // Without charging, the status follows the percent: in this file's cases 70 and more give 1,
    // 40 to 60 give 0, and 30 and 12 give 2.
    QTest::newRow("on battery, discharging")
        << mains("0") + battery("1", "Discharging", "80") << reading(0, 1, 80);
    QTest::newRow("on battery, low")
        << mains("0") + battery("1", "Discharging", "12") << reading(0, 2, 12);
    QTest::newRow("full") << mains("1") + battery("1", "Full", "100") << reading(1, 1, 100);
    // "Not charging" on mains must not set the 8: at 50 percent the status is plain 0.
    QTest::newRow("not charging") << mains("1") + battery("1", "Not charging", "50")
                                  << reading(1, 0, 50);
    // A battery folder may exist for an empty bay. present = 0 outranks the capacity file, so the
    // percent is 255 (unknown) and not the 0 written there.
    QTest::newRow("battery not present")
        << mains("1") + battery("0", "Unknown", "0") << reading(1, 128, 255);
    QTest::newRow("no battery at all") << mains("1") << reading(1, 128, 255);
    // With no mains entry to ask and no battery to run on, the AC status reads as 1.
    QTest::newRow("empty folder") << Files() << reading(1, 128, 255);
    // Without a usable capacity the battery status becomes 255 as well, not just the percent,
    // although the status file does say "Discharging".
    QTest::newRow("capacity file missing") << mains("0") + Files{{"BAT0/type", "Battery"},
                                                                 {"BAT0/present", "1"},
                                                                 {"BAT0/status", "Discharging"}}
                                           << reading(0, 255, 255);
    QTest::newRow("capacity not a number")
        << mains("0") + battery("1", "Discharging", "garbage") << reading(0, 255, 255);
    // An unreadable online value counts as 0, on battery, and leaves the battery's own values
    // alone.
    QTest::newRow("online not a number")
        << mains("?") + battery("1", "Discharging", "40") << reading(0, 0, 40);
    // A USB charger or a mouse's battery (scope Device) is not the machine's supply.
    QTest::newRow("USB supply ignored") << Files{{"usb/type", "USB"}, {"usb/online", "0"}} +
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
    // The first supply of each type by name.
    QTest::newRow("first battery by name")
        << mains("0") + battery("1", "Discharging", "20", QStringLiteral("BAT1")) +
               battery("1", "Discharging", "90", QStringLiteral("BAT0"))
        << reading(0, 1, 90);
    // AC0 is offline and AC1 online. The expected 0 shows that the first one by name is used and
    // that the mains are not combined.
    QTest::newRow("first mains by name")
        << mains("0", QStringLiteral("AC0")) + mains("1", QStringLiteral("AC1")) +
               battery("1", "Discharging", "50")
        << reading(0, 0, 50);
    // Names alone say nothing: the type file decides.
    QTest::newRow("type decides, not the name")
        << Files{{"BAT0/type", "Mains"}, {"BAT0/online", "1"}} +
               battery("1", "Discharging", "70", QStringLiteral("ADP1"))
        << reading(1, 1, 70);
}

// start() is not called: a source that has merely been constructed must already return the
// folder's values.
void tst_sysfs_power_source::readsTheFolder()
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
    // Here the root itself does not exist, unlike the "empty folder" row, where it exists and
    // holds nothing. Both must give the same reading.
    SysfsPowerSource source(root.filePath(QStringLiteral("absent")));
    QCOMPARE(source.readings(), reading(1, 128, 255));
}

void tst_sysfs_power_source::changeIsPickedUp()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Charging", "60"));
    SysfsPowerSource source(root.path());
    source.start();
    // Connected after start(), so that a signal raised by the first read could not be counted
    // below.
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    QCOMPARE(source.readings(), reading(1, 8, 60));

    // Unplugged: online and status change between two checks; one event for the pair.
    layOut(root.path(), mains("0") + battery("1", "Discharging", "60"));
    // The waiting macro runs the event loop, which lets the running source make its own checks;
    // nothing here calls check() for it.
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(0, 0, 60), 10000);
    QCOMPARE(changed.count(), 1);

    // Only the battery files are rewritten. The mains file still says 0 from the step before, so
    // the AC status stays 0 while 30 percent moves the battery status from 0 to 2.
    layOut(root.path(), battery("1", "Discharging", "30"));
    QTRY_COMPARE_WITH_TIMEOUT(source.readings(), reading(0, 2, 30), 10000);
    QCOMPARE(changed.count(), 2);

    // A check that finds the same values raises nothing.
    source.check();
    QCOMPARE(changed.count(), 2);
}

void tst_sysfs_power_source::startReadsAtOnce()
{
    QTemporaryDir root;
    layOut(root.path(), mains("1") + battery("1", "Charging", "60"));
    SysfsPowerSource source(root.path());
    source.start();
    QVERIFY(source.isRunning());
    // Stopped before the files change, so that the new values can only be found by the second
    // start().
    source.stop();
    QVERIFY(!source.isRunning());
    // start() reads at once, without waiting for the first tick.
    layOut(root.path(), mains("0") + battery("1", "Discharging", "60"));
    QSignalSpy changed(&source, &PowerSource::PowerStatusChanged);
    source.start();
    // No event loop turn lies between start() and this line, so the signal must have been raised
    // inside start() itself.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(source.readings(), reading(0, 0, 60));
}

QTEST_GUILESS_MAIN(tst_sysfs_power_source)
#include "tst_sysfs_power_source.moc"
