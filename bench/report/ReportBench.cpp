// rv-bench-report DATABASE [--look FOLDER] [--pdf-pages N]
// Fits both reports to a year-long request on the demo database as the module does, and times
// loading, grouping and the first page against the sqlite3 shell running the same statement, the
// memory a row takes, CSV against `sqlite3 -csv`, PDF pages a second and the XLSX of every line.
// With --look it also writes pages of both reports as PNG images to look at.

#include "db/Connection.h"
#include "db/Error.h"
#include "query/Clauses.h"
#include "query/Statements.h"
#include "report/Export.h"
#include "report/Layout.h"
#include "report/Render.h"
#include "report/Report.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QProcess>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QStringList kAliases{u"DocumentG"_s,        u"DataG"_s,       u"CodAgentG"_s,
                           u"CodClientG"_s,       u"CodDepozitG"_s, u"TipClientG"_s,
                           u"CategorieClientG"_s, u"CodProdusG"_s,  u"SubgrupaProdusG"_s,
                           u"GrupaProdusG"_s};
const QStringList kCriteria{u"Document Client"_s,  u"Data Documentului"_s, u"Cod Agent"_s,
                            u"Cod Client"_s,       u"Depozit"_s,           u"Tip Client"_s,
                            u"Categorie Client"_s, u"Cod Produs"_s,        u"Subgrupa Produs"_s,
                            u"Grupa Produs"_s};

query::Request request(const QString &kind, const QStringList &levels, QDate from, QDate to)
{
    query::Request r;
    r.reportKind = kind;
    r.fromDate = from;
    r.toDate = to;
    r.currency = u"Lei"_s;
    r.currencies = {u"Lei"_s, u"EUR"_s, u"USD"_s, u"GBP"_s};
    r.documentSelection = u"Avize si Facturi"_s;
    r.temporaryExports = true;
    r.levels = levels;
    return r;
}

QString design(const QString &column)
{
    return u"Camp"_s + (column == u"Cantitatea" ? u"Cantitate"_s : column);
}

