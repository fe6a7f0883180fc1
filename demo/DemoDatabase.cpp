/*
 * Builds a demo SQLite file of master data and sales documents, drawing everything from a seeded
 * splitmix64 stream so that one seed always gives the same file. generate() checks the options,
 * writes into a temporary file beside the target inside one transaction, then renames the file
 * into place. Generator::run() creates the tables and builds the day calendar, then writes rates,
 * products, clients and agents, the accounting year's documents and the year before, and finally
 * the indexes. Every step draws from the shared stream in turn, so adding or moving a draw changes
 * everything written after it for the same seed.
 */
#include "demo/DemoDatabase.h"

#include "demo/Catalog.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace demo {
namespace {

namespace cat = catalog;

// splitmix64: small, fast, and the same sequence on every platform (the standard distributions
// are not), so a seed always gives the same database.
class Random
{
public:
    // The seed is spread by a multiply and an add before the first step, so the sequence depends
    // on the seed alone and never on the platform or the clock.
    explicit Random(quint64 seed) : m_state(seed * 0x2545F4914F6CDD1Dull + 0x9E3779B97F4A7C15ull) {}

    quint64 next()
    {
        // Each call adds the same odd constant to the state, so the state runs through all 2^64
        // values before repeating. A copy is then mixed by two xor-shift-multiply rounds and a
        // final xor-shift.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // In [0, n).
    int below(int n) { return int(((next() >> 32) * quint64(n)) >> 32); }
    // In [low, high].
    int between(int low, int high) { return low + below(high - low + 1); }
    // chance(p) is never true for p <= 0 and always true for p >= 1. Above it, uniform keeps the
    // top 53 bits of a draw and scales them into [0, 1). below maps the top 32 bits onto [0, n) by
    // a multiply and a shift: for n = 6, a top half of exactly 2^31 gives (2^31 × 6) >> 32 = 3. n
    // should be at least 1.
    bool chance(double p) { return uniform() < p; }
    // Mean 0, deviation 1 (Irwin-Hall: no transcendental functions, so no libm differences).
    double normal()
    {
        // Twelve uniforms sum to a mean of 6 and a variance of 12 × 1/12 = 1, so subtracting 6
        // leaves mean 0 and deviation 1. The result always lies strictly between -6 and 6.
        double sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += uniform();
        return sum - 6.0;
    }
    // 1 + a geometric count with the given mean above 1, capped.
    int count(double mean, int cap)
    {
        // Each further step happens with probability 1 − 1/mean, so without the cap the expected
        // result is the mean itself. count(2.5, 40) stops at 1 with probability 0.4, at 2 with
        // 0.24, and never goes past 40. A mean of 1 always gives 1.
        const double p = 1.0 / mean;
        int n = 1;
        while (n < cap && !chance(p))
            ++n;
        return n;
    }

private:
    quint64 m_state;
};

// Picks an index with probability proportional to its weight.
class WeightedPick
{
public:
    // Keeps running totals: weights 1, 3 and 0 give 1, 4 and 4. A zero weight is never picked.
    // Weights must not be negative, because upper_bound needs the totals sorted.
    void add(double weight)
    {
        m_total += weight;
        m_cumulative.push_back(m_total);
    }
    int pick(Random &random) const
    {
        // x lies in [0, total); upper_bound finds the first running total above x, so with totals
        // 1, 4, 4, x = 2.5 picks index 1. The min keeps the index in range should rounding bring x
        // up to the total. On an empty pick the result would be -1, so add must come first.
        const double x = random.uniform() * m_total;
        const auto it = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), x);
        return std::min(int(it - m_cumulative.begin()), int(m_cumulative.size()) - 1);
    }
    bool empty() const { return m_cumulative.empty(); }

private:
    std::vector<double> m_cumulative;
    double m_total = 0;
};

// Empty parts are kept: "/0.50/1" splits into "", "0.50" and "1", and an empty text gives one
// empty part. The parts are views into text, so text must outlive them; the catalog's static
// strings do.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// strtod needs a terminated string, so the view is copied first. Text that does not parse gives 0,
// and anything after the number is ignored.
double toDouble(std::string_view text)
{
    return std::strtod(std::string(text).c_str(), nullptr);
}

// Rounds to cents by scaling by 100, rounding half away from zero and scaling back. round4 does
// the same at four decimals, for exchange rates.
double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

double round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// The number is zero-padded to at least width digits and never cut: numbered("CL", 7, 5) gives
// "CL00007", and numbered("P", 1234, 3) gives "P1234".
std::string numbered(const char *prefix, int number, int width)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%0*d", prefix, width, number);
    return buffer;
}

// ---- SQLite, through its C API so a million lines go in within seconds ----

class Database
{
public:
    // Opens the file for reading and writing, creating it if needed. SQLite usually hands back a
    // handle even when opening fails, so fail() can quote its message and the destructor still
    // closes it.
    explicit Database(const std::string &path) : m_path(path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK)
            fail("cannot create the file");
    }
    ~Database()
    {
        if (m_handle)
            sqlite3_close_v2(m_handle);
    }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    sqlite3 *handle() const { return m_handle; }

    void exec(const char *sql)
    {
        if (sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(std::string("instructiune esuata (") + std::string(sql).substr(0, 60) + ")");
    }

    // sqlite3_close refuses while prepared statements are still open, so every Insert must be
    // destroyed first. If it fails, the handle stays set and the destructor releases it with
    // sqlite3_close_v2.
    void close()
    {
        if (sqlite3_close(m_handle) != SQLITE_OK)
            fail("fisierul nu poate fi inchis");
        m_handle = nullptr;
    }

    // Always throws std::runtime_error, carrying the path, what failed and SQLite's latest message
    // for this connection.
    [[noreturn]] void fail(const std::string &what) const
    {
        throw std::runtime_error("baza de date demonstrativa " + m_path + ": " + what + ": " +
                                 (m_handle ? sqlite3_errmsg(m_handle) : "memorie insuficienta"));
    }

private:
    std::string m_path;
    sqlite3 *m_handle = nullptr;
};

// A prepared INSERT: bind the values in column order with <<, then run().
class Insert
{
public:
    // The statement is prepared once and marked persistent, since it is stepped once for each row
    // written. A preparation error throws through the database's fail().
    Insert(Database &db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement,
                               nullptr) != SQLITE_OK)
            db.fail(std::string("instructiunea nu poate fi pregatita (") + sql + ")");
    }
    ~Insert() { sqlite3_finalize(m_statement); }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    // Each << binds the next parameter, counting from 1 in the order the values are streamed.
    // run() resets the count, so each row must stream exactly one value per placeholder, in column
    // order.
    Insert &operator<<(int value)
    {
        check(sqlite3_bind_int(m_statement, ++m_index, value));
        return *this;
    }
    Insert &operator<<(qint64 value)
    {
        check(sqlite3_bind_int64(m_statement, ++m_index, value));
        return *this;
    }
    Insert &operator<<(double value)
    {
        check(sqlite3_bind_double(m_statement, ++m_index, value));
        return *this;
    }
    // Texts are bound static: every text handed here outlives the statement's next run().
    Insert &operator<<(const std::string &value)
    {
        check(sqlite3_bind_text(m_statement, ++m_index, value.data(), int(value.size()),
                                SQLITE_STATIC));
        return *this;
    }
    // A step that does not end in SQLITE_DONE throws; a broken NOT NULL or CHECK constraint, or a
    // duplicate primary key, ends that way. The reset keeps the prepared statement for the next
    // row, and old bindings stay until they are overwritten.
    void run()
    {
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            m_db.fail("cannot insert a row");
        sqlite3_reset(m_statement);
        m_index = 0;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            m_db.fail("cannot bind a value");
    }

    Database &m_db;
    sqlite3_stmt *m_statement = nullptr;
    int m_index = 0;
};

// Column types follow what the statements need on SQLite: dates as 'yyyy-mm-dd' text, every
// operand of a division or product REAL, agents, warehouses and documents INTEGER, codes TEXT.
const char kSchema[] = R"sql(
CREATE TABLE An (An INTEGER NOT NULL);
CREATE TABLE [Curs Valutar] (ID INTEGER PRIMARY KEY, Data TEXT NOT NULL, EUR REAL, USD REAL,
    GBP REAL, Validat INTEGER NOT NULL);
