/*
 * Checks the query clause builders against exact texts. mayRequest is the shared base: a summary
 * for May 2003 with no levels and no filters, so each test sets only the fields it checks.
 * buildNiveleGrupare places each chosen level text on a fixed record for its criterion.
 * buildClauses joins the request's filters in a fixed order into whereFiltre; whereIesiri repeats
 * them, then adds the document codes and the date interval. buildClauses also calls an optional
 * hook once per level position, but only for the detailed report. buildListaDepozite,
 * buildCaseValuta and the four join texts are compared character for character.
 */
#include "query/Clauses.h"
#include "db/Error.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using query::Request;

namespace {

// The baseline request adds no filter condition, so its whereFiltre is empty (see the worked
// example below). Lei stands first in currencies, and buildCaseValuta gives the first currency no
// branch.
Request mayRequest()
{
    Request r;
    r.reportKind = u"Sumar"_s;
    r.fromDate = QDate(2003, 5, 1);
    r.toDate = QDate(2003, 5, 31);
    r.currency = u"Lei"_s;
    r.currencies = {u"Lei"_s, u"EUR"_s, u"USD"_s};
    r.documentSelection = u"Avize si Facturi"_s;
    return r;
}

// This date condition ends every whereIesiri, with the dates in yyyy-MM-dd form. It starts with a
// space and the code lists end with one, which is why the expected texts show "  AND" with two
// spaces.
const QString kInterval =
    u" AND [Cap_Iesiri].[Data Documentului] Between '2003-05-01' AND '2003-05-31' "_s;

// With no levels chosen, every record keeps the unchosen value {false, 99, empty alias}, and 99
// stands for "no position".
TEST(NiveleGrupare, NoLevelChosenLeavesEveryRecordUnchosen)
{
    const auto levels = query::buildNiveleGrupare(mayRequest());
    for (const auto &level : levels)
        EXPECT_EQ(level, (query::NivelGrupare{false, 99, QString()}));
}

// The record index comes from the criterion, not from the list order. Grupa Produs, first in the
// list, lands on record 9 with position 0, Cod Client on record 3 with position 1, and Data
// Documentului on record 1 with position 2. "Necunoscut" matches no criterion, so no record is
// marked and none takes position 3.
TEST(NiveleGrupare, RecordIndexIsTheCriterionAndPozitieTheListOrder)
{
    Request r = mayRequest();
    r.levels = {u"Grupa Produs"_s, u"Cod Client"_s, u"Data Documentului"_s, u"Necunoscut"_s};
    const auto levels = query::buildNiveleGrupare(r);
    EXPECT_EQ(levels[1], (query::NivelGrupare{true, 2, u"DataG"_s}));
    EXPECT_EQ(levels[3], (query::NivelGrupare{true, 1, u"CodClientG"_s}));
    EXPECT_EQ(levels[9], (query::NivelGrupare{true, 0, u"GrupaProdusG"_s}));
    for (int i : {0, 2, 4, 5, 6, 7, 8})
        EXPECT_EQ(levels[i], (query::NivelGrupare{false, 99, QString()})) << i;
}

// texts[i] is the criterion of record i. Adding them from 9 down to 0 gives record i the position
// 9 - i; for example, Document Client, added last, gets position 9 on record 0.
TEST(NiveleGrupare, AllTenInReverseOrder)
{
    const QStringList texts = {u"Document Client"_s,  u"Data Documentului"_s, u"Cod Agent"_s,
                               u"Cod Client"_s,       u"Depozit"_s,           u"Tip Client"_s,
                               u"Categorie Client"_s, u"Cod Produs"_s,        u"Subgrupa Produs"_s,
                               u"Grupa Produs"_s};
    const QStringList aliases = {u"DocumentG"_s,        u"DataG"_s,       u"CodAgentG"_s,
                                 u"CodClientG"_s,       u"CodDepozitG"_s, u"TipClientG"_s,
                                 u"CategorieClientG"_s, u"CodProdusG"_s,  u"SubgrupaProdusG"_s,
                                 u"GrupaProdusG"_s};
    Request r = mayRequest();
    for (int i = 9; i >= 0; --i)
        r.levels << texts[i];
    const auto levels = query::buildNiveleGrupare(r);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(levels[i], (query::NivelGrupare{true, std::uint8_t(9 - i), aliases[i]})) << i;
}

// The hook gets one call per list position, including position 1 for the unknown "Necunoscut",
// which buildNiveleGrupare ignores. It gets no call for a summary, and none for a detailed report
// without levels.
TEST(NiveleGrupare, LevelSubreportHookRunsPerPositionOnlyForTheDetailedReport)
{
    Request r = mayRequest();
    r.levels = {u"Cod Produs"_s, u"Necunoscut"_s, u"Depozit"_s};
    std::vector<int> positions;
    const auto record = [&positions](int position) { positions.push_back(position); };

    query::buildClauses(r, record);
    EXPECT_TRUE(positions.empty());

    r.reportKind = u"Detaliat"_s;
    query::buildClauses(r, record);
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2}));

    positions.clear();
    r.levels.clear();
    query::buildClauses(r, record);
    EXPECT_TRUE(positions.empty());
}

