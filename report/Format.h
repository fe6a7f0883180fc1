#pragma once

#include <QDate>
#include <QString>

namespace report {

// A number as Romanian accounts print it: dot between thousands, comma before decimals (1.234,56).
QString formatNumber(double value, int decimals);
// A date as day, month and year (31.05.2003).
QString formatDate(const QDate &date);
// A date by the field's three display settings: day, month and year styles.
QString formatDate(const QDate &date, int dayStyle, int monthStyle, int yearStyle);
// The shortest text that reads back as the same double, with a dot as decimal separator.
QString plainNumber(double value);
// Parses the date at the start of a database text ("2003-05-31" or "2003-05-31 00:00:00").
QDate parseIsoDate(QStringView text);

} // namespace report
