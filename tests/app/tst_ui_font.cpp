/*
 * Checks that UiFont::soleFace() can replace a font's family list by a single face without
 * changing what is drawn. initTestCase() applies the program's font and keeps it at 11 pixels in
 * m_font, which the tests share. Each text is then laid out by runs() and painted by drawn(), once
 * with the narrowed font and once with the full list, and the results must be equal.
 */
#include "app/UiFont.h"

#include <QApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

// A font narrowed to the one face Qt takes from the program's list draws the same glyphs in
// the same places; a text with a character that face lacks keeps the whole list.
class tst_ui_font : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sameGlyphs_data();
    void sameGlyphs();
    void missingGlyphKeepsTheList();
    void singleFaceStays();

private:
    QFont m_font;
};

namespace {

// The widget's size and its every text.
const QString kTexts = QStringLiteral("電源の種類：状況：駆動時間：調査中未調査内部電源外部電源不明"
                                      "充電中わからんまだまだ！減ったね…もうだめない0123456789%:-");

// Describes the layout as text, so that a failed comparison shows which glyph differs. Two glyphs,
// 5 and 9, of one run become "Family 5@0,10 9@11,10", and runs are joined with a bar. The family
// is included because a glyph index has meaning only within its own face.
QString runs(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    // The line gets no width, so the text stays on one line and is not wrapped.
    layout.createLine();
    layout.endLayout();
    QStringList out;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        QStringList glyphs;
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            glyphs << QStringLiteral("%1@%2,%3")
                          .arg(indexes.at(i))
                          .arg(positions.at(i).x())
                          .arg(positions.at(i).y());
        out << run.rawFont().familyName() + QLatin1Char(' ') + glyphs.join(QLatin1Char(' '));
    }
    return out.join(QStringLiteral(" | "));
}

QImage drawn(const QString &text, const QFont &font)
{
    // Anything past the right edge is not compared. Six full-width characters at 11 pixels need
    // about 66 of the 160.
    QImage image(160, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(2, 12), text);
    return image;
}

} // namespace

void tst_ui_font::initTestCase()
{
    UiFont::apply();
    m_font = QApplication::font();
    m_font.setPixelSize(11);
    // With a single family there would be nothing to narrow, and the comparisons would prove
    // nothing.
    QVERIFY(m_font.families().size() > 1);
}

void tst_ui_font::sameGlyphs_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : {"電源の種類：", "状況：", "駆動時間：", "調査中", "未調査", "内部電源",
                             "外部電源", "不明", "充電中", "わからん", "まだまだ！", "減ったね…",
                             "もうだめ", "ない", "100%", "0%", "37%", "12:34:56", "--:--:--"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void tst_ui_font::sameGlyphs()
{
    QFETCH(QString, text);
    // Chosen for kTexts and not for the row's text, so a new row may use only characters that
    // kTexts contains.
    const QFont sole = UiFont::soleFace(m_font, kTexts);
    QCOMPARE(sole.families().size(), 1);
    QCOMPARE(QFontInfo(sole).family(), QFontInfo(m_font).family());
    QCOMPARE(runs(text, sole), runs(text, m_font));
    QVERIFY(drawn(text, sole) == drawn(text, m_font));
}

void tst_ui_font::missingGlyphKeepsTheList()
{
    // Hebrew is in the system's default face, not in the Japanese ones.
    const QString hebrew = QStringLiteral("状況：א");
    // Makes sure the narrowed face really lacks the letter; otherwise the next step would not
    // exercise the fallback.
    QVERIFY(!QRawFont::fromFont(UiFont::soleFace(m_font, kTexts)).supportsCharacter(0x05d0));
    const QFont kept = UiFont::soleFace(m_font, kTexts + hebrew);
    QCOMPARE(kept.families(), m_font.families());
    QCOMPARE(runs(hebrew, kept), runs(hebrew, m_font));
}

void tst_ui_font::singleFaceStays()
{
    QFont one = m_font;
    one.setFamilies({QStringLiteral("DejaVu Sans")});
    QCOMPARE(UiFont::soleFace(one, kTexts).families(), one.families());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tst_ui_font test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ui_font.moc"
