// The demo database, checked with SQL on a small file: schema, size, determinism, the calendar,
// the rate gaps, and that every line passes the INNER JOINs of the report statements.

#include "demo/DemoDatabase.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A read-only connection that answers single values.
class Sql
{
public:
    // Opens the file read-only and without SQLITE_OPEN_CREATE, so a wrong path throws here instead
    // of leaving a new empty database behind. The path goes through QFile::encodeName so that
    // names outside ASCII reach SQLite as local 8-bit bytes.
    explicit Sql(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_handle, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    // The handle belongs to this object alone. The deleted copy operations keep two objects from
    // closing the same handle.
    ~Sql() { sqlite3_close(m_handle); }
    Sql(const Sql &) = delete;
    Sql &operator=(const Sql &) = delete;

    // Compiles the statement without running it. A table or column that does not exist makes the
    // prepare fail, so HasEveryColumnTheStatementsName can check names without reading any rows.
    // Finalizing a null statement is a no-op in SQLite, so a failed prepare needs no separate
    // path.
    bool prepares(const std::string &sql) const
    {
        sqlite3_stmt *statement = nullptr;
        const int rc = sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &statement, nullptr);
        sqlite3_finalize(statement);
        return rc == SQLITE_OK;
    }

    // Every row, every column as text ("NULL" for null), columns joined by '|'.
    std::vector<std::string> rows(const std::string &sql) const
    {
        sqlite3_stmt *statement = nullptr;
        // A statement SQLite refuses throws with its message and the SQL text, so a typo in a test
        // shows up as an exception and not as an empty result that a count might happen to match.
        if (sqlite3_prepare_v2(m_handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(m_handle)) + " in: " + sql);
        std::vector<std::string> result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            // The column count is asked again for every row. Each value goes in as the text SQLite
            // converts it to: an integer 7 becomes "7", a real becomes its printed form.
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i)
                    row += '|';
                const auto *text = sqlite3_column_text(statement, i);
                // A NULL column has no text pointer and is written as the word NULL, while an
                // empty text stays empty, so the two stay apart. The day without a rate row in the
                // March rate check therefore comes back as "2026-03-10|NULL|NULL".
                row += text ? reinterpret_cast<const char *>(text) : "NULL";
            }
            result.push_back(row);
        }
        sqlite3_finalize(statement);
        return result;
    }

    // Only the first row counts. With no row the result is "NO ROW", so a failed expectation
    // prints something readable and never compares equal to a real value.
    std::string text(const std::string &sql) const
    {
        const auto r = rows(sql);
        return r.empty() ? std::string("NO ROW") : r.front();
    }
    // std::stoll reads the leading integer of the first column: "1700" gives 1700 and "12.7" gives
    // 12. A "NULL" or "NO ROW" result makes it throw std::invalid_argument, so the tests pass it
    // aggregates such as count(*) that always return one row.
    long long number(const std::string &sql) const { return std::stoll(text(sql)); }

    // A hash of every table's rows, each value with its storage class.
    QByteArray contentHash() const
    {
        // SHA-256 over the whole content, so two files compare equal only when every table holds
        // the same rows in the same storage order.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Tables are taken in name order, so the hash does not depend on the order in which
        // sqlite_master lists them.
        for (const std::string &table :
             rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            // The table's name goes in before its rows, so the same values filed under another
            // table change the hash.
            hash.addData(QByteArray::fromStdString(table));
            sqlite3_stmt *statement = nullptr;
            // SELECT * with no ORDER BY reads rows in storage order, so the hash also catches rows
            // that are equal but were inserted in a different order.
            sqlite3_prepare_v2(m_handle, ("SELECT * FROM [" + table + "]").c_str(), -1, &statement,
                               nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    // The storage class goes in as one digit, '1' to '5' for integer, float, text,
                    // blob and null. An integer 7 and a text '7' therefore hash differently, even
                    // though both turn into the text "7".
                    const char type = char('0' + sqlite3_column_type(statement, i));
                    hash.addData(QByteArrayView(&type, 1));
                    const auto *text = sqlite3_column_text(statement, i);
                    // A NULL value adds no bytes, but its type digit '5' still separates it from
                    // an empty text, whose digit is '3'.
                    hash.addData(QByteArray(text ? reinterpret_cast<const char *>(text) : ""));
                }
            sqlite3_finalize(statement);
        }
        return hash.result();
    }

private:
    // Opened in the constructor and closed in the destructor; never null once construction has
    // succeeded.
    sqlite3 *m_handle = nullptr;
};

// The number of lines the suite asks for in the accounting year and the January after. The year
// before gets 0.85 of this, 1700.
constexpr int kLines = 2000;
// SetUpTestSuite leaves Options.year unset, so the checks on the suite's database that expect this
// year rely on generate's own default. hashOf passes it explicitly.
constexpr int kYear = 2026;

// One generated database shared by the read-only checks.
class DemoDatabase : public ::testing::Test
{
protected:
    // Runs once for all DemoDatabase tests. One file with 2000 lines and seed 7 is generated and
    // opened read-only, so no test can change what the next one reads.
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        s_path = s_dir->filePath(QStringLiteral("demo.db"));
        demo::Options options;
        options.lines = kLines;
        options.seed = 7;
        s_summary = demo::generate(s_path, options);
        // Opened only after generate has returned, so the connection sees the finished file at its
        // final path.
        s_sql = std::make_unique<Sql>(s_path);
    }
    // The connection is reset before the directory, so SQLite closes the file before QTemporaryDir
    // removes it.
    static void TearDownTestSuite()
    {
        s_sql.reset();
        s_dir.reset();
    }
    const Sql &sql() const { return *s_sql; }

    // The inline statics outlive each test object and hold the shared database between
    // SetUpTestSuite and TearDownTestSuite.
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline QString s_path;
    // The counts generate reported, compared in HasTheLinesAsked with what the file actually
    // holds.
    static inline demo::Summary s_summary;
    static inline std::unique_ptr<Sql> s_sql;
};

// Every table and column that the start-up, lookup, rate-check and report statements name.
const std::vector<std::pair<std::string, std::string>> kColumns = {
    {"An", "An"},
    {"Curs Valutar", "Data"},
    {"Curs Valutar", "EUR"},
    {"Curs Valutar", "USD"},
    {"Curs Valutar", "GBP"},
    {"Curs Valutar", "Validat"},
    {"Cap_Iesiri", "Document"},
    {"Cap_Iesiri", "Data Documentului"},
    {"Cap_Iesiri", "Data Platii"},
    {"Cap_Iesiri", "EC"},
    {"Cap_Iesiri", "Client"},
    {"Cap_Iesiri", "Agent"},
    {"Cap_Iesiri", "Depozit"},
    {"Linii_IESIRI", "Document"},
    {"Linii_IESIRI", "Cod Produs"},
    {"Linii_IESIRI", "Cantitatea"},
    {"Linii_IESIRI", "Pret"},
    {"Linii_IESIRI", "Discount"},
    {"Linii_IESIRI", "TVA"},
    {"CapDocIntE", "Document"},
    {"CapDocIntE", "Data Documentului"},
    {"CapDocIntE", "Data Platii"},
    {"CapDocIntE", "Ec"},
    {"CapDocIntE", "Furnizor"},
    {"CapDocIntE", "Agent"},
    {"CapDocIntE", "Depozit"},
    {"CapDocIntE", "Tip Valuta"},
    {"CapDocIntE", "Curs Valutar"},
    {"Linii DocIntE", "Document"},
    {"Linii DocIntE", "Cod Produs"},
    {"Linii DocIntE", "Cantitatea"},
    {"Linii DocIntE", "Pret"},
    {"Linii DocIntE", "Discount"},
    {"Linii DocIntE", "TVA"},
    {"CoduriProdus", "Cod Produs"},
    {"CoduriProdus", "Denumire Produs"},
    {"CoduriProdus", "Subgrupa Produs"},
    {"CoduriProdus", "Tip Produs"},
    {"CoduriProdus", "p"},
    {"CoduriProdus", "Bucati La Bax"},
    {"GrupeProdus", "Grupa Produs"},
    {"GrupeProdus", "Descriere"},
    {"Subgrupeprodus", "Subgrupa Produs"},
    {"Subgrupeprodus", "Grupa Produs"},
    {"Subgrupeprodus", "Descriere"},
    {"TipuriProduse", "Tip Produs"},
    {"TipuriProduse", "Fel"},
    {"CPP", "p"},
    {"CPP", "Denumire"},
    {"Magazine", "Magazin"},
    {"Magazine", "Denumire Magazin"},
    {"Magazine", "Tip Client"},
    {"Magazine", "Categorie Client"},
    {"Magazine", "Inactiv"},
    {"Tip Client", "Tip Client"},
    {"Tip Client", "Descriere"},
    {"Categorie Client", "Categorie Client"},
    {"Categorie Client", "Descriere"},
    {"Agenti", "Agent"},
    {"Agenti", "Denumire Agent"},
    {"Agenti", "Inactiv"},
    {"Depozite", "Depozit"},
    {"Depozite", "Denumire Depozit"},
};

// Each table and column of kColumns must exist under its exact spelling, blanks included.
TEST_F(DemoDatabase, HasEveryColumnTheStatementsName)
{
    // Square brackets quote names that contain blanks, such as Curs Valutar and Data Documentului.
    for (const auto &[table, column] : kColumns)
        EXPECT_TRUE(sql().prepares("SELECT [" + column + "] FROM [" + table + "]"))
            << table << "." << column;
    // The currency list is every column from the third on, except Validat.
    EXPECT_EQ(sql().rows("SELECT group_concat(name, ',') FROM pragma_table_info('Curs Valutar')"),
              std::vector<std::string>{"ID,Data,EUR,USD,GBP,Validat"});
}

TEST_F(DemoDatabase, StoresNumbersAsTheStatementsNeedThem)
{
    // Operands of a division or a product must be REAL, or SQLite divides integers.
    const std::vector<std::pair<std::string, std::string>> real = {
        {"Linii_IESIRI", "Cantitatea"},
        {"Linii_IESIRI", "Pret"},
        {"Linii_IESIRI", "Discount"},
        {"Linii_IESIRI", "TVA"},
        {"Linii DocIntE", "Cantitatea"},
        {"Linii DocIntE", "Pret"},
        {"Linii DocIntE", "Discount"},
        {"Linii DocIntE", "TVA"},
        {"CoduriProdus", "Bucati La Bax"},
        {"CapDocIntE", "Curs Valutar"},
        {"Curs Valutar", "EUR"},
        {"Curs Valutar", "USD"},
        {"Curs Valutar", "GBP"}};
    // Codes and flags that the statements compare as integers.
    const std::vector<std::pair<std::string, std::string>> integer = {{"Agenti", "Agent"},
                                                                      {"Cap_Iesiri", "Agent"},
                                                                      {"CapDocIntE", "Agent"},
                                                                      {"Depozite", "Depozit"},
                                                                      {"Cap_Iesiri", "Depozit"},
                                                                      {"CapDocIntE", "Depozit"},
                                                                      {"Cap_Iesiri", "Document"},
                                                                      {"Linii_IESIRI", "Document"},
                                                                      {"TipuriProduse", "Fel"},
                                                                      {"Magazine", "Inactiv"},
                                                                      {"Agenti", "Inactiv"},
                                                                      {"Curs Valutar", "Validat"},
                                                                      {"An", "An"}};
    // Codes that are matched as text, customer and product codes among them.
    const std::vector<std::pair<std::string, std::string>> text = {
        {"Magazine", "Magazin"},        {"Cap_Iesiri", "Client"},    {"CapDocIntE", "Furnizor"},
        {"CoduriProdus", "Cod Produs"}, {"CoduriProdus", "p"},       {"CPP", "p"},
        {"Linii_IESIRI", "Cod Produs"}, {"CapDocIntE", "Tip Valuta"}};
    // Counts the rows whose storage class differs from the one expected. typeof of a NULL is
    // 'null', so a NULL in any of these columns also fails the check: each listed column must be
    // filled on every row.
    for (const auto &[type, columns] :
         {std::pair{"real", real}, std::pair{"integer", integer}, std::pair{"text", text}})
        for (const auto &[table, column] : columns)
            EXPECT_EQ(sql().number("SELECT count(*) FROM [" + table + "] WHERE typeof([" + column +
                                   "]) <> '" + type + "'"),
                      0)
                << table << "." << column << " should be " << type;
    // Bucati La Bax holds only positive values; a count of zero means no row is zero or below.
    EXPECT_EQ(sql().number("SELECT count(*) FROM CoduriProdus WHERE [Bucati La Bax] <= 0"), 0);
    // The kinds run from 0 to 8. Together with the nine distinct kinds checked in
    // CodesCanBeTypedAndNamesHaveDiacritics, this means each kind from 0 to 8 appears.
    EXPECT_EQ(sql().text("SELECT min(Fel) || ' ' || max(Fel) FROM TipuriProduse"), "0 8");
}

