#include "messaging/ScriptPlainText.h"

#include <QStringList>

namespace {

// The bracketed arguments that follow a tag ("[10]", "[title][id]"), each without its
// brackets; i moves past them. "\]" inside an argument is a bracket of the text.
QStringList arguments(const QString &s, qsizetype &i)
{
    QStringList args;
    while (i < s.size() && s.at(i) == QLatin1Char('[')) {
        QString arg;
        qsizetype j = i + 1;
        bool closed = false;
        for (; j < s.size(); ++j) {
            const QChar c = s.at(j);
            if (c == QLatin1Char('\\') && j + 1 < s.size() &&
                (s.at(j + 1) == QLatin1Char(']') || s.at(j + 1) == QLatin1Char('\\'))) {
                arg += s.at(++j);
            } else if (c == QLatin1Char(']')) {
                closed = true;
                break;
            } else {
                arg += c;
            }
        }
        if (!closed)
            break; // An open bracket with no end is text.
        args << arg;
        i = j + 1;
    }
    return args;
}

void newLine(QString &out)
{
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
}

// A character code argument ("0x3042", "12354") as its character; empty when it is none.
QString character(const QString &code)
{
    bool ok = false;
    const uint value = code.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                           ? code.mid(2).toUInt(&ok, 16)
                           : code.toUInt(&ok, 10);
    if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return QString();
    const char32_t c = value;
    const QString text = QString::fromUcs4(&c, 1);
    return text.at(0).isPrint() || text.size() == 2 ? text : QString();
}

} // namespace

QString ScriptPlainText::of(const QString &script)
{
    QString out;
    const QString &s = script;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= s.size())
            break;
        const QChar t = s.at(i);
        // "\\" and "\%" are the characters themselves.
        if (t == QLatin1Char('\\') || t == QLatin1Char('%')) {
            out += t;
            ++i;
            continue;
        }
        // The tag's name: "URL", "_" or "!" or "&" with the character after it, or one
        // character.
        QString name;
        if (s.mid(i, 3) == QLatin1String("URL")) {
            name = QStringLiteral("URL");
        } else if (t == QLatin1Char('_') && i + 1 < s.size()) {
            name = s.mid(i, 2);
        } else {
            name = t;
        }
        i += name.size();
        const QStringList args = arguments(s, i);
        // Waits, surfaces, balloons and scopes also come with one digit: "\w2", "\s0", "\p2".
        if (args.isEmpty() && name.size() == 1 && QStringLiteral("wsbip").contains(name) &&
            i < s.size() && s.at(i).isDigit())
            ++i;

        if (name == QLatin1String("n") || name == QLatin1String("_n")) {
            if (name == QLatin1String("n"))
                out += QLatin1Char('\n');
        } else if (name == QLatin1String("h") || name == QLatin1String("u") ||
                   name == QLatin1String("0") || name == QLatin1String("1") ||
                   name == QLatin1String("p")) {
            // Another speaker takes the words from here.
            newLine(out);
        } else if (name == QLatin1String("q") && !args.isEmpty()) {
            // A choice shows its title: "\q[title][id]" or "\q[title,id]".
            newLine(out);
            out += args.size() > 1 ? args.first() : args.first().section(QLatin1Char(','), 0, 0);
            newLine(out);
        } else if (name == QLatin1String("_u") || name == QLatin1String("_m")) {
            if (!args.isEmpty())
                out += character(args.first());
        } else if (name == QLatin1String("&") && !args.isEmpty()) {
            static const QStringList names = {QStringLiteral("amp"), QStringLiteral("lt"),
                                              QStringLiteral("gt"), QStringLiteral("quot")};
            static const QString chars = QStringLiteral("&<>\"");
            const qsizetype k = names.indexOf(args.first());
            if (k >= 0)
                out += chars.at(k);
        }
        // Every other tag (\e, \w, \_w, \s, \b, \i, \c, \x, \t, \_q, \_s, \![...], \URL, ...)
        // goes with its arguments.
    }

    // Lines without the spaces around them, and no empty ones.
    QStringList lines;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines.join(QLatin1Char('\n'));
}
