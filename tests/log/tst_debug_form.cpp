/*
 * Checks that the log window holds the text it is given character for character, CR LF line ends
 * included. Most tests build a debug_FORM alone, feed it through DebugOut and compare logText().
 * The close-box test goes through Program instead, because Program makes the window on request and
 * keeps entries that arrive while there is none. Hiding the window and destroying it are separate
 * paths: the first keeps the text, the second loses it.
 */
#include "WidgetFixture.h"
#include "app/Program.h"
#include "log/LogTextBox.h"
#include "log/debug_FORM.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

class TestDebugForm : public QObject
{
    Q_OBJECT

    static QPushButton *button(debug_FORM &form, int index)
    {
        // Both buttons carry the name control_BTN, so the index property tells them apart: 0 is
        // CLS, 1 is CLOSE.
        for (QPushButton *b : form.findChildren<QPushButton *>(QStringLiteral("control_BTN"))) {
            if (b->property("index").toInt() == index)
                return b;
        }
        return nullptr;
    }

private slots:
    void textIsTheConcatenationOfEntries_data()
    {
        QTest::addColumn<QStringList>("entries");
        // These five entries hold 3 + 1 + 1 + 2 + 1 = 8 line ends, so the box must show 9 blocks.
        QTest::newRow("banner and lines") << QStringList{
            QStringLiteral(
                "---------------------\r\n開始時刻：12:00:00\r\n---------------------\r\n"),
            QStringLiteral(">SSTP message file Load start.\r\n"),
            QStringLiteral("SSTP message read: BatteryFull->\\h\\s0まだ 100\\e\r\n"),
            QStringLiteral(">SSTP message file Load successful.\r\n\r\n"),
            QStringLiteral("BatteryType:1\r\n")};
        // Entries are not lines: these three join to "ab", CR LF, "c", which is two blocks.
        QTest::newRow("entry without line end joins the next")
            << QStringList{QStringLiteral("a"), QStringLiteral("b\r\n"), QStringLiteral("c")};
        // QTextDocument::toPlainText() turns a no-break space into a plain one, so a log read back
        // that way would fail this row.
        QTest::newRow("spaces, tabs and no-break spaces kept")
            << QStringList{QStringLiteral("  x\t y\u00a0z  \r\n")};
        QTest::newRow("empty entry") << QStringList{QString(), QStringLiteral("\r\n")};
    }
    void textIsTheConcatenationOfEntries()
    {
        QFETCH(QStringList, entries);
        debug_FORM form;
        for (const QString &entry : entries)
            form.DebugOut(entry);
        QCOMPARE(form.logText(), entries.join(QString()));
        // Every line shows as one line of the box: one block per CR LF, plus the last.
        QCOMPARE(form.debugLog_TXT->document()->blockCount(),
                 int(entries.join(QString()).count(QStringLiteral("\r\n"))) + 1);
        // The caret follows the newest entry.
        QCOMPARE(form.debugLog_TXT->textCursor().position(),
                 form.debugLog_TXT->document()->characterCount() - 1);
    }

    void copiedTextKeepsCrLf()
    {
        debug_FORM form;
        const QString log =
            QStringLiteral("SSTPメッセージ：\r\nSEND SSTP/1.2\r\nSender: Tovarin\r\n\r\n");
        form.DebugOut(log);
        form.debugLog_TXT->selectAll();
        // A plain Qt text edit copies its lines with bare LF ends, so the box has to restore the
        // CR before the text reaches the clipboard.
        form.debugLog_TXT->copy();
        QCOMPARE(QApplication::clipboard()->text(), log);
    }

    void clsClearsAndCloseHides()
    {
        debug_FORM form;
        form.show();
        form.DebugOut(QStringLiteral("old\r\n"));
        // CLS empties the text but leaves the window open, and later entries start from nothing.
        QTest::mouseClick(button(form, 0), Qt::LeftButton);
        QCOMPARE(form.logText(), QString());
        QVERIFY(form.isVisible());
        form.DebugOut(QStringLiteral("event 1\r\n"));
        form.DebugOut(QStringLiteral("event 2\r\n"));
        QCOMPARE(form.logText(), QStringLiteral("event 1\r\nevent 2\r\n"));

        // CLOSE just hides the window. The old text stays, and an entry that comes in meanwhile is
        // appended to it.
        QTest::mouseClick(button(form, 1), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        form.DebugOut(QStringLiteral("while hidden\r\n"));
        form.show();
        QCOMPARE(form.logText(), QStringLiteral("event 1\r\nevent 2\r\nwhile hidden\r\n"));
    }

    void closeBoxDestroysTheLog()
    {
        WidgetFixture fixture;
        Program &program = fixture.program;
        main_FORM &widget = fixture.form;
        program.DebugOut(QStringLiteral("first\r\n"));
        // The QPointer turns null when the window is deleted, which is how the test sees the
        // deletion without touching a dangling pointer.
        QPointer<debug_FORM> log = program.debugForm();
        widget.showDebugWindow();
        QVERIFY(log->isVisible());
        log->close();
        QTRY_VERIFY(log.isNull());
        // Asked with hasDebugForm(), since debugForm() would make a new window and spoil the
        // check.
        QVERIFY(!program.hasDebugForm());
        program.DebugOut(QStringLiteral("second\r\n"));
        // Kept for the next window, which is made when the log is asked for again.
        QVERIFY(!program.hasDebugForm());
        // "first" went with the old window; the new one starts with what was logged after the
        // deletion.
        QCOMPARE(program.debugForm()->logText(), QStringLiteral("second\r\n"));
        QVERIFY(!program.debugForm()->isVisible());
    }

    void buttonsAtTheirPlaces()
    {
        debug_FORM form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Log"));
        QCOMPARE(form.size(), QSize(457, 266));
        QCOMPARE(button(form, 0)->text(), QStringLiteral("CLS"));
        // CLS spans x 360 to 408 and CLOSE starts at 408, so the two share one pixel column. CLOSE
        // ends at 457, the window's width.
        QCOMPARE(button(form, 0)->geometry(), QRect(360, 248, 49, 17));
        QCOMPARE(button(form, 1)->text(), QStringLiteral("CLOSE"));
        QCOMPARE(button(form, 1)->geometry(), QRect(408, 248, 49, 17));
        QCOMPARE(form.findChild<LogTextBox *>(QStringLiteral("debugLog_TXT"))->geometry(),
                 QRect(0, 0, 457, 241));
        QVERIFY(form.debugLog_TXT->isReadOnly());
    }
};

QTEST_MAIN(TestDebugForm)
#include "tst_debug_form.moc"
