// Names from the database that look like markup, carry control characters, start like a formula,
// hold both CSV separators or are codes with leading zeros, exported to every format and read
// back as the programs that open each format would read it.

#include "Csv.h"
#include "Fixture.h"
#include "ReadBack.h"
#include "Xlsx.h"

#include "export/Formats.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "report/Report.h"
#include "viewer/GroupTreeModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

const QString kEsc = QString(QChar(0x1B));
const QString kMark = QString(QChar(0xFFFD));

// One fixture line per hostile text; the product code tells the lines apart in every format.
struct Line
{
    QString label;    // the client level's label
    QString product;  // CodProdus
    QString document; // Document
    QString client;   // CodClient
    // The flat exports give the label's code and name apart, split at its first "; ".
    QString code() const { return label.section(u"; "_s, 0, 0); }
    QString name() const { return label.contains(u"; "_s) ? label.section(u"; "_s, 1) : QString(); }
};

const std::vector<Line> &lines()
{
    static const std::vector<Line> all{
        {u"<b>A</b>"_s, u"=HYPERLINK(\"http://x\",\"y\")"_s, u"0001"_s, u"007"_s},
        {u"<h1 style=font-size:40pt>X</h1>"_s, u"+1"_s, u"0001"_s, u"007"_s},
        {kEsc + u"[31mRosu"_s + kEsc + u"[0m"_s + QChar(0x9B) + u"2J"_s + QChar(0x7F), u"-2"_s,
         u"0002"_s, u"C;2"_s},
        {u"Linia1\r\nLinia2"_s + QChar(0x01), u"@SUM(A1)"_s, u"0003"_s, u"007"_s},
        {u"Trandafirul \u0218tefan; Beta, \"SRL\""_s, u"0046"_s, u"0004"_s, u"C;2"_s},
    };
    return all;
}

// A text as SQLite's literal, control characters through char().
QString sqlText(const QString &text)
{
    QStringList parts;
    QString plain;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) {
            parts << u"'"_s + QString(plain).replace(u"'"_s, u"''"_s) + u"'"_s;
            parts << u"char(%1)"_s.arg(c.unicode());
            plain.clear();
        } else {
            plain += c;
        }
    }
    parts << u"'"_s + plain.replace(u"'"_s, u"''"_s) + u"'"_s;
    return parts.join(u" || "_s);
}

bool holdsControl(const QString &text, const QString &allowed)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 || (u >= 0x7F && u <= 0x9F)) && !allowed.contains(c))
            return true;
    }
    return false;
}

// A cell as a spreadsheet set to Romanian reads it from a CSV file.
struct SheetCell
{
    enum class Kind { Text, Number, Date, Formula } kind = Kind::Text;
    QString text;
    double number = 0;
};

// The invisible word joiner that leads a text a spreadsheet would read as a figure or a formula.
const QString kGuard = QString(QChar(0x2060));

SheetCell readAsSpreadsheet(const QString &field)
{
    static const QRegularExpression number(u"^-?\\d+(,\\d+)?$"_s);
    static const QRegularExpression date(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    SheetCell cell;
    cell.text = field;
    if (number.match(field).hasMatch()) {
        cell.kind = SheetCell::Kind::Number;
        cell.number = QString(field).replace(u',', u'.').toDouble();
    } else if (field.startsWith(u'=') || field.startsWith(u'+') || field.startsWith(u'-') ||
               field.startsWith(u'@')) {
        cell.kind = SheetCell::Kind::Formula;
    } else if (date.match(field).hasMatch()) {
        cell.kind = SheetCell::Kind::Date;
    }
    return cell;
}

class HostileNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.detail();
        // Line 2 costs a third: its value keeps decimals the printed report rounds.
        db.exec(u"UPDATE R SET Pret = 1.0 / 3 WHERE rowid = 2"_s);
        for (std::size_t i = 0; i < lines().size(); ++i) {
            const Line &l = lines()[i];
            db.exec(u"UPDATE R SET CodClientG = %1, CodProdus = %2, Document = %3, CodClient = %4 "
                    u"WHERE rowid = %5"_s
                        .arg(sqlText(l.label), sqlText(l.product), sqlText(l.document),
                             sqlText(l.client))
                        .arg(i + 1));
        }
        connection = db.connect();
        report = report::Report::load(u"CRRaportVanzariUnbound"_s);
        fixture::bindDetailed(*report, *connection, {u"CodClientG"_s});
        report->run();
    }
    QString exported(int format, const QString &name)
    {
        const QString path = db.dir() + u'/' + name;
        exports::exportReport(*report, format, path);
        return path;
    }
    // The records of a CSV export by product code, checking the header first.
    std::map<QString, QStringList> byProduct(const std::vector<QStringList> &records)
    {
        std::map<QString, QStringList> rows;
        EXPECT_EQ(records.size(), lines().size() + 1);
        if (records.empty())
            return rows;
        EXPECT_EQ(records[0].value(0), u"Cod Client"_s);
        EXPECT_EQ(records[0].value(1), u"Denumire Client"_s);
        EXPECT_EQ(records[0].value(6), u"CodClient"_s);
        for (std::size_t i = 1; i < records.size(); ++i)
            rows[records[i].value(5)] = records[i];
        return rows;
    }
    fixture::Database db;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<report::Report> report;
};

