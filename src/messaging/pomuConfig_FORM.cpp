/*
 * Builds the messaging settings window and turns what the user does in it into signals. The
 * widgets themselves hold the settings: showSettings writes a whole set into them without
 * emitting, settings reads them back, and an edit sends a fresh copy of all five values. The talk
 * switch, the close button and the reset button have signals of their own besides. F1 on a setting
 * field passes through the event filter to KeyDown, which looks up a script by the field's object
 * name and emits it.
 */
#include "messaging/pomuConfig_FORM.h"

#include "forms/CheckBoxValue.h"
#include "forms/FormControl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The signal connections come last, so the default texts and ticks set before them emit nothing.
pomuConfig_FORM::pomuConfig_FORM()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("pomuConfig_FORM"));
    setWindowTitle(QStringLiteral("ポムたんこんとろ～ら～(ぉ"));
    // Closing this window does not count towards Qt's quitting when the last window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(px(4590), px(1800));
    // The captions must fit their places: the same 11-pixel face as the other windows.
    QFont face = font();
    face.setPixelSize(11);
    setFont(face);
    // A tighter gap after the box lets the check boxes' captions fit their places.
    setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));

    Frame2 = placeControl<QGroupBox>(this, "Frame2", {0, 0, 4575, 1455});
    Frame2->setTitle(QStringLiteral("設定"));

    // The same index picks a caption and its place. Each caption ends where its field begins: the
    // address caption spans 120 + 840 = 960, the left edge of pomuAddr_TXT, so moving one means
    // moving the other.
    const char *captions[3] = {"アドレス：", "ポート：", "送信者名："};
    const int places[3][4] = {{120, 285, 840, 180}, {3000, 285, 600, 180}, {120, 525, 840, 180}};
    for (int index = 0; index < 3; ++index) {
        const int *p = places[index];
        QLabel *label = placeControl<QLabel>(Frame2, "Label1", {p[0], p[1], p[2], p[3]});
        // The three labels are created under one name; this property tells them apart.
        label->setProperty("index", index);
        label->setText(QString::fromUtf8(captions[index]));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Label1[index] = label;
    }

    pomuAddr_TXT = placeControl<QLineEdit>(Frame2, "pomuAddr_TXT", {960, 240, 1935, 270});
    pomuAddr_TXT->setText(QStringLiteral("127.0.0.1"));
    pomuPort_TXT = placeControl<QLineEdit>(Frame2, "pomuPort_TXT", {3600, 240, 735, 270});
    pomuPort_TXT->setText(QStringLiteral("9821"));
    pomuSender_TXT = placeControl<QLineEdit>(Frame2, "pomuSender_TXT", {960, 480, 1935, 270});
    pomuSender_TXT->setText(QStringLiteral("Tovarin"));

    pomuSenderPrint_CHK =
        placeControl<QCheckBox>(Frame2, "pomuSenderPrint_CHK", {120, 780, 2775, 255});
    pomuSenderPrint_CHK->setText(QStringLiteral("バルーンに送信者名を表示する"));
    pomuSenderPrint_CHK->setChecked(true);

    socketReset_BTN = placeControl<QPushButton>(Frame2, "socketReset_BTN", {3240, 840, 1215, 255});
    socketReset_BTN->setText(QStringLiteral("接続初期化"));
    // Stays disabled until showResetAvailable(true), and a click disables it again.
    socketReset_BTN->setEnabled(false);

    usePomu_CHK = placeControl<QCheckBox>(Frame2, "usePomu_CHK", {120, 1080, 2175, 255});
    usePomu_CHK->setText(QStringLiteral("ポムたんにしゃべらせる"));
    usePomu_CHK->setChecked(true);

    // On the window, over the lower right of the frame.
    close_BTN = placeControl<QPushButton>(this, "close_BTN", {3240, 1080, 1215, 255});
    close_BTN->setText(QStringLiteral("閉じる"));
    close_BTN->raise();

    Label2 = placeControl<QLabel>(this, "Label2", {0, 1560, 525, 180});
    Label2->setText(QStringLiteral("Status:"));
    Label2->adjustSize();

    pomuStatus_LBL = placeControl<QLabel>(this, "pomuStatus_LBL", {600, 1530, 3975, 255});
    pomuStatus_LBL->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pomuStatus_LBL->setLineWidth(1);
    // Server replies are shown as they come, never as markup.
    pomuStatus_LBL->setTextFormat(Qt::PlainText);
    // A reply of several lines shows its first line whole.
    pomuStatus_LBL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pomuStatus_LBL->setText(QStringLiteral("Ready."));

    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(close_BTN, pomuAddr_TXT);
    setTabOrder(pomuAddr_TXT, pomuPort_TXT);
    setTabOrder(pomuPort_TXT, pomuSender_TXT);
    setTabOrder(pomuSender_TXT, pomuSenderPrint_CHK);
    setTabOrder(pomuSenderPrint_CHK, usePomu_CHK);
    setTabOrder(usePomu_CHK, socketReset_BTN);
    close_BTN->setFocus();

    // Key presses go to the focused widget, so the filter sits on each field that has a help
    // script. The casts give the list one element type.
    for (QWidget *field :
         {static_cast<QWidget *>(pomuAddr_TXT), static_cast<QWidget *>(pomuPort_TXT),
          static_cast<QWidget *>(pomuSender_TXT), static_cast<QWidget *>(pomuSenderPrint_CHK),
          static_cast<QWidget *>(usePomu_CHK)})
        field->installEventFilter(this);

    // textChanged and stateChanged also fire when code changes a field, so such a change is
    // reported like typing unless the field's signals are blocked.
    const auto edited = [this] { emit settingsEdited(settings()); };
    for (QLineEdit *field : {pomuAddr_TXT, pomuPort_TXT, pomuSender_TXT})
        connect(field, &QLineEdit::textChanged, this, edited);
    // Before the talk switch follows the box: the switch's receivers may read the settings.
    for (QCheckBox *box : {pomuSenderPrint_CHK, usePomu_CHK})
        connect(box, &QCheckBox::stateChanged, this, edited);
    connect(close_BTN, &QPushButton::clicked, this, &pomuConfig_FORM::close_BTN_Click);
    connect(socketReset_BTN, &QPushButton::clicked, this, &pomuConfig_FORM::socketReset_BTN_Click);
    // Qt calls slots in the order they were connected, so a tick here emits settingsEdited first
    // and talkSwitchChanged second.
    connect(usePomu_CHK, &QCheckBox::stateChanged, this, &pomuConfig_FORM::usePomu_CHK_Click);
}

