#include "binding/ComparisonBinding.h"

#include "binding/SummaryBinding.h"
#include "db/Recordset.h"
#include "query/Clauses.h"
#include "query/Statements.h"
#include "report/Periods.h"
#include "report/Report.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace binding {

using namespace query;

namespace {

// Columns the joined rows add after the statement's own.
const QStringList kAddedColumns = {u"CantitateaComp"_s, u"ValoareaComp"_s, u"DifCantitate"_s,
                                   u"DifValoare"_s, u"Fereastra"_s};

double numberOf(const report::Cell &cell)
{
    if (cell.type == report::Cell::Type::Number)
        return cell.number;
    double parsed = 0;
    if (cell.type == report::Cell::Type::Text)
        std::from_chars(cell.utf8, cell.utf8 + cell.length, parsed);
    return parsed;
}

// The first days of the periods a window spans, and of more after it until there are atLeast.
std::vector<qint64> periodStarts(const DateWindow &window, report::Period period,
                                 std::size_t atLeast)
{
    std::vector<qint64> out;
    for (qint64 day = window.from.toJulianDay();
         day <= window.to.toJulianDay() || out.size() < atLeast;) {
        const qint64 start = report::periodStartDay(day, period);
        out.push_back(start);
        day = report::periodEnd(QDate::fromJulianDay(start), period).toJulianDay() + 1;
    }
    return out;
}

// Where a comparison window's day stands among the report window's periods: a year later, or,
// for "perioada precedenta" with a date level, in the report period of the same position.
class DatePairing
{
public:
    DatePairing(const DateWindow &report, const DateWindow &comparison, Comparison kind,
                bool dateLevel, report::Period period)
        : m_kind(kind), m_shift(comparison.from.daysTo(report.from))
    {
        if (kind != Comparison::PreviousPeriod || !dateLevel)
            return;
        m_period = period;
        m_byPosition = true;
        m_comparisonStarts = periodStarts(comparison, period, 0);
        // A comparison window of the same length can hold one period more than the report's;
        // that period stands beside the one after the report's last.
        m_reportStarts = periodStarts(report, period, m_comparisonStarts.size());
        m_reportFrom = report.from.toJulianDay();
    }

    QDate paired(const QDate &day) const
    {
        if (m_kind == Comparison::PreviousYear)
            return day.addYears(1);
        if (m_byPosition) {
            const qint64 start = report::periodStartDay(day.toJulianDay(), m_period);
            const auto at =
                std::lower_bound(m_comparisonStarts.begin(), m_comparisonStarts.end(), start);
            const std::size_t k = std::size_t(at - m_comparisonStarts.begin());
            if (at != m_comparisonStarts.end() && *at == start && k < m_reportStarts.size())
                return QDate::fromJulianDay(k == 0 ? std::max(m_reportStarts[k], m_reportFrom)
                                                   : m_reportStarts[k]);
        }
        // Without a date level the days only place the rows on the evolution chart.
        return day.addDays(m_shift);
    }

private:
    Comparison m_kind;
    qint64 m_shift;
    bool m_byPosition = false;
    report::Period m_period = report::Period::Day;
    std::vector<qint64> m_comparisonStarts;
    std::vector<qint64> m_reportStarts;
    qint64 m_reportFrom = 0;
};

// The report window's rows, then the comparison window's, as one source: each row keeps its
// levels and puts its figures in its own window's columns (0 in the other's), with the
// difference and the window it came from. The comparison window's statement runs meanwhile on a
// connection of its own, and a stop of the report window's stops it too.
class JoinedRows : public report::RowSource
{
public:
    JoinedRows(std::unique_ptr<report::RowSource> current,
               std::unique_ptr<report::ConcurrentRows> comparison, DatePairing pairing)
        : m_first(std::move(current)), m_second(std::move(comparison)), m_current(m_first.get()),
          m_pairing(std::move(pairing))
    {}

    QStringList columnNames() const override
    {
        if (m_names.isEmpty()) {
            m_names = m_first->columnNames();
            m_width = int(m_names.size());
            m_quantity = int(m_names.indexOf(u"Cantitatea"_s));
            m_value = int(m_names.indexOf(u"Valoarea"_s));
            m_date = int(m_names.indexOf(u"DataF"_s));
            m_names += kAddedColumns;
        }
        return m_names;
    }

    bool next() override
    {
        columnNames();
        if (m_window == 1) {
            if (m_first->next())
                return true;
            m_current = m_second.get();
            // Both windows run the same statement, so their columns match.
            m_current->columnNames();
            m_window = 2;
        }
        return m_current->next();
    }

    report::Cell cell(int column) override
    {
        const bool comparison = m_window == 2;
        if (column < m_width) {
            if (comparison && (column == m_quantity || column == m_value))
                return number(0);
            report::Cell c = m_current->cell(column);
            if (comparison && column == m_date && c.type == report::Cell::Type::Text) {
                const QDate day = QDate::fromString(
                    QString::fromUtf8(c.utf8, std::min(c.length, 10)), Qt::ISODate);
                if (day.isValid()) {
                    m_dateText = m_pairing.paired(day).toString(Qt::ISODate).toUtf8();
                    c.utf8 = m_dateText.constData();
                    c.length = int(m_dateText.size());
                }
            }
            return c;
        }
        const double quantity = m_quantity >= 0 ? numberOf(m_current->cell(m_quantity)) : 0;
        const double value = m_value >= 0 ? numberOf(m_current->cell(m_value)) : 0;
        switch (column - m_width) {
        case 0:
            return number(comparison ? quantity : 0);
        case 1:
            return number(comparison ? value : 0);
        case 2:
            return number(comparison ? -quantity : quantity);
        case 3:
            return number(comparison ? -value : value);
        default:
            return number(m_window);
        }
    }

