/*
 * Renders the summary and detailed statements for every combination of three document selections,
 * two currencies, temporary exports on or off, five level sets and thirteen filters. That is 780
 * requests and 1560 statements. One test writes them all to a JSON Lines file and runs a Python
 * T-SQL parser over it in a single process. Another opens each statement on a SQLite database
 * loaded with the sales fixture. A third feeds the parser three hand-broken copies of one good
 * statement, so a passing parse run is shown to mean something.
 */
#include "Fixture.h"
#include "SalesFixture.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "query/Clauses.h"
#include "query/Statements.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using query::Request;

namespace {

// id names the combination and prefixes every failure line reported for it; sql is the rendered
// statement text.
struct Statement
{
    QString id;
    QString sql;
};

// name becomes the last segment of a statement id; set changes only the Request fields its filter
// covers, so several filters can be stacked on one request.
struct Filter
{
    const char *name;
    std::function<void(Request &)> set;
};

const std::vector<Filter> &filters()
{
    // Built once on the first call; every later call and every matrix() run reuse the same
    // thirteen entries.
    static const std::vector<Filter> all = [] {
        std::vector<Filter> f = {
            {"none", [](Request &) {}},
            {"category", [](Request &r) { r.categoryIndex = 4; }},
            {"product type", [](Request &r) { r.productType = u"Marfa"_s; }},
            {"producer",
             [](Request &r) {
                 r.producerText = u"Producator"_s;
                 r.codProducatorSel = u"PR1"_s;
             }},
            {"group", [](Request &r) { r.productGroup = u"G1"_s; }},
            {"subgroup", [](Request &r) { r.productSubgroup = u"S1"_s; }},
            {"product", [](Request &r) { r.codProdusSel = u"P1"_s; }},
            {"client type", [](Request &r) { r.clientType = u"O'Brien"_s; }},
            {"client category", [](Request &r) { r.clientCategory = u"K1"_s; }},
            {"client", [](Request &r) { r.codClientSel = u"C1"_s; }},
            {"warehouses",
             [](Request &r) {
                 r.warehouses = {u"3 - Central"_s, u"12 - Nord"_s};
             }},
            {"agent", [](Request &r) { r.codAgentSel = u"7"_s; }},
        };
        // Copying the twelve earlier entries before the push keeps the "all" entry out of its own
        // loop. It also keeps the lambda from referring to f, which is returned by value.
        const std::vector<Filter> singles = f;
        f.push_back({"all", [singles](Request &r) {
                         for (const auto &s : singles)
                             s.set(r);
                     }});
        return f;
    }();
    return all;
}

// Index 0 asks for no level. The last set names all ten levels in reverse, so the builders' own
// ordering is exercised as well.
const std::vector<QStringList> kLevelSets = {
    {},
    {u"Data Documentului"_s},
    {u"Grupa Produs"_s, u"Cod Client"_s},
    {u"Cod Agent"_s, u"Depozit"_s, u"Document Client"_s},
    {u"Grupa Produs"_s, u"Subgrupa Produs"_s, u"Cod Produs"_s, u"Categorie Client"_s,
     u"Tip Client"_s, u"Depozit"_s, u"Cod Client"_s, u"Cod Agent"_s, u"Data Documentului"_s,
     u"Document Client"_s},
};

// Every selection, currency, temporary-export choice, level set and filter, both statements.
std::vector<Statement> matrix()
{
    // Filled with two statements per combination: 3 × 2 × 2 × 5 × 13 = 780 requests, 1560 entries.
    std::vector<Statement> out;
    for (const QString &selection : {u"Avize si Facturi"_s, u"Avize"_s, u"Facturi"_s})
        for (const QString &currency : {u"Lei"_s, u"EUR"_s})
            for (bool temporaryExports : {false, true})
                for (size_t levels = 0; levels < kLevelSets.size(); ++levels)
                    for (const Filter &filter : filters()) {
                        // A fresh Request per combination, so no filter's fields carry over into
                        // the next one.
                        Request r;
                        r.reportKind = u"Sumar"_s;
                        r.fromDate = QDate(2003, 5, 1);
                        r.toDate = QDate(2003, 5, 31);
                        r.currency = currency;
                        r.currencies = {u"Lei"_s, u"EUR"_s, u"USD"_s};
                        r.documentSelection = selection;
                        r.temporaryExports = temporaryExports;
                        r.levels = kLevelSets[levels];
                        filter.set(r);
                        // One set of clauses feeds both statements, so each pair differs only in
                        // the statement builder.
                        const auto clauses = query::buildClauses(r);
                        // For example, Facturi in EUR with temporary exports, the third level set
                        // and the client filter gives Facturi/EUR/lohn/levels2/client.
                        const QString id = u"%1/%2/%3/levels%4/%5"_s.arg(
                            selection, currency, temporaryExports ? u"lohn"_s : u"-"_s,
                            QString::number(levels), QString::fromUtf8(filter.name));
                        out.push_back({u"sumar "_s + id, query::SelectSumar(r, clauses)});
                        out.push_back({u"detaliat "_s + id, query::SelectDetaliat(r, clauses)});
                    }
    return out;
}

// Runs the T-SQL parser once over all statements; returns the lines it printed.
QStringList parseWithSqlglot(const std::vector<Statement> &statements)
{
    // The directory and the file in it are removed when this function returns, after the parser
    // has finished with them.
    QTemporaryDir dir;
    QFile file(dir.filePath(u"statements.jsonl"_s));
    // Any returned line counts as a failure, so a write error fails the calling test rather than
    // letting it pass.
    if (!file.open(QIODevice::WriteOnly))
        return {u"cannot write the statements"_s};
    for (const auto &s : statements) {
        const QJsonObject item{{u"id"_s, s.id}, {u"sql"_s, s.sql}};
        // Compact output has no newline of its own, so each statement occupies exactly one line of
        // the file.
        file.write(QJsonDocument(item).toJson(QJsonDocument::Compact) + '\n');
    }
    file.close();
    QProcess python;
    // The interpreter path is fixed at build time; the script is found through the RV_SOURCE_DIR
    // environment variable.
    python.start(
        QStringLiteral(RV_SYSTEM_PYTHON),
        {qEnvironmentVariable("RV_SOURCE_DIR") + u"/tests/query/parse_tsql.py"_s, file.fileName()});
    // One wait of up to five minutes covers the whole batch.
    python.waitForFinished(300000);
    const QString output = QString::fromUtf8(python.readAllStandardOutput());
    const QString errors = QString::fromUtf8(python.readAllStandardError());
    QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    // The script must end with a DONE line, and the lines before it are per-statement failures. A
    // nonzero exit, empty output or a missing DONE collapse into one failure line carrying stderr.
    if (python.exitCode() != 0 || lines.isEmpty() || lines.last() != u"DONE")
        return {u"parser did not finish: "_s + errors};
    lines.removeLast();
    return lines;
}

// All 1560 statements go to a single parser run; an empty result means every one parsed.
TEST(Matrix, EveryStatementParsesAsTsql)
{
    const auto statements = matrix();
    const QStringList failures = parseWithSqlglot(statements);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

TEST(Matrix, TheParserRefusesABrokenBracketQuoteOrParenthesis)
{
    Request r;
    r.fromDate = QDate(2003, 5, 1);
    r.toDate = QDate(2003, 5, 31);
    r.currency = u"EUR"_s;
    r.currencies = {u"Lei"_s, u"EUR"_s};
    r.documentSelection = u"Avize si Facturi"_s;
    r.clientType = u"TC1"_s;
    // Setting the client type puts = 'TC1' and a [Tip Client] bracket into the statement, giving
    // the breaks below something to cut.
    const QString good = query::SelectSumar(r, query::buildClauses(r));
    QString noBracket = good, noQuote = good, noParenthesis = good;
    noBracket.replace(u"[Denumire Magazin]"_s, u"[Denumire Magazin"_s);
    noBracket.replace(u"[Tip Client]"_s, u"[Tip Client"_s);
    noQuote.replace(u"= 'TC1'"_s, u"= 'TC1"_s);
    noParenthesis.replace(u"'2003-05-31' ) UNION"_s, u"'2003-05-31'  UNION"_s);
    // Each replace must have hit its target, or the broken copy would equal the good one and prove
    // nothing.
    ASSERT_NE(noBracket, good);
    ASSERT_NE(noParenthesis, good);
    ASSERT_NE(noQuote, good);
    const QStringList failures = parseWithSqlglot({{u"good"_s, good},
                                                   {u"bracket"_s, noBracket},
                                                   {u"quote"_s, noQuote},
                                                   {u"parenthesis"_s, noParenthesis}});
    // The good statement must pass and the three broken ones fail in input order, each reported
    // line starting with FAIL and its id.
    ASSERT_EQ(failures.size(), 3) << failures.join(u'\n').toStdString();
    EXPECT_TRUE(failures[0].startsWith(u"FAIL bracket:"_s));
    EXPECT_TRUE(failures[1].startsWith(u"FAIL quote:"_s));
    EXPECT_TRUE(failures[2].startsWith(u"FAIL parenthesis:"_s));
}

TEST(Matrix, EveryStatementRunsOnSqlite)
{
    // The fixture seeds every table the statements join, so a wrong table or column name shows up
    // as a db::Error.
    HostDatabase host(kSalesFixture);
    db::Connection connection;
    connection.setConnectionString(host.connectionString());
    connection.open();
    QStringList failures;
    for (const auto &s : matrix()) {
        try {
            db::Recordset rs;
            rs.open(s.sql, connection);
        } catch (const db::Error &error) {
            // Errors are collected rather than rethrown, so one run reports every failing
            // combination by its id.
            failures << s.id + u": "_s + error.description();
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace
