// The module's own bindings fitted to the report definitions, checked on what users get.

#include "Fixture.h"
#include "ModuleBinding.h"

#include "report/Layout.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The day-month-year order stays fixed, and only the separator follows the locale: dots in
// Romanian, slashes in US English, dashes in Swedish. Both dates are joined by " - " inside single
// quotes.
TEST(Interval, DatesCarryTheSeparatorOfTheLocaleTheModuleRunsIn)
{
    const QDate from(2003, 5, 1), to(2003, 5, 31);
    EXPECT_EQ(binding::intervalFormula(from, to, QLocale(QLocale::Romanian, QLocale::Romania)),
              u"'01.05.2003 - 31.05.2003'"_s);
    EXPECT_EQ(binding::intervalFormula(from, to, QLocale(QLocale::English, QLocale::UnitedStates)),
              u"'01/05/2003 - 31/05/2003'"_s);
    EXPECT_EQ(binding::intervalFormula(from, to, QLocale(QLocale::Swedish, QLocale::Sweden)),
              u"'01-05-2003 - 31-05-2003'"_s);
}

// Three lines with a label in every grouping column: two on 30 May 2003, one on 2 June.
class Binding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.exec(u"CREATE TABLE T (Document TEXT, DataF TEXT, DataPlatii TEXT, Cantitatea REAL, "
                "Pret REAL, Discount REAL, TVA REAL, ValoareCurs REAL, CodClient TEXT, BucBax "
                "REAL, CodProdus TEXT, DocumentG TEXT, CodAgentG TEXT, CodClientG TEXT, "
                "CodDepozitG TEXT, TipClientG TEXT, CategorieClientG TEXT, CodProdusG TEXT, "
                "SubgrupaProdusG TEXT, GrupaProdusG TEXT)"_s);
        db.exec(u"INSERT INTO T VALUES "
                "('1','2003-05-30','2003-06-15',2,5,0,19,1,'C1',1,'P1','1','7; Ion','C1; Alfa',"
                "'3; Central','TC1','K1','P1; Unu','S1','G1'),"
                "('2','2003-05-30','2003-06-15',3,5,0,19,1,'C2',1,'P2','2','8; Ana','C2; Beta',"
                "'3; Central','TC2','K2','P2; Doi','S2','G2'),"
                "('3','2003-06-02','2003-06-15',4,5,0,19,1,'C1',1,'P1','3','7; Ion','C1; Alfa',"
                "'12; Nord','TC1','K1','P1; Unu','S1','G1')"_s);
        connection = db.connect();
    }
    // Each level text is turned into its alias before binding the unbound detailed definition
    // against T. The report is run before it is returned, so groups and sections can be read at
    // once.
    std::unique_ptr<report::Report> detailed(const QStringList &lstSel)
    {
        auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
        QStringList aliases;
        for (const QString &text : lstSel)
            aliases << aliasOf(text);
        modulebinding::bindDetailed(*r, *connection, aliases, 4, u"SELECT * FROM T"_s);
        r->run();
        return r;
    }
    // Linear search over the level texts. A text that is not a level text comes back unchanged, so
    // an alias passes through as itself.
    static QString aliasOf(const QString &text)
    {
        for (int i = 0; i < query::kLevelCount; ++i)
            if (text == QStringView(query::kLevelTexts[std::size_t(i)]))
                return QString::fromUtf16(query::kLevelAliases[std::size_t(i)]);
        return text;
    }
    fixture::Database db;
    std::unique_ptr<db::Connection> connection;
};

// All level texts, in the order of kLevelTexts.
QStringList allLevels()
{
    QStringList texts;
    for (const char16_t *t : query::kLevelTexts)
        texts << QString::fromUtf16(t);
    return texts;
}

struct OrderCase
{
    const char *name;
    int datePosition; // where "Data Documentului" stands in lstSel
};

class TenLevels : public Binding, public ::testing::WithParamInterface<OrderCase>
{};

