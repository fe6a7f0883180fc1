// Every lookup statement run on a small SQLite database: the rows that come back are known by hand.
#include "LookupFixture.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "lookup/LookupSql.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using lookup::Field;
using lookup::FilterValues;

namespace {

// All tests in the suite share one fixture file and one open connection. The tests only read from
// it, so building it once in SetUpTestSuite is enough.
class LookupRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The database file sits inside a temporary directory, which is removed when s_dir is
        // deleted.
        s_dir = new QTemporaryDir;
        const QString file = s_dir->filePath(u"lookup.db"_s);
        lookupfixture::build(file);
        s_connection = new db::Connection;
        // The connection string names the SQLite3 driver and the fixture file just built. The ODBC
        // test further down swaps only the driver part.
        s_connection->setConnectionString(u"Driver=SQLite3;Database="_s + file);
        s_connection->open();
    }
    static void TearDownTestSuite()
    {
        // The connection is deleted before the directory that holds its file.
        delete s_connection;
        delete s_dir;
    }

    // Column `column` (0-based) of every row the statement returns, in order.
    static QStringList column(const QString &sql, int column = 0)
    {
        db::Recordset rs;
        rs.open(sql, *s_connection);
        QStringList values;
        // Each value is read through visibleValue and turned into text, so integer agent codes
        // compare as "1", "2" and so on.
        for (int i = 0; i < rs.recordCount(); ++i)
            values << rs.visibleValue(i, column).toString();
        return values;
    }

    static QTemporaryDir *s_dir;
    static db::Connection *s_connection;
};

QTemporaryDir *LookupRun::s_dir = nullptr;
db::Connection *LookupRun::s_connection = nullptr;

// One row of a table-driven test. It holds the field whose statement is built and a lambda that
// sets only the filter values the case needs; every other value keeps its FilterValues default. It
// also holds the codes expected in the first column, in the order the statement returns them.
struct RunCase
{
    const char *name;
    Field field;
    std::function<void(FilterValues &)> fill;
    QStringList codes;
};

// For each case, builds fresh FilterValues, fills them, asks lookupStatement for the statement and
// compares what codesOf returns with the expected codes. SCOPED_TRACE tags any failure with the
// case name, and EXPECT keeps going, so every failing case is reported. codesOf is passed in so
// the same cases can run on the suite connection or on another database.
void runCases(const std::vector<RunCase> &cases,
              const std::function<QStringList(const QString &)> &codesOf)
{
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.name);
        FilterValues v;
        c.fill(v);
        EXPECT_EQ(codesOf(lookup::lookupStatement(c.field, v)), c.codes);
    }
}

} // namespace

// Producers come back in code order. "ab" becomes Like 'ab%' and matches Abel SRL and Abc Trade,
// because SQLite's LIKE ignores ASCII case. "/ab" becomes '%ab' and finds only Xab; "/ab/" finds
// all three. The main. prefix names SQLite's main schema, so the same rows come back with it.
TEST_F(LookupRun, ProducersWithAndWithoutPrefix)
{
    const std::vector<RunCase> cases = {
        {"all", Field::Producator, [](FilterValues &) {}, {u"PR1"_s, u"PR2"_s, u"PR3"_s, u"PR4"_s}},
        {"beginning",
         Field::Producator,
         [](FilterValues &v) { v.producator = u"ab"_s; },
         {u"PR1"_s, u"PR2"_s}},
        {"beginning, prefix main.",
         Field::Producator,
         [](FilterValues &v) {
             v.producator = u"ab"_s;
             v.soc = u"main."_s;
         },
         {u"PR1"_s, u"PR2"_s}},
        {"ending", Field::Producator, [](FilterValues &v) { v.producator = u"/ab"_s; }, {u"PR4"_s}},
        {"containing",
         Field::Producator,
         [](FilterValues &v) { v.producator = u"/ab/"_s; },
         {u"PR1"_s, u"PR2"_s, u"PR4"_s}},
    };
    runCases(cases, [](const QString &sql) { return column(sql); });
    FilterValues v;
    v.producator = u"zeta"_s;
    // selectProducatori is called directly to check the column names. p is returned as Cod, so the
    // recordset reports Cod and Denumire, and column 1 holds the name.
    const QString sql = lookup::selectProducatori(v);
    EXPECT_EQ(column(sql, 1), QStringList{u"Zeta"_s});
    db::Recordset rs;
    rs.open(sql, *s_connection);
    EXPECT_EQ(rs.fieldNames(), (QStringList{u"Cod"_s, u"Denumire"_s}));
}

