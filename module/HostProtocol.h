#pragma once

#include "db/ModuleErrors.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace module {

// What the host hands over on standard input: {"Bconn": ..., "DataProgram": ..., "Nsoc": ...}.
struct HostCall
{
    QString Bconn;
    QDateTime DataProgram;
    QString Nsoc;
};

// The module's own error numbers for the way it is called; a wrong call exits with code 2, any
// other failure with code 1.
inline constexpr long kErrBadCall = db::moduleError(0x01);    // malformed host line or command line
inline constexpr long kErrBadRequest = db::moduleError(0x02); // request file unreadable or refused
inline constexpr long kErrBadDate = db::moduleError(0x03); // DataProgram does not parse as a date
inline constexpr long kErrBadCompany = db::moduleError(0x04); // code that could change a statement
inline constexpr long kErrNoConnectionString = db::moduleError(0x05); // nothing on standard input
inline constexpr long kErrBadDrill = db::moduleError(0x06);           // a --drill argument refused
inline constexpr long kErrDrillNoLine = db::moduleError(0x07);  // no summary line has the values
inline constexpr long kErrNoDisplay = db::moduleError(0x10);    // no screen to open the window on
inline constexpr long kErrDemoDatabase = db::moduleError(0x11); // the demo database cannot be made
// Failed runs that the database reports with no number of its own.
inline constexpr long kErrMissingRates = db::moduleError(0x20); // no rate for days with documents
inline constexpr long kErrZeroRate = db::moduleError(0x21);     // a rate of 0 divides by zero
inline constexpr long kErrOutOfMemory = db::moduleError(0x22);  // more memory than there is
inline constexpr long kErrUnexpected = db::moduleError(0x23);   // a failure with no number at all
inline constexpr long kErrTimeLimit = db::moduleError(0x24);    // statements past --timeout
// The exit code of a run stopped at its time limit, apart from every other failure.
inline constexpr int kExitTimeLimit = 3;

// The process exit code of a failure: 2 for a wrong call or request file, 1 for a failed run.
int exitCodeOf(long number);

// Parses one line from the host; throws db::Error with a number above and a clear description.
HostCall parseHostCall(const QByteArray &line);

// The host's working date: "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd" (midnight).
std::optional<QDateTime> parseProgramDate(const QString &text);

// The company code is written in front of table names: empty, or a qualifier of one to three parts
// each ending in a dot ("dbo.", "Firma01.dbo.", "[Firma 01].dbo.", "Firma01..", "main."). Throws
// db::Error naming it when anything else would make a statement's table name invalid ("Firma01"
// gives "Firma01[TipuriProduse]") or could change a statement.
void checkCompanyCode(const QString &Nsoc);

QByteArray answerOk();
QByteArray answerError(long number, const QString &description);

} // namespace module
