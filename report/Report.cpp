/*
 * Builds a live report from a shared definition, reads its rows in batches into a store shared
 * with its subreports, and answers values, labels and texts per row. Subreports share their root's
 * Shared state and pass fetch, stop and reload up to it, so the command runs once for the whole
 * tree. The usual order is to attach a command or row source, call run or fetch until it returns
 * true, and then ask for the layout. finishLoading groups the rows, and the layout is built lazily
 * and dropped whenever the rows or levels change. Formula values are cached per thread and per row
 * under a stamp, and forgetFormulaValues invalidates that cache by issuing a new stamp.
 */
#include "report/Report.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/ReportShared.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace report {

// Lets a formula read the values of one row. Each of its reference slots maps to a report source
// through slotSources. It holds references to the report and the slot list, so it lives only as
// long as one evaluate call in valueAt.
class Report::RowScope : public FormulaScope
{
public:
    RowScope(Report &report, const std::vector<int> &slotSources, std::size_t row)
        : m_report(report), m_slots(slotSources), m_row(row)
    {}
    Value reference(int slot) const override
    {
        // The slot list holds one source index per name from the formula's references(), as built
        // by prepareSources; a name that sourceIndex could not find is stored as -1 and reads as
        // an empty Value.
        const int source = m_slots[slot];
        if (source < 0)
            return {};
        return m_report.valueAt(source, m_row);
    }

private:
    Report &m_report;
    const std::vector<int> &m_slots;
    std::size_t m_row;
};

namespace {

// The formula values of the row a thread last asked about, so that a formula named by many
// others is computed once per row; each thread keeps its own, as the CSV writer's two do.
struct RowFormulaValues
{
    // The m_formulaStamp of the report whose values these are; stamps come from one global
    // counter, so values of another report, or of a forgotten set, never match.
    std::uint64_t stamp = 0;
    std::size_t row = 0;
    std::vector<Value> values;
    std::vector<char> known;
};
// Being thread_local, it needs no locking, but a report read from two threads computes each
// formula once per thread.
thread_local RowFormulaValues t_rowValues;
// Stamps start after 0, so a fresh cache, whose stamp is 0, matches no report until it is filled.
std::atomic<std::uint64_t> g_formulaStamps{0};

} // namespace

namespace {

// Marked noreturn so the lookups below can end with this call and no return statement.
[[noreturn]] void notFound(const QString &what, const QString &name)
{
    throw db::Error(db::kErrInvalidArgument, u"%1 \"%2\" nu exista in raport."_s.arg(what, name));
}

} // namespace

void UnboundField::setDisplaySetting(int index, int value)
{
    // Only the three entries of m_display exist; displayText reads them as the date format
    // settings of a date column.
    if (index < 0 || index > 2)
        throw db::Error(db::kErrInvalidArgument, u"Setare de afisare inexistenta: %1"_s.arg(index));
    m_display[index] = value;
}

// Checks the length, parses the text, swaps the new formula in, and checks the whole formula
// graph. Any failure restores the old formula and leaves m_text unchanged. After a change, cached
// values are forgotten and the reference slots are rebuilt if sources already exist.
void FormulaField::setText(const QString &text)
{
    if (text.size() > kLongestText)
        throw db::Error(db::kErrInvalidArgument,
                        u"formula \"%1\" are %2 caractere, cel mult %3."_s.arg(m_name)
                            .arg(text.size())
                            .arg(kLongestText));
    // Parsing comes before the swap: a parse error throws while the field still holds its old
    // formula and text.
    Formula parsed = Formula::parse(text);
    std::swap(m_formula, parsed);
    // m_report is null while the constructor builds the formulas, so the graph is checked only
    // once there, after all of them exist.
    if (m_report) {
        try {
            m_report->checkFormulaGraph();
        } catch (const db::Error &) {
            // Swapping back restores the formula that passed the check; the rejected one is
            // destroyed with `parsed`.
            std::swap(m_formula, parsed);
            throw;
        }
        m_report->forgetFormulaValues();
    }
    m_text = text;
    m_slots.clear();
    // Empty sources mean columns were never resolved; resolveColumns or constantText builds them
    // later, slots included.
    if (m_report && !m_report->m_sources.empty())
        m_report->prepareSources();
}

// Numbers are 1-based: with three sections, 3 gives m_items[2], while 0 and 4 throw.
Section &SectionCollection::item(int number)
{
    if (number < 1 || number > count())
        throw db::Error(db::kErrInvalidArgument, u"Sectiunea %1 nu exista."_s.arg(number));
    return m_items[number - 1];
}

void SectionCollection::deleteSection(int number)
{
    // Called only for its range check, so a bad number throws before anything is erased.
    item(number);
    m_items.erase(m_items.begin() + (number - 1));
}

bool SectionCollection::contains(const QString &name) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const Section &s) { return s.name == name; });
}

// The first section with that name decides; an unknown name gives false.
bool SectionCollection::keepTogether(const QString &name) const
{
    for (const Section &s : m_items)
        if (s.name == name)
            return s.keepTogether;
    return false;
}