TEST_F(DemoDatabase, HasTheLinesAsked)
{
    // The lines asked in the accounting year and the January after; 0.85 x 2000 = 1700 in the
    // year before.
    EXPECT_EQ(sql().number("SELECT (SELECT count(*) FROM Linii_IESIRI l JOIN Cap_Iesiri c ON "
                           "l.Document = c.Document WHERE c.[Data Documentului] >= '2026-01-01') "
                           "+ (SELECT count(*) FROM [Linii DocIntE] l JOIN CapDocIntE c ON "
                           "l.Document = c.Document WHERE c.[Data Documentului] >= '2026-01-01')"),
              kLines);
    // Every line in the file: 2000 in the accounting year and the January after, plus 1700 in the
    // year before, 3700 in all.
    EXPECT_EQ(sql().number("SELECT (SELECT count(*) FROM Linii_IESIRI) + "
                           "(SELECT count(*) FROM [Linii DocIntE])"),
              kLines + 1700);
    // The summary generate returns agrees with the file, both in total and for the year before
    // alone.
    EXPECT_EQ(s_summary.outgoingLines + s_summary.internalLines, kLines + 1700);
    EXPECT_EQ(s_summary.yearBeforeLines, 1700);
    // The summary's count of outgoing documents matches the headers actually written.
    EXPECT_EQ(sql().number("SELECT count(*) FROM Cap_Iesiri"), s_summary.outgoingDocuments);
    // Every header has lines and every line a header.
    EXPECT_EQ(sql().number("SELECT count(*) FROM Cap_Iesiri c WHERE NOT EXISTS "
                           "(SELECT 1 FROM Linii_IESIRI l WHERE l.Document = c.Document)"),
              0);
    // Only the outgoing headers are checked for lines; internal documents are checked the other
    // way, that no line is left without its header.
    EXPECT_EQ(sql().number("SELECT count(*) FROM [Linii DocIntE] l WHERE NOT EXISTS "
                           "(SELECT 1 FROM CapDocIntE c WHERE l.Document = c.Document)"),
              0);
}

TEST_F(DemoDatabase, HasEveryDocumentCodeMostlyPositive)
{
    // The exact set of document codes, each present at least once, listed in numeric order.
    EXPECT_EQ(sql().text("SELECT group_concat(EC, ',') FROM (SELECT DISTINCT EC FROM Cap_Iesiri "
                         "ORDER BY EC)"),
              "5,6,7,8,9,10,11,12,72,73,74,75,76");
    EXPECT_EQ(sql().text("SELECT group_concat(Ec, ',') FROM (SELECT DISTINCT Ec FROM CapDocIntE "
                         "ORDER BY Ec)"),
              "13,77,78,79");
    // sum of an IN test counts its true rows, and the integer division gives a whole percent: 1740
    // of 2000 headers would give 87, above 85.
    EXPECT_GT(sql().number("SELECT 100 * sum(EC IN (5,7,9,11,72,74,75)) / count(*) "
                           "FROM Cap_Iesiri"),
              85);
    // Internal documents in lei carry a currency no rate column names, and a rate of 1.
    EXPECT_EQ(sql().number("SELECT count(*) FROM CapDocIntE WHERE [Tip Valuta] = 'LEI' AND "
                           "[Curs Valutar] <> 1"),
              0);
    // Four distinct currencies, while the next check allows only EUR, USD and GBP besides LEI. So
    // LEI and all three foreign currencies appear.
    EXPECT_EQ(sql().number("SELECT count(DISTINCT [Tip Valuta]) FROM CapDocIntE"), 4);
    EXPECT_EQ(sql().number("SELECT count(*) FROM CapDocIntE WHERE [Tip Valuta] <> 'LEI' AND "
                           "([Curs Valutar] <= 0 OR [Tip Valuta] NOT IN ('EUR', 'USD', 'GBP'))"),
              0);
}

TEST_F(DemoDatabase, DatesLieInTheYearBeforeTheYearAndTheJanuaryAfter)
{
    // The single row of table An holds the accounting year.
    EXPECT_EQ(sql().number("SELECT An FROM An"), kYear);
    for (const char *table : {"Cap_Iesiri", "CapDocIntE"}) {
        const std::string t = table;
        // ISO dates compare as text in date order. The two comparisons joined by AND give "1" only
        // when every date lies between the start of the year before and the end of the January
        // after.
        EXPECT_EQ(sql().text("SELECT min([Data Documentului]) >= '2025-01-01' AND "
                             "max([Data Documentului]) <= '2027-01-31' FROM " +
                             t),
                  "1");
        // GLOB checks the YYYY-MM-DD shape, which the text comparisons above rely on. A payment
        // date earlier than its document date also counts as a failure.
        EXPECT_EQ(sql().number("SELECT count(*) FROM " + t +
                               " WHERE [Data Documentului] NOT GLOB "
                               "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]' OR [Data Platii] "
                               "< [Data Documentului]"),
                  0);
    }
    // Documents reach both ends of the range: the first and last month of the year before, and the
    // January after.
    for (const char *month : {"2025-01", "2025-12", "2027-01"})
        EXPECT_GT(sql().number(std::string("SELECT count(*) FROM Cap_Iesiri WHERE "
                                           "[Data Documentului] LIKE '") +
                               month + "-%'"),
                  0)
            << month;
    // Every day of both years has its rates.
    EXPECT_EQ(sql().number("SELECT count(*) FROM [Curs Valutar] WHERE Data LIKE '2025-%'"), 365);
}

