#pragma once

// Sales lines in a real SQLite file, fitted into the engine's two reports the way the module
// fits them, with figures a reader can check by hand.

#include "ScriptedOutputDialogs.h"
#include "SqliteFixture.h"
#include "db/Connection.h"
#include "report/Report.h"

#include <QPrinter>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace viewerfixture {

using namespace Qt::StringLiterals;

// Five document lines (value = quantity x price / rate):
//   document client     group    qty price rate value
//   D1       C1; Alfa   Grupa A   10  2.5   1    25
//   D1       C1; Alfa   Grupa B    4  10    1    40
//   D2       C2; Beta   Grupa A    6  3     1    18
//   D3       C1; Alfa   Grupa A   -2  2.5   1    -5
//   D4       C2; Beta   Grupa B    8  1.25  2     5
// Total value 83; C1; Alfa 60, C2; Beta 23.
inline const char *kCreate =
    "CREATE TABLE R (Document TEXT, DataF TEXT, DataPlatii TEXT, Cantitatea REAL, Pret REAL, "
    "Discount REAL, TVA REAL, ValoareCurs REAL, CodClient TEXT, BucBax REAL, CodProdus TEXT, "
    "CodClientG TEXT, GrupaProdusG TEXT);"
    "INSERT INTO R VALUES"
    "('D1','2003-05-30','2003-06-15',10,2.5,0,19,1,'C1',5,'P1','C1; Alfa','Grupa A'),"
    "('D1','2003-05-30','2003-06-15',4,10,0,19,1,'C1',2,'P2','C1; Alfa','Grupa B'),"
    "('D2','2003-06-02','2003-06-20',6,3,10,19,1,'C2',3,'P1','C2; Beta','Grupa A'),"
    "('D3','2003-06-16','2003-07-01',-2,2.5,0,19,1,'C1',5,'P1','C1; Alfa','Grupa A'),"
    "('D4','2004-01-02','2004-01-30',8,1.25,0,9,2,'C2',4,'P3','C2; Beta','Grupa B');";

class Sales
{
public:
    Sales() { file.exec(kCreate); }

    // Adds count lines of one client, each its own document named prefix + number.
    void addLines(int count, const std::string &prefix, const std::string &client)
    {
        file.exec("INSERT INTO R WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                  "WHERE x < " +
                  std::to_string(count) + ") SELECT '" + prefix +
                  "' || x, '2003-05-30', '2003-06-15', 1, 2, 0, 19, 1, 'CX', 1, 'P1', '" + client +
                  "', 'Grupa A' FROM n;");
    }

    db::Connection &connection()
    {
        if (!m_connection) {
            m_connection = std::make_unique<db::Connection>();
            m_connection->setConnectionString(file.connectionString());
            m_connection->open();
        }
        return *m_connection;
    }

    SqliteFixture file;

private:
    std::unique_ptr<db::Connection> m_connection;
};

inline QString design(const QString &column)
{
    return u"Camp"_s + (column == u"Cantitatea" ? u"Cantitate"_s : column);
}

// The full report with the group levels named by their aliases, as the module binds it.
inline std::unique_ptr<report::Report> detailed(db::Connection &connection,
                                                const QStringList &aliases,
                                                const QString &command = u"SELECT * FROM R"_s)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    r->formulaField(u"FormulaValuta"_s).setText(u"'Lei'"_s);
    r->formulaField(u"FormulaInterval"_s).setText(u"'01/05/2003 - 31/01/2004'"_s);
    r->textObject(u"TextValuta"_s).setText(u"- Lei -"_s);
    for (const QString &n :
         {u"CodProdus"_s, u"CodClient"_s, u"Document"_s, u"DataF"_s, u"DataPlatii"_s,
          u"Cantitatea"_s, u"Pret"_s, u"Discount"_s, u"TVA"_s, u"ValoareCurs"_s, u"BucBax"_s})
        r->field(design(n)).setName(n);
    const QStringList subFields{u"DataF"_s,    u"Cantitatea"_s,  u"Pret"_s,
                                u"Discount"_s, u"ValoareCurs"_s, u"BucBax"_s};
    for (int i = 0; i < aliases.size(); ++i) {
        report::Report &sub = r->subreport(u"Subreport%1"_s.arg(i + 1)).openReport();
        for (const QString &n : subFields)
            sub.field(design(n)).setName(n);
        r->groupField(i + 1).setName(aliases[i]);
        sub.field(u"CampGrupEvolutie"_s).setName(aliases[i]);
    }
    for (const QString &n : subFields)
        r->subreport(u"Subreport11"_s).openReport().field(design(n)).setName(n);
    const int k = int(aliases.size());
    for (int i = k; i < 10; ++i)
        r->removeGroupLevel(k + 1);
    r->attachCommand(&connection, command);
    r->bindByName(0);
    return r;
}

// The simple report grouped by client, over the same lines summed by client and product group.
inline std::unique_ptr<report::Report> summary(db::Connection &connection)
{
    auto r = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    r->field(u"CampData"_s).setName(u"DataF"_s);
    r->formulaField(u"FormulaInterval"_s).setText(u"'01/05/2003 - 31/01/2004'"_s);
    r->field(u"CampCantitate"_s).setName(u"Cantitatea"_s);
    r->field(u"CampValoare"_s).setName(u"Valoarea"_s);
    r->formulaField(u"FormulaValuta"_s).setText(u"'Lei'"_s);
    for (int i = 2; i < 10; ++i)
        r->removeGroupLevel(3);
    r->attachCommand(&connection,
                     u"SELECT SUM(Cantitatea) AS Cantitatea, SUM(Cantitatea * Pret / ValoareCurs) "
                     "AS Valoarea, MIN(DataF) AS DataF, CodClientG, GrupaProdusG FROM R GROUP BY "
                     "CodClientG, GrupaProdusG"_s);
    r->groupField(1).setName(u"CodClientG"_s);
    r->groupField(2).setName(u"GrupaProdusG"_s);
    r->bindByName(0);
    return r;
}

// The print and export dialogs, answered from the test.
using ScriptedDialogs = ::ScriptedOutputDialogs;

// A printer dialog answered with "print to this PDF file".
inline std::function<void(QPrinter &)> toPdf(const QString &path)
{
    return [path](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(path);
    };
}

} // namespace viewerfixture
