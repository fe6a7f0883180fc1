#pragma once

#include "module/CommandLine.h"
#include "query/Request.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace db {
class Connection;
}

namespace module {

// The engine's export code of a format name, 0 when the name is unknown; "raport" is the
// engine's own report file, which `raport-vanzari open` shows again.
int exportCodeOf(const QString &format);

// What the database offers the request, as the window lists it after start-up.
struct DatabaseChoices
{
    int AnContabil = 0;
    QStringList currencies;                          // CmbValuta's items, "Lei" first
    std::vector<std::pair<int, QString>> warehouses; // code and cmbDepozit's item text
};

// The window's choices read from a request file, with the grouping period of cmbGrDAta.
struct BatchRequest
{
    query::Request request;
    QString groupingPeriod;
    QString Nsoc;
};

// Reads the request file: the window's choices under the controls' names, every filter as if it
// had been chosen from its lookup. Keys left out take the window's start-up state; a named period
// ("Perioada") stands for its dates on the working date. Throws db::Error (kErrBadRequest) naming
// the key for an unknown or repeated key, a wrong type or a value the window cannot hold.
BatchRequest parseRequestFile(const QByteArray &json, const DatabaseChoices &choices,
                              const QDate &workingDate = QDate::currentDate());

// Reads the year, the currencies and the warehouses the way start-up does.
DatabaseChoices readDatabaseChoices(db::Connection &connection);

// Where --demo keeps the demo database when no file is named: the user's data folder.
QString defaultDemoFile();
// The demo database at file (or the default place), made when missing; returns its absolute path.
// Throws std::exception when it cannot be made.
QString ensureDemoDatabase(const QString &file);

// Runs the export; messages go to standard error. Returns the process exit code: 0 done,
// 1 refused or failed, 2 a malformed call or request.
int runBatch(const BatchOptions &options);

} // namespace module
