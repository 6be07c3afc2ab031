// Each file the program reads replaced by something that is no file of its kind: a FIFO
// (opening it waits for a writer for ever), a link to /dev/zero (it never ends) or a file
// past its bound. Found hanging start-up and the skin chooser, and filling the memory.
#include "Watchdog.h"
#include "log/debug_FORM.h"
#include "messaging/MessageTableReader.h"
#include "platform/session/InstanceLock.h"
#include "settings/SettingsFile.h"
#include "skins/SkinFolder.h"
#include "skins/skinSelect_FORM.h"
#include "support/FormLabel.h"
#include "support/StderrCapture.h"
#include "support/WidgetFixture.h"

#include <QListWidget>
#include <QtTest>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

enum class Stand { Fifo, DevZero, PastTheBound };

const QString kSkin = QStringLiteral("x");

QString skinFile(const char *name)
{
    return QStringLiteral("skin/%1/%2").arg(kSkin, QLatin1String(name));
}

qint64 boundOf(const QString &file)
{
    if (file == QLatin1String("tovarin.ini"))
        return SettingsFile::kMaxFileBytes;
    if (file == QLatin1String("pomu_sstp.txt"))
        return MessageTableReader::kMaxFileBytes;
    if (file.endsWith(QLatin1String("position.txt")))
        return SkinFolder::kMaxPositionBytes;
    return SkinFolder::kMaxPictureBytes;
}

// Puts the thing in place of the file and gives what the refusal says.
QString putInPlace(const ProgramFolderFixture &dir, const QString &file, Stand stand)
{
    const QString path = dir.file(file);
    QFile::remove(path);
    switch (stand) {
    case Stand::Fifo:
        if (::mkfifo(QFile::encodeName(path).constData(), 0644) != 0)
            qFatal("mkfifo failed");
        return QStringLiteral("not a regular file but a FIFO");
    case Stand::DevZero:
        if (!QFile::link(QStringLiteral("/dev/zero"), path))
            qFatal("symlink failed");
        return QStringLiteral("not a regular file but a character device");
    case Stand::PastTheBound: {
        // Sparse: no disk space, and no time to write it.
        QFile big(path);
        if (!big.open(QIODevice::WriteOnly) || !big.resize(boundOf(file) + 1))
            qFatal("cannot make a large file");
        return QStringLiteral("larger than %1 bytes").arg(boundOf(file));
    }
    }
    return QString();
}

void addRows(const QStringList &files)
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Stand>("stand");
    for (const QString &file : files) {
        const QByteArray name = file.toUtf8();
        QTest::newRow(name + " is a FIFO") << file << Stand::Fifo;
        QTest::newRow(name + " is a link to /dev/zero") << file << Stand::DevZero;
        QTest::newRow(name + " is past its bound") << file << Stand::PastTheBound;
    }
}

// A program folder with everything in it: a message table, settings naming a complete
// skin with its own bar.
void layOut(const WidgetFixture &f)
{
    f.dir.write(QStringLiteral("pomu_sstp.txt"), "InPowerSourceStart=hello\r\n");
    f.dir.write(QStringLiteral("tovarin.ini"), "PomuSender=me\r\nBackPicture=x\r\n");
    f.writeSkin(kSkin, "PowerSource=5,5\r\nFontColor=FFFFFF\r\n", QSize(200, 120), true);
}

} // namespace

Q_DECLARE_METATYPE(Stand)

class tst_FileFaults : public QObject
{
    Q_OBJECT
private slots:
    void startUp_data();
    void startUp();
    void skinPreview_data();
    void skinPreview();
    void unreadableSettingsAreMentioned();
    void refusedSettingsAreKept_data();
    void refusedSettingsAreKept();
    void saveReplacesNoDevice_data();
    void saveReplacesNoDevice();
    void instanceLockThatIsNoFile_data();
    void instanceLockThatIsNoFile();
};

void tst_FileFaults::startUp_data()
{
    addRows({QStringLiteral("tovarin.ini"), QStringLiteral("pomu_sstp.txt"), skinFile("face.bmp"),
             skinFile("position.txt"), skinFile("progressbar.bmp")});
}