// The code is validated first, so a rejected code leaves the level and its groups untouched.
void Area::setGroupCondition(long code)
{
    if (!isValidPeriodCode(code))
        throw db::Error(db::kErrInvalidArgument, u"Conditie de grupare invalida: %1"_s.arg(code));
    m_report->levelOfArea(m_number).condition = code;
    m_report->regroupIfRead();
}

long Area::groupCondition() const
{
    return m_report->levelOfArea(m_number).condition;
}

void Area::setGroupConditionField(UnboundField *field)
{
    m_report->levelOfArea(m_number).conditionField = field;
    m_report->regroupIfRead();
}

UnboundField *Area::groupConditionField() const
{
    auto &level = m_report->levelOfArea(m_number);
    // Without a condition field of its own, the level is grouped by its group field.
    return level.conditionField ? level.conditionField : level.groupField;
}

// The Report constructor throws db::Error for a definition it cannot build, such as a formula that
// does not parse, names itself or names an unknown group field. The error keeps its number and is
// rethrown with the definition's origin, or the requested name, in front.
std::unique_ptr<Report> Report::load(const QString &nameOrPath)
{
    std::shared_ptr<ReportDef> def = loadDefinition(nameOrPath);
    try {
        return std::make_unique<Report>(def);
    } catch (const db::Error &e) {
        // A formula at fault is named together with the file that holds it; names from a file
        // may be of any length, so the reason is cut to a readable one.
        constexpr qsizetype kLongest = 400;
        const QString &why = e.description();
        throw db::Error(e.number(),
                        u"Definitia raportului %1 este invalida: %2"_s.arg(
                            def->origin.isEmpty() ? nameOrPath : def->origin,
                            why.size() > kLongest
                                ? u"%1... (%2 caractere)"_s.arg(why.left(kLongest)).arg(why.size())
                                : why));
    }
}

// The steps run in this order for a reason: fields come before group levels because field() looks
// them up, and subreports come before levels because a level takes its subreport. Formulas get
// their text while their m_report is still null. A root creates its own Shared, and each subreport
// reuses its parent's.
Report::Report(std::shared_ptr<const ReportDef> def, Report *parent)
    : m_def(std::move(def)), m_parentReport(parent)
{
    m_shared = parent ? parent->m_shared : std::make_shared<Shared>();
    for (const FieldDef &f : m_def->fields) {
        auto field = std::make_unique<UnboundField>();
        field->m_def = f;
        field->m_name = f.design;
        std::copy(std::begin(f.display), std::end(f.display), field->m_display);
        m_fields.push_back(std::move(field));
    }
    for (const FormulaDef &f : m_def->formulas) {
        auto formula = std::make_unique<FormulaField>();
        formula->m_name = f.name;
        formula->setText(f.text);
        m_formulas.push_back(std::move(formula));
    }
    for (const TextDef &t : m_def->texts) {
        auto text = std::make_unique<TextObject>();
        text->m_name = t.name;
        text->m_text = t.text;
        m_texts.push_back(std::move(text));
    }
    for (const SubreportDef &s : m_def->subreports) {
        auto sub = std::make_unique<SubreportObject>();
        sub->m_design = s.design;
        sub->m_name = s.design;
        sub->m_level = s.level;
        // The subreport is given this report as its parent and so reads the same rows and store.
        sub->m_report = std::make_unique<Report>(s.report, this);
        m_subreports.push_back(std::move(sub));
    }
    for (int i = 0; i < m_def->groups.size(); ++i) {
        Level level;
        // An unknown group field makes field() throw, and with it the whole constructor.
        level.groupField = &field(m_def->groups[i]);
        for (auto &sub : m_subreports)
            if (sub->m_level == i + 1)
                level.subreport = sub.get();
        m_levels.push_back(level);
    }
    for (const SectionDef &s : m_def->sections)
        m_sections.m_items.push_back({s.name, s.keepTogether});
    m_settings = m_def->settings;
    // Throws on a cycle, on a chain that is too long or on too many steps in all; m_report is set
    // only after this passes.
    checkFormulaGraph();
    for (auto &f : m_formulas)
        f->m_report = this;
    // Gives this report a stamp of its own, so no cached value computed under another stamp can be
    // returned.
    forgetFormulaValues();
}

// Returns -1 both for an unknown name and for a field's design name. A formula named like a
// field's design name is therefore never an edge in the graph, because sourceIndex would read the
// field instead.
int Report::referencedFormula(const QString &name) const
{
    // A field's design name comes first, then a formula's, as sourceIndex finds them.
    for (const auto &f : m_fields)
        if (f->designName() == name)
            return -1;
    for (std::size_t i = 0; i < m_formulas.size(); ++i)
        if (m_formulas[i]->name() == name)
            return int(i);
    return -1;
}

