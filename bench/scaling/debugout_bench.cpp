// DebugOut per entry with a long log. The log is never trimmed, so an entry must cost the
// same whether 10 000 or 100 000 entries came before it. For each size: a fresh, hidden log
// window is filled with the mix of entries the program writes, then the next entries are
// timed one by one, with the event loop run between batches so deferred layout is counted.
//
// Prints one line per size: "DEBUGOUT entries mean_us median_us p95_us fill_s".
#include "log/debug_FORM.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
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

void measure(int entries, int timed, bool print = true)
{
    debug_FORM form;
    QElapsedTimer fill;
    fill.start();
    for (int i = 0; i < entries; ++i) {
        form.DebugOut(entry(i));
        if (i % 1000 == 999)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const double fillSeconds = fill.nsecsElapsed() / 1e9;

    std::vector<double> each;
    each.reserve(timed);
    QElapsedTimer batch;
    qint64 total = 0;
    for (int i = 0; i < timed; ++i) {
        QElapsedTimer one;
        one.start();
        form.DebugOut(entry(entries + i));
        if (i % 100 == 99)
            QCoreApplication::processEvents();
        const qint64 ns = one.nsecsElapsed();
        total += ns;
        each.push_back(ns / 1000.0);
    }
    std::sort(each.begin(), each.end());
    const double mean = total / 1000.0 / timed;
    const double median = each[each.size() / 2];
    const double p95 = each[std::min(each.size() - 1, each.size() * 95 / 100)];
    if (!print)
        return;
    std::printf("DEBUGOUT %d %.3f %.3f %.3f %.3f\n", entries, mean, median, p95, fillSeconds);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int timed = 5000;
    // First-use costs (fonts, layout caches) are paid here, outside the figures.
    measure(2000, 2000, false);
    for (int i = 1; i < argc; ++i)
        measure(QString::fromLocal8Bit(argv[i]).toInt(), timed);
    if (argc < 2) {
        measure(10000, timed);
        measure(100000, timed);
    }
    return 0;
}
