/*
 * Checks how SstpReply turns the raw bytes of an SSTP reply into text to show, and how it tells
 * that the header block has ended. Each test is a pair: the _data slot fills a table, and QtTest
 * runs the slot of the same base name once per row, which fetches the columns by name. No socket
 * is involved, so empty and partial replies are just more rows.
 */
#include "messaging/SstpReply.h"

#include <QtTest>

class tst_SstpReply : public QObject
{
    Q_OBJECT
private slots:
    void statusText_data();
    void statusText();
    void headerBlockComplete_data();
    void headerBlockComplete();
};

// The rows fix one rule: a trailing NUL is not counted, and the last four characters are dropped
// whatever they are, while shorter text is left alone. The count is of decoded characters, not
// bytes: the 8 bytes of sjis are 4 characters and leave an empty string.
void tst_SstpReply::statusText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("status");

    // "おはよう" in UTF-8 and in code page 932.
    const QByteArray utf8 = "\xe3\x81\x8a\xe3\x81\xaf\xe3\x82\x88\xe3\x81\x86";
    const QByteArray sjis = "\x82\xa8\x82\xcd\x82\xe6\x82\xa4";
    const QString morning = QStringLiteral("おはよう");

    QTest::newRow("plain") << QByteArray("SSTP/1.4 200 OK\r\n\r\n") << "SSTP/1.4 200 OK";
    QTest::newRow("no content") << QByteArray("SSTP/1.4 204 No Content\r\n\r\n")
                                << "SSTP/1.4 204 No Content";
    QTest::newRow("Charset UTF-8")
        << QByteArray("SSTP/1.4 200 OK\r\nCharset: UTF-8\r\nScript: " + utf8 + "\r\n\r\n")
        << "SSTP/1.4 200 OK\r\nCharset: UTF-8\r\nScript: " + morning;
    QTest::newRow("charset utf8, lower case")
        << QByteArray("SSTP/1.4 200 OK\r\ncharset:utf8\r\nScript: " + utf8 + "\r\n\r\n")
        << "SSTP/1.4 200 OK\r\ncharset:utf8\r\nScript: " + morning;
    QTest::newRow("Charset Shift_JIS")
        << QByteArray("SSTP/1.4 200 OK\r\nCharset: Shift_JIS\r\nScript: " + sjis + "\r\n\r\n")
        << "SSTP/1.4 200 OK\r\nCharset: Shift_JIS\r\nScript: " + morning;
    QTest::newRow("Charset windows-31j keeps the backslash")
        << QByteArray("SSTP/1.4 200 OK\r\nCharset: windows-31j\r\nScript: \\h" + sjis + "\r\n\r\n")
        << "SSTP/1.4 200 OK\r\nCharset: windows-31j\r\nScript: \\h" + morning;
    QTest::newRow("no Charset: code page 932")
        << QByteArray("SSTP/1.4 200 OK\r\nScript: \\h" + sjis + "\r\n\r\n")
        << "SSTP/1.4 200 OK\r\nScript: \\h" + morning;
    // The bytes are code page 932 despite the label, so the row passes only if an unrecognised
    // name falls back to that code page.
    QTest::newRow("unknown Charset: code page 932")
        << QByteArray("SSTP/1.4 200 OK\r\nCharset: EUC-JP\r\nX: " + sjis + "\r\n\r\n")
        << "SSTP/1.4 200 OK\r\nCharset: EUC-JP\r\nX: " + morning;
    // The length is given because a QByteArray made from a bare literal stops at the first NUL: 15
    // characters, 4 line-end bytes and the NUL make 20.
    QTest::newRow("NUL after the empty line")
        << QByteArray("SSTP/1.2 200 OK\r\n\r\n\0", 20) << "SSTP/1.2 200 OK";
    // Without the NUL 17 characters remain; dropping four takes both LFs and the "OK" with them,
    // which leaves 13.
    QTest::newRow("bare LF reply with NUL")
        << QByteArray("SSTP/1.2 200 OK\n\n\0", 18) << "SSTP/1.2 200 ";
    QTest::newRow("exactly 4 characters") << QByteArray("\r\n\r\n") << "";
    QTest::newRow("4 Japanese characters") << sjis << "";
    QTest::newRow("3 characters shown as they are") << QByteArray("OK!") << "OK!";
    QTest::newRow("1 character") << QByteArray("\n") << "\n";
    QTest::newRow("nothing") << QByteArray() << "";
    QTest::newRow("first piece of a reply") << QByteArray("SSTP/1.4 200 OK") << "SSTP/1.4 20";
    // A server sending megabytes: the status line shows a line's worth of its start.
    const QByteArray head = "SSTP/1.4 200 OK\r\nX-Data: ";
    const QByteArray big = head + QByteArray(10 * 1024 * 1024, 'a') + "\r\n\r\n";
    QTest::newRow("a 10 MB reply shows its start")
        << big << QString::fromLatin1(big.left(SstpReply::kMaxStatusLength)) + QChar(0x2026);
    // The filler brings the text to exactly kMaxStatusLength characters before the final four, so
    // nothing is cut. This needs head, 25 bytes long, to fit within the limit.
    const QByteArray longest =
        head + QByteArray(SstpReply::kMaxStatusLength - head.size(), 'a') + "\r\n\r\n";
    QTest::newRow("the longest reply shown whole")
        << longest << QString::fromLatin1(longest.chopped(4));
    // Now kMaxStatusLength + 1 characters are left. The limit counts the text alone, and the
    // ellipsis comes on top of it.
    const QByteArray longer = head + 'a' + longest.mid(head.size());
    QTest::newRow("one character more is cut")
        << longer << QString::fromLatin1(longer.left(SstpReply::kMaxStatusLength)) + QChar(0x2026);
    QTest::newRow("bad bytes kept as replacement characters")
        << QByteArray("SSTP/1.4 400 \xa0\r\n\r\n") << QStringLiteral("SSTP/1.4 400 \uFFFD");
}

void tst_SstpReply::statusText()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, status);
    QCOMPARE(SstpReply::statusText(reply), status);
}

void tst_SstpReply::headerBlockComplete_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("complete");
    QTest::newRow("nothing yet") << QByteArray() << false;
    QTest::newRow("the status line alone") << QByteArray("SSTP/1.2 200 OK\r\n") << false;
    QTest::newRow("part of the status line") << QByteArray("SSTP/1.2 200 ") << false;
    QTest::newRow("headers without the empty line")
        << QByteArray("SSTP/1.2 200 OK\r\nCharset: UTF-8\r\nScript: \\h\r\n") << false;
    // Three of the four line-end bytes: a check that took the lone CR for a line end would answer
    // true too early.
    QTest::newRow("the empty line begun") << QByteArray("SSTP/1.2 200 OK\r\n\r") << false;
    QTest::newRow("ended by the empty line")
        << QByteArray("SSTP/1.2 200 OK\r\nCharset: UTF-8\r\nScript: \\h\r\n\r\n") << true;
    QTest::newRow("line ends of LF alone") << QByteArray("SSTP/1.2 200 OK\n\n") << true;
    // The end of the block need not be the end of the data, so looking at the last bytes alone
    // would fail here.
    QTest::newRow("data after the empty line")
        << QByteArray("SSTP/1.2 200 OK\r\n\r\n\0", 20) << true;
}

void tst_SstpReply::headerBlockComplete()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, complete);
    QCOMPARE(SstpReply::headerBlockComplete(reply), complete);
}

QTEST_APPLESS_MAIN(tst_SstpReply)
#include "tst_sstp_reply.moc"
