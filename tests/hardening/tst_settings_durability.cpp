// No lost settings: a save killed at any moment leaves a whole tovarin.ini (the old one or the
// new one); an end asked for by SIGTERM saves, and never overwrites settings not yet read; a
// read-only program folder and a full disk cost one log line and nothing else.
#include "Tmpfs.h"
#include "app/Program.h"
#include "log/debug_FORM.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/files/ProgramLayout.h"
#include "settings/SettingsFile.h"
#include "settings/config_FORM.h"
#include "support/FakePowerSource.h"
#include "support/ProgramFolderFixture.h"
#include "support/StderrCapture.h"
#include "support/UPowerMockBus.h"
#include "support/WriteFile.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Settings that differ from the design values in every line, written as a save writes them.
QByteArray settingsFile(const QString &sender, const QString &sampling)
{
    return QStringLiteral("WindowPositionLeft=1500\r\n"
                          "WindowPositionTop=3000\r\n"
                          "SamplingTime=%2\r\n"
                          "AllwaysOnTop=1\r\n"
                          "BatteryFull=90\r\n"
                          "BatteryMedium=45\r\n"
                          "BatteryLower=15\r\n"
                          "BatteryDone=3\r\n"
                          "BackPicture=sakura\r\n"
                          "PomuIP=127.0.0.2\r\n"
                          "PomuPort=9801\r\n"
                          "PomuSender=%1\r\n"
                          "PomuDesc=0\r\n"
                          "PomuTalk=0\r\n")
        .arg(sender, sampling)
        .toLatin1();
}

const QString kSenderA = QStringLiteral("A");
const QString kSenderB = QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// A long loop is run in shares side by side (tests/CMakeLists.txt): TOVARIN_LOOP_SHARE "k/n"
// runs the k-th of n shares of the loop's turns, "0/n" none of them (the loop's shares have
// entries of their own); unset, the whole loop. The shares add up to the whole.
struct Turns {
    int first = 0;
    int count = 0;
};

std::optional<Turns> loopShare(int total)
{
    const QStringList share = qEnvironmentVariable("TOVARIN_LOOP_SHARE").split(QLatin1Char('/'));
    bool kOk = false, nOk = false;
    const int k = share.size() == 2 ? share.at(0).toInt(&kOk) : 0;
    const int n = share.size() == 2 ? share.at(1).toInt(&nOk) : 0;
    if (!kOk || !nOk || n <= 0 || k < 0 || k > n)
        return Turns{0, total};
    if (k == 0)
        return std::nullopt;
    // The first total % n shares take one turn more.
    const int base = total / n, extra = total % n;
    return Turns{(k - 1) * base + std::min(k - 1, extra), base + (k <= extra ? 1 : 0)};
}

