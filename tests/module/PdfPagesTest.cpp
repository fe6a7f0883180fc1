// The PDF of a small demo database exported through the real executable reads, page by page, as
// the pages kept beside this test: the same text at the same places. RV_PDF_PAGES_WRITE=1 writes
// the kept pages anew from the program under test, for a change meant to move the text.

#include "ReadBack.h"

#include "demo/DemoDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class PdfPages : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        demo::Options options;
        options.lines = 3000;
        demo::generate(dir->filePath(u"demo.db"_s), options);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString exported(const QByteArray &request, const QString &name)
    {
        const QString requestFile = dir->filePath(name + u".json"_s);
        QFile f(requestFile);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(request);
        f.close();
        const QString out = dir->filePath(name + u".pdf"_s);
        const ProgramRun r =
            runProgram(QStringLiteral(RV_EXECUTABLE),
                       {u"export"_s, u"--request"_s, requestFile, u"--out"_s, out, u"--format"_s,
                        u"pdf"_s, u"--demo"_s, dir->filePath(u"demo.db"_s)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return out;
    }
    static QTemporaryDir *dir;
};
QTemporaryDir *PdfPages::dir = nullptr;

// The day and time of printing change from run to run; everything else stays.
QString withoutPrintTime(QString text)
{
    text.replace(QRegularExpression(u"Data tiparirii: \\d\\d\\.\\d\\d\\.\\d{4}"_s),
                 u"Data tiparirii: ZZ.LL.AAAA"_s);
    text.replace(QRegularExpression(u"Tiparit la \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d"_s),
                 u"Tiparit la ZZ.LL.AAAA OO:MM"_s);
    return text;
}

struct Case
{
    const char *name;
    QByteArray request;
};

const Case kCases[] = {
    // Two levels with a month under the product group.
    {"sumar", R"({"cmbTipRaport": "Sumar", "Deladata": "2026-01-01", "Ladata": "2026-06-30",
        "cmbGrDAta": "Lunar", "lstSel": ["Grupa Produs", "Data Documentului"]})"},
    // A month of lines with the charts of its groups and of its months at the end.
    {"detaliat", R"({"cmbTipRaport": "Detaliat", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
        "cmbGrDAta": "Lunar", "lstSel": ["Grupa Produs", "Data Documentului"]})"},
    // Two windows side by side, with the landscape page's wide columns.
    {"comparatie", R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
        "lstSel": ["Grupa Produs", "Cod Client"], "cmbComparatie": "perioada precedenta"})"},
};

TEST_F(PdfPages, EachPageReadsAsTheKeptPage)
{
    for (const Case &c : kCases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        const QString pdf = exported(c.request, name);
        const QString text = withoutPrintTime(run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}));
        const QString kept = QStringLiteral(RV_PDF_PAGES) + u'/' + name + u".txt"_s;
        if (qEnvironmentVariable("RV_PDF_PAGES_WRITE") == u"1"_s) {
            QFile out(kept);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(text.toUtf8());
            continue;
        }
        const QStringList pages = text.split(u'\f');
        const QStringList keptPages = readFile(kept).split(u'\f');
        ASSERT_GT(keptPages.size(), 1);
        EXPECT_EQ(pages.size(), keptPages.size());
        for (qsizetype p = 0; p < std::min(pages.size(), keptPages.size()); ++p)
            EXPECT_EQ(pages[p].toStdString(), keptPages[p].toStdString()) << "page " << p + 1;
    }
}

// Every font is in the file, so the pages print alike where DejaVu is not installed.
TEST_F(PdfPages, FontsAreEmbedded)
{
    const QString fonts = run(u"pdffonts"_s, {exported(kCases[1].request, u"fonturi"_s)});
    const QStringList rows = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
    for (const QString &row : rows) {
        EXPECT_TRUE(row.contains(u"DejaVuSans"_s)) << row.toStdString();
        // The columns emb, sub and uni: embedded, and with a map back to the letters.
        const QStringList cells = row.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
        ASSERT_GE(cells.size(), 5);
        EXPECT_EQ(cells[cells.size() - 5], u"yes"_s) << row.toStdString();
        EXPECT_EQ(cells[cells.size() - 3], u"yes"_s) << row.toStdString();
    }
}

} // namespace
