#include "report/Export.h"

#include "db/Error.h"
#include "report/Exporters.h"
#include "report/FlatTable.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/OutputFile.h"
#include "report/Render.h"
#include "report/Report.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <charconv>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace report {

namespace {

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

void exportCsv(Report &report, OutputFile &file)
{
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
        [&](int column, FlatCell type, double number, const QString &text) {
            if (column > 0)
                out += ',';
            if (type == FlatCell::Number) {
                char buffer[64];
                const auto r = std::to_chars(buffer, buffer + sizeof buffer, number);
                out.append(buffer, r.ptr - buffer);
            } else if (type == FlatCell::Date) {
                out += QDate::fromJulianDay(qint64(number)).toString(Qt::ISODate).toLatin1();
            } else if (type == FlatCell::Text) {
                csvField(out, text);
            }
        },
        [&]() {
            out += "\r\n";
            if (out.size() > (1 << 20)) {
                file.write(out);
                out.clear();
            }
        });
    file.write(out);
}

void exportPdf(Report &report, OutputFile &file)
{
    QPdfWriter writer(&file.device());
    writer.setCreator(u"Rapoarte Vanzari"_s);
    writer.setTitle(report.title());
    writer.setResolution(72);
    try {
        printReport(report, writer);
    } catch (const db::Error &) {
        file.fail(u"PDF-ul nu poate fi creat"_s);
    }
}

QString htmlEscape(const QString &text)
{
    return text.toHtmlEscaped();
}

void exportHtml(Report &report, OutputFile &file)
{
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
}

// Plain text: each item at the column its position maps to, one line per distinct height.
void exportText(Report &report, OutputFile &file)
{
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
        {kFormatXml, u"XML"_s, u"xml"_s, true},
        {kFormatReportFile, u"Raport cu date"_s, u"rvr"_s, true},
        {kFormatReportFileCompressed, u"Raport cu date, comprimat"_s, u"rvz"_s, true},
    };
    return formats;
}

std::vector<ExportFormatInfo> offeredExportFormats()
{
    std::vector<ExportFormatInfo> offered;
    for (const ExportFormatInfo &f : exportFormats())
        if (f.available)
            offered.push_back(f);
    return offered;
}

void exportReport(Report &report, int formatCode, const QString &path)
{
    exportReport(report, formatCode, path, {});
}

void exportReport(Report &report, int formatCode, const QString &path,
                  const std::function<void()> &beforeCommit)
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
    OutputFile file(path);
    switch (formatCode) {
    case kFormatCsv:
        exportCsv(report, file);
        break;
    case kFormatXlsx:
        writeXlsx(report, file);
        break;
    case kFormatPdf:
        exportPdf(report, file);
        break;
    case kFormatHtml:
        exportHtml(report, file);
        break;
    case kFormatText:
        exportText(report, file);
        break;
    case kFormatXml:
        writeXml(report, file);
        break;
    case kFormatReportFile:
        writeReportFile(report, file, false);
        break;
    case kFormatReportFileCompressed:
        writeReportFile(report, file, true);
        break;
    default:
        throw db::Error(kErrFormatNotAvailable, u"Formatul %1 nu este disponibil."_s.arg(it->name));
    }
    if (beforeCommit)
        beforeCommit();
    file.commit();
}

} // namespace report
