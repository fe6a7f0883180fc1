/*
 * Fits a loaded detailed report to one request. While the levels are read, takeLevelSubreport
 * collects each level's subreport object and the report opened from it. bindDetailed then names
 * the fields of the main report, of "Subreport11" and of every level subreport, and ties each
 * level subreport to its level's alias column. It trims the sections and group levels to the
 * request's level count and puts one command, holding the detailed statement, on every report.
 * Last, it binds all of them by name and sets the grouping period of the date level.
 */
#include "binding/DetailedBinding.h"

#include "binding/SummaryBinding.h"
#include "db/Recordset.h"
#include "query/Statements.h"
#include "report/Report.h"

namespace binding {

using report::Report;
using report::SectionCollection;
using report::SubreportObject;
using report::UnboundField;

namespace {

// Level position K lives in the subreport one above it: position 0 is "Subreport1", position 9 is
// "Subreport10".
QString subreportName(int level)
{
    return QStringLiteral("Subreport%1").arg(level);
}

// The six columns every evolution subreport charts, by design name and column name.
const std::pair<const char *, const char *> kEvolutionFields[] = {
    {"CampDataF", "DataF"},       {"CampCantitate", "Cantitatea"},    {"CampPret", "Pret"},
    {"CampDiscount", "Discount"}, {"CampValoareCurs", "ValoareCurs"}, {"CampBucBax", "BucBax"}};

// Gives a design field the column name that bindByName later matches it against.
void nameField(Report &report, const char *design, const char *column)
{
    report.field(QLatin1String(design)).setName(QLatin1String(column));
}

} // namespace

// Both vectors grow together, so entry j of SubrapoarteEvolutie is the object whose opened report
// is entry j of RapoarteEvolutie. For example, position 2 takes Subreport3 and renames it
// "Evolutie2".
void takeLevelSubreport(Report &RaportComplet, int position, LevelSubreports &subreports)
{
    SubreportObject &object = RaportComplet.subreport(subreportName(position + 1));
    object.setName(QStringLiteral("Evolutie%1").arg(position));
    subreports.SubrapoarteEvolutie.push_back(&object);
    subreports.RapoarteEvolutie.push_back(&object.openReport());
}

void bindDetailed(Report &RaportComplet, const query::Request &request,
                  const query::Clauses &clauses, const LevelSubreports &subreports,
                  const QString &groupingPeriod, db::Command &ComandaRaport)
{
    const query::NiveleGrupare &levels = clauses.niveleGrupare;
    const QString SelectDetaliat = query::SelectDetaliat(request, clauses);

    // Main report contents.
    Report &total = RaportComplet.subreport(QStringLiteral("Subreport11")).openReport();
    RaportComplet.formulaField(QStringLiteral("FormulaValuta"))
        .setText(binding::formulaLiteral(request.currency));
    nameField(RaportComplet, "CampCodProdus", "CodProdus");
    nameField(RaportComplet, "CampCodClient", "CodClient");
    nameField(RaportComplet, "CampDocument", "Document");
    nameField(RaportComplet, "CampDataF", "DataF");
    nameField(RaportComplet, "CampDataPlatii", "DataPlatii");
    RaportComplet.formulaField(QStringLiteral("FormulaInterval"))
        .setText(binding::intervalFormula(request.fromDate, request.toDate));
    nameField(RaportComplet, "CampCantitate", "Cantitatea");
    nameField(RaportComplet, "CampPret", "Pret");
    nameField(RaportComplet, "CampDiscount", "Discount");
    nameField(RaportComplet, "CampTVA", "TVA");
    nameField(RaportComplet, "CampValoareCurs", "ValoareCurs");
    nameField(RaportComplet, "CampBucBax", "BucBax");
    for (const auto &[design, column] : kEvolutionFields)
        nameField(total, design, column);

    // Level subreports, found again by the names they were given.
    const int count = int(subreports.SubrapoarteEvolutie.size());
    // The position of each collected subreport is recovered from the "Evolutie" + K name that
    // takeLevelSubreport gave it. A subreport whose name matches no K in 0..kLevelCount-1 is left
    // untouched.
    for (int j = 0; j < count; ++j) {
        const QString name = subreports.SubrapoarteEvolutie[std::size_t(j)]->name();
        for (int K = 0; K < query::kLevelCount; ++K) {
            if (name != QStringLiteral("Evolutie%1").arg(K))
                continue;
            SubreportObject &object = RaportComplet.subreport(subreportName(K + 1));
            Report &evolution = object.openReport();
            for (const auto &[design, column] : kEvolutionFields)
                nameField(evolution, design, column);
            // The alias of the grouping level placed at position K; it stays empty when no level
            // has that position.
            QString alias;
            for (const query::NivelGrupare &level : levels)
                if (level.Pozitie == K) {
                    alias = level.Alias;
                    break;
                }
            // A non-date level groups the main report's level K + 1 and the subreport's
            // CampGrupEvolutie by the alias column. The date level ("DataG") instead groups its
            // area on CampDataF's definition and hides its subreport.
            if (alias != QLatin1String("DataG")) {
                RaportComplet.groupField(K + 1).setName(alias);
                evolution.field(QStringLiteral("CampGrupEvolutie")).setName(alias);
            } else {
                // Areas are offset by three from level positions: position 0 uses area 3. The date
                // period further down uses the same offset.
                RaportComplet.area(K + 3).setGroupConditionField(
                    RaportComplet.field(QStringLiteral("CampDataF")).definition());
                object.setSuppressed(true);
            }
            break;
        }
    }

    // Trimming.
    const int k = int(request.levels.size());
    SectionCollection &sections = RaportComplet.sections();
    if (k == 0) {
        for (int i = 1; i <= sections.count(); ++i)
            sections.item(i).keepTogether = true;
        sections.deleteSection(2);
    } else if (k == 1) {
        sections.deleteSection(2);
    }
    // Group level k + 1 is removed once for each unused level. With ten levels and k = 3 it is
    // removed seven times, so only the first three group levels remain.
    for (int i = k; i < query::kLevelCount; ++i)
        RaportComplet.removeGroupLevel(k + 1);
    // Export names are 1-based and follow request.levels in order. drillPath reads them back to
    // name each level.
    for (int i = 0; i < k; ++i)
        RaportComplet.setLevelExportName(i + 1, request.levels[i]);
    RaportComplet.setSetting(171, true);
    RaportComplet.setSetting(346, true);

    // Data: one command for the report and every subreport.
    ComandaRaport.commandText = SelectDetaliat;
    RaportComplet.attachCommand(ComandaRaport);
    total.attachCommand(ComandaRaport);
    for (Report *evolution : subreports.RapoarteEvolutie)
        evolution->attachCommand(ComandaRaport);

    // Binding and the date level's period.
    RaportComplet.bindByName(0);
    UnboundField &date = RaportComplet.field(QStringLiteral("CampDataF"));
    date.setDisplaySetting(0, 1);
    date.setDisplaySetting(1, 1);
    date.setDisplaySetting(2, 3);
    // p stays kNotChosen when no level is the date. The period condition is then set only for a
    // found position from 0 to 9.
    int p = query::kNotChosen;
    for (const query::NivelGrupare &level : levels)
        if (level.Alias == QLatin1String("DataG")) {
            p = level.Pozitie;
            break;
        }
    if (p <= 9)
        RaportComplet.area(p + 3).setGroupCondition(binding::groupConditionCode(groupingPeriod));
    total.bindByName(0);
    for (Report *evolution : subreports.RapoarteEvolutie)
        evolution->bindByName(0);

    // With currency "RON" the header reads "- RON -"; buildDrilledReport later appends the drill
    // trail to this same text.
    RaportComplet.textObject(QStringLiteral("TextValuta"))
        .setText(QStringLiteral("- ") + request.currency + QStringLiteral(" -"));
}

} // namespace binding
