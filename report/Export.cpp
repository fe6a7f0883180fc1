#include "report/Export.h"

#include "db/Error.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "report/Report.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace report {

namespace {

[[noreturn]] void writeFailed(const QString &path, const QString &why)
{
    throw db::Error(db::kErrInvalidArgument, u"Fisierul %1 nu poate fi scris: %2"_s.arg(path, why));
}

// The report as a flat table: the group levels first, then the report's value columns.
class FlatTable
{
public:
    explicit FlatTable(Report &report) : m_report(report)
    {
        const ReportDef &def = report.definition();
        for (int l = 0; l < report.groupLevelCount(); ++l) {
            // The date level keeps the name the module knows it by, apart from the line's own date.
            const QString named = report.levelExportName(l + 1);
            m_header << (!named.isEmpty() ? named
                         : report.isDateLevel(l)
                             ? u"DataG"_s
                             : report.area(l + 3).groupConditionField()->name());
        }
        const std::vector<ColumnDef> &columns =
            def.summary || def.exportColumns.empty() ? def.columns : def.exportColumns;
        for (const ColumnDef &c : columns) {
            if (def.summary && !c.total)
                continue;
            m_header << c.exportName;
            m_columns.push_back(&c);
            m_sources.push_back(report.sourceIndex(c.source));
        }
    }

    const QStringList &header() const { return m_header; }

    // Calls cell(column, kind, number, text) for every cell of every line, then endLine().
    template <typename CellFn, typename EndFn> void walk(CellFn cell, EndFn endLine)
    {
        Report &r = m_report;
        const int levels = r.groupLevelCount();
        const bool summary = r.definition().summary;
        std::vector<std::size_t> groupAt(levels, 0);
        auto levelCells = [&](std::uint32_t position) {
            for (int l = 0; l < levels; ++l) {
                const auto &groups = r.groups(l);
                while (groupAt[l] + 1 < groups.size() && groups[groupAt[l]].end <= position)
                    ++groupAt[l];
                const Group &g = groups[groupAt[l]];
                if (r.isDateLevel(l))
                    cell(l, Cell::Type::Text, 0.0,
                         QDate::fromJulianDay(g.key).toString(Qt::ISODate));
                else
                    cell(l, Cell::Type::Text, 0.0, r.groupLabel(l, g));
            }
        };
        if (summary) {
            auto totalsLine = [&](const std::vector<double> &totals) {
                for (std::size_t i = 0; i < m_columns.size(); ++i)
                    cell(levels + int(i), Cell::Type::Number, i < totals.size() ? totals[i] : 0.0,
                         QString());
                endLine();
            };
            if (levels == 0) {
                totalsLine(r.grandTotals());
                return;
            }
            for (const Group &g : r.groups(levels - 1)) {
                levelCells(g.begin);
                totalsLine(g.totals);
            }
            return;
        }
        const auto &order = r.order();
        for (std::uint32_t p = 0; p < order.size(); ++p) {
            levelCells(p);
            const std::uint32_t row = order[p];
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                const Value v = r.value(m_sources[i], row);
                const int column = levels + int(i);
                if (v.isNull())
                    cell(column, Cell::Type::Null, 0.0, QString());
                else if (m_columns[i]->decimals == -2)
                    cell(column, Cell::Type::Text, 0.0,
                         QDate::fromJulianDay(qint64(v.number)).toString(Qt::ISODate));
                else if (v.kind == Value::Kind::Number)
                    cell(column, Cell::Type::Number, v.number, QString());
                else
                    cell(column, Cell::Type::Text, 0.0, v.text);
            }
            endLine();
        }
    }

private:
    Report &m_report;
    QStringList m_header;
    std::vector<const ColumnDef *> m_columns;
    std::vector<int> m_sources;
};

