// A statement that the engine stops is a failed export, on the embedded engine as on SQL Server.

#include "FlowFixture.h"
#include "ReadBack.h"
#include "SqliteFixture.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(BatchStatementFault, DivisionByZeroFailsTheExportWithSqlServersError)
{
    SqliteFixture fixture;
    fixture.exec(kFlowFixture);
    // July's one invoice line is of a product with 0 pieces a box: the summary divides by it.
    const QString request = fixture.dir() + u"/iulie.json"_s;
    QFile file(request);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-07-01", "Ladata": "2026-07-31"})");
    file.close();
    const QString out = fixture.dir() + u"/iulie.csv"_s;

    const ProgramRun r =
        runProgram(QStringLiteral(RV_EXECUTABLE),
                   {u"export"_s, u"--request"_s, request, u"--out"_s, out, u"--format"_s, u"csv"_s},
                   fixture.connectionString().toUtf8() + '\n');
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u"8134 Divide by zero error encountered."_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
