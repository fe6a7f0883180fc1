#pragma once

#include "report/DataStore.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace report {

// The stored form of a report, as read from its data file.
struct FieldDef
{
    QString design;
    ColumnKind kind = ColumnKind::Text;
    int display[3] = {0, 0, 0};
};

struct FormulaDef
{
    QString name;
    QString text;
};

struct TextDef
{
    QString name;
    QString text;
};

// A column of the detail (or of the innermost group lines of a summary).
struct ColumnDef
{
    QString title;
    QString source; // a field's design name or a formula's name
    double width = 50;
    bool right = false;
    int decimals = -1; // -1 text, -2 date, otherwise a number with that many decimals
    bool total = false;
    QString exportName; // column title in the flat exports
    QString unit;       // what a quantity counts ("bucati", "cutii"), said where people read it
    // A change in percent: the total of percentValue against the total of percentBase, shown
    // only where the base is not 0 and the group has rows in both windows of a comparison.
    QString percentValue;
    QString percentBase;
    bool isPercent() const { return !percentBase.isEmpty(); }
};

struct ChartDef
{
    QString type; // "bar", "line" or "pie"
    QString title;
    QString category; // "level1", "month" or "period"
    QString value;    // the source (field or formula) plotted
    QString section;  // the section that holds the chart
    // A second source plotted beside the first by period (a comparison window's figures), and
    // the legend's name of each series, with {Formula} fields expanded.
    QString compare;
    QStringList series;
};

struct SectionDef
{
    QString name;
    bool keepTogether = false;
};

struct ReportDef;

struct SubreportDef
{
    QString design;
    int level = 0; // the group level whose footer shows it; 0 for the whole report
    std::shared_ptr<ReportDef> report;
};

struct ReportDef
{
    // Where the definition was read from (its file, or its name when built in) and its text as
    // read, so a saved report carries the very definition it was laid out with.
    QString origin;
    QByteArray text;
    QString name;
    QString title;
    bool landscape = false;
    bool summary = false; // innermost groups are the lines
    QMap<int, bool> settings;
    std::vector<FieldDef> fields;
    std::vector<FormulaDef> formulas;
    std::vector<TextDef> texts;
    QStringList groups;                    // design names of the group fields, level 1 first
    QHash<QString, QString> groupCaptions; // by column name
    std::vector<ColumnDef> columns;
    // The value columns of the flat exports (CSV, XLSX) of a detailed report; the shown columns
    // when empty.
    std::vector<ColumnDef> exportColumns;
    std::vector<ChartDef> charts;
    std::vector<SectionDef> sections;
    std::vector<SubreportDef> subreports;
    QStringList headerLines; // formulas or texts shown under the title
    // Fields (design names) that order the detail lines inside their innermost group.
    QStringList detailOrder;
    // A number field telling which window of a comparison a row comes from (1 the report's,
    // 2 the comparison's); groups remember which windows they hold. Empty without a comparison.
    QString windowField;
};

// Reads a definition: a name ("CRRaportVanzariUnbound") from the first definition folder that holds
// NAME.json, else from the compiled-in resources; or a file path. Throws db::Error naming the file
// and the fault.
std::shared_ptr<ReportDef> loadDefinition(const QString &nameOrPath);
// Folders where a definition named without a path is looked for (as NAME.json), in order, before
// the copy built into the program; an installed program names the user's, the site's and its
// share folder here.
void setDefinitionFolders(const QStringList &folders);
std::shared_ptr<ReportDef> parseDefinition(const QByteArray &json, const QString &origin);

// What a definition's texts may hold: a header line or a label is read by a person on a page,
// and each placeholder in it is one more value to compute.
inline constexpr qsizetype kLongestText = 4000;
inline constexpr int kMostPlaceholders = 32;
// A definition file: the packaged ones are under 20 KB.
inline constexpr qint64 kLargestDefinition = 1 << 20;
// The narrowest column a page can show (about one character of its figures, in points) and the
// widest a definition may give; widths are shares of the page's width inside its margins.
inline constexpr double kNarrowestColumn = 4;
inline constexpr double kWidestColumn = 2000;
inline constexpr double kSheetNarrowSide = 595.28;
inline constexpr double kSheetWideSide = 841.89;
inline constexpr double kSheetMargin = 28;

// Throws db::Error (naming `what`, in Romanian) for a text longer than kLongestText or with more
// than kMostPlaceholders placeholders ("{Name}").
void checkTextBounds(const QString &text, const QString &what);

// A JSON parser's fault in Romanian.
QString jsonFault(int parseError);

} // namespace report