void csvField(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool quote =
        utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r');
    if (!quote) {
        out += utf8;
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void exportCsv(Report &report, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(path, file.errorString());
    FlatTable table(report);
    QByteArray out;
    out.reserve(1 << 20);
    for (int i = 0; i < table.header().size(); ++i) {
        if (i)
            out += ',';
        csvField(out, table.header()[i]);
    }
    out += "\r\n";
    table.walk(
        [&](int column, Cell::Type type, double number, const QString &text) {
            if (column > 0)
                out += ',';
            if (type == Cell::Type::Number) {
                char buffer[64];
                const auto r = std::to_chars(buffer, buffer + sizeof buffer, number);
                out.append(buffer, r.ptr - buffer);
            } else if (type == Cell::Type::Text) {
                csvField(out, text);
            }
        },
        [&]() {
            out += "\r\n";
            if (out.size() > (1 << 20)) {
                if (file.write(out) != out.size())
                    writeFailed(path, file.errorString());
                out.clear();
            }
        });
    if (file.write(out) != out.size())
        writeFailed(path, file.errorString());
}

void exportXlsx(Report &report, const QString &path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new_opt(file.constData(), &options);
    if (!workbook)
        writeFailed(path, u"fisierul nu poate fi creat"_s);
    FlatTable table(report);
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    int sheetNumber = 0;
    lxw_worksheet *sheet = nullptr;
    lxw_row_t row = 0;
    // A sheet holds 1,048,576 rows; longer reports continue on the next sheet.
    auto newSheet = [&]() {
        ++sheetNumber;
        const QByteArray name =
            sheetNumber == 1 ? QByteArray("Raport") : "Raport " + QByteArray::number(sheetNumber);
        sheet = workbook_add_worksheet(workbook, name.constData());
        for (int i = 0; i < table.header().size(); ++i)
            worksheet_write_string(sheet, 0, lxw_col_t(i), table.header()[i].toUtf8().constData(),
                                   bold);
        row = 1;
    };
    newSheet();
    table.walk(
        [&](int column, Cell::Type type, double number, const QString &text) {
            if (type == Cell::Type::Number)
                worksheet_write_number(sheet, row, lxw_col_t(column), number, nullptr);
            else if (type == Cell::Type::Text && !text.isEmpty())
                worksheet_write_string(sheet, row, lxw_col_t(column), text.toUtf8().constData(),
                                       nullptr);
        },
        [&]() {
            if (++row == LXW_ROW_MAX)
                newSheet();
        });
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        writeFailed(path, QString::fromUtf8(lxw_strerror(error)));
}

void exportPdf(Report &report, const QString &path)
{
    QPdfWriter writer(path);
    writer.setCreator(u"Rapoarte Vanzari"_s);
    writer.setTitle(report.title());
    writer.setResolution(72);
    try {
        printReport(report, writer);
    } catch (const db::Error &) {
        writeFailed(path, u"PDF-ul nu poate fi creat"_s);
    }
}

QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

void exportHtml(Report &report, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(path, file.errorString());
    Layout &layout = report.layout();
    const int pages = layout.pageCount();
    const QSizeF size = layout.pageSize();
    QByteArray out;
    out += "<!DOCTYPE html>\n<html lang=\"ro\"><head><meta charset=\"utf-8\"><title>";
    out += htmlEscape(report.title()).toUtf8();
    out +=
        "</title><style>body{background:#ddd;margin:0;padding:12px;font-family:'DejaVu "
        "Sans',Arial,sans-serif}"
        ".p{position:relative;background:#fff;margin:0 auto 12px;box-shadow:0 0 4px #888}"
        ".t{position:absolute;white-space:nowrap;overflow:hidden;line-height:1}"
        ".r{text-align:right}.c{text-align:center}.b{font-weight:bold}"
        ".l{position:absolute;border-top:solid #000}.g{position:absolute}</style></head><body>\n";
    for (int p = 0; p < pages; ++p) {
        out += QStringLiteral("<div class=\"p\" style=\"width:%1pt;height:%2pt\">\n")
                   .arg(size.width(), 0, 'f', 1)
                   .arg(size.height(), 0, 'f', 1)
                   .toUtf8();
        for (const Item &it : layout.pageItems(p)) {
            const QRectF r = it.rect;
            switch (it.kind) {
            case Item::Kind::Text: {
                QString cls = u"t"_s;
                if (it.right)
                    cls += u" r"_s;
                if (it.center)
                    cls += u" c"_s;
                if (it.bold)
                    cls += u" b"_s;
                out += QStringLiteral(
                           "<div class=\"%1\" style=\"left:%2pt;top:%3pt;width:%4pt;height:%5pt;"
                           "font-size:%6pt;padding-top:%7pt\">%8</div>\n")
                           .arg(cls)
                           .arg(r.x(), 0, 'f', 1)
                           .arg(r.y(), 0, 'f', 1)
                           .arg(r.width(), 0, 'f', 1)
                           .arg(r.height(), 0, 'f', 1)
                           .arg(it.size)
                           .arg(std::max(0.0, (r.height() - it.size) / 2), 0, 'f', 1)
                           .arg(htmlEscape(it.text))
                           .toUtf8();
                break;
            }
            case Item::Kind::Line:
                out += QStringLiteral(
                           "<div class=\"l\" "
                           "style=\"left:%1pt;top:%2pt;width:%3pt;border-width:%4pt\"></div>\n")
                           .arg(r.x(), 0, 'f', 1)
                           .arg(r.y(), 0, 'f', 1)
                           .arg(r.width(), 0, 'f', 1)
                           .arg(it.lineWidth, 0, 'f', 1)
                           .toUtf8();
                break;
            case Item::Kind::Chart: {
                if (!it.chart)
                    break;
                QImage image(QSize(int(r.width() * 2), int(r.height() * 2)), QImage::Format_RGB32);
                image.fill(Qt::white);
                {
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.scale(2, 2);
                    paintChart(painter, QRectF(0, 0, r.width(), r.height()), *it.chart);
                }
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                out += QStringLiteral("<img class=\"g\" alt=\"%1\" "
                                      "style=\"left:%2pt;top:%3pt;width:%4pt;height:%5pt\" "
                                      "src=\"data:image/png;base64,")
                           .arg(htmlEscape(it.chart->title))
                           .arg(r.x(), 0, 'f', 1)
                           .arg(r.y(), 0, 'f', 1)
                           .arg(r.width(), 0, 'f', 1)
                           .arg(r.height(), 0, 'f', 1)
                           .toUtf8();
                out += png.toBase64();
                out += "\">\n";
                break;
            }
            }
        }
        out += "</div>\n";
        file.write(out);
        out.clear();
    }
    out += "</body></html>\n";
    file.write(out);
    if (!file.commit())
        writeFailed(path, file.errorString());
}

// Plain text: each item at the column its position maps to, one line per distinct height.
void exportText(Report &report, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(path, file.errorString());
    Layout &layout = report.layout();
    const int pages = layout.pageCount();
    const double charWidth = 4.6;
    const int width = int(layout.pageSize().width() / charWidth);
    for (int p = 0; p < pages; ++p) {
        std::map<int, QString> lines;
        auto put = [&](int line, int column, const QString &text) {
            QString &l = lines[line];
            if (l.size() < column + text.size())
                l = l.leftJustified(column + text.size(), u' ');
            l.replace(column, text.size(), text);
        };
        for (const Item &it : layout.pageItems(p)) {
            const int line = int(std::lround((it.rect.y() + it.rect.height() / 2) / 4));
            if (it.kind == Item::Kind::Line) {
                const int from = int(it.rect.left() / charWidth);
                const int to = std::min(width, int(it.rect.right() / charWidth));
                if (!lines.count(line) || lines[line].trimmed().isEmpty())
                    put(line, from,
                        QString(std::max(0, to - from), it.lineWidth > 1 ? u'=' : u'-'));
                continue;
            }
            QString text = it.kind == Item::Kind::Chart ? u"[Grafic: "_s + it.text + u']' : it.text;
            const int cells = std::max(1, int(it.rect.width() / charWidth));
            if (text.size() > cells)
                text = text.left(cells);
            int column = int(it.rect.left() / charWidth);
            if (it.right)
                column = int(it.rect.right() / charWidth) - int(text.size());
            else if (it.center)
                column += (cells - int(text.size())) / 2;
            put(line, std::max(0, column), text);
        }
        QByteArray out;
        for (const auto &[line, text] : lines) {
            Q_UNUSED(line);
            out += text.trimmed().isEmpty() ? QByteArray() : text.toUtf8();
            out += '\n';
        }
        out += p + 1 < pages ? "\f" : "";
        file.write(out);
    }
    if (!file.commit())
        writeFailed(path, file.errorString());
}

// The definition, its fitting and its rows, so the report can be opened again without a database.
void exportReportFile(Report &report, const QString &path, bool compressed)
{
    QJsonObject root;
    root[u"report"_s] = report.definition().name;
    QJsonArray levels;
    for (int l = 0; l < report.groupLevelCount(); ++l) {
        QJsonObject level;
        level[u"field"_s] = report.area(l + 3).groupConditionField()->name();
        level[u"condition"_s] = int(report.area(l + 3).groupCondition());
        levels.append(level);
    }
    root[u"levels"_s] = levels;
    QJsonArray fields;
    for (const FieldDef &f : report.definition().fields) {
        QJsonObject o;
        o[u"design"_s] = f.design;
        o[u"name"_s] = report.field(f.design).name();
        fields.append(o);
    }
    root[u"fields"_s] = fields;
    const DataStore &store = report.store();
    QJsonArray columns;
    for (int c = 0; c < store.columnCount(); ++c)
        columns.append(store.columnName(c));
    root[u"columns"_s] = columns;
    QJsonArray rows;
    for (std::size_t r = 0; r < store.rowCount(); ++r) {
        QJsonArray row;
        for (int c = 0; c < store.columnCount(); ++c) {
            if (store.isNull(c, r))
                row.append(QJsonValue::Null);
            else if (store.kind(c) == ColumnKind::Number)
                row.append(store.number(c, r));
            else
                row.append(store.text(c, r));
        }
        rows.append(row);
    }
    root[u"rows"_s] = rows;
    QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    if (compressed)
        bytes = qCompress(bytes);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        writeFailed(path, file.errorString());
    file.write(bytes);
    if (!file.commit())
        writeFailed(path, file.errorString());
}

} // namespace

const std::vector<ExportFormatInfo> &exportFormats()
{
    static const std::vector<ExportFormatInfo> formats{
        {kFormatPdf, u"PDF"_s, u"pdf"_s, true},
        {kFormatXlsx, u"Excel (XLSX)"_s, u"xlsx"_s, true},
        {kFormatCsv, u"CSV"_s, u"csv"_s, true},
        {kFormatHtml, u"HTML"_s, u"html"_s, true},
        {kFormatText, u"Text"_s, u"txt"_s, true},
        {kFormatRtf, u"Word (RTF)"_s, u"rtf"_s, false},
        {kFormatXml, u"XML"_s, u"xml"_s, false},
        {kFormatReportFile, u"Raport cu date"_s, u"rvr"_s, true},
        {kFormatReportFileCompressed, u"Raport cu date, comprimat"_s, u"rvz"_s, true},
    };
    return formats;
}

void exportReport(Report &report, int formatCode, const QString &path)
{
    const auto &formats = exportFormats();
    const auto it = std::find_if(formats.begin(), formats.end(),
                                 [&](const auto &f) { return f.code == formatCode; });
    if (it == formats.end())
        throw db::Error(db::kErrInvalidArgument,
                        u"Format de export necunoscut: %1"_s.arg(formatCode));
    if (!it->available)
        throw db::Error(kErrFormatNotAvailable, u"Formatul %1 nu este disponibil."_s.arg(it->name));
    if (!report.isReady())
        report.run();
    switch (formatCode) {
    case kFormatCsv:
        return exportCsv(report, path);
    case kFormatXlsx:
        return exportXlsx(report, path);
    case kFormatPdf:
        return exportPdf(report, path);
    case kFormatHtml:
        return exportHtml(report, path);
    case kFormatText:
        return exportText(report, path);
    case kFormatReportFile:
        return exportReportFile(report, path, false);
    case kFormatReportFileCompressed:
        return exportReportFile(report, path, true);
    default:
        break;
    }
    throw db::Error(kErrFormatNotAvailable, u"Formatul %1 nu este disponibil."_s.arg(it->name));
}

} // namespace report