// The child of the kill loop: reads the file, then saves the two sets of values in turn as
// fast as it can until it is killed. Writes one byte to stdout once it has saved once.
int saveLoop(const QString &folder)
{
    FakePowerSource power;
    Program program(power, folder);
    program.endProcess = [] {};
    program.IniFile = QDir(folder).filePath(QStringLiteral("tovarin.ini"));
    program.Load_INI();
    pomuConfig_FORM *pomu = program.pomuConfigForm();
    config_FORM *config = program.configForm();
    for (quint64 n = 0;; ++n) {
        const bool a = n % 2;
        pomu->pomuSender_TXT->setText(a ? kSenderA : kSenderB);
        config->samplingTime_TXT->setText(a ? QStringLiteral("500") : QStringLiteral("700"));
        program.Save_INI();
        if (n == 0) {
            std::fputc('!', stdout);
            std::fflush(stdout);
        }
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int logEntries(Program &program, const QString &text)
{
    return int(program.debugForm()->logText().count(text));
}

// A save that failed: one log line saying so and nothing else since `before`, and the file
// on disk still the one given.
void expectOneFailedSave(Program &program, int before, const QByteArray &file)
{
    QCOMPARE(logEntries(program, QStringLiteral("Save_INI: could not write ")), 1);
    const QString added = program.debugForm()->logText().mid(before);
    QVERIFY2(added.startsWith(QStringLiteral("Save_INI: could not write ")), qPrintable(added));
    QCOMPARE(added.count(QStringLiteral("Save_INI")), 1);
    QCOMPARE(readFile(program.IniFile), file);
}

} // namespace

class tst_SettingsDurability : public QObject
{
    Q_OBJECT
private slots:
    void unloadDuringStartUp_data();
    void unloadDuringStartUp();
    void killedInTheMiddleOfSaves();
    void sigtermAtAnyMoment();
    void readOnlyFolder();
    void failedExitSaveIsSaidOnStderr_data();
    void failedExitSaveIsSaidOnStderr();
    void fullDisk();
};

void tst_SettingsDurability::unloadDuringStartUp_data()
{
    QTest::addColumn<qint16>("acStatus");
    // On battery, start-up lets pending events run before the settings are read.
    QTest::newRow("on battery") << qint16(0);
    QTest::newRow("on mains") << qint16(1);
}

void tst_SettingsDurability::unloadDuringStartUp()
{
    QFETCH(qint16, acStatus);
    FakePowerSource power({acStatus, 1, 80, 1});
    ProgramFolderFixture dir;
    const QByteArray file = settingsFile(kSenderA, QStringLiteral("500"));
    dir.write(QStringLiteral("tovarin.ini"), file);
    Program program(power, dir.path());
    main_FORM &form = program.widget();
    QByteArray atEnd;
    bool ended = false;
    program.endProcess = [&] {
        if (!ended)
            atEnd = dir.read(QStringLiteral("tovarin.ini"));
        ended = true;
    };
    // The unload request (SIGTERM, a log-off) is already waiting when start-up begins.
    QTimer::singleShot(0, &form, [&form] { form.close(); });
    program.Form_Load();
    QTRY_VERIFY(ended);
    // Whether it came before the reading (nothing saved) or after it (the settings read are
    // saved), the user's settings are what the file holds.
    QCOMPARE(atEnd, file);
}

void tst_SettingsDurability::killedInTheMiddleOfSaves()
{
    const std::optional<Turns> share = loopShare(envInt("TOVARIN_KILL_LOOPS", 1000));
    if (!share)
        QSKIP("run in shares of its own");
    const int kills = share->count;
    ProgramFolderFixture dir;
    const QString ini = dir.file(QStringLiteral("tovarin.ini"));
    const QByteArray a = settingsFile(kSenderA, QStringLiteral("500"));
    const QByteArray b = settingsFile(kSenderB, QStringLiteral("700"));
    writeFile(ini, a);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOVARIN_SAVE_LOOP"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    int leftovers = 0;
    int killedMidWrite = 0;
    for (int n = 0; n < kills; ++n) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(5000));
        QVERIFY2(child.waitForReadyRead(10000), "the saving child did not start saving");
        // Somewhere within the next few saves.
        ::usleep(QRandomGenerator::global()->bounded(2000u));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QByteArray now = readFile(ini);
        QVERIFY2(
            now == a || now == b,
            qPrintable(QStringLiteral("kill %1 left: %2").arg(n).arg(QString::fromLocal8Bit(now))));
        QCOMPARE(now.count("\r\n"), 14);
        // A save cut short leaves its temporary file behind, never a cut tovarin.ini.
        const QStringList temporary =
            QDir(dir.path())
                .entryList({QStringLiteral("tovarin.ini.*")}, QDir::Files | QDir::Hidden);
        if (!temporary.isEmpty()) {
            ++killedMidWrite;
            leftovers += int(temporary.size());
            for (const QString &name : temporary)
                QFile::remove(dir.file(name));
        }
    }
    qInfo("%d kills: tovarin.ini whole every time; %d kills came in the middle of a write", kills,
          killedMidWrite);
}

