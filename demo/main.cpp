// rv-demo-gen FILE [--lines N] [--seed S] [--year Y] [--products N] [--clients N]
// Writes the demo database to FILE and says what it wrote.

#include "demo/DemoDatabase.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <exception>
#include <limits>

namespace {

const char kUsage[] =
    "usage: rv-demo-gen FILE [--lines N] [--seed S] [--year Y] [--products N] [--clients N]\n"
    "  --lines N     document lines, outgoing and internal together (default 50000)\n"
    "  --seed S      the same seed gives the same database (default 1)\n"
    "  --year Y      accounting year; documents run to 31 January of Y+1 (default 2026)\n"
    "  --products N  products in CoduriProdus (default: scaled by the lines)\n"
    "  --clients N   domestic clients in Magazine (default: scaled by the lines)\n";

// With a problem, prints it and the usage to stderr and returns 2. Without one, which is a help
// request, prints the usage to stdout and returns 0.
int usage(const char *problem)
{
    if (problem)
        std::fprintf(stderr, "rv-demo-gen: %s\n", problem);
    std::fputs(kUsage, problem ? stderr : stdout);
    return problem ? 2 : 0;
}

// Parses the text as a decimal qint64. Text that is not a number, or a value outside low to high,
// gives false and leaves *value unchanged. For example, "-5" with low 1 fails.
bool readNumber(const char *text, qint64 low, qint64 high, qint64 *value)
{
    bool ok = false;
    const qint64 number = QString::fromLocal8Bit(text).toLongLong(&ok);
    if (!ok || number < low || number > high)
        return false;
    *value = number;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QString file;
    demo::Options options;
    // Any argument beginning with "--" takes the next argument as its value, even one that itself
    // starts with "--". Any other argument, including "-x", is the file name, and only one is
    // allowed.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Checked before option handling, so --help needs no value.
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help"))
            return usage(nullptr);
        if (arg.startsWith(QLatin1String("--"))) {
            if (i + 1 >= argc)
                return usage("an option lacks its value");
            const char *value = argv[++i];
            qint64 number = 0;
            if (arg == QLatin1String("--lines")) {
                // The bound is int's maximum because Options::lines is an int, so the narrowing on
                // the next assignment keeps the value.
                if (!readNumber(value, 1, std::numeric_limits<int>::max(), &number))
                    return usage("--lines takes a whole number of at least 1");
                options.lines = int(number);
            } else if (arg == QLatin1String("--seed")) {
                // The range is exactly quint32's, so every seed can be given.
                if (!readNumber(value, 0, std::numeric_limits<quint32>::max(), &number))
                    return usage("--seed takes a whole number from 0 to 4294967295");
                options.seed = quint32(number);
            } else if (arg == QLatin1String("--year")) {
                if (!readNumber(value, 1901, 2098, &number))
                    return usage("--year takes a year from 1901 to 2098");
                options.year = int(number);
            } else if (arg == QLatin1String("--products")) {
                // The minimum of 1 means the command line can't give 0. Leaving the option out
                // keeps the default 0, which scales with the lines.
                if (!readNumber(value, 1, 10000000, &number))
                    return usage("--products takes a whole number from 1 to 10000000");
                options.products = int(number);
            } else if (arg == QLatin1String("--clients")) {
                if (!readNumber(value, 1, 10000000, &number))
                    return usage("--clients takes a whole number from 1 to 10000000");
                options.clients = int(number);
            } else {
                return usage("unknown option");
            }
        } else if (file.isEmpty()) {
            file = arg;
        } else {
            return usage("more than one file named");
        }
    }
    if (file.isEmpty())
        return usage("no file named");

    // Only the generation is timed. The elapsed milliseconds are printed as seconds, so 1234 shows
    // as 1.23 s.
    QElapsedTimer timer;
    timer.start();
    try {
        const demo::Summary s = demo::generate(file, options);
        // The first figure adds outgoing and internal lines. The year-before count is part of the
        // outgoing lines, not added to them.
        std::printf("%s: %lld document lines (%lld outgoing in %lld documents, %lld internal in "
                    "%lld documents; %lld of them in the year before), %d products, %d clients, "
                    "%d agents, %d rate days, in %.2f s\n",
                    file.toLocal8Bit().constData(), s.outgoingLines + s.internalLines,
                    s.outgoingLines, s.outgoingDocuments, s.internalLines, s.internalDocuments,
                    s.yearBeforeLines, s.products, s.clients, s.agents, s.rateDays,
                    double(timer.elapsed()) / 1000.0);
    } catch (const std::exception &e) {
        // Failures from generate, out-of-range options or a failed write, exit with 1, apart from
        // the 2 of command-line errors.
        std::fprintf(stderr, "rv-demo-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
