/*
 * Pins the exact SQL text that query::SelectSumar and query::SelectDetaliat produce by rebuilding
 * each expected string from fragments. A statement has an outgoing half over Cap_Iesiri and
 * Linii_IESIRI. For the Facturi and Avize si Facturi selections, a UNION ALL internal half over
 * CapDocIntE follows; for Avize there is none. Each requested level adds a label column to both
 * halves, and in the summary also a GROUP BY term. kSumarLevels and kDetaliatLevels share the
 * index order of kTexts, which is the order levels come out whatever the order of the request
 * list. Lei divides by 1, while a foreign currency divides by rate columns and uses the Curs
 * joins.
 */
#include "query/Statements.h"
#include "query/Clauses.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using query::Request;

namespace {

// Level names in index order; entry i here matches entry i of kSumarLevels and kDetaliatLevels.
const QStringList kTexts = {u"Document Client"_s,  u"Data Documentului"_s, u"Cod Agent"_s,
                            u"Cod Client"_s,       u"Depozit"_s,           u"Tip Client"_s,
                            u"Categorie Client"_s, u"Cod Produs"_s,        u"Subgrupa Produs"_s,
                            u"Grupa Produs"_s};

// Every request covers May 2003 and lists Lei, EUR and USD. With that list, kCaseValuta has
// exactly one branch each for EUR and USD and none for Lei.
Request request(const QString &currency, const QString &selection, bool temporaryExports,
                const QStringList &levels)
{
    Request r;
    r.fromDate = QDate(2003, 5, 1);
    r.toDate = QDate(2003, 5, 31);
    r.currency = currency;
    r.currencies = {u"Lei"_s, u"EUR"_s, u"USD"_s};
    r.documentSelection = selection;
    r.temporaryExports = temporaryExports;
    r.levels = levels;
    return r;
}

// Builds the clauses from the same request before rendering, as the matrix test does, so both
// suites exercise the same path.
QString sumar(const Request &r)
{
    return query::SelectSumar(r, query::buildClauses(r));
}
QString detaliat(const Request &r)
{
    return query::SelectDetaliat(r, query::buildClauses(r));
}

// Outgoing codes for Avize si Facturi: 5 to 10 and 72 to 76. Codes 11 and 12 appear only under
// Facturi, whose list is 9 to 12 and 72 to 76.
const QString kWhereAll =
    u" Where ( Cap_Iesiri.EC in (5,6,7,8,9,10,72,73,74,75,76)  AND "
    u"[Cap_Iesiri].[Data Documentului] Between '2003-05-01' AND '2003-05-31' )"_s;
// Avize keeps only codes 5 to 8, and the temporary-export flag leaves this clause unchanged.
const QString kWhereAvize =
    u" Where ( Cap_Iesiri.EC in (5,6,7,8)  AND "
    u"[Cap_Iesiri].[Data Documentului] Between '2003-05-01' AND '2003-05-31' )"_s;
// Picks the day's rate column that matches the internal document's currency. A CASE without ELSE
// yields NULL for any other currency, such as Lei here.
const QString kCaseValuta =
    u" CASE  WHEN CapDocIntE.[Tip Valuta] = 'EUR' THEN [Curs Valutar].[EUR] WHEN "
    u"CapDocIntE.[Tip Valuta] = 'USD' THEN [Curs Valutar].[USD] END"_s;
// Internal codes 13, 77 and 78; code 79 joins them only when temporary exports are on. Unlike the
// outgoing clause, this one has no parentheses and ends with a space.
const QString kInternalWhere = u" WHERE CapDocIntE.EC in (13,77,78) AND [CapDocIntE].[Data "
                               u"Documentului] Between '2003-05-01' AND '2003-05-31' "_s;

// Summary statement fragments.
const QString kSumOut1 =
    u" SELECT  SUM(CASE WHEN [Cap_Iesiri].EC in (5,7,9,11,72,74,75) THEN [Linii_IESIRI].[Cantitatea]/CoduriProdus.[Bucati La Bax] ELSE (-1)*[Linii_IESIRI].[Cantitatea]/CoduriProdus.[Bucati La Bax] END) as Cantitatea, "_s;
// Value is price × (1 − discount/100) × signed quantity, then divided by whatever follows the
// slash. For Lei that is "1)". For EUR it is the day's EUR column, so a 10-piece line at 8 with 25
// discount gives 60 Lei, or 60/4 = 15 EUR on 2003-05-01.
const QString kSumOut2 =
    u" SUM([Linii_IESIRI].[Pret]*(1- [Linii_IESIRI].[Discount]/100)* CASE WHEN [Cap_Iesiri].EC in (5,7,9,11,72,74,75) THEN [Linii_IESIRI].[Cantitatea] ELSE (-1)*[Linii_IESIRI].[Cantitatea] END/"_s;
// Quantity in boxes, counted positive for codes 13, 77 and 79 and negative otherwise.
const QString kSumInt1 =
    u" UNION ALL SELECT  SUM(CASE WHEN CApDocIntE.Ec in (13,77,79) THEN [Linii DocIntE].[Cantitatea]/CoduriProdus.[Bucati La Bax] else [Linii DocIntE].[Cantitatea]/CoduriProdus.[Bucati La Bax]*(-1) END) as Cantitatea, "_s;
// The divisor text is spliced in after this slash and again after kSumInt4's, so both CASE
// branches divide by the same thing.
const QString kSumInt2 =
    u" SUM(CASE WHEN CapDocIntE.Ec in (13,77,79) THEN [Linii DocIntE].[Pret]*(1-[Linii DocIntE].[Discount]/100)*[Linii DocIntE].[Cantitatea]/"_s;
const QString kSumInt4 =
    u" ELSE [Linii DocIntE].[Pret]*(1- [Linii DocIntE].[Discount]/100)*[Linii DocIntE].[Cantitatea]/"_s;

// Internal summary half for Lei, with 1 as both divisors; the caller passes that half's labels and
// its whole GROUP BY text.
QString sumarInternalLei(const QString &labels, const QString &groupBy)
{
    return kSumInt1 + kSumInt2 + u"1"_s + kSumInt4 + u"1"_s + u"*(-1)"_s +
           u" END)  as Valoarea "_s + labels + query::joinDocIntE() + kInternalWhere + groupBy;
}

// outLabel and intLabel are select-list columns for each half. outFirst and intFirst are the GROUP
// BY term when this level opens the list, with a leading space. outNext and intNext are the term
// when the level follows another, with a leading comma. Code and name are joined with two spaces.
struct SumarLevel
{
    QString outLabel, intLabel, outFirst, outNext, intFirst, intNext;
};

// One entry per level in kTexts order. The client level reads Cap_Iesiri.Client in the outgoing
// half and CapDocIntE.Furnizor in the internal one.
const std::vector<SumarLevel> kSumarLevels = {
    {u" ,[Cap_Iesiri].[Document] as DocumentG"_s, u" ,[CapDocIntE].[Document] as DocumentG"_s,
     u" [Cap_Iesiri].[Document] "_s, u", [Cap_Iesiri].[Document]"_s, u" [CapDocIntE].[Document] "_s,
     u", [CapDocIntE].[Document]"_s},
    {u", [Cap_Iesiri].[Data Documentului] as DataF"_s,
     u", [CapDocIntE].[Data Documentului] as DataF"_s, u" [Cap_Iesiri].[Data Documentului] "_s,
     u", [Cap_Iesiri].[Data Documentului] "_s, u" [CapDocIntE].[Data Documentului] "_s,
     u", [CapDocIntE].[Data Documentului] "_s},
    {u", (STR([Cap_Iesiri].[Agent],LEN([Cap_Iesiri].[Agent]),0) + '  ' + Agenti.[Denumire Agent]) As CodAgentG "_s,
     u", (STR([CapDocIntE].[Agent],LEN([CapDocIntE].[Agent]),0) + '  ' + Agenti.[Denumire Agent]) As CodAgentG "_s,
     u" STR([Cap_Iesiri].[Agent],LEN([Cap_Iesiri].[Agent]),0) + '  ' + Agenti.[Denumire Agent]"_s,
     u", STR([Cap_Iesiri].[Agent],LEN([Cap_Iesiri].[Agent]),0) + '  ' + Agenti.[Denumire Agent]"_s,
     u" STR([CapDocIntE].[Agent],LEN([CapDocIntE].[Agent]),0) + '  ' + Agenti.[Denumire Agent]"_s,
     u", STR([CapDocIntE].[Agent],LEN([CapDocIntE].[Agent]),0) + '  ' + Agenti.[Denumire Agent]"_s},
    {u",([Cap_Iesiri].[Client] + '  ' + Magazine.[Denumire Magazin]) as CodClientG "_s,
     u",([CapDocIntE].[Furnizor] + '  ' + Magazine.[Denumire Magazin]) as CodClientG "_s,
     u" [Cap_Iesiri].[Client] + '  ' + Magazine.[Denumire Magazin]"_s,
     u", [Cap_Iesiri].[Client] + '  ' + Magazine.[Denumire Magazin]"_s,
     u" [CapDocIntE].[Furnizor] + '  ' + Magazine.[Denumire Magazin]"_s,
     u", [CapDocIntE].[Furnizor] + '  ' + Magazine.[Denumire Magazin]"_s},
    {u", (STR([Cap_Iesiri].[Depozit],LEN([Cap_Iesiri].[Depozit]),0) + '  ' + Depozite.[Denumire Depozit]) as CodDepozitG "_s,
     u", (STR([CapDocIntE].[Depozit],LEN([CapDocIntE].[Depozit]),0) + '  ' + Depozite.[Denumire Depozit]) as CodDepozitG "_s,
     u" STR([Cap_Iesiri].[Depozit],LEN([Cap_Iesiri].[Depozit]),0) + '  ' + Depozite.[Denumire Depozit]"_s,
     u", STR([Cap_Iesiri].[Depozit],LEN([Cap_Iesiri].[Depozit]),0) + '  ' + Depozite.[Denumire Depozit]"_s,
     u" STR([CapDocIntE].[Depozit],LEN([CapDocIntE].[Depozit]),0) + '  ' + Depozite.[Denumire Depozit]"_s,
     u", STR([CapDocIntE].[Depozit],LEN([CapDocIntE].[Depozit]),0) + '  ' + Depozite.[Denumire Depozit]"_s},
    {u", Magazine.[Tip Client] as TipClientG"_s, u", Magazine.[Tip Client] as TipClientG"_s,
     u" Magazine.[Tip Client]"_s, u", Magazine.[Tip Client]"_s, u" Magazine.[Tip Client]"_s,
     u", Magazine.[Tip Client]"_s},
    {u", Magazine.[Categorie Client] as CategorieClientG"_s,
     u", Magazine.[Categorie Client] as CategorieClientG"_s, u" Magazine.[Categorie Client]"_s,
     u", Magazine.[Categorie Client]"_s, u" Magazine.[Categorie Client]"_s,
     u", Magazine.[Categorie Client]"_s},
    {u", (CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]) as CodProdusG "_s,
     u", (CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]) as CodProdusG "_s,
     u" CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]"_s,
     u", CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]"_s,
     u" CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]"_s,
     u", CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]"_s},
    {u", Subgrupeprodus.[Subgrupa Produs] as SubgrupaProdusG"_s,
     u", Subgrupeprodus.[Subgrupa Produs] as SubgrupaProdusG"_s,
     u" Subgrupeprodus.[Subgrupa Produs]"_s, u", Subgrupeprodus.[Subgrupa Produs]"_s,
     u" Subgrupeprodus.[Subgrupa Produs]"_s, u", Subgrupeprodus.[Subgrupa Produs]"_s},
    {u", GrupeProdus.[Grupa Produs] as GrupaProdusG"_s,
     u", GrupeProdus.[Grupa Produs] as GrupaProdusG"_s, u" GrupeProdus.[Grupa Produs]"_s,
     u", GrupeProdus.[Grupa Produs]"_s, u" GrupeProdus.[Grupa Produs]"_s,
     u", GrupeProdus.[Grupa Produs]"_s},
};

// With Avize and no levels there is no internal half and no GROUP BY, and the Lei divisor is the
// literal 1.
TEST(SelectSumar, DeliveryNotesInLeiWithoutLevels)
{
    EXPECT_EQ(sumar(request(u"Lei"_s, u"Avize"_s, true, {})),
              kSumOut1 + kSumOut2 + u"1)"_s + u" as Valoarea "_s + query::joinIesiri() +
                  kWhereAvize);
}

// Uses Avize si Facturi, so every expectation includes the internal half with its own labels and
// GROUP BY.
TEST(SelectSumar, EachLevelAloneAndAfterAnother)
{
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(kTexts[i].toStdString());
        const SumarLevel &l = kSumarLevels[i];
        EXPECT_EQ(sumar(request(u"Lei"_s, u"Avize si Facturi"_s, false, {kTexts[i]})),
                  kSumOut1 + kSumOut2 + u"1)"_s + u" as Valoarea "_s + l.outLabel +
                      query::joinIesiri() + kWhereAll + u" GROUP BY "_s + l.outFirst +
                      sumarInternalLei(l.intLabel, u" GROUP BY "_s + l.intFirst));

        // Paired with another level: the one with the lower index opens the GROUP BY.
        const int other = i == 0 ? 9 : 0;
        // Index 0 is paired with index 9, and every other index with 0; for example, Cod Client
        // (3) is paired with Document Client (0).
        const SumarLevel &o = kSumarLevels[other];
        // a is whichever level has the lower index, so it supplies the labels first and the
        // opening GROUP BY term, while b follows with its Next form.
        const SumarLevel &a = i < other ? l : o;
        const SumarLevel &b = i < other ? o : l;
        // Switching to Facturi here also pins that selection's outgoing code list.
        EXPECT_EQ(
            sumar(request(u"Lei"_s, u"Facturi"_s, false, {kTexts[i], kTexts[other]})),
            kSumOut1 + kSumOut2 + u"1)"_s + u" as Valoarea "_s + a.outLabel + b.outLabel +
                query::joinIesiri() +
                u" Where ( Cap_Iesiri.EC in (9,10,11,12,72,73,74,75,76)  AND "
                u"[Cap_Iesiri].[Data Documentului] Between '2003-05-01' AND '2003-05-31' )"_s +
                u" GROUP BY "_s + a.outFirst + b.outNext +
                sumarInternalLei(a.intLabel + b.intLabel,
                                 u" GROUP BY "_s + a.intFirst + b.intNext));
    }
}

