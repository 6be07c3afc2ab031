#include "app/UiFont.h"

#include <QApplication>
#include <QFont>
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