CREATE TABLE GrupeProdus ([Grupa Produs] TEXT PRIMARY KEY, Descriere TEXT NOT NULL);
CREATE TABLE Subgrupeprodus ([Subgrupa Produs] TEXT PRIMARY KEY, [Grupa Produs] TEXT NOT NULL,
    Descriere TEXT NOT NULL);
CREATE TABLE TipuriProduse ([Tip Produs] TEXT PRIMARY KEY, Fel INTEGER NOT NULL,
    Descriere TEXT NOT NULL);
CREATE TABLE CPP (p TEXT PRIMARY KEY, Denumire TEXT NOT NULL);
CREATE TABLE CoduriProdus ([Cod Produs] TEXT PRIMARY KEY, [Denumire Produs] TEXT NOT NULL,
    [Subgrupa Produs] TEXT NOT NULL, [Tip Produs] TEXT NOT NULL, p TEXT NOT NULL,
    [Bucati La Bax] REAL NOT NULL CHECK ([Bucati La Bax] > 0));
CREATE TABLE [Tip Client] ([Tip Client] TEXT PRIMARY KEY, Descriere TEXT NOT NULL);
CREATE TABLE [Categorie Client] ([Categorie Client] TEXT PRIMARY KEY, Descriere TEXT NOT NULL);
CREATE TABLE Magazine (Magazin TEXT PRIMARY KEY, [Denumire Magazin] TEXT NOT NULL,
    [Tip Client] TEXT NOT NULL, [Categorie Client] TEXT NOT NULL, Inactiv INTEGER NOT NULL);
CREATE TABLE Agenti (Agent INTEGER PRIMARY KEY, [Denumire Agent] TEXT NOT NULL,
    Inactiv INTEGER NOT NULL);
CREATE TABLE Depozite (Depozit INTEGER PRIMARY KEY, [Denumire Depozit] TEXT NOT NULL);
CREATE TABLE Cap_Iesiri (Document INTEGER PRIMARY KEY, EC INTEGER NOT NULL,
    [Data Documentului] TEXT NOT NULL, [Data Platii] TEXT NOT NULL, Client TEXT NOT NULL,
    Agent INTEGER NOT NULL, Depozit INTEGER NOT NULL);
CREATE TABLE Linii_IESIRI (Document INTEGER NOT NULL, [Cod Produs] TEXT NOT NULL,
    Cantitatea REAL NOT NULL, Pret REAL NOT NULL, Discount REAL NOT NULL, TVA REAL NOT NULL);
CREATE TABLE CapDocIntE (Document INTEGER PRIMARY KEY, Ec INTEGER NOT NULL,
    [Data Documentului] TEXT NOT NULL, [Data Platii] TEXT NOT NULL, Furnizor TEXT NOT NULL,
    Agent INTEGER NOT NULL, Depozit INTEGER NOT NULL, [Tip Valuta] TEXT NOT NULL,
    [Curs Valutar] REAL NOT NULL);
CREATE TABLE [Linii DocIntE] (Document INTEGER NOT NULL, [Cod Produs] TEXT NOT NULL,
    Cantitatea REAL NOT NULL, Pret REAL NOT NULL, Discount REAL NOT NULL, TVA REAL NOT NULL);
)sql";

// Built once the rows are in, which is several times faster than keeping them up to date. The
// report statements filter on a list of document codes and a date interval, which the (EC, date)
// indexes answer with one range per code. No ANALYZE: with its statistics SQLite 3.40 starts the
// report joins from the product groups and runs a year's summary about 13 times slower.
const char kIndexes[] = R"sql(
CREATE UNIQUE INDEX IX_CursValutar_Data ON [Curs Valutar] (Data);
CREATE INDEX IX_Subgrupeprodus_Grupa ON Subgrupeprodus ([Grupa Produs]);
CREATE INDEX IX_TipuriProduse_Fel ON TipuriProduse (Fel);
CREATE INDEX IX_CoduriProdus_Subgrupa ON CoduriProdus ([Subgrupa Produs]);
CREATE INDEX IX_CoduriProdus_Tip ON CoduriProdus ([Tip Produs]);
CREATE INDEX IX_CoduriProdus_p ON CoduriProdus (p);
CREATE INDEX IX_Magazine_Tip ON Magazine ([Tip Client]);
CREATE INDEX IX_Magazine_Categorie ON Magazine ([Categorie Client]);
CREATE INDEX IX_Magazine_Denumire ON Magazine ([Denumire Magazin]);
CREATE INDEX IX_Agenti_Denumire ON Agenti ([Denumire Agent]);
CREATE INDEX IX_Cap_Iesiri_Data ON Cap_Iesiri ([Data Documentului]);
CREATE INDEX IX_Cap_Iesiri_EC ON Cap_Iesiri (EC, [Data Documentului]);
CREATE INDEX IX_Cap_Iesiri_Client ON Cap_Iesiri (Client);
CREATE INDEX IX_Cap_Iesiri_Agent ON Cap_Iesiri (Agent);
CREATE INDEX IX_Cap_Iesiri_Depozit ON Cap_Iesiri (Depozit);
CREATE INDEX IX_Linii_IESIRI_Document ON Linii_IESIRI (Document);
CREATE INDEX IX_Linii_IESIRI_Produs ON Linii_IESIRI ([Cod Produs]);
CREATE INDEX IX_CapDocIntE_Data ON CapDocIntE ([Data Documentului]);
CREATE INDEX IX_CapDocIntE_Ec ON CapDocIntE (Ec, [Data Documentului]);
CREATE INDEX IX_CapDocIntE_Furnizor ON CapDocIntE (Furnizor);
CREATE INDEX IX_CapDocIntE_Agent ON CapDocIntE (Agent);
CREATE INDEX IX_CapDocIntE_Depozit ON CapDocIntE (Depozit);
CREATE INDEX IX_LiniiDocIntE_Document ON [Linii DocIntE] (Document);
CREATE INDEX IX_LiniiDocIntE_Produs ON [Linii DocIntE] ([Cod Produs]);
)sql";

// ---- The calendar: the accounting year and the January after it ----

enum Currency { Eur, Usd, Gbp, CurrencyCount };
// Ordered as the Currency enum and as the EUR, USD and GBP columns of [Curs Valutar]. Foreign
// partners' currency texts are matched against these names, and internal documents record the name
// in [Tip Valuta].
const char *const kCurrencyNames[CurrencyCount] = {"EUR", "USD", "GBP"};

// One calendar day. Sundays and public holidays are non-working and weigh 0. rate carries over
// from the last weekday publication, or holds the starting rates before the first one.
struct Day
{
    QDate date;
    bool working = false;                     // documents are issued on it
    double weight = 0;                        // its share of the year's document lines
    std::array<double, CurrencyCount> rate{}; // the rate of the day, as documents record it
};

QDate orthodoxEaster(int year)
{
    // Meeus' Julian algorithm, moved to the Gregorian calendar (valid 1900 to 2099).
    const int a = year % 4, b = year % 7, c = year % 19;
    const int d = (19 * c + 15) % 30;
    const int e = (2 * a + 4 * b - d + 34) % 7;
    // Example: for year % 4 = 0, year % 7 = 1 and year % 19 = 10, d = 25 and e = 6, so d + e + 114
    // = 145. That gives Julian month 4, day 22, which falls on the 5th of May thirteen days on.
    // generate()'s year limits keep year − 1 and year + 1 inside the range where that shift holds.
    const int month = (d + e + 114) / 31;
    const int day = (d + e + 114) % 31 + 1;
    return QDate(year, month, day).addDays(13);
}

// Checks the fixed days first, then the days at offsets −2, 0, 1, 49 and 50 from Orthodox Easter
// of the date's own year. The January after the accounting year is therefore checked against the
// next year's Easter.
bool isPublicHoliday(const QDate &date)
{
    const int m = date.month(), d = date.day();
    if ((m == 1 && (d == 1 || d == 2 || d == 6 || d == 7 || d == 24)) || (m == 5 && d == 1) ||
        (m == 6 && d == 1) || (m == 8 && d == 15) || (m == 11 && d == 30) ||
        (m == 12 && (d == 1 || d == 25 || d == 26)))
        return true;
    const QDate easter = orthodoxEaster(date.year());
    for (int offset : {-2, 0, 1, 49, 50})
        if (date == easter.addDays(offset))
            return true;
    return false;
}

