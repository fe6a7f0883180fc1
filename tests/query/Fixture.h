#pragma once

#include "db/Connection.h"
#include "query/Request.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// The host's tables with only the columns the report statements and the rate check name; amounts
// and rates are REAL so that divisions are not integer divisions.
inline const char *const kHostSchema = R"sql(
CREATE TABLE TipuriProduse ([Tip Produs] TEXT, Fel INTEGER);
CREATE TABLE Agenti (Agent INTEGER, [Denumire Agent] TEXT);
CREATE TABLE GrupeProdus ([Grupa Produs] TEXT);
CREATE TABLE Subgrupeprodus ([Subgrupa Produs] TEXT, [Grupa Produs] TEXT);
CREATE TABLE [Curs Valutar] (Data TEXT, Validat INTEGER, EUR REAL, USD REAL);
CREATE TABLE Depozite (Depozit INTEGER, [Denumire Depozit] TEXT);
CREATE TABLE Magazine (Magazin TEXT, [Denumire Magazin] TEXT, [Tip Client] TEXT,
                       [Categorie Client] TEXT);
CREATE TABLE CoduriProdus ([Cod Produs] TEXT, [Denumire Produs] TEXT, [Bucati La Bax] REAL,
                           [Subgrupa Produs] TEXT, [Tip Produs] TEXT, P TEXT);
CREATE TABLE Cap_Iesiri (Document INTEGER, [Data Documentului] TEXT, [Data Platii] TEXT,
                         EC INTEGER, Client TEXT, Agent INTEGER, Depozit INTEGER);
CREATE TABLE Linii_IESIRI (Document INTEGER, [Cod Produs] TEXT, Cantitatea REAL, Pret REAL,
                           Discount REAL, TVA REAL);
CREATE TABLE CapDocIntE (Document INTEGER, [Data Documentului] TEXT, [Data Platii] TEXT,
                         EC INTEGER, Furnizor TEXT, Agent INTEGER, Depozit INTEGER,
                         [Tip Valuta] TEXT, [Curs Valutar] REAL);
CREATE TABLE [Linii DocIntE] (Document INTEGER, [Cod Produs] TEXT, Cantitatea REAL, Pret REAL,
                              Discount REAL, TVA REAL);
)sql";

// A fresh SQLite file in a temporary folder, filled by the test with plain SQL.
class HostDatabase
{
public:
    explicit HostDatabase(const std::string &script)
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder");
        m_file = m_dir.filePath(QStringLiteral("host.db"));
        sqlite3 *handle = nullptr;
        if (sqlite3_open(m_file.toUtf8().constData(), &handle) != SQLITE_OK)
            throw std::runtime_error("cannot create the fixture database");
        char *error = nullptr;
        const std::string all = std::string(kHostSchema) + script;
        const int rc = sqlite3_exec(handle, all.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(handle);
        if (rc != SQLITE_OK)
            throw std::runtime_error("fixture script failed: " + message);
    }

    const QString &file() const { return m_file; }
    QString connectionString() const { return QStringLiteral("Driver=SQLite3;Database=") + m_file; }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

// A suite whose tests share one host database, built from Script and opened once; each Script
// makes a suite type of its own, so two suites of one program never share their database.
template <const char *const &Script> class HostSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_db = new HostDatabase(Script);
        s_connection = new db::Connection;
        s_connection->setConnectionString(s_db->connectionString());
        s_connection->open();
    }
    static void TearDownTestSuite()
    {
        delete s_connection;
        s_connection = nullptr;
        delete s_db;
        s_db = nullptr;
    }

    static inline HostDatabase *s_db = nullptr;
    static inline db::Connection *s_connection = nullptr;
};

// A request over the fixtures' three currencies: its window, document choice, currency and
// levels; everything else as the window starts.
inline query::Request hostRequest(const QString &kind, QDate from, QDate to,
                                  const QString &selection, const QString &currency,
                                  const QStringList &levels = {})
{
    query::Request r;
    r.reportKind = kind;
    r.fromDate = from;
    r.toDate = to;
    r.currency = currency;
    r.currencies = {QStringLiteral("Lei"), QStringLiteral("EUR"), QStringLiteral("USD")};
    r.documentSelection = selection;
    r.levels = levels;
    return r;
}