TEST_F(LookupRun, ProductTypes)
{
    // TX4 sorts after T8 because 'X' follows '8'. In "services", category text Servicii is
    // compared with the CASE text, which is Fel 5, so only T5 is left. With producer PR3 chosen,
    // only T7 (P06) and T8 (P07) remain. "t2" matches T2 by name, but Fel 2 is outside the list
    // offered without a category. A producer that is typed but never chosen leaves
    // codProducatorSel empty, and no product has an empty producer code.
    const std::vector<RunCase> cases = {
        // Without a category only Fel 0, 1, 3, 4, 7, 8 are offered; T0 has two products, one row.
        {"no category",
         Field::TipProdus,
         [](FilterValues &) {},
         {u"T0"_s, u"T1"_s, u"T3"_s, u"T7"_s, u"T8"_s, u"TX4"_s}},
        {"no category, prefix main.",
         Field::TipProdus,
         [](FilterValues &v) { v.soc = u"main."_s; },
         {u"T0"_s, u"T1"_s, u"T3"_s, u"T7"_s, u"T8"_s, u"TX4"_s}},
        {"services",
         Field::TipProdus,
         [](FilterValues &v) {
             v.categorieIndex = 6;
             v.categorieText = u"Servicii"_s;
         },
         {u"T5"_s}},
        {"own text, producer, prefix main.",
         Field::TipProdus,
         [](FilterValues &v) {
             v.tipProdus = u"t"_s;
             v.producator = u"Zeta"_s;
             v.codProducatorSel = u"PR3"_s;
             v.soc = u"main."_s;
         },
         {u"T7"_s, u"T8"_s}},
        {"own text excludes category 2",
         Field::TipProdus,
         [](FilterValues &v) { v.tipProdus = u"t2"_s; },
         {}},
        {"typed producer never chosen",
         Field::TipProdus,
         [](FilterValues &v) { v.producator = u"typed"_s; },
         {}},
    };
    runCases(cases, [](const QString &sql) { return column(sql); });
    FilterValues v;
    // Column 1 is the category text made by the CASE expression; T1 has Fel 1, so its text is the
    // one for Fel 1.
    v.tipProdus = u"t1"_s;
    EXPECT_EQ(column(lookup::selectTipuriProduse(v), 1),
              QStringList{u"Materiale Stocate fara NIR"_s});
}

