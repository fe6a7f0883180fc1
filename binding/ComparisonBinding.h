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
}

namespace binding {

// The summary of the request's window beside the same summary of the comparison window: each
// window's rows come from the summary statement a plain summary of that window runs, both at the
// same time on two connections (the command's and a side one), and the report joins them per group.
// The command keeps the report window's statement. Engine and builder errors pass to the caller.
std::unique_ptr<report::Report> buildComparisonReport(const query::Request &request,
                                                      query::Comparison comparison,
                                                      const QString &groupingPeriod,
                                                      db::Command &ComandaRaport);

} // namespace binding
