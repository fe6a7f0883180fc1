#include "binding/ComparisonBinding.h"

#include "binding/SummaryBinding.h"
#include "db/Recordset.h"
#include "query/Clauses.h"
#include "query/Statements.h"
#include "report/Periods.h"
#include "report/Report.h"

#include <algorithm>
#include <atomic>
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

// Where a comparison window's row stands among the report's lines: the first day of the line its
// day was given to, so that the report groups it beside that line.
class DatePairing
{
public:
    explicit DatePairing(std::shared_ptr<const ComparisonPlan> plan) : m_plan(std::move(plan)) {}

    QDate paired(const QDate &day) const
    {
        const int line = m_plan->lineOfComparedDay(day);
        if (line >= 0)
            return m_plan->lines[std::size_t(line)].report.from;
        // The statement reads the comparison window alone, so this is a day the plan never made.
        if (m_plan->lines.empty())
            return day;
        return day.addDays(m_plan->window.from.daysTo(m_plan->lines.front().report.from));
    }

private:
    std::shared_ptr<const ComparisonPlan> m_plan;
};

// Whether the comparison window's statement gave any row, known once it has run to its end.
struct ComparisonRowsSeen
{
    std::atomic<bool> finished{false};
    std::atomic<bool> any{false};
};

// The report window's rows, then the comparison window's, as one source: each row keeps its
// levels and puts its figures in its own window's columns (0 in the other's), with the
// difference and the window it came from. The comparison window's statement runs meanwhile on a
// connection of its own, and a stop of the report window's stops it too.
class JoinedRows : public report::RowSource
{
public:
    JoinedRows(std::unique_ptr<report::RowSource> current,
               std::unique_ptr<report::ConcurrentRows> comparison, DatePairing pairing,
               std::shared_ptr<ComparisonRowsSeen> seen)
        : m_first(std::move(current)), m_second(std::move(comparison)), m_current(m_first.get()),
          m_pairing(std::move(pairing)), m_seen(std::move(seen))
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
        const bool more = m_current->next();
        if (more)
            m_seen->any = true;
        else
            m_seen->finished = true;
        return more;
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
    std::shared_ptr<ComparisonRowsSeen> m_seen;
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

ComparisonPlan comparisonPlan(const Request &request, Comparison comparison,
                              const QString &groupingPeriod)
{
    std::optional<CalendarUnit> dateLevel;
    if (request.levels.contains(QString::fromUtf16(kLevelTexts[kDataDocumentului])))
        dateLevel = CalendarUnit(periodOf(groupingPeriod));
    return planComparison({request.fromDate, request.toDate}, comparison, dateLevel);
}

std::optional<DateWindow> comparisonWindowOf(const Request &request, const QString &groupingPeriod)
{
    Comparison comparison = Comparison::None;
    if (!comparisonFromText(request.comparison, comparison) || comparison == Comparison::None)
        return std::nullopt;
    return comparisonPlan(request, comparison, groupingPeriod).window;
}

std::unique_ptr<report::Report> buildComparisonReport(const Request &request, Comparison comparison,
                                                      const QString &groupingPeriod,
                                                      db::Command &ComandaRaport)
{
    std::unique_ptr<report::Report> RaportComparativ =
        report::Report::load(u"CRRaportVanzariUnboundComparatie"_s);
    const Clauses clauses = buildClauses(request);
    bindSummary(*RaportComparativ, request, clauses, groupingPeriod, ComandaRaport);

    const auto plan =
        std::make_shared<const ComparisonPlan>(comparisonPlan(request, comparison, groupingPeriod));
    const DateWindow other = plan->window;
    Request previous = request;
    previous.fromDate = other.from;
    previous.toDate = other.to;
    const Clauses previousClauses = buildClauses(previous);
    const QString otherStatement = SelectSumar(previous, previousClauses);
    // Both columns leave out the value of their lines without a rate: the note counts both.
    RaportComparativ->setLinesWithoutRateCount(linesWithoutRateCount(
        ComandaRaport.activeConnection,
        {SelectLiniiFaraCurs(request, clauses), SelectLiniiFaraCurs(previous, previousClauses)}));

    RaportComparativ->formulaField(u"FormulaIntervalComparatie"_s)
        .setText(intervalFormula(other.from, other.to));
    RaportComparativ->formulaField(u"FormulaPerechi"_s)
        .setText(formulaLiteral(plan->pairingText()));
    RaportComparativ->field(u"CampCantitateComp"_s).setName(u"CantitateaComp"_s);
    RaportComparativ->field(u"CampValoareComp"_s).setName(u"ValoareaComp"_s);
    RaportComparativ->field(u"CampDifCantitate"_s).setName(u"DifCantitate"_s);
    RaportComparativ->field(u"CampDifValoare"_s).setName(u"DifValoare"_s);
    RaportComparativ->field(u"CampFereastra"_s).setName(u"Fereastra"_s);

    db::Connection *connection = ComandaRaport.activeConnection;
    const QString statement = ComandaRaport.commandText;
    const DatePairing pairing(plan);
    auto seen = std::make_shared<std::shared_ptr<ComparisonRowsSeen>>();
    RaportComparativ->setRowSource([connection, statement, otherStatement, pairing, seen]() {
        *seen = std::make_shared<ComparisonRowsSeen>();
        std::unique_ptr<report::RowSource> rows =
            report::makeCommandRowSource(*connection, statement);
        return std::unique_ptr<report::RowSource>(std::make_unique<JoinedRows>(
            std::move(rows), std::make_unique<report::ConcurrentRows>(*connection, otherStatement),
            pairing, *seen));
    });
    // A comparison window without rows says so in the header, rather than leave a column of
    // zeros to be guessed at; known only once both statements have run to their end.
    report::Report *compared = RaportComparativ.get();
    QObject::connect(compared, &report::Report::rowsRead, compared, [compared, seen, other] {
        const std::shared_ptr<ComparisonRowsSeen> rows = *seen;
        if (!rows || !rows->finished)
            return;
        compared->formulaField(u"FormulaFaraDocumente"_s)
            .setText(formulaLiteral(rows->any ? QString()
                                              : u"; fara documente in "_s + windowText(other)));
    });
    return RaportComparativ;
}

} // namespace binding
