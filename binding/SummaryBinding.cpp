/*
 * Fits the summary report to a request. Grouping periods map to the engine's group-condition codes
 * and back, and the interval and currency become quoted formula texts. bindSummary then names the
 * report's fields and levels, makes the summary statement the command's text and attaches the
 * command. It also hands the report a deferred count over the command's connection. Group fields
 * are named before bindByName(0); the date level's period code is set only after it.
 */
#include "binding/SummaryBinding.h"

#include "db/Error.h"
#include "db/Recordset.h"
#include "query/Statements.h"
#include "report/Report.h"

#include <exception>
#include <utility>

namespace binding {

using query::Clauses;
using query::kLevelCount;
using query::NiveleGrupare;
using query::NivelGrupare;
using query::Request;

namespace {
constexpr long kErrTypeMismatch = 13;
}

namespace {

// cmbGrDAta's periods and the engine's group-condition codes; codes 2 and 3 (two weeks, half a
// month) have no text in the window.
const std::pair<const char *, long> kPeriodCodes[] = {
    {"Zilnic", 0},     {"Saptamanal", 1}, {"Lunar", 4},
    {"Trimestial", 5}, {"Semestrial", 6}, {"Anual", 7},
};

} // namespace

long groupConditionCode(const QString &period)
{
    for (const auto &[text, code] : kPeriodCodes)
        if (period == QLatin1String(text))
            return code;
    // Any text outside the table, an empty one included, ends here rather than falling back to a
    // default code.
    throw db::Error(kErrTypeMismatch, QStringLiteral("Type mismatch"));
}

QString periodText(long code)
{
    for (const auto &[text, periodCode] : kPeriodCodes)
        if (code == periodCode)
            return QString::fromLatin1(text);
    // Codes 2 and 3, and any unknown code, read back as the first entry, so periodText is not the
    // inverse of groupConditionCode for them.
    return QString::fromLatin1(kPeriodCodes[0].first);
}

QString formulaLiteral(const QString &text)
{
    QString doubled = text;
    // Quotes are doubled so the text stays one literal: it's becomes 'it''s'.
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + u'\'';
}

QString dateSeparator(const QLocale &locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // The first character that is neither a letter, a quote nor a space is taken: "dd.MM.yyyy"
    // gives ".", "M/d/yy" gives "/".
    for (const QChar c : format)
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return QString(c);
    return QStringLiteral("/");
}

QString intervalFormula(const QDate &from, const QDate &to, const QLocale &locale)
{
    const QString separator = dateSeparator(locale);
    const QString format = QStringLiteral("dd") + separator + QStringLiteral("MM") + separator +
                           QStringLiteral("yyyy");
    return u'\'' + from.toString(format) + QStringLiteral(" - ") + to.toString(format) + u'\'';
}

std::function<std::size_t()> linesWithoutRateCount(db::Connection *connection,
                                                   const QStringList &statements)
{
    // The connection pointer is captured as is and the statements are captured by copy; the count
    // runs only when the report calls it, so the connection must still be alive then.
    return [connection, statements]() -> std::size_t {
        std::size_t lines = 0;
        // The count only adds a note: a failed one leaves the figures without it.
        try {
            for (const QString &statement : statements) {
                if (statement.isEmpty())
                    continue;
                db::Recordset rows;
                rows.open(statement, *connection);
                // A statement that yields no row adds nothing; otherwise only the first column of
                // its first row is added.
                if (rows.bof() && rows.eof())
                    continue;
                rows.moveFirst();
                lines += std::size_t(rows.value(0).toULongLong());
            }
        } catch (const std::exception &) {
            // Any std::exception discards the lines already summed from earlier statements, not
            // just the failing one.
            return 0;
        }
        return lines;
    };
}

void bindSummary(report::Report &RaportSimplu, const Request &request, const Clauses &clauses,
                 const QString &groupingPeriod, db::Command &ComandaRaport)
{
    const NiveleGrupare &levels = clauses.niveleGrupare;
    const QString SelectSumar = query::SelectSumar(request, clauses);

    RaportSimplu.field(QStringLiteral("CampData")).setName(QStringLiteral("DataF"));
    RaportSimplu.formulaField(QStringLiteral("FormulaInterval"))
        .setText(intervalFormula(request.fromDate, request.toDate));
    RaportSimplu.field(QStringLiteral("CampCantitate")).setName(QStringLiteral("Cantitatea"));
    RaportSimplu.field(QStringLiteral("CampValoare")).setName(QStringLiteral("Valoarea"));
    RaportSimplu.formulaField(QStringLiteral("FormulaValuta"))
        .setText(formulaLiteral(request.currency));

    const int k = int(request.levels.size());
    // The same position k + 1 is removed kLevelCount - k times; with k = 2 each call removes level
    // 3.
    for (int i = k; i < kLevelCount; ++i)
        RaportSimplu.removeGroupLevel(k + 1);
    // Flat exports title each level's column as the user chose it.
    for (int i = 0; i < k; ++i)
        RaportSimplu.setLevelExportName(i + 1, request.levels[i]);

    RaportSimplu.setSetting(171, true);
    RaportSimplu.setSetting(346, true);

    ComandaRaport.commandText = SelectSumar;
    RaportSimplu.attachCommand(ComandaRaport);
    RaportSimplu.setLinesWithoutRateCount(linesWithoutRateCount(
        ComandaRaport.activeConnection, {query::SelectLiniiFaraCurs(request, clauses)}));

    for (const NivelGrupare &level : levels) {
        // Only positions up to 9 are bound; the date level uses area Pozitie + 3, and the others
        // use group field Pozitie + 1.
        if (level.Pozitie > 9)
            continue;
        if (level.Alias == QLatin1String("DataG"))
            RaportSimplu.area(level.Pozitie + 3)
                .setGroupConditionField(
                    RaportSimplu.field(QStringLiteral("CampData")).definition());
        else
            RaportSimplu.groupField(level.Pozitie + 1).setName(level.Alias);
    }

    RaportSimplu.bindByName(0);

    // Only the first level aliased DataG gets the period code, and an unknown period throws here,
    // after the command is already attached.
    for (const NivelGrupare &level : levels) {
        if (level.Alias == QLatin1String("DataG")) {
            RaportSimplu.area(level.Pozitie + 3)
                .setGroupCondition(groupConditionCode(groupingPeriod));
            break;
        }
    }
}

} // namespace binding
