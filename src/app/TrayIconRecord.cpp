#include "app/TrayIconRecord.h"

#include "platform/files/Cp932Codec.h"

bool TrayIconRecord::setTip(const QString &tip)
{
    // Leaves room for the NUL, so a tip of kTipLength or more loses its end.
    QString field = tip.left(kTipLength - 1);
    field.append(QChar(0));
    field = field.leftJustified(kTipLength, QLatin1Char(' '));
    if (field == szTip)
        return false;
    szTip = field;
    return true;
}

QString TrayIconRecord::tip() const
{
    const qsizetype nul = szTip.indexOf(QChar(0));
    return nul < 0 ? szTip : szTip.left(nul);
}

QString TrayIconRecord::trayTip() const
{
    QByteArray bytes;
    for (qsizetype i = 0; i < szTip.size(); ++i) {
        if (szTip.at(i) == QChar(0))
            break;
        // Surrogate pairs go to the codec together.
        const qsizetype length = szTip.at(i).isHighSurrogate() && i + 1 < szTip.size() ? 2 : 1;
        const QByteArray encoded = Cp932Codec::encode(szTip.mid(i, length));
        // Stops before a character that would not fit whole, so no double-byte code is split.
        if (bytes.size() + encoded.size() > kTipLength)
            break;
        bytes += encoded;
        i += length - 1;
    }
    return Cp932Codec::decode(bytes);
}