void pomuConfig_FORM::showSettings(const PomuSettings &settings)
{
    // The blockers last until the function returns. Without them the first setText would emit
    // settings that mix the new address with the four old values. They also hold back
    // talkSwitchChanged, so receivers do not hear of a switch changed here.
    const QSignalBlocker quietAddress(pomuAddr_TXT), quietPort(pomuPort_TXT),
        quietSender(pomuSender_TXT), quietPrint(pomuSenderPrint_CHK), quietUse(usePomu_CHK);
    pomuAddr_TXT->setText(settings.pomuIP);
    pomuPort_TXT->setText(settings.pomuPort);
    pomuSender_TXT->setText(settings.pomuSender);
    setCheckValue(pomuSenderPrint_CHK, settings.pomuDesc);
    setCheckValue(usePomu_CHK, settings.pomuTalk);
}

// The texts are returned as typed, untrimmed and unchecked: the port may be empty or not a number.
PomuSettings pomuConfig_FORM::settings() const
{
    PomuSettings settings;
    settings.pomuIP = pomuAddr_TXT->text();
    settings.pomuPort = pomuPort_TXT->text();
    settings.pomuSender = pomuSender_TXT->text();
    settings.pomuDesc = checkValue(pomuSenderPrint_CHK);
    settings.pomuTalk = checkValue(usePomu_CHK);
    return settings;
}

