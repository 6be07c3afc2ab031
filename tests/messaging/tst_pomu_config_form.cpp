/*
 * Tests the messaging window: its layout, the help spoken on F1, the talk switch with its reset
 * button, and opening and closing. A script goes from the window to the engine, which sends it to
 * the port typed in the window's field; the answer or error comes back as the status text.
 * SstpTestServer stands at the other end where the request matters, and refusingPort() where a
 * failed connection is wanted. The engine's talkState decides whether a script is sent: an error
 * clears it, and the reset button or the check box can set it again.
 */
#include "ProgramUnderTest.h"
#include "SstpTestServer.h"
#include "forms/CheckBoxValue.h"
#include "forms/ShowCentred.h"
#include "forms/Twips.h"
#include "platform/files/Cp932Codec.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Help scripts as the window speaks them.
QString help(const QString &control)
{
    // These texts are compared with the received request byte for byte, so a change to the
    // window's wording has to be made here too.
    if (control == QLatin1String("pomuAddr_TXT"))
        return QStringLiteral("\\h\\s0%selfnameの居るPCのアドレスを指定してください。\\n\\w2"
                              "\\u\\s0わいは？\\n\\w2\\h\\s0うるさいよ。\\n"
                              "\\u\\s0\\w8‥\\w8‥\\w8ひでぇ。\\n\\e");
    if (control == QLatin1String("pomuPort_TXT"))
        return QStringLiteral("\\h\\s0%selfnameが使うポート番号を指定してください。\\n\\w2"
                              "\\u\\s0普通はいじらんでもかまへんで。\\n\\e");
    if (control == QLatin1String("pomuSender_TXT"))
        return QStringLiteral("\\h\\s0パペット・マスターの名前を入れてください。\\n\\w2"
                              "\\u\\s0パペット・マスターと言われても一般人はわからんぞ？\\n\\w2"
                              "\\h\\s8%selfnameを使ってる人が一般人？\\n"
                              "\\u\\s0\\w8‥\\w8いや、\\w8それは‥。\\n\\e");
    if (control == QLatin1String("pomuSenderPrint_CHK"))
        return QStringLiteral("\\h\\s0吹き出しに誰がメッセージを送信したかという情報を付加します。"
                              "\\u\\s0ただし、自分のマシン以外に送信するときは無意味やで。\\e");
    // Reached for usePomu_CHK, the remaining control with help, but also for a name that matches
    // nothing above.
    return QStringLiteral("\\h\\s0%selfnameをしゃべらせるときに使います。\\n"
                          "\\u\\s0できればチェックしといてほしいオプションやな。\\n"
                          "\\h\\s0チェックしないとあなたのおうち、燃えるかも‥。\\n"
                          "\\u\\s0\\w9‥\\w9‥\\w9‥\\n\\e");
}

QByteArray requestFor(const QString &script)
{
    // The script alone goes through the code page 932 encoder, as the rest is ASCII. The sender is
    // the field's default, so a test that edits that field cannot use this. The closing empty line
    // is what makes the test server answer.
    return "SEND SSTP/1.2\r\nCharset: Shift_JIS\r\nSender: Tovarin\r\nScript: " +
           Cp932Codec::encode(script) + "\r\n\r\n";
}

const QString kGreeting =
    QStringLiteral("\\h\\s0%selfnameに関係する設定をします。\\n"
                   "\\u\\s0ヘルプは%selfnameが居とったらF1キーで教えてくれるで。\\n\\e");

} // namespace

class tst_PomuConfigForm : public QObject
{
    Q_OBJECT
private slots:
    void window();
    void controls_data();
    void controls();
    void tabOrder();
    void f1Speaks_data();
    void f1Speaks();
    void f1OnButtonsSaysNothing_data();
    void f1OnButtonsSaysNothing();
    void otherKeysGoToTheField();
    void f1WhileSilent();
    void talkSwitch();
    void resetWithTalkUnchecked();
    void reArmedByTheCheckBox();
    void viewPomuConfig();
    void closeButtonHides();
};

void tst_PomuConfigForm::window()
{
    ProgramUnderTest program;
    pomuConfig_FORM *w = program.window;
    // Positions and sizes are written in twips, and px() converts them to pixels.
    QCOMPARE(w->size(), QSize(px(4590), px(1800)));
    // No system menu: the window is closed only by its own button.
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    // The status caption sizes itself to its text from its place.
    QCOMPARE(w->Label2->text(), QStringLiteral("Status:"));
    QCOMPARE(w->Label2->pos(), QPoint(0, px(1560)));
    QCOMPARE(w->Label2->size(), w->Label2->sizeHint());
    // The socket is the sender's own.
    QVERIFY(!w->findChild<QTcpSocket *>());
    // Found by object name and type, so the socket must be both a child of the engine and named
    // pomu_WS.
    QCOMPARE(program.engine().findChild<QTcpSocket *>(QStringLiteral("pomu_WS")),
             program.engine().pomu_WS);
}

