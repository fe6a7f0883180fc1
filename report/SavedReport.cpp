#include "report/SavedReport.h"

#include "db/Error.h"
#include "report/DataStore.h"
#include "report/Exporters.h"
#include "report/OutputFile.h"
#include "report/Report.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// Layout: magic, version, flags, header length, payload length (32 bytes), the JSON header, the
// payload, then the SHA-256 of everything before it.
constexpr char kMagic[8] = {'R', 'V', 'R', 'A', 'P', 'O', 'R', 'T'};
constexpr qsizetype kPrefixSize = 32;
constexpr qsizetype kHashSize = 32;
constexpr quint32 kFlagCompressed = 1;
constexpr qsizetype kChunk = 1 << 20;

const char *kindName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Number:
        return "number";
    case ColumnKind::Date:
        return "date";
    case ColumnKind::Text:
        return "text";
    case ColumnKind::Unknown:
        break;
    }
    return "empty";
}

// Bytes a row gives a column of the kind: a double, a day number or a text's number.
int cellSize(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Number:
        return 8;
    case ColumnKind::Date:
    case ColumnKind::Text:
        return 4;
    case ColumnKind::Unknown:
        break;
    }
    return 0;
}

// --- what the request made of the definition ---

QJsonObject fittingOf(Report &r)
{
    QJsonObject o;
    QJsonArray fields;
    for (const FieldDef &f : r.definition().fields) {
        const UnboundField &field = r.field(f.design);
        fields.append(
            QJsonObject{{u"design"_s, f.design},
                        {u"name"_s, field.name()},
                        {u"display"_s, QJsonArray{field.displaySetting(0), field.displaySetting(1),
                                                  field.displaySetting(2)}}});
    }
    o[u"fields"_s] = fields;
    QJsonArray formulas;
    for (const FormulaDef &f : r.definition().formulas)
        formulas.append(
            QJsonObject{{u"name"_s, f.name}, {u"text"_s, r.formulaField(f.name).text()}});
    o[u"formulas"_s] = formulas;
    QJsonArray texts;
    for (const TextDef &t : r.definition().texts)
        texts.append(QJsonObject{{u"name"_s, t.name}, {u"text"_s, r.textObject(t.name).text()}});
    o[u"texts"_s] = texts;
    QJsonObject settings;
    for (auto it = r.settings().cbegin(); it != r.settings().cend(); ++it)
        settings[QString::number(it.key())] = it.value();
    o[u"settings"_s] = settings;
    QJsonArray levels;
    for (int l = 1; l <= r.groupLevelCount(); ++l) {
        const QString group = r.groupField(l).designName();
        const QString condition = r.area(l + 2).groupConditionField()->designName();
        levels.append(QJsonObject{{u"group"_s, group},
                                  {u"conditionField"_s, condition == group ? QString() : condition},
                                  {u"condition"_s, int(r.area(l + 2).groupCondition())},
                                  {u"exportName"_s, r.levelExportName(l)}});
    }
    o[u"levels"_s] = levels;
    QJsonArray sections;
    for (int s = 1; s <= r.sections().count(); ++s) {
        const Section &section = r.sections().item(s);
        sections.append(
            QJsonObject{{u"name"_s, section.name}, {u"keepTogether"_s, section.keepTogether}});
    }
    o[u"sections"_s] = sections;
    QJsonArray subreports;
    for (SubreportObject *sub : r.subreports())
        subreports.append(QJsonObject{{u"design"_s, sub->designName()},
                                      {u"name"_s, sub->name()},
                                      {u"suppressed"_s, sub->suppressed()},
                                      {u"report"_s, fittingOf(sub->openReport())}});
    o[u"subreports"_s] = subreports;
    return o;
}

// Reads a header's parts, refusing anything missing or of the wrong type.
class HeaderReader
{
public:
    explicit HeaderReader(const QString &path) : m_path(path) {}
    [[noreturn]] void damaged(const QString &why) const
    {
        throw db::Error(db::kErrInvalidArgument,
                        u"Raportul salvat %1 este deteriorat: %2."_s.arg(m_path, why));
    }
    QJsonValue member(const QJsonObject &o, const QString &key, QJsonValue::Type type) const
    {
        const QJsonValue v = o.value(key);
        if (v.type() != type)
            damaged(u"lipseste \"%1\" sau nu are tipul cerut"_s.arg(key));
        return v;
    }
    QString text(const QJsonObject &o, const QString &key) const
    {
        return member(o, key, QJsonValue::String).toString();
    }
    QJsonArray array(const QJsonObject &o, const QString &key) const
    {
        return member(o, key, QJsonValue::Array).toArray();
    }
    QJsonObject object(const QJsonValue &v) const
    {
        if (!v.isObject())
            damaged(u"o intrare nu este un obiect"_s);
        return v.toObject();
    }
    qint64 count(const QJsonObject &o, const QString &key) const
    {
        const double n = member(o, key, QJsonValue::Double).toDouble();
        if (!(n >= 0 && n < 9.0e15) || n != std::floor(n))
            damaged(u"\"%1\" nu este un numar intreg pozitiv"_s.arg(key));
        return qint64(n);
    }

private:
    QString m_path;
};

