// A query that reaches up into the window for its message box.
#include "db/Connection.h"
#include "query/Request.h"
#include "window/Mesaje.h"
