#pragma once

#include <QLabel>
#include <QWidget>

// A window's label, found by its objectName.
inline QLabel *findLabel(const QWidget &window, const char *name)
{
    return window.findChild<QLabel *>(QLatin1String(name));
}