// The n-th given weekday (1 Monday .. 7 Sunday) of a month; n = -1 for the last one.
QDate nthWeekday(int year, int month, int weekday, int n)
{
    // For the last one, walks back from the month's last day. Otherwise walks forward from the 1st
    // to the first matching weekday and adds whole weeks: if the 1st is a Thursday, the second
    // Tuesday is the 6th + 7 = the 13th. n is not checked against the month; callers ask for n up
    // to 4, and the fourth match always falls by the 28th.
    if (n < 0) {
        QDate date(year, month, QDate(year, month, 1).daysInMonth());
        while (date.dayOfWeek() != weekday)
            date = date.addDays(-1);
        return date;
    }
    QDate date(year, month, 1);
    while (date.dayOfWeek() != weekday)
        date = date.addDays(1);
    return date.addDays(7 * (n - 1));
}

// Rate days the exchange-rate check finds: rows missing, and single rates of 0 (SCHEMA.md).
struct RateGap
{
    QDate date;
    int currency; // -1: the whole row is missing
};

// Computed afresh from the year wherever it is needed, so buildCalendar and writeYearAndRates
// agree on the same days. All the dates are weekdays inside the calendar, the last one in the
// January after.
std::vector<RateGap> rateGaps(int year)
{
    return {
        {nthWeekday(year, 3, 2, 2), -1},     // second Tuesday of March
        {nthWeekday(year, 6, 5, -1), Usd},   // last Friday of June
        {nthWeekday(year, 8, 3, 4), -1},     // fourth Wednesday of August
        {nthWeekday(year, 10, 1, 1), Gbp},   // first Monday of October
        {nthWeekday(year, 12, 4, 2), Eur},   // second Thursday of December
        {nthWeekday(year + 1, 1, 1, 2), -1}, // second Monday of the January after
    };
}

// ---- Master data ----

struct Product
{
    std::string code;
    std::string name;
    // subgroup, type and producer are indexes into kSubgroups, kProductTypes and kProducers. fel
    // and vat are copied from the type and the subgroup, so the line loop needs no lookups.
    int subgroup = 0;
    int type = 0;
    int producer = 0;
    double perBox = 1;
    double price = 0; // list price in lei, before discount and VAT
    int fel = 0;
    int vat = 0;
};

struct Client
{
    std::string code;
    std::string name;
    int type = 0;
    int category = 0;
    int warehouse = 0;  // index into kWarehouses
    int agent = 0;      // index into the agents
    int spareAgent = 0; // an active agent who takes over when the own agent has left
    int lastDay = -1;   // inactive clients buy until this day index
    int paymentDays = 0;
    // Domestic clients keep -1: their documents are in lei and carry VAT. A currency index makes
    // every line VAT 0.
    int currency = -1; // foreign partners: the currency of their internal documents
};

struct Agent
{
    int code = 0;
    std::string name;
    int warehouse = 0;
    int lastDay = -1; // inactive agents work until this day index
};

// A linear lookup by code. A code in a subgroup's types list that kProductTypes lacks is a catalog
// error and throws std::logic_error; producerIndex does the same for producer keys.
int typeIndex(std::string_view code)
{
    for (std::size_t i = 0; i < cat::kProductTypeCount; ++i)
        if (code == cat::kProductTypes[i].code)
            return int(i);
    throw std::logic_error("demo catalog: unknown product type " + std::string(code));
}

int producerIndex(std::string_view key)
{
    for (std::size_t i = 0; i < cat::kProducerCount; ++i)
        if (key == cat::kProducers[i].key)
            return int(i);
    throw std::logic_error("demo catalog: unknown producer " + std::string(key));
}

// Walks the shares, subtracting each from x. For client types, x = 0.6 passes RETAIL (0.5), leaves
// 0.1 and lands on HORECA (0.26). A share of 0 is never picked, and if the shares sum to less than
// x, index 0 is returned.
int pickShare(Random &random, const cat::Coded *items, std::size_t count)
{
    double x = random.uniform();
    for (std::size_t i = 0; i < count; ++i) {
        if (x < items[i].share)
            return int(i);
        x -= items[i].share;
    }
    return 0;
}

class Generator
{
public:
    // options is kept by reference and must outlive the generator. The random stream starts from
    // the seed here, before any step draws.
    Generator(const Options &options, Database &db)
        : m_options(options), m_db(db), m_random(options.seed)
    {}

    // Each step needs what earlier ones left in members (days, products, clients, agents) and
    // draws from the same stream. Reordering the steps therefore either breaks the data or changes
    // it for a given seed. The indexes come after all rows.
    Summary run()
    {
        m_db.exec(kSchema);
        buildCalendar();
        writeYearAndRates();
        writeProducts();
        writeClientsAndAgents();
        writeDocuments();
        writeYearBefore();
        m_db.exec(kIndexes);
        return m_summary;
    }

private:
    void buildCalendar();
    void writeYearAndRates();
    void writeProducts();
    void writeClientsAndAgents();
    void writeDocuments();
    void writeYearBefore();

    void buildCalendar(int year, std::array<double, CurrencyCount> rate);
    int pickClient(int day, bool foreign, int currency);
    int agentFor(const Client &client, int day) const;
    // Day indexes up to 60 past the calendar are valid, for payment dates; m_dateTexts holds 61
    // spare entries for them.
    const std::string &dateText(int day) const { return m_dateTexts[std::size_t(day)]; }
    double vatRate(int vatClass, int day) const;

    const Options &m_options;
    Database &m_db;
    Random m_random;
    Summary m_summary;

    // What the documents being written stand in: the accounting year (months 0 to 11 of
    // m_periodYear, 12 the January after), or the year before, with its own lines and prices.
    int m_periodYear = 0;
    // Lines still to be shared among the current period's days. The accounting year takes
    // options.lines; the year before gets its own smaller count.
    qint64 m_lines = 0;
    // 1.0 for the accounting year and 0.92 for the year before; it multiplies every line price.
    double m_priceLevel = 1.0;
    // In the year before, day 0 becomes minus that year's day count, for example −365. That is
    // below every client's last day (at least 40) and every agent's (at least 60), so everyone
    // still buys and works there.
    int m_clientDayOffset = 0; // added to a day index to compare it with clients' and agents' days
    qint64 m_document = 0;     // the last document number written

    std::vector<Day> m_days;
    std::vector<std::string> m_dateTexts; // day index to 'yyyy-mm-dd', past the last day too
    std::vector<int> m_gapDays;           // day indexes the rate check finds
    std::vector<Product> m_products;
    WeightedPick m_productPick;
    std::vector<Client> m_clients; // domestic first, then the foreign partners
    // m_domesticClients is where the foreign partners start in m_clients. m_domesticPick holds
    // weights for the domestic clients only, so its indexes are client indexes.
    int m_domesticClients = 0;
    WeightedPick m_domesticPick;
    std::vector<Agent> m_agents;
};

// The starting rates are given in Currency order. Gap days are counted from the 1st of January,
// like m_days, so they point at the matching calendar entries.
void Generator::buildCalendar()
{
    m_periodYear = m_options.year;
    m_lines = m_options.lines;
    buildCalendar(m_options.year, {5.0850, 4.3480, 5.8620});
    for (const RateGap &gap : rateGaps(m_options.year))
        m_gapDays.push_back(int(QDate(m_options.year, 1, 1).daysTo(gap.date)));
}

