#pragma once

class LabelFit;
class QLabel;
class QString;
class QWidget;

// Display changes made only when the value differs, so that a sampling tick in which nothing
// changed repaints nothing.
class DisplayUpdate
{
public:
    // Sets the text if it differs; a label that sizes itself to its text (property
    // "autoSize") is fitted again, through fit when given. True when the text changed.
    static bool setText(QLabel *label, const QString &text, LabelFit *fit = nullptr);
    // True when the width changed; the height stays.
    static bool setWidth(QWidget *widget, int width);
};
