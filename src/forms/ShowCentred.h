#pragma once

#include "platform/screen/ScreenPlace.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The secondary windows open centred on "the screen": the whole monitor the widget is on
// (the primary one until a widget is named, or when no monitor is known).

// The window whose monitor is the screen from now on (the widget); nullptr for the primary.
void centreOnMonitorOf(const QWidget *window);
// Where a window of outer size opens: centred on the monitor that holds anchor (a logical
// rectangle), or on the primary one (Qt lists it first) for an empty anchor.
QPoint centredPlace(const ScreenPlace::Monitors &monitors, const QRect &anchor, const QSize &outer);
// The same for the screen as it is now.
QPoint centredPlace(const QSize &outer);
// Centres a window on the screen when it is next shown, at the size it has then (a dialog
// run by exec()).
void centreWhenShown(QWidget *window);
// Centres a window on the screen and shows it without waiting for it.
void showCentred(QWidget *window);