// The days of the year and, for the accounting year, the January after it, from the given rates.
void Generator::buildCalendar(int year, std::array<double, CurrencyCount> rate)
{
    // The accounting year runs to the 31st of January after it, which makes 396 or 397 days; any
    // other year stops on the 31st of December.
    const QDate first(year, 1, 1);
    const QDate last = year == m_options.year ? QDate(year + 1, 1, 31) : QDate(year, 12, 31);
    // Sales by month: a slow start, Easter, the summer season and the December peak.
    static const double kMonth[13] = {0.80, 0.85, 0.95, 1.05, 1.00, 1.10, 1.20,
                                      1.15, 1.00, 1.00, 1.05, 1.30, 0.85};
    // centre stays at the starting rates while rate walks. Each publication adds a random step of
    // the currency's size and pulls back 5% of the distance to the centre, so rates wander without
    // drifting far. Example: EUR at 5.1050 with a normal draw of 0 moves to 5.1050 + 0.05 ×
    // (5.0850 − 5.1050) = 5.1040.
    const std::array<double, CurrencyCount> centre = rate;
    const std::array<double, CurrencyCount> step = {0.0035, 0.0200, 0.0150};
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        Day day;
        day.date = date;
        // Saturdays work at 15% of the weight but publish no rate. A day's weight is the month
        // factor × the weekday factor × a random 0.85 to 1.15, so a July weekday gets 1.20 × 1.0 ×
        // 0.85..1.15.
        day.working = date.dayOfWeek() != 7 && !isPublicHoliday(date);
        if (day.working) {
            // Index 12 of kMonth is the January after the year.
            const int month = date.year() == year ? date.month() - 1 : 12;
            const double weekday = date.dayOfWeek() == 6 ? 0.15 : 1.0;
            day.weight = kMonth[month] * weekday * (0.85 + 0.30 * m_random.uniform());
            // The central bank publishes on working days; the rate then holds until the next one.
            if (date.dayOfWeek() != 6) {
                for (int c = 0; c < CurrencyCount; ++c)
                    rate[c] = round4(rate[c] + step[c] * m_random.normal() +
                                     0.05 * (centre[c] - rate[c]));
            }
        }
        // Every day, working or not, records the rate in force, so a document dated any day can
        // read it.
        day.rate = rate;
        m_days.push_back(day);
    }
    // Payment dates run up to 60 days past the last document day.
    for (int i = 0; i < int(m_days.size()) + 61; ++i)
        m_dateTexts.push_back(
            first.addDays(i).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
}

// Class 2 always gives 0. Classes 0 and 1 each have a lower rate for days before a fixed cut-over
// and a higher one from it on, and the document's own day decides which applies.
double Generator::vatRate(int vatClass, int day) const
{
    if (vatClass == 2)
        return 0;
    // Romania's rates went from 19 and 9 to 21 and 11 percent on 1 August 2025.
    const bool before = m_days[std::size_t(day)].date < QDate(2025, 8, 1);
    if (vatClass == 0)
        return before ? 9 : 11;
    return before ? 19 : 21;
}

void Generator::writeYearAndRates()
{
    Insert year(m_db, "INSERT INTO An (An) VALUES (?)");
    year << m_options.year;
    year.run();

    const std::vector<RateGap> gaps = rateGaps(m_options.year);
    Insert insert(m_db, "INSERT INTO [Curs Valutar] (ID, Data, EUR, USD, GBP, Validat) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
    // IDs count only the rows written, so a missing day leaves no hole in ID. A single zeroed rate
    // still writes its row, with Validat 0. rateDays ends as the row count, and writeYearBefore
    // continues the IDs from it.
    int id = 0;
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        std::array<double, CurrencyCount> rate = m_days[i].rate;
        bool missing = false;
        int validated = 1;
        for (const RateGap &gap : gaps) {
            if (gap.date != m_days[i].date)
                continue;
            if (gap.currency < 0) {
                missing = true;
            } else {
                rate[std::size_t(gap.currency)] = 0;
                validated = 0;
            }
        }
        if (missing)
            continue;
        insert << ++id << dateText(int(i)) << rate[Eur] << rate[Usd] << rate[Gbp] << validated;
        insert.run();
    }
    m_summary.rateDays = id;
}

