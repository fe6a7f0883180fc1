#include "report/SavedReport.h"

#include "db/Error.h"
#include "report/DataStore.h"
#include "report/Matrix.h"
#include "report/Report.h"
#include "report/SystemReason.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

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
// A header holds the definition, the fitting and the request: a few hundred kilobytes at most.
constexpr qsizetype kLargestHeader = 16 << 20;
constexpr quint64 kLargestPayload = quint64(1) << 48;
// What a saved report may unpack to, whatever its compression: four times the rows of a large
// firm's year of detail lines (938,879 lines take 68.6 MB), so that opening one stays well
// inside an office desktop's memory.
constexpr quint64 kLargestRowData = quint64(320) << 20;
constexpr qint64 kMostRows = 4'000'000;
constexpr qint64 kMostTexts = 4'000'000;
// A matrix's columns: every day of more than twenty years, far past what a page or a sheet shows.
constexpr qsizetype kMostMatrixColumns = 8'000;

// A value from a file is named by its beginning only: it may be of any length.
QString shownValue(const QString &value)
{
    constexpr qsizetype kShown = 80;
    if (value.size() <= kShown)
        return value;
    return u"%1... (%2 caractere)"_s.arg(value.left(kShown)).arg(value.size());
}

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
        // A reason quoting the file's own values is cut short, and ends with one full stop.
        constexpr qsizetype kLongest = 400;
        QString reason = why.size() > kLongest
                             ? u"%1... (%2 caractere)"_s.arg(why.left(kLongest)).arg(why.size())
                             : why;
        while (reason.endsWith(u'.'))
            reason.chop(1);
        throw db::Error(db::kErrInvalidArgument,
                        u"Raportul salvat %1 este deteriorat: %2."_s.arg(m_path, reason));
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
        for (int i = 0; i < 3 && i < display.size(); ++i) {
            // Day, month and year styles: 0 to 3 each.
            const double setting = display[i].toDouble(-1);
            if (!(setting >= 0 && setting <= 3) || setting != std::floor(setting))
                h.damaged(u"o setare de afisare nu este intre 0 si 3"_s);
            field.setDisplaySetting(i, int(setting));
        }
    }
    for (const QJsonValue &v : h.array(o, u"formulas"_s)) {
        const QJsonObject f = h.object(v);
        r.formulaField(h.text(f, u"name"_s)).setText(h.text(f, u"text"_s));
    }
    for (const QJsonValue &v : h.array(o, u"texts"_s)) {
        const QJsonObject t = h.object(v);
        const QString text = h.text(t, u"text"_s);
        checkTextBounds(text, u"textul %1"_s.arg(shownValue(h.text(t, u"name"_s))));
        r.textObject(h.text(t, u"name"_s)).setText(text);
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
        const qint64 code = h.count(level, u"condition"_s);
        if (code > 7)
            h.damaged(u"conditia de grupare %1 nu exista"_s.arg(code));
        r.area(l + 2).setGroupCondition(int(code));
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

// What a version 4 header adds: the count of lines without a rate the rows can no longer show,
// and the matrix a summary was laid out as. A file without them is a report of lines whose count
// comes from its rows.
void applyVersion4(Report &r, const QJsonObject &header, const HeaderReader &h)
{
    if (header.contains(u"linesWithoutRate"_s)) {
        const qint64 lines = h.count(header, u"linesWithoutRate"_s);
        r.setLinesWithoutRateCount([lines] { return std::size_t(lines); });
    }
    if (!header.contains(u"matrix"_s))
        return;
    const QJsonObject matrix = h.member(header, u"matrix"_s, QJsonValue::Object).toObject();
    if (r.groupLevelCount() == 0)
        h.damaged(u"matricea cere cel putin un nivel de grupare"_s);
    Report::MatrixLayout layout;
    const QString figure = h.text(matrix, u"figure"_s);
    layout.figure = matrixFigureFromText(figure);
    if (matrixFigureText(layout.figure) != figure)
        h.damaged(u"cifra matricei \"%1\" nu exista"_s.arg(shownValue(figure)));
    const QJsonArray columns = h.array(matrix, u"columns"_s);
    if (columns.size() > kMostMatrixColumns)
        h.damaged(
            u"matricea are %1 coloane, cel mult %2"_s.arg(columns.size()).arg(kMostMatrixColumns));
    layout.columns.reserve(std::size_t(columns.size()));
    for (const QJsonValue &v : columns) {
        const QJsonObject c = h.object(v);
        MatrixKey key;
        if (c.size() != 1)
            h.damaged(u"o coloana a matricei trebuie sa aiba fie \"period\", fie \"label\""_s);
        if (c.contains(u"period"_s)) {
            const QString text = h.text(c, u"period"_s);
            const QDate day = QDate::fromString(text, Qt::ISODate);
            if (!day.isValid() || day.year() < 1 || day.year() > 9999)
                h.damaged(u"perioada \"%1\" a matricei nu este o data"_s.arg(shownValue(text)));
            key.isDate = true;
            key.day = day.toJulianDay();
        } else {
            key.text = h.text(c, u"label"_s);
        }
        // The columns go across one level: periods of the date level or values of another.
        if (!layout.columns.empty() && layout.columns.front().isDate != key.isDate)
            h.damaged(u"coloanele matricei amesteca perioade si etichete"_s);
        layout.columns.push_back(std::move(key));
    }
    // Periods go across only where the level across is the date level, and labels elsewhere.
    if (!layout.columns.empty() &&
        layout.columns.front().isDate != r.isDateLevel(matrixAcrossLevel(r)))
        h.damaged(layout.columns.front().isDate
                      ? u"matricea are perioade pe coloane, dar nivelul ei de pe coloane nu este "
                        u"o data"_s
                      : u"matricea are etichete pe coloane, dar pe coloane merg perioade"_s);
    r.setMatrixLayout(std::move(layout));
}

// The fields that order the detail lines must be fields of the report.
void checkDetailOrder(Report &r)
{
    for (const QString &name : r.definition().detailOrder)
        r.field(name);
    for (SubreportObject *sub : r.subreports())
        checkDetailOrder(sub->openReport());
}

// Every field the report shows, totals, exports or groups on must find its saved column: a file
// whose columns were renamed would otherwise give empty columns without a word.
void checkBound(Report &r, const QStringList &columns, const HeaderReader &h)
{
    auto bound = [&](const QString &name, const QString &design) {
        if (!columns.contains(name, Qt::CaseInsensitive))
            h.damaged(u"campul %1 nu are coloana \"%2\" printre datele salvate"_s.arg(
                design, shownValue(name)));
    };
    // A level groups on its condition field when it has one (the date level on DataF).
    for (int l = 1; l <= r.groupLevelCount(); ++l) {
        const UnboundField *on = r.area(l + 2).groupConditionField();
        if (!on)
            on = &r.groupField(l);
        bound(on->name(), on->designName());
    }
    std::vector<ColumnDef> shown = r.definition().columns;
    shown.insert(shown.end(), r.definition().exportColumns.begin(),
                 r.definition().exportColumns.end());
    for (const ColumnDef &c : shown) {
        const auto &fields = r.definition().fields;
        if (std::any_of(fields.begin(), fields.end(),
                        [&](const FieldDef &f) { return f.design == c.source; }))
            bound(r.field(c.source).name(), c.source);
    }
    for (SubreportObject *sub : r.subreports())
        checkBound(sub->openReport(), columns, h);
}

// The payload of a compressed file in qCompress's form: its inflated size, 4 bytes big-endian,
// then a zlib stream. The size is checked against what the header needs and what zlib can give
// (about a thousand bytes for one) before anything is allocated, and the stream may not pass it.
QByteArray inflated(QByteArrayView packed, quint64 least, const HeaderReader &h)
{
    if (packed.size() < 4)
        h.damaged(u"datele comprimate nu pot fi citite"_s);
    const quint32 declared = qFromBigEndian<quint32>(packed.data());
    constexpr quint64 kLargestRatio = 1032;
    if (declared < least || quint64(declared) > quint64(packed.size() - 4) * kLargestRatio + 64)
        h.damaged(u"datele comprimate nu se potrivesc cu antetul"_s);
    if (declared > kLargestRowData)
        h.damaged(u"datele s-ar dezarhiva in %1 MB, cel mult %2 MB"_s.arg(declared >> 20)
                      .arg(kLargestRowData >> 20));
    if (declared == 0 && packed.size() == 4)
        return {};
    QByteArray out(qsizetype(declared), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        h.damaged(u"datele comprimate nu pot fi citite"_s);
    const auto end = qScopeGuard([&z] { inflateEnd(&z); });
    const char *in = packed.data() + 4;
    qsizetype left = packed.size() - 4;
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(declared);
    int result = Z_OK;
    while (result == Z_OK) {
        if (z.avail_in == 0 && left > 0) {
            const qsizetype step = std::min<qsizetype>(left, qsizetype(1) << 30);
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            z.avail_in = uInt(step);
            in += step;
            left -= step;
        }
        result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && z.avail_out == 0)
            break; // more data than declared
    }
    if (result != Z_STREAM_END || z.total_out != declared || z.avail_in != 0 || left != 0)
        h.damaged(u"datele comprimate nu pot fi citite"_s);
    return out;
}

// --- the rows ---

struct SavedRows
{
    QByteArray data;     // the whole file, as read once; an uncompressed file's rows are in it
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

// A report this program could not open again is refused before anything of it is written.
[[noreturn]] void unsavable(const QString &why)
{
    throw SavedReportRefused{why};
}

} // namespace

void writeReportFile(Report &report, QIODevice &file, bool compressed)
{
    const DataStore &store = report.store();
    const ReportDef &def = report.definition();
    // A file this program could not open again is not written.
    if (store.rowCount() > quint64(kMostRows) || store.textCount() > quint64(kMostTexts))
        unsavable(u"raportul are %1 randuri si %2 texte; un raport salvat poate avea cel mult %3 "
                  u"din fiecare."_s.arg(store.rowCount())
                      .arg(store.textCount())
                      .arg(kMostRows));
    QJsonObject header;
    header[u"definition"_s] = def.name;
    // The definition the report was laid out with travels with the rows (the user's, the site's
    // or the packaged one, as it was read), so the report opens and saves again as it was made.
    QByteArray definitionText = def.text;
    if (definitionText.isEmpty()) {
        QFile builtIn(u":/reports/%1.json"_s.arg(def.name));
        if (builtIn.open(QIODevice::ReadOnly))
            definitionText = builtIn.readAll();
    }
    if (definitionText.isEmpty())
        unsavable(u"raportul nu are textul definitiei sale, fara de care nu s-ar mai deschide."_s);
    header[u"definitionText"_s] = QString::fromUtf8(definitionText);
    header[u"fitting"_s] = fittingOf(report);
    header[u"printDate"_s] = report.printDate().toString(Qt::ISODateWithMs);
    QJsonArray parameters;
    for (const Report::Parameter &p : report.requestParameters())
        parameters.append(
            QJsonObject{{u"label"_s, p.label}, {u"value"_s, p.value}, {u"code"_s, p.code}});
    header[u"parameters"_s] = parameters;
    // A summary's rows are sums that no longer show a line's rate, so the count travels as it was.
    header[u"linesWithoutRate"_s] = double(report.linesWithoutRate());
    if (const std::optional<Report::MatrixLayout> &layout = report.matrixLayout()) {
        if (layout->columns.size() > std::size_t(kMostMatrixColumns))
            unsavable(u"matricea raportului are %1 coloane; un raport salvat poate avea cel mult "
                      u"%2."_s.arg(layout->columns.size())
                          .arg(kMostMatrixColumns));
        QJsonArray across;
        for (const MatrixKey &key : layout->columns)
            across.append(key.isDate
                              ? QJsonObject{{u"period"_s,
                                             QDate::fromJulianDay(key.day).toString(Qt::ISODate)}}
                              : QJsonObject{{u"label"_s, key.text}});
        header[u"matrix"_s] =
            QJsonObject{{u"figure"_s, matrixFigureText(layout->figure)}, {u"columns"_s, across}};
    }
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

    const qsizetype unpacked = textBytes + rowBytes * qsizetype(store.rowCount());
    if (quint64(unpacked) > kLargestRowData)
        unsavable(u"datele raportului au %1 MB; un raport salvat poate avea cel mult %2 MB."_s
                      .arg(unpacked >> 20)
                      .arg(kLargestRowData >> 20));
    QByteArray packed;
    if (compressed) {
        QByteArray raw;
        raw.reserve(unpacked);
        payload([&](const QByteArray &chunk) { raw += chunk; });
        packed = qCompress(raw);
    }
    const qsizetype payloadSize = compressed ? packed.size() : unpacked;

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

    // The file is read into memory once, so a file changed or cut while the report is shown
    // cannot reach the rows; only a regular file is read, never a device or a pipe.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        refuse(u"nu poate fi citit: %1."_s.arg(systemReason(errno)));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st
    {};
    if (::fstat(fd, &st) != 0)
        refuse(u"nu poate fi citit: %1."_s.arg(systemReason(errno)));
    if (S_ISDIR(st.st_mode))
        refuse(u"este un dosar, nu un fisier."_s);
    if (!S_ISREG(st.st_mode))
        refuse(u"nu este un fisier obisnuit (este un dispozitiv, o conducta sau un soclu)."_s);
    // Reads up to `want` bytes at the file's current place; fewer only at its end.
    auto readInto = [&](char *to, qint64 want) {
        qint64 done = 0;
        while (done < want) {
            const ssize_t n = ::read(fd, to + done, std::size_t(want - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                refuse(u"nu poate fi citit: %1."_s.arg(systemReason(errno)));
            if (n == 0)
                break;
            done += n;
        }
        return done;
    };
    char prefix[kPrefixSize];
    const qint64 length = readInto(prefix, kPrefixSize);
    if (length == 0)
        refuse(u"este gol."_s);
    if (length < qint64(sizeof kMagic) || std::memcmp(prefix, kMagic, sizeof kMagic) != 0)
        refuse(u"nu este un raport salvat de Rapoarte Vanzari."_s);
    if (length < kPrefixSize)
        refuse(u"este trunchiat (%1 octeti)."_s.arg(length));
    const quint32 version = qFromLittleEndian<quint32>(prefix + 8);
    if (version < kOldestSavedReportVersion || version > kSavedReportVersion)
        refuse(u"are versiunea %1 a formatului; acest program citeste versiunile %2 - %3."_s
                   .arg(version)
                   .arg(kOldestSavedReportVersion)
                   .arg(kSavedReportVersion));
    const quint32 flags = qFromLittleEndian<quint32>(prefix + 12);
    const quint64 headerSize = qFromLittleEndian<quint64>(prefix + 16);
    const quint64 payloadSize = qFromLittleEndian<quint64>(prefix + 24);
    // Sizes beyond any real file are damage; sizes past this file's end are a truncation.
    if ((flags & ~kFlagCompressed) != 0 || headerSize > quint64(kLargestHeader) ||
        payloadSize > kLargestPayload)
        h.damaged(u"antetul fisierului nu este valid"_s);
    const quint64 expected = quint64(kPrefixSize) + headerSize + payloadSize + quint64(kHashSize);
    const quint64 onDisk = quint64(std::max<off_t>(st.st_size, 0));
    if (onDisk < expected)
        refuse(u"este trunchiat: are %1 octeti din %2."_s.arg(onDisk).arg(expected));
    if (onDisk > expected)
        h.damaged(u"are %1 octeti in plus la sfarsit"_s.arg(onDisk - expected));
    if (payloadSize > kLargestRowData)
        h.damaged(
            u"datele au %1 MB, cel mult %2 MB"_s.arg(payloadSize >> 20).arg(kLargestRowData >> 20));
    // Only what the file holds is allocated, and what is read is what is checked and used.
    QByteArray &data = saved->data;
    data.resize(qsizetype(expected));
    std::memcpy(data.data(), prefix, kPrefixSize);
    const qint64 rest = qint64(expected) - kPrefixSize;
    const qint64 got = readInto(data.data() + kPrefixSize, rest);
    char more = 0;
    // A file cut or grown since its size was taken is not the file that was checked.
    if (got < rest || readInto(&more, 1) != 0)
        h.damaged(u"s-a schimbat in timp ce era citit"_s);
    const uchar *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype signedPart = qsizetype(expected) - kHashSize;
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(data.constData(), signedPart),
                                                       QCryptographicHash::Sha256);
    if (std::memcmp(digest.constData(), bytes + signedPart, kHashSize) != 0)
        h.damaged(u"suma de control nu corespunde continutului"_s);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(data.constData() + kPrefixSize, qsizetype(headerSize)), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        h.damaged(u"antetul nu poate fi citit"_s);
    const QJsonObject header = document.object();

    // The definition saved with the rows; else one of this program's own, named by name only.
    std::unique_ptr<Report> report;
    try {
        const QString name = h.text(header, u"definition"_s);
        if (version >= 3 && !header.contains(u"definitionText"_s))
            h.damaged(u"lipseste \"definitionText\""_s);
        if (header.contains(u"definitionText"_s)) {
            report = std::make_unique<Report>(
                parseDefinition(h.text(header, u"definitionText"_s).toUtf8(), path));
        } else {
            static const QRegularExpression kPlainName(u"^[A-Za-z0-9_]{1,64}$"_s);
            if (!kPlainName.match(name).hasMatch())
                h.damaged(u"\"definition\" trebuie sa fie numele unei definitii de raport, "
                          u"nu \"%1\""_s.arg(shownValue(name)));
            try {
                report = Report::load(name);
            } catch (const db::Error &e) {
                // The definition at fault is named, not the saved report that names it.
                throw db::Error(e.number(), u"Raportul salvat %1 nu poate fi deschis: %2"_s.arg(
                                                path, e.description()));
            }
        }
        applyFitting(*report, h.member(header, u"fitting"_s, QJsonValue::Object).toObject(), h);
        checkDetailOrder(*report);
    } catch (const db::Error &e) {
        if (e.description().startsWith(u"Raportul salvat"_s))
            throw;
        h.damaged(e.description());
    }
    const QDateTime printDate =
        QDateTime::fromString(h.text(header, u"printDate"_s), Qt::ISODateWithMs);
    if (!printDate.isValid())
        h.damaged(u"\"printDate\" nu este o data si o ora"_s);
    report->setPrintDate(printDate);
    Report::Parameters parameters;
    for (const QJsonValue &v : h.array(header, u"parameters"_s)) {
        const QJsonObject p = h.object(v);
        parameters.push_back({h.text(p, u"label"_s), h.text(p, u"value"_s), h.text(p, u"code"_s)});
    }
    report->setRequestParameters(std::move(parameters));
    if (version >= 4)
        applyVersion4(*report, header, h);

    // A report's statement has a few dozen columns; every row reads each of them, stored or not.
    constexpr qsizetype kMostColumns = 256;
    const QJsonArray columns = h.array(header, u"columns"_s);
    if (columns.size() > kMostColumns)
        h.damaged(u"are %1 coloane, cel mult %2"_s.arg(columns.size()).arg(kMostColumns));
    for (const QJsonValue &v : columns) {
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
            h.damaged(u"o coloana are tipul necunoscut \"%1\""_s.arg(shownValue(kind)));
        saved->offsets.push_back(saved->rowBytes);
        saved->rowBytes += cellSize(k);
        saved->names << h.text(c, u"name"_s);
        saved->kinds.push_back(k);
    }
    saved->rowCount = h.count(header, u"rows"_s);
    const qint64 textCount = std::max<qint64>(h.count(header, u"texts"_s), 1);
    // Rows with no stored cell could be claimed in any number without a byte to show for them.
    if (saved->names.isEmpty())
        h.damaged(u"nu are nicio coloana"_s);
    if (saved->rowBytes == 0 && saved->rowCount > 0)
        h.damaged(u"are randuri, dar nicio coloana cu valori"_s);
    if (saved->rowCount > kMostRows)
        h.damaged(u"are %1 randuri, cel mult %2"_s.arg(saved->rowCount).arg(kMostRows));
    if (textCount > kMostTexts)
        h.damaged(u"are %1 texte, cel mult %2"_s.arg(textCount).arg(kMostTexts));
    checkBound(*report, saved->names, h);
    // The least the payload must hold: four bytes a text and every row's cells.
    const quint64 rowArea = quint64(saved->rowBytes) * quint64(saved->rowCount);
    if (saved->rowBytes > 0 &&
        quint64(saved->rowCount) > kLargestPayload / quint64(saved->rowBytes))
        h.damaged(u"numarul de randuri nu se potriveste cu datele"_s);
    const quint64 least = rowArea + 4 * quint64(textCount - 1);

    const char *payload = data.constData() + kPrefixSize + headerSize;
    qsizetype available = qsizetype(payloadSize);
    if (flags & kFlagCompressed) {
        saved->inflated = inflated(QByteArrayView(payload, available), least, h);
        payload = saved->inflated.constData();
        available = saved->inflated.size();
    } else if (quint64(available) < least) {
        h.damaged(u"datele sunt mai scurte decat spune antetul"_s);
    }
    saved->texts.reserve(std::size_t(textCount));
    saved->texts.emplace_back();
    const uchar *at = reinterpret_cast<const uchar *>(payload);
    const uchar *end = at + available;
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
    if (quint64(end - at) != rowArea)
        h.damaged(u"numarul de randuri nu se potriveste cu datele"_s);
    saved->rows = at;
    // Every text a row names must be there: found missing only as the rows are read, it would
    // leave the viewer a report of empty totals under the error.
    for (std::size_t c = 0; c < saved->kinds.size(); ++c) {
        if (saved->kinds[c] != ColumnKind::Text)
            continue;
        const uchar *cell = at + saved->offsets[c];
        for (qint64 row = 0; row < saved->rowCount; ++row, cell += saved->rowBytes)
            if (qFromLittleEndian<quint32>(cell) >= quint64(textCount))
                h.damaged(u"randul %1 numeste un text care lipseste"_s.arg(row + 1));
    }
    if (flags & kFlagCompressed)
        data = QByteArray(); // the header is parsed and the rows inflated: the file is not needed

    std::shared_ptr<const SavedRows> rows = saved;
    report->setRowSource([rows, path]() -> std::unique_ptr<RowSource> {
        return std::make_unique<SavedRowSource>(rows, path);
    });
    return report;
}

} // namespace report
