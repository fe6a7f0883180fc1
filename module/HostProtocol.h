#pragma once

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

// Error numbers of the host protocol itself.
inline constexpr long kErrBadCall = 5;       // not JSON, a field missing or of the wrong type
inline constexpr long kErrBadDate = 13;      // DataProgram does not parse as a date
inline constexpr long kErrBadCompany = 3001; // company code that could change a statement

// Parses one line from the host; throws db::Error with a number above and a clear description.
HostCall parseHostCall(const QByteArray &line);

// The host's working date: "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd" (midnight).
std::optional<QDateTime> parseProgramDate(const QString &text);

// The company code is written in front of table names: empty, a name prefix ("Firma01"), or a
// qualifier ending in a dot ("Firma01.dbo.", "[Firma 01].dbo.", "main."). Throws db::Error when it
// holds anything that could change a statement otherwise.
void checkCompanyCode(const QString &Nsoc);

QByteArray answerOk();
QByteArray answerError(long number, const QString &description);

} // namespace module