// The year before sells less, at lower prices: its sales are below the accounting year's.
TEST_F(DemoDatabase, TheYearBeforeHasFiguresOfItsOwn)
{
    // Turnover of the outgoing documents with the codes counted as mostly positive above, rounded
    // to a whole number for std::stoll.
    const auto sales = [&](const std::string &year) {
        return sql().number("SELECT round(sum(l.Cantitatea * l.Pret)) FROM Linii_IESIRI l JOIN "
                            "Cap_Iesiri c ON l.Document = c.Document WHERE c.EC IN "
                            "(5,7,9,11,72,74,75) AND c.[Data Documentului] LIKE '" +
                            year + "-%'");
    };
    const qint64 before = sales("2025"), now = sales("2026");
    EXPECT_GT(before, 0);
    // The year before must have sales of its own, but less than the accounting year.
    EXPECT_LT(before, now);
    // Documents of the year before are numbered after the accounting year's.
    EXPECT_GT(sql().number("SELECT min(Document) FROM Cap_Iesiri WHERE [Data Documentului] < "
                           "'2026-01-01'"),
              sql().number("SELECT max(Document) FROM Cap_Iesiri WHERE [Data Documentului] >= "
                           "'2026-01-01'"));
}

// Both tables must hold both kinds, so filters on Inactiv have something to keep and something to
// drop.
TEST_F(DemoDatabase, HasInactiveClientsAndAgents)
{
    for (const char *table : {"Magazine", "Agenti"}) {
        EXPECT_GT(sql().number(std::string("SELECT count(*) FROM ") + table + " WHERE Inactiv = 1"),
                  0);
        EXPECT_GT(sql().number(std::string("SELECT count(*) FROM ") + table + " WHERE Inactiv = 0"),
                  0);
    }
}

TEST_F(DemoDatabase, LeavesRateGapsOnDaysWithDocuments)
{
    // One row per date; the missing days and the zero rates all fall on days with delivery notes
    // or invoices, so the exchange-rate check finds them.
    EXPECT_EQ(sql().number("SELECT count(*) - count(DISTINCT Data) FROM [Curs Valutar]"), 0);
    // A recursive calendar from 2026-01-01 up to and including 2027-01-31, because the row for
    // 01-31 is made from 01-30 while 01-30 is still below the bound. It keeps the days that have
    // no rate row.
    const std::string missing =
        "WITH RECURSIVE d(x) AS (SELECT '2026-01-01' UNION ALL SELECT date(x, '+1 day') FROM d "
        "WHERE x < '2027-01-31') SELECT x FROM d WHERE x NOT IN (SELECT Data FROM [Curs Valutar])";
    // Exactly three days are missing, one of them in the January after.
    EXPECT_EQ(sql().rows(missing),
              (std::vector<std::string>{"2026-03-10", "2026-08-26", "2027-01-11"}));
    // Each comparison gives 0 or 1, so the three digits mark which rate is zero: 010 means USD
    // alone on 2026-06-26.
    EXPECT_EQ(sql().rows("SELECT Data || ' ' || (EUR = 0) || (USD = 0) || (GBP = 0) FROM "
                         "[Curs Valutar] WHERE EUR = 0 OR USD = 0 OR GBP = 0 ORDER BY Data"),
              (std::vector<std::string>{"2026-06-26 010", "2026-10-05 001", "2026-12-10 100"}));
    // All six gap days, three missing and three with a zero rate, have outgoing documents, so a
    // rate check over those dates finds them.
    EXPECT_EQ(sql().number("SELECT count(DISTINCT [Data Documentului]) FROM Cap_Iesiri WHERE "
                           "[Data Documentului] IN ('2026-03-10', '2026-08-26', '2027-01-11', "
                           "'2026-06-26', '2026-10-05', '2026-12-10')"),
              6);

    // The rate check's own statement finds the missing day of March, and nothing in May.
    auto check = [this](const char *from, const char *to) {
        // The RIGHT JOIN keeps every document date, even one with no rate row. GROUP BY folds the
        // documents of one day into one row, and HAVING keeps the days whose rate row is missing
        // or whose EUR rate is zero.
        return sql().rows(
            std::string(" SELECT CAP_IESIRI.[Data Documentului], [Curs Valutar].Data, "
                        "[Curs Valutar].[EUR] FROM [Curs Valutar] RIGHT JOIN CAP_IESIRI ON "
                        "[Curs Valutar].Data = CAP_IESIRI.[Data Documentului]  WHERE "
                        "CAP_IESIRI.[Data Documentului] BETWEEN '") +
            from + "' AND '" + to +
            "' GROUP BY CAP_IESIRI.[Data Documentului], [Curs Valutar].Data, "
            "[Curs Valutar].[EUR] HAVING ((([Curs Valutar].Data) Is Null) OR "
            "[Curs Valutar].[EUR]=0) Order by CAP_IESIRI.[Data Documentului];");
    };
    // Only the missing day shows in March. Its rate columns come back as NULL from the RIGHT JOIN.
    EXPECT_EQ(check("2026-03-01", "2026-03-31"),
              (std::vector<std::string>{"2026-03-10|NULL|NULL"}));
    // May has every rate, so the check returns nothing.
    EXPECT_TRUE(check("2026-05-01", "2026-05-31").empty());
}

