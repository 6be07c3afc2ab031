/*
 * Checks, row by row, which message keys PowerNotice::of() turns into a notification, with what
 * summary and urgency, and that the mascot script is reduced to plain text for the body.
 */
#include "app/PowerNotice.h"

#include <QtTest>

class tst_power_notice : public QObject
{
    Q_OBJECT
private slots:
    void of_data();
    void of();
};

void tst_power_notice::of_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("percent");
    // Empty: no notification for this message.
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("critical");

    QTest::newRow("unplugged") << "InPowerSource" << 30 << "電源の種類：内部電源" << false;
    QTest::newRow("plugged in") << "OutPowerSource" << 30 << "電源の種類：外部電源" << false;
    QTest::newRow("full") << "BatteryFull" << 100 << "まだまだ！（100%）" << false;
    QTest::newRow("medium") << "BatteryMedium" << 50 << "減ったね…（50%）" << false;
    QTest::newRow("few") << "BatteryFew" << 10 << "もうだめ（10%）" << true;
    QTest::newRow("empty") << "BatteryEmpty" << 2 << "ない（2%）" << true;
    // A percent of 255 stands for an unknown one and must not appear as a number.
    QTest::newRow("percent unknown") << "BatteryFew" << 255 << "もうだめ（不明）" << true;
    // The key doubles as the row's name; the empty summary says that no notice is expected.
    for (const char *key :
         {"InPowerSourceStart", "OutPowerSourceStart", "UnknownPowerSourceStart", "BatteryCharging",
          "BatteryNone", "BatteryUnknownNt", "BatteryUnknownEtc", ""})
        QTest::newRow(key) << key << 30 << "" << false;
}

void tst_power_notice::of()
{
    QFETCH(QString, key);
    QFETCH(int, percent);
    QFETCH(QString, summary);
    QFETCH(bool, critical);
    const QString script = QStringLiteral("\\h\\s0バッテリー\\w2\\u\\s0やな。\\e");
    const std::optional<PowerNotice::Notice> notice = PowerNotice::of(key, script, qint16(percent));
    // Presence is compared before the early return, so a missing notice fails when a summary was
    // expected.
    QCOMPARE(notice.has_value(), !summary.isEmpty());
    if (!notice)
        return;
    QCOMPARE(notice->summary, summary);
    QCOMPARE(notice->critical, critical);
    // The tags vanish, and the change of speaker between the two texts leaves a single line break.
    QCOMPARE(notice->body, QStringLiteral("バッテリー\nやな。"));
}

QTEST_APPLESS_MAIN(tst_power_notice)
#include "tst_power_notice.moc"
