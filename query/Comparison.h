#pragma once

#include <QDate>
#include <QString>

namespace query {

// cmbComparatie's texts: the report alone, or beside the same figures of another window.
inline constexpr char16_t kComparatieFara[] = u"fara";
inline constexpr char16_t kComparatieAnPrecedent[] = u"aceeasi perioada, anul precedent";
inline constexpr char16_t kComparatiePerioadaPrecedenta[] = u"perioada precedenta";

enum class Comparison { None, PreviousYear, PreviousPeriod };

// The comparison a cmbComparatie text names; false for a text that is none of the three.
bool comparisonFromText(const QString &text, Comparison &comparison);

struct DateWindow
{
    QDate from;
    QDate to;
    bool operator==(const DateWindow &) const = default;
};

// The comparison window and the pairing of its periods with the report's are planned by
// planComparison (Calendar.h).

// The window in full dates, "01.05.2025 - 31.05.2025", as headers and column titles show it.
QString windowText(const DateWindow &window);

} // namespace query