// Sets one filter of the request.
using Setter = void (*)(Request &);

// first is the condition as the only one, or the first of several. andForm is the same condition
// after the product-type condition. An empty andForm skips the second check.
struct ConditionCase
{
    const char *name;
    Setter set;
    QString first;   // alone, or first of all
    QString andForm; // after the product-type condition
};

// Used both as a case of its own and as the condition that stands before each andForm.
const Setter kProductType = [](Request &r) { r.productType = u"Marfa"_s; };

TEST(WhereFiltre, EachConditionInItsFirstAndItsAndForm)
{
    // The producer condition uses codProducatorSel, never producerText, so with no chosen code it
    // compares with ''. Client category gains parentheses only in its AND form. Warehouses keep
    // the code before " - ", the agent is unquoted, and categoryIndex 4 gives Fel=3.
    const std::vector<ConditionCase> cases = {
        {"product type", kProductType, u" TipuriProduse.[Tip Produs]='Marfa'"_s, {}},
        {"producer",
         [](Request &r) {
             r.producerText = u"Producator SRL"_s;
             r.codProducatorSel = u"PR1"_s;
         },
         u" CoduriProdus.[P]= 'PR1'"_s, u" AND CoduriProdus.[P]= 'PR1'"_s},
        {"producer without chosen code", [](Request &r) { r.producerText = u"Prod"_s; },
         u" CoduriProdus.[P]= ''"_s, u" AND CoduriProdus.[P]= ''"_s},
        {"group", [](Request &r) { r.productGroup = u"G1"_s; },
         u" GrupeProdus.[Grupa Produs]= 'G1'"_s, u" AND GrupeProdus.[Grupa Produs]= 'G1'"_s},
        {"subgroup", [](Request &r) { r.productSubgroup = u"S1"_s; },
         u" SubgrupeProdus.[Subgrupa Produs]= 'S1'"_s,
         u" AND SubgrupeProdus.[Subgrupa Produs]= 'S1'"_s},
        {"product", [](Request &r) { r.codProdusSel = u"P1"_s; },
         u" CoduriProdus.[Cod Produs]= 'P1'"_s, u" AND CoduriProdus.[Cod Produs]= 'P1'"_s},
        {"client type", [](Request &r) { r.clientType = u"TC1"_s; },
         u" Magazine.[Tip Client]= 'TC1'"_s, u" AND Magazine.[Tip Client]= 'TC1'"_s},
        {"client category", [](Request &r) { r.clientCategory = u"K1"_s; },
         u" Magazine.[Categorie Client]= 'K1'"_s, u" AND (Magazine.[Categorie Client]= 'K1')"_s},
        {"client", [](Request &r) { r.codClientSel = u"C1"_s; }, u" Magazine.[Magazin]= 'C1'"_s,
         u" AND Magazine.[Magazin]= 'C1'"_s},
        {"warehouses",
         [](Request &r) {
             r.warehouses = {u"3 - Central"_s, u"12 - Magazin"_s};
         },
         u" Depozite.[Depozit] in  (3, 12)"_s, u" AND Depozite.[Depozit] in  (3, 12)"_s},
        {"agent", [](Request &r) { r.codAgentSel = u"7"_s; }, u" Agenti.[Agent]= 7"_s,
         u" AND Agenti.[Agent]= 7"_s},
        {"category Produse Finite",
         [](Request &r) { r.categoryIndex = 4; },
         u" TipuriProduse.Fel=3"_s,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Request alone = mayRequest();
        c.set(alone);
        // Checked alone, whereIesiri repeats the filter, then " AND ", the baseline's document
        // codes and the interval, all inside one pair of parentheses.
        const auto clauses = query::buildClauses(alone);
        EXPECT_EQ(clauses.whereFiltre, u" Where ("_s + c.first + u')');
        EXPECT_EQ(clauses.whereIesiri,
                  u" Where ("_s + c.first +
                      u" AND Cap_Iesiri.EC in (5,6,7,8,9,10,72,73,74,75,76) "_s + kInterval + u')');
        if (c.andForm.isEmpty())
            continue;
        // The product type is set first, and every other condition then follows it in its AND
        // form.
        Request after = mayRequest();
        kProductType(after);
        c.set(after);
        EXPECT_EQ(query::buildClauses(after).whereFiltre,
                  u" Where ( TipuriProduse.[Tip Produs]='Marfa'"_s + c.andForm + u')');
    }
}

TEST(WhereFiltre, CategoryStandsFirstAndProductTypeFollowsInItsAndForm)
{
    // The category condition comes before the product type even when only both are set;
    // categoryIndex 1 gives Fel=0, one less than the index.
    Request r = mayRequest();
    r.categoryIndex = 1;
    r.productType = u"Marfa"_s;
    r.clientCategory = u"K1"_s;
    EXPECT_EQ(query::buildClauses(r).whereFiltre,
              u" Where ( TipuriProduse.Fel=0 AND TipuriProduse.[Tip Produs]='Marfa' AND "
              u"(Magazine.[Categorie Client]= 'K1'))"_s);
}

TEST(WhereFiltre, NoCategoryOnTheBlankItemOrWithoutSelection)
{
    // Index -1 (no selection) and index 0 (the blank item) add no condition. With nothing else
    // set, whereFiltre is the empty string, not an empty " Where ()".
    for (int index : {-1, 0}) {
        Request r = mayRequest();
        r.categoryIndex = index;
        EXPECT_EQ(query::buildClauses(r).whereFiltre, QString()) << index;
    }
}

TEST(WhereFiltre, EveryConditionInOrder)
{
    // The full order is: category, product type, producer, group, subgroup, product, client type,
    // client category, client, warehouses, agent. categoryIndex 9 gives Fel=8.
    Request r = mayRequest();
    r.categoryIndex = 9;
    r.productType = u"T"_s;
    r.producerText = u"x"_s;
    r.codProducatorSel = u"PR"_s;
    r.productGroup = u"G"_s;
    r.productSubgroup = u"S"_s;
    r.codProdusSel = u"P"_s;
    r.clientType = u"TC"_s;
    r.clientCategory = u"K"_s;
    r.codClientSel = u"C"_s;
    r.warehouses = {u"5 - Sud"_s};
    r.codAgentSel = u"12"_s;
    EXPECT_EQ(query::buildClauses(r).whereFiltre,
              u" Where ( TipuriProduse.Fel=8 AND TipuriProduse.[Tip Produs]='T' AND "
              u"CoduriProdus.[P]= 'PR' AND GrupeProdus.[Grupa Produs]= 'G' AND "
              u"SubgrupeProdus.[Subgrupa Produs]= 'S' AND CoduriProdus.[Cod Produs]= 'P' AND "
              u"Magazine.[Tip Client]= 'TC' AND (Magazine.[Categorie Client]= 'K') AND "
              u"Magazine.[Magazin]= 'C' AND Depozite.[Depozit] in  (5) AND Agenti.[Agent]= 12)"_s);
}

TEST(WhereFiltre, QuotesInValuesAreDoubled)
{
    // Each single quote is doubled, so a''b becomes a''''b and O'Brien becomes O''Brien. The group
    // still comes before the client type, whatever order the fields are set in.
    Request r = mayRequest();
    r.clientType = u"O'Brien"_s;
    r.productGroup = u"a''b"_s;
    EXPECT_EQ(query::buildClauses(r).whereFiltre,
              u" Where ( GrupeProdus.[Grupa Produs]= 'a''''b' AND Magazine.[Tip Client]= "
              u"'O''Brien')"_s);
}

// A value with a letter outside ASCII reaches the server as a Unicode literal, in both forms of
// its condition; an ASCII value beside it keeps its plain literal.
TEST(WhereFiltre, ValuesWithRomanianLettersAreUnicodeLiterals)
{
    // Only the value with a letter outside ASCII gains the N prefix; C1 beside it stays a plain
    // literal.
    Request first = mayRequest();
    first.clientCategory = u"Școli"_s;
    first.codClientSel = u"C1"_s;
    EXPECT_EQ(query::buildClauses(first).whereFiltre,
              u" Where ( Magazine.[Categorie Client]= N'Școli' AND Magazine.[Magazin]= 'C1')"_s);

    Request r = mayRequest();
    // The producer's non-ASCII text is not used; only its code PR1 appears, as a plain literal.
    // Quote doubling still applies inside an N literal ("d''import"). The product-type condition
    // has no space after "=" in either form.
    r.productType = u"Mărfuri"_s;
    r.producerText = u"Țară"_s;
    r.codProducatorSel = u"PR1"_s;
    r.productGroup = u"Băuturi d'import"_s;
    r.clientCategory = u"Școli"_s;
    r.codClientSel = u"Ştefan"_s; // the cedilla form, outside ASCII as well
    EXPECT_EQ(query::buildClauses(r).whereFiltre,
              u" Where ( TipuriProduse.[Tip Produs]=N'Mărfuri' AND CoduriProdus.[P]= 'PR1' AND "
              u"GrupeProdus.[Grupa Produs]= N'Băuturi d''import' AND (Magazine.[Categorie "
              u"Client]= N'Școli') AND Magazine.[Magazin]= N'Ştefan')"_s);
}

TEST(WhereFiltre, AgentCodeThatIsNotANumberIsRefused)
{
    // The leading space and the trailing semicolon make a code non-numeric just as letters do. If
    // buildClauses does not throw, ADD_FAILURE reports the code. If it throws, the error carries
    // kErrInvalidArgument and a message ending with the code as given.
    for (const QString &code : {u"7 OR 1=1"_s, u"abc"_s, u"7;"_s, u" 7"_s}) {
        Request r = mayRequest();
        r.codAgentSel = code;
        try {
            query::buildClauses(r);
            ADD_FAILURE() << code.toStdString();
        } catch (const db::Error &error) {
            EXPECT_EQ(error.number(), db::kErrInvalidArgument);
            EXPECT_EQ(error.description(), u"Codul agentului nu este numeric: "_s + code);
        }
    }
}

TEST(ListaDepozite, CodesBeforeTheSeparatorInListOrder)
{
    // No warehouses give an empty string. Each code is the text before the first " - ", so "12 -
    // Magazin - Nord" gives 12. An entry with no separator makes the whole call throw.
    EXPECT_EQ(query::buildListaDepozite({}), QString());
    EXPECT_EQ(query::buildListaDepozite({u"3 - Central"_s}), u" (3)"_s);
    EXPECT_EQ(query::buildListaDepozite({u"3 - Central"_s, u"12 - Magazin - Nord"_s}),
              u" (3, 12)"_s);
    EXPECT_THROW(query::buildListaDepozite({u"3 - Central"_s, u"Fara cod"_s}), db::Error);
}

TEST(WhereIesiri, DocumentSelectionInBothForms)
{
    // Each document selection maps to its list of EC codes; only the combined selection leaves out
    // 11 and 12.
    struct Case
    {
        QString selection;
        QString codes;
    };
    const std::vector<Case> cases = {
        {u"Avize"_s, u"Cap_Iesiri.EC in (5,6,7,8) "_s},
        {u"Facturi"_s, u"Cap_Iesiri.EC in (9,10,11,12,72,73,74,75,76) "_s},
        {u"Avize si Facturi"_s, u"Cap_Iesiri.EC in (5,6,7,8,9,10,72,73,74,75,76) "_s},
    };
    for (const auto &c : cases) {
        Request r = mayRequest();
        r.documentSelection = c.selection;
        // With no filter, the code list follows " Where ( " directly. With a client filter, the
        // filter comes first and " AND " joins it to the codes.
        EXPECT_EQ(query::buildClauses(r).whereIesiri, u" Where ( "_s + c.codes + kInterval + u')');
        r.codClientSel = u"C1"_s;
        EXPECT_EQ(query::buildClauses(r).whereIesiri,
                  u" Where ( Magazine.[Magazin]= 'C1' AND "_s + c.codes + kInterval + u')');
    }
}

TEST(WhereIesiri, WorkedExampleOfMay2003)
{
    // Traced for the baseline: no filter and no warehouse give two empty strings. whereIesiri is
    // the combined selection's codes, a trailing space, then the interval starting with " AND",
    // hence the double space.
    const auto clauses = query::buildClauses(mayRequest());
    EXPECT_EQ(clauses.whereFiltre, QString());
    EXPECT_EQ(clauses.listaDepozite, QString());
    EXPECT_EQ(clauses.whereIesiri,
              u" Where ( Cap_Iesiri.EC in (5,6,7,8,9,10,72,73,74,75,76)  AND "
              u"[Cap_Iesiri].[Data Documentului] Between '2003-05-01' AND '2003-05-31' )"_s);
}

TEST(WhereIesiri, BoundsAreTakenAsSetEvenWhenReversed)
{
    // The bounds are written as given, not swapped, so the interval runs from 2004-01-09 back to
    // 2003-12-01.
    Request r = mayRequest();
    r.fromDate = QDate(2004, 1, 9);
    r.toDate = QDate(2003, 12, 1);
    EXPECT_TRUE(query::buildClauses(r).whereIesiri.endsWith(
        u" AND [Cap_Iesiri].[Data Documentului] Between '2004-01-09' AND '2003-12-01' )"_s));
}

TEST(CaseValuta, OneBranchPerCurrencyAfterLei)
{
    // Only the first currency (Lei) gets no branch, so a list of Lei alone gives " CASE  END". The
    // value is a string literal with its quote doubled; the column is a bracketed name with its ]
    // doubled, so A'B]C gives 'A''B]C' and [A'B]]C].
    EXPECT_EQ(query::buildCaseValuta({u"Lei"_s, u"EUR"_s, u"USD"_s}),
              u" CASE  WHEN CapDocIntE.[Tip Valuta] = 'EUR' THEN [Curs Valutar].[EUR] WHEN "
              u"CapDocIntE.[Tip Valuta] = 'USD' THEN [Curs Valutar].[USD] END"_s);
    EXPECT_EQ(query::buildCaseValuta({u"Lei"_s}), u" CASE  END"_s);
    EXPECT_EQ(query::buildCaseValuta({u"Lei"_s, u"A'B]C"_s}),
              u" CASE  WHEN CapDocIntE.[Tip Valuta] = 'A''B]C' THEN [Curs Valutar].[A'B]]C] END"_s);
}

TEST(Joins, ExactTexts)
{
    // The Curs variants add [Curs Valutar], joined on the document date. joinIesiri joins Agenti
    // last, outside the parentheses, while the others nest it. The DocIntE texts join Magazine on
    // Furnizor rather than on Client.
    EXPECT_EQ(
        query::joinIesiriCurs(),
        u" FROM TipuriProduse INNER JOIN (Agenti INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN ((([Curs Valutar] INNER JOIN (Cap_Iesiri INNER JOIN Depozite ON Cap_Iesiri.Depozit = Depozite.Depozit) ON [Curs Valutar].Data = Cap_Iesiri.[Data Documentului]) INNER JOIN Magazine ON Cap_Iesiri.Client = Magazine.Magazin) INNER JOIN (Linii_IESIRI INNER JOIN CoduriProdus ON Linii_IESIRI.[Cod Produs] = CoduriProdus.[Cod Produs]) ON Cap_Iesiri.Document = Linii_IESIRI.Document) ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON Agenti.Agent = Cap_Iesiri.Agent) ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs] "_s);
    EXPECT_EQ(
        query::joinIesiri(),
        u" FROM (TipuriProduse INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN (((Cap_Iesiri INNER JOIN Depozite ON Cap_Iesiri.Depozit = Depozite.Depozit) INNER JOIN Magazine ON Cap_Iesiri.Client = Magazine.Magazin) INNER JOIN (Linii_IESIRI INNER JOIN CoduriProdus ON Linii_IESIRI.[Cod Produs] = CoduriProdus.[Cod Produs]) ON Cap_Iesiri.Document = Linii_IESIRI.Document) ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs]) INNER JOIN Agenti ON Cap_Iesiri.Agent = Agenti.Agent "_s);
    EXPECT_EQ(
        query::joinDocIntECurs(),
        u" FROM TipuriProduse INNER JOIN (Agenti INNER JOIN ((([Curs Valutar] INNER JOIN (CapDocIntE INNER JOIN Depozite ON CapDocIntE.Depozit = Depozite.Depozit) ON [Curs Valutar].Data = CapDocIntE.[Data Documentului]) INNER JOIN Magazine ON CapDocIntE.Furnizor = Magazine.Magazin) INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN ([Linii DocIntE] INNER JOIN CoduriProdus ON [Linii DocIntE].[Cod Produs] = CoduriProdus.[Cod Produs]) ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON CapDocIntE.Document = [Linii DocIntE].Document) ON Agenti.Agent = CapDocIntE.Agent) ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs] "_s);
    EXPECT_EQ(
        query::joinDocIntE(),
        u" FROM TipuriProduse INNER JOIN (Agenti INNER JOIN (((CapDocIntE INNER JOIN Depozite ON CapDocIntE.Depozit = Depozite.Depozit) INNER JOIN Magazine ON CapDocIntE.Furnizor = Magazine.Magazin) INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN ([Linii DocIntE] INNER JOIN CoduriProdus ON [Linii DocIntE].[Cod Produs] = CoduriProdus.[Cod Produs]) ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON CapDocIntE.Document = [Linii DocIntE].Document) ON Agenti.Agent = CapDocIntE.Agent) ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs] "_s);
}

} // namespace
