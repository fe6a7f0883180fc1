/*
 * Runs a sales report from the command line without its window. It reads a JSON request from a
 * file or standard input, and takes the connection string from standard input or creates a demo
 * SQLite database. It opens the connection and reads the accounting year, currencies and
 * warehouses the database allows, then checks every key of the request against them. From there it
 * either prints the statements (--sql), or checks exchange rates, runs the report (drilling into a
 * summary line or matrix cell first when asked) and exports it. Refusals travel as db::Error and
 * are caught at the end of runBatch, which prints them and turns their number into the exit code.
 */
#include "module/Batch.h"

#include "binding/ComparisonBinding.h"
#include "binding/Drill.h"
#include "binding/MatrixBinding.h"
#include "binding/ReportBuild.h"
#include "binding/SummaryBinding.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "demo/DemoDatabase.h"
#include "export/Formats.h"
#include "export/OutputFile.h"
#include "mesaje/Mesaje.h"
#include "module/BatchDrill.h"
#include "module/HostProtocol.h"
#include "module/SavedReport.h"
#include "query/Calendar.h"
#include "query/Clauses.h"
#include "query/Comparison.h"
#include "query/Statements.h"
#include "query/VerificaCurs.h"
#include "report/DataStore.h"
#include "report/Format.h"
#include "report/Report.h"
#include "report/SystemReason.h"
#include "window/RptStoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <qplatformdefs.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace module {

namespace {

// Every check of the request ends here: the error carries kErrBadRequest and is caught at the end
// of runBatch, so code after a call runs only for accepted input.
[[noreturn]] void refuse(const QString &text)
{
    throw db::Error(kErrBadRequest, text);
}

// A NUL ends the statement's text early on the database side, so no value may hold one.
QString withoutNul(const QString &key, const QString &value)
{
    // Returns the value unchanged when it holds no NUL.
    if (value.contains(QChar(u'\0')))
        refuse(u"Cheia \"%1\" contine caracterul nul (\\u0000), care nu este acceptat."_s.arg(key));
    return value;
}

// QJsonDocument keeps the last of two equal keys without a word, so the text is walked for them:
// returns the first key an object holds twice, with the key of the object around it.
std::optional<QString> repeatedKey(const QByteArray &json)
{
    // One entry per open brace or bracket. object tells {} from []. name is the key the container
    // was opened under, so a repeat is reported as "outer.inner". keys holds the keys seen so far
    // in this object. keyNext is true when the next string is a key. lastKey becomes the name of a
    // container opened under it.
    struct Level
    {
        bool object;
        QString name;
        QSet<QString> keys;
        bool keyNext;
        QString lastKey;
    };
    std::vector<Level> open;
    // Only called on text QJsonDocument has already accepted, so the scan can rely on well-formed
    // JSON; strings are skipped whole, so braces and commas inside them do not count.
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            const QString name = open.empty() ? QString() : open.back().lastKey;
            // The first string after "{" is a key; the first string after "[" never is.
            open.push_back({c == '{', name, {}, c == '{', {}});
        } else if ((c == '}' || c == ']') && !open.empty()) {
            open.pop_back();
        } else if (c == ',' && !open.empty()) {
            // After a comma, the next string is a key in an object and a value in an array.
            open.back().keyNext = open.back().object;
        } else if (c == '"') {
            qsizetype end = i + 1;
            // A backslash skips the byte after it, so an escaped quote does not end the string;
            // end stops on the closing quote.
            while (end < json.size() && json.at(end) != '"')
                end += json.at(end) == '\\' ? 2 : 1;
            // Strings in value position are skipped without being recorded.
            if (!open.empty() && open.back().keyNext) {
                Level &level = open.back();
                // The key's text with its escapes read, as the document reads it.
                const QString key = QJsonDocument::fromJson('[' + json.mid(i, end - i + 1) + ']')
                                        .array()
                                        .at(0)
                                        .toString();
                // Example: {"txtCodClient": {"text": "a", "text": "b"}} opens the inner level
                // under the name txtCodClient, so the result is "txtCodClient.text"; a repeat at
                // the top level returns the bare key.
                if (level.keys.contains(key))
                    return level.name.isEmpty() ? key : level.name + u'.' + key;
                level.keys.insert(key);
                level.lastKey = key;
                level.keyNext = false;
            }
            // The loop's ++i then moves past the closing quote.
            i = end;
        }
    }
    return std::nullopt;
}

// The lists of values each key may take; where a key is absent, parseRequestFile falls back to the
// first entry of kComparisons and kMatrixFigures.
const QStringList kKinds = {u"Detaliat"_s, u"Sumar"_s};
const QStringList kSelections = {u"Avize si Facturi"_s, u"Avize"_s, u"Facturi"_s};
const QStringList kPeriods = {u"Zilnic"_s,     u"Saptamanal"_s, u"Lunar"_s,
                              u"Trimestial"_s, u"Semestrial"_s, u"Anual"_s};