// The binding steps of the module, in their order, for the levels of the request.
std::unique_ptr<report::Report> fit(const query::Request &req, db::Connection &connection,
                                    long period)
{
    const bool detailed = req.reportKind == u"Detaliat";
    const QString interval =
        req.fromDate.toString(u"dd/MM/yyyy"_s) + u" - "_s + req.toDate.toString(u"dd/MM/yyyy"_s);
    QStringList aliases;
    for (const QString &l : req.levels)
        aliases << kAliases[kCriteria.indexOf(l)];
    const QString sql = detailed ? query::SelectDetaliat(req, query::buildClauses(req))
                                 : query::SelectSumar(req, query::buildClauses(req));
    const int k = int(aliases.size());
    if (!detailed) {
        auto r = report::Report::load(u"CRRaportVanzariUnboundSimplu"_s);
        r->field(u"CampData"_s).setName(u"DataF"_s);
        r->formulaField(u"FormulaInterval"_s).setText(u"'"_s + interval + u"'"_s);
        r->field(u"CampCantitate"_s).setName(u"Cantitatea"_s);
        r->field(u"CampValoare"_s).setName(u"Valoarea"_s);
        r->formulaField(u"FormulaValuta"_s).setText(u"'Lei'"_s);
        for (int i = k; i < 10; ++i)
            r->removeGroupLevel(k + 1);
        r->setSetting(171, true);
        r->setSetting(346, true);
        r->attachCommand(&connection, sql);
        for (int i = 0; i < k; ++i) {
            if (aliases[i] == u"DataG")
                r->area(i + 3).setGroupConditionField(r->field(u"CampData"_s).definition());
            else
                r->groupField(i + 1).setName(aliases[i]);
        }
        r->bindByName(0);
        if (aliases.contains(u"DataG"_s))
            r->area(int(aliases.indexOf(u"DataG"_s)) + 3).setGroupCondition(period);
        return r;
    }
    auto r = report::Report::load(u"CRRaportVanzariUnbound"_s);
    for (int i = 0; i < k; ++i)
        r->subreport(u"Subreport%1"_s.arg(i + 1)).setName(u"Evolutie%1"_s.arg(i));
    report::Report &whole = r->subreport(u"Subreport11"_s).openReport();
    r->formulaField(u"FormulaValuta"_s).setText(u"'Lei'"_s);
    for (const QString &n :
         {u"CodProdus"_s, u"CodClient"_s, u"Document"_s, u"DataF"_s, u"DataPlatii"_s})
        r->field(design(n)).setName(n);
    r->formulaField(u"FormulaInterval"_s).setText(u"'"_s + interval + u"'"_s);
    for (const QString &n :
         {u"Cantitatea"_s, u"Pret"_s, u"Discount"_s, u"TVA"_s, u"ValoareCurs"_s, u"BucBax"_s})
        r->field(design(n)).setName(n);
    const QStringList subFields{u"DataF"_s,    u"Cantitatea"_s,  u"Pret"_s,
                                u"Discount"_s, u"ValoareCurs"_s, u"BucBax"_s};
    for (const QString &n : subFields)
        whole.field(design(n)).setName(n);
    for (int j = 0; j < k; ++j) {
        report::SubreportObject &sub = r->subreport(u"Evolutie%1"_s.arg(j));
        for (const QString &n : subFields)
            sub.openReport().field(design(n)).setName(n);
        if (aliases[j] != u"DataG") {
            r->groupField(j + 1).setName(aliases[j]);
            sub.openReport().field(u"CampGrupEvolutie"_s).setName(aliases[j]);
        } else {
            r->area(j + 3).setGroupConditionField(r->field(u"CampDataF"_s).definition());
            sub.setSuppressed(true);
        }
    }
    if (k == 0)
        for (int i = 1; i <= r->sections().count(); ++i)
            r->sections().item(i).keepTogether = true;
    if (k <= 1)
        r->sections().deleteSection(2);
    for (int i = k; i < 10; ++i)
        r->removeGroupLevel(k + 1);
    r->setSetting(171, true);
    r->setSetting(346, true);
    r->attachCommand(&connection, sql);
    whole.attachCommand(&connection, sql);
    r->bindByName(0);
    r->field(u"CampDataF"_s).setDisplaySetting(0, 1);
    r->field(u"CampDataF"_s).setDisplaySetting(1, 1);
    r->field(u"CampDataF"_s).setDisplaySetting(2, 3);
    if (aliases.contains(u"DataG"_s))
        r->area(int(aliases.indexOf(u"DataG"_s)) + 3).setGroupCondition(period);
    r->textObject(u"TextValuta"_s).setText(u"- Lei -"_s);
    return r;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

long statusKb(const char *key)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

double shell(const QString &file, const QString &sql, const QStringList &options,
             const QString &output)
{
    QProcess p;
    p.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    QElapsedTimer t;
    t.start();
    p.start(u"sqlite3"_s, QStringList{u"-readonly"_s, u"-batch"_s} + options + QStringList{file});
    p.write(sql.toUtf8() + ";\n");
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
    return seconds(t);
}

void look(db::Connection &connection, const QString &folder, QDate from, QDate to)
{
    QDir().mkpath(folder);
    struct Case
    {
        const char *name;
        query::Request req;
        long period;
    } cases[] = {
        {"detaliat",
         request(u"Detaliat"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from,
                 from.addDays(20)),
         1},
        {"detaliat-client", request(u"Detaliat"_s, {u"Tip Client"_s}, from, from.addDays(6)), 4},
        {"sumar", request(u"Sumar"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to), 4},
        {"sumar-fara-nivele", request(u"Sumar"_s, {}, from, to), 4},
    };
    for (auto &c : cases) {
        auto r = fit(c.req, connection, c.period);
        r->run();
        report::Layout &layout = r->layout();
        const int pages = layout.pageCount();
        std::printf("look %s: %d pages\n", c.name, pages);
        for (int p : {0, 1, pages - 3, pages - 2, pages - 1}) {
            if (p < 0 || p >= pages)
                continue;
            r->setPrintDate(QDateTime(QDate(2027, 2, 1), QTime(9, 30)));
            report::renderPage(*r, p, 110)
                .save(u"%1/%2-%3.png"_s.arg(folder, QString::fromLatin1(c.name)).arg(p + 1));
        }
        report::exportReport(*r, report::kFormatPdf,
                             u"%1/%2.pdf"_s.arg(folder, QString::fromLatin1(c.name)));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fputs("usage: rv-bench-report DATABASE [--look FOLDER] [--pdf-pages N]\n", stderr);
        return 2;
    }
    const QString file = args.at(1);
    const QString lookFolder =
        args.contains(u"--look"_s) ? args.value(args.indexOf(u"--look"_s) + 1) : QString();
    const int pdfPages = args.contains(u"--pdf-pages"_s)
                             ? args.value(args.indexOf(u"--pdf-pages"_s) + 1).toInt()
                             : 1000;
    const QDate from(2026, 1, 1), to(2027, 1, 31);
    const QString tmp = QDir::tempPath() + u"/rv-bench-report"_s;
    QDir().mkpath(tmp);
    try {
        db::Connection connection;
        connection.setConnectionString(u"Driver=SQLite3;Database="_s + file);
        connection.open();
        if (!lookFolder.isEmpty()) {
            look(connection, lookFolder, from, to);
            return 0;
        }

        // Levels without STR/LEN, which only the module's connection gives SQLite.
        const auto detailedReq =
            request(u"Detaliat"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to);
        const QString detailedSql = connection.nativeText(
            query::SelectDetaliat(detailedReq, query::buildClauses(detailedReq)));
        const double shellDetailed = shell(file, detailedSql, {}, {});

        const long rssBefore = statusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        auto r = fit(detailedReq, connection, 4);
        r->run();
        const double loaded = seconds(t);
        r->layout().layoutUntil(0);
        const double firstLaidOut = seconds(t);
        const auto items = r->layout().pageItems(0);
        const double firstPage = seconds(t);
        std::printf("detailed phases: rows read and grouped %.3f s, page 1 laid out %.3f s, page 1 "
                    "drawn with "
                    "every page counted %.3f s\n",
                    loaded, firstLaidOut - loaded, firstPage - firstLaidOut);
        const long rssAfter = statusKb("VmRSS:");
        const double rows = double(r->rowCount());
        if (args.contains(u"--first-only"_s))
            return 0;
        const bool pdfOnly = args.contains(u"--pdf-only"_s);
        std::printf("detailed: %.0f rows, %zu items on page 1\n", rows, items.size());
        std::printf("detailed first page: %.3f s, sqlite3 %.3f s, ratio %.2f (budget 2)\n",
                    firstPage, shellDetailed, firstPage / shellDetailed);
        std::printf("detailed memory: store %.1f bytes/row, order %.1f bytes/row, process growth "
                    "%.1f bytes/row "
                    "(budget 150)\n",
                    r->store().bytesUsed() / rows, 4.0, (rssAfter - rssBefore) * 1024.0 / rows);

        if (!pdfOnly) {
            t.restart();
            report::exportReport(*r, report::kFormatCsv, tmp + u"/detaliat.csv"_s);
            const double csv = seconds(t);
            const double shellCsv =
                shell(file, detailedSql, {u"-csv"_s, u"-header"_s}, tmp + u"/sqlite3.csv"_s);
            std::printf("csv: %.3f s, sqlite3 -csv %.3f s, ratio %.2f (budget 1.5)\n", csv,
                        shellCsv, csv / shellCsv);
        }

        t.restart();
        const int pages = r->layout().pageCount();
        const double layoutAll = seconds(t);
        {
            QPdfWriter writer(tmp + u"/detaliat.pdf"_s);
            writer.setResolution(72);
            t.restart();
            report::printReport(*r, writer, 1, std::min(pages, pdfPages));
        }
        const double pdf = seconds(t);
        t.restart();
        std::size_t itemCount = 0;
        for (int p = 0; p < std::min(pages, pdfPages); ++p)
            itemCount += r->layout().pageItems(p).size();
        std::printf("page items alone: %zu items of %d pages in %.3f s\n", itemCount,
                    std::min(pages, pdfPages), seconds(t));
        std::printf("pdf: %d of %d pages in %.3f s = %.0f pages/s (budget 200); all pages laid out "
                    "in %.3f s\n",
                    std::min(pages, pdfPages), pages, pdf, std::min(pages, pdfPages) / pdf,
                    layoutAll);

        if (pdfOnly)
            return 0;
        const long peakBefore = statusKb("VmHWM:");
        const long rssXlsx = statusKb("VmRSS:");
        t.restart();
        report::exportReport(*r, report::kFormatXlsx, tmp + u"/detaliat.xlsx"_s);
        const double xlsx = seconds(t);
        std::printf(
            "xlsx: %.0f lines in %.3f s, memory growth %ld kB (peak before %ld kB, after %ld kB)\n",
            rows, xlsx, statusKb("VmRSS:") - rssXlsx, peakBefore, statusKb("VmHWM:"));
        r.reset();

        const auto summaryReq =
            request(u"Sumar"_s, {u"Grupa Produs"_s, u"Data Documentului"_s}, from, to);
        const QString summarySql =
            connection.nativeText(query::SelectSumar(summaryReq, query::buildClauses(summaryReq)));
        const double shellSummary = shell(file, summarySql, {}, {});
        t.restart();
        auto s = fit(summaryReq, connection, 4);
        s->run();
        s->layout().pageItems(0);
        const double summary = seconds(t);
        std::printf("summary first page: %.3f s, sqlite3 %.3f s, ratio %.2f (budget 1.25)\n",
                    summary, shellSummary, summary / shellSummary);
    } catch (const db::Error &e) {
        std::fprintf(stderr, "rv-bench-report: %s\n", e.what());
        return 1;
    }
    return 0;
}