void Generator::writeProducts()
{
    {
        Insert insert(m_db, "INSERT INTO GrupeProdus ([Grupa Produs], Descriere) VALUES (?, ?)");
        for (std::size_t i = 0; i < cat::kGroupCount; ++i) {
            const std::string code = cat::kGroups[i].code, text = cat::kGroups[i].description;
            insert << code << text;
            insert.run();
        }
    }
    {
        Insert insert(m_db, "INSERT INTO Subgrupeprodus ([Subgrupa Produs], [Grupa Produs], "
                            "Descriere) VALUES (?, ?, ?)");
        for (std::size_t i = 0; i < cat::kSubgroupCount; ++i) {
            const cat::Subgroup &s = cat::kSubgroups[i];
            const std::string code = s.code, group = s.group, text = s.description;
            insert << code << group << text;
            insert.run();
        }
    }
    {
        Insert insert(m_db,
                      "INSERT INTO TipuriProduse ([Tip Produs], Fel, Descriere) VALUES (?, ?, ?)");
        for (std::size_t i = 0; i < cat::kProductTypeCount; ++i) {
            const std::string code = cat::kProductTypes[i].code;
            const std::string text = cat::kProductTypes[i].description;
            insert << code << cat::kProductTypes[i].fel << text;
            insert.run();
        }
    }
    // Producer codes are P plus the catalog position in three digits, P001 for the first, so
    // reordering kProducers renumbers every product's producer.
    std::vector<std::string> producerCodes;
    {
        Insert insert(m_db, "INSERT INTO CPP (p, Denumire) VALUES (?, ?)");
        for (std::size_t i = 0; i < cat::kProducerCount; ++i) {
            producerCodes.push_back(numbered("P", int(i) + 1, 3));
            const std::string name = cat::kProducers[i].name;
            insert << producerCodes.back() << name;
            insert.run();
        }
    }

    // Every item of a subgroup in every pack from every producer is a candidate product; own
    // production (type PF) comes from the own producer, the rest from the subgroup's producers.
    struct Candidate
    {
        int subgroup, item, pack, producer, type;
    };
    std::vector<std::vector<Candidate>> bySubgroup(cat::kSubgroupCount);
    // Each item × pack × listed producer becomes one candidate with a type drawn by the subgroup's
    // weights: six items, three packs and three producers make 54. Own production then adds one
    // candidate per item and pack.
    const int own = producerIndex(cat::kOwnProducer);
    for (std::size_t s = 0; s < cat::kSubgroupCount; ++s) {
        const cat::Subgroup &sub = cat::kSubgroups[s];
        const auto items = split(sub.items, '|');
        const auto packs = split(sub.packs, '|');
        std::vector<int> producers;
        for (std::string_view key : split(sub.producers, '|'))
            producers.push_back(producerIndex(key));
        WeightedPick typePick;
        std::vector<int> types;
        int ownType = -1;
        // A PF entry's weight is ignored, because own production adds its candidates separately.
        // Each subgroup needs at least one non-PF type, since every listed producer's candidate
        // draws from typePick.
        for (std::string_view entry : split(sub.types, '|')) {
            const auto parts = split(entry, ':');
            const int type = typeIndex(parts[0]);
            if (parts[0] == "PF") {
                ownType = type;
                continue;
            }
            types.push_back(type);
            typePick.add(toDouble(parts[1]));
        }
        for (int item = 0; item < int(items.size()); ++item)
            for (int pack = 0; pack < int(packs.size()); ++pack) {
                for (int producer : producers)
                    bySubgroup[s].push_back({int(s), item, pack, producer,
                                             types[std::size_t(typePick.pick(m_random))]});
                if (ownType >= 0)
                    bySubgroup[s].push_back({int(s), item, pack, own, ownType});
            }
        // A Fisher–Yates shuffle driven by the generator's stream, so the order is the same for a
        // given seed.
        for (std::size_t i = bySubgroup[s].size(); i > 1; --i)
            std::swap(bySubgroup[s][i - 1], bySubgroup[s][std::size_t(m_random.below(int(i)))]);
    }

    // Take the first candidate of each subgroup, so every subgroup has products, then the others
    // in a shuffled order. Past the last candidate, the goods (not services nor equipment) come
    // again in new editions.
    int wanted =
        m_options.products > 0 ? m_options.products : std::clamp(m_options.lines / 60, 250, 3000);
    // The product count defaults to a sixtieth of the lines, clamped to 250..3000; a million lines
    // gives 16,666, clamped to 3000. There is always at least one product per subgroup.
    wanted = std::max(wanted, int(cat::kSubgroupCount));
    std::vector<std::pair<Candidate, int>> chosen; // candidate, edition
    std::vector<Candidate> rest;
    for (auto &list : bySubgroup) {
        chosen.push_back({list.front(), 0});
        rest.insert(rest.end(), list.begin() + 1, list.end());
    }
    // Edition 0 takes the shuffled non-first candidates. Each later edition re-offers every
    // candidate of the subgroups with popularity 0.5 or more, so reaching wanted relies on the
    // catalog having such subgroups.
    for (int edition = 0; int(chosen.size()) < wanted; ++edition) {
        if (edition > 0)
            for (auto &list : bySubgroup)
                if (cat::kSubgroups[list.front().subgroup].popularity >= 0.5)
                    rest.insert(rest.end(), list.begin(), list.end());
        for (std::size_t i = rest.size(); i > 1; --i)
            std::swap(rest[i - 1], rest[std::size_t(m_random.below(int(i)))]);
        for (std::size_t i = 0; i < rest.size() && int(chosen.size()) < wanted; ++i)
            chosen.push_back({rest[i], edition});
        rest.clear();
    }
    // The stable sort groups products by subgroup while keeping the shuffled order inside each
    // one, so the codes within a group follow the catalog's subgroup order.
    std::stable_sort(chosen.begin(), chosen.end(), [](const auto &a, const auto &b) {
        return a.first.subgroup < b.first.subgroup;
    });
    static const char *const kEditions[] = {
        "bio",         "pachet promoțional", "pachet economic", "ediție limitată",
        "ambalaj nou", "pachet multiplu"};
    const int editionCount = int(std::size(kEditions));

    Insert insert(m_db, "INSERT INTO CoduriProdus ([Cod Produs], [Denumire Produs], "
                        "[Subgrupa Produs], [Tip Produs], p, [Bucati La Bax]) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
    std::unordered_map<std::string, int> perGroup;
    // Codes are the group code, a hyphen and a per-group counter of 4 digits, or 6 when more than
    // 9999 products are asked for: "LACT-0001", "LACT-0002" and so on.
    const int width = wanted > 9999 ? 6 : 4;
    for (const auto &[c, edition] : chosen) {
        const cat::Subgroup &sub = cat::kSubgroups[c.subgroup];
        const auto item = split(sub.items, '|')[std::size_t(c.item)];
        const auto pack = split(split(sub.packs, '|')[std::size_t(c.pack)], '/');
        Product p;
        p.subgroup = c.subgroup;
        p.type = c.type;
        p.producer = c.producer;
        p.fel = cat::kProductTypes[c.type].fel;
        p.vat = sub.vat;
        p.perBox = toDouble(pack[2]);
        const bool imported = cat::kProductTypes[c.type].code == std::string_view("MARFA-IMP");
        // The list price is the pack price scaled by a random 0.85 to 1.25, times 1.15 more for
        // imported goods, rounded to cents. A 7.20 lei pack gives 6.12 to 9.00 lei.
        p.price =
            round2(toDouble(pack[1]) * (0.85 + 0.4 * m_random.uniform()) * (imported ? 1.15 : 1.0));
        p.code = numbered((std::string(sub.group) + "-").c_str(), ++perGroup[sub.group], width);
        p.name = std::string(item) + " " + cat::kProducers[c.producer].brand;
        if (!pack[0].empty())
            p.name += " " + std::string(pack[0]);
        // Editions 1 to 6 add a word from kEditions. From edition 7 on, the name adds "ediția" and
        // the edition minus five, so edition 7 is "ediția 2".
        if (edition > 0 && edition <= editionCount)
            p.name += std::string(" ") + kEditions[edition - 1];
        else if (edition > editionCount)
            p.name += " ediția " + std::to_string(edition - editionCount + 1);
        const std::string subgroupCode = sub.code;
        const std::string typeCode = cat::kProductTypes[c.type].code;
        insert << p.code << p.name << subgroupCode << typeCode
               << producerCodes[std::size_t(c.producer)] << p.perBox;
        insert.run();
        m_products.push_back(std::move(p));
    }

    // A few products sell a lot, most sell a little: weights fall with a shuffled rank.
    std::vector<int> rank(m_products.size());
    // Weight = subgroup popularity / (rank + 8)^0.9, with ranks shuffled so bestsellers spread
    // across subgroups. Rank 0 weighs about 0.154 × popularity and rank 992 about 0.002 ×, roughly
    // 77 times less.
    for (std::size_t i = 0; i < rank.size(); ++i)
        rank[i] = int(i);
    for (std::size_t i = rank.size(); i > 1; --i)
        std::swap(rank[i - 1], rank[std::size_t(m_random.below(int(i)))]);
    for (std::size_t i = 0; i < m_products.size(); ++i)
        m_productPick.add(cat::kSubgroups[m_products[i].subgroup].popularity /
                          std::pow(rank[i] + 8.0, 0.9));
    m_summary.products = int(m_products.size());
}

void Generator::writeClientsAndAgents()
{
    const int lastDay = int(m_days.size()) - 1;
    // Clients default to a hundredth of the lines, clamped to 150..8000, and agents to one per 40
    // clients, clamped to 8..60. 100,000 lines give 1000 clients and 25 agents.
    const int wanted =
        m_options.clients > 0 ? m_options.clients : std::clamp(m_options.lines / 100, 150, 8000);
    const int agentCount = std::clamp(wanted / 40, 8, 60);

    // Agents: each works for one warehouse; every warehouse has one at least. A few have left the
    // company during the year and are marked inactive.
    {
        std::unordered_map<std::string, int> names;
        for (int i = 0; i < agentCount; ++i) {
            Agent agent;
            agent.code = 101 + i;
            // Agent codes start at 101. The first agents go one to each warehouse in catalog
            // order. Each later one goes to the first warehouse 30% of the time, and otherwise to
            // any warehouse, the first included.
            agent.warehouse =
                i < int(cat::kWarehouseCount)
                    ? i
                    : (m_random.chance(0.3) ? 0 : m_random.below(int(cat::kWarehouseCount)));
            // Redraws until the name is new: names counts every drawn name, so a repeat goes round
            // again.
            do {
                agent.name = std::string(cat::kSurnames[m_random.below(int(cat::kSurnameCount))]) +
                             " " + cat::kFirstNames[m_random.below(int(cat::kFirstNameCount))];
            } while (names[agent.name]++ > 0);
            m_agents.push_back(agent);
        }
        const int leaving = std::max(2, agentCount / 8);
        for (int i = 0; i < leaving; ++i) {
            // The first warehouse's agents are many, so one of them leaving leaves others behind.
            Agent &agent = m_agents[std::size_t(cat::kWarehouseCount + i * 3) % m_agents.size()];
            // Leaving agents sit at position warehouse count + 3i, wrapped round: with 8 agents
            // and 2 leaving, these are positions 6 and 1. Their last day lies at least 60 days
            // inside each end of the calendar.
            agent.lastDay = m_random.between(60, lastDay - 60);
        }
        Insert insert(m_db,
                      "INSERT INTO Agenti (Agent, [Denumire Agent], Inactiv) VALUES (?, ?, ?)");
        for (const Agent &agent : m_agents) {
            insert << agent.code << agent.name << (agent.lastDay >= 0 ? 1 : 0);
            insert.run();
        }
        m_summary.agents = int(m_agents.size());
    }

    {
        Insert insert(m_db, "INSERT INTO Depozite (Depozit, [Denumire Depozit]) VALUES (?, ?)");
        for (std::size_t i = 0; i < cat::kWarehouseCount; ++i) {
            const std::string name = cat::kWarehouses[i].name;
            insert << cat::kWarehouses[i].code << name;
            insert.run();
        }
    }
    {
        Insert insert(m_db, "INSERT INTO [Tip Client] ([Tip Client], Descriere) VALUES (?, ?)");
        for (std::size_t i = 0; i < cat::kClientTypeCount; ++i) {
            const std::string code = cat::kClientTypes[i].code;
            const std::string text = cat::kClientTypes[i].description;
            insert << code << text;
            insert.run();
        }
    }
    {
        Insert insert(
            m_db, "INSERT INTO [Categorie Client] ([Categorie Client], Descriere) VALUES (?, ?)");
        for (std::size_t i = 0; i < cat::kClientCategoryCount; ++i) {
            const std::string code = cat::kClientCategories[i].code;
            const std::string text = cat::kClientCategories[i].description;
            insert << code << text;
            insert.run();
        }
    }

    // Returns the indexes of a warehouse's agents, optionally only those still active. The
    // fallback takes every active agent from any warehouse. Without activeOnly the list is never
    // empty, since each warehouse got one of the first agents.
    auto agentsOf = [this](int warehouse, bool activeOnly) {
        std::vector<int> list;
        for (std::size_t i = 0; i < m_agents.size(); ++i)
            if (m_agents[i].warehouse == warehouse && (!activeOnly || m_agents[i].lastDay < 0))
                list.push_back(int(i));
        if (list.empty()) // no active agent left there: the central warehouse's take over
            for (std::size_t i = 0; i < m_agents.size(); ++i)
                if (m_agents[i].lastDay < 0)
                    list.push_back(int(i));
        return list;
    };
    auto word = [this] {
        return std::string(cat::kShopWords[m_random.below(int(cat::kShopWordCount))]);
    };
    auto surname = [this] {
        return std::string(cat::kSurnames[m_random.below(int(cat::kSurnameCount))]);
    };

    std::unordered_map<std::string, int> names;
    std::vector<int> chainStores(cat::kChainCount, 0);
    std::vector<int> schools(cat::kWarehouseCount, 0);
    // kWarehouseShare needs one share per warehouse, and its shares sum to 1. kPaymentDays lists
    // 30 twice, so a 30-day term comes up two times in seven.
    static const double kWarehouseShare[] = {0.32, 0.16, 0.16, 0.12, 0.12, 0.12};
    static const int kPaymentDays[] = {0, 7, 15, 30, 30, 45, 60};
    for (int i = 0; i < wanted; ++i) {
        Client client;
        client.code = numbered("CL", i + 1, 5);
        client.type = pickShare(m_random, cat::kClientTypes, cat::kClientTypeCount);
        client.category = pickShare(m_random, cat::kClientCategories, cat::kClientCategoryCount);
        // x walks the warehouse shares the way pickShare does: x = 0.40 passes 0.32 and lands on
        // the second warehouse. The min guards against a rounding overshoot.
        double x = m_random.uniform();
        client.warehouse = 0;
        for (std::size_t w = 0; w < cat::kWarehouseCount; ++w, ++client.warehouse) {
            if (x < kWarehouseShare[w])
                break;
            x -= kWarehouseShare[w];
        }
        client.warehouse = std::min(client.warehouse, int(cat::kWarehouseCount) - 1);
        const auto cities = split(cat::kWarehouses[client.warehouse].cities, '|');
        const std::string city(cities[std::size_t(m_random.below(int(cities.size())))]);
        const std::string type = cat::kClientTypes[client.type].code;
        std::string name;
        if (type == "RETAIL") {
            static const char *const kForms[] = {"Magazin Alimentar ", "Mini Market ",
                                                 "Alimentara ", "Supermarket ", "Magazin Mixt "};
            name = kForms[m_random.below(5)] + (m_random.chance(0.3) ? surname() : word()) +
                   (m_random.chance(0.8) ? " SRL" : " SNC") + " - " + city;
        } else if (type == "HORECA") {
            static const char *const kForms[] = {"Restaurant ", "Hotel ",  "Pensiunea ",
                                                 "Cafeneaua ",  "Bistro ", "Pizzeria ",
                                                 "Cofetăria "};
            name = kForms[m_random.below(7)] + word() + " SRL - " + city;
        } else if (type == "ENGROS") {
            static const char *const kForms[] = {" Distribuție SRL", " Trading SRL", " Com SRL"};
            name = (m_random.chance(0.5) ? surname() : "En-Gros " + word()) +
                   kForms[m_random.below(3)] + " - " + city;
        } else if (type == "LANT") {
            const int chain = m_random.below(int(cat::kChainCount));
            name = std::string(cat::kChains[chain]) + " magazinul nr. " +
                   std::to_string(++chainStores[std::size_t(chain)]) + " - " + city;
        } else {
            static const char *const kForms[] = {"Școala Gimnazială nr. ", "Grădinița nr. ",
                                                 "Liceul Tehnologic nr. "};
            // Institutions: draws 0 to 2 give a school numbered per warehouse, 3 a hospital and 4
            // a canteen. EXPORT never reaches this branch, because its share is 0.
            const int form = m_random.below(5);
            if (form < 3)
                name = kForms[form] + std::to_string(++schools[std::size_t(client.warehouse)]) +
                       " " + city;
            else if (form == 3)
                name = "Spitalul Municipal " + city;
            else
                name = "Cantina Primăriei " + city;
        }
        // A repeated name gets a branch suffix, so the second occurrence of a name ends in "punct
        // de lucru 2".
        if (const int seen = names[name]++; seen > 0)
            name += " punct de lucru " + std::to_string(seen + 1);
        client.name = name;
        // The own agent may leave later. The spare is drawn from the agents active now, so
        // agentFor always has someone to fall back on.
        const auto own = agentsOf(client.warehouse, false);
        const auto active = agentsOf(client.warehouse, true);
        client.agent = own[std::size_t(m_random.below(int(own.size())))];
        client.spareAgent = active[std::size_t(m_random.below(int(active.size())))];
        client.paymentDays = kPaymentDays[m_random.below(7)];
        m_clients.push_back(std::move(client));
    }
    // Some clients stopped buying during the year and were marked inactive; most still buy.
    const int leaving = std::min(std::max(2, wanted * 6 / 100), wanted / 4);
    for (int i = 0; i < leaving; ++i)
        m_clients[std::size_t(m_random.below(wanted))].lastDay = m_random.between(40, lastDay - 45);
    m_domesticClients = wanted;

    // Foreign partners buy through internal documents, in their own currency.
    const int foreign = std::min(int(cat::kForeignClientCount), std::max(4, wanted / 50));
    for (int i = 0; i < foreign; ++i) {
        Client client;
        client.code = numbered("EX", i + 1, 3);
        client.name = cat::kForeignClients[i].name;
        client.type = int(cat::kClientTypeCount) - 1; // EXPORT
        client.category = m_random.chance(0.5) ? 0 : 1;
        // Foreign partners sit at the first or the last warehouse. They get only active agents, as
        // own and spare alike, so agentFor never swaps them.
        client.warehouse = m_random.chance(0.6) ? 0 : int(cat::kWarehouseCount) - 1;
        const auto active = agentsOf(client.warehouse, true);
        client.agent = client.spareAgent = active[std::size_t(m_random.below(int(active.size())))];
        client.paymentDays = m_random.chance(0.5) ? 30 : 60;
        // A currency text not among the three names leaves currency at -1, and that partner's
        // documents are then in lei.
        for (int c = 0; c < CurrencyCount; ++c)
            if (std::string_view(cat::kForeignClients[i].currency) == kCurrencyNames[c])
                client.currency = c;
        m_clients.push_back(std::move(client));
    }

    Insert insert(m_db, "INSERT INTO Magazine (Magazin, [Denumire Magazin], [Tip Client], "
                        "[Categorie Client], Inactiv) VALUES (?, ?, ?, ?, ?)");
    // A domestic client's pick weight is its type's weight times a lognormal factor exp(0.8 N), so
    // a few clients of each type buy far more than the rest. Wholesalers (3.0) and chains (4.0)
    // weigh most. Foreign partners are picked uniformly instead.
    static const double kTypeWeight[] = {1.0, 0.8, 3.0, 4.0, 0.7, 1.0};
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        const Client &client = m_clients[i];
        const std::string type = cat::kClientTypes[client.type].code;
        const std::string category = cat::kClientCategories[client.category].code;
        insert << client.code << client.name << type << category << (client.lastDay >= 0 ? 1 : 0);
        insert.run();
        if (int(i) < m_domesticClients)
            m_domesticPick.add(kTypeWeight[client.type] * std::exp(0.8 * m_random.normal()));
    }
    m_summary.clients = int(m_clients.size());
}