TEST_F(HostileNames, ProgramCsvKeepsEveryTextAndQuotesBothSeparators)
{
    const QString path = exported(exports::kFormatCsv, u"p.csv"_s);
    const QString text = readFile(path);
    CsvText csv = CsvText::parse(text);
    EXPECT_TRUE(csv.wellFormed);
    const auto rows = byProduct(csv.records);
    for (const Line &l : lines()) {
        SCOPED_TRACE(l.product.toStdString());
        ASSERT_TRUE(rows.count(l.product));
        const QStringList &r = rows.at(l.product);
        EXPECT_EQ(r.size(), 14);
        EXPECT_EQ(r[0], l.code());
        EXPECT_EQ(r[1], l.name());
        EXPECT_EQ(r[2], l.document);
        EXPECT_EQ(r[6], l.client);
    }
    // A field holding the other dialect's separator is quoted too, so a reader set to ';' keeps it.
    EXPECT_TRUE(text.contains(u",\"C;2\","_s)) << text.toStdString();
    // Figures stay in full precision with a dot.
    EXPECT_EQ(rows.at(u"+1"_s)[9], u"0.3333333333333333"_s);
}

TEST_F(HostileNames, SpreadsheetCsvReadsAsASpreadsheetWould)
{
    const QString path = exported(exports::kFormatCsvSpreadsheet, u"s.csv"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    CsvText csv = CsvText::parse(QString::fromUtf8(bytes.mid(3)), u';');
    EXPECT_TRUE(csv.wellFormed) << "a record not ended by CRLF";
    const auto rows = byProduct([&] {
        // The product column as the spreadsheet shows it is the key; the guard does not show.
        std::vector<QStringList> shown;
        for (const QStringList &record : csv.records) {
            QStringList cells;
            for (const QString &field : record)
                cells << (field.startsWith(kGuard) ? field.mid(1) : field);
            shown.push_back(cells);
        }
        return shown;
    }());
    for (const QStringList &record : csv.records)
        for (const QString &field : record)
            EXPECT_NE(readAsSpreadsheet(field).kind, SheetCell::Kind::Formula)
                << field.toStdString();

    for (const Line &l : lines()) {
        SCOPED_TRACE(l.product.toStdString());
        ASSERT_TRUE(rows.count(l.product));
        const QStringList &r = rows.at(l.product);
        EXPECT_EQ(r[0], l.code());
        EXPECT_EQ(r[1], l.name());
        EXPECT_EQ(r[2], l.document);
        EXPECT_EQ(r[6], l.client);
    }
    // Texts that would run as formulas and codes that a spreadsheet would turn into numbers or
    // dates stay texts behind the invisible guard, with their zeros; other texts go as they are.
    // Line 1 read raw: 10 pieces, 5 a box, 2,5 a piece, worth 25, on 30 May 2003.
    auto recordOf = [&](const QString &product) {
        for (const QStringList &record : csv.records)
            if (readAsSpreadsheet(record.value(5)).text == product)
                return record;
        return QStringList();
    };
    const QStringList first = recordOf(kGuard + u"=HYPERLINK(\"http://x\",\"y\")"_s);
    ASSERT_EQ(first.size(), 14);
    const SheetCell document = readAsSpreadsheet(first[2]);
    EXPECT_EQ(document.kind, SheetCell::Kind::Text);
    EXPECT_EQ(document.text, kGuard + u"0001"_s);
    EXPECT_EQ(first[6], kGuard + u"007"_s);
    EXPECT_EQ(readAsSpreadsheet(recordOf(kGuard + u"@SUM(A1)"_s).value(0)).text,
              u"Linia1\r\nLinia2"_s + QChar(0x01));
    EXPECT_EQ(recordOf(kGuard + u"-2"_s).value(6), u"C;2"_s);
    EXPECT_EQ(readAsSpreadsheet(first[3]).kind, SheetCell::Kind::Date);
    EXPECT_EQ(first[3], u"2003-05-30"_s);
    struct Figure
    {
        int column;
        const char *field;
        double value;
    };
    // Quantities with three decimals as printed, money with two.
    for (const Figure &f : {Figure{7, "10,000", 10}, Figure{8, "5,000", 5}, Figure{9, "2,50", 2.5},
                            Figure{13, "25,00", 25}}) {
        SCOPED_TRACE(f.column);
        const SheetCell cell = readAsSpreadsheet(first[f.column]);
        EXPECT_EQ(cell.kind, SheetCell::Kind::Number);
        EXPECT_EQ(first[f.column], QLatin1String(f.field));
        EXPECT_DOUBLE_EQ(cell.number, f.value);
    }
    // Line 2: 4 pieces at a third of a leu, printed 0,33 and worth 1,33; line 4 a return of 2.
    const QStringList second = recordOf(kGuard + u"+1"_s);
    ASSERT_EQ(second.size(), 14);
    EXPECT_EQ(second[9], u"0,33"_s);
    EXPECT_EQ(second[13], u"1,33"_s);
    const SheetCell returned = readAsSpreadsheet(recordOf(kGuard + u"@SUM(A1)"_s).value(7));
    EXPECT_EQ(returned.kind, SheetCell::Kind::Number);
    EXPECT_DOUBLE_EQ(returned.number, -2);
    // The header says what the quantity counts.
    EXPECT_EQ(csv.records[0].value(7), u"Cantitatea (bucati)"_s);
}

TEST_F(HostileNames, XmlValidatesAndKeepsWhatXmlCanHold)
{
    const QString path = exported(exports::kFormatXml, u"r.xml"_s);
    const QString schema = qEnvironmentVariable("RV_SOURCE_DIR") + u"/reports/RaportTabel.xsd"_s;
    const ProgramRun lint = runProgram(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, path});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::map<QString, QStringList> rows;
    QStringList row;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"r"_s)
            row.clear();
        else if (xml.isStartElement() && xml.name() == u"t"_s)
            row << xml.readElementText();
        else if (xml.isStartElement() && xml.name() != u"r"_s && !row.isEmpty())
            row << QString();
        else if (xml.isEndElement() && xml.name() == u"r"_s)
            rows[row.value(5)] = row;
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_EQ(rows.size(), lines().size());
    // XML 1.0 cannot hold ESC or U+0001: they stand as the mark; CR, LF, DEL and C1 are kept.
    const std::map<QString, QString> expected{
        {u"-2"_s, kMark + u"[31mRosu"_s + kMark + u"[0m"_s + QChar(0x9B) + u"2J"_s + QChar(0x7F)},
        {u"@SUM(A1)"_s, u"Linia1\r\nLinia2"_s + kMark},
        {u"0046"_s, u"Trandafirul \u0218tefanBeta, \"SRL\""_s},
        {u"+1"_s, u"<h1 style=font-size:40pt>X</h1>"_s},
    };
    for (const auto &[product, label] : expected) {
        SCOPED_TRACE(product.toStdString());
        ASSERT_TRUE(rows.count(product));
        EXPECT_EQ(rows.at(product).value(0) + rows.at(product).value(1), label);
    }
    EXPECT_EQ(rows.at(u"0046"_s).value(0), u"Trandafirul \u0218tefan"_s);
    EXPECT_EQ(rows.at(u"0046"_s).value(2), u"0004"_s);
}