// The FROM clauses of the report statements, with and without the rate table.
const char kJoinIesiri[] =
    " FROM (TipuriProduse INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON "
    "GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN (((Cap_Iesiri INNER "
    "JOIN Depozite ON Cap_Iesiri.Depozit = Depozite.Depozit) INNER JOIN Magazine ON "
    "Cap_Iesiri.Client = Magazine.Magazin) INNER JOIN (Linii_IESIRI INNER JOIN CoduriProdus ON "
    "Linii_IESIRI.[Cod Produs] = CoduriProdus.[Cod Produs]) ON Cap_Iesiri.Document = "
    "Linii_IESIRI.Document) ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) "
    "ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs]) INNER JOIN Agenti ON "
    "Cap_Iesiri.Agent = Agenti.Agent ";
// The same joins with [Curs Valutar] joined on the document date. Because the join is inner, the
// lines of days without a rate row drop out.
const char kJoinIesiriCurs[] =
    " FROM TipuriProduse INNER JOIN (Agenti INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON "
    "GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN ((([Curs Valutar] "
    "INNER JOIN (Cap_Iesiri INNER JOIN Depozite ON Cap_Iesiri.Depozit = Depozite.Depozit) ON "
    "[Curs Valutar].Data = Cap_Iesiri.[Data Documentului]) INNER JOIN Magazine ON "
    "Cap_Iesiri.Client = Magazine.Magazin) INNER JOIN (Linii_IESIRI INNER JOIN CoduriProdus ON "
    "Linii_IESIRI.[Cod Produs] = CoduriProdus.[Cod Produs]) ON Cap_Iesiri.Document = "
    "Linii_IESIRI.Document) ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) "
    "ON Agenti.Agent = Cap_Iesiri.Agent) ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip "
    "Produs] ";
// Internal documents reach Magazine through Furnizor, where outgoing documents go through Client.
const char kJoinDocIntE[] =
    " FROM TipuriProduse INNER JOIN (Agenti INNER JOIN (((CapDocIntE INNER JOIN Depozite ON "
    "CapDocIntE.Depozit = Depozite.Depozit) INNER JOIN Magazine ON CapDocIntE.Furnizor = "
    "Magazine.Magazin) INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON "
    "GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN ([Linii DocIntE] "
    "INNER JOIN CoduriProdus ON [Linii DocIntE].[Cod Produs] = CoduriProdus.[Cod Produs]) ON "
    "Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON CapDocIntE.Document = "
    "[Linii DocIntE].Document) ON Agenti.Agent = CapDocIntE.Agent) ON TipuriProduse.[Tip Produs] "
    "= CoduriProdus.[Tip Produs] ";
// Internal documents joined to the rate table, so again the lines of days without a rate row drop
// out.
const char kJoinDocIntECurs[] =
    " FROM TipuriProduse INNER JOIN (Agenti INNER JOIN ((([Curs Valutar] INNER JOIN (CapDocIntE "
    "INNER JOIN Depozite ON CapDocIntE.Depozit = Depozite.Depozit) ON [Curs Valutar].Data = "
    "CapDocIntE.[Data Documentului]) INNER JOIN Magazine ON CapDocIntE.Furnizor = "
    "Magazine.Magazin) INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON "
    "GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN ([Linii DocIntE] "
    "INNER JOIN CoduriProdus ON [Linii DocIntE].[Cod Produs] = CoduriProdus.[Cod Produs]) ON "
    "Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON CapDocIntE.Document = "
    "[Linii DocIntE].Document) ON Agenti.Agent = CapDocIntE.Agent) ON TipuriProduse.[Tip Produs] "
    "= CoduriProdus.[Tip Produs] ";
// Products alone, joined to their group, subgroup and type.
const char kJoinProduse[] =
    " FROM GrupeProdus INNER JOIN (TipuriProduse INNER JOIN (Subgrupeprodus INNER JOIN "
    "CoduriProdus ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON "
    "TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs]) ON GrupeProdus.[Grupa Produs] = "
    "Subgrupeprodus.[Grupa Produs] ";

