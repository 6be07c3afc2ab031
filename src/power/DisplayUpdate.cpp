/*
 * Compares the present text or width with the new one before writing it.
 */
#include "power/DisplayUpdate.h"

#include "power/LabelFit.h"

#include <QLabel>

bool DisplayUpdate::setText(QLabel *label, const QString &text, LabelFit *fit)
{
    if (label->text() == text)
        return false;
    label->setText(text);
    // A label without the property reads as false here, so it keeps its size.
    if (!label->property("autoSize").toBool())
        return true;
    if (fit)
        fit->fit(label);
    else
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