void pomuConfig_FORM::showStatus(const QString &text)
{
    pomuStatus_LBL->setText(text);
}

void pomuConfig_FORM::showResetAvailable(bool available)
{
    socketReset_BTN->setEnabled(available);
}

// The window is only hidden, so its fields keep their values for the next showing.
void pomuConfig_FORM::close_BTN_Click()
{
    emit saveRequested();
    hide();
}

void pomuConfig_FORM::usePomu_CHK_Click()
{
    emit talkSwitchChanged(qint16(checkValue(usePomu_CHK)));
}

// The button is disabled after the signal, so a receiver that calls showResetAvailable(true)
// directly from it is overruled.
void pomuConfig_FORM::socketReset_BTN_Click()
{
    emit resetRequested(qint16(checkValue(usePomu_CHK)));
    socketReset_BTN->setEnabled(false);
}

bool pomuConfig_FORM::KeyDown(QObject *control, int key)
{
    if (key != Qt::Key_F1)
        return false;
    // An object name that helpScript does not list gives an empty script, and the key is then left
    // to the control.
    const QString script = helpScript(control->objectName());
    if (script.isEmpty())
        return false;
    emit helpRequested(script);
    return true;
}

bool pomuConfig_FORM::eventFilter(QObject *watched, QEvent *event)
{
    // The type test has to come first, since only a key event may be cast. Returning true keeps F1
    // from the field; other keys reach it as usual.
    if (event->type() == QEvent::KeyPress &&
        KeyDown(watched, static_cast<QKeyEvent *>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

// The match is exact, so a renamed field loses its help without an error. "\\n" in these literals
// is a backslash and an n in the script, not a line break, and %selfname is passed on unreplaced.
QString pomuConfig_FORM::helpScript(const QString &controlName)
{
    if (controlName == QLatin1String("pomuAddr_TXT"))
        return QStringLiteral("\\h\\s0%selfnameの居るPCのアドレスを指定してください。\\n\\w2"
                              "\\u\\s0わいは？\\n\\w2"
                              "\\h\\s0うるさいよ。\\n"
                              "\\u\\s0\\w8‥\\w8‥\\w8ひでぇ。\\n\\e");
    if (controlName == QLatin1String("pomuPort_TXT"))
        return QStringLiteral("\\h\\s0%selfnameが使うポート番号を指定してください。\\n\\w2"
                              "\\u\\s0普通はいじらんでもかまへんで。\\n\\e");
    if (controlName == QLatin1String("pomuSender_TXT"))
        return QStringLiteral("\\h\\s0パペット・マスターの名前を入れてください。\\n\\w2"
                              "\\u\\s0パペット・マスターと言われても一般人はわからんぞ？\\n\\w2"
                              "\\h\\s8%selfnameを使ってる人が一般人？\\n"
                              "\\u\\s0\\w8‥\\w8いや、\\w8それは‥。\\n\\e");
    if (controlName == QLatin1String("pomuSenderPrint_CHK"))
        return QStringLiteral("\\h\\s0吹き出しに誰がメッセージを送信したかという情報を付加します。"
                              "\\u\\s0ただし、自分のマシン以外に送信するときは無意味やで。\\e");
    if (controlName == QLatin1String("usePomu_CHK"))
        return QStringLiteral("\\h\\s0%selfnameをしゃべらせるときに使います。\\n"
                              "\\u\\s0できればチェックしといてほしいオプションやな。\\n"
                              "\\h\\s0チェックしないとあなたのおうち、燃えるかも‥。\\n"
                              "\\u\\s0\\w9‥\\w9‥\\w9‥\\n\\e");
    return QString();
}
