// The demo year exported through the real executable as a user runs it: the HTML stays a few
// times the size of the CSV and prints page by page, the text fits its printer's width with long
// names wrapped whole, and the spreadsheet's CSV is a batch format of its own.

#include "ReadBack.h"

#include "demo/DemoDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DemoYear : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        demo::generate(dir->filePath(u"demo.db"_s));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Exports the request in the format and returns the file's path.
    static QString exported(const QByteArray &request, const QString &format, const QString &name)
    {
        const QString requestFile = dir->filePath(name + u".json"_s);
        QFile f(requestFile);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(request);
        f.close();
        const QString out = dir->filePath(name + u'.' + format);
        const ProgramRun r =
            runProgram(QStringLiteral(RV_EXECUTABLE),
                       {u"export"_s, u"--request"_s, requestFile, u"--out"_s, out, u"--format"_s,
                        format, u"--demo"_s, dir->filePath(u"demo.db"_s)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return out;
    }
    // The longest lines of a text export, counted in characters; a form feed takes no column.
    static qsizetype widest(const QString &path)
    {
        qsizetype width = 0;
        for (const QString &line : readFile(path).remove(u'\f').split(u'\n'))
            width = std::max(width, line.size());
        return width;
    }
    static QTemporaryDir *dir;
};
QTemporaryDir *DemoYear::dir = nullptr;

const QByteArray kDetailedYear = R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-01-01",
    "Ladata": "2026-12-31", "cmbGrDAta": "Lunar", "lstSel": ["Grupa Produs", "Cod Client"]})";

TEST_F(DemoYear, HtmlIsAtMostThreeTimesItsCsvAndPrintsPageByPage)
{
    const QString csv = exported(kDetailedYear, u"csv"_s, u"year"_s);
    const QString html = exported(kDetailedYear, u"html"_s, u"year"_s);
    const double ratio = double(QFileInfo(html).size()) / double(QFileInfo(csv).size());
    EXPECT_LE(ratio, 3.0) << QFileInfo(html).size() << " against " << QFileInfo(csv).size();
    const QString text = readFile(html);
    // The print style sheet: a sheet per report page, the column titles on every sheet, no row
    // or chart cut in two, and the report's paper.
    const QString print = text.section(u"@media print{"_s, 1).section(u"}}"_s, 0, 0);
    EXPECT_TRUE(print.contains(u"break-after:page"_s)) << print.toStdString();
    EXPECT_TRUE(print.contains(u"thead{display:table-header-group}"_s));
    EXPECT_TRUE(print.contains(u"tr,img,svg{break-inside:avoid"_s));
    EXPECT_TRUE(text.contains(u"@page{size:A4 landscape"_s));
    // Styled by class: no cell carries a style of its own.
    EXPECT_FALSE(text.contains(u"<td style"_s));
    EXPECT_EQ(text.count(u"<section class=p>"_s), text.count(u"Pagina "_s));
}

TEST_F(DemoYear, TextFitsItsPrinterAndWrapsLongNamesWhole)
{
    struct Case
    {
        const char *name;
        QByteArray request;
        qsizetype width;
    };
    const Case cases[] = {
        {"detailed", kDetailedYear, 132},
        {"summary", R"({"cmbTipRaport": "Sumar", "Deladata": "2026-01-01", "Ladata": "2026-12-31",
             "lstSel": ["Cod Agent", "Cod Produs"]})",
         80},
        {"dated", R"({"cmbTipRaport": "Sumar", "Deladata": "2026-01-01", "Ladata": "2026-12-31",
             "cmbGrDAta": "Lunar", "lstSel": ["Grupa Produs", "Data Documentului"]})",
         132},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = exported(c.request, u"txt"_s, QString::fromLatin1(c.name));
        EXPECT_LE(widest(path), c.width);
        EXPECT_GE(widest(path), c.width - 12);
    }
    // The summary by product lists names longer than its label column: every word of the longest
    // ones is there, none cut.
    const QString summary = readFile(dir->filePath(u"summary.txt"_s));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"names"_s);
        db.setDatabaseName(dir->filePath(u"demo.db"_s));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(u"SELECT [Denumire Produs] FROM CoduriProdus "
                           u"ORDER BY length([Denumire Produs]) DESC LIMIT 5"_s));
        int checked = 0;
        while (q.next()) {
            const QString name = q.value(0).toString();
            ASSERT_GT(name.size(), 40);
            // Joined across the lines it wraps onto, the name reads whole.
            QString joined = summary;
            joined.replace(QRegularExpression(u"\\s+"_s), u" "_s);
            const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
            EXPECT_TRUE(joined.contains(words.mid(0, 3).join(u' '))) << name.toStdString();
            EXPECT_TRUE(joined.contains(words.last())) << name.toStdString();
            ++checked;
        }
        EXPECT_EQ(checked, 5);
    }
    QSqlDatabase::removeDatabase(u"names"_s);
}

TEST_F(DemoYear, SpreadsheetCsvIsABatchFormat)
{
    const QString path = exported(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
        "Ladata": "2026-05-31", "lstSel": ["Grupa Produs"]})",
                                  u"csv-excel"_s, u"may"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"
                                 "Grupa Produs;Cantitatea (cutii);Valoarea\r\n"))
        << bytes.left(80).toStdString();
    // Every figure has the comma and the two decimals the summary prints.
    const QStringList lines = QString::fromUtf8(bytes).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2);
    static const QRegularExpression figures(u"^[A-Z]+;\"-?\\d+,\\d{2}\";\"-?\\d+,\\d{2}\"$"_s);
    for (const QString &line : lines.mid(1))
        EXPECT_TRUE(figures.match(line).hasMatch()) << line.toStdString();
}

} // namespace