// The request lists the ten levels from last to first, yet the expected text is assembled in index
// order.
TEST(SelectSumar, AllTenLevelsComeInIndexOrderWhateverTheListOrder)
{
    QStringList reversed;
    for (int i = 9; i >= 0; --i)
        reversed << kTexts[i];
    QString outLabels, intLabels, outGroup, intGroup;
    // Only the first term uses the First form; the other nine use Next, which brings its own
    // comma.
    for (int i = 0; i < 10; ++i) {
        outLabels += kSumarLevels[i].outLabel;
        intLabels += kSumarLevels[i].intLabel;
        outGroup += i == 0 ? kSumarLevels[i].outFirst : kSumarLevels[i].outNext;
        intGroup += i == 0 ? kSumarLevels[i].intFirst : kSumarLevels[i].intNext;
    }
    EXPECT_EQ(sumar(request(u"Lei"_s, u"Avize si Facturi"_s, false, reversed)),
              kSumOut1 + kSumOut2 + u"1)"_s + u" as Valoarea "_s + outLabels + query::joinIesiri() +
                  kWhereAll + u" GROUP BY "_s + outGroup +
                  sumarInternalLei(intLabels, u" GROUP BY "_s + intGroup));
}

// The request names Grupa Produs (9) before Cod Client (3), and the output puts the client first.
// The client filter leads the outgoing WHERE and becomes a parenthesised Where in the internal
// half, ahead of the code test. Temporary exports add code 79 to the internal list.
TEST(SelectSumar, ForeignCurrencyWithFilterTemporaryExportsAndLevelsOutOfOrder)
{
    Request r = request(u"EUR"_s, u"Facturi"_s, true, {u"Grupa Produs"_s, u"Cod Client"_s});
    r.codClientSel = u"C1"_s;
    // Internal divisor in EUR: the day's EUR column, the document's own stored rate, and the day's
    // rate for the document's currency, in that textual order.
    const QString d = u"[Curs Valutar].[EUR]/CapDocIntE.[Curs Valutar]*"_s + kCaseValuta;
    EXPECT_EQ(
        sumar(r),
        kSumOut1 + kSumOut2 + u"[Curs Valutar].[EUR])"_s + u" as Valoarea "_s +
            u",([Cap_Iesiri].[Client] + '  ' + Magazine.[Denumire Magazin]) as CodClientG "_s +
            u", GrupeProdus.[Grupa Produs] as GrupaProdusG"_s + query::joinIesiriCurs() +
            u" Where ( Magazine.[Magazin]= 'C1' AND Cap_Iesiri.EC in "
            u"(9,10,11,12,72,73,74,75,76)  AND [Cap_Iesiri].[Data Documentului] Between "
            u"'2003-05-01' AND '2003-05-31' )"_s +
            u" GROUP BY  [Cap_Iesiri].[Client] + '  ' + Magazine.[Denumire Magazin], "
            u"GrupeProdus.[Grupa Produs]"_s +
            kSumInt1 + kSumInt2 + d + kSumInt4 + d + u"*(-1)"_s + u" END)  as Valoarea "_s +
            u",([CapDocIntE].[Furnizor] + '  ' + Magazine.[Denumire Magazin]) as CodClientG "_s +
            u", GrupeProdus.[Grupa Produs] as GrupaProdusG"_s + query::joinDocIntECurs() +
            u" Where ( Magazine.[Magazin]= 'C1')"_s +
            u" AND CapDocIntE.EC in (13,77,78,79) AND [CapDocIntE].[Data Documentului] Between "
            u"'2003-05-01' AND '2003-05-31' "_s +
            u" GROUP BY  [CapDocIntE].[Furnizor] + '  ' + Magazine.[Denumire Magazin], "
            u"GrupeProdus.[Grupa Produs]"_s);
}

