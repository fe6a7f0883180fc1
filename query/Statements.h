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

// The lines of the detailed statement with no rate in the request's currency, counted in one row
// (column Linii): a summary sums their value as nothing and says how many they are. Empty in Lei.
QString SelectLiniiFaraCurs(const Request &request, const Clauses &clauses);

} // namespace query
