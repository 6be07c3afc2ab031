#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The 13 message texts by key, read once at start-up.
class MessageTable
{
public:
    static const QStringList &keys();

    // Empty for a key that no line named, and for an unknown key.
    QString text(const QString &key) const;
    // Stores a text under one of the 13 keys; false (and nothing stored) for any other key.
    bool set(const QString &key, const QString &value);

private:
    std::array<QString, 13> m_texts;
};
