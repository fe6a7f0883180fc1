#pragma once

#include <QDate>
#include <QString>

namespace db {
class Connection;
}
namespace window {
class Mesaje;
}

namespace query {

// The two statements that look for document dates of the interval without a usable rate.
QString rateGapsIesiri(const QString &currency, const QDate &from, const QDate &to);
QString rateGapsDocIntE(const QString &currency, const QDate &from, const QDate &to);

// True when a report in this currency may be built: "Lei", or a rate row other than 0 exists for
// every date with documents. Otherwise tells the user how many days lack one and from which day,
// and returns False; a failure of its own also gives False, silently.
bool VerificaCurs(db::Connection &priza, window::Mesaje &mesaje, const QString &currency,
                  const QDate &from, const QDate &to);

} // namespace query
