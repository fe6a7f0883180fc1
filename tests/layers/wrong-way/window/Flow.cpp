// The window may use everything below it.
#include "binding/ReportBuild.h"
#include "mesaje/Mesaje.h"
#include "viewer/Crw.h"
