#pragma once

// Small sales fixtures written to real SQLite files, with figures a reader can check by hand.

#include "ModuleBinding.h"
#include "db/Connection.h"
#include "report/Report.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Readable test failures for texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace fixture {

using namespace Qt::StringLiterals;

// Five document lines. Value = quantity x net price / rate; boxes = quantity / pieces per box.
//   line  document date        client     group    qty  price rate box  value boxes
//   1     D1       2003-05-30  C1; Alfa   Grupa A   10   2.5   1    5    25    2
//   2     D1       2003-05-30  C1; Alfa   Grupa B    4  10     1    2    40    2
//   3     D2       2003-06-02  C2; Beta   Grupa A    6   3     1    3    18    2
//   4     D3       2003-06-16  C1; Alfa   Grupa A   -2   2.5   1    5    -5   -0.4
//   5     D4       2004-01-02  C2; Beta   Grupa B    8   1.25  2    4     5    2
// Totals: quantity 26, boxes 7.6, value 83.
inline const char *kDetailRows =
    "INSERT INTO R VALUES"
    "('D1','2003-05-30','2003-06-15',10,2.5,0,19,1,'C1',5,'P1','C1; Alfa','Grupa A'),"
    "('D1','2003-05-30','2003-06-15',4,10,0,19,1,'C1',2,'P2','C1; Alfa','Grupa B'),"
    "('D2','2003-06-02','2003-06-20',6,3,10,19,1,'C2',3,'P1','C2; Beta','Grupa A'),"
    "('D3','2003-06-16','2003-07-01',-2,2.5,0,19,1,'C1',5,'P1','C1; Alfa','Grupa A'),"
    "('D4','2004-01-02','2004-01-30',8,1.25,0,9,2,'C2',4,'P3','C2; Beta','Grupa B')";

class Database
{
public:
    Database()
    {
        m_path = m_dir.filePath(u"fixture.db"_s);
        m_name = u"fixture-%1"_s.arg(quintptr(this));
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(m_path);
        EXPECT_TRUE(db.open());
    }
    ~Database()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    void exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in "
                                 << sql.toStdString();
    }
    void detail()
    {
        exec(u"CREATE TABLE R (Document TEXT, DataF TEXT, DataPlatii TEXT, Cantitatea REAL, Pret "
             u"REAL, "
             "Discount REAL, TVA REAL, ValoareCurs REAL, CodClient TEXT, BucBax REAL, CodProdus "
             "TEXT, "
             "CodClientG TEXT, GrupaProdusG TEXT)"_s);
        exec(QString::fromLatin1(kDetailRows));
    }
    // Summary rows as the union of the two halves gives them: C1 appears once in each half.
    void summary()
    {
        exec(u"CREATE TABLE S (Cantitatea REAL, Valoarea REAL, DataF TEXT, CodClientG TEXT)"_s);
        exec(u"INSERT INTO S VALUES (2,25,'2003-05-30','C1  Alfa'),(3,18,'2003-06-02','C2  Beta'),"
             "(1,5,'2003-05-30','C1  Alfa')"_s);
    }
    std::unique_ptr<db::Connection> connect()
    {
        auto c = std::make_unique<db::Connection>();
        c->setConnectionString(u"Driver=SQLite3;Database="_s + m_path);
        c->open();
        return c;
    }
    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_name;
};

// Design name of the field that shows a column.
inline QString design(const QString &column)
{
    return u"Camp"_s + (column == u"Cantitatea" ? u"Cantitate"_s : column);
}

// Fits the detailed report through the module's own binding, the levels given by their query
// aliases (the date level "DataG" with the period code), fed by the fixture's rows.
inline void bindDetailed(report::Report &r, db::Connection &connection, const QStringList &aliases,
                         long periodCode = 4, const QString &command = u"SELECT * FROM R"_s)
{
    modulebinding::bindDetailed(r, connection, aliases, periodCode, command);
}

inline void bindSummary(report::Report &r, db::Connection &connection, const QStringList &aliases,
                        long periodCode = 4, const QString &command = u"SELECT * FROM S"_s)
{
    modulebinding::bindSummary(r, connection, aliases, periodCode, command);
}

} // namespace fixture
