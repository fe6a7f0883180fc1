// A writer may use the engine below it but neither the viewer nor the binding above it.
#include "binding/ReportBuild.h"
#include "export/OutputFile.h"
#include "report/Render.h"
#include "viewer/Crw.h"