void tst_FileFaults::startUp()
{
    QFETCH(QString, file);
    QFETCH(Stand, stand);
    WidgetFixture f;
    layOut(f);
    const QString problem = putInPlace(f.dir, file, stand);
    {
        Watchdog watchdog(QStringLiteral("start-up with ") + QTest::currentDataTag(), 20s);
        f.program.Form_Load();
    }
    QVERIFY(f.form.isVisible());
    const QString log = f.program.debugForm()->logText();
    const QString path = f.dir.file(file);

    QString said;
    if (file == QLatin1String("tovarin.ini")) {
        said = QStringLiteral("Load_INI: %1 not read (%2)").arg(path, problem);
        // As without a file: nothing of it applied.
        QCOMPARE(f.program.settings().backPicture, QString());
    } else if (file == QLatin1String("pomu_sstp.txt")) {
        said = MessageTableReader::failedLine(path, problem);
    } else {
        said = QStringLiteral("SetObjectPosition: skin \"x\" not applied: %1: %2")
                   .arg(QFileInfo(file).fileName(), problem);
        // The built-in face stays.
        QCOMPARE(f.form.size(), findLabel(f.form, "base_PCT")->size());
        QVERIFY(f.form.size() != QSize(200, 120));
    }
    QVERIFY2(log.contains(said), qPrintable(log));
    // The rest went on: the other files were read.
    if (file != QLatin1String("pomu_sstp.txt"))
        QCOMPARE(f.program.messageTable.text(QStringLiteral("InPowerSourceStart")),
                 QStringLiteral("hello"));
    if (file != QLatin1String("tovarin.ini"))
        QCOMPARE(f.program.settings().backPicture, kSkin);
}

void tst_FileFaults::skinPreview_data()
{
    addRows({skinFile("face.bmp"), skinFile("progressbar.bmp")});
}

void tst_FileFaults::skinPreview()
{
    QFETCH(QString, file);
    QFETCH(Stand, stand);
    WidgetFixture f;
    layOut(f);
    f.dir.write(QStringLiteral("tovarin.ini"), QByteArray());
    f.program.Form_Load();
    const QString problem = putInPlace(f.dir, file, stand);

    QListWidget *list = f.program.skinSelectForm()->skinList_LST;
    QCOMPARE(list->count(), 1);
    {
        Watchdog watchdog(QStringLiteral("the preview with ") + QTest::currentDataTag(), 20s);
        list->setCurrentItem(list->item(0));
    }
    const QString log = f.program.debugForm()->logText();
    QVERIFY2(log.contains(QStringLiteral("skinSelect_FORM: %1 of skin \"x\" not shown: %2")
                              .arg(QFileInfo(file).fileName(), problem)),
             qPrintable(log));
    auto *face = f.program.skinSelectForm()->findChild<QLabel *>(QStringLiteral("facePreview_PCT"));
    QCOMPARE(face->pixmap().isNull(), file.endsWith(QLatin1String("face.bmp")));
}

void tst_FileFaults::unreadableSettingsAreMentioned()
{
    WidgetFixture f;
    layOut(f);
    const QString ini = f.dir.file(QStringLiteral("tovarin.ini"));
    QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0), 0);
    // Root reads a file without permissions all the same: start as another user would, as
    // far as files go (the file-system user id is this thread's alone).
    QCOMPARE(::chmod(QFile::encodeName(f.dir.path()).constData(), 0755), 0);
    const bool root = ::geteuid() == 0;
    if (root)
        ::setfsuid(65534);
    f.program.Form_Load();
    if (root)
        ::setfsuid(0);
    const QString log = f.program.debugForm()->logText();
    QVERIFY2(log.contains(QStringLiteral("Load_INI: %1 not read (Permission denied)").arg(ini)),
             qPrintable(log));
    QCOMPARE(f.program.settings().backPicture, QString());
}

void tst_FileFaults::refusedSettingsAreKept_data()
{
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("past its bound") << true;
    QTest::newRow("unreadable") << false;
}

