#pragma once

#include "skins/SkinPositionFile.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// The places of the widget's controls once a skin is applied, derived from the places they
// have now and what the skin's position.txt gives. All in pixels of the face.
class SkinLayout
{
public:
    // The controls as they are before the skin is applied.
    struct Current {
        QSize face; // the new face picture's size
        QRect powerSourceCap;
        QRect batteryStatusCap;
        QRect batteryTimeCap;
        QRect barBase;
        int barHeight = 0;
        QSize barPercente0;
        QSize barPercente100;
        QSize batteryLifePercent;
    };

    struct Places {
        QSize window;
        QRect mask;
        QPoint powerSourceCap;
        QPoint batteryStatusCap;
        QPoint batteryTimeCap;
        QPoint powerSource;
        QPoint batteryStatus;
        QPoint batteryTime;
        QPoint barBase;
        QRect bar; // collapsed to width 0 in its frame
        QPoint barPercente0;
        QPoint barPercente100;
        QPoint batteryLifePercent;
    };

    static Places place(const Current &now, const SkinPositionFile::Result &file);
};
