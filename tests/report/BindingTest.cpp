// The module's own bindings fitted to the report definitions, checked on what users get.

#include "query/SummaryBinding.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(Interval, DatesCarryTheSeparatorOfTheLocaleTheModuleRunsIn)
{
    const QDate from(2003, 5, 1), to(2003, 5, 31);
    EXPECT_EQ(query::intervalFormula(from, to, QLocale(QLocale::Romanian, QLocale::Romania)),
              u"'01.05.2003 - 31.05.2003'"_s);
    EXPECT_EQ(query::intervalFormula(from, to, QLocale(QLocale::English, QLocale::UnitedStates)),
              u"'01/05/2003 - 31/05/2003'"_s);
    EXPECT_EQ(query::intervalFormula(from, to, QLocale(QLocale::Swedish, QLocale::Sweden)),
              u"'01-05-2003 - 31-05-2003'"_s);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
