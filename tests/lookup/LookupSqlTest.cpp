// The lookup statements, each assembled here by hand from its fixed pieces.
#include "lookup/LookupSql.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using lookup::FilterValues;

namespace {

// Joins groups, types, subgroups and product codes with inner joins. Group, subgroup and product
// statements therefore return only rows that have at least one product with a known type. The
// leading and trailing spaces belong to the expected text, because statements are compared
// character by character.
const QString kJoin =
    u" FROM GrupeProdus INNER JOIN (TipuriProduse INNER JOIN (Subgrupeprodus INNER JOIN "
    u"CoduriProdus "
    u"ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON TipuriProduse.[Tip "
    u"Produs] = CoduriProdus.[Tip Produs]) ON GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa "
    u"Produs] "_s;

// Turns Fel 0 to 8 into the category text. Type statements select it as [Categorie Produs]. When a
// category is chosen, they compare this text with categorieText rather than comparing Fel.
const QString kCase = u"CASE WHEN [TipuriProduse].[Fel]=0 THEN 'Materiale Stocate cu NIR' WHEN "
                      u"[TipuriProduse].[Fel]=1 "
                      u"THEN 'Materiale Stocate fara NIR' WHEN [TipuriProduse].[Fel]=2 THEN "
                      u"'Materiale Nestocate' WHEN "
                      u"[TipuriProduse].[Fel]=3 THEN 'Produse Finite' WHEN [TipuriProduse].[Fel]=4 "
                      u"THEN 'Produse Finite "
                      u"in Consignatie' WHEN [TipuriProduse].[Fel]=5 THEN 'Servicii' WHEN "
                      u"[TipuriProduse].[Fel]=6 THEN "
                      u"'Alte Cheltuieli' WHEN [TipuriProduse].[Fel]=7 THEN 'Mijloace Fixe' WHEN "
                      u"[TipuriProduse].[Fel]=8 THEN 'Produse in Lohn' END"_s;

// kTypeFrom and kTypeOn are kept apart because the company prefix soc goes in front of each table
// name, as in "FROM main.[TipuriProduse] inner join main.CoduriProdus".
const QString kTypeFrom = u"[TipuriProduse] inner join "_s;
const QString kTypeOn =
    u"CoduriProdus on CoduriProdus.[Tip Produs]=[TipuriProduse].[Tip Produs] "_s;
// Grouping by the type and its CASE text gives one row per type, however many products it has.
const QString kTypeTail = u" group by [TipuriProduse].[Tip Produs], "_s + kCase +
                          u"  ORDER BY  [TipuriProduse].[Tip Produs] "_s;
// Group and subgroup statements share kJoin; their tails group by code and description so a code
// appears once.
const QString kGroupHead = u" SELECT Grupeprodus.[Grupa Produs], Grupeprodus.Descriere "_s + kJoin;
const QString kGroupTail =
    u"  GROUP BY Grupeprodus.[Grupa Produs], Grupeprodus.Descriere  ORDER BY  GrupeProdus.[Grupa "
    u"Produs] "_s;
const QString kSubHead =
    u" SELECT SubGrupeprodus.[SubGrupa Produs], SubGrupeprodus.Descriere "_s + kJoin;
const QString kSubTail = u" GROUP BY Subgrupeprodus.[Subgrupa Produs], Subgrupeprodus.Descriere "
                         u"ORDER BY Subgrupeprodus.[Subgrupa Produs] ;"_s;
// The head ends with WHERE 1=1 so each product condition can be appended as " AND ...". With
// nothing filled, the statement is just head plus tail.
const QString kProdHead = u" SELECT CoduriProdus.[Cod Produs], CoduriProdus.[Denumire Produs] "_s +
                          kJoin + u" WHERE 1=1 "_s;
const QString kProdTail = u" GROUP BY CoduriProdus.[Cod Produs], CoduriProdus.[Denumire Produs] "
                          u"ORDER BY CoduriProdus.[Cod Produs];"_s;
// Each client case continues this WHERE with a parenthesised condition that includes
// Magazine.Inactiv = 0.
const QString kClientHead = u"SELECT Magazine.Magazin AS [Cod Client], Magazine.[Denumire Magazin] "
                            u"AS [Denumire Client] FROM Magazine WHERE "_s;
const QString kClientTail = u" ORDER BY  Magazine.[Denumire Magazin] "_s;

// One expected statement: the field, a lambda setting the filter values, and the full text
// lookupStatement must return. The list from cases() feeds both the exact-text test and the T-SQL
// parse test.
struct Case
{
    const char *name;
    lookup::Field field;
    std::function<void(FilterValues &)> fill;
    QString expected;
};

std::vector<Case> cases()
{
    using F = lookup::Field;
    // In group, subgroup and product statements, category index i stands for Fel = i - 1: 1 gives
    // 0, 2 gives 1, 4 gives 3, 9 gives 8. Type statements compare categorieText instead.
    return {
        {"producers, empty, no prefix", F::Producator, [](FilterValues &) {},
         u" SELECT p as Cod, Denumire   FROM CPP  ORDER BY p "_s},
        {"producers, open pattern, qualified prefix", F::Producator,
         [](FilterValues &v) {
             v.producator = u"ab"_s;
             // soc is pasted as given in front of the table name, here a database.schema. prefix,
             // so the statement reads FROM Firma01.dbo.CPP.
             v.soc = u"Firma01.dbo."_s;
         },
         u" SELECT p as Cod, Denumire   FROM Firma01.dbo.CPP  WHERE Denumire Like 'ab%' ORDER BY p "_s},
        {"producers, slash inside", F::Producator, [](FilterValues &v) { v.producator = u"a/b"_s; },
         u" SELECT p as Cod, Denumire   FROM CPP  WHERE Denumire Like 'a%b' ORDER BY p "_s},

        {"types, text, no category, no producer", F::TipProdus,
         [](FilterValues &v) { v.tipProdus = u"ab"_s; },
         u" SELECT [TipuriProduse].[Tip Produs], "_s + kCase + u" as [Categorie Produs]   FROM "_s +
             kTypeFrom + kTypeOn +
             u" WHERE [TipuriProduse].[Tip Produs] Like 'ab%' AND TipuriProduse.fel in "
             u"(0,1,3,4,7,8)"_s +
             kTypeTail},
        {"types, text, category, producer, prefix", F::TipProdus,
         [](FilterValues &v) {
             // "/x" opens the start and gives '%x'. With a category chosen, the fel list gives way
             // to the CASE text comparison, and the chosen producer code is appended as
             // CoduriProdus.p='P1'.
             v.tipProdus = u"/x"_s;
             v.categorieIndex = 6;
             v.categorieText = u"Servicii"_s;
             v.producator = u"Prod"_s;
             v.codProducatorSel = u"P1"_s;
             v.soc = u"main."_s;
         },
         u" SELECT [TipuriProduse].[Tip Produs], "_s + kCase +
             u" as [Categorie Produs]   FROM main."_s + kTypeFrom + u"main."_s + kTypeOn +
             u" WHERE [TipuriProduse].[Tip Produs] Like '%x' AND "_s + kCase +
             u" = 'Servicii' and CoduriProdus.p='P1'"_s + kTypeTail},
        {"types, empty, no category", F::TipProdus, [](FilterValues &) {},
         u" SELECT [TipuriProduse].[Tip Produs] , "_s + kCase + u" as [Categorie Produs]  FROM "_s +
             kTypeFrom + kTypeOn + u" WHERE TipuriProduse.fel in (0,1,3,4,7,8)"_s + kTypeTail},
        {"types, empty, category, typed producer never chosen", F::TipProdus,
         [](FilterValues &v) {
             // A producer name with no chosen code still adds CoduriProdus.p='' to the condition.
             v.categorieIndex = 4;
             v.categorieText = u"Produse Finite"_s;
             v.producator = u"typed"_s;
         },
         u" SELECT [TipuriProduse].[Tip Produs] , "_s + kCase + u" as [Categorie Produs]  FROM "_s +
             kTypeFrom + kTypeOn + u" WHERE "_s + kCase +
             u" = 'Produse Finite' and CoduriProdus.p=''"_s + kTypeTail},

        {"groups, worked example", F::GrupaProdus,
         [](FilterValues &v) {
             // "a/b" becomes 'a%b', type T1 is compared exactly, index 4 becomes Fel = 3, and the
             // chosen code P7 is added. Note the lower-case "and" before the producer term, which
             // the exact comparison holds to.
             v.grupaProdus = u"a/b"_s;
             v.tipProdus = u"T1"_s;
             v.categorieIndex = 4;
             v.categorieText = u"Produse Finite"_s;
             v.producator = u"Prod"_s;
             v.codProducatorSel = u"P7"_s;
         },
         kGroupHead +
             u" WHERE GrupeProdus.[Grupa Produs] Like 'a%b' AND TipuriProduse.[Tip Produs]='T1' "
             u"AND "
             u"[TipuriProduse].Fel = 3 and CoduriProdus.p='P7'"_s +
             kGroupTail},
        {"groups, nothing filled", F::GrupaProdus, [](FilterValues &) {},
         kGroupHead + u" WHERE 1=1 "_s + kGroupTail},
        {"groups, category 1 is Fel 0", F::GrupaProdus,
         [](FilterValues &v) {
             // Index 1 still adds a Fel condition (Fel = 0), so the lowest category is not treated
             // as no category.
             v.grupaProdus = u"ab"_s;
             v.categorieIndex = 1;
         },
         kGroupHead +
             u" WHERE GrupeProdus.[Grupa Produs] Like 'ab%' AND [TipuriProduse].Fel = 0"_s +
             kGroupTail},

        {"subgroups, group and own text", F::SubGrupaProdus,
         [](FilterValues &v) {
             // With a group chosen, the subgroup's own text follows the group condition inside
             // parentheses; "s/" gives 's%'.
             v.grupaProdus = u"G1"_s;
             v.subGrupaProdus = u"s/"_s;
         },
         kSubHead +
             u" WHERE GrupeProdus.[Grupa Produs]='G1' AND (Subgrupeprodus.[Subgrupa Produs] Like "
             u"'s%')"_s +
             kSubTail},
        {"subgroups, group with every condition", F::SubGrupaProdus,
         [](FilterValues &v) {
             // Index 9 gives Fel = 8. Type, category and producer follow the group in that order,
             // and no own subgroup text is added.
             v.grupaProdus = u"G1"_s;
             v.tipProdus = u"T"_s;
             v.categorieIndex = 9;
             v.producator = u"Prod"_s;
             v.codProducatorSel = u"P"_s;
         },
         kSubHead +
             u" WHERE GrupeProdus.[Grupa Produs]='G1' AND TipuriProduse.[Tip Produs]='T' AND "
             u"[TipuriProduse].Fel = 8 and CoduriProdus.p='P'"_s +
             kSubTail},
        {"subgroups, no group, own text", F::SubGrupaProdus,
         [](FilterValues &v) { v.subGrupaProdus = u"ab"_s; },
         kSubHead + u" WHERE 1=1  AND Subgrupeprodus.[Subgrupa Produs] Like 'ab'"_s + kSubTail},
        {"subgroups, nothing filled", F::SubGrupaProdus, [](FilterValues &) {},
         kSubHead + u" WHERE 1=1 "_s + kSubTail},

        {"products, nothing filled", F::CodProdus, [](FilterValues &) {}, kProdHead + kProdTail},
        {"products, everything filled, producer ignored", F::CodProdus,
         [](FilterValues &v) {
             // The producer name and chosen code appear nowhere in the product statement. Index 2
             // gives Fel = 1, and the product text "/ab/" becomes '%ab%' on the product name.
             v.grupaProdus = u"G"_s;
             v.subGrupaProdus = u"S"_s;
             v.tipProdus = u"T"_s;
             v.categorieIndex = 2;
             v.codProdus = u"/ab/"_s;
             v.producator = u"Prod"_s;
             v.codProducatorSel = u"P"_s;
         },
         kProdHead +
             u" AND GrupeProdus.[Grupa Produs]='G' AND Subgrupeprodus.[Subgrupa Produs]='S' AND "
             u"TipuriProduse.[Tip Produs]='T' AND [TipuriProduse].Fel = 1 AND "
             u"CoduriProdus.[Denumire Produs] Like '%ab%'"_s +
             kProdTail},

        {"client types, empty", F::TipClient, [](FilterValues &) {},
         u"SELECT [Tip Client].[Tip Client], [Tip Client].Descriere FROM [Tip Client]  ORDER BY  "
         u"[Tip Client].[Tip Client] "_s},
        {"client types, text", F::TipClient, [](FilterValues &v) { v.tipClient = u"r"_s; },
         u"SELECT [Tip Client].[Tip Client], [Tip Client].Descriere FROM [Tip Client] WHERE ([Tip "
         u"Client].[Tip Client] Like 'r%') ORDER BY  [Tip Client].[Tip Client] "_s},
        {"client categories, empty", F::CatClient, [](FilterValues &) {},
         u"SELECT [Categorie Client].[Categorie Client], [Categorie Client].Descriere FROM "
         u"[Categorie Client]  ORDER BY  [Categorie Client].[Categorie Client] "_s},
        {"client categories, text", F::CatClient, [](FilterValues &v) { v.catClient = u"/b"_s; },
         u"SELECT [Categorie Client].[Categorie Client], [Categorie Client].Descriere FROM "
         u"[Categorie Client] WHERE ([Categorie Client].[Categorie Client] Like '%b') ORDER BY  "
         u"[Categorie Client].[Categorie Client] "_s},

        {"clients, second worked example", F::CodClient,
         [](FilterValues &v) {
             // "ion/" becomes 'ion%' on the client name. The type follows the Inactiv test, and
             // the odd spacing is part of the expected text.
             v.codClient = u"ion/"_s;
             v.tipClient = u"EN"_s;
         },
         kClientHead +
             u"(Magazine.[Denumire Magazin] Like 'ion%' AND Magazine.Inactiv = 0   AND "
             u"Magazine.[Tip Client] = 'EN' ) "_s +
             kClientTail},
        {"clients, own text with both conditions", F::CodClient,
         [](FilterValues &v) {
             // Own text without a slash gives 'x' with no wildcard. The type and category
             // conditions follow in that order.
             v.codClient = u"x"_s;
             v.tipClient = u"T"_s;
             v.catClient = u"C"_s;
         },
         kClientHead +
             u"(Magazine.[Denumire Magazin] Like 'x' AND Magazine.Inactiv = 0   AND Magazine.[Tip "
             u"Client] = 'T' AND Magazine.[Categorie Client] = 'C' ) "_s +
             kClientTail},
        {"clients, empty with category", F::CodClient,
         [](FilterValues &v) { v.catClient = u"C1"_s; },
         kClientHead + u" (Magazine.Inactiv = 0  AND Magazine.[Categorie Client] = 'C1')"_s +
             kClientTail},
        {"clients, nothing filled", F::CodClient, [](FilterValues &) {},
         kClientHead + u" (Magazine.Inactiv = 0 )"_s + kClientTail},

        {"agents, empty", F::CodAgent, [](FilterValues &) {},
         u"SELECT Agenti.Agent, Agenti.[Denumire Agent] FROM Agenti WHERE Agenti.Inactiv = 0  "
         u"ORDER "
         u"BY Agenti.[Denumire Agent]"_s},
        {"agents, text", F::CodAgent, [](FilterValues &v) { v.codAgent = u"po/"_s; },
         u"SELECT Agenti.Agent, Agenti.[Denumire Agent] FROM Agenti WHERE (Agenti.[Denumire Agent] "
         u"Like 'po%' AND Agenti.Inactiv = 0)  ORDER BY Agenti.[Denumire Agent]"_s},

        // Values chosen from the database may hold a quote; it is doubled, never left to end the
        // literal.
        {"quotes doubled in values from other fields", F::SubGrupaProdus,
         [](FilterValues &v) {
             // Each quote in a value chosen from another field is doubled: O'K becomes 'O''K', T'
             // becomes 'T''', and P'1 becomes 'P''1'.
             v.grupaProdus = u"O'K"_s;
             v.tipProdus = u"T'"_s;
             v.producator = u"Prod"_s;
             v.codProducatorSel = u"P'1"_s;
         },
         kSubHead +
             u" WHERE GrupeProdus.[Grupa Produs]='O''K' AND TipuriProduse.[Tip Produs]='T''' and "
             u"CoduriProdus.p='P''1'"_s +
             kSubTail},
        {"quotes doubled in own text and category text", F::TipProdus,
         [](FilterValues &v) {
             // The own text a'b becomes 'a''b%', and the category text X'Y is compared as 'X''Y'.
             // Index 3 does not show up, because type statements use the text.
             v.tipProdus = u"a'b"_s;
             v.categorieIndex = 3;
             v.categorieText = u"X'Y"_s;
         },
         u" SELECT [TipuriProduse].[Tip Produs], "_s + kCase + u" as [Categorie Produs]   FROM "_s +
             kTypeFrom + kTypeOn + u" WHERE [TipuriProduse].[Tip Produs] Like 'a''b%' AND "_s +
             kCase + u" = 'X''Y'"_s + kTypeTail},

        // An underscore, a bracket or a percent sign is searched for as itself (escaped, with the
        // escape clause); a backslash alone needs no escape; the slash stays the wildcard.
        {"client types, underscore and bracket", F::TipClient,
         [](FilterValues &v) { v.tipClient = u"R_T["_s; },
         u"SELECT [Tip Client].[Tip Client], [Tip Client].Descriere FROM [Tip Client] WHERE "
         u"([Tip Client].[Tip Client] Like 'R\\_T\\[%' ESCAPE '\\') ORDER BY  [Tip "
         u"Client].[Tip Client] "_s},
        {"agents, backslash alone", F::CodAgent, [](FilterValues &v) { v.codAgent = u"a\\b/"_s; },
         u"SELECT Agenti.Agent, Agenti.[Denumire Agent] FROM Agenti WHERE (Agenti.[Denumire Agent] "
         u"Like 'a\\b%' AND Agenti.Inactiv = 0)  ORDER BY Agenti.[Denumire Agent]"_s},
        {"agents, backslash and percent sign", F::CodAgent,
         [](FilterValues &v) { v.codAgent = u"/a\\%"_s; },
         u"SELECT Agenti.Agent, Agenti.[Denumire Agent] FROM Agenti WHERE (Agenti.[Denumire Agent] "
         u"Like '%a\\\\\\%' ESCAPE '\\' AND Agenti.Inactiv = 0)  ORDER BY Agenti.[Denumire "
         u"Agent]"_s},
        // A text with a letter outside ASCII is a Unicode literal, so the server compares it as
        // typed; an ASCII text beside it keeps its plain literal.
        {"clients, Romanian name and type", F::CodClient,
         [](FilterValues &v) {
             // The client name and the type both hold letters outside ASCII, so each gets an
             // N'...' literal, while the ASCII category stays 'C'.
             v.codClient = u"Ștefan/"_s;
             v.tipClient = u"Ăla"_s;
             v.catClient = u"C"_s;
         },
         kClientHead +
             u"(Magazine.[Denumire Magazin] Like N'Ștefan%' AND Magazine.Inactiv = 0   AND "
             u"Magazine.[Tip Client] = N'Ăla' AND Magazine.[Categorie Client] = 'C' ) "_s +
             kClientTail},
        {"products, Romanian name with a quote and an underscore, Romanian group", F::CodProdus,
         [](FilterValues &v) {
             // Here the leading slash gives '%', the quote is doubled and the underscore is
             // escaped, which adds ESCAPE '\'. The non-ASCII letters make it N'...', and the group
             // Băuturi gets N'...' too. In the C++ text, "\\" is a single backslash in the SQL.
             v.codProdus = u"/O'ță_"_s;
             v.grupaProdus = u"Băuturi"_s;
         },
         kProdHead +
             u" AND GrupeProdus.[Grupa Produs]=N'Băuturi' AND CoduriProdus.[Denumire Produs] "
             u"Like N'%O''ță\\_' ESCAPE '\\'"_s +
             kProdTail},
    };
}

} // namespace

