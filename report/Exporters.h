#pragma once

// The exporters behind exportReport, each writing one format into an export file.

namespace report {

class Report;
class OutputFile;

void writeXlsx(Report &report, OutputFile &file);
void writeXml(Report &report, OutputFile &file);
void writeReportFile(Report &report, OutputFile &file, bool compressed);

} // namespace report
