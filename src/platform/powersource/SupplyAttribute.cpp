#include "platform/powersource/SupplyAttribute.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

std::atomic<int> processOpens{0};

// The kernel renders an attribute into one page at most; a longer file is no attribute.
constexpr int kLongest = 4096;

// Plain system calls: this runs once a second on battery.
ssize_t readFrom(int fd, char *buffer)
{
    ssize_t got;
    do {
        got = ::pread(fd, buffer, kLongest + 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got > kLongest) {
        errno = EFBIG;
        return -1;
    }
    return got;
}

SupplyAttribute::Read missingOrGone(const QByteArray &folder)
{
    return ::access(folder.constData(), F_OK) == 0 ? SupplyAttribute::Read::Missing
                                                   : SupplyAttribute::Read::Gone;
}

} // namespace

SupplyAttribute::SupplyAttribute(const QByteArray &folder, const char *name)
    : m_folder(folder), m_path(folder + '/' + name)
{
}

SupplyAttribute::~SupplyAttribute()
{
    close();
}

SupplyAttribute::Read SupplyAttribute::read(QByteArray &value)
{
    bool fresh = false;
    if (m_fd < 0) {
        const Read opened = open();
        if (opened != Read::Value)
            return opened;
        fresh = true;
    }
    char buffer[kLongest + 1];
    ++m_reads;
    ssize_t got = readFrom(m_fd, buffer);
    // A supply the kernel removed fails its reads (ENODEV); a file elsewhere that was removed
    // or replaced at its path has no links left. Either way the path decides.
    struct stat status;
    if (!fresh && (got < 0 || (!m_kernelFile && !m_linksWatched && ::fstat(m_fd, &status) == 0 &&
                               status.st_nlink == 0))) {
        close();
        const Read opened = open();
        if (opened != Read::Value)
            return opened;
        got = readFrom(m_fd, buffer);
    }
    if (got < 0) {
        close();
        return Read::Missing;
    }
    value = QByteArray(buffer, int(got)).trimmed();
    return Read::Value;
}

SupplyAttribute::Read SupplyAttribute::readOnce(const QByteArray &folder, const char *name,
                                                QByteArray &value)
{
    SupplyAttribute file(folder, name);
    return file.read(value);
}

SupplyAttribute::Read SupplyAttribute::open()
{
    // Without blocking (a FIFO's open waits for a writer), and read only as a regular file.
    m_fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        return missingOrGone(m_folder);
    struct stat status;
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close();
        return missingOrGone(m_folder);
    }
    ++m_opens;
    ++processOpens;
    // The kernel gives each of its text attributes a page as its size; a test bed that passes
    // for sysfs by its magic number replaces its files like any other folder.
    static const long page = ::sysconf(_SC_PAGESIZE);
    struct statfs system;
    m_kernelFile =
        ::fstatfs(m_fd, &system) == 0 && system.f_type == SYSFS_MAGIC && status.st_size == page;
    return Read::Value;
}

int SupplyAttribute::opensInProcess()
{
    return processOpens;
}

void SupplyAttribute::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