// A client still buying on that day: inactive clients stop after their last day. A foreign
// partner in the given currency when one is asked for.
int Generator::pickClient(int day, bool foreign, int currency)
{
    // Foreign: starts at a uniform position among the partners, then goes round to the first
    // partner with the currency. With currency -1, or if none matches, the start is returned.
    if (foreign) {
        const int count = int(m_clients.size()) - m_domesticClients;
        int index = m_domesticClients + m_random.below(count);
        for (int i = 0; currency >= 0 && i < count; ++i) {
            const int candidate = m_domesticClients + (index - m_domesticClients + i) % count;
            if (m_clients[std::size_t(candidate)].currency == currency)
                return candidate;
        }
        return index;
    }
    auto buying = [&](int i) {
        const int last = m_clients[std::size_t(i)].lastDay;
        return last < 0 || last >= day;
    };
    // Domestic: up to nine weighted draws look for a client still buying, then a walk forward from
    // the last draw. If no client buys on that day, the last index is returned anyway.
    int index = m_domesticPick.pick(m_random);
    for (int tries = 0; tries < 8 && !buying(index); ++tries)
        index = m_domesticPick.pick(m_random);
    for (int i = 0; i < m_domesticClients && !buying(index); ++i)
        index = (index + 1) % m_domesticClients;
    return index;
}