// parseRequestFile treats any value other than the first entry as asking for a comparison, which
// Detaliat and the matrix refuse.
const QStringList kComparisons = {QString::fromUtf16(query::kComparatieFara),
                                  QString::fromUtf16(query::kComparatieAnPrecedent),
                                  QString::fromUtf16(query::kComparatiePerioadaPrecedenta)};
const QStringList kMatrixFigures = {u"Valoare"_s, u"Cantitate"_s, u"Ambele"_s};
// The levels a request without "lstSel" uses, in this order.
const QStringList kStartLevels = {u"Depozit"_s, u"Grupa Produs"_s, u"Subgrupa Produs"_s,
                                  u"Cod Produs"_s, u"Data Documentului"_s};

// Messages of the request go to standard error, as the window would show them, after the number
// of the refusal they tell.
class ErrorStreamMesaje : public window::Mesaje
{
public:
    // Printed before each message; runBatch sets it to the refusal's number before showing one.
    long number = kErrUnexpected;

    // The icon and the position are ignored, and the call never waits for anyone.
    short AfiseazaMesaj(const QString &text, int, int buttons, const QString &title, int,
                        int) override
    {
        QString line = text;
        // A CRLF inside the message becomes a space, so each message is one line of standard
        // error.
        line.replace(u"\r\n"_s, u" "_s);
        std::fprintf(stderr, "raport-vanzari: %ld %s: %s\n", number, qPrintable(title),
                     qPrintable(line));
        // With no one to answer, a Yes/No question always gets No, whichever button is the
        // default; any other box gets Ok.
        return (buttons & ~window::kDefaultSecondButton) == window::kButtonsYesNo
                   ? window::kAnswerNo
                   : window::kAnswerOk;
    }
};

// An absent key gives the fallback; a present key must be a JSON string, so null or a number is
// refused rather than read as empty.
QString text(const QJsonObject &object, const QString &key, const QString &fallback)
{
    if (!object.contains(key))
        return fallback;
    if (!object.value(key).isString())
        refuse(u"Cheia \"%1\" trebuie sa fie un text."_s.arg(key));
    return withoutNul(key, object.value(key).toString());
}

QString oneOf(const QJsonObject &object, const QString &key, const QStringList &allowed,
              const QString &fallback)
{
    // The fallback goes through the same check, so an absent key is accepted only when its
    // fallback is one of the allowed values.
    const QString value = text(object, key, fallback);
    if (!allowed.contains(value))
        refuse(u"Cheia \"%1\" nu poate avea valoarea \"%2\"; valori posibile: %3."_s.arg(
            key, quoted(value), allowed.join(u", "_s)));
    return value;
}

// Absent means false; only a JSON true or false is accepted, so 1 or "true" is refused.
bool flag(const QJsonObject &object, const QString &key)
{
    if (!object.contains(key))
        return false;
    if (!object.value(key).isBool())
        refuse(u"Cheia \"%1\" trebuie sa fie true sau false."_s.arg(key));
    return object.value(key).toBool();
}

// The dates the database allows a report: the accounting year and the January after it.
void checkAllowed(const QDate &value, const QString &where, const DatabaseChoices &choices)
{
    // Example: AnContabil 2023 allows 2023-01-01 through 2024-01-31, both ends included.
    const QDate first(choices.AnContabil, 1, 1);
    const QDate last(choices.AnContabil + 1, 1, 31);
    if (value < first || value > last)
        refuse(u"Data %1 din %2 nu este intre %3 si %4."_s.arg(value.toString(Qt::ISODate), where,
                                                               first.toString(Qt::ISODate),
                                                               last.toString(Qt::ISODate)));
}

QDate date(const QJsonObject &object, const QString &key, const DatabaseChoices &choices)
{
    // Dates have no fallback: an absent key is refused.
    if (!object.contains(key))
        refuse(u"Cheia \"%1\" lipseste."_s.arg(key));
    // Four-digit years only: a sign or a fifth digit is no date of the accounting year.
    static const QRegularExpression kIsoDate(u"^[0-9]{4}-[0-9]{2}-[0-9]{2}$"_s);
    const QString written = text(object, key, {});
    const QDate value =
        kIsoDate.match(written).hasMatch() ? QDate::fromString(written, u"yyyy-MM-dd"_s) : QDate();
    if (!value.isValid())
        refuse(u"Cheia \"%1\" trebuie sa fie o data aaaa-ll-zz."_s.arg(key));
    // The quoted key names the place in the refusal message.
    checkAllowed(value, u'"' + key + u'"', choices);
    return value;
}

