#pragma once

#include "platform/powersource/PowerReadings.h"

#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(PowerReadings)

// Lets QCOMPARE show both sides of a failed PowerReadings comparison.
inline char *toString(const PowerReadings &r)
{
    return QTest::toString(QStringLiteral("{ac %1, battery %2, percent %3, os %4}")
                               .arg(r.acStatus)
                               .arg(r.batteryStatus)
                               .arg(r.percent)
                               .arg(r.osPlatform));
}
