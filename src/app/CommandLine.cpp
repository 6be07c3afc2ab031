/*
 * Turns the argument list into one action and builds the texts that answer it. The argc/argv
 * overload converts its input and hands it to the list overload, which makes the decision. The
 * text functions only return strings, so printing them and ending with exitStatus() is left to the
 * caller.
 */
#include "app/CommandLine.h"

#include "platform/files/ProgramLayout.h"

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine line;
    // An argument not taken wins over every answer: a script that passes one learns so.
    for (const QString &argument : arguments) {
        if (argument != QLatin1String("--help") && argument != QLatin1String("--version")) {
            line.m_action = Refuse;
            line.m_refused = argument;
            return line;
        }
    }
    // Here each argument is one of the two known ones and the first decides: "--version --help"
    // gives Version. An empty list keeps the default, Run.
    if (!arguments.isEmpty())
        line.m_action = arguments.first() == QLatin1String("--help") ? Help : Version;
    return line;
}

CommandLine CommandLine::parse(int argc, char *argv[])
{
    QStringList arguments;
    // Starts at 1 to skip the program's name; with argc 0 or 1 the list stays empty.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parse(arguments);
}

QString CommandLine::helpText(const ProgramLayout &layout)
{
    const QString files =
        layout.installed()
            ? QStringLiteral("Files:\n")
            : QStringLiteral("Files (the program folder, which holds the program and a "
                             "pomu_sstp.txt):\n");
    // The three-argument arg() fills its places in a single pass, so a path that itself contains
    // "%2" is printed unchanged. It applies to the last literal alone, so the text before it is
    // not searched for places.
    return QStringLiteral(
               "Usage: tovarin [--help | --version]\n"
               "Tovarin, a battery widget: it shows the machine's power state on a small\n"
               "frameless window, keeps an icon in the tray and lets a desktop mascot speak\n"
               "about power events over SSTP (to 127.0.0.1, port 9821, unless set otherwise).\n"
               "A second start brings the running widget into view and ends.\n"
               "\n"
               "On the widget:\n"
               "  drag with any button  moves it\n"
               "  left click            hides it in the tray (the tray icon brings it back)\n"
               "  Shift + left click    ends the program; the settings are saved\n"
               "  Ctrl + left click     shows the log\n"
               "  Alt + left click      opens the messaging settings\n"
               "  Alt + right click     opens the settings\n"
               "The tray icon's menu (right click): Configure, Pomu Configure, Help, Exit.\n"
               "\n") +
           files +
           QStringLiteral("  settings       %1\n"
                          "  message table  %2\n"
                          "  skins          %3\n"
                          "\n"
                          "--help prints this text, --version the version. More: man tovarin\n")
               // A skin folder a line: their paths are long.
               .arg(layout.settingsFile(), layout.messageTableFile(),
                    layout.skinFolders().join(QStringLiteral("\n                 ")));
}

QString CommandLine::versionText()
{
    // Joined by the compiler, so TOVARIN_VERSION must be a string literal.
    return QStringLiteral("tovarin " TOVARIN_VERSION "\n");
}

QString CommandLine::refusalText(const QString &argument)
{
    // One line whatever the argument holds: control characters are written as escapes.
    QString shown;
    // A line feed becomes \x0a and a delete \x7f, two hex digits each; other characters, non-ASCII
    // ones included, pass unchanged.
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return QStringLiteral("tovarin: unknown argument \"%1\"; see tovarin --help\n").arg(shown);
}
