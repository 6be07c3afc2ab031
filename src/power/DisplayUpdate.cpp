#include "power/DisplayUpdate.h"

#include <QLabel>

bool DisplayUpdate::setText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return false;
    label->setText(text);
    if (label->property("autoSize").toBool())
        label->adjustSize();
    return true;
}

bool DisplayUpdate::setWidth(QWidget *widget, int width)
{
    if (widget->width() == width)
        return false;
    widget->resize(width, widget->height());
    return true;
}
