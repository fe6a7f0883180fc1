/*
 * Turns a place on a read summary report into the detailed report of the lines behind it.
 * drillPath climbs from a group through its parents, collecting each level's export name and
 * label, or its period start for a date level. drillWindowAt and drillFigure choose the window and
 * the total that a page position and a group stand for. drillRequest copies the summary request as
 * a detailed one and narrows the dates and filter fields by each path value. Values that no filter
 * field can take become row filters, and buildDrilledReport enforces them by wrapping the built
 * report's row source in FilteredRows.
 */
#include "binding/Drill.h"

#include "binding/ComparisonBinding.h"
#include "binding/ReportBuild.h"
#include "binding/SummaryBinding.h"
#include "db/Error.h"
#include "query/Clauses.h"
#include "query/Comparison.h"
#include "report/DataStore.h"
#include "report/Definition.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/Periods.h"
#include "report/Report.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace binding {

namespace {

// How the breadcrumb names each level, by level index.
const std::array<const char16_t *, query::kLevelCount> kTrailNames = {
    u"document",         u"data",   u"agent",    u"client", u"depozit", u"tip client",
    u"categorie client", u"produs", u"subgrupa", u"grupa",
};

// The level's index in kLevelTexts, found by exact text comparison; -1 for text that names no
// level.
int levelIndex(const QString &text)
{
    for (int i = 0; i < query::kLevelCount; ++i)
        if (text == QStringView(query::kLevelTexts[std::size_t(i)]))
            return i;
    return -1;
}

// What joins a code and its name in a summary's label: "; " on the page, two blanks in the
// statement's own column.
QString codeSeparator(const QString &label)
{
    // For example, "101; Centru" splits on "; ", and a label without "; " splits on two blanks.
    return label.contains(u"; "_s) ? u"; "_s : u"  "_s;
}

// The code in front of a summary's "code; name" label.
QString codeOf(const QString &label)
{
    // The text before the first separator. A label with no separator at all is returned whole as
    // its code.
    return label.section(codeSeparator(label), 0, 0).trimmed();
}

// Agent and warehouse codes stand unquoted in the statement, so only a number may go there.
QString numericCode(const QString &label, const QString &whose)
{
    // The code must be an optionally signed run of digits: "101" and "-3" pass, while "A12" throws
    // with the whose word in the message.
    static const QRegularExpression number(u"^-?[0-9]+$"_s);
    const QString code = codeOf(label);
    if (!number.match(code).hasMatch())
        throw db::Error(db::kErrInvalidArgument, u"Codul %1 nu este numeric: "_s.arg(whose) + code);
    return code;
}

QString nameOf(const QString &label)
{
    // Everything after the first separator, so a name that itself contains the separator stays
    // whole. A label without a separator gives an empty name.
    return label.section(codeSeparator(label), 1).trimmed();
}

// The rows of another source that carry the wanted value in every filtered column.
class FilteredRows : public report::RowSource
{
public:
    FilteredRows(std::unique_ptr<report::RowSource> inner,
                 std::vector<std::pair<QString, QString>> wanted)
        : m_inner(std::move(inner)), m_wanted(std::move(wanted))
    {}
    QStringList columnNames() const override { return m_inner->columnNames(); }
    // The filter columns are resolved on the first next() rather than in the constructor. After
    // that, inner rows are skipped until one matches every filter, and cell() then reads that
    // matching row.
    bool next() override
    {
        if (!m_resolved)
            resolve();
        while (m_inner->next())
            if (matches())
                return true;
        return false;
    }
    report::Cell cell(int column) override { return m_inner->cell(column); }
    void setPoll(std::function<bool()> poll) override { m_inner->setPoll(std::move(poll)); }

private:
    // Each column is searched from the last name backwards, ignoring case, so when a name repeats,
    // the last column with it wins. A column the detailed statement lacks throws on the first
    // read.
    void resolve()
    {
        const QStringList names = m_inner->columnNames();
        for (const auto &[column, value] : m_wanted) {
            qsizetype at = names.size() - 1;
            while (at >= 0 && names.at(at).compare(column, Qt::CaseInsensitive) != 0)
                --at;
            if (at < 0)
                throw db::Error(db::kErrInvalidArgument,
                                u"Raportul detaliat nu are coloana "_s + column + u'.');
            m_columns.push_back({int(at), value});
        }
        m_resolved = true;
    }
    // A null cell matches only an empty wanted value. A number matches when the wanted text parses
    // as a double equal to it: "12" matches 12.0, but "12,5" does not parse and never matches.
    // Text is compared trimmed and case-sensitive.
    bool matches()
    {
        for (const auto &[column, value] : m_columns) {
            const report::Cell c = m_inner->cell(column);
            switch (c.type) {
            case report::Cell::Type::Null:
                if (!value.isEmpty())
                    return false;
                break;
            case report::Cell::Type::Number: {
                bool ok = false;
                const double wanted = value.toDouble(&ok);
                if (!ok || wanted != c.number)
                    return false;
                break;
            }
            case report::Cell::Type::Text:
                if (QString::fromUtf8(c.utf8, c.length).trimmed() != value)
                    return false;
                break;
            }
        }
        return true;
    }