TEST_F(HostileNames, XlsxHoldsTextsAsTextsNeverAsFormulas)
{
    const XlsxBook book(exported(exports::kFormatXlsx, u"r.xlsx"_s));
    const auto cells = book.cells(0);
    EXPECT_FALSE(book.sheetXml(0).contains(u"<f>"_s));
    std::map<QString, int> rowOf;
    for (int row = 2; row <= 6; ++row)
        rowOf[cells.value(u"F%1"_s.arg(row))
                  .value.replace(u"&lt;"_s, u"<"_s)
                  .replace(u"&gt;"_s, u">"_s)] = row;
    for (const Line &l : lines()) {
        SCOPED_TRACE(l.product.toStdString());
        ASSERT_TRUE(rowOf.count(l.product));
        const XlsxCell document = cells.value(u"C%1"_s.arg(rowOf[l.product]));
        EXPECT_EQ(document.type, u"inlineStr"_s);
        EXPECT_EQ(document.value, l.document);
    }
}

// The spreadsheet's own escape for a character its XML cannot hold: _x001B_ is ESC.
QString spreadsheetUnescaped(const QString &text)
{
    static const QRegularExpression escape(u"_x([0-9A-Fa-f]{4})_"_s);
    QString out;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// The book as a spreadsheet library other than ours opens it: every sheet's cells with their types.
QJsonObject openedBySpreadsheetLibrary(const QString &path)
{
    const char *script = R"(
import datetime, json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
def cell(c):
    if c.value is None: return None
    if isinstance(c.value, datetime.datetime): return ["d", c.value.date().isoformat(), c.number_format]
    if isinstance(c.value, (int, float)): return ["n", c.value, c.number_format]
    return ["t", c.value, c.number_format, bool(c.font.b)]
json.dump({s.title: {"rows": [[cell(c) for c in r] for r in s.iter_rows()],
                     "freeze": s.freeze_panes, "filter": s.auto_filter.ref}
           for s in book.worksheets}, sys.stdout)
)";
    const QString python =
        QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
    return QJsonDocument::fromJson(run(python, {u"-c"_s, QString::fromUtf8(script), path}).toUtf8())
        .object();
}