// A closing bracket in a currency name is doubled inside the bracketed identifier, so E]R becomes
// [E]]R] and cannot end the name early.
TEST(SelectSumar, CurrencyNameIsBracketSafe)
{
    Request r = request(u"E]R"_s, u"Avize"_s, false, {});
    EXPECT_TRUE(sumar(r).contains(u"END/[Curs Valutar].[E]]R]) as Valoarea "_s));
}

// Detailed statement fragments.
const QString kDetOut =
    u" SELECT [Cap_Iesiri].[Document] as Document, [Cap_Iesiri].[Data Documentului] as DataF,[Cap_Iesiri].[Data Platii] as DataPlatii, "_s
    u" CASE WHEN [Cap_Iesiri].EC in (5,7,9,11,72,74,75) THEN [Linii_IESIRI].[Cantitatea] ELSE (-1)*[Linii_IESIRI].[Cantitatea] END as Cantitatea, "_s
    u" [Linii_IESIRI].[Pret]*(1-[Linii_IESIRI].Discount/100) as Pret, "_s
    u" [Linii_IESIRI].[Discount] as Discount, "_s
    u" [Linii_IESIRI].[TVA] as TVA "_s;
// Shared tail of every outgoing detailed select, placed after ValoareCurs and before any level
// labels.
const QString kDetOutTail =
    u", [Cap_Iesiri].[Client] as CodClient, CoduriProdus.[Bucati La Bax] as BucBax, CoduriProdus.[Cod Produs] as CodProdus"_s;