TEST_F(LookupRun, GroupsSubgroupsProducts)
{
    // The category index is one above Fel: index 4 selects Fel 3, only T3, whose product P04 sits
    // in subgroup AB of group AB2. Own text without a slash in the subgroup or product field
    // matches exactly, so "ab" finds subgroup AB but not ABX, while "ab/" opens the end. Products
    // of AB2 come from its subgroups AB and ABX: P04, P05 and P08.
    const std::vector<RunCase> cases = {
        {"groups with products",
         Field::GrupaProdus,
         [](FilterValues &) {},
         {u"AB1"_s, u"AB2"_s, u"O'K"_s, u"XAB"_s}},
        {"groups beginning",
         Field::GrupaProdus,
         [](FilterValues &v) { v.grupaProdus = u"ab"_s; },
         {u"AB1"_s, u"AB2"_s}},
        {"groups ending",
         Field::GrupaProdus,
         [](FilterValues &v) { v.grupaProdus = u"/ab"_s; },
         {u"XAB"_s}},
        {"groups by type",
         Field::GrupaProdus,
         [](FilterValues &v) { v.tipProdus = u"T1"_s; },
         {u"AB1"_s}},
        {"groups by category Fel 3",
         Field::GrupaProdus,
         [](FilterValues &v) { v.categorieIndex = 4; },
         {u"AB2"_s}},
        {"groups by producer",
         Field::GrupaProdus,
         [](FilterValues &v) {
             v.producator = u"Zeta"_s;
             v.codProducatorSel = u"PR3"_s;
         },
         {u"XAB"_s}},
        {"subgroups of a group",
         Field::SubGrupaProdus,
         [](FilterValues &v) { v.grupaProdus = u"AB1"_s; },
         {u"S1"_s, u"S2"_s}},
        {"subgroup exact",
         Field::SubGrupaProdus,
         [](FilterValues &v) {
             v.grupaProdus = u"AB2"_s;
             v.subGrupaProdus = u"ab"_s;
         },
         {u"AB"_s}},
        {"subgroup beginning",
         Field::SubGrupaProdus,
         [](FilterValues &v) {
             v.grupaProdus = u"AB2"_s;
             v.subGrupaProdus = u"ab/"_s;
         },
         {u"AB"_s, u"ABX"_s}},
        {"subgroups without group, containing",
         Field::SubGrupaProdus,
         [](FilterValues &v) { v.subGrupaProdus = u"/b/"_s; },
         {u"AB"_s, u"ABX"_s}},
        {"subgroups of a group holding a quote",
         Field::SubGrupaProdus,
         [](FilterValues &v) { v.grupaProdus = u"O'K"_s; },
         {u"SQ"_s}},
        {"product exact name",
         Field::CodProdus,
         [](FilterValues &v) { v.codProdus = u"ab"_s; },
         {u"P04"_s}},
        {"product names beginning",
         Field::CodProdus,
         [](FilterValues &v) { v.codProdus = u"ab/"_s; },
         {u"P03"_s, u"P04"_s}},
        {"products of a group",
         Field::CodProdus,
         [](FilterValues &v) { v.grupaProdus = u"AB2"_s; },
         {u"P04"_s, u"P05"_s, u"P08"_s}},
        {"products of a subgroup and category Fel 8",
         Field::CodProdus,
         [](FilterValues &v) {
             v.subGrupaProdus = u"S3"_s;
             v.categorieIndex = 9;
         },
         {u"P07"_s}},
    };
    runCases(cases, [](const QString &sql) { return column(sql); });
}

TEST_F(LookupRun, ClientsAndAgents)
{
    // The inactive client M4 and agent 3 never appear. Clients sort by name, not by code: Ion
    // (M3), Ion SRL (M1), Ionescu (M2), Maria Ion (M5), with the space sorting before 'e'. "ion"
    // matches only the name Ion. "ion/" with type EN gives M1 and M2, because M3 is type ED and
    // Maria Ion does not start with Ion. Agents also sort by name: Apopei (4), Pop (1), Popescu
    // (2).
    const std::vector<RunCase> cases = {
        {"client types", Field::TipClient, [](FilterValues &) {}, {u"ED"_s, u"EN"_s, u"X"_s}},
        {"client types beginning",
         Field::TipClient,
         [](FilterValues &v) { v.tipClient = u"e"_s; },
         {u"ED"_s, u"EN"_s}},
        {"client categories", Field::CatClient, [](FilterValues &) {}, {u"C1"_s, u"C2"_s, u"D1"_s}},
        {"client categories beginning",
         Field::CatClient,
         [](FilterValues &v) { v.catClient = u"c"_s; },
         {u"C1"_s, u"C2"_s}},
        {"client exact name",
         Field::CodClient,
         [](FilterValues &v) { v.codClient = u"ion"_s; },
         {u"M3"_s}},
        {"clients beginning, of a type, inactive left out",
         Field::CodClient,
         [](FilterValues &v) {
             v.codClient = u"ion/"_s;
             v.tipClient = u"EN"_s;
         },
         {u"M1"_s, u"M2"_s}},
        {"clients of a type and category",
         Field::CodClient,
         [](FilterValues &v) {
             v.tipClient = u"EN"_s;
             v.catClient = u"C1"_s;
         },
         {u"M1"_s, u"M5"_s}},
        {"clients containing, by name",
         Field::CodClient,
         [](FilterValues &v) { v.codClient = u"/ion/"_s; },
         {u"M3"_s, u"M1"_s, u"M2"_s, u"M5"_s}},
        {"agents, inactive left out",
         Field::CodAgent,
         [](FilterValues &) {},
         {u"4"_s, u"1"_s, u"2"_s}},
        {"agent exact", Field::CodAgent, [](FilterValues &v) { v.codAgent = u"pop"_s; }, {u"1"_s}},
        {"agents beginning",
         Field::CodAgent,
         [](FilterValues &v) { v.codAgent = u"pop/"_s; },
         {u"1"_s, u"2"_s}},
    };
    runCases(cases, [](const QString &sql) { return column(sql); });
}

