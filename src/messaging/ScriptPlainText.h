#pragma once

#include <QString>

// A mascot script as plain words: the script's tags taken out (scopes, surfaces, waits, line
// breaks, choices, commands, the end tag), the words kept. Line breaks and a change of
// speaker become a new line; a choice keeps its title, a character code its character.
class ScriptPlainText
{
public:
    static QString of(const QString &script);
};
