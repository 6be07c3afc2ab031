#pragma once

#include <QString>

// The messaging window's part of the settings, as it shows and edits them.
struct PomuSettings {
    QString pomuIP;
    QString pomuPort;
    QString pomuSender;
    // Check-box values: 0 clear, 1 checked, 2 greyed.
    int pomuDesc = 1;
    int pomuTalk = 1;
};
