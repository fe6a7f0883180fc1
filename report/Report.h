#pragma once

#include "report/DataStore.h"
#include "report/Definition.h"
#include "report/Formula.h"
#include "report/Matrix.h"
#include "report/Periods.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Connection;
struct Command;
} // namespace db

namespace report {

class Report;
class Layout;

// The report error's text for a zero divisor, as the module compares it.
inline const QString kDivisionByZero = QStringLiteral("Division by zero.");
// Raised by an export to a format the engine lists but cannot produce.
inline constexpr long kErrFormatNotAvailable = long(std::int32_t(0x800478EC));
// Raised when printing cannot start.
inline constexpr long kErrPrint = 5;

// An unbound field: it shows the result column whose name it is given.
class UnboundField
{
public:
    const QString &designName() const { return m_def.design; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The field definition a group condition field is set to.
    UnboundField *definition() { return this; }
    ColumnKind kind() const { return m_def.kind; }
    // Date fields: day style (0 "d", 1 "dd"), month style (0 "M", 1 "MM", 2 short name),
    // year style (0 none, 1 or 2 "yy", 3 "yyyy").
    int displaySetting(int index) const { return m_display[index]; }
    void setDisplaySetting(int index, int value);
    // Result column after the data is read; -1 when the field is bound to none.
    int column() const { return m_column; }

private:
    friend class Report;
    FieldDef m_def;
    QString m_name;
    int m_display[3] = {0, 0, 0};
    int m_column = -1;
};

class FormulaField
{
public:
    const QString &name() const { return m_name; }
    const QString &text() const { return m_text; }
    // Throws db::Error when the text does not parse, or when it would make formulas name each
    // other in a circle or chain deeper than the report allows; the old text stays then.
    void setText(const QString &text);

private:
    friend class Report;
    Report *m_report = nullptr;
    QString m_name;
    QString m_text;
    Formula m_formula;
    std::vector<int> m_slots; // what each reference names, resolved when rows are read
};

class TextObject
{
public:
    const QString &name() const { return m_name; }
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

private:
    friend class Report;
    QString m_name;
    QString m_text;
};

// A subreport placed in its parent; its own report reads the parent's rows.
class SubreportObject
{
public:
    const QString &designName() const { return m_design; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    Report &openReport() { return *m_report; }
    // True hides the subreport (the date level has no evolution of its own to chart).
    bool suppressed() const { return m_suppressed; }
    void setSuppressed(bool value) { m_suppressed = value; }
    int level() const { return m_level; }

private:
    friend class Report;
    QString m_design;
    QString m_name;
    int m_level = 0;
    bool m_suppressed = false;
    std::unique_ptr<Report> m_report;
};

struct Section
{
    QString name;
    bool keepTogether = false; // never split across pages
};

// The main report's sections, numbered from 1.
class SectionCollection
{
public:
    int count() const { return int(m_items.size()); }
    // Throws db::Error for a number outside 1..count.
    Section &item(int number);
    // Removes a section with everything it shows.
    void deleteSection(int number);
    bool contains(const QString &name) const;
    bool keepTogether(const QString &name) const;

private:
    friend class Report;
    std::vector<Section> m_items;
};

// An area by number: 1 report header, 2 page header, n+2 heads group level n.
class Area
{
public:
    Area(Report *report, int number) : m_report(report), m_number(number) {}
    int number() const { return m_number; }
    // Group condition of a date level, 0 to 7 (see Period); throws for an area heading no level.
    void setGroupCondition(long code);
    long groupCondition() const;
    void setGroupConditionField(UnboundField *field);
    UnboundField *groupConditionField() const;

private:
    Report *m_report;
    int m_number;
};

// One group of the sorted rows.
struct Group
{
    int level = 0;           // 0 is the outermost
    std::uint32_t begin = 0; // positions in the sorted order
    std::uint32_t end = 0;
    qint64 key = 0;
    int parent = -1;            // index in the groups of level - 1
    std::vector<double> totals; // a percent with no base is NaN
    std::uint8_t windows = 0;   // bit 1 the report's window, bit 2 the comparison's
};

// Where the rows come from: the attached command, or a source a program gives directly.
using RowSourceFactory = std::function<std::unique_ptr<RowSource>()>;
// The rows of a statement on a connection, read the fastest way its engine allows.
std::unique_ptr<RowSource> makeCommandRowSource(db::Connection &connection,
                                                const QString &commandText);

class Report : public QObject
{
    Q_OBJECT
public:
    // The longest chain of formulas naming formulas that a report may hold: the packaged reports
    // need three, and every level is one more value to compute per row.
    static constexpr int kDeepestFormulaChain = 16;
    // The steps of all a report's formulas together, which bounds the work of a row.
    static constexpr std::size_t kMostFormulaSteps = 256;