    std::unique_ptr<report::RowSource> m_inner;
    std::vector<std::pair<QString, QString>> m_wanted;
    std::vector<std::pair<int, QString>> m_columns;
    bool m_resolved = false;
};

} // namespace

// The path has level + 1 slots, so level -1 gives the empty path of the grand total. Slots are
// filled from the given level outwards by following parent indexes, and the climb stops at a group
// with no parent.
DrillPath drillPath(report::Report &summary, int level, std::uint32_t group)
{
    DrillPath path(std::size_t(std::max(level + 1, 0)));
    for (int l = level; l >= 0; --l) {
        const report::Group &g = summary.groups(l).at(group);
        DrillValue &v = path[std::size_t(l)];
        v.level = summary.levelExportName(l + 1);
        if (summary.isDateLevel(l))
            v.periodStart = QDate::fromJulianDay(g.key);
        else
            v.value = summary.groupLabel(l, g);
        if (g.parent < 0)
            break;
        group = std::uint32_t(g.parent);
    }
    return path;
}

// Only the fields copied here carry over from the base; every other filter keeps the default of a
// fresh Request. The single "Document Client" level lets a drill on that level narrow the result
// through a row filter.
query::Request documentLinesRequest(const query::Request &base)
{
    query::Request r;
    r.reportKind = u"Sumar"_s;
    r.fromDate = base.fromDate;
    r.toDate = base.toDate;
    r.currency = base.currency;
    r.currencies = base.currencies;
    r.documentSelection = base.documentSelection;
    r.temporaryExports = base.temporaryExports;
    r.levels = {QString::fromUtf16(query::kLevelTexts[query::kDocumentClient])};
    return r;
}

DrillWindow drillWindowAt(report::Report &summary, double pageX)
{
    // A summary without a window field has no comparison columns, so any position opens the report
    // window.
    if (summary.definition().windowField.isEmpty())
        return DrillWindow::Report;
    const std::vector<report::ColumnDef> &columns = summary.definition().columns;
    const std::vector<double> x = summary.layout().columnX();
    // Column i spans the x range from x[i] to just before x[i + 1]. Only the two comparison
    // columns open the comparison window, and a position outside every column falls back to the
    // report window.
    for (std::size_t i = 0; i < columns.size() && i + 1 < x.size(); ++i)
        if (pageX >= x[i] && pageX < x[i + 1])
            return columns[i].source == u"CampCantitateComp"_s ||
                           columns[i].source == u"CampValoareComp"_s
                       ? DrillWindow::Comparison
                       : DrillWindow::Report;
    return DrillWindow::Report;
}

QString drillFigure(report::Report &summary, int level, std::uint32_t group, DrillWindow window)
{
    // Level -1 reads the grand totals. Any other level reads the totals of that group.
    const std::vector<double> &totals =
        level < 0 ? summary.grandTotals() : summary.groups(level).at(group).totals;
    const int index = summary.totalIndex(window == DrillWindow::Comparison ? u"CampValoareComp"_s
                                                                           : u"CampValoare"_s);
    // A summary without the wanted total column gives an empty figure, and buildDrilledReport then
    // leaves the figure out of the header.
    if (index < 0 || std::size_t(index) >= totals.size())
        return {};
    // The figure as the page prints it, rounded the same way.
    return report::formatNumber(totals[std::size_t(index)], 2);
}

