#include "app/main_FORM.h"

#include "app/UiFont.h"

#include "forms/FormControl.h"
#include "platform/screen/FixedSizeKeeper.h"
#include "platform/screen/WindowPlacement.h"
#include "platform/screen/WindowSystem.h"
#include "power/DisplayUpdate.h"
#include "power/RunTimeText.h"

#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTime>

main_FORM::main_FORM(WindowSystem &windowSystem, QWidget *parent)
    // Not Qt::Tool: on X11 a frameless tool window with children loses track of its own
    // position after the window manager configures it, and a drag then jumps. The task-bar
    // button is kept away through the window state instead (showEvent).
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_batteryCheck(500, true, nullptr, IntervalTimer::Skipping), m_windowSystem(windowSystem)
{
    setObjectName(QStringLiteral("main_FORM"));
    setWindowTitle(QStringLiteral("Tovarin"));
    setWindowIcon(programIcon());
    setAttribute(Qt::WA_QuitOnClose, false);
    // Shown at start, for a later start and when its tray goes, never asked for by a click:
    // it must not take the keyboard from the window being typed in (_NET_WM_USER_TIME 0).
    // The tray's restore asks for the focus itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_windowSystem.prepareWindow(this);
    new FixedSizeKeeper(this, m_windowSystem);
    layoutControls();
    m_placement = new WindowPlacement(this, m_windowSystem);
    connect(&m_batteryCheck, &IntervalTimer::timeout, this, &main_FORM::batteryCheck_TMR_Timer);
}

