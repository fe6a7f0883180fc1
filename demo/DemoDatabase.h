#pragma once

#include <QString>
#include <QtGlobal>

// The demo database: a SQLite file with the host's sales tables, filled with data that looks like
// a Romanian food distributor's accounting year and the January after it, and the year before the
// accounting year with figures of its own, so that a comparison with the year before has something
// to compare. SCHEMA.md describes it.
namespace demo {

struct Options
{
    // Document lines of the accounting year and the January after, outgoing and internal together;
    // exactly this many. The year before adds kYearBeforeShare of them.
    int lines = 50000;
    quint32 seed = 1; // the same seed, options and SQLite version give the same content
    int year = 2026;  // the accounting year written to table An
    int products = 0; // rows of CoduriProdus; 0 scales with lines
    int clients = 0;  // domestic rows of Magazine; 0 scales with lines
};

// The year before the accounting year holds this share of Options::lines, over its twelve months.
inline constexpr double kYearBeforeShare = 0.85;

// What was written, for the caller to report.
struct Summary
{
    qint64 outgoingLines = 0;   // both years
    qint64 yearBeforeLines = 0; // of the lines, those dated in the year before
    qint64 internalLines = 0;
    qint64 outgoingDocuments = 0;
    qint64 internalDocuments = 0;
    int products = 0;
    int clients = 0; // domestic and foreign
    int agents = 0;
    int rateDays = 0; // rows of [Curs Valutar]
};

// Writes the database to path, replacing a file already there: the data goes to a temporary file
// in the same folder, which is renamed into place once complete. Throws std::invalid_argument for
// options out of range and std::runtime_error, with the file and SQLite's reason, when writing
// fails; the temporary file is then removed and a file already at path is left as it was.
Summary generate(const QString &path, const Options &options = {});

} // namespace demo