DrillRequest drillRequest(const query::Request &summary, const QString &groupingPeriod,
                          const DrillPath &path, DrillWindow window)
{
    DrillRequest d;
    d.request = summary;
    d.request.reportKind = u"Detaliat"_s;
    // The detailed lines are one window's, and a detailed report compares nothing.
    d.request.comparison = QString::fromUtf16(query::kComparatieFara);
    // A chart of a detailed report drills too: the trail starts where the user started.
    d.trail = summary.reportKind == u"Detaliat"_s ? u"Detaliat"_s : u"Sumar"_s;
    // A plan is made only for the comparison window. Its presence later decides how a date level
    // narrows the dates.
    query::Comparison comparison = query::Comparison::None;
    std::optional<query::ComparisonPlan> plan;
    if (window == DrillWindow::Comparison) {
        if (!query::comparisonFromText(summary.comparison, comparison) ||
            comparison == query::Comparison::None)
            throw db::Error(db::kErrInvalidArgument,
                            u"Raportul sumar nu are o perioada de comparatie."_s);
        // The comparison window replaces the whole interval first, and date levels in the path
        // narrow it further.
        plan = comparisonPlan(summary, comparison, groupingPeriod);
        d.request.fromDate = plan->window.from;
        d.request.toDate = plan->window.to;
        d.trail += u" › comparatie "_s + query::windowText(plan->window);
    }
    // Level indexes already used, so a level that appears twice is refused. Chart periods are not
    // recorded here, so they may repeat a date level.
    std::vector<int> seen;
    for (const DrillValue &v : path) {
        const int index = levelIndex(v.level);
        // A chart's period narrows the dates further, inside any date line above it.
        const bool chartPeriod = index == query::kDataDocumentului && v.period >= 0;
        // A level must be known and present in the summary's lstSel. A chart period is accepted
        // even when the summary does not group by date.
        if (index < 0 || (!chartPeriod && !summary.levels.contains(v.level)))
            throw db::Error(db::kErrInvalidArgument,
                            u"Nivelul \"%1\" nu este in raportul sumar."_s.arg(v.level));
        if (!chartPeriod) {
            if (std::find(seen.begin(), seen.end(), index) != seen.end())
                throw db::Error(db::kErrInvalidArgument,
                                u"Nivelul \"%1\" este dat de doua ori."_s.arg(v.level));
            seen.push_back(index);
        }
        const QString alias = QString::fromUtf16(query::kLevelAliases[std::size_t(index)]);
        const QString trailName = QString::fromUtf16(kTrailNames[std::size_t(index)]);
        query::Request &r = d.request;
        // The date level narrows only the dates, and never adds a row filter.
        if (index == query::kDataDocumentului) {
            if (!v.periodStart.isValid())
                throw db::Error(db::kErrInvalidArgument,
                                u"Nivelul \"%1\" cere o data."_s.arg(v.level));
            // The chart bar's own period code, or else the code of the summary's grouping period.
            const auto period =
                report::Period(chartPeriod ? v.period : groupConditionCode(groupingPeriod));
            // A chart's period is a day of the drilled report itself, already in its window.
            if (plan && !chartPeriod) {
                // The line's comparison days are those the summary set beside it, no more.
                const query::DateWindow days = plan->comparedDays(
                    {std::max(summary.fromDate, v.periodStart),
                     std::min(summary.toDate, report::periodEnd(v.periodStart, period))});
                // The line's period is first clipped to the summary's interval and then mapped
                // through the plan. An empty result, where from is after to, is refused.
                if (days.from > days.to)
                    throw db::Error(db::kErrInvalidArgument,
                                    u"Perioada de comparatie nu are zile alaturi de %1."_s.arg(
                                        report::periodLabel(v.periodStart, period)));
                r.fromDate = days.from;
                r.toDate = days.to;
                d.trail += u" › "_s + report::periodLabel(v.periodStart, period) + u" ("_s +
                           query::windowText(days) + u')';
                continue;
            }
            // The period is clipped to the summary's interval, which is all the summary summed.
            r.fromDate = std::max(r.fromDate, v.periodStart);
            r.toDate = std::min(r.toDate, report::periodEnd(v.periodStart, period));
            d.trail += u" › "_s + report::periodLabel(v.periodStart, period);
            continue;
        }
        // The document level and every level from kTipClient onward, in index order, show their
        // whole value in the trail. The other levels show only the code.
        d.trail +=
            u" › "_s + trailName + u' ' +
            (index == query::kDocumentClient || index >= query::kTipClient ? v.value
                                                                           : codeOf(v.value));
        // A null groups apart from every value, and the filter fields take only a value.
        if (v.value.isEmpty() || index == query::kDocumentClient) {
            // The row filter compares the detailed statement's alias column with the value. An
            // empty value matches null cells, and also text cells that trim to empty.
            d.rowFilters.emplace_back(alias, v.value);
            continue;
        }
        // Agent and warehouse codes are checked to be numeric before they reach the request.
        // Client and product codes pass unchecked.
        switch (index) {
        case query::kCodAgent:
            r.codAgentSel = numericCode(v.value, u"agentului"_s);
            r.agentText = nameOf(v.value);
            break;
        case query::kCodClient:
            r.codClientSel = codeOf(v.value);
            r.clientText = nameOf(v.value);
            break;
        case query::kCodProdus:
            r.codProdusSel = codeOf(v.value);
            r.productText = nameOf(v.value);
            break;
        case query::kDepozit: {
            const QString code = numericCode(v.value, u"depozitului"_s);
            // The single warehouse is written as "code - name", the form that describeRequest
            // splits on " - " to list codes.
            r.warehouses = {code + u" - "_s + nameOf(v.value)};
            break;
        }
        case query::kTipClient:
            r.clientType = v.value;
            break;
        case query::kCategorieClient:
            r.clientCategory = v.value;
            break;
        case query::kSubgrupaProdus:
            r.productSubgroup = v.value;
            break;
        case query::kGrupaProdus:
            r.productGroup = v.value;
            break;
        default:
            break;
        }
    }
    // An empty path drills the report's total, so the trail ends "Sumar › total".
    if (path.empty())
        d.trail += u" › total"_s;
    return d;
}