void Report::checkFormulaGraph() const
{
    // The total size is checked first, which bounds the work of the graph walk that follows.
    const std::size_t n = m_formulas.size();
    std::size_t steps = 0;
    for (const auto &f : m_formulas)
        steps += f->m_formula.size();
    if (steps > kMostFormulaSteps)
        throw db::Error(
            db::kErrInvalidArgument,
            u"formulele raportului au impreuna %1 operatii, cel mult %2."_s.arg(steps).arg(
                kMostFormulaSteps));
    // Each list is the set of distinct formulas that formula i names; a name used twice gives one
    // edge.
    std::vector<std::vector<int>> named(n);
    for (std::size_t i = 0; i < n; ++i)
        for (const QString &ref : m_formulas[i]->m_formula.references()) {
            const int j = referencedFormula(ref);
            if (j >= 0 && std::find(named[i].begin(), named[i].end(), j) == named[i].end())
                named[i].push_back(j);
        }
    // Depth-first, without recursion: the chain in progress is the path from a start, so a
    // formula met again on it closes a circle; a finished formula knows its chain's length.
    enum : char { kNew, kOnPath, kDone };
    std::vector<char> state(n, kNew);
    // Holds the length of the longest chain that starts at a formula, the formula itself included:
    // if A names B and B names C, then C is 1, B is 2 and A is 3.
    std::vector<int> depth(n, 1);
    struct Frame
    {
        int formula;
        std::size_t next;
    };
    std::vector<Frame> path;
    for (std::size_t start = 0; start < n; ++start) {
        if (state[start] != kNew)
            continue;
        path.push_back({int(start), 0});
        state[start] = kOnPath;
        while (!path.empty()) {
            // `top` refers into `path`; it is not touched after push_back, which may reallocate.
            Frame &top = path.back();
            const auto &edges = named[std::size_t(top.formula)];
            if (top.next < edges.size()) {
                const int j = edges[top.next++];
                // A formula still on the path closes a circle, listed from its frame to the top
                // and then back to it. With path A, B, C and C naming A, the circle reads "A -> B
                // -> C -> A". If A names itself, the list holds just "A, A", so its size is 2.
                if (state[std::size_t(j)] == kOnPath) {
                    QStringList circle;
                    auto from = std::find_if(path.begin(), path.end(),
                                             [j](const Frame &f) { return f.formula == j; });
                    for (; from != path.end(); ++from)
                        circle << m_formulas[std::size_t(from->formula)]->name();
                    circle << m_formulas[std::size_t(j)]->name();
                    const QString &name = m_formulas[std::size_t(j)]->name();
                    if (circle.size() == 2)
                        throw db::Error(db::kErrInvalidArgument,
                                        u"formula \"%1\" se foloseste pe ea insasi."_s.arg(name));
                    throw db::Error(db::kErrInvalidArgument,
                                    u"formula \"%1\" se foloseste pe ea insasi prin alte "
                                    u"formule (%2)."_s.arg(name, circle.join(u" -> "_s)));
                }
                // A formula already done is skipped: its depth is final and it cannot reach the
                // path without having thrown.
                if (state[std::size_t(j)] == kNew) {
                    state[std::size_t(j)] = kOnPath;
                    path.push_back({j, 0});
                }
                continue;
            }
            // All of the top formula's edges have been walked, and each target is done, so the
            // depths read here are final.
            int longest = 1;
            for (const int j : edges)
                longest = std::max(longest, depth[std::size_t(j)] + 1);
            depth[std::size_t(top.formula)] = longest;
            if (longest > kDeepestFormulaChain)
                throw db::Error(db::kErrInvalidArgument,
                                u"formula \"%1\" se sprijina pe un lant de %2 formule, cel "
                                u"mult %3."_s.arg(m_formulas[std::size_t(top.formula)]->name())
                                    .arg(longest)
                                    .arg(kDeepestFormulaChain));
            state[std::size_t(top.formula)] = kDone;
            path.pop_back();
        }
    }
}

void Report::forgetFormulaValues()
{
    // The pre-increment hands out a value no report has held before.
    m_formulaStamp = ++g_formulaStamps;
}

Report::~Report() = default;

// A null connection throws even for a subreport. A root stores a factory that runs the command on
// the first fetch, so the connection it captures must stay valid until reading ends.
void Report::attachCommand(db::Connection *connection, const QString &commandText)
{
    if (!connection)
        throw db::Error(db::kErrClosed, u"Raportul nu are conexiune."_s);
    // Subreports read their parent's rows: one run of the command serves the whole report.
    if (m_parentReport)
        return;
    setRowSource([connection, commandText]() -> std::unique_ptr<RowSource> {
        return makeCommandRowSource(*connection, commandText);
    });
}

