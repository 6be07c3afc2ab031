// One way down: app → the subsystems → forms → platform. A file may include its own folder
// and the folders below its own; a subsystem never includes another subsystem. platform/ is
// split by concern (the machine's power, the screen, files, the session): a concern reaches
// only the concerns it is drawn with below, and platform/ holds no file outside them.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The concerns of platform/ and which others each may include.
const QHash<QString, QStringList> &platformConcerns()
{
    // The keys double as the list of concerns that exist, since depth() accepts a platform folder
    // only if it is found here. Each entry runs one way: session lists screen, but screen's empty
    // list gives it no way back.
    static const QHash<QString, QStringList> concerns{
        {QStringLiteral("platform/powersource"), {QStringLiteral("platform/files")}},
        {QStringLiteral("platform/screen"), {}},
        {QStringLiteral("platform/files"), {}},
        {QStringLiteral("platform/session"), {QStringLiteral("platform/screen")}},
    };
    return concerns;
}

// The depth of each folder under src/; the subsystems share one, and so do the concerns.
int depth(const QString &folder)
{
    // Smaller numbers lie higher up, so an include may go from a smaller number to a larger one.
    if (folder == QLatin1String("app"))
        return 0;
    // Equal depth is what keeps the subsystems apart: allows() lets two folders of the same depth
    // through only when they are the same folder or are concerns drawn together.
    for (const char *subsystem : {"power", "messaging", "settings", "skins", "log"}) {
        if (folder == QLatin1String(subsystem))
            return 1;
    }
    if (folder == QLatin1String("forms"))
        return 2;
    if (platformConcerns().contains(folder))
        return 3;
    // Any other name has no layer, and that includes a bare "platform", which is not a key of the
    // concerns.
    return -1;
}

// Compares depths first and looks at the drawn edges last. For example, power to platform/files is
// 1 to 3 and passes, while power to messaging is 1 to 1 between different folders, is no pair of
// concerns, and fails.
bool allows(const QString &from, const QString &to)
{
    const int a = depth(from), b = depth(to);
    // This has to come before the equality test below, or a folder of no layer would be allowed to
    // include itself.
    if (a < 0 || b < 0)
        return false;
    if (from == to || b > a)
        return true;
    // Only direct entries count: the lookup does not follow a concern's list on to the lists of
    // the concerns in it.
    return a == 3 && b == 3 && platformConcerns().value(from).contains(to);
}

// A file's or an include's layer: its first folder, or platform/ and its concern.
QString layerOf(const QString &path)
{
    // A file lying directly under the root has no slash, so its own name comes back as the folder;
    // depth() then gives -1 and breaches() reports it.
    const QString first = path.section(QLatin1Char('/'), 0, 0);
    if (first != QLatin1String("platform"))
        return first;
    // A file right in platform/ belongs to no concern.
    if (path.count(QLatin1Char('/')) < 2)
        return first;
    // Two slashes or more mean a folder below platform/: "platform/screen/Place.h" gives
    // "platform/screen".
    return path.section(QLatin1Char('/'), 0, 1);
}

// Every include of a project header in the files under root (src/) that the layers forbid,
// as "file: included", and every file of no layer.
QStringList breaches(const QString &root)
{
    // Only quoted paths with a folder in them match, so <QtTest> and a plain "Name.h" from the
    // same folder are passed over. The multiline option lets ^ match at each line start instead of
    // only at the start of the text.
    static const QRegularExpression include(
        QStringLiteral("^\\s*#\\s*include\\s*\"([^\"/]+/[^\"]*)\""),
        QRegularExpression::MultilineOption);
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // layerOf() takes the first folder of the path, so the path has to start below the root.
        const QString relative = QDir(root).relativeFilePath(path);
        const QString folder = layerOf(relative);
        // A file of no layer gets this one entry and its includes are not looked at, since
        // allows() would refuse each of them.
        if (depth(folder) < 0) {
            found << relative + QStringLiteral(": outside every layer");
            continue;
        }
        QFile file(path);
        // An unreadable file counts as a breach, so that it cannot pass unnoticed.
        if (!file.open(QIODevice::ReadOnly)) {
            found << relative + QStringLiteral(": unreadable");
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        auto matches = include.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            // An include whose first folder is no layer is reported too, because allows() refuses
            // an unknown target.
            if (!allows(folder, layerOf(m.captured(1))))
                found << relative + QStringLiteral(" includes ") + m.captured(1);
        }
    }
    // The directory iterator promises no order; sorting lets the tests compare whole lists.
    found.sort();
    return found;
}

} // namespace

