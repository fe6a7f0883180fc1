// Fuzz target of the saved-report loader: whatever the bytes, loadSavedReport either gives a
// report that runs and exports, or throws db::Error; it never crashes, hangs or exhausts memory.
//
// The first byte chooses how the rest becomes a file, so that the fuzzer reaches past the
// checksum as anyone who reseals a file can:
//   bit 0 clear  the rest is the file; when it is long enough its last 32 bytes are replaced by
//                the SHA-256 of what comes before;
//   bit 0 set    the rest is the JSON header, a NUL, then the payload; the prefix (with the
//                compressed flag from bit 1) and the checksum are made around them;
//   bit 2 set    (with bit 0 clear) the 8 bytes after it are a recipe and the rest a whole saved
//                report: its header is decoded, the definition and the fitting are changed as
//                the recipe says (formulas naming other formulas or themselves, placeholders in
//                headers and texts, numbers at and past their bounds, texts at and past their
//                lengths), and the file is sealed again, so the fuzzer works on the content the
//                loader must judge rather than on JSON it mostly breaks. The recipe's last
//                choice may also change the matrix layout and the count of lines without a rate
//                (columns at and past their bound, dates that are none, kinds mixed), or give a
//                matrix to a file that has none.

#include "db/Error.h"
#include "export/Formats.h"
#include "report/Matrix.h"
#include "report/Report.h"
#include "report/SavedReport.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <new>

#include <unistd.h>

namespace {

QString g_folder;

// Picks from the recipe: a small generator, so one recipe always makes the same file.
class Recipe
{
public:
    explicit Recipe(quint64 seed) : m_state(seed | 1) {}
    quint32 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return quint32(m_state >> 11);
    }
    int below(int n) { return n > 0 ? int(next() % quint32(n)) : 0; }
    template <typename T, std::size_t N> const T &pick(const T (&items)[N])
    {
        return items[below(int(N))];
    }

private:
    quint64 m_state;
};

QStringList namesOf(const QJsonArray &entries)
{
    QStringList names;
    for (const QJsonValue &v : entries)
        names << v.toObject().value(QStringLiteral("name")).toString();
    return names;
}

// One change to a formula's text: a reference to a formula (itself, often), a placeholder, an
// extreme number, a function with an extreme argument, or a long run of terms.
QString changedFormula(Recipe &recipe, const QString &text, const QStringList &formulas,
                       const QString &self)
{
    static const char *const kNumbers[] = {"1e308",  "0",  "0.0000001", "99999999999999999999",
                                           "5e-324", "-0", ".",         "1.2.3"};
    const QString other = formulas.isEmpty() ? self : formulas[recipe.below(int(formulas.size()))];
    const QString reference = QStringLiteral("{%1}").arg(recipe.below(3) == 0 ? self : other);
    switch (recipe.below(7)) {
    case 0:
        return text + QStringLiteral("+") + reference;
    case 1:
        return QStringList(recipe.below(8) + 1, reference).join(u'+');
    case 2:
        return text + QStringLiteral("*") + QString::fromLatin1(recipe.pick(kNumbers));
    case 3:
        return QStringLiteral("Round(%1;%2)")
            .arg(text.isEmpty() ? QStringLiteral("1") : text,
                 QString::fromLatin1(recipe.pick(kNumbers)));
    case 4:
        return QStringLiteral("IfNull(%1;%2)").arg(reference, text.isEmpty() ? reference : text);
    case 5:
        return QStringLiteral("1") + QStringLiteral("+1").repeated(recipe.below(3000));
    default:
        return reference;
    }
}

// One change to a text shown on a page: placeholders of formulas, texts or no object at all, or a
// length at or past the bound.
QString changedText(Recipe &recipe, const QString &text, const QStringList &names)
{
    static const int kLengths[] = {0, 80, 3999, 4000, 4001, 70000};
    switch (recipe.below(3)) {
    case 0: {
        QString out = text;
        static const int kCounts[] = {1, 2, 31, 32, 33};
        const int count = recipe.pick(kCounts);
        for (int i = 0; i < count; ++i)
            out += names.isEmpty() || recipe.below(4) == 0
                       ? QStringLiteral("{N%1}").arg(recipe.below(1000))
                       : QStringLiteral("{%1}").arg(names[recipe.below(int(names.size()))]);
        return out;
    }
    case 1:
        return QString(recipe.pick(kLengths), u'x');
    default:
        return text + QStringLiteral("{") + text;
    }
}

