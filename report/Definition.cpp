/*
 * Reads a report definition from JSON into a ReportDef tree and refuses anything outside fixed
 * bounds with a db::Error that names its origin. loadDefinition resolves a name to a file in the
 * configured folders or to the built-in resource. readDefinitionFile reads only regular files up
 * to a size limit, and parseDefinition checks the JSON before parseReport walks it, recursing into
 * subreports to a fixed depth. Every refusal goes through fault, which shortens long reasons, so
 * helper errors such as those from checkTextBounds are rethrown with the origin attached.
 */
#include "report/Definition.h"

#include "db/Error.h"
#include "report/SystemReason.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace report {

// Refuses a text longer than kLongestText, or one with more than kMostPlaceholders opening braces;
// every brace counts, matched or not.
void checkTextBounds(const QString &text, const QString &what)
{
    if (text.size() > kLongestText)
        throw db::Error(
            db::kErrInvalidArgument,
            u"%1 are %2 caractere, cel mult %3"_s.arg(what).arg(text.size()).arg(kLongestText));
    if (text.count(u'{') > kMostPlaceholders)
        throw db::Error(db::kErrInvalidArgument,
                        u"%1 are %2 campuri intre acolade, cel mult %3"_s.arg(what)
                            .arg(text.count(u'{'))
                            .arg(kMostPlaceholders));
}

QString jsonFault(int parseError)
{
    // Gives each parse error a readable reason. NoError and any unlisted value fall back to the
    // general message.
    switch (QJsonParseError::ParseError(parseError)) {
    case QJsonParseError::UnterminatedObject:
        return u"un obiect nu se inchide"_s;
    case QJsonParseError::MissingNameSeparator:
        return u"lipseste \":\" dupa un nume"_s;
    case QJsonParseError::UnterminatedArray:
        return u"o lista nu se inchide"_s;
    case QJsonParseError::MissingValueSeparator:
        return u"lipseste \",\" intre valori"_s;
    case QJsonParseError::IllegalValue:
        return u"valoare nepermisa"_s;
    case QJsonParseError::TerminationByNumber:
        return u"textul se termina in mijlocul unui numar"_s;
    case QJsonParseError::IllegalNumber:
        return u"numar nepermis"_s;
    case QJsonParseError::IllegalEscapeSequence:
        return u"secventa \\ nepermisa"_s;
    case QJsonParseError::IllegalUTF8String:
        return u"text care nu este UTF-8"_s;
    case QJsonParseError::UnterminatedString:
        return u"un text nu se inchide"_s;
    case QJsonParseError::MissingObject:
        return u"lipseste obiectul"_s;
    case QJsonParseError::DeepNesting:
        return u"obiecte incuibate prea adanc"_s;
    case QJsonParseError::DocumentTooLarge:
        return u"documentul este prea mare"_s;
    case QJsonParseError::GarbageAtEnd:
        return u"continut in plus dupa sfarsit"_s;
    case QJsonParseError::NoError:
        break;
    }
    return u"JSON invalid"_s;
}

namespace {

[[noreturn]] void fault(const QString &origin, const QString &what)
{
    // A reason quoting the file's own values is cut to a readable length.
    constexpr qsizetype kLongest = 400;
    // A reason over 400 characters keeps its first 400, an ellipsis and its full length: a
    // 1000-character reason ends with 1000.
    const QString reason = what.size() > kLongest
                               ? u"%1... (%2 caractere)"_s.arg(what.left(kLongest)).arg(what.size())
                               : what;
    // Every refusal carries kErrInvalidArgument and names the definition's origin.
    throw db::Error(db::kErrInvalidArgument,
                    u"Definitia raportului %1 este invalida: %2"_s.arg(origin, reason));
}

// A text of the definition within its bounds, or the definition refused.
void checkTextBoundsIn(const QString &text, const QString &what, const QString &origin)
{
    // The bounds error is rethrown through fault, so the origin is named and a long reason
    // shortened.
    try {
        checkTextBounds(text, what);
    } catch (const db::Error &e) {
        fault(origin, e.description());
    }
}

QString boundedText(const QJsonValue &v, const QString &what, const QString &origin)
{
    // A missing or non-string value reads as empty text and passes the bounds.
    const QString text = v.toString();
    try {
        checkTextBounds(text, what);
    } catch (const db::Error &e) {
        fault(origin, e.description());
    }
    return text;
}

ColumnKind kindOf(const QString &text, const QString &origin)
{
    if (text == u"number")
        return ColumnKind::Number;
    if (text == u"date")
        return ColumnKind::Date;
    // A missing type counts as Text. Any other unknown name is refused, and fault never returns.
    if (text == u"text" || text.isEmpty())
        return ColumnKind::Text;
    fault(origin, u"tip de camp necunoscut \"%1\""_s.arg(text));
}

QString requiredString(const QJsonObject &o, const QString &key, const QString &origin,
                       const QString &where)
{
    const QJsonValue v = o.value(key);
    // Absent, non-string and empty values are all refused alike.
    if (!v.isString() || v.toString().isEmpty())
        fault(origin, u"%1 nu are \"%2\""_s.arg(where, key));
    return v.toString();
}

// A whole number in [low, high], or the fallback when the key is absent.
int boundedInt(const QJsonObject &o, const QString &key, int fallback, int low, int high,
               const QString &origin)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        return fallback;
    // A non-number, null included, reads as NaN and fails both comparisons. A value of 2.5 passes
    // the range but fails the floor test.
    const double n = v.toDouble(std::nan(""));
    if (!(n >= low && n <= high) || n != std::floor(n))
        fault(
            origin,
            u"\"%1\" trebuie sa fie un numar intreg intre %2 si %3"_s.arg(key).arg(low).arg(high));
    return int(n);
}