// Checks the rule at three levels: allows() on a table of pairs, breaches() on small trees with
// known faults, and breaches() on the real sources.
class tst_layering : public QObject
{
    Q_OBJECT
private slots:
    void allows_data();
    void allows();
    void sourceKeepsTheLayers();
    void sidewaysIncludeIsFound();
    void concernsKeepToTheirOwn();
};

void tst_layering::allows_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("app to a subsystem") << "app"
                                        << "power" << true;
    QTest::newRow("app to forms") << "app"
                                  << "forms" << true;
    QTest::newRow("app to platform") << "app"
                                     << "platform/screen" << true;
    QTest::newRow("own folder") << "messaging"
                                << "messaging" << true;
    QTest::newRow("subsystem to forms") << "settings"
                                        << "forms" << true;
    QTest::newRow("subsystem to platform") << "power"
                                           << "platform/powersource" << true;
    QTest::newRow("forms to platform") << "forms"
                                       << "platform/files" << true;
    QTest::newRow("power source to files") << "platform/powersource"
                                           << "platform/files" << true;
    QTest::newRow("session to screen") << "platform/session"
                                       << "platform/screen" << true;
    QTest::newRow("screen to session") << "platform/screen"
                                       << "platform/session" << false;
    QTest::newRow("files to power source") << "platform/files"
                                           << "platform/powersource" << false;
    QTest::newRow("power source to screen") << "platform/powersource"
                                            << "platform/screen" << false;
    // The bare folder is refused even from above, so an include has to name a concern.
    QTest::newRow("platform itself") << "power"
                                     << "platform" << false;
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
    QTest::newRow("platform to forms") << "platform/session"
                                       << "forms" << false;
    QTest::newRow("platform to a subsystem") << "platform/powersource"
                                             << "power" << false;
    QTest::newRow("platform to app") << "platform/screen"
                                     << "app" << false;
    // The target has no depth, so the -1 check decides, not the direction.
    QTest::newRow("a folder outside the layers") << "power"
                                                 << "ui" << false;
}

void tst_layering::allows()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allowed);
    // The slot of the same name hides the free function here; the leading :: reaches the one in
    // the unnamed namespace.
    QCOMPARE(::allows(from, to), allowed);
}

void tst_layering::sourceKeepsTheLayers()
{
    const QString root = QStringLiteral(TOVARIN_SOURCE_DIR "/src");
    // With a wrong root the iterator would find no files and the list would be empty, which would
    // look like success.
    QVERIFY(QDir(root + QStringLiteral("/power")).exists());
    const QStringList found = breaches(root);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void tst_layering::sidewaysIncludeIsFound()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("power")));
    QFile file(dir.filePath(QStringLiteral("power/Tracker.cpp")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One include of its own folder, one sideways and one downwards: just the middle one may be
    // reported.
    file.write("#include \"power/Tracker.h\"\n\n#include \"messaging/MessageTable.h\"\n"
               "#include \"platform/powersource/PowerSource.h\"\n");
    // Closing writes out the buffered text before breaches() opens the file to read it.
    file.close();
    QCOMPARE(breaches(dir.path()),
             QStringList{QStringLiteral("power/Tracker.cpp includes messaging/MessageTable.h")});
}

void tst_layering::concernsKeepToTheirOwn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &text) {
        // Opening a file for writing does not create its folders, so they are made first.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path()));
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("platform/screen/Place.cpp"),
          "#include \"platform/screen/Place.h\"\n#include \"platform/session/Lock.h\"\n");
    write(QStringLiteral("platform/session/Watcher.cpp"), "#include \"platform/screen/Place.h\"\n");
    // One slash only, so its layer is the bare "platform" and it is reported for its place,
    // whatever it includes.
    write(QStringLiteral("platform/Loose.h"), "#pragma once\n");
    // Watcher.cpp is absent because session may include screen. The capital L sorts before the
    // small s, which puts Loose.h first.
    QCOMPARE(breaches(dir.path()),
             (QStringList{QStringLiteral("platform/Loose.h: outside every layer"),
                          QStringLiteral("platform/screen/Place.cpp includes "
                                         "platform/session/Lock.h")}));
}

QTEST_GUILESS_MAIN(tst_layering)
#include "tst_layering.moc"