void tst_PomuConfigForm::controls_data()
{
    QTest::addColumn<QString>("name");
    // Tells apart controls that share a name, such as the three Label1 captions; -1 stands for a
    // control with a name of its own.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("parentName");
    // Relative to the parent, not the window: socketReset_BTN at 3240, 840 is measured from the
    // corner of Frame2, close_BTN at 3240, 1080 from that of the window.
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    const QString frame = QStringLiteral("Frame2");
    const QString window = QStringLiteral("pomuConfig_FORM");
    QTest::newRow("Frame2") << "Frame2" << -1 << window << QRect(0, 0, 4575, 1455) << "設定"
                            << true;
    QTest::newRow("Label1(0)") << "Label1" << 0 << frame << QRect(120, 285, 840, 180)
                               << "アドレス：" << true;
    QTest::newRow("pomuAddr_TXT") << "pomuAddr_TXT" << -1 << frame << QRect(960, 240, 1935, 270)
                                  << "127.0.0.1" << true;
    QTest::newRow("Label1(1)") << "Label1" << 1 << frame << QRect(3000, 285, 600, 180) << "ポート："
                               << true;
    QTest::newRow("pomuPort_TXT") << "pomuPort_TXT" << -1 << frame << QRect(3600, 240, 735, 270)
                                  << "9821" << true;
    QTest::newRow("Label1(2)") << "Label1" << 2 << frame << QRect(120, 525, 840, 180)
                               << "送信者名：" << true;
    QTest::newRow("pomuSender_TXT")
        << "pomuSender_TXT" << -1 << frame << QRect(960, 480, 1935, 270) << "Tovarin" << true;
    QTest::newRow("pomuSenderPrint_CHK")
        << "pomuSenderPrint_CHK" << -1 << frame << QRect(120, 780, 2775, 255)
        << "バルーンに送信者名を表示する" << true;
    // The one control that starts disabled, because a reset is offered after an error.
    QTest::newRow("socketReset_BTN")
        << "socketReset_BTN" << -1 << frame << QRect(3240, 840, 1215, 255) << "接続初期化" << false;
    QTest::newRow("usePomu_CHK") << "usePomu_CHK" << -1 << frame << QRect(120, 1080, 2175, 255)
                                 << "ポムたんにしゃべらせる" << true;
    QTest::newRow("close_BTN") << "close_BTN" << -1 << window << QRect(3240, 1080, 1215, 255)
                               << "閉じる" << true;
    QTest::newRow("pomuStatus_LBL")
        << "pomuStatus_LBL" << -1 << window << QRect(600, 1530, 3975, 255) << "Ready." << true;
}

void tst_PomuConfigForm::controls()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, parentName);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    ProgramUnderTest program;
    QWidget *control = nullptr;
    for (QWidget *candidate : program.window->findChildren<QWidget *>(name)) {
        // A negative index accepts any widget of that name; otherwise the index property must
        // match as well.
        if (index < 0 || candidate->property("index").toInt() == index)
            control = candidate;
    }
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parentName);
    QCOMPARE(control->geometry(),
             QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())));
    // The caption sits in a different property for each kind of widget. A control of another kind
    // would leave this empty and fail the comparison.
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        shown = edit->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *box = qobject_cast<QGroupBox *>(control))
        shown = box->title();
    QCOMPARE(shown, text);
    QCOMPARE(control->isEnabled(), enabled);
    // Both check boxes start checked, which checkValue() reports as 1.
    if (auto *check = qobject_cast<QCheckBox *>(control))
        QCOMPARE(checkValue(check), 1);
}

void tst_PomuConfigForm::tabOrder()
{
    ProgramUnderTest program;
    pomuConfig_FORM *w = program.window;
    QStringList order;
    // The focus chain is a ring, so the walk may start anywhere and ends on coming back. A do loop
    // is needed because the start and the end are the same widget.
    QWidget *next = w->close_BTN;
    do {
        // The chain also runs through labels and the frame, which Tab skips. The policy does not
        // depend on the enabled state, so the disabled socketReset_BTN is still listed.
        if (next->focusPolicy() & Qt::TabFocus)
            order << next->objectName();
        next = next->nextInFocusChain();
    } while (next != w->close_BTN);
    QCOMPARE(order, (QStringList{"close_BTN", "pomuAddr_TXT", "pomuPort_TXT", "pomuSender_TXT",
                                 "pomuSenderPrint_CHK", "usePomu_CHK", "socketReset_BTN"}));
}