// A list of at most `most` entries: a definition never needs more, and a file may claim any.
QJsonArray boundedArray(const QJsonObject &o, const QString &key, qsizetype most,
                        const QString &origin)
{
    // A missing or non-array value gives an empty list.
    const QJsonArray a = o.value(key).toArray();
    if (a.size() > most)
        fault(origin, u"\"%1\" are %2 intrari, cel mult %3"_s.arg(key).arg(a.size()).arg(most));
    return a;
}

// What a page can show: decimals of a number, subreports inside subreports.
constexpr int kMostDecimals = 15;
// The top report is depth 0, so subreports may nest two levels below it; a third level is refused.
constexpr int kDeepestSubreport = 2;
constexpr qsizetype kMostEntries = 256;

std::shared_ptr<ReportDef> parseReport(const QJsonObject &o, const QString &origin, int depth)
{
    if (depth > kDeepestSubreport)
        fault(origin, u"subrapoartele sunt incuibate prea adanc"_s);
    auto def = std::make_shared<ReportDef>();
    def->name = requiredString(o, u"name"_s, origin, u"raportul"_s);
    def->title = boundedText(o.value(u"title"_s), u"titlul"_s, origin);
    def->landscape = o.value(u"orientation"_s).toString() == u"landscape";
    def->summary = o.value(u"summary"_s).toBool();
    const QJsonObject settings = o.value(u"settings"_s).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        def->settings.insert(it.key().toInt(), it.value().toBool());
    for (const QJsonValue &v : boundedArray(o, u"fields"_s, kMostEntries, origin)) {
        const QJsonObject f = v.toObject();
        FieldDef field;
        field.design = requiredString(f, u"design"_s, origin, u"un camp"_s);
        field.kind = kindOf(f.value(u"type"_s).toString(), origin);
        const QJsonArray display = f.value(u"display"_s).toArray();
        // At most three entries are read, and missing ones keep FieldDef's defaults. A non-integer
        // entry becomes -1 and is refused.
        for (int i = 0; i < 3 && i < display.size(); ++i) {
            field.display[i] = display[i].toInt(-1);
            if (field.display[i] < 0 || field.display[i] > 3)
                fault(origin,
                      u"campul %1 are o setare de afisare in afara 0..3"_s.arg(field.design));
        }
        def->fields.push_back(field);
    }
    for (const QJsonValue &v : boundedArray(o, u"formulas"_s, kMostEntries, origin)) {
        const QJsonObject f = v.toObject();
        def->formulas.push_back({requiredString(f, u"name"_s, origin, u"o formula"_s),
                                 boundedText(f.value(u"text"_s), u"o formula"_s, origin)});
    }
    for (const QJsonValue &v : boundedArray(o, u"texts"_s, kMostEntries, origin)) {
        const QJsonObject f = v.toObject();
        def->texts.push_back({requiredString(f, u"name"_s, origin, u"un text"_s),
                              boundedText(f.value(u"text"_s), u"un text"_s, origin)});
    }
    // A report has at most ten groups.
    for (const QJsonValue &v : boundedArray(o, u"groups"_s, 10, origin))
        def->groups << v.toString();
    def->windowField = o.value(u"windowField"_s).toString();
    for (const QJsonValue &v : boundedArray(o, u"detailOrder"_s, kMostEntries, origin))
        def->detailOrder << v.toString();
    const QJsonObject captions = o.value(u"groupCaptions"_s).toObject();
    for (auto it = captions.begin(); it != captions.end(); ++it)
        def->groupCaptions.insert(it.key(),
                                  boundedText(it.value(), u"un titlu de grupa"_s, origin));
    // Reads printed and export columns alike; only the printed columns get the page check below.
    auto readColumns = [&](const QString &key, std::vector<ColumnDef> &columns) {
        for (const QJsonValue &v : boundedArray(o, key, kMostEntries, origin)) {
            const QJsonObject c = v.toObject();
            ColumnDef column;
            column.title = boundedText(c.value(u"title"_s), u"titlul unei coloane"_s, origin);
            column.source = requiredString(c, u"source"_s, origin, u"o coloana"_s);
            // A missing width defaults to 50 and must lie within kNarrowestColumn..kWidestColumn.
            column.width = c.value(u"width"_s).toDouble(50);
            if (!(column.width >= kNarrowestColumn && column.width <= kWidestColumn))
                fault(origin, u"coloana %1 are latimea in afara %2..%3"_s.arg(column.source)
                                  .arg(kNarrowestColumn)
                                  .arg(kWidestColumn));
            column.decimals = boundedInt(c, u"decimals"_s, -1, -2, kMostDecimals, origin);
            // Decimals default to -1, and a column with zero or more decimals is aligned right.
            column.right = column.decimals >= 0;
            column.total = c.value(u"total"_s).toBool();
            // The export name defaults to the source and gets the same bounds as any other text.
            column.exportName = c.value(u"export"_s).toString(column.source);
            checkTextBoundsIn(column.exportName, u"numele de export al unei coloane"_s, origin);
            column.unit = boundedText(c.value(u"unit"_s), u"unitatea unei coloane"_s, origin);
            const QJsonArray percent = c.value(u"percent"_s).toArray();
            // A percent takes effect only with exactly two entries, the value then the base; a
            // list of any other length is ignored.
            if (percent.size() == 2) {
                column.percentValue = percent[0].toString();
                column.percentBase = percent[1].toString();
            }
            columns.push_back(column);
        }
    };
    readColumns(u"columns"_s, def->columns);
    // Widths are shares of the page: narrower than a character there, a column's figures would
    // vanish from the page without a word.
    double shares = 0;
    // Each column's printed width is its share of the page: shares of 100, 300 and 600 on a
    // 500-point page give 50, 150 and 300 points.
    for (const ColumnDef &c : def->columns)
        shares += c.width;
    const double page = (def->landscape ? kSheetWideSide : kSheetNarrowSide) - 2 * kSheetMargin;
    for (const ColumnDef &c : def->columns)
        if (c.width * page / shares < kNarrowestColumn)
            fault(origin, u"coloana %1 ar avea pe pagina %2 puncte, mai putin decat un caracter"_s
                              .arg(c.source)
                              .arg(c.width * page / shares, 0, 'f', 1));
    readColumns(u"exportColumns"_s, def->exportColumns);
    for (const QJsonValue &v : boundedArray(o, u"charts"_s, kMostEntries, origin)) {
        const QJsonObject c = v.toObject();
        ChartDef chart;
        chart.type = requiredString(c, u"type"_s, origin, u"un grafic"_s);
        chart.title = boundedText(c.value(u"title"_s), u"titlul unui grafic"_s, origin);
        // A chart without a category uses period.
        chart.category = c.value(u"category"_s).toString(u"period"_s);
        chart.value = requiredString(c, u"value"_s, origin, u"un grafic"_s);
        chart.section = c.value(u"section"_s).toString();
        chart.compare = c.value(u"compare"_s).toString();
        for (const QJsonValue &name : c.value(u"series"_s).toArray())
            chart.series << boundedText(name, u"numele unei serii"_s, origin);
        def->charts.push_back(chart);
    }
    for (const QJsonValue &v : boundedArray(o, u"sections"_s, kMostEntries, origin)) {
        const QJsonObject s = v.toObject();
        def->sections.push_back({requiredString(s, u"name"_s, origin, u"o sectiune"_s),
                                 s.value(u"keepTogether"_s).toBool()});
    }
    for (const QJsonValue &v : boundedArray(o, u"header"_s, kMostEntries, origin))
        def->headerLines << boundedText(v, u"un rand din antet"_s, origin);
    for (const QJsonValue &v : boundedArray(o, u"subreports"_s, kMostEntries, origin)) {
        const QJsonObject s = v.toObject();
        SubreportDef sub;
        sub.design = requiredString(s, u"design"_s, origin, u"un subraport"_s);
        // level defaults to 0 and may range from 0 to 10.
        sub.level = boundedInt(s, u"level"_s, 0, 0, 10, origin);
        if (!s.value(u"report"_s).isObject())
            fault(origin, u"subraportul %1 nu are raport"_s.arg(sub.design));
        // Nested reports share the origin, so a fault anywhere in them names the same definition.
        sub.report = parseReport(s.value(u"report"_s).toObject(), origin, depth + 1);
        def->subreports.push_back(sub);
    }
    return def;
}

} // namespace