TEST(LookupStatements, EachStatementIsAssembledFromItsPieces)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        FilterValues v;
        c.fill(v);
        // Both sides are turned into std::string so a mismatch prints the two statements in full.
        EXPECT_EQ(lookup::lookupStatement(c.field, v).toStdString(), c.expected.toStdString());
    }
}

// Each slash becomes %. openPattern also appends % when the text has no slash, and exactPattern
// never adds one. So "ab" gives 'ab%' open and 'ab' exact, while "a//b" gives 'a%%b' from both.
TEST(LookupStatements, Patterns)
{
    struct Row
    {
        QString text, open, exact;
    };
    const Row rows[] = {
        {u"ab"_s, u"ab%"_s, u"ab"_s},      {u"a/b"_s, u"a%b"_s, u"a%b"_s},
        {u"/ab"_s, u"%ab"_s, u"%ab"_s},    {u"ab/"_s, u"ab%"_s, u"ab%"_s},
        {u"/ab/"_s, u"%ab%"_s, u"%ab%"_s}, {u"a//b"_s, u"a%%b"_s, u"a%%b"_s},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text.toStdString());
        EXPECT_EQ(lookup::openPattern(r.text), r.open);
        EXPECT_EQ(lookup::exactPattern(r.text), r.exact);
    }
}

