// One way down: app → the subsystems → forms → platform. A file may include its own folder
// and the folders below its own; a subsystem never includes another subsystem.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The depth of each folder under src/; the subsystems share one.
int depth(const QString &folder)
{
    // Smaller numbers lie higher. Only their order matters to allows(), so a new layer may be put
    // in between by renumbering the ones below it.
    if (folder == QLatin1String("app"))
        return 0;
    // One shared depth is what keeps subsystems apart: between two different ones the target is
    // never deeper than the source.
    for (const char *subsystem : {"power", "messaging", "settings", "skins", "log"}) {
        if (folder == QLatin1String(subsystem))
            return 1;
    }
    if (folder == QLatin1String("forms"))
        return 2;
    if (folder == QLatin1String("platform"))
        return 3;
    // A folder unknown here is refused by allows() as source and as target. A new folder under
    // src/ needs its entry above before its files can include project headers by folder.
    return -1;
}

bool allows(const QString &from, const QString &to)
{
    const int a = depth(from), b = depth(to);
    // Has to come before the comparison: with -1 as the source, every known folder would count as
    // deeper, and two files of one unknown folder would pass as equal.
    if (a < 0 || b < 0)
        return false;
    // Layers may be skipped on the way down: app to platform is 3 > 0.
    return from == to || b > a;
}

// Every include of a project header in the files under root (src/) that the layers forbid,
// as "file: included".
QStringList breaches(const QString &root)
{
    // The first capture is the whole included path, the second its first folder. A name without a
    // slash and an include in angle brackets do not match. A path that begins with ".." yields
    // ".." as its folder, which has no depth and is therefore reported.
    static const QRegularExpression include(
        QStringLiteral("^\\s*#\\s*include\\s*\"(([^\"/]+)/[^\"]*)\""),
        QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // For power/Tracker.cpp this is "power". A file directly under root yields its own name,
        // which has no depth, so each include it makes by folder is reported.
        const QString folder = relative.section(QLatin1Char('/'), 0, 0);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Listed as a finding, so that a file nobody could check does not pass for one that
            // keeps the rule.
            found << relative + QStringLiteral(": unreadable");
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = include.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            if (!allows(folder, m.captured(2)))
                found << relative + QStringLiteral(" includes ") + m.captured(1);
        }
    }
    // The directory iterator promises no order; sorting keeps the result the same on every
    // machine.
    found.sort();
    return found;
}

} // namespace

class tst_layering : public QObject
{
    Q_OBJECT
private slots:
    void allows_data();
    void allows();
    void sourceKeepsTheLayers();
    void sidewaysIncludeIsFound();
};

void tst_layering::allows_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");

    // The rows go through each direction between layers: downward and within one folder is
    // allowed, upward and sideways is not.
    QTest::newRow("app to a subsystem") << "app"
                                        << "power" << true;
    QTest::newRow("app to forms") << "app"
                                  << "forms" << true;
    QTest::newRow("app to platform") << "app"
                                     << "platform" << true;
    QTest::newRow("own folder") << "messaging"
                                << "messaging" << true;
    QTest::newRow("subsystem to forms") << "settings"
                                        << "forms" << true;
    QTest::newRow("subsystem to platform") << "power"
                                           << "platform" << true;
    QTest::newRow("forms to platform") << "forms"
                                       << "platform" << true;
    QTest::newRow("subsystem to app") << "skins"
                                      << "app" << false;
    QTest::newRow("subsystem to another") << "power"
                                          << "messaging" << false;
    QTest::newRow("log to settings") << "log"
                                     << "settings" << false;
    QTest::newRow("forms to a subsystem") << "forms"
                                          << "log" << false;
    QTest::newRow("forms to app") << "forms"
                                  << "app" << false;
    QTest::newRow("platform to forms") << "platform"
                                       << "forms" << false;
    QTest::newRow("platform to a subsystem") << "platform"
                                             << "power" << false;
    QTest::newRow("platform to app") << "platform"
                                     << "app" << false;
    // The source folder is a known one, so this row shows that an unknown target alone is enough
    // for a refusal.
    QTest::newRow("a folder outside the layers") << "power"
                                                 << "ui" << false;
}

void tst_layering::allows()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allowed);
    // The test slot has the same name and hides the function inside the class; the leading ::
    // reaches the one under test.
    QCOMPARE(::allows(from, to), allowed);
}

void tst_layering::sourceKeepsTheLayers()
{
    const QString root = QStringLiteral(TOVARIN_SOURCE_DIR "/src");
    // Walking a folder that does not exist finds no files and so no breaches. Without this check a
    // wrong path would let the test pass.
    QVERIFY(QDir(root + QStringLiteral("/power")).exists());
    const QStringList found = breaches(root);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void tst_layering::sidewaysIncludeIsFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Opening a file for writing does not create its folder.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("power")));
    QFile file(dir.filePath(QStringLiteral("power/Tracker.cpp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One include of each kind: the own folder, a sideways one and one downward. Only the middle
    // one may be reported, since messaging and power share depth 1.
    file.write("#include \"power/Tracker.h\"\n\n#include \"messaging/MessageTable.h\"\n"
               "#include \"platform/PowerSource.h\"\n");
    // Closing flushes the buffered text to the disk, where breaches() opens the file on its own.
    file.close();
    QCOMPARE(breaches(dir.path()),
             QStringList{QStringLiteral("power/Tracker.cpp includes messaging/MessageTable.h")});
}

// Only files and strings are used, so a QCoreApplication will do and no display is needed.
QTEST_GUILESS_MAIN(tst_layering)
#include "tst_layering.moc"
