#pragma once

class QWidget;

// Centres a window on the whole screen and shows it without waiting for it.
void showCentred(QWidget *window);