// The dates of the request: Deladata and Ladata as given, or the named period's on the working
// date.
query::DateWindow requestDates(const QJsonObject &o, const DatabaseChoices &choices,
                               const QDate &workingDate)
{
    const QString key = u"Perioada"_s;
    // Without a named period both fixed dates are required; date() refuses either one missing.
    if (!o.contains(key))
        return {date(o, u"Deladata"_s, choices), date(o, u"Ladata"_s, choices)};
    // A named period together with either fixed date is refused, so the two ways of giving dates
    // never mix.
    for (const QString &fixed : {u"Deladata"_s, u"Ladata"_s})
        if (o.contains(fixed))
            refuse(u"Cheia \"%1\" nu se da impreuna cu \"%2\": o perioada numita sau date "
                   u"fixe."_s.arg(key, fixed));
    const QString name = oneOf(o, key, query::namedPeriods(), {});
    // Dereferenced without a check: by now the name is one of query::namedPeriods(), checked by
    // oneOf just above.
    const query::DateWindow w = *query::resolveNamedPeriod(name, workingDate);
    // The refusal shows the resolved window and the working date, so the reason a named period
    // falls outside the accounting year is visible.
    const QString where = u"\"%1\": \"%2\" (%3 - %4, data de lucru %5)"_s.arg(
        key, name, w.from.toString(Qt::ISODate), w.to.toString(Qt::ISODate),
        workingDate.toString(Qt::ISODate));
    checkAllowed(w.from, where, choices);
    checkAllowed(w.to, where, choices);
    return w;
}

// A field whose name stands for a code: {"text": ..., "code": ...}.
std::pair<QString, QString> chosen(const QJsonObject &object, const QString &key)
{
    // An absent key gives two empty strings, which parseRequestFile then treats as no choice.
    if (!object.contains(key))
        return {};
    const QJsonValue value = object.value(key);
    const QJsonObject pair = value.toObject();
    // Exactly two members are allowed, so {"text": "A", "code": "1", "x": 1} is refused; the
    // isObject test is needed because toObject gives an empty object for any other value.
    if (!value.isObject() || !pair.value(u"text"_s).isString() ||
        !pair.value(u"code"_s).isString() || pair.size() != 2)
        refuse(u"Cheia \"%1\" trebuie sa fie {\"text\": \"...\", \"code\": \"...\"}."_s.arg(key));
    return {withoutNul(key, pair.value(u"text"_s).toString()),
            withoutNul(key, pair.value(u"code"_s).toString())};
}

// A request is a few hundred bytes of choices; a megabyte is far more than any needs.
constexpr qint64 kLargestRequest = 1 << 20;

// Reads the request file: a regular file or a pipe (a script's "<(...)"), of at most
// kLargestRequest bytes; never a device that could be read without end.
QByteArray readRequestFile(const QString &path)
{
    // QFileInfo::isFile is false for a pipe, so stat is asked for a FIFO separately. A path that
    // does not exist passes this check and is refused by the open below.
    const QFileInfo info(path);
    QT_STATBUF status{};
    const bool pipe =
        QT_STAT(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
    if (info.exists() && !info.isFile() && !pipe)
        refuse(u"Fisierul cererii %1 nu este un fisier obisnuit."_s.arg(path));
    QFile file(path);
    // errno is cleared so a stale value is not reported; if open leaves it at zero, the generic
    // reason is used.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        refuse(u"Fisierul cererii %1 nu poate fi citit: %2."_s.arg(
            path, errno ? report::systemReason(errno) : u"nu poate fi deschis"_s));
    QByteArray json;
    // Each read asks for at most one byte beyond the limit, so a file of exactly 1,048,576 bytes
    // is accepted and one of 1,048,577 is refused without reading more. An empty read ends the
    // loop.
    while (json.size() <= kLargestRequest) {
        const QByteArray part = file.read(kLargestRequest + 1 - json.size());
        if (part.isEmpty())
            break;
        json += part;
    }
    if (json.size() > kLargestRequest)
        refuse(u"Fisierul cererii %1 are mai mult de %2 octeti."_s.arg(path).arg(kLargestRequest));
    return json;
}

// The request given as "--request -": what standard input holds after the connection string's
// line (all of it with --demo).
QByteArray readRequestFromInput()
{
    // Reads 4096-byte blocks until the stream ends; the last short block still counts through
    // gcount. The text may pass the limit by up to one block before the check below refuses it.
    std::string text;
    char buffer[4096];
    while (text.size() <= std::size_t(kLargestRequest) &&
           std::cin.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, std::size_t(std::cin.gcount()));
    if (text.size() > std::size_t(kLargestRequest))
        refuse(
            u"Cererea de pe intrarea standard are mai mult de %1 octeti."_s.arg(kLargestRequest));
    return QByteArray::fromStdString(text);
}

