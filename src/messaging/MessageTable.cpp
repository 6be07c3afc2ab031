/*
 * Finds texts by position: a key's index in keys() is its slot in m_texts. Reading and storing
 * both search that list, with case significant, so an unknown key never reaches the array.
 */
#include "messaging/MessageTable.h"

const QStringList &MessageTable::keys()
{
    // Must hold no more keys than m_texts has slots, or a later key would index past its end.
    static const QStringList all = {QStringLiteral("InPowerSourceStart"),
                                    QStringLiteral("OutPowerSourceStart"),
                                    QStringLiteral("UnknownPowerSourceStart"),
                                    QStringLiteral("BatteryEmpty"),
                                    QStringLiteral("BatteryFew"),
                                    QStringLiteral("BatteryMedium"),
                                    QStringLiteral("BatteryFull"),
                                    QStringLiteral("BatteryCharging"),
                                    QStringLiteral("BatteryNone"),
                                    QStringLiteral("BatteryUnknownNt"),
                                    QStringLiteral("BatteryUnknownEtc"),
                                    QStringLiteral("InPowerSource"),
                                    QStringLiteral("OutPowerSource")};
    return all;
}

QString MessageTable::text(const QString &key) const
{
    const qsizetype index = keys().indexOf(key);
    // An unknown key gives -1, which the cast to size_t would turn into a huge index.
    return index < 0 ? QString() : m_texts[size_t(index)];
}

bool MessageTable::set(const QString &key, const QString &value)
{
    const qsizetype index = keys().indexOf(key);
    if (index < 0)
        return false;
    // A repeated key replaces the earlier text; "BatteryFull" goes to slot 6.
    m_texts[size_t(index)] = value;
    return true;
}