void tst_PomuConfigForm::f1Speaks_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    for (const char *name :
         {"pomuAddr_TXT", "pomuPort_TXT", "pomuSender_TXT", "pomuSenderPrint_CHK", "usePomu_CHK"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << Qt::KeyboardModifiers();
        // Help must come whatever modifiers are held, so the five controls give ten rows.
        QTest::newRow(QByteArray(name) + " with Shift+Ctrl+Alt")
            << QString::fromLatin1(name)
            << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    }
}

void tst_PomuConfigForm::f1Speaks()
{
    QFETCH(QString, control);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    SstpTestServer server;
    ProgramUnderTest program(server.port());
    QWidget *field = program.window->findChild<QWidget *>(control);
    QVERIFY(field);

    QTest::keyClick(field, Qt::Key_F1, modifiers);
    // The server answers after the whole request has come in, so once its reply shows, the
    // received bytes are complete. Comparing straight after the key press could find none.
    QTRY_COMPARE(program.status(), QStringLiteral("SSTP/1.4 200 OK"));
    QCOMPARE(server.allReceived(), requestFor(help(control)));
}

void tst_PomuConfigForm::f1OnButtonsSaysNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("close_BTN") << "close_BTN";
    QTest::newRow("socketReset_BTN") << "socketReset_BTN";
}