// The statement a request runs, as --sql prints it; a comparison runs one statement for each
// window, the plain summary of that window, each after a comment line naming it.
void printStatements(const query::Request &request, const QString &groupingPeriod)
{
    // Starts as None, which comparisonFromText sets from the request's text.
    query::Comparison comparison = query::Comparison::None;
    query::comparisonFromText(request.comparison, comparison);
    // Detaliat never carries a comparison (parseRequestFile refuses one), so it and a plain
    // summary print a single statement.
    if (request.reportKind == u"Detaliat"_s || comparison == query::Comparison::None) {
        const query::Clauses clauses = query::buildClauses(request);
        const QString statement = request.reportKind == u"Detaliat"_s
                                      ? query::SelectDetaliat(request, clauses)
                                      : query::SelectSumar(request, clauses);
        std::fputs(qPrintable(statement + u'\n'), stdout);
        return;
    }
    const query::DateWindow current{request.fromDate, request.toDate};
    // Dereferenced without a check: here the request is a summary with a comparison.
    const query::DateWindow other = *binding::comparisonWindowOf(request, groupingPeriod);
    const struct
    {
        const char16_t *name;
        query::DateWindow window;
    } windows[] = {{u"perioada raportului", current}, {u"perioada de comparatie", other}};
    for (const auto &w : windows) {
        // Each window gets a copy of the request in which only the dates differ.
        query::Request plain = request;
        plain.fromDate = w.window.from;
        plain.toDate = w.window.to;
        const QString statement = query::SelectSumar(plain, query::buildClauses(plain));
        std::fputs(qPrintable(u"-- "_s + QString::fromUtf16(w.name) + u": "_s +
                              query::windowText(w.window) + u'\n' + statement + u'\n'),
                   stdout);
    }
}

} // namespace

// The application's data folder, or ~/.local/share/raport-vanzari when Qt gives none; the demo
// database is demo.db inside it.
QString defaultDemoFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + u"/.local/share/raport-vanzari"_s;
    return folder + u"/demo.db"_s;
}

QString ensureDemoDatabase(const QString &file)
{
    // A given path is made absolute, so the printed path and the Database= of the connection
    // string name the same file.
    const QString path = file.isEmpty() ? defaultDemoFile() : QFileInfo(file).absoluteFilePath();
    // An existing file is used as it is; only a missing one is generated, and a failure to
    // generate it becomes kErrDemoDatabase.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        std::fprintf(stderr, "raport-vanzari: se creeaza baza de date demonstrativa %s ...\n",
                     qPrintable(path));
        try {
            demo::generate(path);
        } catch (const std::exception &e) {
            throw db::Error(kErrDemoDatabase,
                            u"Baza de date demonstrativa %1 nu a putut fi creata: %2"_s.arg(
                                path, QString::fromLocal8Bit(e.what())));
        }
    }
    return path;
}

// 0 for a format name exports::batchExportFormat does not know.
int exportCodeOf(const QString &format)
{
    const exports::ExportFormatInfo *f = exports::batchExportFormat(format);
    return f ? f->code : 0;
}

DatabaseChoices readDatabaseChoices(db::Connection &connection)
{
    DatabaseChoices choices;
    // The accounting year is the first column of the first row of table An.
    choices.AnContabil = connection.execute(u"SELECT An FROM An"_s).value(0).toInt();
    // "Lei" always comes first, ahead of the currency columns read from [Curs Valutar].
    choices.currencies << u"Lei"_s;
    db::Recordset rates;
    rates.open(u"[Curs Valutar]"_s, connection);
    choices.currencies << window::currencyColumns(rates);
    db::Recordset warehouses;
    warehouses.open(window::depoziteStatement(), connection);
    for (; !warehouses.eof(); warehouses.moveNext()) {
        const QString item = warehouses.value(0).toString();
        // A warehouse's code is the text before the first " - ", so "3 - Central" gives code 3
        // with the whole text as the item; text that is no number gives 0.
        choices.warehouses.push_back({item.section(u" - "_s, 0, 0).trimmed().toInt(), item});
    }
    return choices;
}

