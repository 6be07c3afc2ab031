/*
 * Gives a test a filesystem it can fill up or make read-only without touching the real disk. The
 * constructor mounts it over a fresh temporary folder. A failed mount throws nothing and path()
 * still names the plain folder, so mounted() has to be asked first.
 */
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A small tmpfs of the test's own, mounted with the given options ("size=32k,mode=0700");
// needs root. Unmounted when the fixture goes.
class Tmpfs
{
public:
    explicit Tmpfs(const QString &options)
    {
        m_mounted = run({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         options, QStringLiteral("tmpfs"), m_dir.path()});
    }
    ~Tmpfs()
    {
        // Runs before m_dir is destroyed, so the folder is no longer a mount point when it is
        // removed.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    bool makeReadOnly()
    {
        return run({QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dir.path()});
    }

private:
    static bool run(const QStringList &arguments)
    {
        // A mount that cannot be started or crashes gives a negative result, so it counts as
        // failed too.
        return QProcess::execute(QStringLiteral("mount"), arguments) == 0;
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};
