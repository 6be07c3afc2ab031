#include "WidgetFixture.h"
#include "app/main_FORM.h"
#include "log/debug_FORM.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/Cp932Codec.h"
#include "power/PowerTracker.h"
#include "settings/config_FORM.h"

#include <QDir>
#include <QMenu>
#include <QRegularExpression>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void logShowsTheStartupOrder()
    {
        WidgetFixture widget({1, 1, 85, 1});
        widget.dir.write(QStringLiteral("pomu_sstp.txt"),
                         Cp932Codec::encode(QStringLiteral(
                             "# greeting\r\nOutPowerSourceStart=\\h\\s0*BL*%\\e\r\n")));
        main_FORM &form = widget.form;
        QVERIFY(!form.isVisible());
        form.Form_Load();
        QVERIFY(form.isVisible());

        const QString log = form.debugForm()->logText();
        const QRegularExpression expected(QStringLiteral(
            "^---------------------\r\n開始時刻：\\d\\d:\\d\\d:\\d\\d\r\n---------------------\r\n"
            ">SSTP message file Load start\\.\r\n"
            "SSTP message read: OutPowerSourceStart->\\\\h\\\\s085%\\\\e\r\n"
            ">SSTP message file Load successful\\.\r\n\r\n"
            "BatteryType:1\r\n$"));
        QVERIFY2(expected.match(log).hasMatch(), qPrintable(log));
    }

    void firstStartState()
    {
        WidgetFixture widget;
        const ProgramFolderFixture &folder = widget.dir;
        main_FORM &form = widget.form;
        form.Form_Load();
        // The design place, 3885 and 1800 twips.
        QCOMPARE(form.pos(), QPoint(259, 120));
        QCOMPARE(form.size(), QSize(150, 92));
        QCOMPARE(form.batteryCheck_TMR.interval(), 500);
        QVERIFY(form.batteryCheck_TMR.isActive());
        QCOMPARE(form.pomuEngine().talkState, qint16(1));
        QCOMPARE(form.powerTracker().PowerStatus, 1);
        QCOMPARE(form.IniFile, QDir(folder.path()).filePath(QStringLiteral("tovarin.ini")));
        QCOMPARE(form.skinPath, QDir(folder.path()).filePath(QStringLiteral("skin")));
        QVERIFY(form.hasConfigForm());
        QVERIFY(form.hasPomuConfigForm());
        QVERIFY(!form.configForm()->isVisible());
        QVERIFY(!form.pomuConfigForm()->isVisible());
        QVERIFY(!form.configForm()->headerMenu->menuAction()->isVisible());
        // Nothing is written before the first save.
        QVERIFY(!QFile::exists(form.IniFile));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
