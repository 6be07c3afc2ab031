// A skin's position.txt: the completeness check, and the layout a complete file gives.
#include "FuzzCheck.h"
#include "skins/SkinLayout.h"
#include "skins/SkinPositionFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SkinPositionFile::Result file = SkinPositionFile::read(bytes);
    FUZZ_CHECK(file.complete == file.problem.isEmpty());
    if (!file.complete)
        return 0;
    FUZZ_CHECK(file.fontColor.isValid());

    // Only a complete skin is applied: lay the widget's built-in places out with it.
    SkinLayout::Current now;
    now.face = QSize(177, 153);
    now.powerSourceCap = QRect(8, 8, 67, 12);
    now.batteryStatusCap = QRect(8, 24, 67, 12);
    now.batteryTimeCap = QRect(8, 40, 67, 12);
    now.barBase = QRect(8, 70, 137, 17);
    now.barHeight = 17;
    now.barPercente0 = QSize(18, 12);
    now.barPercente100 = QSize(32, 12);
    now.batteryLifePercent = QSize(24, 12);
    const SkinLayout::Places p = SkinLayout::place(now, file);
    FUZZ_CHECK(p.window == now.face);
    if (file.powerSource)
        FUZZ_CHECK(p.powerSourceCap == *file.powerSource);
    if (file.progressBar)
        FUZZ_CHECK(p.barPercente0 == QPoint(file.progressBar->x(), file.progressBar->y() - 1));
    FUZZ_CHECK(p.bar.width() == 0);
    return 0;
}
