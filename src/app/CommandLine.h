#pragma once

#include <QString>
#include <QStringList>

class ProgramLayout;

// What the program makes of its arguments. Without any it runs the widget; it answers
// --help and --version without one (and without a display); anything else is refused.
class CommandLine
{
public:
    enum Action { Run, Help, Version, Refuse };

    // The arguments after the program's name.
    static CommandLine parse(const QStringList &arguments);
    static CommandLine parse(int argc, char *argv[]);

    Action action() const { return m_action; }
    // The first argument that is not taken, for Refuse.
    QString refused() const { return m_refused; }
    // The exit status of an answer that is not Run.
    int exitStatus() const { return m_action == Refuse ? 2 : 0; }

    // What --help prints: what the program is, its gestures and where its files are, in
    // one screen.
    static QString helpText(const ProgramLayout &layout);
    // What --version prints.
    static QString versionText();
    // The one line on stderr for a refused argument.
    static QString refusalText(const QString &argument);

private:
    Action m_action = Run;
    QString m_refused;
};
