#pragma once

#include <QIcon>
#include <QString>
#include <QtGlobal>

// What the tray is given for the program's icon: the contents of the notification-area
// record, kept as data so that what the tray shows is what the record says.
struct TrayIconRecord {
    static constexpr int kTipLength = 64;

    QIcon hIcon;
    // Always kTipLength characters once written: the tip, one NUL, spaces to the end.
    QString szTip;

    // Writes a tip into the field; true when the field changed.
    bool setTip(const QString &tip);
    // The tip as the tray reads it: up to the NUL.
    QString tip() const;
    // The tip as the tray gets it: the field in code page 932 cut to its 64 bytes, read up
    // to the NUL. A double-byte character that the cut would split is left out whole.
    QString trayTip() const;
};
