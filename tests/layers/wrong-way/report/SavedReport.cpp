// The engine writes its saved report to a device and knows nothing of the writers' output file.
#include "export/OutputFile.h"
#include "report/Report.h"
