// The report as a spreadsheet table: typed cells with number formats, a bold frozen header row
// with a filter, fitted columns, and a sheet that says what the request was.

#include "export/XlsxExport.h"
#include "export/FlatTable.h"
#include "export/ZipStream.h"
#include "report/Format.h"
#include "report/Report.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

using namespace report;

namespace exports {

namespace {

// Columns wider than this are cut on screen; the cell keeps its whole text.
constexpr double kMaxWidth = 60;
// Widths are measured on the first lines only, which is enough for a table of like rows.
constexpr std::size_t kMeasuredLines = 1000;
// Day 0 of a spreadsheet's dates.
const qint64 kSerialEpoch = QDate(1899, 12, 30).toJulianDay();

// A cell holds at most 32,767 characters; a longer text is cut where it says so, never dropped.
constexpr qsizetype kCellCharacters = 32767;

// Returns the UTF-8 of a cell's text. A text over kCellCharacters characters (code points) is cut,
// and a mark giving the full count is appended, so the stored text still fits in a cell.
QByteArray cellText(const QString &text)
{
    // A text's UTF-16 size is never below its count of code points. A text of at most half the
    // limit in UTF-16 units is therefore short enough and skips the conversion to UCS-4.
    if (text.size() <= kCellCharacters / 2)
        return text.toUtf8();
    const QList<uint> characters = text.toUcs4();
    // The limit counts code points. A text of 20,000 surrogate pairs is 40,000 UTF-16 units but
    // only 20,000 characters, so it is kept whole.
    if (characters.size() <= kCellCharacters)
        return text.toUtf8();
    // The kept part is shortened by the mark's own length, so text and mark together stay at the
    // limit. For 40,000 characters, the first 32,767 minus the mark's length are kept, then the
    // mark naming 40,000.
    const QString mark = u" [... taiat: %1 caractere]"_s.arg(characters.size());
    return (QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                              kCellCharacters - mark.size()) +
            mark)
        .toUtf8();
}

// zlib's fastest level: a sheet's XML is mostly repeated markup, which the fastest level already
// packs to about a tenth, and the archive is written in the time the table takes to walk.
constexpr int kCompression = 1;
// Sheet XML goes to the compressing thread in blocks of about this many bytes.
constexpr qsizetype kBlock = 1 << 20;

// The letters of a 0-based column: A, B, ..., Z, AA, ...
QByteArray columnLetters(int column)
{
    QByteArray letters;
    // Works in bijective base 26: c is 1-based, each step takes the last letter from (c - 1) % 26,
    // and then moves on to the remaining prefix. For column 27, c = 28 gives 'B', then c = 1 gives
    // 'A', so the result is "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(char('A' + (c - 1) % 26));
    return letters;
}

void appendNumber(QByteArray &out, double value)
{
    char buffer[32];
    // to_chars without a precision writes the shortest text that reads back as the same double. It
    // ignores the locale, so the decimal point is '.'; 32 bytes hold any such form.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

void appendInteger(QByteArray &out, std::uint64_t value)
{
    // 24 bytes hold the 20 digits of the largest 64-bit value.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

// XML text with the markup characters escaped; an attribute's quotes as well.
QByteArray xmlEscaped(const QByteArray &utf8)
{
    // Reserved for the usual case with nothing to escape; each escape only grows the array.
    QByteArray out;
    out.reserve(utf8.size());
    // Works byte by byte on UTF-8: the four markup characters are ASCII and never occur inside a
    // multi-byte sequence, so other bytes pass through unchanged. Apostrophes are not escaped,
    // since the attributes built here use double quotes.
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isHex(char c)
{
    // Matches the four hex digits of a _xHHHH_ escape, in either case.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// A text cell as the sheet's XML holds it: markup characters escaped, and a character XML cannot
// hold (a control character, U+FFFE, U+FFFF) written as the spreadsheet's escape _xHHHH_, which
// gives the character back on opening; an underscore that would read as such an escape is itself
// escaped, so a name holding "_x0041_" stays as it is.
QByteArray cellXml(const QString &text)
{
    // The text is cut to the cell limit first, so the escaping below works on what is actually
    // stored.
    const QByteArray utf8 = cellText(text);
    QByteArray out;
    out.reserve(utf8.size() + 40);
    // Leading or trailing whitespace would be dropped on reading without xml:space="preserve".
    const bool spaced = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    out += spaced ? "<is><t xml:space=\"preserve\">" : "<is><t>";
    // Writes a code as _x, four upper-case hex digits and _, so 0x1B becomes _x001B_.
    auto escape = [&out](unsigned code) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", code);
        out += "_x";
        out += hex;
        out += '_';
    };
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c < 0x20 && c != '\t' && c != '\n') {
            escape(c);
        } else if (c == 0xEF && i + 2 < n && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
            escape(static_cast<unsigned char>(utf8[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF);
            i += 2;
        } else if (c == '_' && i + 6 < n && utf8[i + 1] == 'x' && isHex(utf8[i + 2]) &&
                   isHex(utf8[i + 3]) && isHex(utf8[i + 4]) && isHex(utf8[i + 5]) &&
                   utf8[i + 6] == '_') {
            escape('_');
        } else {
            // Multi-byte sequences other than the two noncharacters are copied byte for byte.
            out += char(c);
        }
    }
    out += "</t></is>";
    return out;
}

// The width a spreadsheet stores for a column that shows the given number of characters: the
// characters at 7 pixels, 5 pixels of margin, in 256ths of a character.
double storedWidth(double characters)
{
    // A zero or negative width is stored as 0.
    if (characters <= 0)
        return 0;
    // Under one character the width scales at 12 pixels per character with no margin. For example,
    // 10 characters give 70 + 5 = 75 pixels, and 0.5 gives 6 pixels.
    const double pixels =
        characters < 1 ? std::floor(characters * 12 + 0.5) : std::floor(characters * 7 + 0.5) + 5;
    // Converts pixels back to characters of 7 pixels, truncated to 1/256: 75 pixels give floor(75
    // / 7 * 256) / 256 = 2742 / 256 = 10.7109375.
    return std::floor(pixels / 7 * 256) / 256;
}

// How a column's cells are written: as inline strings, as integers parsed from text, as formatted
// numbers, or as date serials.
enum class Kind { Text, WholeNumber, Number, Date };

// Per-column state for writing and sizing a sheet. It is filled once from the table's column info
// and then updated as cells arrive.
struct Column
{
    Kind kind = Kind::Text;
    // Used only for numbers; percentages set it to 1 and quantities to 3.
    int decimals = 2;
    bool percent = false;
    int style = 0; // the cell format's index in the styles, 0 for none
    // In characters. It starts from the title and grows with the measured cells, and is capped
    // when the widths are fixed.
    double width = 0;
    QByteArray reference; // the column's letters
    // The last text written, since group labels and codes repeat from line to line.
    QString lastText;
    // The cell XML for lastText, reused while the text repeats; used only by text columns.
    QByteArray lastXml;
    // lastText parsed as an integer, used by WholeNumber columns.
    double lastNumber = 0;
};

// Matches the column name exactly.
bool isQuantity(const QString &name)
{
    return name == u"Cantitatea"_s || name == u"BucBax"_s || name == u"Cutii"_s;
}

// Builds a format code with a thousands separator: 2 decimals give "#,##0.00" and 0 gives "#,##0".
QByteArray numberFormat(const QString &name, int decimals)
{
    // Quantities and boxes show up to three decimals; money, rates and percentages the page's.
    if (isQuantity(name))
        return "#,##0.0##";
    if (decimals <= 0)
        return "#,##0";
    return "#,##0." + QByteArray(decimals, '0');
}

constexpr char kXmlDeclaration[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// The fonts (plain and bold), fills, borders and base cell style every book of the module shares.
constexpr char kStyleBase[] =
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
    "</fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "</borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
    "borderId=\"0\"/></cellStyleXfs>";
// The default namespace of the workbook and worksheet parts, and the r prefix used by the
// workbook's sheet references.
constexpr char kMainNamespaces[] =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The styles of the book: the default cell, bold titles, then one per number pattern.
class Styles
{
public:
    // Index 1 of cellXfs is the bold font; index 0 is the plain default.
    static constexpr int kBold = 1;
    // Returns a pattern's cellXfs index, adding the pattern on first use. Equal patterns share one
    // style: the first pattern gets 2, a repeat of it 2 again, and the next new one 3.
    int forPattern(const QByteArray &pattern)
    {
        // A linear search, over one entry per distinct column format.
        for (std::size_t i = 0; i < m_patterns.size(); ++i)
            if (m_patterns[i] == pattern)
                return int(i) + 2;
        m_patterns.push_back(pattern);
        return int(m_patterns.size()) + 1;
    }
    // The order of cellXfs must match forPattern's indices: plain, then bold, then one entry per
    // pattern in insertion order.
    QByteArray xml() const
    {
        QByteArray out = kXmlDeclaration;
        out += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
        if (!m_patterns.empty()) {
            // Custom number formats take ids from 164 upward, past the built-in ones; the i-th
            // pattern gets 164 + i.
            out += "<numFmts count=\"" + QByteArray::number(m_patterns.size()) + "\">";
            for (std::size_t i = 0; i < m_patterns.size(); ++i)
                out += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"" +
                       xmlEscaped(m_patterns[i]) + "\"/>";
            out += "</numFmts>";
        }
        out += kStyleBase;
        // The count is the two fixed entries plus one per pattern.
        out += "<cellXfs count=\"" + QByteArray::number(m_patterns.size() + 2) + "\">";
        out += "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
        out += "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
               "applyFont=\"1\"/>";
        for (std::size_t i = 0; i < m_patterns.size(); ++i)
            out += "<xf numFmtId=\"" + QByteArray::number(164 + i) +
                   "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                   "applyNumberFormat=\"1\"/>";
        out += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
               "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\"/>"
               "</styleSheet>";
        return out;
    }

private:
    std::vector<QByteArray> m_patterns;
};

// A sheet's XML up to its first data row: the view with the frozen title row, the columns'
// widths, and the title row itself.
QByteArray sheetHead(bool selected, bool frozen, const std::vector<double> &widths,
                     const QByteArray &titleRow)
{
    // The parts follow the schema's order: sheetViews, sheetFormatPr, cols, sheetData. The caller
    // then appends the rows and sheetTail.
    QByteArray out = kXmlDeclaration;
    out += "<worksheet ";
    out += kMainNamespaces;
    out += "><sheetViews><sheetView ";
    // Callers pass true only for the sheet that opens as the selected tab.
    if (selected)
        out += "tabSelected=\"1\" ";
    out += "workbookViewId=\"0\">";
    // Freezing the first row keeps the titles in sight; the view opens scrolled to A2 below them.
    if (frozen)
        out += "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
               "state=\"frozen\"/><selection pane=\"bottomLeft\"/>";
    out += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!widths.empty()) {
        out += "<cols>";
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // Each column gets its own col element, with min and max both set to its 1-based
            // index.
            const QByteArray index = QByteArray::number(c + 1);
            out += "<col min=\"" + index + "\" max=\"" + index + "\" width=\"";
            appendNumber(out, storedWidth(widths[c]));
            out += "\" customWidth=\"1\"/>";
        }
        out += "</cols>";
    }
    out += "<sheetData>";
    out += titleRow;
    return out;
}

// Closes sheetData, then writes the optional autoFilter (which the schema places before
// pageMargins) and the page margins.
QByteArray sheetTail(const QByteArray &filter)
{
    QByteArray out = "</sheetData>";
    if (!filter.isEmpty())
        out += "<autoFilter ref=\"" + filter + "\"/>";
    out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
           "header=\"0.3\" footer=\"0.3\"/></worksheet>";
    return out;
}

// A row of bold titles as the sheet's first row.
QByteArray titleRow(const QStringList &titles, const std::vector<Column> &columns)
{
    // The title row is row 1; data rows follow from row 2.
    QByteArray out = "<row r=\"1\">";
    for (qsizetype i = 0; i < titles.size(); ++i)
        out += "<c r=\"" + columns[std::size_t(i)].reference + "1\" s=\"" +
               QByteArray::number(Styles::kBold) + "\" t=\"inlineStr\">" + cellXml(titles[i]) +
               "</c>";
    out += "</row>";
    return out;
}

struct Sheet
{
    // Shown as the sheet's tab name; it is escaped when the workbook is written.
    QByteArray name;
    // The filter runs from A1 to this column and row ("O", "6"); a sheet without one has none.
    QByteArray lastColumn;
    QByteArray lastRow;
    QByteArray filter() const
    {
        // lastColumn "O" and lastRow "6" give "A1:O6".
        return lastRow.isEmpty() ? QByteArray() : "A1:" + lastColumn + lastRow;
    }
};

// Builds a three-column sheet of label, value and code, with one row per exported parameter. A
// first row names the report and a last row gives its print time.
QByteArray parametersSheet(Report &report)
{
    // Taken by value, since lines are added at both ends.
    Report::Parameters lines = report.exportedParameters();
    lines.insert(lines.begin(), {u"Raport"_s, report.title(), {}});
    lines.push_back({u"Generat la"_s, report.printDate().toString(u"dd.MM.yyyy HH:mm"_s), {}});
    std::vector<Column> columns(3);
    for (int c = 0; c < 3; ++c)
        columns[std::size_t(c)].reference = columnLetters(c);
    const QStringList titles{u"Parametru"_s, u"Valoare"_s, u"Cod"_s};
    // The starting widths are the lengths of the three titles; each filled cell can widen its
    // column.
    qsizetype widths[] = {9, 7, 3};
    QByteArray rows;
    int row = 2;
    for (const Report::Parameter &line : lines) {
        const QString *cells[] = {&line.label, &line.value, &line.code};
        const QByteArray number = QByteArray::number(row);
        rows += "<row r=\"" + number + "\">";
        for (std::size_t c = 0; c < 3; ++c) {
            // Empty cells are left out, so a parameter without a code has no cell in column C.
            if (cells[c]->isEmpty())
                continue;
            rows += "<c r=\"" + columns[c].reference + number + "\" t=\"inlineStr\">" +
                    cellXml(*cells[c]) + "</c>";
            widths[c] = std::max(widths[c], cells[c]->size());
        }
        rows += "</row>";
        ++row;
    }
    std::vector<double> shown;
    for (const qsizetype w : widths)
        shown.push_back(std::min(kMaxWidth * 2, double(w) + 2));
    // This sheet has no filter and no frozen row, and is not the selected tab.
    return sheetHead(false, false, shown, titleRow(titles, columns)) + rows + sheetTail({});
}

// The parts that tie the sheets together: content types, relationships, the workbook.
void writePackage(ZipStream &zip, const std::vector<Sheet> &sheets, const QByteArray &styles)
{
    // Sheets are numbered from 1 in the part names and relationship ids, and their list order is
    // the tab order.
    const auto sheetCount = qsizetype(sheets.size());
    QByteArray types = kXmlDeclaration;
    types += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/"
             "vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    // Each sheet part needs its own override, because the xml default type does not mark it as a
    // worksheet.
    for (qsizetype i = 1; i <= sheetCount; ++i)
        types += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(i) +
                 ".xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "</Types>";

    QByteArray rootRels = kXmlDeclaration;
    rootRels += "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                "</Relationships>";

    QByteArray bookRels = kXmlDeclaration;
    bookRels += "<Relationships "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Sheet i is rId i, so the styles relationship takes the next free id, sheetCount + 1.
    for (qsizetype i = 1; i <= sheetCount; ++i)
        bookRels += "<Relationship Id=\"rId" + QByteArray::number(i) +
                    "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/worksheet\" Target=\"worksheets/sheet" +
                    QByteArray::number(i) + ".xml\"/>";
    bookRels += "<Relationship Id=\"rId" + QByteArray::number(sheetCount + 1) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "styles\" Target=\"styles.xml\"/></Relationships>";

    QByteArray book = kXmlDeclaration;
    book += "<workbook ";
    book += kMainNamespaces;
    book += "><bookViews><workbookView/></bookViews><sheets>";
    // sheetId and r:id both follow the list position, and r:id must match the ids in bookRels.
    for (qsizetype i = 0; i < sheetCount; ++i)
        book += "<sheet name=\"" + xmlEscaped(sheets[std::size_t(i)].name) + "\" sheetId=\"" +
                QByteArray::number(i + 1) + "\" r:id=\"rId" + QByteArray::number(i + 1) + "\"/>";
    book += "</sheets>";
    // A filtered range is also named, as a spreadsheet names it when it sets a filter itself.
    QByteArray names;
    // localSheetId is 0-based, unlike sheetId.
    for (qsizetype i = 0; i < sheetCount; ++i) {
        const Sheet &sheet = sheets[std::size_t(i)];
        if (sheet.lastRow.isEmpty())
            continue;
        // The sheet name is quoted with any apostrophe doubled, so a name like a'b gives
        // 'a''b'!$A$1:$O$6.
        names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" +
                 QByteArray::number(i) + "\" hidden=\"1\">" +
                 xmlEscaped("'" + QByteArray(sheet.name).replace("'", "''") + "'!$A$1:$" +
                            sheet.lastColumn + '$' + sheet.lastRow) +
                 "</definedName>";
    }
    if (!names.isEmpty())
        book += "<definedNames>" + names + "</definedNames>";
    book += "</workbook>";

    // These parts follow the sheets' entries in the archive, each written as one complete entry.
    const std::pair<const char *, const QByteArray *> parts[] = {
        {"[Content_Types].xml", &types}, {"_rels/.rels", &rootRels},
        {"xl/workbook.xml", &book},      {"xl/_rels/workbook.xml.rels", &bookRels},
        {"xl/styles.xml", &styles},
    };
    for (const auto &[name, bytes] : parts) {
        zip.beginEntry(name);
        zip.write(*bytes);
        zip.endEntry();
    }
}

} // namespace

// Writes the table as one or more data sheets, then a parameters sheet, then the package parts.
// Rows are streamed to the archive in blocks once the first kMeasuredLines lines have been held
// back to measure the columns. With sheetRows of 2 or more, a data sheet holds at most sheetRows
// rows, title included.
void writeXlsx(Report &report, OutputFile &file, unsigned sheetRows)
{
    FlatTable table(report);
    Styles styles;
    std::vector<Column> columns(table.columns().size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const FlatColumn &info = table.columns()[c];
        Column &column = columns[c];
        column.reference = columnLetters(int(c));
        QByteArray pattern;
        // A decimals value of -2 marks a date column.
        if (info.decimals == -2) {
            column.kind = Kind::Date;
            pattern = "dd.mm.yyyy";
        } else if (info.percent) {
            // A spreadsheet holds a change as a fraction shown as percent.
            column.kind = Kind::Number;
            column.percent = true;
            column.decimals = 1;
            pattern = "0.0%";
        } else if (info.decimals >= 0) {
            column.kind = Kind::Number;
            // Quantities measure with 3 decimals, matching their format's up to three digits;
            // other numbers use the column's own decimals.
            column.decimals = isQuantity(info.name) ? 3 : info.decimals;
            pattern = numberFormat(info.name, info.decimals);
        } else if (!info.level && table.wholeNumbersOnly(int(c))) {
            // Document numbers sort and filter as numbers when every one of them is a number.
            column.kind = Kind::WholeNumber;
            pattern = "0";
        }
        // Plain text columns keep style 0 and add nothing to the styles.
        if (!pattern.isEmpty())
            column.style = styles.forPattern(pattern);
        column.width = double(info.title().size()) + 3; // room for the filter's button
    }
    const QByteArray titles = titleRow(table.titles(), columns);
    // The filter covers the header's columns, and at least column A when the header is empty.
    const QByteArray lastColumn =
        columnLetters(int(std::max<qsizetype>(table.header().size(), 1) - 1));

    ZipStream zip(file, kCompression);
    // Names the data sheets, with a number from the second sheet on: "Sumar", then "Sumar 2".
    const QByteArray kind = report.definition().summary ? "Sumar" : "Detaliat";
    std::vector<Sheet> sheets;
    std::vector<double> widths;
    QByteArray out;
    // Reserves a block plus some slack, since out can pass kBlock by a row before it is flushed.
    out.reserve(kBlock + (1 << 16));
    std::uint64_t row = 1; // the 1-based row of the last line written
    std::size_t line = 0;
    bool started = false; // whether the sheet's entry has begun; rows wait for the widths first
    // The sheet's beginning is written once the first lines have measured the columns.
    auto start = [&]() {
        // The widths are fixed once, from the first sheet's measured lines. Later sheets reuse
        // them, because each head is written before that sheet's rows arrive.
        if (widths.empty())
            for (const Column &c : columns)
                widths.push_back(std::min(kMaxWidth, c.width));
        // The part number is the count of sheets already ended plus one.
        zip.beginEntry("xl/worksheets/sheet" + QByteArray::number(qsizetype(sheets.size()) + 1) +
                       ".xml");
        // Only the first data sheet opens as the selected tab.
        zip.write(sheetHead(sheets.empty(), true, widths, titles));
        started = true;
    };
    // Closes the current sheet. It writes the head if the sheet ended before kMeasuredLines lines,
    // flushes pending rows, records the sheet's name and filter range, and resets the row count
    // for the next sheet.
    auto endSheet = [&]() {
        if (!started)
            start();
        zip.write(std::exchange(out, QByteArray()));
        out.reserve(kBlock + (1 << 16));
        const QByteArray name =
            sheets.empty() ? kind : kind + ' ' + QByteArray::number(qsizetype(sheets.size()) + 1);
        sheets.push_back(
            {name, lastColumn, QByteArray::number(qulonglong(std::max<std::uint64_t>(row, 2)))});
        zip.write(sheetTail(sheets.back().filter()));
        zip.endEntry();
        started = false;
        row = 1;
    };
    QByteArray rowNumber;
    // Opens a cell element such as <c r="B5" s="3" t="inlineStr">; a style of 0 and a null type
    // are left out.
    auto reference = [&](const Column &column, int style, const char *type) {
        out += "<c r=\"";
        out += column.reference;
        // rowNumber is set by beginRow and shared by every cell of the row.
        out += rowNumber;
        if (style != 0) {
            out += "\" s=\"";
            appendInteger(out, std::uint64_t(style));
        }
        out += '"';
        if (type) {
            out += " t=\"";
            out += type;
            out += '"';
        }
        out += '>';
    };
    // Rows are numbered per sheet, not per table: row restarts from 1 after each endSheet.
    auto beginRow = [&]() {
        ++row;
        rowNumber.clear();
        appendInteger(rowNumber, row);
        out += "<row r=\"";
        out += rowNumber;
        out += "\">";
    };
    // A number cell has no type attribute; the column's style gives its format.
    auto numberCell = [&](const Column &column, double value) {
        reference(column, column.style, nullptr);
        out += "<v>";
        appendNumber(out, value);
        out += "</v></c>";
    };
    bool rowOpen = false;

    // walk calls the first function for each cell of a line and the second at the end of each
    // line. The row element is opened on the line's first cell.
    table.walk(
        [&](int c, FlatCell type, double number, const QString &text) {
            if (!rowOpen) {
                beginRow();
                rowOpen = true;
            }
            Column &column = columns[std::size_t(c)];
            // Only the first kMeasuredLines lines of the whole table widen columns.
            const bool measure = line < kMeasuredLines;
            switch (type) {
            case FlatCell::Null:
                // A Null cell writes nothing, though the row has already been opened.
                return;
            case FlatCell::Date:
                // The number is a day on the same Julian scale as kSerialEpoch, so the difference
                // is the spreadsheet's serial: 31 Dec 1899 gives 1.
                numberCell(column, number - double(kSerialEpoch));
                if (measure)
                    column.width = std::max(column.width, 12.0);
                return;
            case FlatCell::Number: {
                // A percent column holds a change given in percent: 12.5 is stored as 0.125 and
                // shown as 12.5% by the 0.0% format.
                const double value = column.percent ? number / 100.0 : number;
                // NaN and infinities have no valid number text, so the cell is left out.
                if (!std::isfinite(value))
                    return;
                numberCell(column, value);
                if (measure)
                    column.width = std::max(
                        column.width, double(formatNumber(number, column.decimals).size()) + 2);
                return;
            }
            case FlatCell::Text:
                if (text.isEmpty())
                    return;
                // Group labels and codes repeat from line to line, so the escaped XML, or the
                // parsed number, is reused until the column's text changes.
                if (text != column.lastText) {
                    column.lastText = text;
                    if (column.kind == Kind::WholeNumber)
                        column.lastNumber = double(text.toLongLong());
                    else
                        column.lastXml = cellXml(text);
                }
                if (column.kind == Kind::WholeNumber) {
                    numberCell(column, column.lastNumber);
                } else {
                    // Text is written as an inline string with no style.
                    reference(column, 0, "inlineStr");
                    out += column.lastXml;
                    out += "</c>";
                }
                if (measure)
                    column.width = std::max(column.width, double(text.size()) + 2);
                return;
            }
        },
        [&]() {
            // A line with no cells still gets an empty row element, so rows and lines stay in
            // step.
            if (!rowOpen)
                beginRow();
            rowOpen = false;
            out += "</row>";
            ++line;
            // The head, with the widths, must enter the entry before any row. When the
            // kMeasuredLines-th line ends, the widths are fixed and the held rows can follow.
            if (!started && line >= kMeasuredLines)
                start();
            // Until the head is written, rows accumulate in out; afterwards they are flushed at
            // about kBlock bytes.
            if (started && out.size() >= kBlock) {
                zip.write(std::exchange(out, QByteArray()));
                out.reserve(kBlock + (1 << 16));
            }
            // row counts the title row, so with sheetRows 1,048,576 a sheet takes the title plus
            // 1,048,575 lines. row is already 2 after the first line, so a sheetRows of 0 or 1
            // never matches and one sheet takes every line.
            if (row == sheetRows)
                endSheet();
        });
    // Ends the last sheet, writing its head first if the whole table had fewer than kMeasuredLines
    // lines.
    endSheet();

    // The parameters sheet comes last and has no filter; its part number is the new count of
    // sheets.
    sheets.push_back({"Parametri", {}, {}});
    zip.beginEntry("xl/worksheets/sheet" + QByteArray::number(qsizetype(sheets.size())) + ".xml");
    zip.write(parametersSheet(report));
    zip.endEntry();
    // The package parts are written after all sheets, once styles holds every pattern used.
    writePackage(zip, sheets, styles.xml());
    zip.finish();
}

namespace {

// The matrix book's styles: the default cell, bold, a figure, a bold figure (the totals).
QByteArray matrixStyles()
{
    // Fixed styles at indices 0 to 3, referred to by writeMatrixXlsx as kText, kBoldText, kFigure
    // and kBoldFigure. Both figure styles use format 164: two decimals with thousands separators.
    QByteArray out = kXmlDeclaration;
    out += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00\"/></numFmts>";
    out += kStyleBase;
    out += "<cellXfs count=\"4\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyFont=\"1\"/>"
           "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"164\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyNumberFormat=\"1\" applyFont=\"1\"/>"
           "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
           "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\"/>"
           "</styleSheet>";
    return out;
}

} // namespace

// Writes a matrix as one sheet, followed by a parameters sheet. Row labels sit on the left, then
// one or two figure columns for each matrix column and for the total. A first pass over the rows
// measures the label widths, because the head with the widths must come before the rows.
void writeMatrixXlsx(Report &summary, const Matrix &matrix, MatrixFigure figure,
                     const QStringList &rowHeads, const QStringList &columnTitles, OutputFile &file)
{
    // Indices into matrixStyles' cellXfs.
    constexpr int kText = 0, kBoldText = 1, kFigure = 2, kBoldFigure = 3;
    const int labels = int(rowHeads.size());
    QStringList titles = rowHeads;
    // With Both, quantity and value sit side by side, so each matrix column takes two sheet
    // columns.
    const int figures = figure == MatrixFigure::Both ? 2 : 1;
    auto addTitles = [&](const QString &title) {
        if (figure == MatrixFigure::Both)
            titles << title + u" Cantitate"_s << title + u" Valoare"_s;
        else
            titles << title;
    };
    for (const QString &title : columnTitles)
        addTitles(title);
    addTitles(u"Total"_s);
    std::vector<Column> columns(std::size_t(titles.size()));
    std::vector<double> widths;
    for (qsizetype c = 0; c < titles.size(); ++c) {
        columns[std::size_t(c)].reference = columnLetters(int(c));
        widths.push_back(std::min(kMaxWidth, double(titles[c].size()) + 2));
    }
    // Which of a level's columns split its "code; name" label, as the row heads say.
    std::vector<bool> split;
    // d walks the matrix's down levels and h walks the row heads. A level whose next head starts
    // with "Denumire " takes two heads, so h skips one. With heads {"Cod", "Denumire X", "Y"},
    // level 0 splits (h goes from 0 to 2) and level 1 uses "Y" without a split.
    for (int d = 0, h = 0; d < matrix.downLevelCount(); ++d, ++h) {
        const bool named = h + 1 < labels && rowHeads[h + 1].startsWith(u"Denumire "_s);
        split.push_back(named);
        h += named ? 1 : 0;
    }

    // The rows are gone through twice: once to measure the labels' widths, which the sheet's
    // beginning gives, then to write them a block at a time, so the sheet is never held whole.
    bool measure = true;
    QByteArray rows;
    // Starts at the title row; the writing pass increments it before each data row, so data start
    // at row 2.
    std::uint64_t line = 1;
    auto text = [&](int column, const QString &t, int style) {
        // In the measuring pass a label only widens its column, up to kMaxWidth, and nothing is
        // written.
        if (measure) {
            widths[std::size_t(column)] =
                std::max(widths[std::size_t(column)], std::min(kMaxWidth, double(t.size()) + 2));
            return;
        }
        rows += "<c r=\"" + columns[std::size_t(column)].reference + QByteArray::number(line) +
                "\" s=\"" + QByteArray::number(style) + "\" t=\"inlineStr\">" + cellXml(t) + "</c>";
    };
    // Called only in the writing pass, since labelCells, the only code run in the first pass,
    // writes no numbers.
    auto number = [&](int column, double v, int style) {
        rows += "<c r=\"" + columns[std::size_t(column)].reference + QByteArray::number(line) +
                "\" s=\"" + QByteArray::number(style) + "\"><v>";
        appendNumber(rows, v);
        rows += "</v></c>";
    };
    // Writes one row's label cells from column A on. A total row is bold, and its last label gets
    // the "Total " prefix.
    auto labelCells = [&](const Matrix::Row &row) {
        const bool total = row.kind != Matrix::RowKind::Line;
        // The grand total has no labels of its own; it is named in the first column, and only when
        // label columns exist.
        if (row.kind == Matrix::RowKind::GrandTotal) {
            if (labels > 0)
                text(0, u"Total general"_s, kBoldText);
            return;
        }
        int column = 0;
        for (int d = 0; d < int(row.labels.size()); ++d) {
            const QString &label = row.labels[std::size_t(d)].text;
            const bool last = d + 1 == int(row.labels.size());
            const QString shown = total && last ? u"Total "_s + label : label;
            if (split[std::size_t(d)]) {
                // A split label goes into two cells: "12; abc" gives "12" and "abc". Without "; "
                // the whole label stays in the first cell and the second is left empty.
                const qsizetype at = label.indexOf(u"; "_s);
                text(column,
                     total && last ? shown
                     : at < 0      ? label
                                   : label.left(at),
                     total ? kBoldText : kText);
                // On a total row the last label stays whole, with its prefix, in the first cell,
                // and the name column stays empty.
                if (at >= 0 && !(total && last))
                    text(column + 1, label.mid(at + 2), kText);
                // A split level always takes two columns, so later levels line up under their
                // heads.
                column += 2;
            } else {
                text(column++, shown, total ? kBoldText : kText);
            }
        }
    };
    for (const Matrix::Row &row : matrix.rows())
        labelCells(row);
    measure = false;
    // Figure columns are at least 14 characters wide, whatever their titles.
    for (std::size_t c = std::size_t(labels); c < widths.size(); ++c)
        widths[c] = std::max(widths[c], 14.0);

    QByteArray head = kXmlDeclaration;
    head += "<worksheet ";
    head += kMainNamespaces;
    // The row labels and the period titles stay in sight while the figures scroll.
    const QByteArray corner = columnLetters(labels) + "2";
    // With 2 label columns, the view is frozen after column B and row 1, and the scrolling part
    // starts at C2.
    head += "><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane ";
    // Without label columns, only the title row is frozen.
    if (labels > 0)
        head += "xSplit=\"" + QByteArray::number(labels) + "\" ";
    head += "ySplit=\"1\" topLeftCell=\"" + corner +
            "\" activePane=\"bottomRight\" state=\"frozen\"/><selection pane=\"bottomRight\"/>"
            "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const QByteArray index = QByteArray::number(c + 1);
        head += "<col min=\"" + index + "\" max=\"" + index + "\" width=\"";
        appendNumber(head, storedWidth(widths[c]));
        head += "\" customWidth=\"1\"/>";
    }
    // The title row is bold, as in titleRow.
    head += "</cols><sheetData><row r=\"1\">";
    for (qsizetype c = 0; c < titles.size(); ++c)
        head += "<c r=\"" + columns[std::size_t(c)].reference + "1\" s=\"1\" t=\"inlineStr\">" +
                cellXml(titles[c]) + "</c>";
    head += "</row>";

    // This book is written at zlib level 6, not at kCompression.
    ZipStream zip(file, 6);
    zip.beginEntry("xl/worksheets/sheet1.xml");
    zip.write(head);
    rows.reserve(kBlock + (1 << 16));
    // The second pass goes over the same rows again, now writing labels and figures.
    for (const Matrix::Row &row : matrix.rows()) {
        ++line;
        rows += "<row r=\"" + QByteArray::number(line) + "\">";
        const bool total = row.kind != Matrix::RowKind::Line;
        labelCells(row);
        int column = labels;
        // Places one group's figures, then moves column past them whether they are present or not,
        // so the columns stay aligned. With Both, the quantity comes first with the value next to
        // it; otherwise the one figure shown takes the single column.
        auto cell = [&](const MatrixFigures &f) {
            const int style = total ? kBoldFigure : kFigure;
            if (f.present && figure != MatrixFigure::Value)
                number(column, f.quantity, style);
            if (f.present && figure != MatrixFigure::Quantity)
                number(column + figures - 1, f.value, style);
            column += figures;
        };
        for (int c = 0; c < int(matrix.columns().size()); ++c)
            cell(row.at(c));
        cell(row.total);
        rows += "</row>";
        // Flushes at about kBlock bytes, so the sheet is never held whole.
        if (rows.size() >= kBlock) {
            zip.write(std::exchange(rows, QByteArray()));
            rows.reserve(kBlock + (1 << 16));
        }
    }
    // Writes whatever remains after the last full block.
    zip.write(rows);
    zip.write(sheetTail({}));
    zip.endEntry();
    zip.beginEntry("xl/worksheets/sheet2.xml");
    zip.write(parametersSheet(summary));
    zip.endEntry();
    // Neither sheet has a filter, so no defined names are written.
    writePackage(zip, {{"Matrice", {}, {}}, {"Parametri", {}, {}}}, matrixStyles());
    zip.finish();
}

} // namespace exports
