#include "skins/SkinChooserFit.h"

QSize SkinChooserFit::outerSize(const QRect &facePreviewTw, const QRect &skinListTw)
{
    const int width = facePreviewTw.x() + facePreviewTw.width() + 100;
    // The margins differ because the list starts higher than the preview.
    const int height = facePreviewTw.height() > skinListTw.height()
                           ? facePreviewTw.y() + facePreviewTw.height() + 390
                           : skinListTw.y() + skinListTw.height() + 380;
    return QSize(width, height);
}
