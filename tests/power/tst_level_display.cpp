/*
 * Checks how the battery percent reaches the display: the source and percent labels, the bar, the
 * tray tip, the status caption and the announcements at the thresholds. Tests of the logic alone
 * call BatteryRemainder() on a PowerTrackerFixture, while tests of the labels go through a
 * WidgetFixture with a real form. Readings are mostly changed with setSilently(), so that nothing
 * happens until the test itself makes the next call. The state that links one call to the next is
 * beforeBLP, the percent announced last.
 */
#include "PowerTrackerFixture.h"
#include "settings/config_FORM.h"
#include "support/FormLabel.h"
#include "support/WidgetFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {
// The captions of the four bands from highest to lowest, as shown in the status label.
const QString kFull = QStringLiteral("まだまだ！");
const QString kMedium = QStringLiteral("減ったね…");
const QString kLower = QStringLiteral("もうだめ");
const QString kDone = QStringLiteral("ない");

// Counts the paint events of a widget and all its children.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *root)
    {
        root->installEventFilter(this);
        // Covers the children that exist at construction, so the counter has to be made after the
        // form is complete.
        for (QWidget *child : root->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on: the widgets still paint normally while being
        // counted.
        return false;
    }
};

// Handling one event can post another, as a text change leads to a layout and then to a paint. The
// second round picks up what the first one caused.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
} // namespace

class tst_level_display : public QObject
{
    Q_OBJECT
private slots:
    void toolTipMessage_data();
    void toolTipMessage();
    void toolTipMessageFollowsChanges();
    void fallingTicksAnnounceEachThresholdOnce();
    void thresholdsAreReadAtEveryTick();
    void startUpCallIsSilentFirstTickAnnounces();
    void captionKeptWhilePercentIsLastAnnounced();
    void unchangedTickRepaintsNothing();
};

// The bar is the frame's width times the percent, rounded to the nearest pixel: 137 × 50 / 100 =
// 68.5 gives 69, and 137 × 33 / 100 = 45.21 gives 45.
void tst_level_display::toolTipMessage_data()
{
    QTest::addColumn<int>("ac");
    QTest::addColumn<int>("percent");
    // -1 keeps the frame's design width (137 pixels).
    QTest::addColumn<int>("frameWidth");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("percentText");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<QString>("tip");

    const QString tip = QStringLiteral("バッテリー残量：");
    QTest::newRow("internal, full") << 0 << 100 << -1 << QStringLiteral("内部電源")
                                    << QStringLiteral("100%") << 137 << tip + "100%";
    QTest::newRow("external, half rounds up") << 1 << 50 << -1 << QStringLiteral("外部電源")
                                              << QStringLiteral("50%") << 69 << tip + "50%";
    QTest::newRow("33 percent rounds down") << 0 << 33 << -1 << QStringLiteral("内部電源")
                                            << QStringLiteral("33%") << 45 << tip + "33%";
    QTest::newRow("99 percent") << 0 << 99 << -1 << QStringLiteral("内部電源")
                                << QStringLiteral("99%") << 136 << tip + "99%";
    QTest::newRow("1 percent") << 0 << 1 << -1 << QStringLiteral("内部電源") << QStringLiteral("1%")
                               << 1 << tip + "1%";
    // 255 means unknown for both values. The bar then fills the whole frame instead of being
    // scaled, as 255 percent would overrun it.
    QTest::newRow("unknown source and percent")
        << 255 << 255 << -1 << QStringLiteral("不明") << QStringLiteral("不明") << 137
        << tip + QStringLiteral("不明");
    // AC status 7 has no caption of its own, so the label keeps the text it was designed with.
    QTest::newRow("other AC status keeps its caption")
        << 7 << 0 << -1 << QStringLiteral("調査中") << QStringLiteral("0%") << 0 << tip + "0%";
    // The width is taken from the frame as it is now, not from the design: 300 × 37 / 100 = 111.
    QTest::newRow("wider frame of a skin") << 1 << 37 << 300 << QStringLiteral("外部電源")
                                           << QStringLiteral("37%") << 111 << tip + "37%";
    QTest::newRow("wider frame, unknown percent")
        << 1 << 255 << 300 << QStringLiteral("外部電源") << QStringLiteral("不明") << 300
        << tip + QStringLiteral("不明");
}

