#pragma once

#include "query/Comparison.h"
#include "query/Request.h"

#include <QString>

#include <memory>

namespace db {
struct Command;
}
namespace report {
class Report;
enum class Period;
} // namespace report

namespace binding {

// The summary of the request's window beside the same summary of the comparison window: each
// window's rows come from the summary statement a plain summary of that window runs, both at the
// same time on two connections (the command's and a side one), and the report joins them per group.
// The command keeps the report window's statement. Engine and builder errors pass to the caller.
std::unique_ptr<report::Report> buildComparisonReport(const query::Request &request,
                                                      query::Comparison comparison,
                                                      const QString &groupingPeriod,
                                                      db::Command &ComandaRaport);

// The days of the comparison window whose figures stand beside one report period of a date level
// (the period that starts on periodStart): a year earlier, or the comparison period of the same
// position for "perioada precedenta"; clipped to the comparison window, from after to when none.
query::DateWindow comparedPeriod(const query::DateWindow &report, query::Comparison comparison,
                                 report::Period period, const QDate &periodStart);

} // namespace binding
