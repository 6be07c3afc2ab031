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
    // A text longer than kMaxStatusLength characters shows its first kMaxStatusLength,
    // followed by "…"; of a reply longer than kMaxStatusBytes only the start is decoded.
    static QString statusText(const QByteArray &reply);
    static constexpr qsizetype kMaxStatusLength = 512;
    // Enough bytes for kMaxStatusLength characters in either encoding.
    static constexpr qsizetype kMaxStatusBytes = 4 * kMaxStatusLength;

    // True once the reply holds the empty line that ends its header block.
    static bool headerBlockComplete(const QByteArray &reply);

    // The encoding a reply names in its header block (the lines before the first empty
    // line); code page 932 when it names none, or one it is not known by.
    enum class Charset { Cp932, Utf8 };
    static Charset charset(const QByteArray &reply);
};