void tst_level_display::toolTipMessage()
{
    QFETCH(int, ac);
    QFETCH(int, percent);
    QFETCH(int, frameWidth);
    QFETCH(QString, source);
    QFETCH(QString, percentText);
    QFETCH(int, barWidth);
    QFETCH(QString, tip);

    WidgetFixture f({qint16(ac), 1, qint16(percent), 1});
    f.useKeyedMessages();
    Program &program = f.program;
    main_FORM &form = f.form;
    // The expected widths are worked out for 137 pixels, so a changed design shows up here first
    // and not as a puzzling bar width.
    QCOMPARE(findLabel(form, "barBase_PCT")->width(), 137);
    if (frameWidth >= 0)
        findLabel(form, "barBase_PCT")
            ->resize(frameWidth, findLabel(form, "barBase_PCT")->height());
    // Taken before the call, to show that only the bar's width follows the percent.
    const int barHeight = findLabel(form, "bar_PCT")->height();

    program.ToolTipMessage();

    QCOMPARE(findLabel(form, "powerSource_LBL")->text(), source);
    QCOMPARE(findLabel(form, "batteryLifePercent_LBL")->text(), percentText);
    QCOMPARE(findLabel(form, "bar_PCT")->width(), barWidth);
    QCOMPARE(findLabel(form, "bar_PCT")->height(), barHeight);
    // Both labels size themselves to their text.
    QCOMPARE(findLabel(form, "powerSource_LBL")->width(),
             findLabel(form, "powerSource_LBL")->sizeHint().width());
    QCOMPARE(findLabel(form, "batteryLifePercent_LBL")->width(),
             findLabel(form, "batteryLifePercent_LBL")->sizeHint().width());

    QCOMPARE(program.tray().trayIcon.tip(), tip);
    // The tip sits in a field of fixed length: the text, one null character, then spaces up to 64.
    // For "100%" the text has 12 characters, so the null is at index 12 and 51 spaces follow.
    const QString &field = program.tray().trayIcon.szTip;
    QCOMPARE(field.size(), 64);
    QCOMPARE(field.at(tip.size()), QChar(0));
    QCOMPARE(field.mid(tip.size() + 1), QString(64 - tip.size() - 1, QLatin1Char(' ')));
}

void tst_level_display::toolTipMessageFollowsChanges()
{
    WidgetFixture f({0, 1, 255, 1});
    f.useKeyedMessages();
    Program &program = f.program;
    main_FORM &form = f.form;
    program.ToolTipMessage();
    QCOMPARE(findLabel(form, "bar_PCT")->width(), 137);

    // Changes the reading without raising an event, so the new texts can only come from the
    // ToolTipMessage() call. The bar becomes 137 × 40 / 100 = 54.8, so 55.
    f.power.setSilently({1, 1, 40, 1});
    program.ToolTipMessage();
    QCOMPARE(findLabel(form, "powerSource_LBL")->text(), QStringLiteral("外部電源"));
    QCOMPARE(findLabel(form, "batteryLifePercent_LBL")->text(), QStringLiteral("40%"));
    QCOMPARE(findLabel(form, "bar_PCT")->width(), 55);
    QCOMPARE(program.tray().trayIcon.tip(), QStringLiteral("バッテリー残量：40%"));
    QCOMPARE(findLabel(form, "batteryLifePercent_LBL")->width(),
             findLabel(form, "batteryLifePercent_LBL")->sizeHint().width());

    // For an AC status without a caption the label keeps the last one set, here "外部電源" from the
    // step before, while the percent and the bar still move on.
    f.power.setSilently({9, 1, 100, 1});
    program.ToolTipMessage();
    QCOMPARE(findLabel(form, "powerSource_LBL")->text(), QStringLiteral("外部電源"));
    QCOMPARE(findLabel(form, "bar_PCT")->width(), 137);
}

// Walks from 100 down to 0 in single steps. An announcement needs the percent to equal a
// threshold, while the caption follows the band the percent lies in, so 101 calls give four
// announcements.
void tst_level_display::fallingTicksAnnounceEachThresholdOnce()
{
    PowerTrackerFixture f({0, 1, 100, 1});
    PowerTracker &form = f.tracker;
    form.PowerStatus = 0;

    QStringList spoken;
    QStringList captions;
    for (int percent = 100; percent >= 0; --percent) {
        f.power.setSilently({0, 1, qint16(percent), 1});
        form.BatteryRemainder(-1);
        const QString key = f.spoken();
        if (!key.isEmpty())
            spoken << QStringLiteral("%1 %2").arg(percent).arg(key);
        captions << f.statusCaption;
    }
    QCOMPARE(spoken, QStringList({"100 BatteryFull", "50 BatteryMedium", "10 BatteryFew",
                                  "2 BatteryEmpty"}));
    // beforeBLP holds the percent announced last, not the one seen last: 1 and 0 were shown but
    // announced nothing.
    QCOMPARE(form.beforeBLP, qint16(2));
    // captions[i] is for percent 100 - i.
    QCOMPARE(captions.at(0), kFull);
    // Index 49 is 51 percent, still above Medium at 50; index 50 is the threshold itself and
    // already belongs to the lower band.
    QCOMPARE(captions.at(49), kFull);
    QCOMPARE(captions.at(50), kMedium);
    QCOMPARE(captions.at(89), kMedium);
    QCOMPARE(captions.at(90), kLower);
    QCOMPARE(captions.at(97), kLower);
    QCOMPARE(captions.at(98), kDone);
    QCOMPARE(captions.at(100), kDone);
}

