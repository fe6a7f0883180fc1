/*
 * Turns the host's one-line JSON call into a HostCall, checks the company code, and builds the
 * one-line JSON answers and exit codes a run ends with. parseHostCall checks the three text fields
 * first, then parses DataProgram through parseProgramDate. Every refusal is thrown as db::Error
 * carrying a module number that exitCodeOf later maps to an exit code.
 */
#include "module/HostProtocol.h"

#include "db/Error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace module {

std::optional<QDateTime> parseProgramDate(const QString &text)
{
    // Each format must match the whole text, tried in order with the first valid result returned;
    // a value with milliseconds fails the first format and matches the second, and an empty text
    // fails all four and gives nullopt.
    for (const QString &format :
         {QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"),
          QStringLiteral("yyyy-MM-ddTHH:mm"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime value = QDateTime::fromString(text, format);
        if (value.isValid())
            return value;
    }
    return std::nullopt;
}

void checkCompanyCode(const QString &Nsoc)
{
    // The code stands right before a table name ("CPP", "[TipuriProduse]", "CoduriProdus"), so
    // only a qualifier that ends in a dot makes every one of them a valid name: one to three
    // parts, the first a name, the others a name or empty (Firma01..), each a plain name or a
    // bracketed one without brackets, quotes or semicolons inside.
    static const QRegularExpression form(QStringLiteral(
        "^(?:(?:[A-Za-z_][A-Za-z0-9_@#$]{0,127}|\\[[^\\]\\[';\"\\x00-\\x1f]{1,128}\\])\\."
        "(?:(?:[A-Za-z_][A-Za-z0-9_@#$]{0,127}|\\[[^\\]\\[';\"\\x00-\\x1f]{1,128}\\])?\\.){0,2})?"
        "$"));
    // The bracketed parts of the pattern allow '-' and '/' inside, so "[a--b]." matches the form
    // and only this separate test refuses it.
    const bool commentMark =
        Nsoc.contains(QLatin1String("--")) || Nsoc.contains(QLatin1String("/*"));
    // An empty code matches because the whole qualifier group is optional; the message quotes at
    // most 200 characters of the code.
    if (commentMark || !form.match(Nsoc).hasMatch())
        throw db::Error(
            kErrBadCompany,
            QStringLiteral("Codul firmei (Nsoc) \"%1\" nu poate sta in fata numelor de tabele. Se "
                           "accepta un cod gol sau o calificare terminata cu punct, de exemplu "
                           "\"Firma01.dbo.\" sau \"[Firma 01].dbo.\".")
                .arg(Nsoc.left(200)));
}

HostCall parseHostCall(const QByteArray &line)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw db::Error(kErrBadCall, QStringLiteral("Apelul gazdei nu este un obiect JSON valid."));
    const QJsonObject object = document.object();
    // A missing key or a non-string value such as a number or null is a bad call, checked before
    // any date parsing, so only a string that fails to parse gets kErrBadDate.
    for (const char *key : {"Bconn", "DataProgram", "Nsoc"}) {
        const QString name = QString::fromLatin1(key);
        if (!object.contains(name) || !object.value(name).isString())
            throw db::Error(
                kErrBadCall,
                QStringLiteral("Apelul gazdei nu contine campul text \"%1\".").arg(name));
    }
    HostCall call;
    call.Bconn = object.value(QLatin1String("Bconn")).toString();
    const QString date = object.value(QLatin1String("DataProgram")).toString();
    const std::optional<QDateTime> parsed = parseProgramDate(date);
    if (!parsed)
        throw db::Error(kErrBadDate,
                        QStringLiteral("DataProgram nu este o data valida: \"%1\".").arg(date));
    call.DataProgram = *parsed;
    call.Nsoc = object.value(QLatin1String("Nsoc")).toString();
    return call;
}

// Only the call and request numbers listed give 2; every other number, including those not defined
// by the module, falls to 1.
int exitCodeOf(long number)
{
    switch (number) {
    case kErrBadCall:
    case kErrBadRequest:
    case kErrBadDate:
    case kErrBadCompany:
    case kErrNoConnectionString:
    case kErrBadDrill:
    case kErrDrillNoLine:
        return 2;
    default:
        return 1;
    }
}

QByteArray answerOk()
{
    return QByteArrayLiteral("{\"ok\": true}\n");
}

QByteArray answerError(long number, const QString &description)
{
    QJsonObject object;
    object.insert(QLatin1String("ok"), false);
    object.insert(QLatin1String("number"), qint64(number));
    object.insert(QLatin1String("description"), description);
    // Compact output plus a newline keeps each answer on one line, like answerOk's.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace module
