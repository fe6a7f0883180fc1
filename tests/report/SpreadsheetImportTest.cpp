// The spreadsheet CSV opened as a Romanian LibreOffice opens it on a double click: its import
// dialog's defaults (Tab, comma and semicolon as separators, no formula evaluation, no detection of
// special numbers, Romanian number forms), every cell read back and checked against the programs'
// CSV of the same report.

#include "Csv.h"
#include "Fixture.h"
#include "ReadBack.h"

#include "export/FlatTable.h"
#include "export/Formats.h"
#include "report/Format.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The dialog's defaults as the import filter's options: separators Tab, comma and semicolon, the
// double quote around texts, UTF-8, from line 1, Romanian, quoted fields not forced to text,
// special numbers not detected, spaces kept, formulas not evaluated.
const QString kRomanianDefaults =
    u"CSV:9/44/59,34,76,1,,1048,false,false,false,false,false,false,false,false,false,false"_s;

// The cells of the first sheet as LibreOffice imported them: [type, value] with type "n" for a
// number, "d" for a date (value yyyy-mm-dd), "s" for a text; null for an empty cell.
QJsonArray importedByLibreOffice(const QString &csvPath, const QString &workDir)
{
    const QString profile = QUrl::fromLocalFile(workDir + u"/profile"_s).toString();
    const ProgramRun convert = runProgram(
        u"soffice"_s,
        {u"-env:UserInstallation="_s + profile, u"--headless"_s, u"--norestore"_s,
         u"--convert-to"_s, u"xlsx:Calc MS Excel 2007 XML"_s, u"--infilter="_s + kRomanianDefaults,
         csvPath, u"--outdir"_s, workDir + u"/out"_s},
        {}, {{u"HOME"_s, workDir}});
    EXPECT_EQ(convert.exitCode, 0) << convert.err.toStdString();
    const QString book = workDir + u"/out/"_s + QFileInfo(csvPath).completeBaseName() + u".xlsx"_s;
    EXPECT_TRUE(QFile::exists(book)) << convert.out.toStdString() << convert.err.toStdString();
    const char *script = R"(
import datetime, json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def cell(c):
    if c.value is None: return None
    if isinstance(c.value, datetime.datetime): return ["d", c.value.date().isoformat()]
    if isinstance(c.value, (int, float)): return ["n", c.value]
    return ["s", c.value]
json.dump([[cell(c) for c in r] for r in sheet.iter_rows()], sys.stdout)
)";
    const QString python =
        QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
    return QJsonDocument::fromJson(run(python, {u"-c"_s, QString::fromUtf8(script), book}).toUtf8())
        .array();
}

struct Checked
{
    int cells = 0;
    int wrong = 0;
    QStringList faults;
};

// Every cell of the imported sheet against the programs' CSV: a text as the same text (a code
// or a formula-like text may be led by the invisible word joiner that keeps it a text; a code
// written as a plain whole number, "4634", may be that number, which shows the same), a figure
// as a number of the value the report prints, a date as that date, an empty field as an empty
// cell; a cell beyond the row's fields is wrong.
Checked compare(const QJsonArray &sheet, const std::vector<QStringList> &program,
                const std::vector<exports::FlatColumn> &columns)
{
    Checked c;
    const qsizetype rows = std::max<qsizetype>(sheet.size(), qsizetype(program.size()));
    for (qsizetype r = 0; r < rows; ++r) {
        const QJsonArray got = r < sheet.size() ? sheet[r].toArray() : QJsonArray();
        const QStringList want =
            std::size_t(r) < program.size() ? program[std::size_t(r)] : QStringList();
        const qsizetype width = std::max(got.size(), want.size());
        for (qsizetype k = 0; k < width; ++k) {
            ++c.cells;
            const QJsonArray cell = k < got.size() ? got[k].toArray() : QJsonArray();
            const QString type = cell.isEmpty() ? QString() : cell[0].toString();
            bool right = false;
            if (k >= want.size()) {
                right = cell.isEmpty();
            } else if (want[k].isEmpty()) {
                right = cell.isEmpty();
            } else if (r == 0 || columns[std::size_t(k)].decimals == -1) {
                QString text = cell.isEmpty() ? QString() : cell[1].toString();
                if (text.startsWith(QChar(0x2060)))
                    text.remove(0, 1);
                static const QRegularExpression plain(u"^[1-9][0-9]{0,14}$"_s);
                right = (type == u"s"_s && text == want[k]) ||
                        (type == u"n"_s && plain.match(want[k]).hasMatch() &&
                         cell[1].toDouble() == want[k].toDouble());
            } else if (columns[std::size_t(k)].decimals == -2) {
                right = type == u"d"_s && cell[1].toString() == want[k];
            } else {
                const double value =
                    report::roundDecimal(want[k].toDouble(), columns[std::size_t(k)].decimals);
                right = type == u"n"_s && std::fabs(cell[1].toDouble() - value) < 1e-9;
            }
            if (!right) {
                ++c.wrong;
                c.faults << u"row %1 column %2: %3 for %4"_s.arg(r + 1).arg(k + 1).arg(
                    QString::fromUtf8(QJsonDocument(cell).toJson(QJsonDocument::Compact)),
                    k < want.size() ? want[k] : u"(none)"_s);
            }
        }
    }
    return c;
}

TEST(SpreadsheetImport, EveryCellOpensAsTheProgramsCsvHoldsIt)
{
    fixture::Database db;
    db.detail();
    // Thousands, decimals beyond the printed two, a negative line, codes led by zeros or signs,
    // a name a spreadsheet would run as a formula and one led by a tab.
    db.exec(u"UPDATE R SET Pret = 1473.4, Document = '0046', CodProdus = '0007', "
            u"CodClientG = 'C1; =SUM(A1;A2)' WHERE rowid = 1"_s);
    db.exec(u"UPDATE R SET Pret = 1234.567, CodProdus = '-2', "
            u"CodClientG = 'C1; =SUM(A1;A2)' WHERE rowid = 2"_s);
    db.exec(u"UPDATE R SET CodClientG = 'C2; ' || char(9) || 'Beta, \"SRL\"', "
            u"CodProdus = '1E5' WHERE rowid IN (3, 5)"_s);
    db.exec(u"UPDATE R SET Pret = 1000000.125, CodClient = '+40', CodClientG = 'C1; "
            u"=SUM(A1;A2)' WHERE rowid = 4"_s);
    const auto connection = db.connect();
    const auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    fixture::bindDetailed(*r, *connection, {u"CodClientG"_s});
    r->run();
    const QString programPath = db.dir() + u"/programe.csv"_s;
    const QString sheetPath = db.dir() + u"/foaie.csv"_s;
    exports::exportReport(*r, exports::kFormatCsv, programPath);
    exports::exportReport(*r, exports::kFormatCsvSpreadsheet, sheetPath);
    const CsvText program = CsvText::parse(readFile(programPath));
    ASSERT_TRUE(program.wellFormed);
    ASSERT_EQ(program.records.size(), 6u);

    // The spreadsheet's titles name each quantity's unit as well.
    const exports::FlatTable table(*r);
    std::vector<QStringList> expected = program.records;
    expected[0] = table.titles();
    const Checked c =
        compare(importedByLibreOffice(sheetPath, db.dir()), expected, table.columns());
    std::printf("LibreOffice import: %d cells checked, %d wrong\n", c.cells, c.wrong);
    EXPECT_EQ(c.cells, 6 * 14);
    EXPECT_EQ(c.wrong, 0) << c.faults.join(u'\n').toStdString();
}

} // namespace
