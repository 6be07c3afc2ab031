/*
 * Checks that Cp932Codec turns CP932 bytes into text and back, with tables of rows fed to short
 * test methods. Rows of the round trip table must hold in both directions, so input that loses
 * something on the way sits in a table for its own direction. Bad bytes become U+FFFD when
 * decoding, characters with no CP932 form become a question mark when encoding, and the text
 * around them must survive.
 */
#include "platform/files/Cp932Codec.h"

#include <QtTest>

class tst_Cp932Codec : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void encodesWaveDashAsFullwidthTilde();
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void emptyText();
};

void tst_Cp932Codec::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("fullwidth tilde") << QByteArray("\x81\x60") << QStringLiteral("\uFF5E");
    QTest::newRow("backslash") << QByteArray("\x5C") << QStringLiteral("\\");
    QTest::newRow("circled one") << QByteArray("\x87\x40") << QStringLiteral("\u2460");
    QTest::newRow("script") << QByteArray("\\h\\s0\x82\xa8\x82\xcd\x82\xe6\x82\xa4\\n\\e")
                            << QStringLiteral("\\h\\s0おはよう\\n\\e");
    QTest::newRow("half-width katakana") << QByteArray("\xb1\xb2") << QStringLiteral("ｱｲ");
    // The length 3 is needed: built from the pointer alone, the array would end at the NUL and
    // hold just "a".
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3)
                              << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
}

void tst_Cp932Codec::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Cp932Codec::decode(bytes), text);
    QCOMPARE(Cp932Codec::encode(text), bytes);
}

// Kept out of the round trip table because it goes one way: 81 60 decodes to U+FF5E, not back to
// U+301C.
void tst_Cp932Codec::encodesWaveDashAsFullwidthTilde()
{
    // What input methods type for "～" on Linux.
    QCOMPARE(Cp932Codec::encode(QStringLiteral("\u301C")), QByteArray("\x81\x60"));
}

void tst_Cp932Codec::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString bad(QChar::ReplacementCharacter);
    QTest::newRow("undefined single byte")
        << QByteArray("a\xa0z") << QStringLiteral("a") + bad + QStringLiteral("z");
    QTest::newRow("two undefined bytes") << QByteArray("\xfd\xff") << bad + bad;
    // A space is no valid trail byte, so the lead byte alone is replaced and the space is decoded
    // as itself.
    QTest::newRow("lead byte with a bad trail byte")
        << QByteArray("\x81 x") << bad + QStringLiteral(" x");
    QTest::newRow("lead byte cut off at the end")
        << QByteArray("ab\x82") << QStringLiteral("ab") + bad;
    QTest::newRow("text after a bad byte kept")
        << QByteArray("\x80\x82\xa0") << bad + QStringLiteral("あ");
}

void tst_Cp932Codec::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Cp932Codec::decode(bytes), text);
}

void tst_Cp932Codec::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("latin letter") << QStringLiteral("aéz") << QByteArray("a?z");
    // U+1F600 takes two UTF-16 units in a QString, yet the pair gives one question mark, not two.
    QTest::newRow("outside the BMP") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    // Built from a QChar, since a string literal may not name a surrogate by its escape.
    QTest::newRow("lone surrogate")
        << QString(QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")) << QByteArray("x?y");
    QTest::newRow("text after an unmappable character kept")
        << QStringLiteral("é～") << QByteArray("?\x81\x60");
}

void tst_Cp932Codec::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Cp932Codec::encode(text), bytes);
}

void tst_Cp932Codec::emptyText()
{
    // Qt compares null and empty as equal, so either one passes here.
    QCOMPARE(Cp932Codec::encode(QString()), QByteArray());
    QCOMPARE(Cp932Codec::decode(QByteArray()), QString());
}

QTEST_APPLESS_MAIN(tst_Cp932Codec)
#include "tst_cp932_codec.moc"