// A settings file refused at start was overwritten at exit with the design values: the user's
// 3000/1500 became the widget's own place, a 5 MiB file 241 bytes.
void tst_FileFaults::refusedSettingsAreKept()
{
    QFETCH(bool, tooLarge);
    WidgetFixture f;
    layOut(f);
    const QString ini = f.dir.file(QStringLiteral("tovarin.ini"));
    QByteArray bytes = "WindowPositionLeft=3000\r\nWindowPositionTop=1500\r\nPomuSender=me\r\n";
    if (tooLarge) {
        // Lines a text editor would keep: nothing of it is garbage.
        while (bytes.size() <= 5 * SettingsFile::kMaxFileBytes)
            bytes += "; " + QByteArray(78, 'x') + "\r\n";
    }
    f.dir.write(QStringLiteral("tovarin.ini"), bytes);
    const bool root = ::geteuid() == 0;
    if (!tooLarge) {
        QCOMPARE(::chmod(QFile::encodeName(ini).constData(), 0), 0);
        QCOMPARE(::chmod(QFile::encodeName(f.dir.path()).constData(), 0755), 0);
        // Root reads it all the same: start as another user would, as far as files go.
        if (root)
            ::setfsuid(65534);
    }
    f.program.Form_Load();
    if (!tooLarge && root)
        ::setfsuid(0);
    StderrCapture stderrText;
    f.form.close();
    QCOMPARE(f.ended, 1);
    const QString said = stderrText.text();
    QVERIFY2(said.startsWith(QStringLiteral("Tovarin: settings not saved to %1 (").arg(ini)),
             qPrintable(said));
    QCOMPARE(said.count(QLatin1Char('\n')), 1);
    QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner));
    QFile left(ini);
    QVERIFY(left.open(QIODevice::ReadOnly));
    QVERIFY(left.readAll() == bytes);
    const QString log = f.program.debugForm()->logText();
    QVERIFY2(log.contains(QStringLiteral("Save_INI: %1 not written (").arg(ini)), qPrintable(log));
}

void tst_FileFaults::saveReplacesNoDevice_data()
{
    QTest::addColumn<Stand>("stand");
    QTest::newRow("FIFO") << Stand::Fifo;
    // A save renames its new file over the link's target: here /dev/zero itself.
    QTest::newRow("link to /dev/zero") << Stand::DevZero;
}

void tst_FileFaults::saveReplacesNoDevice()
{
    QFETCH(Stand, stand);
    WidgetFixture f;
    layOut(f);
    const QString ini = f.dir.file(QStringLiteral("tovarin.ini"));
    const QString problem = putInPlace(f.dir, QStringLiteral("tovarin.ini"), stand);
    {
        Watchdog watchdog(QStringLiteral("start-up and end"), 20s);
        f.program.Form_Load();
        f.form.close();
    }
    QCOMPARE(f.ended, 1);
    const QString log = f.program.debugForm()->logText();
    QVERIFY2(log.contains(QStringLiteral("Save_INI: %1 not written (%2)").arg(ini, problem)),
             qPrintable(log));
    struct stat devZero;
    QCOMPARE(::stat("/dev/zero", &devZero), 0);
    QVERIFY(S_ISCHR(devZero.st_mode));
    struct stat left;
    QCOMPARE(::lstat(QFile::encodeName(ini).constData(), &left), 0);
    QVERIFY(stand == Stand::Fifo ? S_ISFIFO(left.st_mode) : S_ISLNK(left.st_mode));
}

void tst_FileFaults::instanceLockThatIsNoFile_data()
{
    QTest::addColumn<Stand>("stand");
    QTest::newRow("FIFO") << Stand::Fifo;
    QTest::newRow("link to /dev/zero") << Stand::DevZero;
}

// The lock of the one running widget, in the user's runtime folder: found hanging the start
// for ever when it was a FIFO.
void tst_FileFaults::instanceLockThatIsNoFile()
{
    QFETCH(Stand, stand);
    QTemporaryDir runtime;
    InstanceLock lock(runtime.path(), runtime.filePath(QStringLiteral("tovarin.ini")));
    const QString path = lock.lockPath();
    if (stand == Stand::Fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    {
        Watchdog watchdog(QStringLiteral("taking the lock with ") + QTest::currentDataTag(), 20s);
        // No one's lock: taken.
        QCOMPARE(lock.acquire(), InstanceLock::Held);
    }
    QVERIFY(QFileInfo(path).isFile());
    struct stat devZero;
    QCOMPARE(::stat("/dev/zero", &devZero), 0);
    QVERIFY(S_ISCHR(devZero.st_mode));
}

QTEST_MAIN(tst_FileFaults)
#include "tst_file_faults.moc"