    // Loads a definition by name or by file path; throws db::Error naming the file and fault.
    static std::unique_ptr<Report> load(const QString &nameOrPath);
    explicit Report(std::shared_ptr<const ReportDef> def, Report *parent = nullptr);
    ~Report() override;

    const ReportDef &definition() const { return *m_def; }
    const QString &title() const { return m_def->title; }

    // --- operations the module calls while it fits the report ---
    void attachCommand(db::Connection *connection, const QString &commandText);
    void attachCommand(const db::Command &command);
    void setRowSource(RowSourceFactory factory);
    // Where the rows come from now, so a caller can put a filter in front of it.
    RowSourceFactory rowSource() const;
    void bindByName(int mode = 0);
    // Removes level n (1-based); the levels above it move down. Throws for a level not present.
    void removeGroupLevel(int level);
    // The column title of level n (1-based) in the flat exports; its group field's name when unset.
    void setLevelExportName(int level, const QString &name);
    QString levelExportName(int level) const;
    int groupLevelCount() const { return int(m_levels.size()); }
    Area area(int number) { return Area(this, number); }
    void setSetting(int number, bool value) { m_settings[number] = value; }
    bool setting(int number) const { return m_settings.value(number); }
    const QMap<int, bool> &settings() const { return m_settings; }
    // Objects by design name (or by current name); throw db::Error when none is found.
    UnboundField &field(const QString &name);
    FormulaField &formulaField(const QString &name);
    TextObject &textObject(const QString &name);
    SubreportObject &subreport(const QString &name);
    std::vector<SubreportObject *> subreports();
    SectionCollection &sections() { return m_sections; }
    // The group field of level n (1-based).
    UnboundField &groupField(int level);

    // --- reading rows ---
    // Reads up to maxRows more rows (running the command on the first call); returns true when
    // every row is read and grouped. A failing command raises the report error and throws.
    bool fetch(std::size_t maxRows);
    // Reads everything; the same errors as fetch.
    void run();
    // Stops reading: the rows read so far are grouped and the report stays usable. Called from
    // the progress hook while a fetch runs, it ends that fetch as soon as the hook returns.
    void stop();
    // Drops the rows and everything computed from them; the next fetch runs the same command
    // with the same bindings again. Throws db::Error while a fetch runs.
    void reload();
    // Called now and then while a single step takes long (the command computing its first row,
    // grouping the rows), so the caller can let its window repaint and take a stop.
    void setProgressHook(std::function<void()> hook);
    // True while fetch runs.
    bool isFetching() const;
    // Gives the progress hook its turn, when one is set (long computations call it now and then).
    void callProgressHook();
    bool isReady() const;
    bool wasStopped() const;
    // True when the command failed; the rows read before the failure, if any, are kept.
    bool hasFailed() const;
    std::size_t rowCount() const;
    const DataStore &store() const;