TEST_F(DemoDatabase, EveryLinePassesTheReportJoins)
{
    // Keeps only documents whose date has a rate row. Days with a zero rate stay in, because the
    // join only needs the row.
    const std::string rated = " WHERE [Data Documentului] IN (SELECT Data FROM [Curs Valutar])";
    // An inner join drops a line as soon as any lookup misses. Equal counts mean each outgoing
    // line finds its product, customer, agent, depot, subgroup, group and type.
    EXPECT_EQ(sql().number(std::string("SELECT count(*)") + kJoinIesiri),
              sql().number("SELECT count(*) FROM Linii_IESIRI"));
    EXPECT_EQ(sql().number(std::string("SELECT count(*)") + kJoinDocIntE),
              sql().number("SELECT count(*) FROM [Linii DocIntE]"));
    // With the rate table, only the lines of the days without a rate row drop out.
    EXPECT_EQ(sql().number(std::string("SELECT count(*)") + kJoinIesiriCurs),
              sql().number("SELECT count(*) FROM Linii_IESIRI WHERE Document IN (SELECT Document "
                           "FROM Cap_Iesiri" +
                           rated + ")"));
    // On the rate join, the internal lines lost are exactly those of undated documents' days, the
    // same as for outgoing lines.
    EXPECT_EQ(sql().number(std::string("SELECT count(*)") + kJoinDocIntECurs),
              sql().number("SELECT count(*) FROM [Linii DocIntE] WHERE Document IN (SELECT "
                           "Document FROM CapDocIntE" +
                           rated + ")"));
    // Every product has its subgroup, group and type.
    EXPECT_EQ(sql().number(std::string("SELECT count(*)") + kJoinProduse),
              sql().number("SELECT count(*) FROM CoduriProdus"));
    // Every product's p value appears in CPP.
    EXPECT_EQ(sql().number("SELECT count(*) FROM CoduriProdus WHERE p NOT IN (SELECT p FROM CPP)"),
              0);
}

TEST_F(DemoDatabase, ConvertsAFullMonthToEveryCurrency)
{
    // May has every rate: each line of a foreign-currency summary gets a value, none divides by 0.
    for (const std::string currency : {"EUR", "USD", "GBP"}) {
        // May 2026 has no rate gap, so each of its lines finds a non-zero rate.
        const std::string where =
            " WHERE [Cap_Iesiri].[Data Documentului] BETWEEN '2026-05-01' AND '2026-05-31'";
        // count of an expression skips NULLs, and SQLite gives NULL for a division by zero. The
        // converted count equals the plain line count only if each May line has a rate row and a
        // non-zero rate in this currency.
        EXPECT_EQ(sql().number("SELECT count([Linii_IESIRI].[Pret]*(1- [Linii_IESIRI].[Discount]"
                               "/100)*[Linii_IESIRI].[Cantitatea]/[Curs Valutar].[" +
                               currency + "])" + kJoinIesiriCurs + where),
                  sql().number(std::string("SELECT count(*)") + kJoinIesiri + where))
            << currency;
    }
    // The internal documents' rate factor is 1 when the table's rate is the document's.
    EXPECT_EQ(sql().number(std::string("SELECT count(*)") + kJoinDocIntECurs +
                           " WHERE CapDocIntE.[Tip Valuta] <> 'LEI' AND "
                           "[CapDocIntE].[Data Documentului] LIKE '2026-05-%' AND "
                           "abs(CapDocIntE.[Curs Valutar] / CASE CapDocIntE.[Tip Valuta] WHEN "
                           "'EUR' THEN [Curs Valutar].EUR WHEN 'USD' THEN [Curs Valutar].USD "
                           "ELSE [Curs Valutar].GBP END - 1) > 1e-9"),
              0);
}