TEST_F(HostileNames, XlsxOpensInAnotherSpreadsheetLibraryWithEveryTextAsItWas)
{
    const QJsonObject book =
        openedBySpreadsheetLibrary(exported(exports::kFormatXlsx, u"o.xlsx"_s));
    ASSERT_EQ(book.keys(), (QStringList{u"Detaliat"_s, u"Parametri"_s}));
    const QJsonObject sheet = book[u"Detaliat"_s].toObject();
    EXPECT_EQ(sheet[u"freeze"_s].toString(), u"A2"_s);
    const QJsonArray rows = sheet[u"rows"_s].toArray();
    ASSERT_EQ(rows.size(), qsizetype(lines().size()) + 1);
    EXPECT_EQ(sheet[u"filter"_s].toString(), u"A1:N6"_s);
    const QJsonArray title = rows[0].toArray();
    EXPECT_EQ(title[0].toArray()[1].toString(), u"Cod Client"_s);
    EXPECT_TRUE(title[0].toArray()[3].toBool());
    std::map<QString, QJsonArray> byProduct;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QJsonArray row = rows[r].toArray();
        byProduct[spreadsheetUnescaped(row[5].toArray()[1].toString())] = row;
    }
    for (const Line &l : lines()) {
        SCOPED_TRACE(l.product.toStdString());
        ASSERT_TRUE(byProduct.count(l.product));
        const QJsonArray row = byProduct[l.product];
        auto text = [&row](int column) {
            const QJsonArray c = row[column].toArray();
            EXPECT_EQ(c[0].toString(), u"t"_s) << column;
            return spreadsheetUnescaped(c[1].toString());
        };
        // Control characters, markup and quotes come back as the database holds them.
        EXPECT_EQ(text(0), l.code());
        EXPECT_EQ(row[1].isNull() ? QString() : text(1), l.name());
        // A document number led by zeros is text, and keeps them.
        EXPECT_EQ(text(2), l.document);
        EXPECT_EQ(text(6), l.client);
        const QJsonArray day = row[3].toArray();
        EXPECT_EQ(day[0].toString(), u"d"_s);
        EXPECT_EQ(day[2].toString(), u"dd.mm.yyyy"_s);
        const QJsonArray value = row[13].toArray();
        EXPECT_EQ(value[0].toString(), u"n"_s);
        EXPECT_EQ(value[2].toString(), u"#,##0.00"_s);
    }
    const QJsonArray parameters = book[u"Parametri"_s].toObject()[u"rows"_s].toArray();
    ASSERT_GE(parameters.size(), 2);
    EXPECT_EQ(parameters[1].toArray()[1].toArray()[1].toString(), report->title());
}

