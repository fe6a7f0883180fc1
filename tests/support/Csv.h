#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

// RFC 4180 text read back into records: fields split on commas (or the separator given), quoted
// fields may hold separators, doubled quotes and line breaks, and every record ends with CRLF.
struct CsvText
{
    std::vector<QStringList> records;
    // False when text follows the last CRLF or a record ends with a bare CR or LF.
    bool wellFormed = true;

    static CsvText parse(const QString &text, QChar separator = u',')
    {
        CsvText csv;
        QStringList record;
        QString field;
        bool quoted = false;
        bool pending = false; // something read since the last record ended
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    field += c;
                }
                continue;
            }
            if (c == u'"') {
                quoted = pending = true;
            } else if (c == separator) {
                record << field;
                field.clear();
                pending = true;
            } else if (c == u'\r' || c == u'\n') {
                const bool crlf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
                if (crlf)
                    ++i;
                else
                    csv.wellFormed = false;
                record << field;
                csv.records.push_back(record);
                record.clear();
                field.clear();
                pending = false;
            } else {
                field += c;
                pending = true;
            }
        }
        if (pending || quoted) {
            csv.wellFormed = false;
            record << field;
            csv.records.push_back(record);
        }
        return csv;
    }

    // The file's records; none when it cannot be read.
    static CsvText read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            CsvText none;
            none.wellFormed = false;
            return none;
        }
        return parse(QString::fromUtf8(file.readAll()));
    }
};
