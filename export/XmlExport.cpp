// The report as XML for other programs: the flat table with typed cells, and what the request
// was. The schema is reports/RaportTabel.xsd.

#include "export/XmlExport.h"
#include "export/FlatTable.h"
#include "export/OutputFile.h"
#include "report/Format.h"
#include "report/Report.h"

#include <QDate>

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

using namespace report;

namespace exports {

namespace {

// Characters XML 1.0 cannot hold stand as the mark every export uses for them; tabs, line breaks
// and the other control characters XML allows are written as references, so that a reader keeps
// them as they were, in attributes too.
void text(QByteArray &out, const QString &value)
{
    // The loop walks code points rather than UTF-16 units, so a character beyond the Basic
    // Multilingual Plane comes out as one UTF-8 sequence.
    for (const char32_t c : value.toUcs4()) {
        switch (c) {
        case U'&':
            out += "&amp;";
            break;
        case U'<':
            out += "&lt;";
            break;
        case U'>':
            out += "&gt;";
            break;
        case U'"':
            out += "&quot;";
            break;
        case U'\t':
            out += "&#9;";
            break;
        case U'\n':
            out += "&#10;";
            break;
        case U'\r':
            out += "&#13;";
            break;
        default:
            // The order of these tests matters: U+007F is below 0x80, so it must be caught as a
            // reference before the plain ASCII branch takes it. U+0085, for example, is written as
            // "&#133;", while U+0001 becomes the control mark.
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF) ||
                c > 0x10FFFF)
                out += QString(QChar(kControlMark)).toUtf8();
            else if (c >= 0x7F && c <= 0x9F)
                out += "&#" + QByteArray::number(uint(c)) + ';';
            else if (c < 0x80)
                out += char(c);
            else
                out += QString::fromUcs4(&c, 1).toUtf8();
        }
    }
}

const char *typeName(int decimals)
{
    // The decimals field carries the type. -2 marks a date, 0 or more is a number with that many
    // decimals, and any other negative value is text. For example, -1 gives "text" and 2 gives
    // "numar".
    return decimals == -2 ? "data" : decimals >= 0 ? "numar" : "text";
}

// The document's opening: the report's kind, title and time, its parameters, and the start of its
// columns.
void openReport(QByteArray &out, const Report &report, bool summary,
                const Report::Parameters &parameters)
{
    // The root element and <coloane> are left open. Each caller must then write its <coloana>
    // entries and close the elements itself.
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<raport xmlns=\"urn:rapoarte-vanzari:tabel:1\" versiune=\"1\" tip=\"";
    out += summary ? "Sumar" : "Detaliat";
    out += "\" titlu=\"";
    text(out, report.title());
    out += "\" generat=\"";
    out += report.printDate().toString(Qt::ISODate).toUtf8();
    out += "\">\n  <parametri>\n";
    for (const Report::Parameter &p : parameters) {
        out += "    <parametru nume=\"";
        text(out, p.label);
        out += "\" valoare=\"";
        text(out, p.value);
        out += '"';
        // The cod attribute is written only when a code exists, so an absent code is not mistaken
        // for an empty one.
        if (!p.code.isEmpty()) {
            out += " cod=\"";
            text(out, p.code);
            out += '"';
        }
        out += "/>\n";
    }
    out += "  </parametri>\n  <coloane>\n";
}

} // namespace

void writeXml(Report &report, OutputFile &file)
{
    FlatTable table(report);
    QByteArray out;
    // The reserve matches the 1 MiB flush threshold in the row-end callback, so the buffer seldom
    // has to grow.
    out.reserve(1 << 20);
    openReport(out, report, report.definition().summary, report.exportedParameters());
    for (const FlatColumn &c : table.columns()) {
        out += "    <coloana nume=\"";
        text(out, c.name);
        out += "\" tip=\"";
        out += typeName(c.decimals);
        out += '"';
        if (c.decimals >= 0)
            out += " zecimale=\"" + QByteArray::number(c.decimals) + '"';
        if (c.level)
            out += " nivel=\"true\"";
        if (!c.unit.isEmpty()) {
            out += " unitate=\"";
            text(out, c.unit);
            out += '"';
        }
        if (c.percent)
            out += " procent=\"true\"";
        out += "/>\n";
    }
    out += "  </coloane>\n  <randuri>\n";
    // The <r> tag is opened when the first cell of a row arrives and closed by the row-end
    // callback. This flag carries that state between the two lambdas.
    bool lineOpen = false;
    table.walk(
        [&](int, FlatCell type, double number, const QString &value) {
            if (!lineOpen) {
                out += "    <r>";
                lineOpen = true;
            }
            switch (type) {
            case FlatCell::Null:
                out += "<nul/>";
                return;
            case FlatCell::Number: {
                // NaN and infinities have no number form in the document, so they are written as
                // <nul/>, the same as a null cell.
                if (!std::isfinite(number)) {
                    out += "<nul/>";
                    return;
                }
                char buffer[64];
                // std::to_chars gives the shortest text that reads back to the same double, with
                // '.' whatever the locale. 64 bytes hold any double, so 0.1 is written as "0.1".
                const auto r = std::to_chars(buffer, buffer + sizeof buffer, number);
                out += "<n>";
                out.append(buffer, r.ptr - buffer);
                out += "</n>";
                return;
            }
            case FlatCell::Date:
                out += "<d>";
                // For date cells the number is a Julian day, truncated to an integer before it is
                // converted to an ISO date.
                out += QDate::fromJulianDay(qint64(number)).toString(Qt::ISODate).toLatin1();
                out += "</d>";
                return;
            case FlatCell::Text:
                out += "<t>";
                text(out, value);
                out += "</t>";
                return;
            }
        },
        [&]() {
            out += "</r>\n";
            lineOpen = false;
            // The buffer is flushed only after a whole row, once it passes 1 MiB. Memory stays
            // bounded, and each write ends on a row boundary.
            if (out.size() > (1 << 20)) {
                file.write(out);
                out.clear();
            }
        });
    out += "  </randuri>\n</raport>\n";
    file.write(out);
}

