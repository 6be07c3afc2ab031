#pragma once

#include <QByteArray>
#include <QString>

// What the status line shows for the data an SSTP server sent back.
class SstpReply
{
public:
    // Decoded by the reply's own "Charset:" header (UTF-8 or Shift_JIS), otherwise as code
    // page 932; without its last 4 characters, which for a whole reply are the CR LF CR LF
    // that end it. A reply of fewer than 4 characters is shown as it is.
    static QString statusText(const QByteArray &reply);

    // The header block (up to the first empty line) and its Charset, for the decoder.
    enum class Charset { Cp932, Utf8 };
    static Charset charset(const QByteArray &reply);
};
