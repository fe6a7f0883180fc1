#include "export/TextExport.h"

#include "export/Csv.h"
#include "export/OutputFile.h"
#include "report/Definition.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/MatrixPage.h"
#include "report/Render.h"
#include "report/Report.h"
#include "report/TerminalText.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace report;

namespace exports {

namespace {

// Page positions mapped onto the characters of a text line: each report column gets its share of
// the line, but never less than a date or a short figure needs, and a position inside a column
// falls on that column's characters.
class TextColumns
{
public:
    TextColumns(Report &report, int width) : m_width(width)
    {
        const std::vector<ColumnDef> &columns = report.definition().columns;
        m_x = report.layout().columnX();
        const std::size_t n = columns.size();
        if (n == 0 || m_x.size() != n + 1 || m_x.back() <= m_x.front()) {
            m_x = {0, report.layout().pageSize().width()};
            m_bounds = {0, width};
            return;
        }
        const std::vector<int> figures = widestFigures(report);
        // A column's characters hold its text and one blank before the next column.
        std::vector<double> chars(n);
        std::vector<bool> fixed(n, false);
        double free = width;
        double share = m_x.back() - m_x.front();
        for (int pass = 0; pass < 3; ++pass) {
            for (std::size_t i = 0; i < n; ++i) {
                if (fixed[i])
                    continue;
                // A column is never narrower than the longest word of its title, so a window's
                // dates wrap whole rather than being cut.
                double least = columns[i].decimals == -2 ? 11 : 7;
                for (const QString &word :
                     report.expandText(columns[i].title)
                         .split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
                    least = std::max(least, double(word.size() + 1));
                least = std::max(least, double(figures[i] + 1));
                chars[i] = (m_x[i + 1] - m_x[i]) / share * free;
                if (chars[i] < least) {
                    chars[i] = least;
                    fixed[i] = true;
                    free -= least;
                    share -= m_x[i + 1] - m_x[i];
                }
            }
        }
        double at = 0;
        m_bounds.push_back(0);
        for (std::size_t i = 0; i < n; ++i) {
            at += chars[i];
            m_bounds.push_back(i + 1 == n ? width : int(std::lround(at)));
        }
    }

    int width() const { return m_width; }
    // The character a page position falls on.
    double at(double x) const
    {
        if (x <= m_x.front())
            return 0;
        if (x >= m_x.back())
            return m_width;
        std::size_t i = 0;
        while (i + 2 < m_x.size() && x >= m_x[i + 1])
            ++i;
        return m_bounds[i] + (x - m_x[i]) / (m_x[i + 1] - m_x[i]) * (m_bounds[i + 1] - m_bounds[i]);
    }

private:
    // The characters of the widest figure each column of a summary shows, over its lines and
    // totals, so that a figure never wraps; 0 for a column without totals and for detailed
    // reports, whose lines are too many to measure.
    static std::vector<int> widestFigures(Report &report)
    {
        const std::vector<ColumnDef> &columns = report.definition().columns;
        std::vector<int> widest(columns.size(), 0);
        if (!report.definition().summary)
            return widest;
        const auto measure = [&](const std::vector<double> &totals) {
            std::size_t t = 0;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (!columns[i].total)
                    continue;
                if (t < totals.size() && !std::isnan(totals[t]))
                    widest[i] = std::max(
                        widest[i],
                        int(formatNumber(totals[t], std::max(0, columns[i].decimals)).size()) +
                            (columns[i].isPercent() ? 2 : 0));
                ++t;
            }
        };
        measure(report.grandTotals());
        for (int l = 0; l < report.groupLevelCount(); ++l)
            for (const Group &g : report.groups(l))
                measure(g.totals);
        return widest;
    }