void applyFitting(Report &r, const QJsonObject &o, const HeaderReader &h)
{
    for (const QJsonValue &v : h.array(o, u"fields"_s)) {
        const QJsonObject f = h.object(v);
        UnboundField &field = r.field(h.text(f, u"design"_s));
        field.setName(h.text(f, u"name"_s));
        const QJsonArray display = h.array(f, u"display"_s);
        for (int i = 0; i < 3 && i < display.size(); ++i)
            field.setDisplaySetting(i, display[i].toInt());
    }
    for (const QJsonValue &v : h.array(o, u"formulas"_s)) {
        const QJsonObject f = h.object(v);
        r.formulaField(h.text(f, u"name"_s)).setText(h.text(f, u"text"_s));
    }
    for (const QJsonValue &v : h.array(o, u"texts"_s)) {
        const QJsonObject t = h.object(v);
        r.textObject(h.text(t, u"name"_s)).setText(h.text(t, u"text"_s));
    }
    const QJsonObject settings = h.member(o, u"settings"_s, QJsonValue::Object).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        r.setSetting(it.key().toInt(), it.value().toBool());

    // The levels the request kept, in their order: every other level of the definition goes.
    const QJsonArray levels = h.array(o, u"levels"_s);
    QStringList kept;
    for (const QJsonValue &v : levels)
        kept << h.text(h.object(v), u"group"_s);
    for (int l = r.groupLevelCount(); l >= 1; --l)
        if (!kept.contains(r.groupField(l).designName()))
            r.removeGroupLevel(l);
    if (r.groupLevelCount() != kept.size())
        h.damaged(u"nivelurile de grupare nu se potrivesc cu definitia"_s);
    for (int l = 1; l <= r.groupLevelCount(); ++l) {
        const QJsonObject level = levels[l - 1].toObject();
        if (r.groupField(l).designName() != kept[l - 1])
            h.damaged(u"nivelurile de grupare nu se potrivesc cu definitia"_s);
        const QString condition = h.text(level, u"conditionField"_s);
        if (!condition.isEmpty())
            r.area(l + 2).setGroupConditionField(r.field(condition).definition());
        r.area(l + 2).setGroupCondition(h.count(level, u"condition"_s));
        const QString exportName = h.text(level, u"exportName"_s);
        if (!exportName.isEmpty())
            r.setLevelExportName(l, exportName);
    }

    const QJsonArray sections = h.array(o, u"sections"_s);
    QStringList names;
    for (const QJsonValue &v : sections)
        names << h.text(h.object(v), u"name"_s);
    for (int s = r.sections().count(); s >= 1; --s)
        if (!names.contains(r.sections().item(s).name))
            r.sections().deleteSection(s);
    if (r.sections().count() != names.size())
        h.damaged(u"sectiunile nu se potrivesc cu definitia"_s);
    for (int s = 1; s <= r.sections().count(); ++s)
        r.sections().item(s).keepTogether =
            sections[s - 1].toObject().value(u"keepTogether"_s).toBool();

    for (const QJsonValue &v : h.array(o, u"subreports"_s)) {
        const QJsonObject s = h.object(v);
        SubreportObject &sub = r.subreport(h.text(s, u"design"_s));
        sub.setName(h.text(s, u"name"_s));
        sub.setSuppressed(s.value(u"suppressed"_s).toBool());
        applyFitting(sub.openReport(), h.member(s, u"report"_s, QJsonValue::Object).toObject(), h);
    }
}

// --- the rows ---

struct SavedRows
{
    QFile file;          // kept open while its mapping is read
    QByteArray inflated; // the payload of a compressed file
    const uchar *rows = nullptr;
    qint64 rowCount = 0;
    qsizetype rowBytes = 0;
    QStringList names;
    std::vector<ColumnKind> kinds;
    std::vector<qsizetype> offsets; // of each column inside a row
    std::vector<QByteArray> texts;  // by number; 0 is the empty text
};

