#include "Fixture.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/SqliteDialect.h"
#include "query/Clauses.h"
#include "query/Statements.h"


#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One delivery note of 10 pieces of P1 (two a box) at 8 Lei on 2003-05-01, when EUR is 4; on
// 2003-05-02 the rate row has no EUR. Each case adds one line that meets a division.
const char *const kBase = R"sql(
INSERT INTO TipuriProduse VALUES ('Marfa', 3);
INSERT INTO Agenti VALUES (7, 'Ion');
INSERT INTO GrupeProdus VALUES ('G1');
INSERT INTO Subgrupeprodus VALUES ('S1', 'G1');
INSERT INTO [Curs Valutar] VALUES ('2003-05-01', 1, 4, 3), ('2003-05-02', 1, NULL, 2);
INSERT INTO Depozite VALUES (3, 'Central');
INSERT INTO Magazine VALUES ('C1', 'Client Unu', 'TC1', 'K1');
INSERT INTO CoduriProdus VALUES ('P1', 'Produs Unu', 2, 'S1', 'Marfa', 'PR1'),
                                ('P0', 'Fara bax', 0, 'S1', 'Marfa', 'PR1'),
                                ('PN', 'Bax necunoscut', NULL, 'S1', 'Marfa', 'PR1');
INSERT INTO Cap_Iesiri VALUES (1, '2003-05-01', '2003-05-11', 5, 'C1', 7, 3);
INSERT INTO Linii_IESIRI VALUES (1, 'P1', 10, 8, 0, 19);
)sql";

struct Case
{
    const char *name;
    const char *extra;
    const char *currency;
    const char *selection;
    long number; // SQL Server's error number, 0 when the statement runs
    const char *text;
    // Without the error: the summed quantity and value of each half, in statement order.
    std::vector<std::optional<double>> figures;
};

class StatementFaults : public ::testing::TestWithParam<Case>
{};

TEST_P(StatementFaults, StopTheStatementAsSqlServerDoes)
{
    const Case &c = GetParam();
    HostDatabase database(std::string(kBase) + c.extra);
    db::Connection connection;
    connection.setConnectionString(database.connectionString());
    connection.open();
    query::Request request;
    request.fromDate = QDate(2003, 5, 1);
    request.toDate = QDate(2003, 5, 31);
    request.currency = QString::fromUtf8(c.currency);
    request.currencies = {u"Lei"_s, u"EUR"_s, u"USD"_s};
    if (!request.currencies.contains(request.currency))
        request.currencies << request.currency;
    request.documentSelection = QString::fromUtf8(c.selection);
    const QString sql = query::SelectSumar(request, query::buildClauses(request));
    if (c.number != 0) {
        try {
            connection.execute(sql);
            FAIL() << "the statement ran";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.description(), QString::fromUtf8(c.text));
        }
        return;
    }
    db::Recordset rs = connection.execute(sql);
    std::vector<std::optional<double>> figures;
    for (; !rs.eof(); rs.moveNext())
        for (int i = 0; i < 2; ++i)
            figures.push_back(rs.value(i).isNull() ? std::nullopt
                                                   : std::optional(rs.value(i).toDouble()));
    EXPECT_EQ(figures, c.figures);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatementFaults,
    ::testing::Values(
        // 3 pieces of a product with 0 pieces a box.
        Case{"outgoing_half",
             "INSERT INTO Cap_Iesiri VALUES (2, '2003-05-01', '2003-05-11', 5, 'C1', 7, 3);"
             "INSERT INTO Linii_IESIRI VALUES (2, 'P0', 3, 2, 0, 19);",
             "Lei",
             "Avize",
             8134,
             "Divide by zero error encountered.",
             {}},
        // An internal document in EUR whose own rate was stored as 0.
        Case{"internal_half",
             "INSERT INTO CapDocIntE VALUES (101, '2003-05-01', '2003-05-21', 13, 'C1', 7, 3, "
             "'EUR', 0);"
             "INSERT INTO [Linii DocIntE] VALUES (101, 'P1', 4, 11, 0, 19);",
             "EUR",
             "Avize si Facturi",
             8134,
             "Divide by zero error encountered.",
             {}},
        // A currency the rate table has no column for.
        Case{"currency_not_a_rate_column",
             "",
             "GBP",
             "Avize",
             207,
             "Invalid column name 'GBP'.",
             {}},
        // Pieces a box unknown: the quantity of that line is missing, not an error; the value
        // 10*8 + 3*2 = 86 Lei, the quantity 10/2 = 5 boxes.
        Case{"null_divisor",
             "INSERT INTO Cap_Iesiri VALUES (2, '2003-05-01', '2003-05-11', 5, 'C1', 7, 3);"
             "INSERT INTO Linii_IESIRI VALUES (2, 'PN', 3, 2, 0, 19);",
             "Lei",
             "Avize",
             0,
             "",
             {5.0, 86.0}},
        // The internal document's rate is 0, but the day has no EUR rate: the value is NULL
        // before it meets the zero. Outgoing: 5 boxes, 80/4 = 20 EUR; internal: 4/2 = 2 boxes.
        Case{"zero_through_null",
             "INSERT INTO CapDocIntE VALUES (101, '2003-05-02', '2003-05-22', 13, 'C1', 7, 3, "
             "'EUR', 0);"
             "INSERT INTO [Linii DocIntE] VALUES (101, 'P1', 4, 11, 0, 19);",
             "EUR",
             "Avize si Facturi",
             0,
             "",
             {5.0, 20.0, 2.0, std::nullopt}}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
