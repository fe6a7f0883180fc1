#pragma once

#include <cstdint>

namespace db {

// The module numbers its own failures in a block no database, ODBC driver or system call reports
// (0x80040200 to 0x800402FF, negative as 32-bit numbers), so that a host can always tell them from
// the database's native numbers, which pass through unchanged.
inline constexpr long kModuleErrorFirst = long(std::int32_t(0x80040200u));
inline constexpr long kModuleErrorLast = long(std::int32_t(0x800402FFu));

constexpr long moduleError(int offset)
{
    return kModuleErrorFirst + offset;
}

constexpr bool isModuleError(long number)
{
    return number >= kModuleErrorFirst && number <= kModuleErrorLast;
}

} // namespace db
