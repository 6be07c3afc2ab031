// DebugOut per entry with a long log. The log is never trimmed, so an entry must cost the
// same whether 10 000 or 100 000 entries came before it. One hidden log window per size is
// filled with the mix of entries the program writes; then the windows take turns at batches
// of 100 more entries, each entry timed in the thread's CPU time (other processes on a busy
// machine do not count), the event loop run after each batch so deferred layout is counted.
//
// Prints one line per size:
// "DEBUGOUT entries cpu_mean_us cpu_median_us cpu_p95_us wall_mean_us fill_s".
#include "log/debug_FORM.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {
QString entry(int i)
{
    switch (i % 4) {
    case 0:
        return QStringLiteral("12:34:56 [電源状態変化] (SysInfo_PowerStatusChanged) \r\n");
    case 1:
        return QStringLiteral("バッテリーステータス：%1\r\n").arg(i % 2 ? 8 : 2);
    case 2:
        return QStringLiteral("BatteryType:%1\r\n").arg(i % 2);
    default:
        return QStringLiteral("SSTPメッセージ：\r\nSEND SSTP/1.2\r\nSender: Tovarin\r\n"
                              "Script: \\h\\s0電源が切り替わりました。\\e\r\n\r\n");
    }
}

qint64 threadNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Log {
    int entries = 0;
    std::unique_ptr<debug_FORM> form = std::make_unique<debug_FORM>();
    std::vector<double> each; // CPU microseconds per timed entry
    qint64 wallNs = 0;
    double fillSeconds = 0;

    void fill(int count)
    {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < count; ++i) {
            form->DebugOut(entry(entries++));
            if (i % 1000 == 999)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        fillSeconds = t.nsecsElapsed() / 1e9;
    }

    // One timed batch; the event loop runs at its end so deferred layout is counted.
    void batch(int count)
    {
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < count; ++i) {
            const QString text = entry(entries++);
            const qint64 start = threadNs();
            form->DebugOut(text);
            if (i == count - 1)
                QCoreApplication::processEvents();
            each.push_back((threadNs() - start) / 1000.0);
        }
        wallNs += wall.nsecsElapsed();
    }

    void print(int size)
    {
        std::vector<double> sorted = each;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (double v : sorted)
            total += v;
        const double mean = total / sorted.size();
        const double median = sorted[sorted.size() / 2];
        const double p95 = sorted[std::min(sorted.size() - 1, sorted.size() * 95 / 100)];
        std::printf("DEBUGOUT %d %.3f %.3f %.3f %.3f %.3f\n", size, mean, median, p95,
                    wallNs / 1000.0 / sorted.size(), fillSeconds);
        std::fflush(stdout);
    }
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.empty())
        sizes = {10000, 100000};

    // First-use costs (fonts, layout caches) are paid here, outside the figures.
    {
        Log warmUp;
        warmUp.fill(2000);
        warmUp.batch(500);
    }
    std::vector<Log> logs(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i)
        logs[i].fill(sizes[i]);
    // The sizes take turns, batch by batch, so a busy machine slows them alike.
    for (int round = 0; round < 50; ++round)
        for (Log &log : logs)
            log.batch(100);
    for (size_t i = 0; i < sizes.size(); ++i)
        logs[i].print(sizes[i]);
    return 0;
}
