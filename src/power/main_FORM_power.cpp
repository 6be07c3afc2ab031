#include "app/main_FORM.h"

void main_FORM::BatteryType(qint16, qint16) {}
void main_FORM::BatteryStat(qint16, qint16) {}
void main_FORM::FirstBootMessage() {}
void main_FORM::ToolTipMessage() {}
void main_FORM::BatteryRemainder(qint16) {}
void main_FORM::battery_TMR_Timer() {}
void main_FORM::SysInfo_PowerStatusChanged() {}
