/*
 * Measures the text of labels, buttons and group boxes in five windows against the room each has,
 * and fails with a list of the misfits. The program plays two roles. Without QT_SCALE_FACTOR, main
 * is a parent that runs the same executable once for each scale and counts the failed runs. With
 * it set, main creates the application, applies the font and runs the test at that scale.
 */
#include "support/WidgetFixture.h"

#include "app/UiFont.h"
#include "app/main_FORM.h"
#include "log/debug_FORM.h"
#include "messaging/pomuConfig_FORM.h"
#include "settings/config_FORM.h"
#include "skins/skinSelect_FORM.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

// Every caption of every window fits its place, in the face the program uses, at the scale
// factors desktops run at. Qt reads the scale factor once per process: the test runs itself
// once for each.
class tst_captions : public QObject
{
    Q_OBJECT
private slots:
    void captionsFit();
};

namespace {

// Why a caption does not fit, or nothing.
QString misfit(QWidget *control)
{
    // The control is passed as the paint device, so that widths are measured for its resolution.
    const QFontMetricsF metrics(control->font(), control);
    const QString where = control->window()->objectName() + QLatin1Char('/') +
                          control->objectName() + QLatin1Char(' ');
    if (auto *label = qobject_cast<QLabel *>(control)) {
        // Only fixed-size labels with text can overflow: those marked autoSize and those showing a
        // picture are skipped.
        if (label->text().isEmpty() || label->property("autoSize").toBool() ||
            !label->pixmap().isNull())
            return {};
        const qreal need = metrics.horizontalAdvance(label->text());
        const qreal room = label->contentsRect().width() - label->margin() * 2;
        // An exact fit passes: 80 px of text in 80 px of room is no misfit.
        if (need > room)
            return where + QStringLiteral("\"%1\" needs %2 px, has %3")
                               .arg(label->text())
                               .arg(need)
                               .arg(room);
        return {};
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        if (button->text().isEmpty())
            return {};
        // The room the style leaves the text beside the box, or inside the button's frame.
        QStyleOptionButton option;
        // Gives the option the button's rectangle, state and font, from which the style works out
        // the contents area.
        option.initFrom(button);
        option.text = button->text();
        // A button that is neither a check box nor a radio button is measured as a push button.
        const QStyle::SubElement contents =
            qobject_cast<QCheckBox *>(button)      ? QStyle::SE_CheckBoxContents
            : qobject_cast<QRadioButton *>(button) ? QStyle::SE_RadioButtonContents
                                                   : QStyle::SE_PushButtonContents;
        const qreal room = button->style()->subElementRect(contents, &option, button).width();
        const qreal need = metrics.horizontalAdvance(button->text());
        if (need > room)
            return where + QStringLiteral("\"%1\" needs %2 px, has %3")
                               .arg(button->text())
                               .arg(need)
                               .arg(room);
        return {};
    }
    if (auto *frame = qobject_cast<QGroupBox *>(control)) {
        // The title sits after a small indent and needs a little room before the far edge.
        const qreal need = metrics.horizontalAdvance(frame->title()) + 16;
        // With the 16 px added, a title 100 px wide needs a frame of at least 116 px.
        if (need > frame->width())
            return where + QStringLiteral("\"%1\" needs %2 px, has %3")
                               .arg(frame->title())
                               .arg(need)
                               .arg(frame->width());
    }
    return {};
}

} // namespace

void tst_captions::captionsFit()
{
    WidgetFixture w;
    w.program.Form_Load();
    const QList<QWidget *> windows = {&w.form, w.program.configForm(), w.program.pomuConfigForm(),
                                      w.program.debugForm(), w.program.skinSelectForm()};
    QStringList misfits;
    for (QWidget *window : windows) {
        // findChildren goes down through all levels, so controls inside group boxes are measured
        // too.
        for (QWidget *control : window->findChildren<QWidget *>()) {
            const QString why = misfit(control);
            if (!why.isEmpty())
                misfits << why;
        }
    }
    // Checked after the loops, so that one run names all the misfits and not just the first.
    QVERIFY2(
        misfits.isEmpty(),
        qPrintable(QStringLiteral("at scale %1: ").arg(qEnvironmentVariable("QT_SCALE_FACTOR")) +
                   misfits.join(QStringLiteral("; "))));
}

int main(int argc, char *argv[])
{
    // The children get the variable set, so they skip this branch and start no further runs.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        int failed = 0;
        for (const char *scale : {"1", "1.5", "2"}) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            // The parent's own arguments are not passed on, so a test option given to it does not
            // reach the children.
            child.start(QString::fromLocal8Bit(argv[0]), {});
            // A child that cannot start, runs past 120 seconds, crashes or returns non-zero counts
            // as one failure, so the exit code lies between 0 and 3.
            if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
                child.exitCode() != 0)
                ++failed;
        }
        return failed;
    }
    QApplication app(argc, argv);
    // Applied before the test creates its windows, so that they are measured in the program's
    // font.
    UiFont::apply();
    tst_captions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_captions.moc"
