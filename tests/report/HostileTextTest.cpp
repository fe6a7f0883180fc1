// Client names that turn text around (bidirectional overrides and isolates), move a terminal's
// cursor, take two columns a character or run to 3,000 characters, through every output a person
// or a program reads line by line: each figure stays beside its own name, no line runs past the
// page's width.

#include "Csv.h"
#include "Fixture.h"
#include "ReadBack.h"

#include "export/Formats.h"
#include "report/Report.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QChar kMark(0xFFFD);

struct Name
{
    const char *what;
    QString label; // the client level's label, code and name
    QString shown; // the name as a page and a CSV show it
    QString value; // a line's value: quantity x price / rate of the fixture's row; two lines each
};

const std::vector<Name> &names()
{
    static const QString longName = QString(3000, u'N');
    static const std::vector<Name> all{
        {"override", u"C1; Alfa \u202Eabc 12"_s, u"Alfa "_s + kMark + u"abc 12"_s, u"25"_s},
        {"isolates", u"C2; \u2067Beta\u2069 \u202A\u202B\u202C\u202D\u2066\u2068"_s,
         kMark + u"Beta"_s + kMark + u' ' + QString(6, kMark), u"40"_s},
        {"terminal", u"C3; Gama\u001B[2J"_s, u"Gama"_s + kMark + u"[2J"_s, u"18"_s},
        {"wide", u"C4; \u6771\u4EAC\u5546\u4E8B Cafe\u0301"_s,
         u"\u6771\u4EAC\u5546\u4E8B Cafe\u0301"_s, u"-5"_s},
        {"long", u"C5; "_s + longName, longName, u"5"_s},
    };
    return all;
}

// Columns a terminal gives the fixture's texts: two for the CJK ideographs, none for the
// combining acute accent, one for everything else.
int columns(const QString &line)
{
    int width = 0;
    for (const QChar c : line)
        width += c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF ? 2 : c.unicode() == 0x0301 ? 0 : 1;
    return width;
}

bool holdsBidiControl(const QString &text)
{
    for (const QChar c : text)
        if ((c.unicode() >= 0x202A && c.unicode() <= 0x202E) ||
            (c.unicode() >= 0x2066 && c.unicode() <= 0x2069))
            return true;
    return false;
}

class HostileText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.detail();
        // Each fixture line twice, so that every client has a total line of its own.
        db.exec(u"INSERT INTO R SELECT * FROM R"_s);
        for (std::size_t i = 0; i < names().size(); ++i) {
            QString label = names()[i].label;
            db.exec(u"UPDATE R SET CodClientG = '%1' WHERE rowid IN (%2, %3)"_s
                        .arg(label.replace(u'\u001B', u"' || char(27) || '"_s))
                        .arg(i + 1)
                        .arg(i + 6));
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
    fixture::Database db;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<report::Report> report;
};

TEST_F(HostileText, BothCsvsKeepEachFigureInItsFieldAndNoControlThatReorders)
{
    struct Dialect
    {
        int format;
        QChar separator;
        int skip; // the byte order mark
    };
    for (const Dialect &d : {Dialect{exports::kFormatCsv, u',', 0},
                             Dialect{exports::kFormatCsvSpreadsheet, u';', 1}}) {
        SCOPED_TRACE(d.format);
        const QString text = readFile(exported(d.format, u"h.csv"_s)).mid(d.skip);
        EXPECT_FALSE(holdsBidiControl(text));
        const CsvText csv = CsvText::parse(text, d.separator);
        ASSERT_EQ(csv.records.size(), 2 * names().size() + 1);
        for (std::size_t k = 0; k < 2 * names().size(); ++k) {
            const std::size_t i = k / 2;
            const Name &n = names()[i];
            SCOPED_TRACE(n.what);
            const QStringList &r = csv.records[k + 1];
            ASSERT_EQ(r.size(), 14);
            EXPECT_EQ(r[0], u"C%1"_s.arg(i + 1));
            // Only the overrides and isolates change; a CSV keeps ESC as the database holds it.
            const QString name = i == 2 ? QString(n.label).remove(0, 4) : n.shown;
            EXPECT_EQ(r[1], name);
            const QString value = d.format == exports::kFormatCsv ? n.value : n.value + u",00"_s;
            EXPECT_EQ(r[13], value);
        }
    }
}

TEST_F(HostileText, PagesShowControlsAsMarksAndEachTotalBesideItsName)
{
    const QString text = readFile(exported(exports::kFormatText, u"h.txt"_s));
    const QString pdf = run(u"pdftotext"_s, {exported(exports::kFormatPdf, u"h.pdf"_s), u"-"_s});
    const QString html = readFile(exported(exports::kFormatHtml, u"h.html"_s));
    for (const QString *out : {&text, &pdf, &html})
        EXPECT_FALSE(holdsBidiControl(*out));
    const QStringList lines = QString(text).remove(u'\f').split(u'\n');
    for (std::size_t i = 0; i < names().size(); ++i) {
        const Name &n = names()[i];
        SCOPED_TRACE(n.what);
        // The group's total stands on the line that names the group, after the name; a figure that
        // a reordering control had reached would read backwards or stand before the name.
        const QString start = u"Total Client: C%1; "_s.arg(i + 1);
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QString &l) { return l.contains(start); });
        ASSERT_NE(line, lines.end());
        const QString value = QString::number(2 * n.value.toInt()) + u",00"_s;
        EXPECT_TRUE(line->endsWith(u' ' + value)) << line->toStdString();
        // The long name's total keeps its start and its end, shortened in the middle.
        if (i == 4) {
            EXPECT_TRUE(pdf.contains(QRegularExpression(u"Total Client: C5; N+\u2026N+"_s)))
                << pdf.toStdString();
        }
        if (i < 3) {
            EXPECT_TRUE(line->contains(start + n.shown)) << line->toStdString();
            EXPECT_TRUE(pdf.contains(u"Client: C%1; "_s.arg(i + 1) + n.shown));
            EXPECT_TRUE(html.contains(n.shown));
        }
    }
}

// The text is cut into pages of 64 lines (A4 at six lines an inch, less the margins), each line
// at most 132 terminal columns, the totals' figures ending on one column whatever the width of
// the names before them, and a page that continues a group names it on one line.
TEST_F(HostileText, TextPagesHaveOneLengthAndFiguresOneColumn)
{
    const QString text = readFile(exported(exports::kFormatText, u"p.txt"_s));
    const QStringList pages = text.split(u'\f');
    ASSERT_GE(pages.size(), 2);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(pages[p].count(u'\n'), 64);
        EXPECT_TRUE(pages[p].endsWith(u"Pagina %1 din %2\n"_s.arg(p + 1).arg(pages.size())));
        for (const QString &line : pages[p].split(u'\n'))
            EXPECT_LE(columns(line), 132) << line.toStdString();
    }
    int totalsEnd = -1;
    for (const QString &line : text.split(u'\n')) {
        if (!line.startsWith(u"Total Client:"_s))
            continue;
        if (totalsEnd < 0)
            totalsEnd = columns(line);
        EXPECT_EQ(columns(line), totalsEnd) << line.toStdString();
    }
    // The long name's group goes on over the page break: its heading there fits one line.
    const QString second = pages[1];
    const qsizetype at = second.indexOf(u"Client: C5; NNN"_s);
    ASSERT_GE(at, 0) << second.toStdString();
    const QString continued = second.mid(at, second.indexOf(u'\n', at) - at);
    EXPECT_TRUE(continued.endsWith(u"\u2026 (continuare)"_s)) << continued.toStdString();
    EXPECT_EQ(columns(continued), 132);
}

} // namespace
