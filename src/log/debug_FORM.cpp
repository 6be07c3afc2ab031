#include "log/debug_FORM.h"

#include "log/LogTextBox.h"
#include "platform/Twips.h"

#include <QPushButton>

debug_FORM::debug_FORM(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("debug_FORM"));
    setWindowTitle(QStringLiteral("Log"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(px(6855), px(3990));
    move(px(2265), px(2295));

    debugLog_TXT = new LogTextBox(this);
    debugLog_TXT->setObjectName(QStringLiteral("debugLog_TXT"));
    debugLog_TXT->setGeometry(0, 0, px(6855), px(3615));

    const char *captions[2] = {"CLS", "CLOSE"};
    const int lefts[2] = {5400, 6120};
    for (int index = 0; index < 2; ++index) {
        auto *button = new QPushButton(QString::fromLatin1(captions[index]), this);
        button->setObjectName(QStringLiteral("control_BTN"));
        button->setProperty("index", index);
        button->setGeometry(px(lefts[index]), px(3720), px(735), px(255));
        connect(button, &QPushButton::clicked, this, [this, index] { control_BTN_Click(index); });
        control_BTN[index] = button;
    }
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
