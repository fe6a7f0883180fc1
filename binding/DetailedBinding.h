#pragma once

#include "query/Clauses.h"
#include "query/Request.h"

#include <QString>

#include <vector>

namespace db {
struct Command;
}

namespace report {
class Report;
class SubreportObject;
} // namespace report

namespace binding {

// The level subreports of a detailed report, by lstSel position: the subreport object of that
// position (renamed "Evolutie" + position) and the report opened from it.
struct LevelSubreports
{
    std::vector<report::SubreportObject *> SubrapoarteEvolutie;
    std::vector<report::Report *> RapoarteEvolutie;
};

// Takes the level subreport of one lstSel position while the levels are read: position i takes
// Subreport(i + 1), whatever criterion the item names, and names it "Evolutie" + i.
void takeLevelSubreport(report::Report &RaportComplet, int position, LevelSubreports &subreports);

// Fits the detailed report to the request: fields, formulas and the currency text, the level
// subreports, the trimming of levels and sections, the command on the report and every
// subreport, the binding and the date level's period. The command's text is set here.
void bindDetailed(report::Report &RaportComplet, const query::Request &request,
                  const query::Clauses &clauses, const LevelSubreports &subreports,
                  const QString &groupingPeriod, db::Command &ComandaRaport);

} // namespace binding
