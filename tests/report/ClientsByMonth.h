#pragma once

// A plain summary of clients by month, May to July 2003, bound to a real SQLite file and not yet
// run, so a test can set what it needs before the rows are read:
//   client    May 2003        June 2003     July 2003
//   C1 Alfa   25 (q 10)       -5 (q -2)     -
//   C2 Beta   -               18 (q 6)      -

#include "Fixture.h"
#include "report/Report.h"

#include <QDate>

#include <memory>

struct ClientsByMonth
{
    ClientsByMonth()
    {
        using namespace Qt::StringLiterals;
        db.exec(u"CREATE TABLE S (Cantitatea REAL, Valoarea REAL, DataF TEXT, CodClientG TEXT)"_s);
        db.exec(u"INSERT INTO S VALUES (10,25,'2003-05-30','C1  Alfa'),"
                "(-2,-5,'2003-06-16','C1  Alfa'),(6,18,'2003-06-02','C2  Beta')"_s);
        connection = db.connect();
        summary = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
        modulebinding::bindSummary(*summary, *connection, {u"CodClientG"_s, u"DataG"_s}, 4,
                                   u"SELECT * FROM S"_s, QDate(2003, 5, 1), QDate(2003, 7, 31));
    }

    fixture::Database db;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<report::Report> summary;
};