// The row source is chosen in this order: the SQLite handle of the embedded engine, then the open
// ODBC link, and otherwise a query run through the connection.
std::unique_ptr<RowSource> makeCommandRowSource(db::Connection &connection,
                                                const QString &commandText)
{
    // The embedded engine is read through its own handle, which saves a QVariant per cell.
    if (connection.path() == db::Path::EmbeddedSqlite && connection.isOpen()) {
        const QVariant handle = connection.database().driver()->handle();
        // The type name is checked before the variant's data is read as a pointer, so a different
        // driver handle falls through to the other paths.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            return makeSqliteRowSource(*static_cast<void *const *>(handle.constData()),
                                       connection.nativeText(commandText));
    }
    if (connection.path() == db::Path::Odbc && connection.isOpen() && connection.odbcLink())
        return makeOdbcRowSource(*connection.odbcLink(), connection.nativeText(commandText));
    return makeQueryRowSource(connection.run(commandText));
}

void Report::attachCommand(const db::Command &command)
{
    attachCommand(command.activeConnection, command.commandText);
}

// A subreport ignores this; the root's factory is kept in Shared and used by the first fetch after
// it.
void Report::setRowSource(RowSourceFactory factory)
{
    if (m_parentReport)
        return;
    m_shared->factory = std::move(factory);
}

RowSourceFactory Report::rowSource() const
{
    return m_shared->factory;
}

void Report::bindByName(int mode)
{
    if (mode != 0)
        throw db::Error(db::kErrInvalidArgument, u"Mod de legare necunoscut: %1"_s.arg(mode));
    // The columns themselves are matched when the rows are read, since only then are they known.
}

// Levels after the removed one move down by one number; 1-based like the other level calls.
void Report::removeGroupLevel(int level)
{
    if (level < 1 || level > int(m_levels.size()))
        throw db::Error(db::kErrInvalidArgument, u"Nivelul de grupare %1 nu exista."_s.arg(level));
    m_levels.erase(m_levels.begin() + (level - 1));
    regroupIfRead();
}

void Report::setLevelExportName(int level, const QString &name)
{
    if (level < 1 || level > int(m_levels.size()))
        throw db::Error(db::kErrInvalidArgument, u"Nivelul de grupare %1 nu exista."_s.arg(level));
    // Unlike levelExportName, which answers an empty text for a missing level, this setter throws.
    m_levels[std::size_t(level - 1)].exportName = name;
}

QString Report::levelExportName(int level) const
{
    if (level < 1 || level > int(m_levels.size()))
        return {};
    return m_levels[std::size_t(level - 1)].exportName;
}

// Only a root regroups, and only once its rows are done; resetting the layout makes the next
// layout() call build pages from the new groups.
void Report::regroupIfRead()
{
    // A change to the levels after the rows are read groups them again, so nothing stale is drawn.
    if (m_parentReport || !m_shared->done)
        return;
    m_layout.reset();
    groupRows();
}

// Area numbers run two ahead of levels: area 3 leads level 1, which is m_levels[0]. Areas 1 and 2,
// and any area past the last level, throw.
Report::Level &Report::levelOfArea(int number)
{
    const int level = number - 2;
    if (level < 1 || level > int(m_levels.size()))
        throw db::Error(db::kErrInvalidArgument,
                        u"Zona %1 nu conduce un nivel de grupare."_s.arg(number));
    return m_levels[level - 1];
}

// Design names are matched before current names, and the first match wins in each pass.
UnboundField &Report::field(const QString &name)
{
    for (auto &f : m_fields)
        if (f->designName() == name)
            return *f;
    for (auto &f : m_fields)
        if (f->name() == name)
            return *f;
    notFound(u"Campul"_s, name);
}

FormulaField &Report::formulaField(const QString &name)
{
    for (auto &f : m_formulas)
        if (f->name() == name)
            return *f;
    notFound(u"Formula"_s, name);
}

TextObject &Report::textObject(const QString &name)
{
    for (auto &t : m_texts)
        if (t->name() == name)
            return *t;
    notFound(u"Textul"_s, name);
}

SubreportObject &Report::subreport(const QString &name)
{
    for (auto &s : m_subreports)
        if (s->designName() == name)
            return *s;
    for (auto &s : m_subreports)
        if (s->name() == name)
            return *s;
    notFound(u"Subraportul"_s, name);
}

std::vector<SubreportObject *> Report::subreports()
{
    std::vector<SubreportObject *> all;
    for (auto &s : m_subreports)
        all.push_back(s.get());
    return all;
}

UnboundField &Report::groupField(int level)
{
    if (level < 1 || level > int(m_levels.size()))
        throw db::Error(db::kErrInvalidArgument, u"Nivelul de grupare %1 nu exista."_s.arg(level));
    return *m_levels[level - 1].groupField;
}

// Errors are told by the root report, and each distinct text only once until reload clears the
// list.
void Report::raiseReportError(const QString &text, long code)
{
    Report *root = this;
    while (root->m_parentReport)
        root = root->m_parentReport;
    if (root->m_raisedErrors.contains(text))
        return;
    root->m_raisedErrors << text;
    emit root->reportError(text, code);
}

