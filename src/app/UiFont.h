#pragma once

#include <QFont>
#include <QString>

// The face of the program's texts. The windows were laid out for a narrow proportional
// Japanese UI face; a proportional Japanese face comes closest (a monospaced one, or a Latin
// face with Japanese taken from a fallback, is wider and cuts captions).
class UiFont
{
public:
    // Makes the preferred installed face the application's default; keeps the system's
    // default where none of them is installed.
    static void apply();

    // The font with the face Qt takes from its list alone, where that face has a glyph for
    // every character of texts; else the font as it is. The same glyphs in the same places:
    // only a missing glyph reads the rest of the list. With several faces named, Qt has
    // fontconfig sort every installed face, for each script a text uses, the first time the
    // text is laid out (about 2.5 M instructions each), for a missing glyph that never comes.
    static QFont soleFace(QFont font, const QString &texts);
};
