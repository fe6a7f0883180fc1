#pragma once

#include "query/Clauses.h"
#include "query/Request.h"

#include <QString>

namespace query {

// The summary statement: summed boxes and net value per combination of the chosen levels, outgoing
// documents first and, unless only delivery notes are asked for, internal documents by UNION ALL.
QString SelectSumar(const Request &request, const Clauses &clauses);

// The detailed statement: one row per document line, in the same two halves.
QString SelectDetaliat(const Request &request, const Clauses &clauses);

} // namespace query
