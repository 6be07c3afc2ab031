#include "platform/files/RegularFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

RegularFile::Reading refused(RegularFile::Status status, const QString &problem)
{
    RegularFile::Reading reading;
    reading.status = status;
    reading.problem = problem;
    return reading;
}

RegularFile::Reading fromErrno(int error)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (error == ENOENT || error == ENOTDIR)
        return refused(RegularFile::Missing, reason);
    return refused(RegularFile::Unreadable, reason);
}

QString notRegular(mode_t mode)
{
    return QStringLiteral("not a regular file but ") + kindOf(mode);
}

QString tooLarge(qint64 maxBytes)
{
    return QStringLiteral("larger than %1 bytes").arg(maxBytes);
}

} // namespace

RegularFile::Reading RegularFile::read(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening a
    // device may have effects of its own.
    struct stat before;
    if (::stat(name.constData(), &before) != 0)
        return fromErrno(errno);
    if (!S_ISREG(before.st_mode))
        return refused(NotRegular, notRegular(before.st_mode));
    if (before.st_size > maxBytes)
        return refused(TooLarge, tooLarge(maxBytes));

    // Without blocking, and looked at again: the path may have been swapped meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fromErrno(errno);
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return fromErrno(error);
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return refused(NotRegular, notRegular(opened.st_mode));
    }

    // The file may grow while it is read: one byte past the bound is enough to know.
    Reading reading;
    reading.bytes.resize(qsizetype(std::min<qint64>(opened.st_size, maxBytes) + 1));
    qint64 done = 0;
    for (;;) {
        if (done == reading.bytes.size()) {
            if (done > maxBytes)
                break;
            reading.bytes.resize(qsizetype(std::min<qint64>(done * 2, maxBytes + 1)));
        }
        const ssize_t n =
            ::read(fd, reading.bytes.data() + done, size_t(reading.bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return refused(Unreadable, QString::fromLocal8Bit(std::strerror(error)));
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    if (done > maxBytes)
        return refused(TooLarge, tooLarge(maxBytes));
    reading.bytes.truncate(qsizetype(done));
    reading.status = Read;
    return reading;
}

QString RegularFile::replaceProblem(const QString &path)
{
    struct stat target;
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return QString(); // nothing there yet, or a dangling link: the save creates it
    if (S_ISREG(target.st_mode))
        return QString();
    return notRegular(target.st_mode);
}

QString RegularFile::replace(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // errorString() is "Unknown error" when the device gives no reason; never empty.
    QString failure;
    // Unbuffered, so that a short write (a full disk) shows here instead of being lost in
    // the flush at commit, which would rename a cut file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            failure = file.errorString();
            file.cancelWriting();
            return failure;
        }
        done += n;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
