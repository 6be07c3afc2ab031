#pragma once

#include <QString>

// The text of one "SEND SSTP/1.2" request.
class SstpRequest
{
public:
    // option goes in verbatim (complete header lines from the caller, usually empty);
    // showSender false asks the server not to name the sender in the balloon.
    static QString build(const QString &sender, const QString &script, const QString &option,
                         bool showSender);
};