// One change to what a version 4 header adds: the matrix's figure or columns, or the count of
// lines without a rate.
void changeMatrix(Recipe &recipe, QJsonObject &header)
{
    static const char *const kFigures[] = {"Valoare", "Cantitate", "Ambele", "Pret", ""};
    static const char *const kPeriods[] = {
        "2003-05-01", "2003-02-30", "0000-01-01", "9999-12-31", "-4713-01-01", "2003-5-1", ""};
    static const int kCounts[] = {0, 1, 3, 7999, 8000, 8001, 100000};
    static const double kLines[] = {0, 1, 6, -1, 0.5, 9e15, 1e300};
    QJsonObject matrix = header.value(QStringLiteral("matrix")).toObject();
    QJsonArray columns = matrix.value(QStringLiteral("columns")).toArray();
    switch (recipe.below(5)) {
    case 0:
        matrix[QStringLiteral("figure")] = QString::fromLatin1(recipe.pick(kFigures));
        break;
    case 1: {
        columns = {};
        const int count = recipe.pick(kCounts);
        const bool labels = recipe.below(2) == 0;
        for (int i = 0; i < count; ++i)
            columns.append(labels
                               ? QJsonObject{{QStringLiteral("label"), QString::number(i)}}
                               : QJsonObject{{QStringLiteral("period"),
                                              QDate(2003, 1, 1).addDays(i).toString(Qt::ISODate)}});
        break;
    }
    case 2: {
        QJsonObject column{{QStringLiteral("period"), QString::fromLatin1(recipe.pick(kPeriods))}};
        if (recipe.below(3) == 0)
            column[QStringLiteral("label")] = QStringLiteral("x");
        else if (recipe.below(2) == 0)
            column = {{QStringLiteral("label"), QString(recipe.below(2) ? 70000 : 1, u'x')}};
        columns.insert(recipe.below(int(columns.size()) + 1), column);
        break;
    }
    case 3:
        header[QStringLiteral("linesWithoutRate")] = recipe.pick(kLines);
        return;
    default:
        header[QStringLiteral("matrix")] =
            recipe.below(2) ? QJsonValue(QStringLiteral("da")) : QJsonValue(QJsonArray{});
        return;
    }
    if (!matrix.contains(QStringLiteral("figure")))
        matrix[QStringLiteral("figure")] = QStringLiteral("Valoare");
    matrix[QStringLiteral("columns")] = columns;
    header[QStringLiteral("matrix")] = matrix;
}

// The saved report `file` with its definition and fitting changed by the recipe, sealed again.
QByteArray withChangedContent(quint64 seed, const QByteArray &file)
{
    if (file.size() < 64)
        return file;
    const quint64 headerSize = qFromLittleEndian<quint64>(file.constData() + 16);
    if (headerSize > quint64(file.size() - 64))
        return file;
    QJsonObject header = QJsonDocument::fromJson(file.mid(32, qsizetype(headerSize))).object();
    QJsonObject definition =
        QJsonDocument::fromJson(header.value(QStringLiteral("definitionText")).toString().toUtf8())
            .object();
    QJsonObject fitting = header.value(QStringLiteral("fitting")).toObject();
    QJsonArray formulas = fitting.value(QStringLiteral("formulas")).toArray();
    QJsonArray texts = fitting.value(QStringLiteral("texts")).toArray();
    QJsonArray headerLines = definition.value(QStringLiteral("header")).toArray();
    QJsonArray columns = definition.value(QStringLiteral("columns")).toArray();
    const QStringList formulaNames = namesOf(formulas);
    const QStringList placeholders = formulaNames + namesOf(texts);
    static const double kWidths[] = {5e-324, 0, -1, 1e308, 3.9, 4, 1, 2000, 2001};
    static const double kDecimals[] = {-3, -2, -1, 15, 16, 2000000000, 0.5};

    Recipe recipe(seed);
    const int changes = recipe.below(8) + 1;
    for (int c = 0; c < changes; ++c) {
        switch (recipe.below(5)) {
        case 0:
        case 1:
            if (!formulas.isEmpty()) {
                const int i = recipe.below(int(formulas.size()));
                QJsonObject f = formulas[i].toObject();
                f[QStringLiteral("text")] =
                    changedFormula(recipe, f.value(QStringLiteral("text")).toString(), formulaNames,
                                   formulaNames[i]);
                formulas[i] = f;
            }
            break;
        case 2:
            if (!headerLines.isEmpty()) {
                const int i = recipe.below(int(headerLines.size()));
                headerLines[i] = changedText(recipe, headerLines[i].toString(), placeholders);
            } else {
                headerLines.append(changedText(recipe, QString(), placeholders));
            }
            break;
        case 3:
            if (!texts.isEmpty()) {
                const int i = recipe.below(int(texts.size()));
                QJsonObject t = texts[i].toObject();
                t[QStringLiteral("text")] =
                    changedText(recipe, t.value(QStringLiteral("text")).toString(), placeholders);
                texts[i] = t;
            }
            break;
        default:
            if (!columns.isEmpty()) {
                const int i = recipe.below(int(columns.size()));
                QJsonObject column = columns[i].toObject();
                if (recipe.below(2) == 0)
                    column[QStringLiteral("width")] = recipe.pick(kWidths);
                else if (recipe.below(2) == 0)
                    column[QStringLiteral("decimals")] = recipe.pick(kDecimals);
                else
                    column[QStringLiteral("title")] = changedText(
                        recipe, column.value(QStringLiteral("title")).toString(), placeholders);
                columns[i] = column;
            }
            break;
        }
    }
    // Drawn after the others, so a recipe that changed the definition changes it as before.
    if (recipe.below(3) == 0)
        changeMatrix(recipe, header);
    fitting[QStringLiteral("formulas")] = formulas;
    fitting[QStringLiteral("texts")] = texts;
    definition[QStringLiteral("header")] = headerLines;
    definition[QStringLiteral("columns")] = columns;
    header[QStringLiteral("fitting")] = fitting;
    header[QStringLiteral("definitionText")] =
        QString::fromUtf8(QJsonDocument(definition).toJson(QJsonDocument::Compact));
    const QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
    QByteArray out = file.left(32);
    qToLittleEndian<quint64>(quint64(json.size()), out.data() + 16);
    out += json;
    out += file.mid(32 + qsizetype(headerSize), file.size() - 64 - qsizetype(headerSize));
    return out + QCryptographicHash::hash(out, QCryptographicHash::Sha256);
}

