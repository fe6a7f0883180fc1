/*
 * Builds the report for a request. A comparison request goes to buildComparisonReport; any other
 * loads the detailed or plain summary layout, builds the clauses and hands them to the matching
 * binder. describeRequest turns the request into the labelled parameter list attached to every
 * built report, and for comparisons two more rows are inserted into it.
 */
#include "binding/ReportBuild.h"

#include "binding/ComparisonBinding.h"
#include "binding/DetailedBinding.h"
#include "binding/SummaryBinding.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "query/Clauses.h"
#include "report/Report.h"

namespace binding {

using query::Clauses;
using query::Comparison;
using query::comparisonFromText;
using query::DateWindow;
using query::LevelSubreportHook;
using query::Request;
using query::windowText;

namespace {

using namespace Qt::StringLiterals;

// TipuriProduse.Fel 0 to 8, as the category list names them.
const QStringList kCategories = {u"Materiale Stocate cu NIR"_s,
                                 u"Materiale Stocate fara NIR"_s,
                                 u"Materiale Nestocate"_s,
                                 u"Produse Finite"_s,
                                 u"Produse Finite in Consignatie"_s,
                                 u"Servicii"_s,
                                 u"Alte Cheltuieli"_s,
                                 u"Mijloace Fixe"_s,
                                 u"Produse in Lohn"_s};

} // namespace

// Every row is added even when its value is empty. The third entry is a code beside the shown
// text, such as the client code beside the client's name.
report::Report::Parameters describeRequest(const Request &r, const QString &groupingPeriod)
{
    report::Report::Parameters p;
    auto add = [&](const QString &label, const QString &value, const QString &code = {}) {
        p.push_back({label, value, code});
    };
    add(u"Tip raport"_s, r.reportKind);
    add(u"Interval"_s,
        r.fromDate.toString(u"dd.MM.yyyy"_s) + u" - "_s + r.toDate.toString(u"dd.MM.yyyy"_s));
    add(u"Valuta"_s, r.currency);
    add(u"Documente"_s, r.documentSelection);
    add(u"Exporturi temporare"_s, r.temporaryExports ? u"Da"_s : u"Nu"_s);
    add(u"Grupare"_s, r.levels.isEmpty() ? u"fara grupare"_s : r.levels.join(u" / "_s));
    if (r.levels.contains(u"Data Documentului"_s))
        add(u"Perioada de grupare a datei"_s, groupingPeriod);
    // categoryIndex is 1-based: 1 gives "Materiale Stocate cu NIR" with code "0". A value of 0, or
    // one past the list, leaves both text and code empty.
    const int category = r.categoryIndex - 1;
    add(u"Categorie produs"_s,
        category >= 0 && category < kCategories.size() ? kCategories[category] : QString(),
        category >= 0 && category < kCategories.size() ? QString::number(category) : QString());
    add(u"Producator"_s, r.producerText, r.codProducatorSel);
    add(u"Tip produs"_s, r.productType, r.productType);
    add(u"Grupa produs"_s, r.productGroup, r.productGroup);
    add(u"Subgrupa produs"_s, r.productSubgroup, r.productSubgroup);
    add(u"Produs"_s, r.productText, r.codProdusSel);
    add(u"Tip client"_s, r.clientType, r.clientType);
    add(u"Categorie client"_s, r.clientCategory, r.clientCategory);
    add(u"Client"_s, r.clientText, r.codClientSel);
    add(u"Agent"_s, r.agentText, r.codAgentSel);
    QStringList codes;
    // "12 - Central" yields the code "12". A warehouse written without " - " is kept whole as its
    // code.
    for (const QString &w : r.warehouses)
        codes << w.section(u" - "_s, 0, 0).trimmed();
    add(u"Depozite"_s, r.warehouses.isEmpty() ? u"toate"_s : r.warehouses.join(u", "_s),
        codes.join(u", "_s));
    return p;
}

std::unique_ptr<report::Report> buildReport(const Request &request, const QString &groupingPeriod,
                                            db::Command &ComandaRaport)
{
    const bool detaliat = request.reportKind == QLatin1String("Detaliat");
    Comparison comparison = Comparison::None;
    // An empty comparison text means no comparison; unknown text is refused.
    if (!request.comparison.isEmpty() && !comparisonFromText(request.comparison, comparison))
        throw db::Error(db::kErrInvalidArgument,
                        u"Comparatia \"%1\" nu este cunoscuta."_s.arg(request.comparison));
    if (detaliat && comparison != Comparison::None)
        throw db::Error(db::kErrInvalidArgument,
                        u"Raportul detaliat nu se compara cu alta perioada."_s);
    if (comparison != Comparison::None) {
        std::unique_ptr<report::Report> compared =
            buildComparisonReport(request, comparison, groupingPeriod, ComandaRaport);
        report::Report::Parameters parameters = describeRequest(request, groupingPeriod);
        // This comparison is not None, so comparisonWindowOf is relied on to return a window here.
        const DateWindow other = *comparisonWindowOf(request, groupingPeriod);
        // These rows go after "Tip raport" and "Interval", so the comparison appears just before
        // "Valuta".
        parameters.insert(parameters.begin() + 2, {u"Comparatie"_s, request.comparison, {}});
        parameters.insert(parameters.begin() + 3,
                          {u"Interval comparatie"_s, windowText(other), {}});
        compared->setRequestParameters(std::move(parameters));
        return compared;
    }
    std::unique_ptr<report::Report> instance =
        report::Report::load(detaliat ? QStringLiteral("CRRaportVanzariUnbound")
                                      : QStringLiteral("CRRaportVanzariUnboundSimplu"));

    binding::LevelSubreports subreports;
    // Only detailed reports collect level subreports. The hook captures instance and subreports by
    // reference and runs inside buildClauses, so both are alive when it is called.
    LevelSubreportHook onLevel;
    if (detaliat)
        onLevel = [&](int position) {
            binding::takeLevelSubreport(*instance, position, subreports);
        };
    // Clauses are built before binding so that subreports is already filled when bindDetailed
    // reads it.
    const Clauses clauses = buildClauses(request, onLevel);

    if (detaliat)
        binding::bindDetailed(*instance, request, clauses, subreports, groupingPeriod,
                              ComandaRaport);
    else
        bindSummary(*instance, request, clauses, groupingPeriod, ComandaRaport);
    // The parameters are set after binding, on the report returned to the caller.
    instance->setRequestParameters(describeRequest(request, groupingPeriod));
    return instance;
}

} // namespace binding
