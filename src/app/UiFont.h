#pragma once

// The face of the program's texts. The windows were laid out for a narrow proportional
// Japanese UI face; a proportional Japanese face comes closest (a monospaced one, or a Latin
// face with Japanese taken from a fallback, is wider and cuts captions).
class UiFont
{
public:
    // Makes the preferred installed face the application's default; keeps the system's
    // default where none of them is installed.
    static void apply();
};