namespace {

// Maps each lower-cased field name, from this report and all its subreports, to its kind. A Text
// kind only fills a missing entry, while any other kind replaces it: "Suma" as Text in the parent
// and Number in a subreport ends as Number.
void collectKinds(Report &report, QHash<QString, ColumnKind> &kinds)
{
    for (const FieldDef &f : report.definition().fields) {
        const UnboundField &field = report.field(f.design);
        if (!kinds.contains(field.name().toLower()) || field.kind() != ColumnKind::Text)
            kinds.insert(field.name().toLower(), field.kind());
    }
    for (SubreportObject *sub : report.subreports())
        collectKinds(sub->openReport(), kinds);
}

} // namespace

// Reads up to maxRows more rows and returns true once loading is over: done, stopped, failed or
// the report deleted. It returns false while rows remain or when it is re-entered from the
// progress hook. A subreport passes the call to its parent.
bool Report::fetch(std::size_t maxRows)
{
    if (m_parentReport)
        return m_parentReport->fetch(maxRows);
    // The progress hook runs the event loop, which may delete this report: the shared rows live
    // on until the fetch unwinds, and nothing of the report is touched once it is gone.
    const std::shared_ptr<Shared> keep = m_shared;
    const QPointer<Report> self(this);
    Shared &s = *keep;
    if (s.done)
        return true;
    if (s.fetching)
        return false; // called again from inside the progress hook
    s.fetching = true;
    // The guard clears the flag on every exit, thrown errors included, so a later call is not
    // taken as re-entry.
    const auto leave = qScopeGuard([&s] { s.fetching = false; });
    if (!s.started) {
        s.started = true;
        // Without a factory, the rows end empty and failed: they are grouped so pages show nothing
        // stale, the error is told, and then it is thrown.
        if (!s.factory) {
            s.done = s.failed = true;
            groupRows();
            raiseReportError(u"Raportul nu are o comanda atasata."_s, db::kErrClosed);
            throw db::Error(db::kErrClosed, u"Raportul nu are o comanda atasata."_s);
        }
        try {
            s.source = s.factory();
            // The poll runs the progress hook and hands the source the stop request; it captures
            // Shared by pointer, which the `keep` copy holds alive during the fetch.
            s.source->setPoll([shared = keep.get()] {
                if (shared->hook) {
                    // A copy: the hook may be replaced while it runs.
                    const std::function<void()> hook = shared->hook;
                    hook();
                }
                return shared->stopRequested;
            });
            // Column kinds come from the definition by case-insensitive name; a column no field
            // names gets Unknown.
            QHash<QString, ColumnKind> byName;
            collectKinds(*this, byName);
            const QStringList names = s.source->columnNames();
            std::vector<ColumnKind> kinds;
            for (const QString &n : names)
                kinds.push_back(byName.value(n.toLower(), ColumnKind::Unknown));
            s.store.setColumns(names, kinds);
        } catch (const db::Error &e) {
            // If the hook deleted the report, nothing of it is touched and loading counts as over.
            if (!self)
                return true;
            if (s.stopRequested) {
                // An ODBC statement runs before its first row; stopped there, it read nothing.
                s.stopped = true;
                finishLoading();
                emit rowsRead(0);
                return true;
            }
            s.done = s.failed = true;
            s.source.reset();
            groupRows();
            raiseReportError(e.description(), e.number());
            throw;
        }
    }
    bool more = true;
    try {
        // append reports whether the source may still hold rows after this batch.
        more = s.store.append(*s.source, maxRows);
    } catch (const db::Error &e) {
        if (!self)
            return true;
        if (s.stopRequested) {
            // The command was interrupted because the user stopped: the rows read so far stay.
            s.stopped = true;
            finishLoading();
            emit rowsRead(qulonglong(s.store.rowCount()));
            return true;
        }
        s.done = s.failed = true;
        s.source.reset();
        groupRows();
        raiseReportError(e.description(), e.number());
        throw;
    }
    if (!self)
        return true;
    // A stop asked for during a batch that ended without error keeps the rows read and finishes
    // loading, as an interrupted batch does.
    if (s.stopRequested) {
        s.stopped = true;
        more = false;
    }
    emit rowsRead(qulonglong(s.store.rowCount()));
    // Answering false lets the caller fetch again; run loops on it.
    if (more)
        return false;
    finishLoading();
    return true;
}

// Called from inside the progress hook, fetch would answer false forever, so that case throws
// instead of looping.
void Report::run()
{
    if (m_shared->fetching)
        throw db::Error(db::kErrClosed, u"Raportul isi citeste inca randurile."_s);
    // Reads batches of 65536 rows until fetch says loading is over.
    while (!fetch(65536)) {
    }
}

// While rows are being fetched, this only records the request, which the poll passes to the
// source. Otherwise it finishes loading at once with the rows read so far.
void Report::stop()
{
    if (m_parentReport)
        return m_parentReport->stop();
    if (m_shared->done)
        return;
    if (m_shared->fetching) {
        m_shared->stopRequested = true;
        return;
    }
    m_shared->stopped = true;
    finishLoading();
}