    int m_width;
    std::vector<double> m_x;
    std::vector<int> m_bounds;
};

// A text broken into lines of at most width characters, between words where it can be. The
// text is walked once, by position, so a long one costs its length and no more.
QStringList wrapText(const QString &text, int width)
{
    QStringList lines;
    const QStringView all = QStringView(text).trimmed();
    width = std::max(1, width);
    qsizetype at = 0;
    auto skipBlanks = [&]() {
        while (at < all.size() && all.at(at).isSpace())
            ++at;
    };
    while (all.size() - at > width) {
        // The last blank within the line's width ends it; a word longer than the line is cut.
        qsizetype cut = -1;
        for (qsizetype i = at + width; i > at; --i)
            if (all.at(i) == u' ') {
                cut = i;
                break;
            }
        if (cut < 0)
            cut = at + width;
        lines << all.mid(at, cut - at).trimmed().toString();
        at = cut;
        skipBlanks();
    }
    if (at < all.size() || lines.isEmpty())
        lines << all.mid(at).toString();
    return lines;
}

// A title's line narrowed to its column: its words before a unit in brackets are cut to their
// first four letters or more and a dot ("Cant. (cutii)"), the last first, then the unit to three
// ("Cant. (cut.)"); a line still too wide keeps its start and its end around an ellipsis.
QString fitTitleLine(const QString &line, int cells)
{
    if (terminalWidth(line) <= cells)
        return line;
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const auto shorten = [&](qsizetype k, qsizetype least) {
        const int excess = terminalWidth(words.join(u' ')) - cells;
        const bool bracket = words[k].startsWith(u'(') && words[k].endsWith(u')');
        const QString word = bracket ? words[k].mid(1, words[k].size() - 2) : words[k];
        const qsizetype letters = std::max(least, word.size() - 1 - excess);
        if (excess > 0 && letters + 1 < word.size() && word.at(letters - 1).isLetter())
            words[k] = bracket ? u'(' + word.left(letters) + u".)"_s : word.left(letters) + u'.';
    };
    qsizetype unit = 0;
    while (unit < words.size() && !words[unit].startsWith(u'('))
        ++unit;
    for (qsizetype k = unit - 1; k >= 0; --k)
        shorten(k, 4);
    for (qsizetype k = unit; k < words.size(); ++k)
        shorten(k, 3);
    const QString shorter = words.join(u' ');
    if (terminalWidth(shorter) <= cells)
        return shorter;
    const int room = std::max(0, cells - 1);
    const QString start = terminalLeft(shorter, (room + 1) / 2);
    qsizetype from = shorter.size();
    while (from > 0 && terminalWidth(QStringView(shorter).mid(from - 1)) <= room / 2)
        --from;
    if (from < shorter.size() && shorter.at(from).isLowSurrogate())
        ++from;
    return start + QChar(0x2026) + shorter.mid(from);
}

// A comparison's column title in two lines, the figure it counts over which of the figures it is:
// a window, by the word the page's header gives its dates with ("Perioada", "Comparata cu"), or
// the difference or the change in percent.
QStringList comparisonTitle(const QString &title,
                            const std::vector<std::pair<QString, QString>> &windows, int cells)
{
    const auto capital = [](QString text) {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    };
    QString figure = title.simplified(), which;
    if (const qsizetype br = title.indexOf(u'\n'); br >= 0) {
        const QString first = title.left(br).simplified(), second = title.mid(br + 1).simplified();
        const auto window = std::find_if(windows.begin(), windows.end(), [&](const auto &w) {
            return !second.isEmpty() && w.second.startsWith(second);
        });
        if (window != windows.end()) {
            figure = first;
            which = window->first;
        } else {
            figure = capital(second);
            which = first;
        }
    } else if (figure.startsWith(u"% "_s)) {
        which = u"%"_s;
        figure = capital(figure.mid(2));
    }
    QStringList lines{fitTitleLine(figure, cells)};
    if (!which.isEmpty())
        lines << fitTitleLine(which, cells);
    return lines;
}

// A line of a text page as a terminal shows it, a cell a column: a wide character takes its cell
// and the next, a combining mark goes with the character before it, and nothing runs past the end.
class TerminalLine
{
public:
    explicit TerminalLine(int width) : m_cells(std::size_t(width), U' ') {}