void tst_PomuConfigForm::f1OnButtonsSaysNothing()
{
    QFETCH(QString, control);
    SstpTestServer server;
    ProgramUnderTest program(server.port());
    // A disabled widget gets no key events, so without this the socketReset_BTN row would pass
    // without testing anything.
    program.window->socketReset_BTN->setEnabled(true);
    QTest::keyClick(program.window->findChild<QWidget *>(control), Qt::Key_F1);
    // Three signs that nothing was sent: the status text is untouched, the socket never left its
    // idle state and the log is empty.
    QCOMPARE(program.status(), QStringLiteral("Ready."));
    QCOMPARE(program.engine().pomu_WS->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(program.log(), QString());
}

void tst_PomuConfigForm::otherKeysGoToTheField()
{
    ProgramUnderTest program(refusingPort());
    program.window->pomuSender_TXT->clear();
    QTest::keyClicks(program.window->pomuSender_TXT, QStringLiteral("abc"));
    // Another function key must neither type into the field nor speak help.
    QTest::keyClick(program.window->pomuSender_TXT, Qt::Key_F2);
    QCOMPARE(program.window->pomuSender_TXT->text(), QStringLiteral("abc"));
    QCOMPARE(program.status(), QStringLiteral("Ready."));
}

void tst_PomuConfigForm::f1WhileSilent()
{
    ProgramUnderTest program(refusingPort());
    // The click unchecks the box, which turns the switch off at once, and F1 then must not even
    // open a connection.
    program.window->usePomu_CHK->click();
    QCOMPARE(program.engine().talkState, qint16(0));
    QTest::keyClick(program.window->pomuPort_TXT, Qt::Key_F1);
    QCOMPARE(program.status(), QStringLiteral("Ready."));
    QCOMPARE(program.engine().pomu_WS->state(), QAbstractSocket::UnconnectedState);
}

void tst_PomuConfigForm::talkSwitch()
{
    SstpTestServer server;
    FakePowerSource power;
    ProgramFolderFixture dir;
    // Built by hand because ProgramUnderTest sets talkState itself, which would hide whether
    // making the window changes it.
    Program program(power, dir.path());
    program.endProcess = [] {};
    QCOMPARE(program.pomuEngine().talkState, qint16(0));

    // Made when first used, the window sets nothing: start-up gave the switch its value.
    pomuConfig_FORM *w = program.pomuConfigForm();
    QCOMPARE(program.pomuEngine().talkState, qint16(0));
    QCOMPARE(checkValue(w->usePomu_CHK), 1);
    // Plays the part of start-up, so that the steps below begin with the switch on.
    program.pomuEngine().talkState = 1;
    w->pomuPort_TXT->setText(QString::number(refusingPort()));

    // Click, and a value set from code.
    w->usePomu_CHK->click();
    QCOMPARE(program.pomuEngine().talkState, qint16(0));
    w->usePomu_CHK->click();
    QCOMPARE(program.pomuEngine().talkState, qint16(1));
    // A value set from code has to move the switch just as a click does.
    setCheckValue(w->usePomu_CHK, 0);
    QCOMPARE(program.pomuEngine().talkState, qint16(0));
    setCheckValue(w->usePomu_CHK, 1);
    QCOMPARE(program.pomuEngine().talkState, qint16(1));

    // Error.
    program.pomuEngine().SendScript(QStringLiteral("\\e"), QString());
    QTRY_VERIFY(w->pomuStatus_LBL->text().startsWith(QStringLiteral("ERR：")));
    // The error turns the switch off but leaves the box checked, so from here the two differ until
    // a reset or a change of the box.
    QCOMPARE(program.pomuEngine().talkState, qint16(0));
    QVERIFY(w->socketReset_BTN->isEnabled());

    // Reset.
    w->socketReset_BTN->click();
    // The reset gives the switch the value of the box, here 1, and withdraws its own offer.
    QCOMPARE(program.pomuEngine().talkState, qint16(1));
    QVERIFY(!w->socketReset_BTN->isEnabled());

    // The box edits the setting, which a later start gives the switch.
    setCheckValue(w->usePomu_CHK, 0);
    QCOMPARE(program.settings().pomuTalk, 0);
}

void tst_PomuConfigForm::resetWithTalkUnchecked()
{
    ProgramUnderTest program(refusingPort());
    program.say(QStringLiteral("\\e"));
    QTRY_COMPARE(program.engine().talkState, qint16(0));
    // The box stayed checked through the error, so one click unchecks it.
    program.window->usePomu_CHK->click();
    QCOMPARE(checkValue(program.window->usePomu_CHK), 0);
    program.window->socketReset_BTN->click();
    // The reset follows the box and does not force the switch on: unchecked gives 0. The button is
    // disabled all the same.
    QCOMPARE(program.engine().talkState, qint16(0));
    QVERIFY(!program.window->socketReset_BTN->isEnabled());
}

void tst_PomuConfigForm::reArmedByTheCheckBox()
{
    ProgramUnderTest program(refusingPort());
    program.say(QStringLiteral("\\e"));
    QTRY_COMPARE(program.engine().talkState, qint16(0));
    // The first click unchecks the box while the switch is already 0; the second checks it and
    // sets the switch to 1.
    program.window->usePomu_CHK->click();
    program.window->usePomu_CHK->click();
    QCOMPARE(program.engine().talkState, qint16(1));
    // Unlike the reset button, the box turns sending back on without withdrawing the offer of a
    // reset.
    QVERIFY(program.window->socketReset_BTN->isEnabled());
}

void tst_PomuConfigForm::viewPomuConfig()
{
    SstpTestServer server;
    ProgramUnderTest program(server.port());

    program.form.ViewPomuConfig();
    QVERIFY(program.window->isVisible());
    QTRY_COMPARE(program.status(), QStringLiteral("SSTP/1.4 200 OK"));
    // The server deletes its socket after the disconnect, which turns the QPointer null. Waiting
    // for that lets the second greeting start after the first exchange is over.
    QTRY_VERIFY(server.connections.size() == 1 && server.connections.at(0).isNull());

    // Opening it again, even while shown, speaks the greeting again.
    program.form.ViewPomuConfig();
    // Counts the closing empty lines over all connections, so 2 means that both greetings arrived
    // whole.
    QTRY_COMPARE(server.completeRequests(), 2);
    QCOMPARE(server.allReceived(), requestFor(kGreeting) + requestFor(kGreeting));
    QVERIFY(program.window->isVisible());
}

void tst_PomuConfigForm::closeButtonHides()
{
    ProgramUnderTest program;
    // Closing writes the settings to this path, so it is set to a file in the test's own folder,
    // where the result is read back.
    program.program.IniFile = program.dir.file(QStringLiteral("tovarin.ini"));
    program.window->pomuSender_TXT->setText(QStringLiteral("Closed"));
    // Shown first, since a window that was never visible would pass the check for being hidden.
    showCentred(program.window);
    QVERIFY(program.window->isVisible());
    program.window->close_BTN->click();
    QVERIFY(!program.window->isVisible());
    // Closing saves the settings, the window's fields with them.
    QVERIFY(program.dir.read(QStringLiteral("tovarin.ini")).contains("PomuSender=Closed\r\n"));
    // Hidden, not gone: the settings live in its fields.
    QVERIFY(program.program.hasPomuConfigForm());
}

QTEST_MAIN(tst_PomuConfigForm)
#include "tst_pomu_config_form.moc"
