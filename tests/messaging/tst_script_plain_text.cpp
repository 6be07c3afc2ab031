/*
 * Checks, row by row, how ScriptPlainText::of turns a marked-up script into readable text:
 * commands go, words stay, and a change of speaker or a line break becomes a newline. Each row is
 * a plain input and output pair with no shared state.
 */
#include "messaging/ScriptPlainText.h"

#include <QtTest>

class tst_script_plain_text : public QObject
{
    Q_OBJECT
private slots:
    void of_data();
    void of();
};

void tst_script_plain_text::of_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");

    // The shipped table's shape: scopes, surfaces, a line break, a wait, the end.
    QTest::newRow("shipped InPowerSource")
        << QStringLiteral("\\h\\s0コンセントが抜けました。バッテリーで動きます。\\w2\\u\\s0起動"
                          "したときは30パーセントあったで。\\e")
        << QStringLiteral("コンセントが抜けました。バッテリーで動きます。\n起動したときは30パーセ"
                          "ントあったで。");
    QTest::newRow("line break inside one speaker")
        << QStringLiteral("\\h\\s0バッテリーがもうほとんどありません！\\n作業を保存してください！"
                          "\\w2\\u\\s0急げ～！\\e")
        << QStringLiteral("バッテリーがもうほとんどありません！\n作業を保存してください！\n急げ～"
                          "！");
    QTest::newRow("plain words") << QStringLiteral("Unplugged.") << QStringLiteral("Unplugged.");
    QTest::newRow("empty") << QString() << QString();
    // Breaks and speaker changes with no words around them leave nothing behind, not even
    // newlines.
    QTest::newRow("only markup") << QStringLiteral("\\h\\s0\\w9\\u\\s[10]\\n\\e") << QString();
    // The opening \0 adds no newline because no words precede it; \1 does, since the speaker
    // changes after "AB".
    QTest::newRow("bracketed surface and wait")
        << QStringLiteral("\\0\\s[101]A\\_w[500]B\\1\\s[-1]C\\e") << QStringLiteral("AB\nC");
    QTest::newRow("digit scopes and balloons")
        << QStringLiteral("\\p2\\b2x\\i[3]y\\0z") << QStringLiteral("xy\nz");
    QTest::newRow("half line break") << QStringLiteral("a\\n[half]b") << QStringLiteral("a\nb");
    QTest::newRow("escaped backslash and percent")
        << QStringLiteral("C:\\\\temp 100\\%") << QStringLiteral("C:\\temp 100%");
    QTest::newRow("server variables stay")
        << QStringLiteral("\\h%selfnameです") << QStringLiteral("%selfnameです");
    // The escaped \] does not close the argument, so the command runs on to the last bracket and
    // "b" is not left in the text.
    QTest::newRow("commands and tags without words")
        << QStringLiteral("\\![raise,OnTest,a\\]b]\\_qquick\\_q\\c\\x\\t\\-\\4\\5\\*\\v\\e")
        << QStringLiteral("quick");
    // The title is the first argument, whether it stands in its own bracket or before a comma, and
    // each choice gets its own line.
    QTest::newRow("choice keeps its title")
        << QStringLiteral("\\h充電する？\\n\\q[はい][OnYes]\\q[いいえ,OnNo]\\e")
        << QStringLiteral("充電する？\nはい\nいいえ");
    // Both brackets go with the link, while the spaces on either side stay, which gives two in a
    // row.
    QTest::newRow("link goes") << QStringLiteral("see \\URL[http://x][y] now")
                               << QStringLiteral("see  now");
    // Codes may be hexadecimal or decimal: 0x3042 is あ and 12356 is い. A lone surrogate, a
    // non-number and an unknown entity name yield nothing.
    QTest::newRow("character codes")
        << QStringLiteral("\\_u[0x3042]\\_u[12356]\\_u[0xD800]\\_u[zz]\\&[amp]\\&[nope]")
        << QStringLiteral("あい&");
    // Without a closing bracket there is no argument: just \s is dropped and the rest is kept as
    // words.
    QTest::newRow("unclosed bracket is text")
        << QStringLiteral("\\s[0 left") << QStringLiteral("[0 left");
    QTest::newRow("lone backslash at the end") << QStringLiteral("a\\") << QStringLiteral("a");
    QTest::newRow("unknown tag letter goes, the rest stays")
        << QStringLiteral("\\Xabc\\あいう") << QStringLiteral("abcいう");
    // Trimming applies to each line, and the three breaks shrink to one because the empty lines
    // between them are dropped.
    QTest::newRow("spaces around lines and empty lines go")
        << QStringLiteral("  a  \\n\\n\\n  b \\e") << QStringLiteral("a\nb");
}

void tst_script_plain_text::of()
{
    QFETCH(QString, script);
    QFETCH(QString, text);
    QCOMPARE(ScriptPlainText::of(script), text);
}

// The conversion is called directly and needs no event loop, so no application object is created.
QTEST_APPLESS_MAIN(tst_script_plain_text)
#include "tst_script_plain_text.moc"
