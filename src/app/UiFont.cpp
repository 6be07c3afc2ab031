#include "app/UiFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>

void UiFont::apply()
{
    // Tried in order, glyph by glyph; faces that are not installed are passed over, and the
    // system's default comes last.
    QFont font = QApplication::font();
    font.setFamilies(QStringList{QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                                 QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")} +
                     font.families());
    QApplication::setFont(font);
}

QFont UiFont::soleFace(QFont font, const QString &texts)
{
    const QStringList families = font.families();
    if (families.size() < 2)
        return font;
    // Qt takes the first installed face of the list. A family installed from several
    // foundries is listed with its foundry's name and so is left to Qt.
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : families) {
        if (!installed.contains(family, Qt::CaseInsensitive))
            continue;
        QFont sole = font;
        sole.setFamilies({family});
        // The face itself, without the faces Qt falls back on.
        const QRawFont face = QRawFont::fromFont(sole);
        for (const char32_t c : texts.toUcs4()) {
            if (!face.supportsCharacter(c))
                return font;
        }
        return sole;
    }
    return font;
}
