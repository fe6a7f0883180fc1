/*
 * Exercises the host protocol in process, without starting the executable. parseHostCall turns one
 * JSON line into a HostCall or throws db::Error carrying a module number, checkCompanyCode vets
 * the company qualifier, and answerOk and answerError build the single reply line. One test
 * cross-checks every own error number against the error section of manPage and the table in the
 * administrator's guide.
 */
#include "module/HostProtocol.h"

#include "db/Error.h"
#include "module/CommandLine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Returns 0 when the line parses, so a line that is wrongly accepted fails against any error
// constant. Exceptions other than db::Error are not caught and fail the test.
long errorNumberOf(const QByteArray &line)
{
    try {
        module::parseHostCall(line);
    } catch (const db::Error &e) {
        return e.number();
    }
    return 0;
}

TEST(HostProtocol, ReadsTheThreeValues)
{
    const module::HostCall call = module::parseHostCall(
        R"({"Bconn": "Driver=SQLite3;Database=/tmp/d.db", "DataProgram": "2026-12-12T09:30:00", "Nsoc": ""})");
    EXPECT_EQ(call.Bconn, QStringLiteral("Driver=SQLite3;Database=/tmp/d.db"));
    EXPECT_EQ(call.DataProgram, QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
    EXPECT_TRUE(call.Nsoc.isEmpty());
    // A date-only DataProgram is read as midnight of that day.
    EXPECT_EQ(module::parseHostCall(R"({"Bconn":"x","DataProgram":"2027-01-31","Nsoc":"F1"})")
                  .DataProgram,
              QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
}

TEST(HostProtocol, MalformedCallsAreAnsweredWithAnError)
{
    // A bad call covers input that is not JSON, an array instead of an object, a missing Nsoc and
    // a non-string Bconn. A bad date covers a wrong layout and a day that does not exist, 30
    // February.
    EXPECT_EQ(errorNumberOf("not json"), module::kErrBadCall);
    EXPECT_EQ(errorNumberOf("[1,2]"), module::kErrBadCall);
    EXPECT_EQ(errorNumberOf(R"({"Bconn":"x","DataProgram":"2026-01-01"})"), module::kErrBadCall);
    EXPECT_EQ(errorNumberOf(R"({"Bconn":1,"DataProgram":"2026-01-01","Nsoc":""})"),
              module::kErrBadCall);
    EXPECT_EQ(errorNumberOf(R"({"Bconn":"x","DataProgram":"31/01/2026","Nsoc":""})"),
              module::kErrBadDate);
    EXPECT_EQ(errorNumberOf(R"({"Bconn":"x","DataProgram":"2026-02-30","Nsoc":""})"),
              module::kErrBadDate);
}

// The code stands before "CPP", "[TipuriProduse]" and "CoduriProdus": only an empty code or a
// qualifier ending in a dot makes each a valid table name.
TEST(HostProtocol, CompanyCodeIsEmptyOrAQualifierEndingInADot)
{
    // The accepted codes include up to three dotted parts, bracketed names with spaces, and an
    // empty middle part. A fourth part, as in "a.b.c.d.", is refused.
    for (const char *good : {"", "dbo.", "Firma01.dbo.", "[Firma 01].dbo.", "main.", "F_1.",
                             "Firma01..", "srv01.Firma01.dbo."})
        EXPECT_NO_THROW(module::checkCompanyCode(QString::fromUtf8(good))) << good;
    for (const char *bad :
         {"Firma01", "F_1", "Firma01.dbo", ".dbo.", "a.b.c.d.", "[].", "a'b.", "x;DROP.", "a--.",
          "a/*.", "Firma 01.", "a.b c.", "[a]]b].", "\"x\".", "1abc.", "[a;b].", "[a\nb]."})
        EXPECT_THROW(module::checkCompanyCode(QString::fromUtf8(bad)), db::Error) << bad;
    // Beyond the throw, this checks the specific number and that the description quotes the
    // refused code.
    try {
        module::checkCompanyCode(QStringLiteral("Firma01"));
        ADD_FAILURE() << "Firma01 accepted";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.number(), module::kErrBadCompany);
        EXPECT_TRUE(e.description().contains(QStringLiteral("\"Firma01\"")))
            << e.description().toStdString();
    }
}

// Each number the module gives its own failures stands on one line of the manual's error list
// and one row of the administrator's table, so that no number is left out or means two things.
TEST(HostProtocol, EachOwnNumberIsListedOnceInTheManualAndTheGuide)
{
    const QString page = module::manPage();
    const qsizetype start = page.indexOf(QStringLiteral("NUMERE DE EROARE"));
    const qsizetype end = page.indexOf(QStringLiteral("MEDIU"), start);
    // start must be greater than 0, so the heading cannot sit at the very first character of the
    // page.
    ASSERT_GT(start, 0);
    ASSERT_GT(end, start);
    const QString section = page.mid(start, end - start);
    QFile file(qEnvironmentVariable("RV_SOURCE_DIR") + QStringLiteral("/doc/administrare.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll());
    const long numbers[] = {
        module::kErrBadCall,
        module::kErrBadRequest,
        module::kErrBadDate,
        module::kErrBadCompany,
        module::kErrNoConnectionString,
        module::kErrBadDrill,
        module::kErrDrillNoLine,
        module::kErrNoDisplay,
        module::kErrDemoDatabase,
        module::kErrMissingRates,
        module::kErrZeroRate,
        module::kErrOutOfMemory,
        module::kErrUnexpected,
        db::kErrDataSourceNotFound,
        db::kErrDriverNotLoaded,
        db::kErrDatabaseFile,
        db::kErrLoginFailed,
        module::kErrTimeLimit,
        db::kErrConnection,
    };
    for (long number : numbers) {
        const QString text = QString::number(number);
        EXPECT_EQ(section.count(text), 1) << number;
        // The guide must list each number as exactly one table cell written "| n |".
        EXPECT_EQ(guide.count(QStringLiteral("| %1 |").arg(text)), 1) << number;
        // A module error also shows its unsigned hexadecimal form. For example, -2147220988 as
        // quint32 is 0x80040204, so the manual must contain "-2147220988 (0x80040204)".
        if (db::isModuleError(number)) {
            EXPECT_TRUE(
                section.contains(QStringLiteral("%1 (0x%2)")
                                     .arg(text, QString::number(quint32(number), 16).toUpper())))
                << number;
        }
    }
}

TEST(HostProtocol, AnswersAreOneJsonLine)
{
    // Exact bytes, including the space after the colon and the single trailing newline.
    EXPECT_EQ(module::answerOk(), QByteArray("{\"ok\": true}\n"));
    // The quotes in the description must be escaped, so the reply stays one valid JSON line and
    // reads back unchanged.
    const QByteArray error = module::answerError(3709, QStringLiteral("Nu \"merge\""));
    ASSERT_TRUE(error.endsWith('\n'));
    EXPECT_EQ(error.count('\n'), 1);
    const QJsonObject object = QJsonDocument::fromJson(error).object();
    EXPECT_FALSE(object.value(QLatin1String("ok")).toBool(true));
    EXPECT_EQ(object.value(QLatin1String("number")).toInt(), 3709);
    EXPECT_EQ(object.value(QLatin1String("description")).toString(),
              QStringLiteral("Nu \"merge\""));
}

} // namespace