// The client's agent, or the one who took the client over once the agent had left.
int Generator::agentFor(const Client &client, int day) const
{
    // An agent still serves on their last day; only days after it go to the spare agent.
    const Agent &agent = m_agents[std::size_t(client.agent)];
    return agent.lastDay >= 0 && agent.lastDay < day ? client.spareAgent : client.agent;
}

void Generator::writeDocuments()
{
    const qint64 total = m_lines;
    // Lines per working day: one each first (rate-gap days always, so the rate check finds them),
    // the rest by the day's weight.
    std::vector<qint64> perDay(m_days.size(), 0);
    // Gap days get one line each first, while lines remain. The year before has no gap days.
    qint64 rest = total;
    for (int gap : m_gapDays)
        if (rest > 0 && gap >= 0 && gap < int(m_days.size())) {
            perDay[std::size_t(gap)] = 1;
            --rest;
        }
    qint64 workingDays = 0;
    double weightSum = 0;
    for (const Day &day : m_days) {
        workingDays += day.working ? 1 : 0;
        weightSum += day.weight;
    }
    // Only when there are enough lines for every working day does each one get a line; otherwise a
    // working day can end up with none.
    if (rest >= workingDays)
        for (std::size_t i = 0; i < m_days.size(); ++i)
            if (m_days[i].working && perDay[i] == 0) {
                perDay[i] = 1;
                --rest;
            }
    // Rounding the running total, rather than each day's share, keeps the sum exact. With rest
    // 1000 and weights summing to 250, a day ending at cumulative 2.6 brings the total to
    // round(10.4) = 10. Days of weight 0 get nothing more.
    double cumulative = 0;
    qint64 given = 0;
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        cumulative += m_days[i].weight;
        const qint64 upTo = std::llround(double(rest) * cumulative / weightSum);
        perDay[i] += upTo - given;
        given = upTo;
    }
    // Gives the last day whatever the rounding left, which is normally nothing.
    perDay.back() += rest - given;

    // Outgoing codes: delivery notes 5 to 8, invoices 9 to 12 and 72 to 76; mostly sales, a few
    // returns and reversals (6, 8, 10, 12, 73, 76).
    static const int kOutgoingCodes[] = {5, 6, 7, 8, 9, 10, 11, 12, 72, 73, 74, 75, 76};
    static const double kOutgoingShare[] = {22, 1.2, 6, 0.5, 40, 1.8, 6, 0.5, 8, 0.8, 5, 5, 0.7};
    // Internal codes: 13 and 77 out, 78 back, 79 temporary exports.
    static const int kInternalCodes[] = {13, 77, 78, 79};
    static const double kInternalShare[] = {55, 25, 8, 12};
    WeightedPick outgoingPick, internalPick;
    for (double share : kOutgoingShare)
        outgoingPick.add(share);
    for (double share : kInternalShare)
        internalPick.add(share);
    // Sales codes. These documents get many lines and the client's payment term; every other code
    // gets 1 to 3 lines, due the same day.
    auto isPositive = [](int code) {
        for (int c : {5, 7, 9, 11, 72, 74, 75, 13, 77, 79})
            if (c == code)
                return true;
        return false;
    };
    // Lines per document and price level are indexed by client type, and discount by client
    // category, all in catalog order. The discount is a percentage.
    static const double kLinesPerDocument[] = {7, 5, 14, 18, 6, 10}; // by client type
    static const double kPriceLevel[] = {1.0, 1.05, 0.93, 0.95, 1.0, 1.0};
    static const double kDiscount[] = {7, 4, 0, 2, 0}; // by client category

    Insert outgoingHeader(m_db,
                          "INSERT INTO Cap_Iesiri (Document, EC, [Data Documentului], "
                          "[Data Platii], Client, Agent, Depozit) VALUES (?, ?, ?, ?, ?, ?, ?)");
    Insert outgoingLine(m_db, "INSERT INTO Linii_IESIRI (Document, [Cod Produs], Cantitatea, Pret, "
                              "Discount, TVA) VALUES (?, ?, ?, ?, ?, ?)");
    Insert internalHeader(m_db, "INSERT INTO CapDocIntE (Document, Ec, [Data Documentului], "
                                "[Data Platii], Furnizor, Agent, Depozit, [Tip Valuta], "
                                "[Curs Valutar]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insert internalLine(m_db, "INSERT INTO [Linii DocIntE] (Document, [Cod Produs], Cantitatea, "
                              "Pret, Discount, TVA) VALUES (?, ?, ?, ?, ?, ?)");
    const std::string lei = "LEI";
    const std::vector<std::string> currencyNames(kCurrencyNames, kCurrencyNames + CurrencyCount);

    // Every code, and internal documents in lei and in each currency, at least once, however few
    // the lines: each on a working day of its own, or the next day that has lines.
    struct Forced
    {
        bool internal;
        int code;
        int currency; // internal documents: -1 lei, else the currency
    };
    // Each forced document goes on a random working day's list. Lists reach pending on their day;
    // a day with no lines passes them on to the next day that has lines.
    std::vector<std::vector<Forced>> forced(m_days.size());
    {
        std::vector<int> working;
        for (std::size_t i = 0; i < m_days.size(); ++i)
            if (m_days[i].working)
                working.push_back(int(i));
        auto force = [&](Forced f) {
            forced[std::size_t(working[std::size_t(m_random.below(int(working.size())))])]
                .push_back(f);
        };
        for (int code : kOutgoingCodes)
            force({false, code, -1});
        force({true, 13, -1});
        force({true, 77, Eur});
        force({true, 78, Usd});
        force({true, 79, Gbp});
    }
    std::vector<Forced> pending;

    qint64 &document = m_document;
    std::vector<int> inDocument;
    for (int day = 0; day < int(m_days.size()); ++day) {
        qint64 remaining = perDay[std::size_t(day)];
        bool hadOutgoing = false;
        pending.insert(pending.end(), forced[std::size_t(day)].begin(),
                       forced[std::size_t(day)].end());
        const double month = m_days[std::size_t(day)].date.year() == m_periodYear
                                 ? m_days[std::size_t(day)].date.month() - 1
                                 : 12;
        // The month index runs 0 to 11 in the period's year, with 12 for the January after. Prices
        // rise 0.4% a month, so that January is at 1 + 0.004 × 12 = 1.048.
        const double inflation = 1.0 + 0.004 * month;
        while (remaining > 0) {
            // The first document of a day is outgoing, so every rate-gap day has a delivery note
            // or an invoice for the check to find.
            const auto next = std::find_if(pending.begin(), pending.end(), [&](const Forced &f) {
                // Outgoing forced documents are taken at any time; internal ones only once the day
                // has an outgoing document.
                return hadOutgoing || !f.internal;
            });
            bool internal, foreign;
            int code, currency = -1;
            if (next != pending.end()) {
                internal = next->internal;
                code = next->code;
                currency = next->currency;
                foreign = internal && currency >= 0;
                pending.erase(next);
            } else {
                // A random document is internal 8% of the time, once an outgoing one is in. Code
                // 79 always goes to a foreign partner and the other internal codes 40% of the
                // time, in whatever currency the partner has.
                internal = hadOutgoing && m_random.chance(0.08);
                code = internal ? kInternalCodes[internalPick.pick(m_random)]
                                : kOutgoingCodes[outgoingPick.pick(m_random)];
                foreign = internal && (code == 79 || m_random.chance(0.4));
            }
            hadOutgoing = true;
            const bool positive = isPositive(code);
            const int clientIndex = pickClient(day + m_clientDayOffset, foreign, currency);
            const Client &client = m_clients[std::size_t(clientIndex)];
            const Agent &agent = m_agents[std::size_t(agentFor(client, day + m_clientDayOffset))];
            // The catalog code is written, not the index. 5% of documents leave from the central
            // warehouse whatever the client's warehouse.
            const int warehouse =
                cat::kWarehouses[m_random.chance(0.05) ? 0 : client.warehouse].code;
            qint64 lines = positive ? m_random.count(kLinesPerDocument[client.type], 60)
                                    : m_random.between(1, 3);
            // A document never takes more lines than the day has left, so the day's count is met
            // exactly.
            lines = std::min(lines, remaining);
            remaining -= lines;
            ++document;
            const std::string &date = dateText(day);
            // Returns and reversals fall due the same day. Payment terms reach at most 60 days,
            // which stays inside dateText's spare days.
            const std::string &paymentDate = dateText(day + (positive ? client.paymentDays : 0));
            if (internal) {
                // A domestic client's internal document is in lei at rate 1. A partner's carries
                // its currency and that day's rate in force.
                const bool inLei = client.currency < 0;
                internalHeader
                    << document << code << date << paymentDate << client.code << agent.code
                    << warehouse << (inLei ? lei : currencyNames[std::size_t(client.currency)])
                    << (inLei ? 1.0 : m_days[std::size_t(day)].rate[std::size_t(client.currency)]);
                internalHeader.run();
                ++m_summary.internalDocuments;
                m_summary.internalLines += lines;
            } else {
                outgoingHeader << document << code << date << paymentDate << client.code
                               << agent.code << warehouse;
                outgoingHeader.run();
                ++m_summary.outgoingDocuments;
                m_summary.outgoingLines += lines;
            }

            inDocument.clear();
            // Up to six redraws avoid repeating a product within one document; after that, a
            // repeat is kept.
            for (qint64 l = 0; l < lines; ++l) {
                int productIndex = m_productPick.pick(m_random);
                for (int tries = 0; tries < 6 && std::find(inDocument.begin(), inDocument.end(),
                                                           productIndex) != inDocument.end();
                     ++tries)
                    productIndex = m_productPick.pick(m_random);
                inDocument.push_back(productIndex);
                const Product &product = m_products[std::size_t(productIndex)];

                // Services sell 1 to 3, fixed assets 1, and deposits 24 to 240 in steps of 24, all
                // without the category discount. Returns take 1 to twice a box, in pieces. Sales
                // take whole boxes with a mean of 2.5 (2 to 4 times that for wholesale and
                // chains), or 20% of the time 1 to perBox − 1 loose pieces. Example: 3 boxes of 12
                // give 36.
                double quantity;
                double discount = kDiscount[client.category];
                if (product.fel == 5 || product.fel == 7) { // services, fixed assets
                    quantity = product.fel == 5 ? m_random.between(1, 3) : 1;
                    discount = 0;
                } else if (product.fel == 6) { // deposits on bottles and cans
                    quantity = 24.0 * m_random.between(1, 10);
                    discount = 0;
                } else if (!positive) {
                    quantity = m_random.between(1, int(product.perBox) * 2);
                } else {
                    int boxes = m_random.count(2.5, 40);
                    if (client.type == 2 || client.type == 3)
                        boxes *= m_random.between(2, 4);
                    quantity = m_random.chance(0.2) && product.perBox > 1
                                   ? m_random.between(1, int(product.perBox) - 1)
                                   : boxes * product.perBox;
                }
                // Any line with a discount, and 8% of the rest, has a 10% chance of 5 points more:
                // a CAT-A line at 7% may become 12%.
                if (discount > 0 || m_random.chance(0.08))
                    discount += m_random.chance(0.1) ? 5 : 0;
                // Example: a 10.00 lei product for a HORECA client in the January after costs
                // 10.00 × 1.0 × 1.048 × 1.05 = 11.004, rounded to 11.00. Service prices also vary
                // by 0.8 to 1.2.
                const double price =
                    round2(product.price * m_priceLevel * inflation * kPriceLevel[client.type] *
                           (product.fel == 5 ? 0.8 + 0.4 * m_random.uniform() : 1.0));
                // Lines for partners in a foreign currency carry VAT 0; all others take the rate
                // of the document day.
                const double vat = client.currency >= 0 ? 0.0 : vatRate(product.vat, day);
                Insert &line = internal ? internalLine : outgoingLine;
                line << document << product.code << quantity << price << discount << vat;
                line.run();
            }
        }
    }
}