// Resets the shared rows and flags together with this root's groups, totals, layout and told
// errors. The evolution period is cleared across the whole subreport tree, which is walked with a
// stack instead of recursion.
void Report::reload()
{
    if (m_parentReport)
        return m_parentReport->reload();
    Shared &s = *m_shared;
    if (s.fetching)
        throw db::Error(db::kErrClosed, u"Raportul isi citeste inca randurile."_s);
    s.source.reset();
    s.store.clear();
    s.started = s.done = s.stopped = s.failed = s.stopRequested = false;
    m_layout.reset();
    m_grouped = false;
    m_order.clear();
    m_groups.assign(m_levels.size(), {});
    // The totals are zeroed, while their count stays as it was.
    m_grandTotals.assign(m_grandTotals.size(), 0.0);
    // A new run tells its own errors, even those the last one told.
    m_raisedErrors.clear();
    forgetFormulaValues();
    std::vector<Report *> reports{this};
    while (!reports.empty()) {
        Report *r = reports.back();
        reports.pop_back();
        r->m_evolutionPeriod = -1;
        for (auto &sub : r->m_subreports)
            reports.push_back(sub->m_report.get());
    }
}

void Report::setProgressHook(std::function<void()> hook)
{
    m_shared->hook = std::move(hook);
}

bool Report::isFetching() const
{
    return m_shared->fetching;
}

void Report::callProgressHook()
{
    if (m_shared->hook) {
        const std::function<void()> hook = m_shared->hook;
        hook();
    }
}

// Cached formula values are forgotten first, since the rows they came from may have changed; then
// the source is dropped and the rows are grouped anew.
void Report::finishLoading()
{
    forgetFormulaValues();
    m_shared->source.reset();
    m_shared->done = true;
    m_layout.reset();
    groupRows();
}

// A root is ready only once its rows are grouped; a subreport groups nothing, so finished rows
// suffice.
bool Report::isReady() const
{
    return m_shared->done && (m_parentReport || m_grouped);
}
bool Report::wasStopped() const
{
    return m_shared->stopped;
}
bool Report::hasFailed() const
{
    return m_shared->failed;
}
std::size_t Report::rowCount() const
{
    return m_shared->store.rowCount();
}
const DataStore &Report::store() const
{
    return m_shared->store;
}

// A field whose column index is negative reads as empty in valueAt; subreports resolve their own
// fields against the same store.
void Report::resolveColumns()
{
    const DataStore &store = m_shared->store;
    for (auto &f : m_fields)
        f->m_column = store.columnIndex(f->name());
    prepareSources();
    for (auto &sub : m_subreports)
        sub->m_report->resolveColumns();
}

// Fields come first, then formulas, so formula i has source index m_fields.size() + i, which
// constantText relies on. Total sources follow the definition's columns marked as totals and may
// hold -1 for a source that was not found.
void Report::prepareSources()
{
    m_sources.clear();
    for (auto &f : m_fields)
        m_sources.push_back({f->designName(), f.get(), nullptr});
    for (std::size_t i = 0; i < m_formulas.size(); ++i)
        m_sources.push_back({m_formulas[i]->name(), nullptr, m_formulas[i].get(), int(i)});
    forgetFormulaValues();
    for (auto &f : m_formulas) {
        f->m_slots.clear();
        for (const QString &ref : f->m_formula.references())
            f->m_slots.push_back(sourceIndex(ref));
    }
    m_totalSources.clear();
    for (const ColumnDef &c : m_def->columns)
        if (c.total)
            m_totalSources.push_back(sourceIndex(c.source));
}

// Design names and formula names are tried first, then each field's current name, in two passes.
int Report::sourceIndex(const QString &source) const
{
    for (int i = 0; i < int(m_sources.size()); ++i)
        if (m_sources[i].name == source)
            return i;
    for (int i = 0; i < int(m_sources.size()); ++i)
        if (m_sources[i].field && m_sources[i].field->name() == source)
            return i;
    return -1;
}

int Report::totalIndex(const QString &source) const
{
    const int s = sourceIndex(source);
    for (int i = 0; i < int(m_totalSources.size()); ++i)
        if (m_totalSources[i] == s)
            return i;
    return -1;
}

