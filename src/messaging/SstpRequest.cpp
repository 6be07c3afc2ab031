#include "messaging/SstpRequest.h"

QString SstpRequest::build(const QString &sender, const QString &script, const QString &option,
                           bool showSender)
{
    const QString crLf = QStringLiteral("\r\n");
    // Servers that assume UTF-8 would garble the Japanese without the Charset line; every
    // server accepts it.
    QString request = QStringLiteral("SEND SSTP/1.2") + crLf +
                      QStringLiteral("Charset: Shift_JIS") + crLf + QStringLiteral("Sender: ") +
                      sender + crLf + QStringLiteral("Script: ") + script + crLf + option;
    if (!showSender)
        request += QStringLiteral("Option: nodescript") + crLf;
    request += crLf;
    return request;
}
