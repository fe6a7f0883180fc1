#pragma once

// What the benchmarks measure with: medians, the machine's load, processor time, peak memory, and
// two sides timed in turns.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

// The middle value (the upper of the two middle ones for an even count); 0 for none.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

// Processor seconds of the whole process so far, every thread counted.
inline double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident memory so far, in kB; -1 where the system does not say.
inline long peakKilobytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct PairedTimes
{
    std::vector<double> first, second;
};

// Times two sides round after round, taking turns at going first so that a slow spell of the
// machine falls on both; prints the load average before and after.
template <typename First, typename Second>
PairedTimes pairedRounds(int rounds, First first, Second second)
{
    PairedTimes t;
    std::printf("load average before: %s\n", loadAverage().constData());
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            t.first.push_back(first());
            t.second.push_back(second());
        } else {
            t.second.push_back(second());
            t.first.push_back(first());
        }
    }
    std::printf("load average after: %s\n", loadAverage().constData());
    return t;
}

} // namespace bench
