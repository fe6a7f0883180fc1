#pragma once

#include "query/Request.h"
#include "report/Report.h"

#include <QString>

#include <memory>

namespace db {
struct Command;
}
namespace binding {

// A fresh instance of the report the kind names ("Detaliat": the full report, otherwise the
// summary), its clauses and level subreports built, its statement made the command's text and the
// report fitted to the request. The window and the batch export both build reports this way.
// Engine and builder errors pass to the caller.
std::unique_ptr<report::Report> buildReport(const query::Request &request,
                                            const QString &groupingPeriod,
                                            db::Command &ComandaRaport);

// The request line by line, as a person reads it in an exported file and on the first page.
report::Report::Parameters describeRequest(const query::Request &request,
                                           const QString &groupingPeriod);

} // namespace binding