// Detailed rows are neither summed nor grouped. Quantity keeps its sign, with codes 13, 77 and 79
// positive, and Pret already has the discount applied.
const QString kDetInt =
    u" UNION ALL SELECT  [CapDocIntE].[Document] as Document ,[CapDocIntE].[Data Documentului] as DataF,[CapDocIntE].[Data Platii] as DataPlatii, "_s
    u" CASE WHEN [CapDocINtE].Ec in (13,77,79) THEN [Linii DocIntE].[Cantitatea] ELSE [Linii DocIntE].[Cantitatea]*(-1) END as Cantitatea, "_s
    u" [Linii DocIntE].[Pret]*(1-[Linii DocIntE].Discount/100) as Pret, "_s
    u" [Linii DocIntE].[Discount] as Discount, [Linii DocIntE].[TVA] as TVA "_s;
const QString kDetIntTail =
    u", [CapDocIntE].[Furnizor] as CodClient, CoduriProdus.[Bucati La Bax] as BucBax, CoduriProdus.[Cod Produs] as CodProdus"_s;

// Only labels are needed here, since the detailed statement has no GROUP BY.
struct DetaliatLevel
{
    QString outLabel, intLabel;
};

// Indexed like kTexts. The Data Documentului entry is empty, since the base select already returns
// DataF. Code and name are joined with a semicolon and a space, not two spaces as in the summary.
const std::vector<DetaliatLevel> kDetaliatLevels = {
    {u" ,[Cap_Iesiri].[Document] as DocumentG"_s, u" ,[CapDocIntE].[Document] as DocumentG"_s},
    {QString(), QString()},
    {u", (STR([Cap_Iesiri].[Agent],LEN([Cap_Iesiri].[Agent]),0) + '; ' + Agenti.[Denumire Agent]) As CodAgentG "_s,
     u", (STR([CapDocIntE].[Agent],LEN([CapDocIntE].[Agent]),0) + '; ' + Agenti.[Denumire Agent]) As CodAgentG "_s},
    {u",([Cap_Iesiri].[Client] + '; ' + Magazine.[Denumire Magazin]) as CodClientG "_s,
     u",([CapDocIntE].[Furnizor] + '; ' + Magazine.[Denumire Magazin]) as CodClientG "_s},
    {u", (STR([Cap_Iesiri].[Depozit],LEN([Cap_Iesiri].[Depozit]),0) + '; ' + Depozite.[Denumire Depozit]) as CodDepozitG "_s,
     u", (STR([CapDocIntE].[Depozit],LEN([CapDocIntE].[Depozit]),0) + '; ' + Depozite.[Denumire Depozit]) as CodDepozitG "_s},
    {u", Magazine.[Tip Client] as TipClientG"_s, u", Magazine.[Tip Client] as TipClientG"_s},
    {u", Magazine.[Categorie Client] as CategorieClientG"_s,
     u", Magazine.[Categorie Client] as CategorieClientG"_s},
    {u", (CoduriProdus.[Cod Produs] + '; ' + CoduriProdus.[Denumire Produs]) as CodProdusG "_s,
     u", (CoduriProdus.[Cod Produs] + '; ' + CoduriProdus.[Denumire Produs]) as CodProdusG "_s},
    {u", Subgrupeprodus.[Subgrupa Produs] as SubgrupaProdusG "_s,
     u", Subgrupeprodus.[Subgrupa Produs] as SubgrupaProdusG"_s},
    {u", GrupeProdus.[Grupa Produs] as GrupaProdusG "_s,
     u", GrupeProdus.[Grupa Produs] as GrupaProdusG"_s},
};