QByteArray fileOf(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    const uint8_t mode = data[0];
    QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    if (!(mode & 1) && (mode & 4) && rest.size() > 8)
        return withChangedContent(qFromLittleEndian<quint64>(rest.constData()), rest.mid(8));
    if (!(mode & 1)) {
        if (rest.size() >= 64)
            rest.replace(
                rest.size() - 32, 32,
                QCryptographicHash::hash(rest.left(rest.size() - 32), QCryptographicHash::Sha256));
        return rest;
    }
    const qsizetype nul = rest.indexOf('\0');
    const QByteArray header = nul < 0 ? rest : rest.left(nul);
    const QByteArray payload = nul < 0 ? QByteArray() : rest.mid(nul + 1);
    QByteArray out("RVRAPORT");
    char number[8];
    qToLittleEndian<quint32>(report::kSavedReportVersion, number);
    out.append(number, 4);
    qToLittleEndian<quint32>((mode & 2) ? 1 : 0, number);
    out.append(number, 4);
    qToLittleEndian<quint64>(quint64(header.size()), number);
    out.append(number, 8);
    qToLittleEndian<quint64>(quint64(payload.size()), number);
    out.append(number, 8);
    out += header;
    out += payload;
    return out + QCryptographicHash::hash(out, QCryptographicHash::Sha256);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text export lays pages out with fonts; offscreen needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    g_folder = QDir::tempPath() + QStringLiteral("/rv-fuzz-%1").arg(::getpid());
    QDir().mkpath(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString saved = g_folder + QStringLiteral("/in.rvr");
    {
        QFile f(saved);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(fileOf(data, size));
    }
    try {
        std::unique_ptr<report::Report> r = report::loadSavedReport(saved);
        r->run();
        exports::exportReport(*r, exports::kFormatCsv, g_folder + QStringLiteral("/out.csv"));
        exports::exportReport(*r, exports::kFormatText, g_folder + QStringLiteral("/out.txt"));
        if (const auto &layout = r->matrixLayout()) {
            const report::Matrix matrix = report::summaryMatrix(*r, layout->columns);
            exports::exportMatrix(*r, matrix, layout->figure, exports::kFormatCsv,
                                  g_folder + QStringLiteral("/matrix.csv"));
            exports::exportMatrix(*r, matrix, layout->figure, exports::kFormatText,
                                  g_folder + QStringLiteral("/matrix.txt"));
        }
    } catch (const db::Error &) {
    } catch (const std::bad_alloc &) {
    }
    return 0;
}