// Edits the settings window between ticks and expects the next tick to use the new text, with no
// step to apply it.
void tst_level_display::thresholdsAreReadAtEveryTick()
{
    WidgetFixture f({0, 1, 45, 1});
    f.useKeyedMessages();
    Program &program = f.program;
    main_FORM &form = f.form;
    program.powerTracker().PowerStatus = 0;
    config_FORM *config = program.configForm();

    form.batteryCheck_TMR_Timer();
    QCOMPARE(findLabel(form, "batteryStatus_LBL")->text(), kMedium);
    QCOMPARE(findLabel(form, "batteryStatus_LBL")->width(),
             findLabel(form, "batteryStatus_LBL")->sizeHint().width());
    QCOMPARE(findLabel(form, "batteryLifePercent_LBL")->text(), QStringLiteral("45%"));
    // 45 lies in the Medium band but equals no threshold yet, so the caption changes without an
    // announcement.
    QCOMPARE(f.spoken(), QString());

    config->batteryMedium_TXT->setText(QStringLiteral("45"));
    form.batteryCheck_TMR_Timer();
    QCOMPARE(f.spoken(), QStringLiteral("BatteryMedium"));
    // From here 45 counts as announced. The tick at 44 announces nothing and so leaves this value
    // alone, which is why the later tick at an unchanged 44 is still examined.
    QCOMPARE(program.powerTracker().beforeBLP, qint16(45));

    // A Medium that is no number leaves its band out: 44 falls to Full.
    config->batteryMedium_TXT->setText(QString());
    f.power.setSilently({0, 1, 44, 1});
    form.batteryCheck_TMR_Timer();
    QCOMPARE(findLabel(form, "batteryStatus_LBL")->text(), kFull);
    QCOMPARE(f.spoken(), QString());

    config->batteryFull_TXT->setText(QStringLiteral("44"));
    form.batteryCheck_TMR_Timer();
    QCOMPARE(f.spoken(), QStringLiteral("BatteryFull"));
}

void tst_level_display::startUpCallIsSilentFirstTickAnnounces()
{
    PowerTrackerFixture f({0, 1, 50, 1});
    PowerTracker &form = f.tracker;
    form.PowerStatus = LevelBands::kNoStatusRecorded;

    form.BatteryRemainder(0);
    QCOMPARE(f.statusCaption, kMedium);
    QCOMPARE(f.spoken(), QString());
    // The silent call must not record 50 as announced. If it did, the first tick would find the
    // percent unchanged and skip the announcement expected below.
    QCOMPARE(form.beforeBLP, qint16(0));

    form.PowerStatus = 0;
    form.BatteryRemainder(-1);
    QCOMPARE(f.spoken(), QStringLiteral("BatteryMedium"));
    QCOMPARE(form.beforeBLP, qint16(50));
}

void tst_level_display::captionKeptWhilePercentIsLastAnnounced()
{
    PowerTrackerFixture f({1, 9, 0, 1});
    PowerTracker &form = f.tracker;
    form.PowerStatus = 1;
    // Stands for a caption set by another part of the tracker, the charging text, which a tick
    // without news must not overwrite.
    f.statusCaption = QStringLiteral("充電中");

    // Percent 0 with beforeBLP still 0: nothing changes.
    form.BatteryRemainder(-1);
    QCOMPARE(f.statusCaption, QStringLiteral("充電中"));

    // Announces 10 and so stores it in beforeBLP; the repeated call below then meets the same
    // percent.
    f.power.setSilently({1, 9, 10, 1});
    form.BatteryRemainder(-1);
    QCOMPARE(f.spoken(), QStringLiteral("BatteryFew"));
    f.statusCaption = QStringLiteral("充電中");
    // The thresholds are not even read.
    const int reads = f.thresholdReads;
    form.BatteryRemainder(-1);
    QCOMPARE(f.statusCaption, QStringLiteral("充電中"));
    QCOMPARE(f.spoken(), QString());
    QCOMPARE(f.thresholdReads, reads);

    // One percent more is enough to leave the shortcut: 11 is in the Medium band, and the caption
    // is replaced even though the battery is still charging.
    f.power.setSilently({1, 9, 11, 1});
    form.BatteryRemainder(-1);
    QCOMPARE(f.statusCaption, kMedium);
}

void tst_level_display::unchangedTickRepaintsNothing()
{
    WidgetFixture f({0, 1, 73, 1});
    f.useKeyedMessages();
    Program &program = f.program;
    main_FORM &form = f.form;
    program.powerTracker().PowerStatus = 0;
    form.show();
    // A window that is not yet exposed gets no paint events, and the count of 0 below would prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The first tick brings the labels up to date. Its repaints are let through by settle() before
    // the counter exists.
    form.batteryCheck_TMR_Timer();
    settle();

    PaintCounter counter(&form);
    form.batteryCheck_TMR_Timer();
    form.batteryCheck_TMR_Timer();
    settle();
    QCOMPARE(counter.paints, 0);

    // The counter does see a tick that changes the display.
    f.power.setSilently({0, 1, 72, 1});
    form.batteryCheck_TMR_Timer();
    settle();
    QVERIFY(counter.paints > 0);
}

QTEST_MAIN(tst_level_display)
#include "tst_level_display.moc"
