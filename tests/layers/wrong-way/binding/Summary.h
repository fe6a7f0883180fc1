// A binding may use the queries and the engine but not the viewer above them.
#include "query/Request.h"
#include "report/Report.h"
#include "viewer/Crw.h"
