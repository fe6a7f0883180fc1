/*
 * Assembles the SQL text of the sales report from a Request and its prebuilt Clauses. The summary
 * and detailed statements each have an outgoing half over Cap_Iesiri and Linii_IESIRI. Unless
 * documentSelection is "Avize", an internal half over CapDocIntE and Linii DocIntE follows by
 * UNION ALL. The tables below supply each half's label columns and GROUP BY items by level index.
 * Each fragment carries its own leading space or comma, since concatenation adds no separators.
 */
#include "query/Statements.h"

using namespace Qt::StringLiterals;

namespace query {

namespace {

// One GROUP BY item in two spellings: first opens the list right after " GROUP BY ", and next
// follows an earlier item with its own comma.
struct GroupByItem
{
    const char16_t *first;
    const char16_t *next;
};

// GROUP BY items of the outgoing half, by level index.
const std::array<GroupByItem, kLevelCount> kGroupByIesiri = {{
    {u" [Cap_Iesiri].[Document] ", u", [Cap_Iesiri].[Document]"},
    {u" [Cap_Iesiri].[Data Documentului] ", u", [Cap_Iesiri].[Data Documentului] "},
    {u" STR([Cap_Iesiri].[Agent],LEN([Cap_Iesiri].[Agent]),0) + '  ' + Agenti.[Denumire Agent]",
     u", STR([Cap_Iesiri].[Agent],LEN([Cap_Iesiri].[Agent]),0) + '  ' + Agenti.[Denumire Agent]"},
    {u" [Cap_Iesiri].[Client] + '  ' + Magazine.[Denumire Magazin]",
     u", [Cap_Iesiri].[Client] + '  ' + Magazine.[Denumire Magazin]"},
    {u" STR([Cap_Iesiri].[Depozit],LEN([Cap_Iesiri].[Depozit]),0) + '  ' + Depozite.[Denumire "
     u"Depozit]",
     u", STR([Cap_Iesiri].[Depozit],LEN([Cap_Iesiri].[Depozit]),0) + '  ' + Depozite.[Denumire "
     u"Depozit]"},
    {u" Magazine.[Tip Client]", u", Magazine.[Tip Client]"},
    {u" Magazine.[Categorie Client]", u", Magazine.[Categorie Client]"},
    {u" CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]",
     u", CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]"},
    {u" Subgrupeprodus.[Subgrupa Produs]", u", Subgrupeprodus.[Subgrupa Produs]"},
    {u" GrupeProdus.[Grupa Produs]", u", GrupeProdus.[Grupa Produs]"},
}};

// GROUP BY items of the internal half; levels 5 to 9 name the same columns as the outgoing half.
const std::array<GroupByItem, kLevelCount> kGroupByDocIntE = {{
    {u" [CapDocIntE].[Document] ", u", [CapDocIntE].[Document]"},
    {u" [CapDocIntE].[Data Documentului] ", u", [CapDocIntE].[Data Documentului] "},
    {u" STR([CapDocIntE].[Agent],LEN([CapDocIntE].[Agent]),0) + '  ' + Agenti.[Denumire Agent]",
     u", STR([CapDocIntE].[Agent],LEN([CapDocIntE].[Agent]),0) + '  ' + Agenti.[Denumire Agent]"},
    {u" [CapDocIntE].[Furnizor] + '  ' + Magazine.[Denumire Magazin]",
     u", [CapDocIntE].[Furnizor] + '  ' + Magazine.[Denumire Magazin]"},
    {u" STR([CapDocIntE].[Depozit],LEN([CapDocIntE].[Depozit]),0) + '  ' + Depozite.[Denumire "
     u"Depozit]",
     u", STR([CapDocIntE].[Depozit],LEN([CapDocIntE].[Depozit]),0) + '  ' + Depozite.[Denumire "
     u"Depozit]"},
    kGroupByIesiri[5],
    kGroupByIesiri[6],
    kGroupByIesiri[7],
    kGroupByIesiri[8],
    kGroupByIesiri[9],
}};

// Label columns of the summary statement, outgoing half then internal half, by level index.
const std::array<const char16_t *, kLevelCount> kSumarLabelsIesiri = {
    u" ,[Cap_Iesiri].[Document] as DocumentG",
    u", [Cap_Iesiri].[Data Documentului] as DataF",
    u", (STR([Cap_Iesiri].[Agent],LEN([Cap_Iesiri].[Agent]),0) + '  ' + Agenti.[Denumire Agent]) "
    u"As CodAgentG ",
    u",([Cap_Iesiri].[Client] + '  ' + Magazine.[Denumire Magazin]) as CodClientG ",
    u", (STR([Cap_Iesiri].[Depozit],LEN([Cap_Iesiri].[Depozit]),0) + '  ' + Depozite.[Denumire "
    u"Depozit]) as CodDepozitG ",
    u", Magazine.[Tip Client] as TipClientG",
    u", Magazine.[Categorie Client] as CategorieClientG",
    u", (CoduriProdus.[Cod Produs] + '  ' + CoduriProdus.[Denumire Produs]) as CodProdusG ",
    u", Subgrupeprodus.[Subgrupa Produs] as SubgrupaProdusG",
    u", GrupeProdus.[Grupa Produs] as GrupaProdusG",
};

// Entries 5 to 9 are shared with the outgoing array, and both arrays are filtered by the same
// chosen levels, so the two halves of the UNION ALL get the same columns in the same order.
const std::array<const char16_t *, kLevelCount> kSumarLabelsDocIntE = {
    u" ,[CapDocIntE].[Document] as DocumentG",
    u", [CapDocIntE].[Data Documentului] as DataF",
    u", (STR([CapDocIntE].[Agent],LEN([CapDocIntE].[Agent]),0) + '  ' + Agenti.[Denumire Agent]) "
    u"As CodAgentG ",
    u",([CapDocIntE].[Furnizor] + '  ' + Magazine.[Denumire Magazin]) as CodClientG ",
    u", (STR([CapDocIntE].[Depozit],LEN([CapDocIntE].[Depozit]),0) + '  ' + Depozite.[Denumire "
    u"Depozit]) as CodDepozitG ",
    kSumarLabelsIesiri[5],
    kSumarLabelsIesiri[6],
    kSumarLabelsIesiri[7],
    kSumarLabelsIesiri[8],
    kSumarLabelsIesiri[9],
};

// Label columns of the detailed statement; the date level has none (the report groups on DataF).
const std::array<const char16_t *, kLevelCount> kDetaliatLabelsIesiri = {
    u" ,[Cap_Iesiri].[Document] as DocumentG",
    nullptr,
    u", (STR([Cap_Iesiri].[Agent],LEN([Cap_Iesiri].[Agent]),0) + '; ' + Agenti.[Denumire Agent]) "
    u"As CodAgentG ",
    u",([Cap_Iesiri].[Client] + '; ' + Magazine.[Denumire Magazin]) as CodClientG ",
    u", (STR([Cap_Iesiri].[Depozit],LEN([Cap_Iesiri].[Depozit]),0) + '; ' + Depozite.[Denumire "
    u"Depozit]) as CodDepozitG ",
    u", Magazine.[Tip Client] as TipClientG",
    u", Magazine.[Categorie Client] as CategorieClientG",
    u", (CoduriProdus.[Cod Produs] + '; ' + CoduriProdus.[Denumire Produs]) as CodProdusG ",
    u", Subgrupeprodus.[Subgrupa Produs] as SubgrupaProdusG ",
    u", GrupeProdus.[Grupa Produs] as GrupaProdusG ",
};

// The nullptr at index 1 matches the outgoing array's, so the date level adds a column to neither
// half and the UNION ALL keeps equal column counts.
const std::array<const char16_t *, kLevelCount> kDetaliatLabelsDocIntE = {
    u" ,[CapDocIntE].[Document] as DocumentG",
    nullptr,
    u", (STR([CapDocIntE].[Agent],LEN([CapDocIntE].[Agent]),0) + '; ' + Agenti.[Denumire "
    u"Agent]) As CodAgentG ",
    u",([CapDocIntE].[Furnizor] + '; ' + Magazine.[Denumire Magazin]) as CodClientG ",
    u", (STR([CapDocIntE].[Depozit],LEN([CapDocIntE].[Depozit]),0) + '; ' + Depozite.[Denumire "
    u"Depozit]) as CodDepozitG ",
    u", Magazine.[Tip Client] as TipClientG",
    u", Magazine.[Categorie Client] as CategorieClientG",
    u", (CoduriProdus.[Cod Produs] + '; ' + CoduriProdus.[Denumire Produs]) as CodProdusG ",
    u", Subgrupeprodus.[Subgrupa Produs] as SubgrupaProdusG",
    u", GrupeProdus.[Grupa Produs] as GrupaProdusG",
};

// Appends the text of each chosen level in index order, not lstSel order, and skips nullptr
// entries. For example, with levels 3 and 9 chosen the result is the CodClientG column followed by
// the GrupaProdusG column. With no level chosen the result is empty.
QString labels(const NiveleGrupare &levels, const std::array<const char16_t *, kLevelCount> &texts)
{
    QString out;
    for (int i = 0; i < kLevelCount; ++i)
        if (levels[i].Ales && texts[i])
            out += QStringView(texts[i]);
    return out;
}

// Joins the chosen levels' items in index order, the first without a comma. For example, levels 2
// and 7 give " GROUP BY " followed by the agent expression, then ", " and the product expression.
// With no level chosen the result is empty, and the summary half sums all its rows into one.
QString groupBy(const NiveleGrupare &levels, const std::array<GroupByItem, kLevelCount> &items)
{
    QString out;
    for (int i = 0; i < kLevelCount; ++i)
        if (levels[i].Ales)
            out += QStringView(out.isEmpty() ? items[i].first : items[i].next);
    if (!out.isEmpty())
        out.prepend(u" GROUP BY "_s);
    return out;
}

// Codes and interval of the internal documents, continuing the filter when there is one.
QString internalCondition(const Request &request, const QString &whereFiltre)
{
    // When whereFiltre is present it has already opened the WHERE, so this continues it with AND;
    // otherwise this opens it. The EC list gains 79 when temporaryExports is set, for example "
    // WHERE CapDocIntE.EC in (13,77,78,79) AND ... Between 'from' AND 'to' ".
    return (whereFiltre.isEmpty() ? u" WHERE CapDocIntE.EC in (13,77,78"_s
                                  : u" AND CapDocIntE.EC in (13,77,78"_s) +
           (request.temporaryExports ? u",79"_s : QString()) +
           u") AND [CapDocIntE].[Data Documentului] Between '"_s + sqlDate(request.fromDate) +
           u"' AND '"_s + sqlDate(request.toDate) + u"' "_s;
}

bool isLei(const Request &request)
{
    // Exact, case-sensitive match; any other text is used as a rate column name.
    return request.currency == u"Lei";
}

// The currency's rate column; the name is a column of [Curs Valutar] placed between brackets.
QString rateColumn(const Request &request)
{
    // For example, currency EUR gives [Curs Valutar].[EUR]; bracketed doubles any ']' so the name
    // cannot close the bracket early.
    return u"[Curs Valutar].["_s + bracketed(request.currency) + u']';
}

} // namespace

QString SelectSumar(const Request &request, const Clauses &clauses)
{
    const bool lei = isLei(request);
    QString sql;
    // Quantity in boxes: each line's quantity divided by Bucati La Bax, positive for EC 5, 7, 9,
    // 11, 72, 74 and 75 and negative for any other EC.
    sql += u" SELECT  SUM(CASE WHEN [Cap_Iesiri].EC in (5,7,9,11,72,74,75) THEN "
           u"[Linii_IESIRI].[Cantitatea]/CoduriProdus.[Bucati La Bax] ELSE "
           u"(-1)*[Linii_IESIRI].[Cantitatea]/CoduriProdus.[Bucati La Bax] END) as Cantitatea, "_s;
    // The open "END/" is completed by the next line's "1)" or "rate)", which also closes the SUM;
    // in a foreign currency each line's net value is divided by its rate column.
    sql += u" SUM([Linii_IESIRI].[Pret]*(1- [Linii_IESIRI].[Discount]/100)* CASE WHEN "
           u"[Cap_Iesiri].EC in (5,7,9,11,72,74,75) THEN [Linii_IESIRI].[Cantitatea] ELSE "
           u"(-1)*[Linii_IESIRI].[Cantitatea] END/"_s;
    sql += lei ? u"1)"_s : rateColumn(request) + u')';
    sql += u" as Valoarea "_s;
    sql += labels(clauses.niveleGrupare, kSumarLabelsIesiri);
    sql += lei ? joinIesiri() : joinIesiriCurs();
    sql += clauses.whereIesiri;
    sql += groupBy(clauses.niveleGrupare, kGroupByIesiri);

    // Only "Avize" stops after the outgoing half; any other selection, "Facturi" included, appends
    // the internal half.
    if (request.documentSelection == u"Avize")
        return sql;

    // It is spliced in after "/" without parentheses, so SQL evaluates it left to right together
    // with the text before it.
    const QString divisor =
        lei ? u"1"_s : rateColumn(request) + u"/CapDocIntE.[Curs Valutar]*"_s + clauses.caseValuta;
    // Here the positive codes are 13, 77 and 79, so lines with EC 78, which internalCondition
    // admits, count as negative.
    sql += u" UNION ALL SELECT  SUM(CASE WHEN CApDocIntE.Ec in (13,77,79) THEN [Linii "
           u"DocIntE].[Cantitatea]/CoduriProdus.[Bucati La Bax] else [Linii "
           u"DocIntE].[Cantitatea]/CoduriProdus.[Bucati La Bax]*(-1) END) as Cantitatea, "_s;
    sql += u" SUM(CASE WHEN CapDocIntE.Ec in (13,77,79) THEN [Linii DocIntE].[Pret]*(1-[Linii "
           u"DocIntE].[Discount]/100)*[Linii DocIntE].[Cantitatea]/"_s;
    sql += divisor;
    sql += u" ELSE [Linii DocIntE].[Pret]*(1- [Linii DocIntE].[Discount]/100)*[Linii "
           u"DocIntE].[Cantitatea]/"_s;
    sql += divisor;
    sql += u"*(-1)"_s;
    sql += u" END)  as Valoarea "_s;
    sql += labels(clauses.niveleGrupare, kSumarLabelsDocIntE);
    sql += lei ? joinDocIntE() : joinDocIntECurs();
    // The internal half filters by whereFiltre rather than whereIesiri, and internalCondition then
    // adds its codes and interval.
    sql += clauses.whereFiltre;
    sql += internalCondition(request, clauses.whereFiltre);
    sql += groupBy(clauses.niveleGrupare, kGroupByDocIntE);
    return sql;
}

// Unlike the summary, this statement has no GROUP BY. Each document line is one row carrying its
// signed quantity, its price net of discount and its rate in ValoareCurs.
QString SelectDetaliat(const Request &request, const Clauses &clauses)
{
    const bool lei = isLei(request);
    QString sql;
    sql += u" SELECT [Cap_Iesiri].[Document] as Document, [Cap_Iesiri].[Data Documentului] as "
           u"DataF,[Cap_Iesiri].[Data Platii] as DataPlatii, "_s;
    sql += u" CASE WHEN [Cap_Iesiri].EC in (5,7,9,11,72,74,75) THEN [Linii_IESIRI].[Cantitatea] "
           u"ELSE (-1)*[Linii_IESIRI].[Cantitatea] END as Cantitatea, "_s;
    sql += u" [Linii_IESIRI].[Pret]*(1-[Linii_IESIRI].Discount/100) as Pret, "_s;
    sql += u" [Linii_IESIRI].[Discount] as Discount, "_s;
    sql += u" [Linii_IESIRI].[TVA] as TVA "_s;
    // ValoareCurs is the constant 1 in Lei; otherwise it is the rate column, and
    // SelectLiniiFaraCurs counts the lines where it is NULL.
    sql += lei ? u", 1 as ValoareCurs "_s : u", "_s + rateColumn(request) + u" as ValoareCurs"_s;
    sql += u", [Cap_Iesiri].[Client] as CodClient, CoduriProdus.[Bucati La Bax] as BucBax, "
           u"CoduriProdus.[Cod Produs] as CodProdus"_s;
    sql += labels(clauses.niveleGrupare, kDetaliatLabelsIesiri);
    sql += lei ? joinIesiri() : joinIesiriCurs();
    sql += clauses.whereIesiri;

    if (request.documentSelection == u"Avize")
        return sql;

    sql += u" UNION ALL SELECT  [CapDocIntE].[Document] as Document ,[CapDocIntE].[Data "
           u"Documentului] as DataF,[CapDocIntE].[Data Platii] as DataPlatii, "_s;
    sql += u" CASE WHEN [CapDocINtE].Ec in (13,77,79) THEN [Linii DocIntE].[Cantitatea] ELSE "
           u"[Linii DocIntE].[Cantitatea]*(-1) END as Cantitatea, "_s;
    sql += u" [Linii DocIntE].[Pret]*(1-[Linii DocIntE].Discount/100) as Pret, "_s;
    sql += u" [Linii DocIntE].[Discount] as Discount, [Linii DocIntE].[TVA] as TVA "_s;
    // The internal rate is the report currency's rate times the header's Curs Valutar, divided by
    // the CASE rate of the document's own currency.
    sql += lei ? u", 1 as ValoareCurs "_s
               : u", "_s + rateColumn(request) + u"*(CapDocIntE.[Curs Valutar]/"_s +
                     clauses.caseValuta + u")  as ValoareCurs"_s;
    sql += u", [CapDocIntE].[Furnizor] as CodClient, CoduriProdus.[Bucati La Bax] as BucBax, "
           u"CoduriProdus.[Cod Produs] as CodProdus"_s;
    sql += labels(clauses.niveleGrupare, kDetaliatLabelsDocIntE);
    sql += lei ? joinDocIntE() : joinDocIntECurs();
    sql += clauses.whereFiltre;
    sql += internalCondition(request, clauses.whereFiltre);
    return sql;
}

// In Lei this returns an empty text instead of a statement. Otherwise it wraps both halves of the
// detailed statement as one derived table, so a single COUNT covers lines of either half that lack
// ValoareCurs.
QString SelectLiniiFaraCurs(const Request &request, const Clauses &clauses)
{
    if (isLei(request))
        return {};
    return u"SELECT COUNT(*) AS Linii FROM ("_s + SelectDetaliat(request, clauses) +
           u") AS LiniiRaport WHERE ValoareCurs IS NULL"_s;
}

} // namespace query