    void put(int column, QStringView text)
    {
        const int width = int(m_cells.size());
        int at = std::max(0, column);
        forEachCodePoint(text, [&](char32_t c) {
            const int w = terminalColumns(c);
            if (w == 0) {
                if (at > 0 && at <= width)
                    m_marks.push_back({at - 1, c});
                return;
            }
            if (at + w > width) {
                at = width + 1;
                return;
            }
            // Half of a wide character left behind becomes a blank.
            if (m_cells[std::size_t(at)] == 0 && at > 0)
                m_cells[std::size_t(at) - 1] = U' ';
            m_cells[std::size_t(at)] = c;
            if (w == 2)
                m_cells[std::size_t(at) + 1] = 0;
            at += w;
            if (at < width && m_cells[std::size_t(at)] == 0)
                m_cells[std::size_t(at)] = U' ';
        });
    }

    QString text() const
    {
        std::size_t end = m_cells.size();
        while (end > 0 && m_cells[end - 1] == U' ' &&
               std::none_of(m_marks.begin(), m_marks.end(),
                            [&](const auto &m) { return std::size_t(m.first) == end - 1; }))
            --end;
        QString out;
        out.reserve(qsizetype(end) + qsizetype(m_marks.size()) * 2);
        const auto append = [&out](char32_t c) {
            if (QChar::requiresSurrogates(c)) {
                out += QChar(QChar::highSurrogate(c));
                out += QChar(QChar::lowSurrogate(c));
            } else {
                out += QChar(char16_t(c));
            }
        };
        for (std::size_t i = 0; i < end; ++i) {
            if (m_cells[i] != 0)
                append(m_cells[i]);
            for (const auto &[cell, mark] : m_marks)
                if (std::size_t(cell) == i)
                    append(mark);
        }
        return out;
    }

private:
    std::vector<char32_t> m_cells; // 0 for the second cell of a wide character
    std::vector<std::pair<int, char32_t>> m_marks;
};

// Lines of text cut into pages of a fixed length for a line printer: each page after the first
// repeats the report's name and the column titles, then the groups it continues, each on one line
// whatever its name's length; each ends with the printing time and its number at its last line,
// and a form feed separates it from the next.
class TextPages
{
public:
    TextPages(OutputFile &file, int width, int pageLines, QString printed)
        : m_file(file), m_width(width), m_pageLines(std::max(pageLines, 12)),
          m_printed(std::move(printed))
    {
        if (!m_pages.open())
            m_file.fail(m_pages.errorString());
    }

    void setHeading(std::vector<QString> lines) { m_heading = std::move(lines); }
    bool hasHeading() const { return !m_heading.empty(); }
    void openGroup(int level, int column, const QString &text)
    {
        m_open.resize(std::size_t(std::max(0, level)));
        m_open.push_back({column, text});
    }
    void closeGroups(int level) { m_open.resize(std::min(m_open.size(), std::size_t(level))); }

    // Adds a block of lines kept on one page when a page can hold it; keepWithNext keeps room for
    // a line after it too, so that a group's heading never ends a page.
    void add(const std::vector<QString> &lines, bool keepWithNext = false)
    {
        const int need = int(lines.size()) + (keepWithNext ? 1 : 0);
        if (m_used > m_top && m_used + need > bodyEnd() && need <= bodyEnd() - m_top)
            endPage();
        for (const QString &line : lines) {
            if (m_used >= bodyEnd())
                endPage();
            append(line);
        }
    }

    // Writes the pages to the file, each footer naming the number of pages, known only now.
    void finish()
    {
        closePage();
        flush();
        const QString count = QString::number(m_page + 1);
        if (!m_pages.seek(0))
            m_file.fail(m_pages.errorString());
        QByteArray out;
        while (!m_pages.atEnd()) {
            const QByteArray line = m_pages.readLine();
            if (!line.startsWith(kFooterMark)) {
                out += line;
            } else {
                TerminalLine footer(m_width);
                footer.put(0, m_printed);
                const QString number =
                    u"Pagina %1 din %2"_s.arg(QString::fromLatin1(line.mid(1).trimmed()), count);
                footer.put(m_width - terminalWidth(number), number);
                out += footer.text().toUtf8();
                out += '\n';
            }
            if (out.size() > kCsvBlock) {
                m_file.write(out);
                out.clear();
            }
        }
        m_file.write(out);
    }

private:
    int bodyEnd() const { return m_pageLines - 2; }