class SavedRowSource : public RowSource
{
public:
    SavedRowSource(std::shared_ptr<const SavedRows> rows, QString path)
        : m_rows(std::move(rows)), m_path(std::move(path)), m_dates(m_rows->names.size()),
          m_lastDay(m_rows->names.size(), DataStore::kNoDate)
    {}
    QStringList columnNames() const override { return m_rows->names; }
    bool next() override
    {
        if (m_next >= m_rows->rowCount)
            return false;
        m_row = m_rows->rows + m_next * m_rows->rowBytes;
        ++m_next;
        return true;
    }
    Cell cell(int column) override
    {
        Cell c;
        const uchar *at = m_row + m_rows->offsets[std::size_t(column)];
        switch (m_rows->kinds[std::size_t(column)]) {
        case ColumnKind::Number: {
            const double v = qFromLittleEndian<double>(at);
            if (!std::isnan(v)) {
                c.type = Cell::Type::Number;
                c.number = v;
            }
            return c;
        }
        case ColumnKind::Date: {
            const qint32 day = qFromLittleEndian<qint32>(at);
            if (day == DataStore::kNoDate)
                return c;
            QByteArray &text = m_dates[std::size_t(column)];
            if (day != m_lastDay[std::size_t(column)]) {
                text = QDate::fromJulianDay(day).toString(Qt::ISODate).toLatin1();
                m_lastDay[std::size_t(column)] = day;
            }
            c.type = Cell::Type::Text;
            c.utf8 = text.constData();
            c.length = int(text.size());
            return c;
        }
        case ColumnKind::Text: {
            const quint32 id = qFromLittleEndian<quint32>(at);
            if (id == 0)
                return c;
            if (id >= m_rows->texts.size())
                throw db::Error(
                    db::kErrInvalidArgument,
                    u"Raportul salvat %1 este deteriorat: un text lipseste."_s.arg(m_path));
            const QByteArray &text = m_rows->texts[id];
            c.type = Cell::Type::Text;
            c.utf8 = text.constData();
            c.length = int(text.size());
            return c;
        }
        case ColumnKind::Unknown:
            break;
        }
        return c;
    }

private:
    std::shared_ptr<const SavedRows> m_rows;
    QString m_path;
    const uchar *m_row = nullptr;
    qint64 m_next = 0;
    std::vector<QByteArray> m_dates;
    std::vector<qint32> m_lastDay;
};

template <typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace

void writeReportFile(Report &report, OutputFile &file, bool compressed)
{
    const DataStore &store = report.store();
    const ReportDef &def = report.definition();
    QJsonObject header;
    header[u"definition"_s] = def.name;
    // The definition travels with the rows, so the report opens as it was made.
    QFile definition(u":/reports/%1.json"_s.arg(def.name));
    if (definition.open(QIODevice::ReadOnly))
        header[u"definitionText"_s] = QString::fromUtf8(definition.readAll());
    header[u"fitting"_s] = fittingOf(report);
    header[u"printDate"_s] = report.printDate().toString(Qt::ISODateWithMs);
    QJsonArray parameters;
    for (const Report::Parameter &p : report.requestParameters())
        parameters.append(
            QJsonObject{{u"label"_s, p.label}, {u"value"_s, p.value}, {u"code"_s, p.code}});
    header[u"parameters"_s] = parameters;
    QJsonArray columns;
    qsizetype rowBytes = 0;
    for (int c = 0; c < store.columnCount(); ++c) {
        columns.append(QJsonObject{{u"name"_s, store.columnName(c)},
                                   {u"kind"_s, QString::fromLatin1(kindName(store.kind(c)))}});
        rowBytes += cellSize(store.kind(c));
    }
    header[u"columns"_s] = columns;
    header[u"rows"_s] = double(store.rowCount());
    header[u"texts"_s] = double(store.textCount());
    std::vector<QByteArray> texts;
    qsizetype textBytes = 0;
    for (std::size_t i = 1; i < store.textCount(); ++i) {
        texts.push_back(store.textOf(std::uint32_t(i)).toUtf8());
        textBytes += 4 + texts.back().size();
    }
    const QByteArray headerBytes = QJsonDocument(header).toJson(QJsonDocument::Compact);

    // The payload: every text but the empty one, then the rows, in chunks.
    auto payload = [&](auto &&deliver) {
        QByteArray out;
        out.reserve(kChunk + 4096);
        for (const QByteArray &t : texts) {
            put<quint32>(out, quint32(t.size()));
            out += t;
            if (out.size() >= kChunk) {
                deliver(out);
                out.clear();
            }
        }
        const int n = store.columnCount();
        for (std::size_t row = 0; row < store.rowCount(); ++row) {
            for (int c = 0; c < n; ++c) {
                switch (store.kind(c)) {
                case ColumnKind::Number:
                    put<double>(out, store.number(c, row));
                    break;
                case ColumnKind::Date:
                    put<qint32>(out, store.day(c, row));
                    break;
                case ColumnKind::Text:
                    put<quint32>(out, store.textId(c, row));
                    break;
                case ColumnKind::Unknown:
                    break;
                }
            }
            if (out.size() >= kChunk) {
                deliver(out);
                out.clear();
            }
        }
        deliver(out);
    };

    QByteArray packed;
    if (compressed) {
        QByteArray raw;
        raw.reserve(textBytes + rowBytes * qsizetype(store.rowCount()));
        payload([&](const QByteArray &chunk) { raw += chunk; });
        packed = qCompress(raw);
    }
    const qsizetype payloadSize =
        compressed ? packed.size() : textBytes + rowBytes * qsizetype(store.rowCount());

    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto write = [&](const QByteArray &bytes) {
        hash.addData(bytes);
        file.write(bytes);
    };
    QByteArray prefix(kMagic, sizeof kMagic);
    put<quint32>(prefix, kSavedReportVersion);
    put<quint32>(prefix, compressed ? kFlagCompressed : 0);
    put<quint64>(prefix, quint64(headerBytes.size()));
    put<quint64>(prefix, quint64(payloadSize));
    write(prefix);
    write(headerBytes);
    if (compressed)
        write(packed);
    else
        payload(write);
    file.write(hash.result());
}

