#pragma once

#include "db/ModuleErrors.h"

#include <QString>

#include <exception>
#include <string>

namespace db {

// Every failure of the module carries a number and a description, because its messages show both.
class Error : public std::exception
{
public:
    Error(long number, QString description);

    long number() const noexcept { return m_number; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    long m_number;
    QString m_description;
    std::string m_what;
};

// Error numbers raised by the module's own code (the database's native numbers pass through as they
// are).
inline constexpr long kErrConnection = 3709; // the server did not answer in the login time
inline constexpr long kErrSql = 3604;        // statement failed
inline constexpr long kErrNoCurrentRecord = 3021;
inline constexpr long kErrInvalidArgument = 3001; // bad filter, bad argument
inline constexpr long kErrClosed = 3704;          // operation on a closed object

// A connection that cannot be opened, by cause; a driver's own number passes unchanged instead.
inline constexpr long kErrDataSourceNotFound = moduleError(0x30); // no such ODBC data source
inline constexpr long kErrDriverNotLoaded = moduleError(0x31);    // the driver's library won't load
inline constexpr long kErrDatabaseFile = moduleError(0x32);       // SQLite file missing or unusable
inline constexpr long kErrLoginFailed = moduleError(0x33); // refused, with no number of its own

} // namespace db