    // --- results ---
    const std::vector<std::uint32_t> &order() const;
    const std::vector<Group> &groups(int level) const;
    // Gives back a group's totals for good, once a caller that keeps nothing else of the report's
    // figures has read them (the batch's matrix); the group then has none.
    void releaseGroupTotals(int level, std::size_t group);
    // Gives back every group, once a caller holds all it needs of them; the rows stay, and so do
    // the grand totals.
    void releaseGroups();
    const std::vector<double> &grandTotals() const { return m_grandTotals; }
    // The value of a text with {Name} references to formulas or texts, as headers and column
    // titles show it.
    QString expandText(const QString &templ);
    int totalIndex(const QString &source) const;
    QString groupCaption(int level) const;
    // A group's label as pages show it; a code and its name are joined by "; " in both reports.
    QString groupLabel(int level, const Group &group) const;
    // True for the query columns whose labels join a code and a name (agent, client, ...).
    static bool joinsCodeAndName(const QString &field);
    bool isDateLevel(int level) const;
    Period levelPeriod(int level) const;
    // Flat value of a source (field design name or formula name) for a row (a store row).
    Value value(const QString &source, std::size_t row);
    Value value(int sourceIndex, std::size_t row);
    int sourceIndex(const QString &source) const;
    QString displayText(int sourceIndex, const Value &v, int decimals) const;
    // The formula or text object shown by name, row-independent.
    QString constantText(const QString &name);
    QDateTime printDate() const { return m_printDate; }
    void setPrintDate(const QDateTime &when) { m_printDate = when; }
    // What the request asked for, line by line, so an exported file says what it holds.
    struct Parameter
    {
        QString label;
        QString value;
        QString code; // the code behind a value chosen by name, when there is one
    };
    using Parameters = std::vector<Parameter>;
    const Parameters &requestParameters() const { return m_requestParameters; }
    void setRequestParameters(Parameters parameters)
    {
        m_requestParameters = std::move(parameters);
    }
    // The lines read without a rate for the report's currency: their value is empty and no total
    // counts it. 0 for a report without a rate field and without a count set below.
    std::size_t linesWithoutRate();
    // Where the rows are sums and no longer show a line's rate, the lines are counted by this
    // instead, once each time the rows are read.
    void setLinesWithoutRateCount(std::function<std::size_t()> count)
    {
        m_countLinesWithoutRate = std::move(count);
        m_countedWithoutRate.reset();
    }
    // What a reader is told about those lines, in the report's words; empty when there are none.
    QString linesWithoutRateNote();
    // The request's parameters with what the rows told besides (the lines without a rate), as
    // the exported files list them.
    Parameters exportedParameters();
    // A summary shown as a matrix: the figure its cells show and its columns (every period of the
    // interval, sold in or not). None for a report laid out as lines.
    struct MatrixLayout
    {
        MatrixFigure figure = MatrixFigure::Value;
        std::vector<MatrixKey> columns;
    };
    const std::optional<MatrixLayout> &matrixLayout() const { return m_matrixLayout; }
    void setMatrixLayout(std::optional<MatrixLayout> layout) { m_matrixLayout = std::move(layout); }
    // Period of the evolution charts: the date level's, or one that suits the rows' span.
    Period evolutionPeriod() const;

    Layout &layout();
    // Reports an error through reportError, once per text for the report's life.
    void raiseReportError(const QString &text, long code);

signals:
    void reportError(const QString &text, long code);
    void rowsRead(qulonglong count);

private:
    struct Level
    {
        UnboundField *groupField = nullptr;
        UnboundField *conditionField = nullptr;
        long condition = 0;
        SubreportObject *subreport = nullptr;
        QString exportName;
    };
    struct Source
    {
        QString name;
        UnboundField *field = nullptr;
        FormulaField *formula = nullptr;
        int formulaIndex = -1; // in m_formulas, for the values a row keeps
    };
    struct Shared;
    class RowScope;
    friend class Area;
    friend class FormulaField;

    Level &levelOfArea(int number);
    void regroupIfRead();
    Value valueAt(int sourceIndex, std::size_t row);
    // Refuses formulas that name each other in a circle or in a chain past kDeepestFormulaChain,
    // naming the formula; throws db::Error.
    void checkFormulaGraph() const;
    // The formula a reference names, as sourceIndex resolves it; -1 for a field or nothing.
    int referencedFormula(const QString &name) const;
    // Forgets the formula values kept for a row, after a formula, the rows or the columns change.
    void forgetFormulaValues();
    void resolveColumns();
    void groupRows();
    void prepareSources();
    void finishLoading();
    // Percent totals from the totals they compare, once a group's sums are final.
    void fillPercents(std::vector<double> &totals, std::uint8_t windows) const;

    std::shared_ptr<const ReportDef> m_def;
    Report *m_parentReport = nullptr;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::unique_ptr<UnboundField>> m_fields;
    std::vector<std::unique_ptr<FormulaField>> m_formulas;
    std::vector<std::unique_ptr<TextObject>> m_texts;
    std::vector<std::unique_ptr<SubreportObject>> m_subreports;
    std::vector<Level> m_levels;
    SectionCollection m_sections;
    QMap<int, bool> m_settings;
    std::vector<Source> m_sources;
    std::vector<int> m_totalSources; // source index of each total
    std::vector<std::uint32_t> m_order;
    std::vector<std::vector<Group>> m_groups;
    std::vector<double> m_grandTotals;
    QStringList m_raisedErrors;
    QDateTime m_printDate = QDateTime::currentDateTime();
    Parameters m_requestParameters;
    std::optional<MatrixLayout> m_matrixLayout;
    std::unique_ptr<Layout> m_layout;
    bool m_grouped = false;
    mutable int m_evolutionPeriod = -1;
    std::function<std::size_t()> m_countLinesWithoutRate;
    // The count above with the formula stamp of the rows it was made for.
    std::optional<std::pair<std::uint64_t, std::size_t>> m_countedWithoutRate;
    std::uint64_t m_formulaStamp = 0; // tells this report's kept formula values from others'
};

} // namespace report
