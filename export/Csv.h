#pragma once

// What the two CSV dialects share: quoting, days, and the lines of the flat table written in runs
// by two threads.

#include "export/FlatTable.h"
#include "export/OutputFile.h"
#include "report/Matrix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <bit>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace exports {

using report::Matrix;
using report::MatrixFigure;

void appendField(QByteArray &out, const QByteArray &utf8);
void csvField(QByteArray &out, const QString &text);
void appendDay(QByteArray &out, qint64 julianDay);

// Bytes of CSV gathered before they go to the file.
constexpr qsizetype kCsvBlock = 1 << 20;
// Lines a thread formats at a time when two share a long report.
constexpr std::size_t kCsvRun = 16384;

// True when both texts are equal; a label handed over again is the same string, compared at once.
inline bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Formats lines of the flat table as CSV into a buffer. The dialect formats each cell; texts, dates
// and figures (a rate, a VAT percent) repeat from line to line, so a column keeps the field it
// wrote last.
template <typename Dialect> class CsvLines
{
public:
    CsvLines(const FlatTable &table, const Dialect &dialect)
        : m_table(table), m_dialect(dialect), m_last(table.columns().size())
    {}

    // Writes the lines from `from` up to `to`, handing each megabyte or so to `full`.
    template <typename FullFn>
    void write(std::size_t from, std::size_t to, QByteArray &out, FullFn full)
    {
        m_table.walkLines(
            [&](int column, FlatCell type, double number, const QString &text) {
                if (column > 0)
                    out += Dialect::kSeparator;
                if (type == FlatCell::Null)
                    return;
                Last &c = m_last[std::size_t(column)];
                if (type == FlatCell::Text) {
                    if (c.type != type || !sameText(c.text, text)) {
                        c.text = text;
                        c.field = m_dialect.text(text);
                        c.type = type;
                    }
                } else if (const auto bits = std::bit_cast<std::uint64_t>(number);
                           c.type != type || c.bits != bits) {
                    c.field.clear();
                    if (type == FlatCell::Date)
                        m_dialect.date(c.field, qint64(number));
                    else
                        m_dialect.number(c.field, column, number);
                    c.bits = bits;
                    c.type = type;
                }
                out += c.field;
            },
            [&]() {
                out += "\r\n";
                if (out.size() > kCsvBlock)
                    full();
            },
            from, to);
    }

private:
    struct Last
    {
        FlatCell type = FlatCell::Null;
        QString text;
        std::uint64_t bits = 0; // of the figure or the day, so that -0 is not taken for 0
        QByteArray field;
    };
    const FlatTable &m_table;
    const Dialect &m_dialect;
    std::vector<Last> m_last;
};

// Writes the flat table's lines as CSV after what `out` holds, in blocks of about a megabyte. A
// long detailed report is formatted in runs of lines by two threads taking turns, the file
// receiving each run in its place: the lines are walked in sorted order, out of place in the
// store, and a second core halves the wait.
template <typename Dialect>
void writeCsvLines(const FlatTable &table, OutputFile &file, QByteArray &out,
                   const Dialect &dialect)
{
    const std::size_t lines = table.lineCount();
    auto flush = [&]() {
        file.write(out);
        out.clear();
    };
    CsvLines<Dialect> own(table, dialect);
    if (table.report().definition().summary || lines < 2 * kCsvRun) {
        own.write(0, lines, out, flush);
        flush();
        return;
    }
    const std::size_t runs = (lines + kCsvRun - 1) / kCsvRun;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::size_t, QByteArray> done; // the helper's runs, by number, not yet written
    std::exception_ptr failure;
    bool stop = false;
    std::thread helper([&]() {
        CsvLines<Dialect> helperLines(table, dialect);
        for (std::size_t run = 1; run < runs; run += 2) {
            QByteArray block;
            try {
                block.reserve(kCsvBlock * 2);
                helperLines.write(run * kCsvRun, std::min(lines, (run + 1) * kCsvRun), block,
                                  [] {});
            } catch (...) {
                const std::lock_guard lock(mutex);
                failure = std::current_exception();
                changed.notify_all();
                return;
            }
            std::unique_lock lock(mutex);
            // Two runs waiting are enough to keep the writer busy; more would only hold memory.
            changed.wait(lock, [&] { return stop || done.size() < 2; });
            if (stop)
                return;
            done.emplace(run, std::move(block));
            changed.notify_all();
        }
    });
    struct Join
    {
        std::thread &thread;
        std::mutex &mutex;
        std::condition_variable &changed;
        bool &stop;
        ~Join()
        {
            {
                const std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            thread.join();
        }
    } join{helper, mutex, changed, stop};
    for (std::size_t run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            own.write(run * kCsvRun, std::min(lines, (run + 1) * kCsvRun), out, flush);
            continue;
        }
        flush();
        QByteArray block;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return failure || done.count(run) > 0; });
            if (failure)
                std::rethrow_exception(failure);
            block = std::move(done[run]);
            done.erase(run);
        }
        changed.notify_all();
        file.write(block);
    }
    flush();
}

// The matrix as CSV, in the programs' dialect or the spreadsheet's.
void writeMatrixCsv(Report &summary, const Matrix &matrix, MatrixFigure figure, bool spreadsheet,
                    OutputFile &file);

// The flat exports' titles of the matrix's down levels, in order: a level labelled "code; name"
// gives two, as the flat CSV heads it.
QStringList matrixRowHeads(Report &summary, const Matrix &matrix);

} // namespace exports