    void append(const QString &line)
    {
        m_out += line.toUtf8();
        m_out += '\n';
        ++m_used;
    }

    void startPage()
    {
        m_used = 0;
        for (const QString &line : m_heading) {
            m_out += line.toUtf8();
            m_out += '\n';
            ++m_used;
        }
        for (const auto &[column, text] : m_open) {
            // A continued group names itself on one line, its name cut to make room.
            const QString more = u" (continuare)"_s;
            QString name = text;
            const int room = m_width - column - terminalWidth(more);
            if (terminalWidth(name) > room)
                name = terminalLeft(name, std::max(0, room - 1)) + QChar(0x2026);
            TerminalLine line(m_width);
            line.put(column, QString(name + more));
            m_out += line.text().toUtf8();
            m_out += '\n';
            ++m_used;
            if (m_used >= bodyEnd() - 1)
                break;
        }
        m_top = m_used;
    }

    void closePage()
    {
        for (; m_used < m_pageLines - 2; ++m_used)
            m_out += '\n';
        m_out += QString(m_width, u'-').toUtf8();
        m_out += '\n';
        // The footer is written once the pages are counted.
        m_out += kFooterMark + QByteArray::number(m_page + 1) + '\n';
    }

    void flush()
    {
        if (m_pages.write(m_out) != m_out.size())
            m_file.fail(m_pages.errorString());
        m_out.clear();
    }

    void endPage()
    {
        closePage();
        m_out += '\f';
        ++m_page;
        m_used = 0;
        m_top = 0;
        startPage();
        if (m_out.size() > kCsvBlock)
            flush();
    }