void tst_SettingsDurability::sigtermAtAnyMoment()
{
    const std::optional<Turns> share = loopShare(envInt("TOVARIN_SIGTERM_RUNS", 40));
    if (!share)
        QSKIP("run in shares of its own");
    const int runs = share->count;
    // The real program, in a program folder of its own, on battery through a mocked UPower.
    UPowerMockBus bus;
    if (!bus.start() || !bus.startUPower())
        QSKIP(qPrintable(QStringLiteral("no private bus: ") + bus.errorString()));
    QVERIFY(bus.setupDisplayDevice(2, 2, 80.0, true));
    QVERIFY(bus.setOnBattery(true));

    ProgramFolderFixture dir;
    const QString program = dir.file(QStringLiteral("tovarin"));
    QVERIFY(QFile::copy(QStringLiteral(TOVARIN_BINARY_DIR "/tovarin"), program));
    // The message table beside the executable makes the folder a program folder.
    dir.write(QStringLiteral("pomu_sstp.txt"), QByteArray());
    const QString ini = dir.file(QStringLiteral("tovarin.ini"));
    const QByteArray file = settingsFile(kSenderA, QStringLiteral("500"));

    QProcessEnvironment env = bus.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent"));
    int handled = 0;
    int beforeHandler = 0;
    for (int n = share->first; n < share->first + runs; ++n) {
        const bool fresh = n % 4 == 3; // some runs start without a settings file
        QFile::remove(ini);
        if (!fresh)
            writeFile(ini, file);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(program, {});
        QVERIFY(child.waitForStarted(5000));
        // From the first moments of start-up to well after it.
        const int delay = fresh ? 1500 : int(QRandomGenerator::global()->bounded(600u));
        QTest::qWait(delay);
        ::kill(pid_t(child.processId()), SIGTERM);
        QVERIFY(child.waitForFinished(10000));
        if (child.exitStatus() == QProcess::NormalExit) {
            ++handled;
            QCOMPARE(child.exitCode(), 0);
        } else {
            // Before the program set up its handler: the default action, nothing written.
            ++beforeHandler;
            QVERIFY(!fresh);
        }
        const QByteArray now = readFile(ini);
        if (fresh) {
            // Well after start-up: the end saved the design values, all fourteen lines.
            QCOMPARE(now.count("\r\n"), 14);
            QCOMPARE(SettingsFile::read(now).entries.size(), SettingsFile::kKeyCount);
        } else {
            QVERIFY2(now == file, qPrintable(QStringLiteral("run %1 (SIGTERM after %2 ms) left: %3")
                                                 .arg(n)
                                                 .arg(delay)
                                                 .arg(QString::fromLocal8Bit(now))));
        }
    }
    qInfo("%d runs: %d ended through the unload request, %d before its handler existed", runs,
          handled, beforeHandler);
    QVERIFY(handled > 0);
}

void tst_SettingsDurability::readOnlyFolder()
{
    Tmpfs folder(QStringLiteral("size=1m"));
    if (!folder.mounted())
        QSKIP("mounting a tmpfs needs root");
    const QByteArray file = settingsFile(kSenderA, QStringLiteral("500"));
    writeFile(folder.file(QStringLiteral("tovarin.ini")), file);
    QVERIFY(folder.makeReadOnly());

    FakePowerSource power;
    Program program(power, folder.path());
    program.endProcess = [] {};
    program.IniFile = folder.file(QStringLiteral("tovarin.ini"));
    program.Load_INI();
    QCOMPARE(program.pomuConfigForm()->pomuSender_TXT->text(), kSenderA);
    const int before = int(program.debugForm()->logText().size());
    program.pomuConfigForm()->pomuSender_TXT->setText(kSenderB);
    program.Save_INI();

    expectOneFailedSave(program, before, file);
    // The program runs on with what the user set.
    QCOMPARE(program.pomuConfigForm()->pomuSender_TXT->text(), kSenderB);
}

