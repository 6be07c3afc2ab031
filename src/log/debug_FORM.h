#pragma once

#include <QWidget>

class LogTextBox;
class QPushButton;

// The log window: a running text log of start-up, power events and SSTP requests, kept only
// in its text box. Its close box destroys it together with the text.
class debug_FORM : public QWidget
{
    Q_OBJECT
public:
    explicit debug_FORM(QWidget *parent = nullptr);

    void DebugOut(const QString &MSG);
    // The log exactly as written, CR LF included.
    QString logText() const;
    // 0 clears the log ("CLS"), 1 hides the window ("CLOSE").
    void control_BTN_Click(int index);

    LogTextBox *debugLog_TXT = nullptr;
    QPushButton *control_BTN[2] = {nullptr, nullptr};
};
