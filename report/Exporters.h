#pragma once

// The exporters behind exportReport, each writing one format into an export file.

namespace report {

class Report;
class OutputFile;

// A spreadsheet's sheet holds 1,048,576 rows, its titles among them; a longer report goes on on
// further sheets. sheetRows is that limit, smaller only in tests of the sheets that follow.
inline constexpr unsigned kSheetRows = 1048576;
void writeXlsx(Report &report, OutputFile &file, unsigned sheetRows = kSheetRows);
void writeXml(Report &report, OutputFile &file);
void writeReportFile(Report &report, OutputFile &file, bool compressed);

} // namespace report
