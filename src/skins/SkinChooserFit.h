#pragma once

#include <QRect>
#include <QSize>

// The skin chooser's outer size (frame and title bar included) for a face preview, in twips.
class SkinChooserFit
{
public:
    static QSize outerSize(const QRect &facePreviewTw, const QRect &skinListTw);
};