// A field reads its store cell by column kind: a text id of 0 and kNoDate both give an empty
// Value, and any other kind gives a number. A formula is evaluated once per row and thread, and
// referenced formulas fill the same cache through RowScope.
Value Report::valueAt(int sourceIndex, std::size_t row)
{
    if (sourceIndex < 0 || sourceIndex >= int(m_sources.size()))
        return {};
    const Source &src = m_sources[sourceIndex];
    if (src.field) {
        const int c = src.field->m_column;
        if (c < 0)
            return {};
        const DataStore &store = m_shared->store;
        switch (store.kind(c)) {
        case ColumnKind::Text: {
            const auto id = store.textId(c, row);
            return id ? Value::ofText(store.textOf(id)) : Value{};
        }
        case ColumnKind::Date: {
            const auto d = store.day(c, row);
            return d == DataStore::kNoDate ? Value{} : Value::ofNumber(d);
        }
        default:
            return Value::ofNumber(store.number(c, row));
        }
    }
    // The formulas form no circle (checked when they were set), so the formulas this one names
    // are computed, or found computed, before it, and the kept values are not resized meanwhile.
    RowFormulaValues &kept = t_rowValues;
    // A new row or stamp clears the cache: reading row 5 and then row 6 drops all of row 5's
    // values.
    if (kept.stamp != m_formulaStamp || kept.row != row) {
        kept.stamp = m_formulaStamp;
        kept.row = row;
        kept.values.assign(m_formulas.size(), Value{});
        kept.known.assign(m_formulas.size(), 0);
    }
    const auto at = std::size_t(src.formulaIndex);
    if (kept.known[at])
        return kept.values[at];
    // The evaluation calls back into valueAt for each source it names, which may compute and cache
    // other formulas first.
    bool divisionByZero = false;
    Value v =
        src.formula->m_formula.evaluate(RowScope(*this, src.formula->m_slots, row), divisionByZero);
    if (divisionByZero)
        raiseReportError(kDivisionByZero, 0);
    // The error's receivers may have asked for another row meanwhile: the value is kept only
    // where it still belongs.
    RowFormulaValues &after = t_rowValues;
    // The value is cached only if the cache still holds this stamp and row after the error was
    // told.
    if (after.stamp == m_formulaStamp && after.row == row) {
        after.values[at] = v;
        after.known[at] = 1;
    }
    return v;
}

// With a counting callback set, the count is cached under the current stamp, so it is recomputed
// only after values are forgotten. Otherwise the rows whose source "CampValoareCurs" is null are
// counted on every call, and 0 is returned if that source is missing.
std::size_t Report::linesWithoutRate()
{
    if (!isReady())
        return 0;
    if (m_countLinesWithoutRate) {
        if (!m_countedWithoutRate || m_countedWithoutRate->first != m_formulaStamp)
            m_countedWithoutRate.emplace(m_formulaStamp, m_countLinesWithoutRate());
        return m_countedWithoutRate->second;
    }
    const int source = sourceIndex(u"CampValoareCurs"_s);
    std::size_t lines = 0;
    if (source < 0)
        return 0;
    for (std::size_t row = 0; row < rowCount(); ++row)
        if (value(source, row).kind == Value::Kind::Null)
            ++lines;
    return lines;
}

QString Report::linesWithoutRateNote()
{
    const std::size_t lines = linesWithoutRate();
    if (lines == 0)
        return {};
    QString currency;
    // When several parameters carry this label, the last one wins.
    for (const Parameter &p : m_requestParameters)
        if (p.label == u"Valuta"_s)
            currency = p.value;
    const QString rate = currency.isEmpty() ? u"curs"_s : u"curs "_s + currency;
    // Exactly one line takes the singular text; any larger count takes the plural.
    return lines == 1 ? u"1 linie fara %1: valoarea ei nu este inclusa."_s.arg(rate)
                      : u"%1 linii fara %2: valoarea lor nu este inclusa."_s.arg(lines).arg(rate);
}

Report::Parameters Report::exportedParameters()
{
    Parameters parameters = m_requestParameters;
    // The extra parameter appears only when at least one line has no rate.
    if (const std::size_t lines = linesWithoutRate(); lines > 0)
        parameters.push_back({u"Linii fara curs"_s, QString::number(lines), {}});
    return parameters;
}

Value Report::value(int sourceIndex, std::size_t row)
{
    return valueAt(sourceIndex, row);
}

Value Report::value(const QString &source, std::size_t row)
{
    return valueAt(sourceIndex(source), row);
}