QPixmap main_FORM::builtInPicture(const QString &path, const char *format)
{
    // Read as what it is: a reader left to find the format itself first asks every image
    // plug-in whether it reads the file, loading each of them.
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon main_FORM::programIcon()
{
    return QIcon(builtInPicture(QStringLiteral(":/images/icon.png"), "png"));
}

void main_FORM::layoutControls()
{
    move(px(3885), px(1800));
    setFixedSize(px(2655), px(2295));

    // The widget's texts are small: the captions must fit their 12-pixel rows. Every text its
    // labels show, the captions and each value's every text, so that its face is looked up
    // alone when that face has them all.
    QFont small = font();
    small.setPixelSize(11);
    setFont(UiFont::soleFace(
        small, QStringLiteral("電源の種類：状況：駆動時間：調査中未調査内部電源外部電源不明"
                              "充電中わからんまだまだ！減ったね…もうだめない0123456789%:-")));

    bakBar_PCT = placePicture(this, "bakBar_PCT", {0, 2040, 1695, 255});
    bakBar_PCT->hide();

    base_PCT = placePicture(this, "base_PCT", {0, 0, 2250, 1380});
    base_PCT->setAutoFillBackground(false);
    base_PCT->setPixmap(builtInPicture(QStringLiteral(":/images/face.bmp"), "bmp"));
    if (!base_PCT->pixmap().isNull())
        base_PCT->resize(base_PCT->pixmap().size());

    bar_PCT = placePicture(base_PCT, "bar_PCT", {120, 1050, 1695, 255});
    bar_PCT->setPixmap(builtInPicture(QStringLiteral(":/images/bar.bmp"), "bmp"));
    barBase_PCT = placePicture(base_PCT, "barBase_PCT", {120, 1050, 2055, 255});
    barBase_PCT->setFrameShape(QFrame::Box);
    mask_LBL = placeControl<QLabel>(base_PCT, "mask_LBL", {0, 0, 1095, 855});
    barPercente100_LBL = autoSized(placeControl<QLabel>(
        base_PCT, "barPercente100_LBL", {1800, 840, 360, 180}, QStringLiteral("100%")));
    barPercente0_LBL = autoSized(placeControl<QLabel>(base_PCT, "barPercente0_LBL",
                                                      {120, 840, 180, 180}, QStringLiteral("0%")));
    batteryTimeCAP_LBL = placeControl<QLabel>(base_PCT, "batteryTimeCAP_LBL", {120, 600, 1005, 180},
                                              QStringLiteral("駆動時間："));
    batteryStatusCAP_LBL = placeControl<QLabel>(base_PCT, "batteryStatusCAP_LBL",
                                                {120, 360, 1005, 180}, QStringLiteral("状況："));
    powerSourceCAP_LBL = placeControl<QLabel>(base_PCT, "powerSourceCAP_LBL", {120, 120, 1005, 180},
                                              QStringLiteral("電源の種類："));
    for (QLabel *caption : {batteryTimeCAP_LBL, batteryStatusCAP_LBL, powerSourceCAP_LBL})
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    powerSource_LBL = autoSized(placeControl<QLabel>(
        base_PCT, "powerSource_LBL", {1170, 120, 540, 180}, QStringLiteral("調査中")));
    QPalette black = powerSource_LBL->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    black.setColor(QPalette::Text, Qt::black);
    powerSource_LBL->setPalette(black);
    batteryLifePercent_LBL = autoSized(placeControl<QLabel>(
        base_PCT, "batteryLifePercent_LBL", {840, 840, 540, 180}, QStringLiteral("調査中")));
    batteryLifePercent_LBL->setAlignment(Qt::AlignCenter);
    batteryStatus_LBL = autoSized(placeControl<QLabel>(
        base_PCT, "batteryStatus_LBL", {1170, 360, 540, 180}, QStringLiteral("未調査")));
    batteryTime_LBL = autoSized(placeControl<QLabel>(base_PCT, "batteryTime_LBL",
                                                     {1170, 600, 600, 180}, RunTimeText::none()));
    // Its texts are never rich text: no check for markup each second.
    batteryTime_LBL->setTextFormat(Qt::PlainText);

    // The scale's right end sits on the frame's right edge, whatever width the font gives it.
    barPercente100_LBL->move(barBase_PCT->geometry().right() + 1 - barPercente100_LBL->width(),
                             barPercente100_LBL->y());

    // Front to back: the picture boxes, then the mask over every other label.
    const QList<QWidget *> frontToBack = {bar_PCT,
                                          barBase_PCT,
                                          mask_LBL,
                                          barPercente100_LBL,
                                          barPercente0_LBL,
                                          batteryTimeCAP_LBL,
                                          batteryStatusCAP_LBL,
                                          powerSourceCAP_LBL,
                                          powerSource_LBL,
                                          batteryLifePercent_LBL,
                                          batteryStatus_LBL,
                                          batteryTime_LBL};
    for (auto it = frontToBack.crbegin(); it != frontToBack.crend(); ++it)
        (*it)->raise();

    mask_LBL->installEventFilter(this);
}

void main_FORM::fitToFace()
{
    setFixedSize(base_PCT->size());
    mask_LBL->setGeometry(base_PCT->rect());
}

void main_FORM::keepBuiltInBar()
{
    bakBar_PCT->setPixmap(bar_PCT->pixmap());
}

QPixmap main_FORM::builtInBar() const
{
    return bakBar_PCT->pixmap();
}

int main_FORM::barFullWidth() const
{
    return barBase_PCT->width();
}

void main_FORM::batteryCheck_TMR_Timer()
{
    // What the tick itself writes is no input of the next one.
    m_sampling = true;
    emit samplingTick();
    m_sampling = false;
}

void main_FORM::markSamplingInput()
{
    if (!m_sampling)
        m_batteryCheck.markChanged();
}

void main_FORM::showReadings(const PowerDisplay::Shown &shown)
{
    if (!shown.powerSource.isEmpty())
        DisplayUpdate::setText(powerSource_LBL, shown.powerSource);
    DisplayUpdate::setWidth(bar_PCT, shown.barWidth);
    DisplayUpdate::setText(batteryLifePercent_LBL, shown.percent);
}

void main_FORM::showBatteryStatus(const QString &caption)
{
    DisplayUpdate::setText(batteryStatus_LBL, caption);
    markSamplingInput();
}

void main_FORM::showBatteryTime(const QString &text)
{
    DisplayUpdate::setText(batteryTime_LBL, text, &m_runTimeFit);
}

void main_FORM::exitProgram()
{
    close();
}

void main_FORM::closeEvent(QCloseEvent *event)
{
    // The unload request never cancels: every end of the program saves the settings.
    event->accept();
    Form_Unload();
}

void main_FORM::Form_Unload()
{
    emit unloadRequested();
}

QString main_FORM::makeTime() const
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

void main_FORM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window manager forgets the state when the window is withdrawn: give it again at
    // every show.
    m_windowSystem.setSkipTaskbar(this);
}

void main_FORM::showAtPlace()
{
    // Some window managers forget the place at every withdrawal, or never take it from Qt.
    m_placement->prepareShow();
    show();
}

void main_FORM::restoreWidget()
{
    showAtPlace();
    setWindowState(windowState() &
                   ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    setVisible(true);
    WindowActive();
    setFocus(Qt::OtherFocusReason);
}

void main_FORM::bringIntoView()
{
    // Asked by a later start, not by a click on the widget's own icon: the window typed in
    // keeps the keyboard.
    showAtPlace();
    raise();
}

void main_FORM::WindowActive()
{
    raise();
    activateWindow();
}
