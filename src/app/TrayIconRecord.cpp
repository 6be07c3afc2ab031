#include "app/TrayIconRecord.h"

bool TrayIconRecord::setTip(const QString &tip)
{
    QString field = tip.left(kTipLength - 1);
    field.append(QChar(0));
    field = field.leftJustified(kTipLength, QLatin1Char(' '));
    if (field == szTip)
        return false;
    szTip = field;
    return true;
}

QString TrayIconRecord::tip() const
{
    const qsizetype nul = szTip.indexOf(QChar(0));
    return nul < 0 ? szTip : szTip.left(nul);
}