// Replaces each {name} made only of ASCII letters, digits and '_' with constantText(name). Every
// other brace is kept as written: "a{X}b{}c{" gives "a", X's text, "b{}c{". Each distinct name is
// looked up once per call.
QString Report::expandText(const QString &templ)
{
    if (!templ.contains(u'{'))
        return templ;
    // One pass over the text: each placeholder's value is put in once and never read again, so
    // the work is the text's length plus the values', however many placeholders it holds.
    QString out;
    out.reserve(templ.size());
    QHash<QString, QString> known;
    auto isNameChar = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'_';
    };
    qsizetype at = 0;
    const qsizetype n = templ.size();
    while (at < n) {
        const qsizetype open = templ.indexOf(u'{', at);
        if (open < 0)
            break;
        qsizetype end = open + 1;
        while (end < n && isNameChar(templ.at(end)))
            ++end;
        // The brace is copied together with the text before it; scanning resumes right after it,
        // so in "{{X}" only the second brace opens a placeholder.
        if (end == open + 1 || end >= n || templ.at(end) != u'}') {
            // Not a placeholder: the brace stays, and the scan goes on after it.
            out += QStringView(templ).mid(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        out += QStringView(templ).mid(at, open - at);
        const QString name = templ.mid(open + 1, end - open - 1);
        auto found = known.constFind(name);
        if (found == known.cend())
            found = known.insert(name, constantText(name));
        out += found.value();
        at = end + 1;
    }
    out += QStringView(templ).mid(at);
    return out;
}

// Text objects are matched before formulas; a formula is evaluated on row 0, with its sources
// built first if needed. An unknown name gives an empty text.
QString Report::constantText(const QString &name)
{
    for (auto &t : m_texts)
        if (t->name() == name)
            return t->text();
    for (std::size_t i = 0; i < m_formulas.size(); ++i)
        if (m_formulas[i]->name() == name) {
            if (m_sources.empty())
                prepareSources();
            return valueAt(int(m_fields.size() + i), 0).toText();
        }
    return {};
}

// An empty value gives an empty text. A field on a date column turns its Julian day into a date,
// using the default format when all three display settings are 0. A number with decimals >= 0 is
// formatted with that many decimals, and everything else uses the value's own text.
QString Report::displayText(int sourceIndex, const Value &v, int decimals) const
{
    if (v.isNull())
        return {};
    if (sourceIndex >= 0 && sourceIndex < int(m_sources.size()) && m_sources[sourceIndex].field &&
        m_sources[sourceIndex].field->m_column >= 0 &&
        m_shared->store.kind(m_sources[sourceIndex].field->m_column) == ColumnKind::Date) {
        const UnboundField &f = *m_sources[sourceIndex].field;
        const QDate date = QDate::fromJulianDay(qint64(v.number));
        if (f.m_display[0] == 0 && f.m_display[1] == 0 && f.m_display[2] == 0)
            return formatDate(date);
        return formatDate(date, f.m_display[0], f.m_display[1], f.m_display[2]);
    }
    if (v.kind == Value::Kind::Number && decimals >= 0)
        return formatNumber(v.number, decimals);
    return v.toText();
}

// Levels are 0-based here, unlike the 1-based public calls. Once the column is resolved the
// store's kind decides; before that, the field's declared kind does.
bool Report::isDateLevel(int level) const
{
    const Level &l = m_levels[level];
    const UnboundField *f = l.conditionField ? l.conditionField : l.groupField;
    if (f->m_column >= 0)
        return m_shared->store.kind(f->m_column) == ColumnKind::Date;
    return f->kind() == ColumnKind::Date;
}

Period Report::levelPeriod(int level) const
{
    return Period(m_levels[level].condition);
}

QString Report::groupCaption(int level) const
{
    const Level &l = m_levels[level];
    const UnboundField *f = l.conditionField ? l.conditionField : l.groupField;
    return m_def->groupCaptions.value(f->name(), f->name());
}

// A date level's label is its group key read as a Julian day and shown for the level's period. Any
// other level takes the text of the group's first row, or an empty text when the field has no
// column or the group starts past the order.
QString Report::groupLabel(int level, const Group &group) const
{
    if (isDateLevel(level))
        return periodLabel(QDate::fromJulianDay(group.key), levelPeriod(level));
    const Level &l = m_levels[level];
    const UnboundField *f = l.conditionField ? l.conditionField : l.groupField;
    if (f->m_column < 0 || group.begin >= m_order.size())
        return {};
    QString label = m_shared->store.text(f->m_column, m_order[group.begin]).trimmed();
    // The summary's statement joins a code and its name with two blanks, the detailed one with
    // "; ": a page shows both one way.
    if (m_def->summary && joinsCodeAndName(f->name())) {
        // For example, "123  Name" becomes "123; Name"; the at > 0 test keeps a label that starts
        // with two blanks as it is.
        const qsizetype at = label.indexOf(QStringLiteral("  "));
        if (at > 0)
            label = label.left(at) + QStringLiteral("; ") + label.mid(at + 2).trimmed();
    }
    return label;
}

bool Report::joinsCodeAndName(const QString &field)
{
    return field == QStringLiteral("CodAgentG") || field == QStringLiteral("CodClientG") ||
           field == QStringLiteral("CodDepozitG") || field == QStringLiteral("CodProdusG");
}

const std::vector<std::uint32_t> &Report::order() const
{
    return m_order;
}

const std::vector<Group> &Report::groups(int level) const
{
    return m_groups[level];
}

// The layout is dropped with the groups, so the next layout() call builds it afresh.
void Report::releaseGroups()
{
    m_groups.assign(m_levels.size(), {});
    m_layout.reset();
}

void Report::releaseGroupTotals(int level, std::size_t group)
{
    // Swapping with an empty vector frees the memory as well, which clear() would keep.
    std::vector<double>().swap(m_groups[std::size_t(level)][group].totals);
}

// When a root is not ready yet, its rows are read first. Errors from run are swallowed here; fetch
// tells its own through reportError before rethrowing. The layout is built once and kept until
// something resets it.
Layout &Report::layout()
{
    // Pages need the grouped rows; a failed command has already reported its error.
    if (!isReady() && !m_parentReport) {
        try {
            run();
        } catch (const db::Error &) {
        }
    }
    if (!m_layout)
        m_layout = std::make_unique<Layout>(*this);
    return *m_layout;
}

} // namespace report
