#pragma once

#include "query/Calendar.h"
#include "query/Comparison.h"
#include "query/Request.h"

#include <QString>

#include <memory>
#include <optional>

namespace db {
struct Command;
}
namespace report {
class Report;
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

// The plan of a request's comparison, cut by the period of its date level when lstSel holds
// "Data Documentului" (cmbGrDAta's text in groupingPeriod).
query::ComparisonPlan comparisonPlan(const query::Request &request, query::Comparison comparison,
                                     const QString &groupingPeriod);

// The window a request is compared with, as the rate check, --sql and the header name it; nullopt
// when the request compares nothing.
std::optional<query::DateWindow> comparisonWindowOf(const query::Request &request,
                                                    const QString &groupingPeriod);

} // namespace binding