// The checks run in a fixed order: valid JSON, an object, no repeated key, no unknown key,
// "cmbTipRaport" present; then each key in turn, so the first fault found is the one reported.
BatchRequest parseRequestFile(const QByteArray &json, const DatabaseChoices &choices,
                              const QDate &workingDate)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(u"Fisierul cererii nu este JSON valid: %1 (la caracterul %2)."_s.arg(
            report::jsonFault(error.error), QString::number(error.offset)));
    if (!document.isObject())
        refuse(u"Fisierul cererii trebuie sa fie un obiect JSON, {\"cmbTipRaport\": ...}, nu o "
               u"lista."_s);
    // Runs only after fromJson accepted the text, which repeatedKey's scan relies on.
    if (const std::optional<QString> key = repeatedKey(json))
        refuse(u"Cheia \"%1\" apare de doua ori in cerere."_s.arg(*key));
    const QJsonObject o = document.object();

    static const QStringList kKeys = {
        u"cmbTipRaport"_s,   u"Deladata"_s,          u"Ladata"_s,        u"cmbGrDAta"_s,
        u"CmbValuta"_s,      u"cmbSelectie"_s,       u"chkLohn"_s,       u"ckkExport"_s,
        u"lstSel"_s,         u"cmbCategorie"_s,      u"txtProducator"_s, u"txtTipProdus"_s,
        u"txtGrupaProdus"_s, u"txtSubGrupaProdus"_s, u"txtCodProdus"_s,  u"txtTipClient"_s,
        u"txtCatClient"_s,   u"txtCodClient"_s,      u"txtCodAgent"_s,   u"cmbDepozit"_s,
        u"Nsoc"_s,           u"cmbComparatie"_s,     u"Perioada"_s,      u"chkMatrice"_s,
        u"cmbCifraMatrice"_s};
    // Keys are compared exactly, case included.
    for (const QString &key : o.keys())
        if (!kKeys.contains(key))
            refuse(u"Cheie necunoscuta in cerere: \"%1\"."_s.arg(quoted(key)));
    if (!o.contains(u"cmbTipRaport"_s))
        refuse(u"Cheia \"cmbTipRaport\" lipseste."_s);

    BatchRequest batch;
    query::Request &r = batch.request;
    r.reportKind = oneOf(o, u"cmbTipRaport"_s, kKinds, {});
    const query::DateWindow dates = requestDates(o, choices, workingDate);
    r.fromDate = dates.from;
    r.toDate = dates.to;
    // Equal dates are accepted: a one-day report.
    if (r.fromDate > r.toDate)
        refuse(u"Intervalul se termina inainte sa inceapa: \"Deladata\" (%1) este dupa "
               u"\"Ladata\" (%2)."_s.arg(r.fromDate.toString(Qt::ISODate),
                                         r.toDate.toString(Qt::ISODate)));
    batch.groupingPeriod = oneOf(o, u"cmbGrDAta"_s, kPeriods, u"Zilnic"_s);
    r.comparison = oneOf(o, u"cmbComparatie"_s, kComparisons, kComparisons.first());
    // Detaliat refuses any comparison other than the first entry, the one printStatements also
    // relies on.
    if (r.reportKind == u"Detaliat"_s && r.comparison != kComparisons.first())
        refuse(
            u"\"cmbComparatie\" nu poate fi \"%1\" cand \"cmbTipRaport\" este \"Detaliat\"."_s.arg(
                r.comparison));
    r.matrix = flag(o, u"chkMatrice"_s);
    r.matrixFigure = oneOf(o, u"cmbCifraMatrice"_s, kMatrixFigures, kMatrixFigures.first());
    if (r.matrix && r.reportKind == u"Detaliat"_s)
        refuse(u"\"chkMatrice\" nu poate fi bifat cand \"cmbTipRaport\" este \"Detaliat\"."_s);
    // Only an explicitly empty "lstSel" is refused here; an absent one takes kStartLevels below.
    if (r.matrix && o.value(u"lstSel"_s).isArray() && o.value(u"lstSel"_s).toArray().isEmpty())
        refuse(u"\"chkMatrice\" cere cel putin un nivel in \"lstSel\"."_s);
    if (r.matrix && r.comparison != kComparisons.first())
        refuse(u"\"chkMatrice\" nu poate fi bifat cand \"cmbComparatie\" este \"%1\": matricea "
               u"nu arata comparatii."_s.arg(r.comparison));
    // The request carries the whole list of currencies as well as the chosen one.
    r.currencies = choices.currencies;
    r.currency = oneOf(o, u"CmbValuta"_s, choices.currencies, u"Lei"_s);
    r.documentSelection = oneOf(o, u"cmbSelectie"_s, kSelections, u"Avize si Facturi"_s);
    r.temporaryExports = flag(o, u"chkLohn"_s);
    if (r.temporaryExports && r.documentSelection == u"Avize"_s)
        refuse(u"\"chkLohn\" nu poate fi bifat cand \"cmbSelectie\" este \"Avize\"."_s);
    // "ckkExport" must be a boolean when given, but its value is not used.
    flag(o, u"ckkExport"_s);

    if (o.contains(u"lstSel"_s)) {
        if (!o.value(u"lstSel"_s).isArray())
            refuse(u"Cheia \"lstSel\" trebuie sa fie o lista de texte."_s);
        for (const QJsonValue &v : o.value(u"lstSel"_s).toArray()) {
            // toString gives an empty text for a non-string, so the isString test below still
            // refuses it.
            const QString level = v.toString();
            bool known = false;
            for (const char16_t *t : query::kLevelTexts)
                known = known || level == QStringView(t);
            if (!v.isString() || !known)
                refuse(u"\"lstSel\" nu poate contine \"%1\"."_s.arg(
                    v.isString() ? quoted(level) : u"o valoare care nu e text"_s));
            // A repeated level is refused; otherwise the levels keep the order of the list.
            if (r.levels.contains(level))
                refuse(u"\"lstSel\" contine de doua ori \"%1\"."_s.arg(level));
            r.levels << level;
        }
    } else {
        r.levels = kStartLevels;
    }

    if (o.contains(u"cmbCategorie"_s)) {
        const QJsonValue v = o.value(u"cmbCategorie"_s);
        // Must be a whole number from 0 to 9: 2.5 fails the toInt comparison and 10 fails the
        // range.
        if (!v.isDouble() || v.toDouble() != double(v.toInt()) || v.toInt() < 0 || v.toInt() > 9)
            refuse(u"Cheia \"cmbCategorie\" trebuie sa fie un numar intreg intre 0 si 9."_s);
        r.categoryIndex = v.toInt();
    }

    std::tie(r.producerText, r.codProducatorSel) = chosen(o, u"txtProducator"_s);
    r.productType = text(o, u"txtTipProdus"_s, {});
    r.productGroup = text(o, u"txtGrupaProdus"_s, {});
    r.productSubgroup = text(o, u"txtSubGrupaProdus"_s, {});
    std::tie(r.productText, r.codProdusSel) = chosen(o, u"txtCodProdus"_s);
    // A code counts only with its text: {"text": "", "code": "5"} leaves no product chosen.
    if (r.productText.isEmpty())
        r.codProdusSel.clear();
    r.clientType = text(o, u"txtTipClient"_s, {});
    r.clientCategory = text(o, u"txtCatClient"_s, {});
    std::tie(r.clientText, r.codClientSel) = chosen(o, u"txtCodClient"_s);
    if (r.clientText.isEmpty())
        r.codClientSel.clear();
    std::tie(r.agentText, r.codAgentSel) = chosen(o, u"txtCodAgent"_s);
    if (r.agentText.isEmpty())
        r.codAgentSel.clear();
    // An agent's code is the number of the Agenti table.
    static const QRegularExpression kAgentCode(u"^[0-9]{1,9}$"_s);
    // Checked after the clearing above, so a code given with an empty text is dropped rather than
    // refused. Example: "12" passes, while "12a" or a ten-digit code is refused.
    if (!r.codAgentSel.isEmpty() && !kAgentCode.match(r.codAgentSel).hasMatch())
        refuse(u"Cheia \"txtCodAgent.code\" trebuie sa fie numarul unui agent, nu \"%1\"."_s.arg(
            quoted(r.codAgentSel)));

    if (o.contains(u"cmbDepozit"_s)) {
        if (!o.value(u"cmbDepozit"_s).isArray())
            refuse(u"Cheia \"cmbDepozit\" trebuie sa fie o lista de coduri de depozit."_s);
        QList<int> ticked;
        for (const QJsonValue &v : o.value(u"cmbDepozit"_s).toArray()) {
            // A code must be a JSON number equal to a warehouse read from the database; a code
            // repeated in the request still gives that warehouse once.
            const bool known =
                v.isDouble() && std::any_of(choices.warehouses.begin(), choices.warehouses.end(),
                                            [&](const auto &w) { return w.first == v.toInt(); });
            // A fractional number such as 3.5 is refused even when its integer part names a
            // warehouse.
            if (!known || v.toDouble() != double(v.toInt()))
                refuse(u"Depozitul %1 din \"cmbDepozit\" nu exista."_s.arg(QString::fromUtf8(
                    QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))));
            ticked << v.toInt();
        }
        // Ticked items count in list order, as the window reads them.
        for (const auto &[code, item] : choices.warehouses)
            if (ticked.contains(code))
                r.warehouses << item;
    }

    batch.Nsoc = text(o, u"Nsoc"_s, {});
    checkCompanyCode(batch.Nsoc);
    return batch;
}

