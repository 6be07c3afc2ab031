/*
 * Checks what CommandLine makes of an argument list, whether its help text fits a terminal, and
 * how a refused argument is shown. Each function ending in _data fills a table, and the test it is
 * named after runs once per row, fetching the columns by name. Parsing is run from a string list
 * and again from an argv array, and both must agree. The main at the end starts no GUI
 * application, so no display is needed.
 */
#include "app/CommandLine.h"
#include "platform/files/ProgramLayout.h"

#include <QtTest>

class tst_command_line : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void helpFitsOneScreen_data();
    void helpFitsOneScreen();
    void refusalIsOneLine_data();
    void refusalIsOneLine();
};

// Lets the enum travel through a test table, whose cells are stored by meta type.
Q_DECLARE_METATYPE(CommandLine::Action)

void tst_command_line::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("refused");

    QTest::newRow("none") << QStringList() << CommandLine::Run << QString();
    QTest::newRow("--help") << QStringList{"--help"} << CommandLine::Help << QString();
    QTest::newRow("--version") << QStringList{"--version"} << CommandLine::Version << QString();
    // Answers do not add up or override each other: the first in order is taken, here Version.
    QTest::newRow("the first answer")
        << QStringList{"--version", "--help"} << CommandLine::Version << QString();
    // Nothing else is taken: no short forms, no Qt options, no files.
    QTest::newRow("-h") << QStringList{"-h"} << CommandLine::Refuse << QString("-h");
    QTest::newRow("--help=x") << QStringList{"--help=x"} << CommandLine::Refuse
                              << QString("--help=x");
    // Only the first argument not taken is reported, so xcb does not appear in the result.
    QTest::newRow("Qt's -platform")
        << QStringList{"-platform", "xcb"} << CommandLine::Refuse << QString("-platform");
    QTest::newRow("session restore")
        << QStringList{"-session", "10ab"} << CommandLine::Refuse << QString("-session");
    // An empty argument is refused, not skipped. QString() and QString("") compare equal, so in
    // this row only the action and the exit status differ from an accepted line.
    QTest::newRow("empty") << QStringList{""} << CommandLine::Refuse << QString("");
    QTest::newRow("--") << QStringList{"--"} << CommandLine::Refuse << QString("--");
    // An argument not taken wins over an answer, wherever it stands.
    QTest::newRow("after --help") << QStringList{"--help", "extra"} << CommandLine::Refuse
                                  << QString("extra");
    QTest::newRow("before --version")
        << QStringList{"--bogus", "--version"} << CommandLine::Refuse << QString("--bogus");
}

void tst_command_line::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, refused);
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.action(), action);
    QCOMPARE(line.refused(), refused);
    QCOMPARE(line.exitStatus(), action == CommandLine::Refuse ? 2 : 0);

    // The same from a process's argv, the program's name first.
    QList<QByteArray> bytes{"/usr/bin/tovarin"};
    for (const QString &argument : arguments)
        bytes.append(argument.toLocal8Bit());
    QList<char *> argv;
    // argv holds bare pointers into the arrays owned by bytes, so bytes must outlive the parse.
    // The loop takes references because data() of a copy would dangle once the iteration ends.
    for (QByteArray &b : bytes)
        argv.append(b.data());
    // The count includes the program's name: the row "after --help" passes 3. No null pointer ends
    // this array, so the count is the only bound.
    const CommandLine fromArgv = CommandLine::parse(int(argv.size()), argv.data());
    QCOMPARE(fromArgv.action(), action);
    QCOMPARE(fromArgv.refused(), refused);
}

void tst_command_line::helpFitsOneScreen_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("installed") << true;
    QTest::newRow("program folder") << false;
}

void tst_command_line::helpFitsOneScreen()
{
    QFETCH(bool, installed);
    QTemporaryDir home;
    ProgramLayout::Places places;
    places.programFolder = QStringLiteral("/usr/bin");
    places.configHome = QStringLiteral("/home/user/.config");
    places.dataHome = QStringLiteral("/home/user/.local/share");
    places.dataDirs = {home.path()};
    // The one folder that really exists here; the installed row expects it in the help. The paths
    // under /home/user are only names and nothing is created there.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("tovarin/skin")));
    const ProgramLayout layout = installed ? ProgramLayout::resolve(places)
                                           : ProgramLayout::inFolder(QStringLiteral("/opt/tv"));
    // Makes sure that each row really tests the kind of layout it is named after.
    QCOMPARE(layout.installed(), installed);

    const QString help = CommandLine::helpText(layout);
    QVERIFY(help.endsWith(QLatin1Char('\n')));
    // Without dropping the final line break, split would add an empty last entry: "a\nb\n" would
    // count as 3 lines, not 2.
    const QStringList lines = help.chopped(1).split(QLatin1Char('\n'));
    // A terminal of 80 by 24, with the prompt's line.
    QVERIFY2(lines.size() <= 23, qPrintable(help));
    // Leaves the last of the 80 columns free. In the installed row the temporary folder's path is
    // part of the text, so a long one counts against this limit too.
    for (const QString &line : lines)
        QVERIFY2(line.size() <= 79, qPrintable(line));
    // What the program is, the gestures and the options, and where this layout's files are.
    for (const char *text : {"battery widget", "--help", "--version", "drag with any button",
                             "Shift + left click", "Ctrl + left click", "Alt + left click",
                             "Alt + right click", "Configure, Pomu Configure, Help, Exit"})
        QVERIFY2(help.contains(QLatin1String(text)), text);
    QVERIFY(help.contains(layout.settingsFile()));
    QVERIFY(help.contains(layout.messageTableFile()));
    for (const QString &folder : layout.skinFolders())
        QVERIFY2(help.contains(folder), qPrintable(folder));
    // The checks above compare the help with the layout it was made from. These spelled-out paths
    // also catch a layout that resolves to the wrong place.
    if (installed) {
        QVERIFY(help.contains(QStringLiteral("/home/user/.config/tovarin/tovarin.ini")));
        QVERIFY(help.contains(home.path() + QStringLiteral("/tovarin/skin")));
    } else {
        QVERIFY(help.contains(QStringLiteral("/opt/tv/tovarin.ini")));
    }
}

void tst_command_line::refusalIsOneLine_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "--bogus"
                           << "\"--bogus\"";
    // The quotes keep an empty argument visible in the message.
    QTest::newRow("empty") << ""
                           << "\"\"";
    // A control character is shown as \x and two hex digits, so a line break (10) becomes \x0a.
    // The b after it is the argument's own letter.
    QTest::newRow("a line break") << "a\nb"
                                  << "\"a\\x0ab\"";
    // Printed raw, this sequence would clear the terminal. Only the escape character and the tab
    // are replaced; "[2J" stays as plain text.
    QTest::newRow("escape and tab") << "\x1b[2J\t"
                                    << "\"\\x1b[2J\\x09\"";
    // Printable characters outside ASCII are shown as they are.
    QTest::newRow("Japanese") << QStringLiteral("設定") << QStringLiteral("\"設定\"");
}

void tst_command_line::refusalIsOneLine()
{
    QFETCH(QString, argument);
    QFETCH(QString, shown);
    const QString text = CommandLine::refusalText(argument);
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    // Together with the check above, this means the only line break is the one at the end.
    QCOMPARE(text.count(QLatin1Char('\n')), 1);
    QVERIFY2(text.contains(shown), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("--help")));
    QVERIFY(text.startsWith(QLatin1String("tovarin: ")));
}

QTEST_GUILESS_MAIN(tst_command_line)
#include "tst_command_line.moc"
