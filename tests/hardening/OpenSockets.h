#pragma once

#include <QDir>
#include <QFile>
#include <QSet>

#include <unistd.h>

// The TCP sockets this process holds open to a port on this machine, as the kernel sees
// them: the socket inodes in /proc/self/fd whose connection's remote port is `port`.
inline int openSocketsTo(quint16 port)
{
    QSet<QString> inodes;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // heading
        while (!file.atEnd()) {
            const QList<QByteArray> f = file.readLine().simplified().split(' ');
            if (f.size() < 10)
                continue;
            const QByteArray remote = f.at(2);
            const bool ok = remote.mid(remote.indexOf(':') + 1).toUShort(nullptr, 16) == port;
            if (ok)
                inodes.insert(QString::fromLatin1(f.at(9)));
        }
    }
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        char target[64] = {};
        if (::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target,
                       sizeof target - 1) <= 0)
            continue;
        // "socket:[12345]"
        const QString link = QString::fromLatin1(target);
        if (link.startsWith(QLatin1String("socket:[")) &&
            inodes.contains(link.mid(8, link.size() - 9)))
            ++count;
    }
    return count;
}
