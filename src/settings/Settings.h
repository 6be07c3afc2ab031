#pragma once

#include <QPointF>
#include <QString>

// What tovarin.ini holds, while the program runs: the settings file reads it in and writes it
// out, the windows show and edit it, the rules read it. A window's control is a view of one
// of these, never their home. The values here are a first start's.
struct Settings {
    // The widget's place as the user chose it, in logical pixels (15 twips each in the file),
    // unrounded: at a fractional scale it holds the device pixel the widget is on. The
    // widget's design place until the file or the user says otherwise.
    QPointF place;
    // The texts as typed: the sampling period in ms and the four level thresholds in percent,
    // converted only where they are used.
    QString samplingTime = QStringLiteral("500");
    // Check-box values: 0 clear, 1 checked, 2 greyed.
    int allwaysOnTop = 0;
    QString batteryFull = QStringLiteral("100");
    QString batteryMedium = QStringLiteral("50");
    QString batteryLower = QStringLiteral("10");
    QString batteryDone = QStringLiteral("2");
    // The chosen skin's folder name; empty for the built-in look.
    QString backPicture;
    QString pomuIP = QStringLiteral("127.0.0.1");
    QString pomuPort = QStringLiteral("9821");
    QString pomuSender = QStringLiteral("Tovarin");
    int pomuDesc = 1;
    int pomuTalk = 1;
};
