/*
 * Builds the log window at fixed places and hands each message to its text box, which holds the
 * only copy of the log. Both buttons share one handler and are told apart by index.
 */
#include "log/debug_FORM.h"

#include "forms/FormControl.h"
#include "log/LogTextBox.h"

#include <QPushButton>

debug_FORM::debug_FORM(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("debug_FORM"));
    setWindowTitle(QStringLiteral("Log"));
    // Closing deletes this object, so pointers to it must not outlive that; the CLOSE button only
    // hides it and keeps the text.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    // 6855 and 3990 twips give 457 by 266 pixels.
    setFixedSize(px(6855), px(3990));
    move(px(2265), px(2295));

    debugLog_TXT = placeControl<LogTextBox>(this, "debugLog_TXT", {0, 0, 6855, 3615});

    const ControlRow buttons[] = {{0, "CLS", {5400, 3720, 735, 255}},
                                  {1, "CLOSE", {6120, 3720, 735, 255}}};
    placeControlArray(this, "control_BTN", buttons, control_BTN);
    for (int index = 0; index < 2; ++index)
        connect(control_BTN[index], &QPushButton::clicked, this,
                [this, index] { control_BTN_Click(index); });
}

void debug_FORM::DebugOut(const QString &MSG)
{
    debugLog_TXT->append(MSG);
}

QString debug_FORM::logText() const
{
    return debugLog_TXT->text();
}

void debug_FORM::control_BTN_Click(int index)
{
    if (index == 0)
        debugLog_TXT->clear();
    else if (index == 1)
        hide();
}
