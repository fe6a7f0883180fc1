#pragma once

// An XLSX file read back through its XML: the sheets by name, each cell with its type, value and
// number format, and the styles that make a cell bold.

#include "ReadBack.h"

#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct XlsxCell
{
    QString type;   // "n" number, "inlineStr" or "s" text (the XML's t attribute, "n" when absent)
    QString value;  // the number as written, or the text
    QString format; // the number format's code, "General" when the cell has none
    bool bold = false;
};

class XlsxBook
{
public:
    explicit XlsxBook(const QString &path) : m_path(path)
    {
        const QString workbook = part(QStringLiteral("xl/workbook.xml"));
        static const QRegularExpression sheet(
            QStringLiteral("<sheet name=\"([^\"]*)\" sheetId=\"(\\d+)\""));
        for (auto it = sheet.globalMatch(workbook); it.hasNext();) {
            const auto m = it.next();
            sheetNames << m.captured(1);
        }
        const QString styles = part(QStringLiteral("xl/styles.xml"));
        QMap<int, QString> formats{{0, QStringLiteral("General")}};
        static const QRegularExpression numFmt(
            QStringLiteral("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\""));
        for (auto it = numFmt.globalMatch(styles); it.hasNext();) {
            const auto m = it.next();
            formats[m.captured(1).toInt()] =
                m.captured(2).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        }
        const QString fonts =
            styles.section(QStringLiteral("<fonts"), 1).section(QStringLiteral("</fonts>"), 0, 0);
        QList<bool> boldFont;
        for (const QString &font : fonts.split(QStringLiteral("<font>")).mid(1))
            boldFont << font.contains(QStringLiteral("<b/>"));
        const QString xfs = styles.section(QStringLiteral("<cellXfs"), 1)
                                .section(QStringLiteral("</cellXfs>"), 0, 0);
        static const QRegularExpression xf(
            QStringLiteral("<xf numFmtId=\"(\\d+)\" fontId=\"(\\d+)\""));
        for (auto it = xf.globalMatch(xfs); it.hasNext();) {
            const auto m = it.next();
            m_styles.push_back({formats.value(m.captured(1).toInt(), m.captured(1)),
                                boldFont.value(m.captured(2).toInt())});
        }
    }

    QStringList sheetNames;

    // The XML of the sheet at 0-based position.
    QString sheetXml(int index) const
    {
        return part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(index + 1));
    }

    // Every cell of a sheet by its reference ("B7").
    QMap<QString, XlsxCell> cells(int index) const
    {
        QMap<QString, XlsxCell> all;
        static const QRegularExpression cell(
            QStringLiteral("<c r=\"([A-Z]+\\d+)\"(?: s=\"(\\d+)\")?(?: t=\"(\\w+)\")?>(.*?)</c>"));
        static const QRegularExpression text(QStringLiteral("<t[^>]*>(.*?)</t>|<v>(.*?)</v>"));
        const QString xml = sheetXml(index);
        for (auto it = cell.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            XlsxCell c;
            c.type = m.captured(3).isEmpty() ? QStringLiteral("n") : m.captured(3);
            const auto t = text.match(m.captured(4));
            c.value = t.captured(1).isEmpty() ? t.captured(2) : t.captured(1);
            c.value.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            const int style = m.captured(2).toInt();
            c.format =
                style < int(m_styles.size()) ? m_styles[style].first : QStringLiteral("General");
            c.bold = style < int(m_styles.size()) && m_styles[style].second;
            all[m.captured(1)] = c;
        }
        return all;
    }

private:
    QString part(const QString &name) const
    {
        return run(QStringLiteral("unzip"), {QStringLiteral("-p"), m_path, name});
    }

    QString m_path;
    std::vector<std::pair<QString, bool>> m_styles; // number format and bold, by style index
};