TEST_F(HostileNames, TextAndHtmlShowControlCharactersAsMarksAndMarkupAsText)
{
    const QString text = readFile(exported(exports::kFormatText, u"r.txt"_s));
    EXPECT_FALSE(holdsControl(text, u"\n\f"_s));
    EXPECT_TRUE(text.contains(kMark + u"[31mRosu"_s + kMark + u"[0m"_s + kMark + u"2J"_s + kMark))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Linia1"_s + kMark + kMark + u"Linia2"_s + kMark));
    EXPECT_TRUE(text.contains(u"<h1 style=font-size:40pt>X</h1>"_s));
    // A form feed starts each page after the first; it takes no column.
    for (const QString &line : QString(text).remove(u'\f').split(u'\n'))
        EXPECT_LE(line.size(), 132) << line.toStdString();

    const QString html = readFile(exported(exports::kFormatHtml, u"r.html"_s));
    EXPECT_FALSE(holdsControl(html, u"\n"_s));
    EXPECT_TRUE(html.contains(u"&lt;b&gt;A&lt;/b&gt;"_s));
    EXPECT_FALSE(html.contains(u"<b>A</b>"_s));
    EXPECT_FALSE(html.contains(u"<h1 style"_s));
    EXPECT_TRUE(html.contains(u"Linia1"_s + kMark + kMark + u"Linia2"_s + kMark));
    EXPECT_TRUE(html.contains(u"Trandafirul \u0218tefan; Beta, &quot;SRL&quot;"_s));
}

TEST_F(HostileNames, PdfTextIsTheDatabaseTextWithoutLigatures)
{
    const QString text = run(u"pdftotext"_s, {exported(exports::kFormatPdf, u"r.pdf"_s), u"-"_s});
    EXPECT_TRUE(text.contains(u"Client: Trandafirul \u0218tefan; Beta, \"SRL\""_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0xFB01))) << text.toStdString();
    EXPECT_FALSE(text.contains(QChar(0xFB02))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Client: <b>A</b>"_s));
}

// A chart's title and labels are names, drawn as written: neither bold nor a title that fills the
// chart, and the letters "fi" stay two letters.
TEST_F(HostileNames, ChartTextsAreDrawnAsWritten)
{
    report::ChartData data;
    data.type = u"bar"_s;
    data.title = u"<h1 style=font-size:40pt>X</h1> de la Trandafirul"_s;
    data.categories = QStringList{u"<b>A</b>"_s, u"B&amp;"_s, u"fi"_s};
    data.values = {10, 20, 30};
    const QString path = db.dir() + u"/c.pdf"_s;
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        report::paintChart(painter, QRectF(0, 0, 6000, 3600), data);
    }
    const QString text = run(u"pdftotext"_s, {path, u"-"_s});
    EXPECT_TRUE(text.contains(u"<h1 style=font-size:40pt>X</h1> de la Trandafirul"_s))
        << text.toStdString();
    for (const QString &label : data.categories)
        EXPECT_TRUE(text.contains(label)) << label.toStdString() << "\n" << text.toStdString();
    // The figures on the bars are still drawn: the title did not take the chart's room.
    EXPECT_TRUE(text.contains(u"30"_s));
}

// Sums in the tens of thousands are drawn in thousands: the axis says so, however long the title.
TEST_F(HostileNames, AChartsUnitStaysOnItsAxisUnderALongTitle)
{
    report::ChartData data;
    data.type = u"bar"_s;
    data.title = u"Valoare pe luni pentru "_s + QString(200, u'N');
    data.categories = QStringList{u"ian"_s, u"feb"_s};
    data.values = {25000, 100000};
    const QString path = db.dir() + u"/u.pdf"_s;
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        report::paintChart(painter, QRectF(0, 0, 6000, 3600), data);
    }
    const QStringList words =
        run(u"pdftotext"_s, {path, u"-"_s}).split(QRegularExpression(u"\\s+"_s));
    EXPECT_TRUE(words.contains(u"mii"_s)) << words.join(u' ').toStdString();
    EXPECT_TRUE(words.contains(u"100"_s)) << words.join(u' ').toStdString();
}

TEST_F(HostileNames, GroupTreeToolTipShowsTheNameAsWritten)
{
    report::GroupTreeModel model;
    model.setReport(report.get());
    ASSERT_EQ(model.rowCount(), int(lines().size()));
    QStringList shown;
    for (int i = 0; i < model.rowCount(); ++i) {
        QTextDocument tip;
        tip.setHtml(model.index(i, 0).data(Qt::ToolTipRole).toString());
        shown << tip.toPlainText();
    }
    EXPECT_TRUE(shown.contains(u"Client: <b>A</b>"_s)) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(u"Client: <h1 style=font-size:40pt>X</h1>"_s));
}

} // namespace
