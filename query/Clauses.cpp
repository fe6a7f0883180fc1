/*
 * Builds the SQL fragments a sales report's statement is assembled from: the chosen grouping
 * levels, the warehouse list, a currency CASE, fixed FROM texts and two WHERE clauses.
 * buildClauses reads a Request and turns each filter into a condition. It returns whereFiltre with
 * the filters alone and whereIesiri with the same filters plus the output document kinds and the
 * date range on Cap_Iesiri. Text values go in as single-quoted literals through quoted, with an N
 * prefix for letters outside ASCII, and names inside brackets through bracketed. A non-numeric
 * agent code or a warehouse entry without a code throws db::Error.
 */
#include "query/Clauses.h"

#include "db/Error.h"
#include "db/SqlText.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace query {

// Indexed alike with kLevelAliases: the text a request lists for a level, and the alias that
// level's group column takes.
const std::array<const char16_t *, kLevelCount> kLevelTexts = {
    u"Document Client", u"Data Documentului", u"Cod Agent",  u"Cod Client",      u"Depozit",
    u"Tip Client",      u"Categorie Client",  u"Cod Produs", u"Subgrupa Produs", u"Grupa Produs",
};

const std::array<const char16_t *, kLevelCount> kLevelAliases = {
    u"DocumentG",       u"DataG",        u"CodAgentG",        u"CodClientG",
    u"CodDepozitG",     u"TipClientG",   u"CategorieClientG", u"CodProdusG",
    u"SubgrupaProdusG", u"GrupaProdusG",
};

QString quoted(const QString &value)
{
    // Doubles each single quote so the value can sit inside '...': a'b becomes a''b. A value
    // without one comes back unchanged.
    if (!value.contains(u'\''))
        return value;
    QString out = value;
    return out.replace(u"'"_s, u"''"_s);
}

QString bracketed(const QString &name)
{
    // Doubles each closing bracket, for a name written inside [...]: a]b becomes a]]b.
    if (!name.contains(u']'))
        return name;
    QString out = name;
    return out.replace(u"]"_s, u"]]"_s);
}

QString sqlDate(const QDate &date)
{
    // Year-month-day order, used for the literals of the Between date condition.
    return date.toString(u"yyyy-MM-dd");
}

NiveleGrupare buildNiveleGrupare(const Request &request, const LevelSubreportHook &onLevel)
{
    NiveleGrupare levels{};
    // The hook runs only for a detailed report, once per listed position, whether or not that text
    // matched a level.
    const bool detailed = request.reportKind == u"Detaliat";
    for (int position = 0; position < request.levels.size(); ++position) {
        const QString &text = request.levels.at(position);
        for (int index = 0; index < kLevelCount; ++index) {
            // A text that matches no known level sets nothing but still takes up its position; a
            // text listed twice keeps its later position.
            if (text == QStringView(kLevelTexts[index])) {
                levels[index].Ales = true;
                levels[index].Pozitie = std::uint8_t(position);
                levels[index].Alias = QString::fromUtf16(kLevelAliases[index]);
                break;
            }
        }
        if (detailed && onLevel)
            onLevel(position);
    }
    return levels;
}

QString buildListaDepozite(const QStringList &tickedWarehouses)
{
    QString list;
    for (const QString &item : tickedWarehouses) {
        // Each entry is "code - name" and the code is what precedes the first " - ". {"01 -
        // Central", "07 - Nord"} gives " (01, 07)"; an empty list gives an empty string, which
        // buildClauses reads as no warehouse filter.
        const qsizetype separator = item.indexOf(u" - ");
        // An entry without the separator has no code to filter on, so the whole build stops with
        // db::Error.
        if (separator < 0)
            throw db::Error(db::kErrInvalidArgument, u"Depozitul selectat nu are cod: "_s + item);
        list += (list.isEmpty() ? u" ("_s : u", "_s) + item.left(separator);
    }
    if (!list.isEmpty())
        list += u')';
    return list;
}

QString buildCaseValuta(const QStringList &currencies)
{
    QString text = u" CASE "_s;
    // The loop starts at the second entry, so the first currency gets no WHEN. Each other currency
    // is matched on CapDocIntE.[Tip Valuta] and takes the [Curs Valutar] column named after it,
    // for example WHEN ... = 'EUR' THEN [Curs Valutar].[EUR]. Any other currency falls through a
    // CASE without ELSE, which SQL makes NULL.
    for (qsizetype i = 1; i < currencies.size(); ++i) {
        const QString &c = currencies.at(i);
        text += u" WHEN CapDocIntE.[Tip Valuta] = '"_s + quoted(c) + u"' THEN [Curs Valutar].["_s +
                bracketed(c) + u']';
    }
    text += u" END"_s;
    return text;
}