std::unique_ptr<Report> loadSavedReport(const QString &path)
{
    auto refuse = [&](const QString &why) {
        throw db::Error(db::kErrInvalidArgument, u"Raportul salvat %1 %2"_s.arg(path, why));
    };
    const HeaderReader h(path);
    auto saved = std::make_shared<SavedRows>();
    QFile &file = saved->file;
    file.setFileName(path);
    if (QFileInfo(path).isDir())
        refuse(u"este un dosar, nu un fisier."_s);
    if (!file.open(QIODevice::ReadOnly))
        refuse(u"nu poate fi citit: %1."_s.arg(file.errorString()));
    const qint64 size = file.size();
    if (size == 0)
        refuse(u"este gol."_s);
    const uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
    QByteArray read;
    if (!bytes) {
        // A file that cannot be mapped (a pipe, a special file) is read whole.
        read = file.readAll();
        bytes = reinterpret_cast<const uchar *>(read.constData());
    }
    const qint64 length =
        bytes == reinterpret_cast<const uchar *>(read.constData()) ? read.size() : size;
    if (length < qint64(sizeof kMagic) || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        refuse(u"nu este un raport salvat de Rapoarte Vanzari."_s);
    if (length < kPrefixSize)
        refuse(u"este trunchiat (%1 octeti)."_s.arg(length));
    const quint32 version = qFromLittleEndian<quint32>(bytes + 8);
    if (version < kOldestSavedReportVersion || version > kSavedReportVersion)
        refuse(u"are versiunea %1 a formatului; acest program citeste versiunile %2 - %3."_s
                   .arg(version)
                   .arg(kOldestSavedReportVersion)
                   .arg(kSavedReportVersion));
    const quint32 flags = qFromLittleEndian<quint32>(bytes + 12);
    const quint64 headerSize = qFromLittleEndian<quint64>(bytes + 16);
    const quint64 payloadSize = qFromLittleEndian<quint64>(bytes + 24);
    // Sizes beyond any real file are damage; sizes past this file's end are a truncation.
    constexpr quint64 kLargest = quint64(1) << 48;
    if ((flags & ~kFlagCompressed) != 0 || headerSize > kLargest || payloadSize > kLargest)
        h.damaged(u"antetul fisierului nu este valid"_s);
    const quint64 expected = quint64(kPrefixSize) + headerSize + payloadSize + quint64(kHashSize);
    if (quint64(length) < expected)
        refuse(u"este trunchiat: are %1 octeti din %2."_s.arg(length).arg(expected));
    if (quint64(length) > expected)
        h.damaged(u"are %1 octeti in plus la sfarsit"_s.arg(quint64(length) - expected));
    const qsizetype signedPart = qsizetype(expected) - kHashSize;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(bytes), signedPart),
                                 QCryptographicHash::Sha256);
    if (std::memcmp(digest.constData(), bytes + signedPart, kHashSize) != 0)
        h.damaged(u"suma de control nu corespunde continutului"_s);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes) + kPrefixSize,
                                qsizetype(headerSize)),
        &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        h.damaged(u"antetul nu poate fi citit"_s);
    const QJsonObject header = document.object();

    // The definition saved with the rows; the one of this program when the file has none.
    std::unique_ptr<Report> report;
    try {
        const QString name = h.text(header, u"definition"_s);
        if (header.contains(u"definitionText"_s))
            report = std::make_unique<Report>(
                parseDefinition(h.text(header, u"definitionText"_s).toUtf8(), path));
        else
            report = Report::load(name);
        applyFitting(*report, h.member(header, u"fitting"_s, QJsonValue::Object).toObject(), h);
    } catch (const db::Error &e) {
        if (e.description().startsWith(u"Raportul salvat"_s))
            throw;
        h.damaged(e.description());
    }
    report->setPrintDate(QDateTime::fromString(h.text(header, u"printDate"_s), Qt::ISODateWithMs));
    Report::Parameters parameters;
    for (const QJsonValue &v : h.array(header, u"parameters"_s)) {
        const QJsonObject p = h.object(v);
        parameters.push_back({h.text(p, u"label"_s), h.text(p, u"value"_s), h.text(p, u"code"_s)});
    }
    report->setRequestParameters(std::move(parameters));

    for (const QJsonValue &v : h.array(header, u"columns"_s)) {
        const QJsonObject c = h.object(v);
        const QString kind = h.text(c, u"kind"_s);
        ColumnKind k = ColumnKind::Unknown;
        if (kind == u"number"_s)
            k = ColumnKind::Number;
        else if (kind == u"date"_s)
            k = ColumnKind::Date;
        else if (kind == u"text"_s)
            k = ColumnKind::Text;
        else if (kind != u"empty"_s)
            h.damaged(u"o coloana are tipul necunoscut \"%1\""_s.arg(kind));
        saved->offsets.push_back(saved->rowBytes);
        saved->rowBytes += cellSize(k);
        saved->names << h.text(c, u"name"_s);
        saved->kinds.push_back(k);
    }
    saved->rowCount = h.count(header, u"rows"_s);
    const qint64 textCount = h.count(header, u"texts"_s);

    const uchar *payload = bytes + kPrefixSize + headerSize;
    qsizetype available = qsizetype(payloadSize);
    if (flags & kFlagCompressed) {
        saved->inflated = qUncompress(payload, available);
        if (saved->inflated.isEmpty() && available > 0)
            h.damaged(u"datele comprimate nu pot fi citite"_s);
        payload = reinterpret_cast<const uchar *>(saved->inflated.constData());
        available = saved->inflated.size();
    } else if (!read.isEmpty()) {
        saved->inflated = read;
        payload = reinterpret_cast<const uchar *>(saved->inflated.constData()) +
                  (payload - reinterpret_cast<const uchar *>(read.constData()));
    }
    saved->texts.reserve(std::size_t(std::max<qint64>(textCount, 1)));
    saved->texts.emplace_back();
    const uchar *at = payload;
    const uchar *end = payload + available;
    for (qint64 i = 1; i < textCount; ++i) {
        if (end - at < 4)
            h.damaged(u"textele se termina inainte de vreme"_s);
        const quint32 n = qFromLittleEndian<quint32>(at);
        at += 4;
        if (quint64(end - at) < n)
            h.damaged(u"textele se termina inainte de vreme"_s);
        saved->texts.emplace_back(reinterpret_cast<const char *>(at), qsizetype(n));
        at += n;
    }
    const quint64 rowArea = quint64(end - at);
    const bool fits = saved->rowBytes == 0
                          ? rowArea == 0
                          : quint64(saved->rowCount) <= rowArea / quint64(saved->rowBytes) &&
                                rowArea == quint64(saved->rowBytes) * quint64(saved->rowCount);
    if (!fits)
        h.damaged(u"numarul de randuri nu se potriveste cu datele"_s);
    saved->rows = at;

    std::shared_ptr<const SavedRows> rows = saved;
    report->setRowSource([rows, path]() -> std::unique_ptr<RowSource> {
        return std::make_unique<SavedRowSource>(rows, path);
    });
    return report;
}

} // namespace report