namespace {

// Stops the run when its statements outlast the limit: ending the process closes the connection,
// on which the server cancels the statement, and no file has been started yet.
class StatementTimeLimit
{
public:
    // Zero or a negative number of seconds starts no watcher, so the run has no limit.
    explicit StatementTimeLimit(int seconds)
    {
        if (seconds <= 0)
            return;
        // The predicate wait returns early once end() has set m_over, including when end() ran
        // before the wait began, and it ignores spurious wakeups.
        m_watch = std::thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_over; }))
                return;
            std::fprintf(stderr,
                         "raport-vanzari: %ld Instructiunile nu s-au terminat in %d secunde "
                         "(--timeout) si au fost oprite; nu s-a scris nimic.\n",
                         kErrTimeLimit, seconds);
            std::fflush(stderr);
            // _Exit ends the process at once with kExitTimeLimit, running no destructors or atexit
            // handlers.
            std::_Exit(kExitTimeLimit);
        });
    }
    // Ending in the destructor joins the thread on every way out of runBatch, exceptions included;
    // a std::thread still joinable when destroyed would end the program.
    ~StatementTimeLimit() { end(); }
    StatementTimeLimit(const StatementTimeLimit &) = delete;
    StatementTimeLimit &operator=(const StatementTimeLimit &) = delete;

    // The last row is in: what follows (writing the file) has no limit.
    void end()
    {
        {
            // m_over is set under the mutex, so the watcher cannot test it and then miss the
            // notification.
            std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_changed.notify_all();
        // Calling end() a second time, or with no watcher, finds nothing joinable and only sets
        // the flag again.
        if (m_watch.joinable())
            m_watch.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_over = false;
    std::thread m_watch;
};

} // namespace