    void setPoll(std::function<bool()> poll) override
    {
        report::ConcurrentRows *second = m_second.get();
        m_first->setPoll([poll, second] {
            const bool stop = poll && poll();
            if (stop)
                second->cancel();
            return stop;
        });
        m_second->setPoll(std::move(poll));
    }

private:
    static report::Cell number(double v)
    {
        report::Cell c;
        c.type = report::Cell::Type::Number;
        c.number = v;
        return c;
    }

    std::unique_ptr<report::RowSource> m_first;
    std::unique_ptr<report::ConcurrentRows> m_second;
    report::RowSource *m_current;
    DatePairing m_pairing;
    int m_window = 1;
    mutable QStringList m_names;
    mutable int m_width = 0;
    mutable int m_quantity = -1;
    mutable int m_value = -1;
    mutable int m_date = -1;
    QByteArray m_dateText;
};

report::Period periodOf(const QString &groupingPeriod)
{
    try {
        return report::Period(groupConditionCode(groupingPeriod));
    } catch (...) {
        return report::Period::Day;
    }
}

} // namespace

DateWindow comparedPeriod(const DateWindow &report, Comparison comparison, report::Period period,
                          const QDate &periodStart)
{
    const DateWindow other = comparisonWindow(report, comparison);
    DateWindow w;
    if (comparison == Comparison::PreviousPeriod) {
        const std::vector<qint64> comparisonStarts = periodStarts(other, period, 0);
        const std::vector<qint64> reportStarts =
            periodStarts(report, period, comparisonStarts.size());
        const auto at = std::find(reportStarts.begin(), reportStarts.end(),
                                  report::periodStartDay(periodStart.toJulianDay(), period));
        const std::size_t k = std::size_t(at - reportStarts.begin());
        if (k >= comparisonStarts.size())
            return {other.to.addDays(1), other.to};
        w.from = QDate::fromJulianDay(comparisonStarts[k]);
        w.to = report::periodEnd(w.from, period);
    } else {
        // The days a year earlier that stand in this period a year later: 29 February stands
        // on 28 February.
        const QDate end = report::periodEnd(periodStart, period);
        w.from = periodStart.addYears(-1);
        while (w.from.addDays(-1).addYears(1) >= periodStart)
            w.from = w.from.addDays(-1);
        w.to = end.addYears(-1);
        while (w.to.addDays(1).addYears(1) <= end)
            w.to = w.to.addDays(1);
    }
    return {std::max(w.from, other.from), std::min(w.to, other.to)};
}

std::unique_ptr<report::Report> buildComparisonReport(const Request &request, Comparison comparison,
                                                      const QString &groupingPeriod,
                                                      db::Command &ComandaRaport)
{
    std::unique_ptr<report::Report> RaportComparativ =
        report::Report::load(u"CRRaportVanzariUnboundComparatie"_s);
    const Clauses clauses = buildClauses(request);
    bindSummary(*RaportComparativ, request, clauses, groupingPeriod, ComandaRaport);

    const DateWindow current{request.fromDate, request.toDate};
    const DateWindow other = comparisonWindow(current, comparison);
    Request previous = request;
    previous.fromDate = other.from;
    previous.toDate = other.to;
    const QString otherStatement = SelectSumar(previous, buildClauses(previous));

    const bool dateLevel = request.levels.contains(u"Data Documentului"_s);
    const bool byPosition = dateLevel && comparison == Comparison::PreviousPeriod;
    RaportComparativ->formulaField(u"FormulaIntervalComparatie"_s)
        .setText(intervalFormula(other.from, other.to));
    RaportComparativ->formulaField(u"FormulaPerechi"_s)
        .setText(formulaLiteral(byPosition ? u" (perioadele alaturi in ordinea lor: prima cu "
                                             u"prima, a doua cu a doua)"_s
                                           : QString()));
    RaportComparativ->field(u"CampCantitateComp"_s).setName(u"CantitateaComp"_s);
    RaportComparativ->field(u"CampValoareComp"_s).setName(u"ValoareaComp"_s);
    RaportComparativ->field(u"CampDifCantitate"_s).setName(u"DifCantitate"_s);
    RaportComparativ->field(u"CampDifValoare"_s).setName(u"DifValoare"_s);
    RaportComparativ->field(u"CampFereastra"_s).setName(u"Fereastra"_s);

    db::Connection *connection = ComandaRaport.activeConnection;
    const QString statement = ComandaRaport.commandText;
    const DatePairing pairing(current, other, comparison, dateLevel, periodOf(groupingPeriod));
    RaportComparativ->setRowSource([connection, statement, otherStatement, pairing]() {
        std::unique_ptr<report::RowSource> rows =
            report::makeCommandRowSource(*connection, statement);
        return std::unique_ptr<report::RowSource>(std::make_unique<JoinedRows>(
            std::move(rows), std::make_unique<report::ConcurrentRows>(*connection, otherStatement),
            pairing));
    });
    return RaportComparativ;
}

} // namespace binding