void tst_SettingsDurability::fullDisk()
{
    Tmpfs disk(QStringLiteral("size=32k"));
    if (!disk.mounted())
        QSKIP("mounting a tmpfs needs root");
    const QByteArray file = settingsFile(kSenderA, QStringLiteral("500"));
    const QString ini = disk.file(QStringLiteral("tovarin.ini"));
    writeFile(ini, file);
    {
        // Fill what is left.
        QFile filler(disk.file(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
    }

    FakePowerSource power;
    Program program(power, disk.path());
    program.endProcess = [] {};
    program.IniFile = ini;
    program.Load_INI();
    const int before = int(program.debugForm()->logText().size());
    program.pomuConfigForm()->pomuSender_TXT->setText(kSenderB);
    program.Save_INI();

    expectOneFailedSave(program, before, file);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("filler"), QStringLiteral("tovarin.ini")}));

    // Room again: the next save goes through.
    QFile::remove(disk.file(QStringLiteral("filler")));
    program.Save_INI();
    QCOMPARE(readFile(ini), settingsFile(kSenderB, QStringLiteral("500")));
}

enum class Unsavable { ReadOnlyFolder, FileInTheFolderPlace, ConfigHomeIsAFile };
Q_DECLARE_METATYPE(Unsavable)

void tst_SettingsDurability::failedExitSaveIsSaidOnStderr_data()
{
    QTest::addColumn<Unsavable>("fault");
    QTest::newRow("read-only settings folder") << Unsavable::ReadOnlyFolder;
    QTest::newRow("a file in the settings folder's place") << Unsavable::FileInTheFolderPlace;
    QTest::newRow("XDG_CONFIG_HOME is a file") << Unsavable::ConfigHomeIsAFile;
}

// The save at exit comes after the log window has closed: its failure was said nowhere the
// user could see.
void tst_SettingsDurability::failedExitSaveIsSaidOnStderr()
{
    QFETCH(Unsavable, fault);
    std::unique_ptr<Tmpfs> folder;
    QTemporaryDir dir;
    ProgramLayout layout = ProgramLayout::inFolder(dir.path());
    QString ini;
    switch (fault) {
    case Unsavable::ReadOnlyFolder:
        folder = std::make_unique<Tmpfs>(QStringLiteral("size=1m"));
        if (!folder->mounted())
            QSKIP("mounting a tmpfs needs root");
        writeFile(folder->file(QStringLiteral("tovarin.ini")),
                  settingsFile(kSenderA, QStringLiteral("500")));
        writeFile(folder->file(QStringLiteral("pomu_sstp.txt")), "");
        QVERIFY(folder->makeReadOnly());
        layout = ProgramLayout::inFolder(folder->path());
        break;
    case Unsavable::FileInTheFolderPlace:
        // The installed layout makes its folder first: a file is there.
        writeFile(dir.filePath(QStringLiteral("config/tovarin")), "not a folder\n");
        [[fallthrough]];
    case Unsavable::ConfigHomeIsAFile:
        if (fault == Unsavable::ConfigHomeIsAFile)
            writeFile(dir.filePath(QStringLiteral("config")), "not a folder\n");
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("program"))));
        layout = ProgramLayout::resolve({dir.filePath(QStringLiteral("program")),
                                         dir.filePath(QStringLiteral("config")),
                                         dir.filePath(QStringLiteral("data")),
                                         {}});
        QVERIFY(layout.installed());
        break;
    }
    ini = layout.settingsFile();

    FakePowerSource power;
    Program program(power, layout);
    program.endProcess = [] {};
    program.Form_Load();
    StderrCapture stderrText;
    program.widget().close();
    const QString said = stderrText.text();
    QVERIFY2(said.startsWith(QStringLiteral("Tovarin: settings not saved to %1 (").arg(ini)),
             qPrintable(said));
    QCOMPARE(said.count(QLatin1Char('\n')), 1);
    if (fault == Unsavable::ReadOnlyFolder)
        QCOMPARE(readFile(ini), settingsFile(kSenderA, QStringLiteral("500")));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("TOVARIN_SAVE_LOOP");
    if (!folder.isEmpty())
        return saveLoop(folder);
    tst_SettingsDurability test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_durability.moc"