int runBatch(const BatchOptions &options)
{
    // A saved report is exported by exportSavedReport and skips everything below.
    if (!options.savedFile.isEmpty())
        return exportSavedReport(options);
    // Installed before any output is started, so an interrupted write does not leave an unfinished
    // file.
    exports::removeUnfinishedOutputsOnSignals();
    try {
        const bool fromInput = options.requestFile == u"-"_s;
        // With "-" the request is read only after the connection line, since both share standard
        // input.
        QByteArray json = fromInput ? QByteArray() : readRequestFile(options.requestFile);

        QString connectionString;
        if (options.demo) {
            connectionString = u"Driver=SQLite3;Database="_s + ensureDemoDatabase(options.demoFile);
        } else {
            std::string line;
            std::getline(std::cin, line);
            connectionString = QString::fromStdString(line).trimmed();
            // A blank first line is refused before any connection is tried.
            if (connectionString.isEmpty())
                throw db::Error(kErrNoConnectionString,
                                u"Sirul de conectare lipseste de pe intrarea standard."_s);
        }
        if (fromInput)
            json = readRequestFromInput();
        db::Connection connection;
        connection.setConnectionString(connectionString);
        connection.open();
        // The limit starts once the connection is open and covers reading the choices, the rate
        // check and every run of the report.
        StatementTimeLimit timeLimit(options.timeoutSeconds);
        const DatabaseChoices choices = readDatabaseChoices(connection);
        const BatchRequest batch = parseRequestFile(
            json, choices,
            options.workingDate.isValid() ? options.workingDate : QDate::currentDate());
        const bool drill = !options.drills.isEmpty();
        // A drilled matrix cell is the flat line of the same values, so the drill ignores the
        // layout; the saved report keeps the summary's rows and carries the layout instead.
        const bool matrix = batch.request.matrix && !drill;
        const int format = exportCodeOf(options.format);
        binding::DrillWindow drillWindow = binding::DrillWindow::Report;
        // drillArguments also sets drillWindow, which the drill code below reads.
        const binding::DrillPath given =
            drill ? drillArguments(batch.request, options.drills, &drillWindow)
                  : binding::DrillPath{};

        // --sql prints and returns 0 before the rate check, so no report statement is run.
        if (options.sql) {
            // The drill's statement follows from the given values alone, so nothing runs here.
            const query::Request request =
                drill
                    ? binding::drillRequest(batch.request, batch.groupingPeriod, given, drillWindow)
                          .request
                    : batch.request;
            printStatements(request, batch.groupingPeriod);
            return 0;
        }

        ErrorStreamMesaje mesaje;
        // Rates are checked for the report's window and, when there is one, the comparison window
        // before any report is built.
        const query::CursVerificat curs = query::VerificaCursFerestre(
            connection, batch.request.currency, batch.request.fromDate, batch.request.toDate,
            binding::comparisonWindowOf(batch.request, batch.groupingPeriod));
        // Returns 1 even when the message is empty and nothing is printed.
        if (!curs.ok) {
            mesaje.number = kErrMissingRates;
            if (const QString text = curs.mesaj(); !text.isEmpty())
                mesaje.AfiseazaMesaj(text, window::kIconError, window::kButtonsOk,
                                     QString::fromUtf16(query::kTitluCursLipsa), 0, 0);
            return 1;
        }
        db::Command command{&connection, QString()};
        std::unique_ptr<report::Report> report =
            binding::buildReport(batch.request, batch.groupingPeriod, command);
        db::Command drilled{&connection, QString()};
        if (drill) {
            // The summary runs first, so that only a line it has is drilled.
            report->run();
            std::uint32_t group = 0;
            binding::DrillPath path;
            QString figure;
            if (batch.request.matrix) {
                // A cell, a row total or a column total of the matrix the request lays out.
                const report::Matrix layout = report::summaryMatrix(
                    *report,
                    report::matrixPeriods(*report, batch.request.fromDate, batch.request.toDate));
                std::size_t row = 0;
                int column = -1;
                // A column of -1 means the row total rather than one cell.
                matrixCell(*report, layout, given, &row, &column);
                const report::Matrix::Row &r = layout.rows()[row];
                path = binding::matrixDrillPath(*report, layout, row, column);
                // The figure drilled is the cell's value, or the row total when column is -1, with
                // two decimals.
                figure = report::formatNumber(column < 0 ? r.total.value : r.at(column).value, 2);
            } else {
                path = summaryLine(*report, given, &group);
                figure = binding::drillFigure(*report, int(path.size()) - 1, group, drillWindow);
            }
            // The report is replaced by the drilled one, which runs on its own command.
            report = binding::buildDrilledReport(batch.request, batch.groupingPeriod, path, drilled,
                                                 figure, drillWindow);
        }
        // Nothing else uses the embedded database while the rows are read, so they are read on a
        // thread of their own while this one stores them.
        if (const report::RowSourceFactory rows = report->rowSource();
            rows && connection.path() == db::Path::EmbeddedSqlite)
            report->setRowSource([rows] { return report::makeReadAheadRowSource(rows()); });
        bool divisionByZero = false;
        // reportError may fire during the run or during the export; only the division-by-zero
        // message is recorded.
        QObject::connect(report.get(), &report::Report::reportError,
                         [&](const QString &message, long) {
                             divisionByZero = divisionByZero || message == report::kDivisionByZero;
                         });
        report->run();
        // The rows are in, so the watcher stops and writing the file has no time limit.
        timeLimit.end();
        // A zero rate found while the file is written abandons it; the file there stays as it was.
        struct DivisionByZero
        {};
        try {
            // The report file format stores the matrix as a layout over the summary's rows instead
            // of writing the matrix itself.
            if (matrix && format == exports::kFormatReportFile)
                report->setMatrixLayout(report::Report::MatrixLayout{
                    report::matrixFigureFromText(batch.request.matrixFigure),
                    report::matrixPeriods(*report, batch.request.fromDate, batch.request.toDate)});
            if (!divisionByZero && matrix && format != exports::kFormatReportFile) {
                // Only the matrix is written, so the lines' totals make room for its cells.
                const report::Matrix layout = report::summaryMatrix(
                    *report,
                    report::matrixPeriods(*report, batch.request.fromDate, batch.request.toDate),
                    true);
                // The matrix carries every figure and label it writes, so the summary's groups
                // make room for the writer; its rows stay, as the parameters count from them.
                report->releaseGroups();
                exports::exportMatrix(*report, layout,
                                      report::matrixFigureFromText(batch.request.matrixFigure),
                                      format, options.out);
            } else if (!divisionByZero)
                exports::exportReport(*report, exportCodeOf(options.format), options.out, [&] {
                    if (divisionByZero)
                        throw DivisionByZero{};
                });
        } catch (const DivisionByZero &) {
        }
        // A zero rate, whether reported during the run or during the export, gives kErrZeroRate
        // and exit code 1.
        if (divisionByZero) {
            mesaje.number = kErrZeroRate;
            mesaje.AfiseazaMesaj(u"Valoarea cursului valutar = 0 Lei. Modificati cursul valutar!"_s,
                                 window::kIconError, window::kButtonsOk, u"Eroare"_s, 0, 0);
            return 1;
        }
        return 0;
    } catch (const db::Error &e) {
        // Every refusal and database error ends here, and exitCodeOf turns its number into the
        // process's exit code.
        std::fprintf(stderr, "raport-vanzari: %ld %s\n", e.number(), qPrintable(e.description()));
        return exitCodeOf(e.number());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr,
                     "raport-vanzari: %ld Raportul cere mai multa memorie decat este "
                     "disponibila.\n",
                     kErrOutOfMemory);
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "raport-vanzari: %ld Rularea a esuat: %s\n", kErrUnexpected, e.what());
        return 1;
    }
}

} // namespace module
