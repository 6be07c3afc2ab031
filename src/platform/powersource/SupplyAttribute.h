#pragma once

#include <QByteArray>

// One attribute file of a power supply (a line of text), kept open and read again from its
// start at each read: the kernel renders an attribute afresh for every read from offset 0,
// and reading an open file costs a fraction of finding it by its path, opening and closing it
// again each time (on this kind of file about a third, with the caches cold after a second's
// sleep). A file replaced by another at its path (as test beds do) or removed is noticed at
// the next read and opened again by its path; in sysfs, where neither happens, the file is
// only read, and where its folder is watched for that (setLinksWatched()), reopen() is told.
// Anything but a regular file at the path (a FIFO, a device) is missing, found so without blocking.
class SupplyAttribute
{
public:
    enum class Read {
        Value,
        // The file is not there (or cannot be read) but its supply's folder is.
        Missing,
        // The supply's folder is gone too.
        Gone,
    };

    SupplyAttribute(const QByteArray &folder, const char *name);
    ~SupplyAttribute();
    SupplyAttribute(const SupplyAttribute &) = delete;
    SupplyAttribute &operator=(const SupplyAttribute &) = delete;

    // The file's text, trimmed; the file is opened on first use.
    Read read(QByteArray &value);
    // How many times the file has been opened, and read.
    int opens() const { return m_opens; }
    int reads() const { return m_reads; }
    // How many files of this kind the process has opened.
    static int opensInProcess();
    // Whether a replacement or removal at the path is told by reopen() rather than looked for
    // at each read.
    void setLinksWatched(bool watched) { m_linksWatched = watched; }
    // The file at the path is another now, or none: the next read opens it by its path.
    void reopen() { close(); }

    // Reads folder/name once, opening and closing it.
    static Read readOnce(const QByteArray &folder, const char *name, QByteArray &value);

private:
    Read open();
    void close();

    QByteArray m_folder;
    QByteArray m_path;
    int m_fd = -1;
    int m_opens = 0;
    int m_reads = 0;
    // In sysfs: never replaced at its path, and failing its reads once its supply is gone.
    bool m_kernelFile = false;
    bool m_linksWatched = false;
};
