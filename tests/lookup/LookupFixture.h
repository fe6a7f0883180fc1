/*
 * Builds a throwaway SQLite database on disk for the lookup tests. build hands execAll a fixed
 * list of CREATE TABLE and INSERT statements, and execAll runs them in order on a temporary named
 * Qt SQL connection. Each table is created before it is filled. Products point at subgroups, types
 * and producers only by code text, so the joins in the lookup statements decide which rows appear.
 */
#pragma once

// A small lookup database whose rows every test knows by heart.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace lookupfixture {

// Opens file through the QSQLITE driver and executes each statement in list order. The first
// failing statement throws a std::runtime_error carrying that statement and the driver's error
// text, so the broken line shows in the test output.
inline void execAll(const QString &file, const QStringList &statements)
{
    // A dedicated connection name keeps this builder off Qt's default connection. Removing it at
    // the end lets execAll be called again, as the search test does for its own file.
    const QString name = QStringLiteral("lookup-fixture-builder");
    {
        // The database and query live in this inner block so both are destroyed before
        // removeDatabase runs. Qt warns and keeps the connection in use if removeDatabase is
        // called while such objects still exist.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        if (!database.open())
            throw std::runtime_error("cannot create the fixture database");
        // One query object is reused for every statement; nothing is bound, so each string is sent
        // exactly as written.
        QSqlQuery query(database);
        for (const QString &sql : statements)
            if (!query.exec(sql))
                throw std::runtime_error(
                    (sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Groups AB1, AB2, XAB and O'K carry products; EMPTY carries none. Types T0..T8 and TX4 have Fel
// equal to their digit (TX4 is Fel 4). Producers PR1 "Abel SRL", PR2 "Abc Trade", PR3 "Zeta",
// PR4 "Xab". Client M4 and agent 3 are inactive. Product P11 has a 37-character name.
inline void build(const QString &file)
{
    // Quotes inside values are doubled ('O''K'), so a group and a subgroup code hold a real
    // apostrophe for the quoting tests. Group EMPTY has no subgroup, so inner joins drop it. T2
    // has only product P03, which lets the tests check what the Fel filter leaves out.
    execAll(
        file,
        {
            QStringLiteral("CREATE TABLE GrupeProdus ([Grupa Produs] TEXT, Descriere TEXT)"),
            QStringLiteral("INSERT INTO GrupeProdus VALUES ('AB1','Abrazive'),('AB2','Abalone'),"
                           "('XAB','Diverse'),('EMPTY','Fara produse'),('O''K','Cu apostrof')"),
            QStringLiteral(
                "CREATE TABLE Subgrupeprodus ([Subgrupa Produs] TEXT, [Grupa Produs] TEXT, "
                "Descriere TEXT)"),
            QStringLiteral(
                "INSERT INTO Subgrupeprodus VALUES ('S1','AB1','Sub 1'),('S2','AB1','Sub 2'),"
                "('AB','AB2','Sub ab'),('ABX','AB2','Sub abx'),('S3','XAB','Sub 3'),"
                "('SQ','O''K','Sub q')"),
            QStringLiteral("CREATE TABLE TipuriProduse ([Tip Produs] TEXT, Fel INTEGER)"),
            QStringLiteral("INSERT INTO TipuriProduse VALUES ('T0',0),('T1',1),('T2',2),('T3',3),"
                           "('TX4',4),('T5',5),('T6',6),('T7',7),('T8',8)"),
            QStringLiteral("CREATE TABLE CoduriProdus ([Cod Produs] TEXT, [Denumire Produs] TEXT, "
                           "[Subgrupa Produs] TEXT, [Tip Produs] TEXT, p TEXT)"),
            QStringLiteral(
                "INSERT INTO CoduriProdus VALUES ('P01','Surub M6','S1','T0','PR1'),"
                "('P02','Piulita','S1','T1','PR2'),('P03','Ab lung','S2','T2','PR1'),"
                "('P04','ab','AB','T3','PR1'),('P05','Servicii transport','ABX','T5','PR2'),"
                "('P06','Masina','S3','T7','PR3'),('P07','Lohn piesa','S3','T8','PR3'),"
                "('P08','Consignatie x','AB','TX4','PR2'),('P09','Cheltuiala','S3','T6','PR1'),"
                "('P10','Cu apostrof','SQ','T0','PR1'),"
                "('P11','Surub autoforant cap hexagonal zincat','S1','T0','PR1')"),
            QStringLiteral("CREATE TABLE CPP (p TEXT, Denumire TEXT)"),
            QStringLiteral("INSERT INTO CPP VALUES ('PR1','Abel SRL'),('PR2','Abc Trade'),"
                           "('PR3','Zeta'),('PR4','Xab')"),
            QStringLiteral("CREATE TABLE [Tip Client] ([Tip Client] TEXT, Descriere TEXT)"),
            QStringLiteral("INSERT INTO [Tip Client] VALUES ('EN','En gros'),('ED','En detail'),"
                           "('X','Export')"),
            QStringLiteral(
                "CREATE TABLE [Categorie Client] ([Categorie Client] TEXT, Descriere TEXT)"),
            QStringLiteral("INSERT INTO [Categorie Client] VALUES ('C1','Cat 1'),('C2','Cat 2'),"
                           "('D1','Dist')"),
            QStringLiteral("CREATE TABLE Magazine (Magazin TEXT, [Denumire Magazin] TEXT, "
                           "[Tip Client] TEXT, [Categorie Client] TEXT, Inactiv INTEGER)"),
            QStringLiteral("INSERT INTO Magazine VALUES ('M1','Ion SRL','EN','C1',0),"
                           "('M2','Ionescu','EN','C2',0),('M3','Ion','ED','C1',0),"
                           "('M4','Ion vechi','EN','C1',1),('M5','Maria Ion','EN','C1',0)"),
            QStringLiteral(
                "CREATE TABLE Agenti (Agent INTEGER, [Denumire Agent] TEXT, Inactiv INTEGER)"),
            QStringLiteral(
                "INSERT INTO Agenti VALUES (1,'Pop',0),(2,'Popescu',0),(3,'Pop vechi',1),"
                "(4,'Apopei',0)"),
        });
}

} // namespace lookupfixture