// The year before the accounting year: its own calendar, rates without gaps, fewer lines at lower
// prices, from a random stream of its own, so that the accounting year's content stays what the
// seed gives it alone. Its documents are numbered after the accounting year's.
void Generator::writeYearBefore()
{
    // The stream is swapped in here and swapped back at the end, so random holds the accounting
    // year's stream in between.
    Random random(quint64(m_options.seed) * 0x9E3779B1u + 0x7F4A7C15u);
    std::swap(m_random, random);
    // The lines written so far, so that the year before's own lines can be counted afterwards.
    const qint64 linesBefore = m_summary.outgoingLines + m_summary.internalLines;
    const int year = m_options.year - 1;
    m_days.clear();
    m_dateTexts.clear();
    m_gapDays.clear();
    m_periodYear = year;
    m_lines = std::max<qint64>(1, std::llround(kYearBeforeShare * m_options.lines));
    m_priceLevel = 0.92;
    // A negative value: the number of days from the year before's 1st of January to the accounting
    // year's.
    m_clientDayOffset = int(QDate(year, 1, 1).daysTo(QDate(m_options.year, 1, 1))) * -1;
    // This calendar ends on the 31st of December, because year is not the accounting year. Day
    // indexes and date texts start over from its 1st of January.
    buildCalendar(year, {4.9750, 4.5900, 5.7240});

    Insert insert(m_db, "INSERT INTO [Curs Valutar] (ID, Data, EUR, USD, GBP, Validat) "
                        "VALUES (?, ?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        const std::array<double, CurrencyCount> &rate = m_days[i].rate;
        // IDs continue after the accounting year's rows. Every day has a row, and all rows are
        // validated.
        insert << ++m_summary.rateDays << dateText(int(i)) << rate[Eur] << rate[Usd] << rate[Gbp]
               << 1;
        insert.run();
    }
    // Documents reuse the accounting year's products and clients, and their numbers continue from
    // m_document.
    writeDocuments();
    m_summary.yearBeforeLines = m_summary.outgoingLines + m_summary.internalLines - linesBefore;
    std::swap(m_random, random);
}

} // namespace

Summary generate(const QString &path, const Options &options)
{
    // All checks run before any file is touched. The year limits keep the year before and the
    // January after inside the Easter computation's range.
    if (options.lines < 1)
        throw std::invalid_argument("demo database: the number of lines must be at least 1");
    if (options.year < 1901 || options.year > 2098)
        throw std::invalid_argument("demo database: the year must lie between 1901 and 2098");
    if (options.products < 0 || options.products > 10000000 || options.clients < 0 ||
        options.clients > 10000000)
        throw std::invalid_argument("demo database: products and clients must lie between 0 and "
                                    "10,000,000");
    const QFileInfo target(path);
    if (path.isEmpty() || target.fileName().isEmpty())
        throw std::invalid_argument("baza de date demonstrativa: lipseste numele fisierului");
    if (!target.absoluteDir().exists())
        throw std::runtime_error("baza de date demonstrativa " + path.toStdString() +
                                 ": dosarul nu exista");
    if (target.isDir())
        throw std::runtime_error("baza de date demonstrativa " + path.toStdString() +
                                 ": este un dosar");

    // The temporary file sits beside the target, so the final rename never crosses file systems.
    const QString temporary =
        target.absoluteDir().filePath(QStringLiteral(".%1.tmp-%2")
                                          .arg(target.fileName())
                                          .arg(QCoreApplication::applicationPid()));
    // The temporary name joins the target name and the process id, so runs in two processes do not
    // share a file. A leftover with the same name is removed first.
    QFile::remove(temporary);
    const std::string temporaryName = QFile::encodeName(temporary).toStdString();
    Summary summary;
    try {
        Database db(temporaryName);
        // No journal, no syncing, an exclusive lock and a 64 MiB page cache (a negative size
        // counts KiB) speed up the bulk load, and everything runs in one transaction. A crash can
        // only spoil the temporary file, because the target is replaced by the rename at the end.
        db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                "PRAGMA locking_mode = EXCLUSIVE; PRAGMA temp_store = MEMORY; "
                "PRAGMA cache_size = -65536; BEGIN");
        Generator generator(options, db);
        summary = generator.run();
        db.exec("COMMIT");
        // The database is closed before the rename, so the file is complete and released when it
        // moves.
        db.close();
        if (std::rename(temporaryName.c_str(), QFile::encodeName(path).constData()) != 0)
            throw std::runtime_error("baza de date demonstrativa " + path.toStdString() +
                                     ": fisierul terminat nu poate fi mutat la locul lui");
    } catch (...) {
        // Stack unwinding has already destroyed db, closing the file, when the handler runs, so
        // the temporary file can be removed; the exception then goes on to the caller.
        QFile::remove(temporary);
        throw;
    }
    return summary;
}

} // namespace demo