// With Avize and Lei, the outgoing half carries 1 as ValoareCurs and no internal half follows.
TEST(SelectDetaliat, DeliveryNotesInLeiWithoutLevels)
{
    EXPECT_EQ(detaliat(request(u"Lei"_s, u"Avize"_s, true, {})),
              kDetOut + u", 1 as ValoareCurs "_s + kDetOutTail + query::joinIesiri() + kWhereAvize);
}

// Each level adds its label after the fixed tail in both halves, with 1 as ValoareCurs for Lei.
TEST(SelectDetaliat, EachLevelAlone)
{
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(kTexts[i].toStdString());
        EXPECT_EQ(detaliat(request(u"Lei"_s, u"Avize si Facturi"_s, false, {kTexts[i]})),
                  kDetOut + u", 1 as ValoareCurs "_s + kDetOutTail + kDetaliatLevels[i].outLabel +
                      query::joinIesiri() + kWhereAll + kDetInt + u", 1 as ValoareCurs "_s +
                      kDetIntTail + kDetaliatLevels[i].intLabel + query::joinDocIntE() +
                      kInternalWhere);
    }
}

// Ten levels give nine label columns because the date level contributes none. With Facturi and
// temporary exports, code 79 joins the internal list.
TEST(SelectDetaliat, AllTenLevelsGiveNineLabelColumnsInIndexOrder)
{
    QStringList reversed;
    QString outLabels, intLabels;
    for (int i = 9; i >= 0; --i)
        reversed << kTexts[i];
    for (int i = 0; i < 10; ++i) {
        outLabels += kDetaliatLevels[i].outLabel;
        intLabels += kDetaliatLevels[i].intLabel;
    }
    EXPECT_EQ(detaliat(request(u"Lei"_s, u"Facturi"_s, true, reversed)),
              kDetOut + u", 1 as ValoareCurs "_s + kDetOutTail + outLabels + query::joinIesiri() +
                  u" Where ( Cap_Iesiri.EC in (9,10,11,12,72,73,74,75,76)  AND "
                  u"[Cap_Iesiri].[Data Documentului] Between '2003-05-01' AND '2003-05-31' )"_s +
                  kDetInt + u", 1 as ValoareCurs "_s + kDetIntTail + intLabels +
                  query::joinDocIntE() +
                  u" WHERE CapDocIntE.EC in (13,77,78,79) AND [CapDocIntE].[Data Documentului] "
                  u"Between '2003-05-01' AND '2003-05-31' "_s);
}

