#pragma once

// Sales lines in a real SQLite file, fitted into the engine's two reports the way the module
// fits them, with figures a reader can check by hand.

#include "ModuleBinding.h"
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

// The full report with the group levels named by their query aliases, fitted by the module's own
// binding and fed by the fixture's lines.
inline std::unique_ptr<report::Report> detailed(db::Connection &connection,
                                                const QStringList &aliases,
                                                const QString &command = u"SELECT * FROM R"_s)
{
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    modulebinding::bindDetailed(*r, connection, aliases, 4, command);
    return r;
}

// The simple report grouped by client, over the same lines summed by client and product group.
inline std::unique_ptr<report::Report> summary(db::Connection &connection)
{
    auto r = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
    modulebinding::bindSummary(
        *r, connection, {u"CodClientG"_s, u"GrupaProdusG"_s}, 4,
        u"SELECT SUM(Cantitatea) AS Cantitatea, SUM(Cantitatea * Pret / ValoareCurs) "
        "AS Valoarea, MIN(DataF) AS DataF, CodClientG, GrupaProdusG FROM R GROUP BY "
        "CodClientG, GrupaProdusG"_s);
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
