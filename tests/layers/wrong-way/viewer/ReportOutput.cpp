// The viewer exports through the table of formats below it.
#include "export/Formats.h"
#include "report/Report.h"