// In USD the outgoing ValoareCurs is the day's USD column. The internal one scales it by the
// document's stored rate over the day's rate for the document's currency. The agent filter is
// written unquoted and repeated in the internal Where.
TEST(SelectDetaliat, ForeignCurrencyWithFilter)
{
    Request r = request(u"USD"_s, u"Avize si Facturi"_s, false, {u"Cod Agent"_s});
    r.codAgentSel = u"7"_s;
    EXPECT_EQ(
        detaliat(r),
        kDetOut + u", [Curs Valutar].[USD] as ValoareCurs"_s + kDetOutTail +
            kDetaliatLevels[2].outLabel + query::joinIesiriCurs() +
            u" Where ( Agenti.[Agent]= 7 AND Cap_Iesiri.EC in (5,6,7,8,9,10,72,73,74,75,76)  AND "
            u"[Cap_Iesiri].[Data Documentului] Between '2003-05-01' AND '2003-05-31' )"_s +
            kDetInt + u", [Curs Valutar].[USD]*(CapDocIntE.[Curs Valutar]/"_s + kCaseValuta +
            u")  as ValoareCurs"_s + kDetIntTail + kDetaliatLevels[2].intLabel +
            query::joinDocIntECurs() + u" Where ( Agenti.[Agent]= 7)"_s +
            u" AND CapDocIntE.EC in (13,77,78) AND [CapDocIntE].[Data Documentului] Between "
            u"'2003-05-01' AND '2003-05-31' "_s);
}

} // namespace
