// Entry point of the loadable extension that gives a SQLite ODBC connection the module's T-SQL
// functions.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "db/SqliteDialect.h"

extern "C" int sqlite3_extension_init(sqlite3 *handle, char **, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    db::registerTsqlFunctions(handle);
    return SQLITE_OK;
}