std::shared_ptr<ReportDef> parseDefinition(const QByteArray &json, const QString &origin)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fault(origin, u"%1 la pozitia %2"_s.arg(jsonFault(error.error)).arg(error.offset));
    if (!doc.isObject())
        fault(origin, u"nu este un obiect JSON"_s);
    std::shared_ptr<ReportDef> def = parseReport(doc.object(), origin, 0);
    // The origin and raw bytes are kept on the top report only.
    def->origin = origin;
    def->text = json;
    return def;
}

namespace {
QStringList &definitionFolders()
{
    // One list for the whole process, replaced whole by setDefinitionFolders.
    static QStringList folders;
    return folders;
}
} // namespace

void setDefinitionFolders(const QStringList &folders)
{
    definitionFolders() = folders;
}

namespace {

// A definition file's bytes: only a regular file of a definition's size is read, so a pipe or a
// device among the definitions (a link to /dev/zero) is refused by its name and never waited on.
QByteArray readDefinitionFile(const QString &path)
{
    auto refuse = [&](const QString &why) {
        throw db::Error(db::kErrInvalidArgument,
                        u"Definitia raportului %1 nu poate fi citita: %2."_s.arg(path, why));
    };
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the type checks below then
    // refuse it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        refuse(systemReason(errno));
    // The guard closes the descriptor on every exit, including each refusal, which throws.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st
    {};
    // fstat on the open descriptor checks the very file that will be read, whatever the path names
    // afterwards.
    if (::fstat(fd, &st) != 0)
        refuse(systemReason(errno));
    if (S_ISDIR(st.st_mode))
        refuse(u"este un dosar, nu un fisier"_s);
    if (!S_ISREG(st.st_mode))
        refuse(u"nu este un fisier obisnuit (este un dispozitiv, o conducta sau un soclu)"_s);
    if (st.st_size > kLargestDefinition)
        refuse(u"are %1 octeti, cel mult %2"_s.arg(qint64(st.st_size)).arg(kLargestDefinition));
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        // An interrupted read is retried. A read that ends early, as when the file shrank after
        // fstat, keeps only the bytes read.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            refuse(systemReason(errno));
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

std::shared_ptr<ReportDef> loadDefinition(const QString &nameOrPath)
{
    // A name with a slash or ending in .json is a path and is read as it stands. Any other name is
    // looked for in the folders, in order, before the built-in resource.
    const bool isPath = nameOrPath.contains(u'/') || nameOrPath.endsWith(u".json"_s);
    QString path = isPath ? nameOrPath : u":/reports/%1.json"_s.arg(nameOrPath);
    for (const QString &folder : isPath ? QStringList() : definitionFolders()) {
        const QString file = folder + u'/' + nameOrPath + u".json"_s;
        // The first folder that holds the file wins over the built-in copy.
        if (QFileInfo::exists(file)) {
            path = file;
            break;
        }
    }
    // A copy read from a folder is named by its file, so that a site sees which one to mend.
    const QString origin = path.startsWith(u':') ? nameOrPath : path;
    // Built-in definitions are read through QFile from the resources; folder files go through
    // readDefinitionFile and its checks.
    if (path.startsWith(u':')) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw db::Error(db::kErrInvalidArgument,
                            u"Definitia raportului %1 nu exista."_s.arg(origin));
        return parseDefinition(file.readAll(), origin);
    }
    return parseDefinition(readDefinitionFile(path), origin);
}

} // namespace report
