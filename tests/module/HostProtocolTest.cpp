#include "module/HostProtocol.h"

#include "db/Error.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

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
    EXPECT_EQ(module::parseHostCall(R"({"Bconn":"x","DataProgram":"2027-01-31","Nsoc":"F1"})")
                  .DataProgram,
              QDateTime(QDate(2027, 1, 31), QTime(0, 0)));
}

TEST(HostProtocol, MalformedCallsAreAnsweredWithAnError)
{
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
    for (const char *good : {"", "dbo.", "Firma01.dbo.", "[Firma 01].dbo.", "main.", "F_1.",
                             "Firma01..", "srv01.Firma01.dbo."})
        EXPECT_NO_THROW(module::checkCompanyCode(QString::fromUtf8(good))) << good;
    for (const char *bad :
         {"Firma01", "F_1", "Firma01.dbo", ".dbo.", "a.b.c.d.", "[].", "a'b.", "x;DROP.", "a--.",
          "a/*.", "Firma 01.", "a.b c.", "[a]]b].", "\"x\".", "1abc.", "[a;b].", "[a\nb]."})
        EXPECT_THROW(module::checkCompanyCode(QString::fromUtf8(bad)), db::Error) << bad;
    try {
        module::checkCompanyCode(QStringLiteral("Firma01"));
        ADD_FAILURE() << "Firma01 accepted";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.number(), module::kErrBadCompany);
        EXPECT_TRUE(e.description().contains(QStringLiteral("\"Firma01\"")))
            << e.description().toStdString();
    }
}

TEST(HostProtocol, AnswersAreOneJsonLine)
{
    EXPECT_EQ(module::answerOk(), QByteArray("{\"ok\": true}\n"));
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