// The matrix is written in long form: one <r> per filled cell, holding the row's labels, the
// column key and the chosen figures.
void writeMatrixXml(Report &summary, const Matrix &matrix, MatrixFigure figure,
                    const QStringList &rowHeads, const QString &acrossName, OutputFile &file)
{
    QByteArray out;
    openReport(out, summary, true, summary.exportedParameters());
    auto column = [&](const QString &name, const char *type, bool level) {
        out += "    <coloana nume=\"";
        text(out, name);
        out += "\" tip=\"";
        out += type;
        out += '"';
        // Every "numar" column made here declares 2 decimals.
        if (qstrcmp(type, "numar") == 0)
            out += " zecimale=\"2\"";
        if (level)
            out += " nivel=\"true\"";
        out += "/>\n";
    };
    for (const QString &head : rowHeads)
        column(head, "text", true);
    // The column type follows the first column key. An empty matrix gets a text column.
    const bool dated = !matrix.columns().empty() && matrix.columns().front().isDate;
    column(acrossName, dated ? "data" : "text", true);
    if (figure != MatrixFigure::Value)
        column(u"Cantitatea"_s, "numar", false);
    if (figure != MatrixFigure::Quantity)
        column(u"Valoarea"_s, "numar", false);
    out += "  </coloane>\n  <randuri>\n";
    // A level whose label joins a code and a name has two columns, as the row heads say.
    std::vector<bool> split;
    // The loop yields one flag per level, not per head. For heads ["Cod client", "Denumire
    // client", "Zona"], h=0 finds a name after it, pushes true and skips h=1. Then h=2 pushes
    // false, giving [true, false].
    for (qsizetype h = 0; h < rowHeads.size(); ++h) {
        const bool named = h + 1 < rowHeads.size() && rowHeads[h + 1].startsWith(u"Denumire "_s);
        split.push_back(named);
        h += named ? 1 : 0;
    }
    auto number = [&](double v) {
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out += "<n>";
        out.append(buffer, r.ptr - buffer);
        out += "</n>";
    };
    for (const Matrix::Row &row : matrix.rows()) {
        // Only rows of kind Line are written; rows of any other kind produce no output.
        if (row.kind != Matrix::RowKind::Line)
            continue;
        // The label cells are built once per row and repeated at the start of every line for that
        // row.
        QByteArray labels;
        for (std::size_t d = 0; d < row.labels.size() && d < split.size(); ++d) {
            const QString &label = row.labels[d].text;
            // The label "12; Nord" on a split level gives "12" and "Nord". A label without "; "
            // goes whole into the first column and leaves the second empty.
            const qsizetype at = split[d] ? label.indexOf(u"; "_s) : -1;
            labels += "<t>";
            text(labels, at < 0 ? label : label.left(at));
            labels += "</t>";
            if (split[d]) {
                labels += "<t>";
                text(labels, at < 0 ? QString() : label.mid(at + 2));
                labels += "</t>";
            }
        }
        // Each entry becomes one line, with c indexing matrix.columns(). A cell absent from the
        // row produces no line.
        for (const auto &[c, f] : row.cells) {
            const MatrixKey &key = matrix.columns()[std::size_t(c)];
            out += "    <r>" + labels;
            if (key.isDate) {
                out +=
                    "<d>" + QDate::fromJulianDay(key.day).toString(Qt::ISODate).toLatin1() + "</d>";
            } else {
                out += "<t>";
                text(out, key.text);
                out += "</t>";
            }
            if (figure != MatrixFigure::Value)
                number(f.quantity);
            if (figure != MatrixFigure::Quantity)
                number(f.value);
            out += "</r>\n";
        }
        // The flush is checked once per matrix row, so all the lines from one row go to the file
        // in the same write.
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    out += "  </randuri>\n</raport>\n";
    file.write(out);
}

} // namespace exports