QString joinIesiriCurs()
{
    // Output documents with their lines, products, groups, warehouse, client and agent. [Curs
    // Valutar] is inner-joined on the document date, so only documents dated on a day with a rate
    // row are kept.
    return u" FROM TipuriProduse INNER JOIN (Agenti INNER JOIN ((GrupeProdus INNER JOIN "
           u"Subgrupeprodus ON GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER "
           u"JOIN ((([Curs Valutar] INNER JOIN (Cap_Iesiri INNER JOIN Depozite ON "
           u"Cap_Iesiri.Depozit = Depozite.Depozit) ON [Curs Valutar].Data = Cap_Iesiri.[Data "
           u"Documentului]) INNER JOIN Magazine ON Cap_Iesiri.Client = Magazine.Magazin) INNER "
           u"JOIN (Linii_IESIRI INNER JOIN CoduriProdus ON Linii_IESIRI.[Cod Produs] = "
           u"CoduriProdus.[Cod Produs]) ON Cap_Iesiri.Document = Linii_IESIRI.Document) ON "
           u"Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON Agenti.Agent = "
           u"Cap_Iesiri.Agent) ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs] "_s;
}

QString joinIesiri()
{
    // The same output tables without [Curs Valutar], so no rate row is needed.
    return u" FROM (TipuriProduse INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON "
           u"GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN (((Cap_Iesiri "
           u"INNER JOIN Depozite ON Cap_Iesiri.Depozit = Depozite.Depozit) INNER JOIN Magazine ON "
           u"Cap_Iesiri.Client = Magazine.Magazin) INNER JOIN (Linii_IESIRI INNER JOIN "
           u"CoduriProdus ON Linii_IESIRI.[Cod Produs] = CoduriProdus.[Cod Produs]) ON "
           u"Cap_Iesiri.Document = Linii_IESIRI.Document) ON Subgrupeprodus.[Subgrupa Produs] = "
           u"CoduriProdus.[Subgrupa Produs]) ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip "
           u"Produs]) INNER JOIN Agenti ON Cap_Iesiri.Agent = Agenti.Agent "_s;
}

QString joinDocIntECurs()
{
    // CapDocIntE documents, joined to Magazine through Furnizor rather than Client, with [Curs
    // Valutar] on the document date.
    return u" FROM TipuriProduse INNER JOIN (Agenti INNER JOIN ((([Curs Valutar] INNER JOIN "
           u"(CapDocIntE INNER JOIN Depozite ON CapDocIntE.Depozit = Depozite.Depozit) ON [Curs "
           u"Valutar].Data = CapDocIntE.[Data Documentului]) INNER JOIN Magazine ON "
           u"CapDocIntE.Furnizor = Magazine.Magazin) INNER JOIN ((GrupeProdus INNER JOIN "
           u"Subgrupeprodus ON GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER "
           u"JOIN ([Linii DocIntE] INNER JOIN CoduriProdus ON [Linii DocIntE].[Cod Produs] = "
           u"CoduriProdus.[Cod Produs]) ON Subgrupeprodus.[Subgrupa Produs] = "
           u"CoduriProdus.[Subgrupa Produs]) ON CapDocIntE.Document = [Linii DocIntE].Document) "
           u"ON Agenti.Agent = CapDocIntE.Agent) ON TipuriProduse.[Tip Produs] = "
           u"CoduriProdus.[Tip Produs] "_s;
}

QString joinDocIntE()
{
    // The CapDocIntE tables without [Curs Valutar].
    return u" FROM TipuriProduse INNER JOIN (Agenti INNER JOIN (((CapDocIntE INNER JOIN Depozite "
           u"ON CapDocIntE.Depozit = Depozite.Depozit) INNER JOIN Magazine ON CapDocIntE.Furnizor "
           u"= Magazine.Magazin) INNER JOIN ((GrupeProdus INNER JOIN Subgrupeprodus ON "
           u"GrupeProdus.[Grupa Produs] = Subgrupeprodus.[Grupa Produs]) INNER JOIN ([Linii "
           u"DocIntE] INNER JOIN CoduriProdus ON [Linii DocIntE].[Cod Produs] = CoduriProdus.[Cod "
           u"Produs]) ON Subgrupeprodus.[Subgrupa Produs] = CoduriProdus.[Subgrupa Produs]) ON "
           u"CapDocIntE.Document = [Linii DocIntE].Document) ON Agenti.Agent = CapDocIntE.Agent) "
           u"ON TipuriProduse.[Tip Produs] = CoduriProdus.[Tip Produs] "_s;
}

