#pragma once

#include "db/DatePeriods.h"

#include <QDate>
#include <QString>

namespace report {

// Group conditions of a date level: the period a date falls in, and its bounds.
using db::Period;
using db::periodEnd;
using db::periodStart;
using db::periodStartDay;

inline bool isValidPeriodCode(long code)
{
    return code >= 0 && code <= 7;
}

// The period as an accountant reads it, in Romanian ("Mai 2003", "Trimestrul II 2003").
QString periodLabel(const QDate &start, Period period);

} // namespace report