TEST_P(TenLevels, EachLevelGroupsOnItsLstSelItemAndOwnsItsSubreport)
{
    // The ten criteria in reverse, the date level moved to the position under test.
    QStringList lstSel = allLevels();
    // Reversing the list, then moving the date level to the tested index, keeps ten distinct
    // levels. removeAll leaves nine, and insert puts the date back as the tenth.
    std::reverse(lstSel.begin(), lstSel.end());
    lstSel.removeAll(u"Data Documentului"_s);
    lstSel.insert(GetParam().datePosition, u"Data Documentului"_s);
    auto r = detailed(lstSel);
    ASSERT_EQ(r->groupLevelCount(), 10);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const QString text = lstSel[n - 1];
        const bool date = n - 1 == GetParam().datePosition;
        EXPECT_EQ(r->levelExportName(n), text);
        EXPECT_EQ(r->isDateLevel(n - 1), date);
        // Subreport n is renamed Evolutie(n-1) at every level, but it is suppressed only on the
        // date level.
        report::SubreportObject &sub = r->subreport(u"Subreport%1"_s.arg(n));
        EXPECT_EQ(sub.name(), u"Evolutie%1"_s.arg(n - 1));
        EXPECT_EQ(sub.suppressed(), date);
        if (date) {
            // The date level groups on the generated field CampGrupn. Its first group, the two
            // lines of 30 May, is labelled "Mai 2003".
            EXPECT_EQ(r->area(n + 2).groupCondition(), 4);
            EXPECT_EQ(r->groupField(n).name(), u"CampGrup%1"_s.arg(n));
            EXPECT_EQ(r->groupLabel(n - 1, r->groups(n - 1)[0]), u"Mai 2003"_s);
        } else {
            // Any other level groups directly on its alias, and its subreport's CampGrupEvolutie
            // field is bound to the same alias.
            EXPECT_EQ(r->groupField(n).name(), aliasOf(text));
            EXPECT_EQ(sub.openReport().field(u"CampGrupEvolutie"_s).name(), aliasOf(text));
        }
    }
    // Agent 7 has lines 1 and 3: its groups hold two lines together wherever the level stands.
    const int agent = int(lstSel.indexOf(u"Cod Agent"_s));
    int agentLines = 0;
    // Agent 7's lines fall on 30 May and 2 June. When the date level sits outside the agent level,
    // they split into two groups with the same label, so their sizes are summed to get 2.
    for (const auto &g : r->groups(agent))
        if (r->groupLabel(agent, g) == u"7; Ion"_s)
            agentLines += int(g.end - g.begin);
    EXPECT_EQ(agentLines, 2);
    // Only ten subreports exist for levels, so the eleventh keeps its own name.
    EXPECT_EQ(r->subreport(u"Subreport11"_s).name(), u"Subreport11"_s);
    EXPECT_TRUE(r->sections().contains(u"GraficeGrupe"_s));
}

// The date level is tested first, in the middle and last. Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(DatePosition, TenLevels,
                         ::testing::Values(OrderCase{"First", 0}, OrderCase{"Middle", 4},
                                           OrderCase{"Last", 9}),
                         [](const auto &param) { return std::string(param.param.name); });

// With no level, the 7 sections all keep together and no subreport is renamed. With one level, the
// first section no longer keeps together. Two levels add one more section, making 8.
TEST_F(Binding, NoLevelOrOneLevelDeletesTheGroupChartsAndNoLevelKeepsSectionsWhole)
{
    auto none = detailed({});
    EXPECT_EQ(none->groupLevelCount(), 0);
    EXPECT_EQ(none->sections().count(), 7);
    EXPECT_FALSE(none->sections().contains(u"GraficeGrupe"_s));
    for (int i = 1; i <= none->sections().count(); ++i)
        EXPECT_TRUE(none->sections().item(i).keepTogether) << i;
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(none->subreport(u"Subreport%1"_s.arg(n)).name(), u"Subreport%1"_s.arg(n));

    auto one = detailed({u"Cod Client"_s});
    EXPECT_EQ(one->groupLevelCount(), 1);
    EXPECT_EQ(one->sections().count(), 7);
    EXPECT_FALSE(one->sections().contains(u"GraficeGrupe"_s));
    EXPECT_FALSE(one->sections().item(1).keepTogether);
    EXPECT_EQ(one->subreport(u"Subreport1"_s).name(), u"Evolutie0"_s);
    EXPECT_EQ(one->subreport(u"Subreport2"_s).name(), u"Subreport2"_s);
    ASSERT_EQ(one->groups(0).size(), 2u);
    EXPECT_EQ(one->groupLabel(0, one->groups(0)[0]), u"C1; Alfa"_s);

    auto two = detailed({u"Cod Client"_s, u"Depozit"_s});
    EXPECT_EQ(two->sections().count(), 8);
    // Warehouse 3 before 12, by code.
    EXPECT_EQ(two->groupLabel(1, two->groups(1)[0]), u"3; Central"_s);
}

struct TitleCase
{
    QStringList lstSel;
    const char *title;
};

// The label column of the summary takes the title of the last level in the list. With no level it
// is titled "Grupa".
TEST_F(Binding, SummaryLabelColumnIsTitledAfterTheInnermostLevel)
{
    db.exec(u"CREATE TABLE S (Cantitatea REAL, Valoarea REAL, DataF TEXT, CodClientG TEXT)"_s);
    db.exec(
        u"INSERT INTO S VALUES (2,10,'2003-05-30','C1  Alfa'),(3,15,'2003-05-30','C2  Beta')"_s);
    const TitleCase cases[] = {
        {{u"Cod Client"_s, u"Data Documentului"_s}, "Data Documentului"},
        {{u"Data Documentului"_s, u"Cod Client"_s}, "Cod Client"},
        {{}, "Grupa"},
    };
    for (const TitleCase &c : cases) {
        SCOPED_TRACE(c.title);
        auto r = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
        QStringList aliases;
        for (const QString &text : c.lstSel)
            aliases << aliasOf(text);
        modulebinding::bindSummary(*r, *connection, aliases, 4, u"SELECT * FROM S"_s);
        r->run();
        QStringList texts;
        // All text items of the first page are gathered, so both the title and the absence of
        // "Grupa" can be checked.
        for (const auto &item : r->layout().pageItems(0))
            texts << item.text;
        EXPECT_TRUE(texts.contains(QString::fromLatin1(c.title))) << texts.join(u'|').toStdString();
        // "Grupa" must appear only in the case with no level.
        EXPECT_EQ(texts.contains(u"Grupa"_s), std::string(c.title) == "Grupa");
    }
}

} // namespace