TEST(LookupStatements, TitlesAndOwners)
{
    const std::pair<const char16_t *, const char16_t *> rows[] = {
        {u"txtProducator", u"Producatori"},
        {u"txtTipProdus", u"Tipuri Produse"},
        {u"txtGrupaProdus", u"Grupa Produs"},
        {u"txtSubGrupaProdus", u"Subgrupa Produs"},
        {u"txtCodProdus", u"Coduri Produse"},
        {u"txtTipClient", u"Tip Client"},
        {u"txtCatClient", u"Categorie Client"},
        {u"txtCodClient", u"Clienti"},
        {u"txtCodAgent", u"Agenti"},
    };
    // Row i must describe Field value i, because the loop casts the index to Field. Each title
    // must also lead back to its own field through fieldForTitle.
    for (int i = 0; i < lookup::kFieldCount; ++i) {
        const auto field = static_cast<lookup::Field>(i);
        EXPECT_EQ(lookup::fieldName(field), QString::fromUtf16(rows[i].first));
        EXPECT_EQ(lookup::lookupTitle(field), QString::fromUtf16(rows[i].second));
        lookup::Field owner{};
        // ASSERT ends the test if a title does not resolve, since owner would then hold no
        // meaningful field.
        ASSERT_TRUE(lookup::fieldForTitle(QString::fromUtf16(rows[i].second), &owner));
        EXPECT_EQ(owner, field);
    }
    lookup::Field owner{};
    // A title that belongs to no field makes fieldForTitle return false.
    EXPECT_FALSE(lookup::fieldForTitle(u"Alege Produse"_s, &owner));
}