namespace {

// Appends one condition in its "first" form when nothing precedes it, else in its "and" form.
void addCondition(QString &conditions, const QString &andForm, const QString &firstForm,
                  const QString &value, const QString &andClosing, const QString &firstClosing)
{
    // The first condition takes its first form because the clause must not open with AND; every
    // later one is joined with AND. The closings differ only where the and-form opens a
    // parenthesis.
    if (conditions.isEmpty())
        conditions += firstForm + value + firstClosing;
    else
        conditions += andForm + value + andClosing;
}

// The opening of a literal that follows a condition's text: a value with a letter outside ASCII
// is written N'...', so that the server compares it as the user chose it.
QString opened(const QString &text, const QString &value)
{
    // text must end with the literal's opening quote: chopped(1) drops it and N' replaces it, so
    // "Magazine.[Tip Client]= '" becomes "Magazine.[Tip Client]= N'".
    if (!db::needsUnicodeLiteral(value))
        return text;
    return text.chopped(1) + u"N'"_s;
}

// The column's text ends with the literal's opening quote.
void addQuoted(QString &conditions, const QString &column, const QString &value)
{
    const QString open = opened(column, value);
    addCondition(conditions, u" AND "_s + open, u' ' + open, quoted(value), u"'"_s, u"'"_s);
}

// The agent code stands in the statement without quotes, so only a number may go there.
const QString &checkedAgentCode(const QString &code)
{
    // Only an optional minus followed by digits passes; anything else throws db::Error before any
    // clause is returned.
    static const QRegularExpression number(u"^-?[0-9]+$"_s);
    if (!number.match(code).hasMatch())
        throw db::Error(db::kErrInvalidArgument, u"Codul agentului nu este numeric: "_s + code);
    return code;
}

} // namespace

Clauses buildClauses(const Request &request, const LevelSubreportHook &onLevel)
{
    Clauses clauses;
    clauses.niveleGrupare = buildNiveleGrupare(request, onLevel);

    QString conditions;
    // categoryIndex 0 means no category, and index n filters Fel on n - 1. This is the first
    // condition tried, so it never needs AND.
    if (request.categoryIndex > 0)
        conditions += u" TipuriProduse.Fel="_s + QString::number(request.categoryIndex - 1);
    if (!request.productType.isEmpty())
        addQuoted(conditions, u"TipuriProduse.[Tip Produs]='"_s, request.productType);
    if (!request.producerText.isEmpty())
        addQuoted(conditions, u"CoduriProdus.[P]= '"_s, request.codProducatorSel);
    if (!request.productGroup.isEmpty())
        addQuoted(conditions, u"GrupeProdus.[Grupa Produs]= '"_s, request.productGroup);
    if (!request.productSubgroup.isEmpty())
        addQuoted(conditions, u"SubgrupeProdus.[Subgrupa Produs]= '"_s, request.productSubgroup);
    if (!request.codProdusSel.isEmpty())
        addQuoted(conditions, u"CoduriProdus.[Cod Produs]= '"_s, request.codProdusSel);
    if (!request.clientType.isEmpty())
        addQuoted(conditions, u"Magazine.[Tip Client]= '"_s, request.clientType);
    // Here the and-form opens a parenthesis and its closing shuts it, so both forms stay balanced.
    if (!request.clientCategory.isEmpty())
        addCondition(conditions,
                     opened(u" AND (Magazine.[Categorie Client]= '"_s, request.clientCategory),
                     opened(u" Magazine.[Categorie Client]= '"_s, request.clientCategory),
                     quoted(request.clientCategory), u"')"_s, u"'"_s);
    if (!request.codClientSel.isEmpty())
        addQuoted(conditions, u"Magazine.[Magazin]= '"_s, request.codClientSel);
    // The list is also kept on the clauses; the codes go in between the parentheses as the entries
    // give them.
    clauses.listaDepozite = buildListaDepozite(request.warehouses);
    if (!clauses.listaDepozite.isEmpty())
        addCondition(conditions, u" AND Depozite.[Depozit] in "_s, u" Depozite.[Depozit] in "_s,
                     clauses.listaDepozite, {}, {});
    // The code is compared as a number, so it passes checkedAgentCode first.
    if (!request.codAgentSel.isEmpty())
        addCondition(conditions, u" AND Agenti.[Agent]= "_s, u" Agenti.[Agent]= "_s,
                     checkedAgentCode(request.codAgentSel), {}, {});

    // whereFiltre is taken before the document kinds and dates are added, and stays empty when no
    // filter was given.
    if (!conditions.isEmpty())
        clauses.whereFiltre = u" Where ("_s + conditions + u')';

    const QString &selection = request.documentSelection;
    QString codes;
    // Any other selection adds no document kind condition.
    if (selection == u"Avize")
        codes = u"Cap_Iesiri.EC in (5,6,7,8) "_s;
    else if (selection == u"Facturi")
        codes = u"Cap_Iesiri.EC in (9,10,11,12,72,73,74,75,76) "_s;
    else if (selection == u"Avize si Facturi")
        codes = u"Cap_Iesiri.EC in (5,6,7,8,9,10,72,73,74,75,76) "_s;
    if (!codes.isEmpty())
        addCondition(conditions, u" AND "_s + codes, u' ' + codes, {}, {}, {});
    // Every whereIesiri gets the date range; SQL Between includes both bounds.
    conditions += u" AND [Cap_Iesiri].[Data Documentului] Between '"_s + sqlDate(request.fromDate) +
                  u"' AND '"_s + sqlDate(request.toDate) + u"' "_s;
    clauses.whereIesiri = u" Where ("_s + conditions + u')';

    // The currency CASE is built whatever filters the request has.
    clauses.caseValuta = buildCaseValuta(request.currencies);
    return clauses;
}

} // namespace query