std::unique_ptr<report::Report> buildDrilledReport(const query::Request &summary,
                                                   const QString &groupingPeriod,
                                                   const DrillPath &path,
                                                   db::Command &ComandaRaport,
                                                   const QString &figure, DrillWindow window)
{
    // drillRequest throws before anything is built, so a refused path never runs the statement.
    DrillRequest d = drillRequest(summary, groupingPeriod, path, window);
    std::unique_ptr<report::Report> r = buildReport(d.request, groupingPeriod, ComandaRaport);
    if (!d.rowFilters.empty()) {
        report::RowSourceFactory inner = r->rowSource();
        // Each call of the new factory builds the inner source and wraps it. The filters are
        // copied into the lambda, so it does not depend on d living on.
        r->setRowSource([inner, filters = d.rowFilters]() -> std::unique_ptr<report::RowSource> {
            return std::make_unique<FilteredRows>(inner(), filters);
        });
    }
    // The parameter keeps the trail first. For example, with trail "Sumar › agent 101", figure
    // "468.717,17" and currency "RON", it reads "Sumar › agent 101: 468.717,17 RON".
    const QString origin =
        figure.isEmpty() ? d.trail : d.trail + u": "_s + figure + u' ' + summary.currency;
    // The figure leads, so that a long path cut short at the page's edge never hides it.
    const QString shown = figure.isEmpty() ? u"Detaliere din "_s + d.trail
                                           : u"Detaliere "_s + figure + u' ' + summary.currency +
                                                 u" din "_s + d.trail;
    report::TextObject &header = r->textObject(u"TextValuta"_s);
    // The shown text is appended after three blanks to the existing "- RON -" currency text rather
    // than replacing it.
    header.setText(header.text() + u"   "_s + shown);
    report::Report::Parameters parameters = r->requestParameters();
    parameters.push_back({u"Detaliere din"_s, origin, {}});
    r->setRequestParameters(std::move(parameters));
    return r;
}

} // namespace binding