namespace {

// Runs every statement through sqlglot's T-SQL parser in one process; returns the ones it rejects.
QStringList rejectedByTsqlParser(const QStringList &statements)
{
    // Reads a JSON list from standard input and tries to parse each statement as T-SQL. It prints
    // json.dumps of every statement that fails, and json.dumps escapes newlines, so each rejected
    // statement fills exactly one output line.
    const QString script = uR"(
import json, sys, sqlglot
for sql in json.load(sys.stdin):
    try:
        sqlglot.parse_one(sql, read="tsql")
    except Exception:
        print(json.dumps(sql))
)"_s;
    QProcess python;
    // Prefers the fixed interpreter path and otherwise lets PATH find python3.
    const QString interpreter =
        QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
    python.start(interpreter, {u"-c"_s, script});
    EXPECT_TRUE(python.waitForStarted());
    // The whole list is written at once and the write channel is then closed, so json.load sees
    // the end of input and the script can finish.
    python.write(QJsonDocument(QJsonArray::fromStringList(statements)).toJson());
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(60000));
    // A nonzero exit, for example when sqlglot cannot be imported, is reported along with the
    // interpreter's error output.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QStringList rejected;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            rejected << QJsonDocument::fromJson("[" + line + "]").array().at(0).toString();
    return rejected;
}

} // namespace