// What is typed in a list's search is searched for as written, on the embedded engine and through
// the SQLite ODBC driver alike: an underscore, a bracket or a percent sign is no wildcard there
// (only the slash is), and a name with Romanian letters is found.
TEST(LookupSearch, TypedCharactersStandForThemselves)
{
    // This test builds its own file because it needs codes holding _, %, [ and a backslash, plus
    // names with Romanian letters.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"search.db"_s);
    lookupfixture::execAll(
        file, {
                  u"CREATE TABLE [Tip Client] ([Tip Client] TEXT, Descriere TEXT)"_s,
                  u"INSERT INTO [Tip Client] VALUES ('RETAIL',''),('R_T',''),('R_TX',''),"
                  u"('R%A',''),('R[1]',''),('A\\B',''),('ED','')"_s,
                  u"CREATE TABLE Magazine (Magazin TEXT, [Denumire Magazin] TEXT, "
                  u"[Tip Client] TEXT, [Categorie Client] TEXT, Inactiv INTEGER)"_s,
                  u"INSERT INTO Magazine VALUES ('M1','Ștefan Ion','R_T','C',0),"
                  u"('M2','Stefan Pop','R_T','C',0),('M3','Luceafărul SRL','R_T','C',0),"
                  u"('M4','RETAIL SA','RETAIL','C',0)"_s,
              });
    // "R_T" must match only codes beginning with R_T. An unescaped underscore in 'R_T%' would also
    // let RETAIL through, since R, any letter, then T matches it. "R/T/" becomes 'R%T%' and
    // matches RETAIL, R_T and R_TX; RETAIL comes first because 'E' sorts before '_'. "Ștefan/"
    // finds M1 but not M2 Stefan Pop. The last case lists M3, M2, M1 because names sort by code
    // point and Ș comes after every ASCII letter.
    const std::vector<RunCase> cases = {
        {"underscore",
         Field::TipClient,
         [](FilterValues &v) { v.tipClient = u"R_T"_s; },
         {u"R_T"_s, u"R_TX"_s}},
        {"underscore before a slash",
         Field::TipClient,
         [](FilterValues &v) { v.tipClient = u"R_/"_s; },
         {u"R_T"_s, u"R_TX"_s}},
        {"slash stays the wildcard",
         Field::TipClient,
         [](FilterValues &v) { v.tipClient = u"R/T/"_s; },
         {u"RETAIL"_s, u"R_T"_s, u"R_TX"_s}},
        {"bracket", Field::TipClient, [](FilterValues &v) { v.tipClient = u"R["_s; }, {u"R[1]"_s}},
        {"percent sign",
         Field::TipClient,
         [](FilterValues &v) { v.tipClient = u"R%"_s; },
         {u"R%A"_s}},
        {"backslash",
         Field::TipClient,
         [](FilterValues &v) { v.tipClient = u"A\\"_s; },
         {u"A\\B"_s}},
        {"client by a name with a comma-below S",
         Field::CodClient,
         [](FilterValues &v) { v.codClient = u"Ștefan/"_s; },
         {u"M1"_s}},
        {"client by a name containing ă",
         Field::CodClient,
         [](FilterValues &v) { v.codClient = u"/ăr/"_s; },
         {u"M3"_s}},
        {"clients of a type with an underscore",
         Field::CodClient,
         [](FilterValues &v) { v.tipClient = u"R_T"_s; },
         {u"M3"_s, u"M2"_s, u"M1"_s}},
    };
    // The second connection string names the SQLite ODBC driver by its library path. The same
    // statements are therefore checked through ODBC against the same file.
    for (const QString &connection :
         {u"Driver=SQLite3;Database="_s,
          u"Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so;Database="_s}) {
        SCOPED_TRACE(connection.toStdString());
        db::Connection database;
        database.setConnectionString(connection + file);
        database.open();
        // This reads the first column like column() does, but through this loop's connection
        // rather than the suite's.
        runCases(cases, [&database](const QString &sql) {
            db::Recordset rs;
            rs.open(sql, database);
            QStringList values;
            for (int i = 0; i < rs.recordCount(); ++i)
                values << rs.visibleValue(i, 0).toString();
            return values;
        });
    }
}