TEST_F(DemoDatabase, CodesCanBeTypedAndNamesHaveDiacritics)
{
    // The filter fields refuse ' ; % , " and blanks, and read / as a wildcard.
    const std::string bad = " GLOB '*[ '';%,\"/]*'";
    // The code columns must not contain a blank or any of ' ; % , " /. The doubled quote inside
    // the GLOB literal stands for one apostrophe.
    for (const auto &[table, column] :
         std::vector<std::pair<std::string, std::string>>{{"GrupeProdus", "Grupa Produs"},
                                                          {"Subgrupeprodus", "Subgrupa Produs"},
                                                          {"TipuriProduse", "Tip Produs"},
                                                          {"Tip Client", "Tip Client"},
                                                          {"Categorie Client", "Categorie Client"}})
        EXPECT_EQ(sql().number("SELECT count(*) FROM [" + table + "] WHERE [" + column + "]" + bad),
                  0)
            << table;
    // Each name column holds at least one Romanian letter with a diacritic, in lower or upper
    // case.
    for (const auto &[table, column] :
         std::vector<std::pair<std::string, std::string>>{{"CoduriProdus", "Denumire Produs"},
                                                          {"Magazine", "Denumire Magazin"},
                                                          {"Agenti", "Denumire Agent"},
                                                          {"CPP", "Denumire"},
                                                          {"Depozite", "Denumire Depozit"},
                                                          {"GrupeProdus", "Descriere"}})
        EXPECT_GT(sql().number("SELECT count(*) FROM [" + table + "] WHERE [" + column +
                               "] GLOB '*[ăâîșțĂÂÎȘȚ]*'"),
                  0)
            << table;
    // The type lookup without a category shows the kinds 0, 1, 3, 4, 7 and 8: most products.
    EXPECT_GT(sql().number("SELECT 100 * sum(t.Fel IN (0,1,3,4,7,8)) / count(*) FROM CoduriProdus "
                           "p JOIN TipuriProduse t ON t.[Tip Produs] = p.[Tip Produs]"),
              90);
    // Nine distinct kinds, and the range checked earlier is 0 to 8, so none is missing.
    EXPECT_EQ(sql().number("SELECT count(DISTINCT Fel) FROM TipuriProduse"), 9);
}

// Generates a small database of 300 lines and returns its content hash, so two runs can be
// compared without keeping either connection open.
QByteArray hashOf(const QString &path, quint32 seed, int year = kYear)
{
    demo::Options options;
    options.lines = 300;
    options.seed = seed;
    options.year = year;
    demo::generate(path, options);
    // The temporary connection closes as soon as the hash is taken, before the caller opens or
    // replaces the file again.
    return Sql(path).contentHash();
}

TEST(DemoGenerate, IsDeterministicForASeed)
{
    QTemporaryDir dir;
    // The same seed written to another file name must give the same hash, so neither the path nor
    // the time of the run reaches the content.
    const QByteArray first = hashOf(dir.filePath(QStringLiteral("a.db")), 11);
    EXPECT_EQ(hashOf(dir.filePath(QStringLiteral("b.db")), 11), first);
    // Another seed must change the content.
    EXPECT_NE(hashOf(dir.filePath(QStringLiteral("c.db")), 12), first);
}

TEST(DemoGenerate, TakesTheYearAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("y.db"));
    // The year 2031 is asked for; the hash is not needed here.
    hashOf(path, 1, 2031);
    const Sql sql(path);
    EXPECT_EQ(sql.number("SELECT An FROM An"), 2031);
    // The rates run from the first day of the year before to the last of the January after,
    // 2030-01-01 to 2032-01-31.
    EXPECT_EQ(sql.text("SELECT min(Data) || ' ' || max(Data) FROM [Curs Valutar]"),
              "2030-01-01 2032-01-31");
    // No outgoing document falls outside that range.
    EXPECT_EQ(sql.number("SELECT count(*) FROM Cap_Iesiri WHERE [Data Documentului] NOT BETWEEN "
                         "'2030-01-01' AND '2032-01-31'"),
              0);
}

TEST(DemoGenerate, ReplacesAFileAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.db"));
    // A file that is not a database already exists under the target name.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a database");
    old.close();
    hashOf(path, 1);
    // The old file has been replaced: 300 lines in the year asked, plus 0.85 x 300 = 255 in the
    // year before.
    EXPECT_EQ(Sql(path).number("SELECT count(*) FROM Linii_IESIRI") +
                  Sql(path).number("SELECT count(*) FROM [Linii DocIntE]"),
              300 + 255); // 0.85 x 300 in the year before
    // QDir::Hidden lists dot files too, so a temporary file left next to r.db would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("r.db")});
}

TEST(DemoGenerate, RefusesBadArgumentsClearly)
{
    QTemporaryDir dir;
    demo::Options none;
    // Zero lines are refused with std::invalid_argument.
    none.lines = 0;
    EXPECT_THROW(demo::generate(dir.filePath(QStringLiteral("x.db")), none), std::invalid_argument);
    try {
        // With default options, a folder that does not exist gives a std::runtime_error whose text
        // names the path and says, in Romanian, that the folder does not exist.
        demo::generate(dir.filePath(QStringLiteral("no/such/folder/x.db")));
        FAIL() << "no error for a missing folder";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("no/such/folder/x.db"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("dosarul nu exista"), std::string::npos) << e.what();
    }
    // Neither refusal leaves any file behind in the directory.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