// The grid's column titles are the names the statement gives its columns.
TEST(LookupStatements, ColumnNamesOfTheStatement)
{
    struct Case
    {
        const char *name;
        QString statement;
        QStringList names;
    };
    // Default filter values, so the subgroup statement is the one with nothing filled.
    const FilterValues none;
    // Column names come from the select list. Brackets are removed, an alias wins with or without
    // AS, and commas inside parentheses or quotes do not split columns. An unnamed expression
    // gives an empty name, "]]" inside brackets stands for one "]", and text with no SELECT gives
    // an empty list. The subgroup name keeps the spelling the statement uses.
    const Case cases[] = {
        {"subgroups, names as written",
         lookup::selectSubgrupeProdus(none),
         {u"SubGrupa Produs"_s, u"Descriere"_s}},
        {"two columns of one name",
         u"SELECT a.Descriere, b.[Descriere] FROM a INNER JOIN b ON a.x = b.x"_s,
         {u"Descriere"_s, u"Descriere"_s}},
        {"aliases, with and without AS",
         u" select distinct top 10 x.[Cod] AS [Cod, Client], y.Nume Denumire FROM t"_s,
         {u"Cod, Client"_s, u"Denumire"_s}},
        {"expressions keep their commas inside",
         u"SELECT str(D.Depozit,len(D.Depozit),0) + ' - ' + D.[Den] AS Depozit, "
         u"count(*), 'a, FROM b' FROM Depozite D"_s,
         {u"Depozit"_s, QString(), QString()}},
        {"a bracket holding a closing bracket", u"SELECT [a]]b] FROM t"_s, {u"a]b"_s}},
        {"no select list", u"Depozite"_s, {}},
    };
    // Both lists are joined with '|' so the whole list is compared in one readable assertion; an
    // empty name shows as nothing between two bars.
    for (const Case &c : cases)
        EXPECT_EQ(lookup::statementColumnNames(c.statement).join(u'|').toStdString(),
                  c.names.join(u'|').toStdString())
            << c.name;
}

// Every case is built twice, once with no prefix and once with Firma01.dbo., and all results go to
// the parser in one run.
TEST(LookupStatements, EveryVariantParsesAsTsql)
{
    QStringList statements;
    for (const Case &c : cases()) {
        for (const QString &soc : {QString(), u"Firma01.dbo."_s}) {
            FilterValues v;
            c.fill(v);
            // soc is set after fill, so it replaces any prefix the case itself set.
            v.soc = soc;
            statements << lookup::lookupStatement(c.field, v);
        }
    }
    // An unterminated literal that the parser must reject. Expecting exactly this statement back
    // shows both that the check can fail and that every generated statement parsed.
    const QString broken = u"SELECT a FROM t WHERE (x = 'a"_s;
    statements << broken;
    EXPECT_EQ(rejectedByTsqlParser(statements), QStringList{broken});
}