    // A line no page text starts with: control characters in names are shown as marks.
    static constexpr char kFooterMark = '\x01';
    OutputFile &m_file;
    QTemporaryFile m_pages; // the pages before their footers know the page count
    int m_width;
    int m_pageLines;
    QString m_printed;
    std::vector<QString> m_heading;
    std::vector<std::pair<int, QString>> m_open; // the open groups' headings, by level
    QByteArray m_out;
    int m_page = 0;
    int m_used = 0; // lines written on the page
    int m_top = 0;  // lines the page's heading took
};

} // namespace

// Plain text for a terminal or a line printer of 132 columns (80 for a plain summary without a
// date level), in pages of pageLines lines: each item falls on the characters its position maps
// to, and a text longer than its place wraps onto the lines below it rather than being cut.
void exportText(Report &report, OutputFile &file, int pageLines)
{
    Layout &layout = report.layout();
    const int pages = layout.pageCount();
    bool dated = false;
    for (int l = 0; l < report.groupLevelCount(); ++l)
        dated = dated || report.isDateLevel(l);
    // Two windows' figures side by side need the wide line whatever the levels.
    const bool compared = !report.definition().windowField.isEmpty();
    const TextColumns columns(report,
                              report.definition().summary && !dated && !compared ? 80 : 132);
    const int width = columns.width();
    struct Placed
    {
        int column;
        int cells;
        QStringList lines;
        bool right;
        bool center;
        bool comparisonTitle = false; // the column's whole title, made two lines once read
    };
    struct Row
    {
        std::vector<Placed> texts;
        QString rule;
        int ruleFrom = 0;
        int band = -1; // the band's place among the page's bands
    };
    const QDateTime printed = report.printDate();
    TextPages out(file, width, pageLines,
                  u"Tiparit la "_s + formatDate(printed.date()) + u' ' +
                      printed.time().toString(u"HH:mm"_s));
    // Pages after the first open with the report's name and its first header line, then the
    // column titles as the first page shows them.
    std::vector<QString> heading;
    {
        TerminalLine title(width);
        title.put(0, report.title());
        if (!report.definition().headerLines.isEmpty()) {
            const QString first =
                visibleText(report.expandText(report.definition().headerLines.first()));
            title.put(width - std::min(width, terminalWidth(first)), first);
        }
        heading.push_back(title.text());
    }
    // The windows the header gives dates for, by the word it names each with.
    std::vector<std::pair<QString, QString>> windows;
    for (const QString &line : report.definition().headerLines) {
        const QString text = visibleText(report.expandText(line));
        if (const qsizetype colon = text.indexOf(u": "_s); colon > 0)
            windows.emplace_back(text.left(colon), text.mid(colon + 2));
    }
    const std::vector<double> &columnX = layout.columnX();
    const std::vector<ColumnDef> &titles = report.definition().columns;
    std::vector<Band> bands;
    for (int p = 0; p < pages; ++p) {
        std::map<int, Row> rows;
        for (const Item &it : layout.pageItems(p, bands)) {
            const Band &band = bands[std::size_t(it.bandIndex)];
            int key = int(std::lround((it.rect.y() + it.rect.height() / 2) / 4));
            // Column titles share one row in which each column stacks its title's lines, the
            // figure's name and then the window a comparison's title names, with no gap between
            // them however many lines a neighbour's title takes.
            const bool columnTitle = band.type == Band::Type::PageHeader &&
                                     it.kind == Item::Kind::Text && it.rect.top() >= band.y + 14;
            if (columnTitle)
                key = int(std::lround((band.y + 18) / 4));
            const int from = std::clamp(int(columns.at(it.rect.left()) + 1e-6), 0, width - 1);
            const int to = std::clamp(int(columns.at(it.rect.right()) + 1e-6), from + 1, width);
            Row &row = rows[key];
            const bool sameColumn = columnTitle && !row.texts.empty() &&
                                    row.texts.back().column == from &&
                                    row.texts.back().cells == to - from;
            if (columnTitle && compared) {
                // A comparison's title is written whole from the column's own title, whose
                // lines the page splits by its own measure; a summary's label column shows
                // the level it lists, as the page does.
                if (sameColumn) {
                    if (!row.texts.back().lines.front().contains(u'\n'))
                        row.texts.back().lines.front() += u' ' + it.text;
                    continue;
                }
                const auto at =
                    std::upper_bound(columnX.begin(), columnX.end(), it.rect.center().x());
                const std::size_t i = std::size_t(
                    std::max<std::ptrdiff_t>(0, std::distance(columnX.begin(), at) - 1));
                const QString own =
                    i < titles.size() ? report.expandText(titles[i].title) : QString();
                row.band = it.bandIndex;
                row.texts.push_back({from,
                                     to - from,
                                     {own.contains(u'\n') ? own : it.text},
                                     it.right,
                                     it.center,
                                     true});
                continue;
            }
            if (sameColumn) {
                row.texts.back().lines += wrapText(it.text, to - from);
                continue;
            }
            row.band = it.bandIndex;
            if (it.kind == Item::Kind::Line) {
                row.rule = QString(to - from, it.lineWidth > 1 ? u'=' : u'-');
                row.ruleFrom = from;
                continue;
            }
            const QString text =
                it.kind == Item::Kind::Chart ? u"[Grafic: "_s + it.text + u']' : it.text;
            row.texts.push_back({from, to - from, wrapText(text, to - from), it.right, it.center});
        }
        for (auto &entry : rows)
            for (Placed &t : entry.second.texts)
                if (t.comparisonTitle)
                    t.lines = comparisonTitle(t.lines.front(), windows, t.cells);
        int closing = -1, closingLevel = 0;
        for (const auto &[key, row] : rows) {
            Q_UNUSED(key);
            if (closing >= 0 && row.band != closing) {
                out.closeGroups(closingLevel);
                closing = -1;
            }
            const Band &band = bands[std::size_t(row.band)];
            std::vector<QString> lines;
            if (row.texts.empty()) {
                lines.push_back(QString(row.ruleFrom, u' ') + row.rule);
            } else {
                qsizetype height = 0;
                for (const Placed &t : row.texts)
                    height = std::max(height, t.lines.size());
                for (qsizetype k = 0; k < height; ++k) {
                    TerminalLine line(width);
                    for (const Placed &t : row.texts) {
                        if (k >= t.lines.size())
                            continue;
                        const QString &part = t.lines[k];
                        const int used = terminalWidth(part);
                        int column = t.column;
                        if (t.right)
                            column += t.cells - used;
                        else if (t.center)
                            column += (t.cells - used) / 2;
                        line.put(column, part);
                    }
                    lines.push_back(line.text());
                }
            }
            switch (band.type) {
            case Band::Type::PageHeader:
                // The text's own pages repeat the titles; the report's pages after the first
                // would only repeat them again in the middle of a text page.
                if (p == 0) {
                    heading.insert(heading.end(), lines.begin(), lines.end());
                    out.setHeading(heading);
                    out.add(lines);
                }
                continue;
            case Band::Type::PageFooter:
                continue;
            case Band::Type::GroupHeader:
                if (band.continued)
                    continue;
                if (!row.texts.empty())
                    out.openGroup(band.level, row.texts.front().column,
                                  row.texts.front().lines.join(u' '));
                out.add(lines, true);
                continue;
            case Band::Type::GroupFooter:
            case Band::Type::ReportTotal:
                // A total closes its groups once all its rows are placed: a page that starts
                // inside it still names the group it ends.
                out.add(lines);
                closing = row.band;
                closingLevel = band.type == Band::Type::ReportTotal ? 0 : band.level;
                continue;
            default:
                break;
            }
            out.add(lines);
        }
        if (closing >= 0)
            out.closeGroups(closingLevel);
    }
    out.finish();
}

void writeMatrixText(Report &summary, const Matrix &matrix, MatrixFigure figure, OutputFile &file)
{
    const TextMatrix t = planTextMatrix(summary, matrix, figure);
    const int figures = figure == MatrixFigure::Both ? 2 : 1;
    QByteArray out;
    for (std::size_t p = 0; p < t.pages.size(); ++p) {
        // One page is formatted, written and dropped before the next.
        const TextPage page = textPage(t, matrix, p);
        const QString number = u"Pagina %1 din %2"_s.arg(p + 1).arg(t.pages.size());
        // Widths are counted in terminal columns, so a wide script's names keep within the page.
        out += (terminalLeftJustified(terminalLeft(t.title, kTextWidth - int(number.size()) - 1),
                                      kTextWidth - int(number.size())) +
                number)
                   .toUtf8() +
               '\n';
        for (const QString &line : t.headerLines)
            out += line.toUtf8() + '\n';
        out += page.columns.toUtf8() + '\n';
        QString titles(t.labelWidth, u' ');
        for (const QString &title : page.titles)
            titles += terminalRightJustified(title, t.figureWidth * figures);
        out += titles.toUtf8() + '\n';
        if (!page.subtitles.isEmpty()) {
            QString sub(t.labelWidth, u' ');
            for (const QString &title : page.subtitles)
                sub += terminalRightJustified(title, t.figureWidth);
            out += sub.toUtf8() + '\n';
        }
        out += QByteArray(terminalWidth(titles), '-') + '\n';
        for (const TextPage::Line &line : page.lines) {
            QString text = terminalLeftJustified(QString(2 * line.indent, u' ') + line.label,
                                                 t.labelWidth - 1) +
                           u' ';
            for (const QString &f : line.figures)
                text += f.rightJustified(t.figureWidth);
            while (text.endsWith(u' '))
                text.chop(1);
            out += text.toUtf8() + '\n';
        }
        if (p + 1 < t.pages.size())
            out += '\f';
        file.write(out);
        out.clear();
    }
}

} // namespace exports
