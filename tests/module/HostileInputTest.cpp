// Saved reports and export targets prepared by someone else, through the real executable: a
// tampered file whose checksum was made to match is refused with exit code 1 under a memory
// limit, never with a signal, a hang or a runaway allocation; a target planted or protected by
// another user is refused, a pipe nobody reads ends the export, and a valid target name, a pipe
// and standard output are written.

#include "ReadBack.h"
#include "Xlsx.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The address space the program may take: several times what an export of a small report needs,
// far below what any of the claims below would ask for. A sanitizer build reserves terabytes of
// shadow memory and runs without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr rlim_t kMemoryLimit = RLIM_INFINITY;
#else
constexpr rlim_t kMemoryLimit = rlim_t(768) << 20;
#endif
constexpr uid_t kOtherUser = 65534;

struct Exit
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs the program under the memory limit, as `user` when one is given, with a minute to end.
Exit runLimited(const QStringList &arguments, uid_t user = uid_t(-1))
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([user] {
        const rlimit limit{kMemoryLimit, kMemoryLimit};
        ::setrlimit(RLIMIT_AS, &limit);
        if (user != uid_t(-1) &&
            (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(99);
    });
    p.start(QStringLiteral(RV_EXECUTABLE), arguments);
    Exit e;
    if (!p.waitForStarted())
        return e;
    p.closeWriteChannel();
    e.finished = p.waitForFinished(60000);
    if (!e.finished) {
        p.kill();
        p.waitForFinished();
    }
    e.status = p.exitStatus();
    e.code = p.exitCode();
    e.out = p.readAllStandardOutput();
    e.err = QString::fromUtf8(p.readAllStandardError());
    return e;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A saved report taken apart, to be changed and sealed again with a matching checksum, as anyone
// who hands one over can do.
struct Parts
{
    QJsonObject header;
    QByteArray payload;
    quint32 flags = 0;
};

Parts partsOf(const QByteArray &file)
{
    const qsizetype headerSize = qsizetype(qFromLittleEndian<quint64>(file.constData() + 16));
    const qsizetype payloadSize = qsizetype(qFromLittleEndian<quint64>(file.constData() + 24));
    return {QJsonDocument::fromJson(file.mid(32, headerSize)).object(),
            file.mid(32 + headerSize, payloadSize),
            qFromLittleEndian<quint32>(file.constData() + 12)};
}

QByteArray sealed(const QByteArray &header, const QByteArray &payload, quint32 flags)
{
    QByteArray out("RVRAPORT");
    char number[8];
    qToLittleEndian<quint32>(1, number);
    out.append(number, 4);
    qToLittleEndian<quint32>(flags, number);
    out.append(number, 4);
    qToLittleEndian<quint64>(quint64(header.size()), number);
    out.append(number, 8);
    qToLittleEndian<quint64>(quint64(payload.size()), number);
    out.append(number, 8);
    out += header;
    out += payload;
    return out + QCryptographicHash::hash(out, QCryptographicHash::Sha256);
}

QByteArray sealed(const Parts &parts)
{
    return sealed(QJsonDocument(parts.header).toJson(QJsonDocument::Compact), parts.payload,
                  parts.flags);
}

// qCompress's form: the inflated size (4 bytes, big-endian), then a zlib stream of `data` and
// `zeros` zero bytes after it, compressed in pieces so the test never holds them whole.
QByteArray compressed(quint32 declared, const QByteArray &data, qint64 zeros)
{
    QByteArray out(4, '\0');
    qToBigEndian(declared, out.data());
    z_stream z{};
    deflateInit(&z, 1);
    QByteArray chunk(1 << 20, '\0');
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    auto feed = [&](const QByteArray &in, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    };
    feed(data, Z_NO_FLUSH);
    for (; zeros > chunk.size(); zeros -= chunk.size())
        feed(chunk, Z_NO_FLUSH);
    feed(chunk.left(zeros), Z_FINISH);
    deflateEnd(&z);
    return out;
}

class HostileInput : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        // Readable by the other user of the target tests.
        ::chmod(QFile::encodeName(dir->path()).constData(), 0755);
        writeBytes(dir->filePath(u"sumar.json"_s),
                   R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
                       "lstSel": ["Grupa Produs"]})");
        const ProgramRun made =
            runProgram(QStringLiteral(RV_EXECUTABLE),
                       {u"export"_s, u"--request"_s, dir->filePath(u"sumar.json"_s), u"--out"_s,
                        dir->filePath(u"bun.rvr"_s), u"--format"_s, u"raport"_s, u"--demo"_s,
                        dir->filePath(u"demo.db"_s)});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        ::chmod(QFile::encodeName(dir->filePath(u"bun.rvr"_s)).constData(), 0644);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static QString path(const QString &name) { return dir->filePath(name); }
    static QStringList exportSaved(const QString &saved, const QString &out,
                                   const QString &format = u"csv"_s)
    {
        return {u"export"_s, u"--saved"_s, saved, u"--out"_s, out, u"--format"_s, format};
    }
    static bool isRoot() { return ::geteuid() == 0; }

    static QTemporaryDir *dir;
};
QTemporaryDir *HostileInput::dir = nullptr;

struct TamperCase
{
    const char *name;
    std::function<QByteArray(Parts)> make;
    int exitCode;
    const char *says; // in the message, after "Raportul salvat FILE "; for 0, in the export
};

// Tampered saved reports, each sealed again, opened by export --saved.
TEST_F(HostileInput, TamperedSavedReportsAreRefusedNeverASignal)
{
    const QByteArray good = bytesOf(path(u"bun.rvr"_s));
    ASSERT_GT(good.size(), 200);
    const Parts original = partsOf(good);
    ASSERT_EQ(original.header.value(u"columns"_s).toArray().size(), 3);
    const qint64 rows = qint64(original.header.value(u"rows"_s).toDouble());
    ASSERT_GT(rows, 1);

    auto withHeader = [](Parts p, const QString &key, const QJsonValue &value) {
        p.header[key] = value;
        return sealed(p);
    };
    auto withDefinition = [](Parts p, const std::function<void(QJsonObject &)> &change) {
        QJsonObject d =
            QJsonDocument::fromJson(p.header.value(u"definitionText"_s).toString().toUtf8())
                .object();
        change(d);
        p.header[u"definitionText"_s] = QString::fromUtf8(QJsonDocument(d).toJson());
        return sealed(p);
    };
    auto withFitting = [](Parts p, const std::function<void(QJsonObject &)> &change) {
        QJsonObject f = p.header.value(u"fitting"_s).toObject();
        change(f);
        p.header[u"fitting"_s] = f;
        return sealed(p);
    };
    auto withFormula = [&](const Parts &p, const QString &text) {
        return withFitting(p, [&](QJsonObject &f) {
            QJsonArray formulas = f.value(u"formulas"_s).toArray();
            QJsonObject interval = formulas[0].toObject();
            interval[u"text"_s] = text;
            formulas[0] = interval;
            f[u"formulas"_s] = formulas;
        });
    };
    auto named = [](Parts p, const QString &definition) {
        p.header.remove(u"definitionText"_s);
        p.header[u"definition"_s] = definition;
        return sealed(p);
    };
    auto columnsOfKind = [](const Parts &p, const QString &kind) {
        QJsonArray columns = p.header.value(u"columns"_s).toArray();
        for (qsizetype c = 0; c < columns.size(); ++c) {
            QJsonObject column = columns[c].toObject();
            column[u"kind"_s] = kind;
            columns[c] = column;
        }
        return columns;
    };
    // The texts of the payload alone: every column empty leaves no row bytes.
    auto textsOnly = [&](Parts p) {
        qsizetype at = 0;
        for (int i = 1; i < int(p.header.value(u"texts"_s).toDouble()); ++i)
            at += 4 + qFromLittleEndian<quint32>(p.payload.constData() + at);
        p.payload = p.payload.left(at);
        return p;
    };
    const QString fifo = path(u"definitie.fifo"_s);
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);

    const TamperCase cases[] = {
        // What was already refused, through the program.
        {"empty file", [](Parts) { return QByteArray(); }, 1, "este gol"},
        {"cut in the rows", [&](Parts) { return good.left(good.size() - 50); }, 1,
         "este trunchiat"},
        {"a byte changed, not sealed again",
         [&](Parts) {
             QByteArray b = good;
             b[b.size() - 40] = char(b[b.size() - 40] ^ 1);
             return b;
         },
         1, "suma de control"},
        // Claimed counts and sizes.
        {"texts 2147483648", [&](Parts p) { return withHeader(p, u"texts"_s, 2147483648.0); }, 1,
         "este deteriorat"},
        {"texts 8e15", [&](Parts p) { return withHeader(p, u"texts"_s, 8e15); }, 1,
         "este deteriorat"},
        {"rows 1e12 with every column empty",
         [&](Parts p) {
             p = textsOnly(p);
             p.header[u"columns"_s] = columnsOfKind(p, u"empty"_s);
             p.header[u"rows"_s] = 1e12;
             return sealed(p);
         },
         1, "nicio coloana cu valori"},
        {"no columns at all",
         [&](Parts p) {
             p = textsOnly(p);
             p.header[u"columns"_s] = QJsonArray();
             p.header[u"rows"_s] = 1e12;
             return sealed(p);
         },
         1, "nu are nicio coloana"},
        {"100,000 empty columns, each read on every row",
         [&](Parts p) {
             QJsonArray columns = p.header.value(u"columns"_s).toArray();
             for (int i = 0; i < 100000; ++i)
                 columns.append(QJsonObject{{u"name"_s, u"C%1"_s.arg(i)}, {u"kind"_s, u"empty"_s}});
             p.header[u"columns"_s] = columns;
             return sealed(p);
         },
         1, "coloane"},
        {"a row more than the payload holds",
         [&](Parts p) { return withHeader(p, u"rows"_s, double(rows + 1)); }, 1,
         "numarul de randuri"},
        {"a header length past the file",
         [&](Parts p) {
             QByteArray b = sealed(p);
             qToLittleEndian<quint64>(quint64(1) << 40, b.data() + 16);
             return b;
         },
         1, "este deteriorat"},
        {"compressed rows that inflate past their declared size (256 MB of zeros)",
         [&](Parts p) {
             p.flags = 1;
             p.payload = compressed(quint32(p.payload.size()), p.payload, qint64(256) << 20);
             return sealed(p);
         },
         1, "datele comprimate"},
        {"compressed rows declaring 4 GB in a few bytes",
         [&](Parts p) {
             p.flags = 1;
             p.payload = compressed(0xFFFFFFFFu, p.payload, 0);
             return sealed(p);
         },
         1, "datele comprimate"},
        {"compressed rows declaring fewer bytes than the rows need",
         [&](Parts p) {
             p.flags = 1;
             p.payload = compressed(8, p.payload, 0);
             return sealed(p);
         },
         1, "datele comprimate"},
        // Numbers of the definition and the fitting past what a report can use.
        {"a column of 2,000,000,000 decimals",
         [&](Parts p) {
             return withDefinition(p, [](QJsonObject &d) {
                 QJsonArray columns = d.value(u"columns"_s).toArray();
                 QJsonObject c = columns[1].toObject();
                 c[u"decimals"_s] = 2000000000;
                 columns[1] = c;
                 d[u"columns"_s] = columns;
             });
         },
         1, "decimals"},
        {"a column 1e300 points wide",
         [&](Parts p) {
             return withDefinition(p, [](QJsonObject &d) {
                 QJsonArray columns = d.value(u"columns"_s).toArray();
                 QJsonObject c = columns[0].toObject();
                 c[u"width"_s] = 1e300;
                 columns[0] = c;
                 d[u"columns"_s] = columns;
             });
         },
         1, "latimea"},
        {"a column 5e-324 points wide",
         [&](Parts p) {
             return withDefinition(p, [](QJsonObject &d) {
                 QJsonArray columns = d.value(u"columns"_s).toArray();
                 QJsonObject c = columns[0].toObject();
                 c[u"width"_s] = 5e-324;
                 columns[0] = c;
                 d[u"columns"_s] = columns;
             });
         },
         1, "latimea"},
        {"a summary definition without a printed column, a valid one",
         [&](Parts p) {
             return withDefinition(p, [](QJsonObject &d) { d[u"columns"_s] = QJsonArray(); });
         },
         0, nullptr},
        {"a group condition 99",
         [&](Parts p) {
             return withFitting(p, [](QJsonObject &f) {
                 QJsonArray levels = f.value(u"levels"_s).toArray();
                 QJsonObject l = levels[0].toObject();
                 l[u"condition"_s] = 99;
                 levels[0] = l;
                 f[u"levels"_s] = levels;
             });
         },
         1, "conditia de grupare 99"},
        {"a display setting of 1e9",
         [&](Parts p) {
             return withFitting(p, [](QJsonObject &f) {
                 QJsonArray fields = f.value(u"fields"_s).toArray();
                 QJsonObject field = fields[0].toObject();
                 field[u"display"_s] = QJsonArray{1e9, 0, 0};
                 fields[0] = field;
                 f[u"fields"_s] = fields;
             });
         },
         1, "setare de afisare"},
        {"detail lines ordered by a field that does not exist",
         [&](Parts p) {
             return withDefinition(
                 p, [](QJsonObject &d) { d[u"detailOrder"_s] = QJsonArray{u"Nope"_s}; });
         },
         1, "Nope"},
        {"a column renamed",
         [&](Parts p) {
             QJsonArray columns = p.header.value(u"columns"_s).toArray();
             QJsonObject c = columns[0].toObject();
             c[u"name"_s] = u"Altceva"_s;
             columns[0] = c;
             p.header[u"columns"_s] = columns;
             return sealed(p);
         },
         1, "nu are coloana"},
        {"a print date \"zzz\"", [&](Parts p) { return withHeader(p, u"printDate"_s, u"zzz"_s); },
         1, "printDate"},
        // Formulas of any shape.
        {"300 nested parentheses",
         [&](Parts p) { return withFormula(p, QString(300, u'(') + u"1"_s + QString(300, u')')); },
         1, "una in alta"},
        {"20,000 nested parentheses",
         [&](Parts p) {
             return withFormula(p, QString(20000, u'(') + u"1"_s + QString(20000, u')'));
         },
         1, "are 40001 caractere, cel mult 4000"},
        {"500,000 minus signs",
         [&](Parts p) { return withFormula(p, QString(500000, u'-') + u"1"_s); }, 1,
         "are 500001 caractere"},
        {"a chain of 100 terms, a valid formula",
         [&](Parts p) { return withFormula(p, u"1"_s + u" + 1"_s.repeated(99)); }, 0,
         "TOTAL GENERAL"},
        {"a chain of 1,000 terms, past what a report's formulas may hold together",
         [&](Parts p) { return withFormula(p, u"1"_s + u" + 1"_s.repeated(999)); }, 1,
         "operatii, cel mult 256"},
        // Formulas naming themselves or each other, which would never end.
        {"a formula of eight terms naming itself",
         [&](Parts p) {
             return withFormula(p, u"{FormulaInterval}+"_s.repeated(7) + u"{FormulaInterval}"_s);
         },
         1, "formula \"FormulaInterval\" se foloseste pe ea insasi"},
        {"two formulas naming each other",
         [&](Parts p) {
             return withFitting(p, [](QJsonObject &f) {
                 QJsonArray formulas = f.value(u"formulas"_s).toArray();
                 for (int i = 0; i < 2; ++i) {
                     QJsonObject o = formulas[i].toObject();
                     o[u"text"_s] = u"{%1}"_s.arg(formulas[1 - i].toObject()[u"name"_s].toString());
                     formulas[i] = o;
                 }
                 f[u"formulas"_s] = formulas;
             });
         },
         1, "prin alte formule"},
        // Texts past their bounds.
        {"a header line of 100,000 placeholders",
         [&](Parts p) {
             return withDefinition(p, [](QJsonObject &d) {
                 QString line;
                 for (int i = 0; i < 100000; ++i)
                     line += u"{N%1}"_s.arg(i);
                 d[u"header"_s] = QJsonArray{line};
             });
         },
         1, "un rand din antet are"},
        {"a text of 4 MB",
         [&](Parts p) {
             return withFitting(p, [](QJsonObject &f) {
                 f[u"texts"_s] = QJsonArray{QJsonObject{{u"name"_s, u"TextValuta"_s},
                                                        {u"text"_s, QString(4 << 20, u'x')}}};
             });
         },
         1, "textul TextValuta are 4194304 caractere"},
        // A definition named rather than carried: a name, never a path.
        {"a packaged definition by name",
         [&](Parts p) { return named(p, u"CRRaportVanzariUnboundSimplu"_s); }, 0, "TOTAL GENERAL"},
        {"/dev/zero as the definition", [&](Parts p) { return named(p, u"/dev/zero"_s); }, 1,
         "\"definition\""},
        {"a pipe as the definition", [&](Parts p) { return named(p, fifo); }, 1, "\"definition\""},
        {"a definition up the folders", [&](Parts p) { return named(p, u"../../../etc/shadow"_s); },
         1, "\"definition\""},
        // A value of 10 MB is named by its beginning only.
        {"a column kind of 10 MB",
         [&](Parts p) {
             QJsonArray columns = p.header.value(u"columns"_s).toArray();
             QJsonObject c = columns[0].toObject();
             c[u"kind"_s] = QString(10 << 20, u'x');
             columns[0] = c;
             p.header[u"columns"_s] = columns;
             return sealed(p);
         },
         1, "caractere"},
    };
    for (const TamperCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString saved = path(u"rau.rvr"_s);
        const QString out = path(u"rau.txt"_s);
        QFile::remove(out);
        writeBytes(saved, c.make(original));
        const Exit e = runLimited(exportSaved(saved, out, u"txt"_s));
        EXPECT_TRUE(e.finished) << "no answer within a minute";
        EXPECT_EQ(e.status, QProcess::NormalExit) << "ended by a signal: " << e.code;
        if (!e.finished || e.status != QProcess::NormalExit)
            continue;
        EXPECT_EQ(e.code, c.exitCode) << e.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_FALSE(readFile(out).isEmpty()) << e.err.toStdString();
            if (c.says) {
                EXPECT_TRUE(readFile(out).contains(QString::fromUtf8(c.says)));
            }
            continue;
        }
        EXPECT_TRUE(e.err.contains(u"Raportul salvat %1 "_s.arg(saved))) << e.err.toStdString();
        EXPECT_TRUE(e.err.contains(QString::fromUtf8(c.says))) << e.err.toStdString();
        EXPECT_LT(e.err.size(), 2000) << "the message repeats what the file holds";
        EXPECT_FALSE(e.err.trimmed().endsWith(u".."_s)) << e.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }

    // Something that is no file at all is refused without being read.
    for (const QString &notAFile : {u"/dev/zero"_s, fifo, dir->path()}) {
        SCOPED_TRACE(notAFile.toStdString());
        const Exit e = runLimited(exportSaved(notAFile, path(u"rau.txt"_s)));
        ASSERT_TRUE(e.finished) << "no answer within a minute";
        ASSERT_EQ(e.status, QProcess::NormalExit);
        EXPECT_EQ(e.code, 1) << e.err.toStdString();
        EXPECT_TRUE(e.err.contains(u"Raportul salvat %1 "_s.arg(notAFile))) << e.err.toStdString();
    }
}

// A file whose every claim holds (a gigabyte of rows inflated from a megabyte) but that needs more
// memory than the process may have ends in the module's message, not in an abort.
TEST_F(HostileInput, AFileTooBigForMemoryIsRefusedNotAborted)
{
    if (kMemoryLimit == RLIM_INFINITY)
        GTEST_SKIP() << "the memory limit is off in a sanitizer build";
    Parts p = partsOf(bytesOf(path(u"bun.rvr"_s)));
    qsizetype texts = 0;
    for (int i = 1; i < int(p.header.value(u"texts"_s).toDouble()); ++i)
        texts += 4 + qFromLittleEndian<quint32>(p.payload.constData() + texts);
    // Two numbers and a text number a row, every cell zero.
    constexpr qint64 kRowBytes = 8 + 8 + 4;
    constexpr qint64 kRows = (qint64(1) << 30) / kRowBytes;
    p.header[u"rows"_s] = double(kRows);
    p.flags = 1;
    p.payload =
        compressed(quint32(texts + kRows * kRowBytes), p.payload.left(texts), kRows * kRowBytes);
    writeBytes(path(u"mare.rvr"_s), sealed(p));
    const Exit e = runLimited(exportSaved(path(u"mare.rvr"_s), path(u"mare.csv"_s)));
    ASSERT_TRUE(e.finished);
    ASSERT_EQ(e.status, QProcess::NormalExit) << "ended by a signal: " << e.code;
    EXPECT_EQ(e.code, 1) << e.err.toStdString();
    // Past the ceiling on rows, refused before anything is inflated.
    EXPECT_TRUE(e.err.contains(u"Raportul salvat %1 este deteriorat: are %2 randuri, cel mult "
                               u"4000000"_s.arg(path(u"mare.rvr"_s))
                                   .arg(kRows)))
        << e.err.toStdString();
}

// A request value longer than a spreadsheet cell holds is cut on the "Parametri" sheet with a
// mark that says so, not dropped.
TEST_F(HostileInput, ALongParameterIsCutVisiblyInTheSpreadsheet)
{
    Parts p = partsOf(bytesOf(path(u"bun.rvr"_s)));
    p.header[u"parameters"_s] = QJsonArray{QJsonObject{
        {u"label"_s, u"Client"_s}, {u"value"_s, QString(40000, u'x')}, {u"code"_s, u"C1"_s}}};
    writeBytes(path(u"lung.rvr"_s), sealed(p));
    const Exit e = runLimited(exportSaved(path(u"lung.rvr"_s), path(u"lung.xlsx"_s), u"xlsx"_s));
    ASSERT_EQ(e.code, 0) << e.err.toStdString();
    EXPECT_FALSE(e.err.contains(u"ERROR"_s)) << e.err.toStdString();
    const XlsxBook book(path(u"lung.xlsx"_s));
    const int sheet = int(book.sheetNames.indexOf(u"Parametri"_s));
    ASSERT_GE(sheet, 0);
    bool found = false;
    for (const XlsxCell &cell : book.cells(sheet))
        if (cell.value.startsWith(u"xxxx"_s)) {
            found = true;
            EXPECT_EQ(cell.value.size(), 32767);
            EXPECT_TRUE(cell.value.endsWith(u"xx [... taiat: 40000 caractere]"_s));
        }
    EXPECT_TRUE(found);
}

// A request file that is a device or huge is refused before it is read whole.
TEST_F(HostileInput, RequestFilesAreRegularAndSmall)
{
    const QString big = path(u"mare.json"_s);
    writeBytes(big, "{\"cmbTipRaport\": \"" + QByteArray(2 << 20, 'x') + "\"}");
    for (const QString &request : {u"/dev/zero"_s, big}) {
        SCOPED_TRACE(request.toStdString());
        const Exit e =
            runLimited({u"export"_s, u"--request"_s, request, u"--out"_s, path(u"r.csv"_s),
                        u"--format"_s, u"csv"_s, u"--demo"_s, path(u"demo.db"_s)});
        ASSERT_TRUE(e.finished);
        ASSERT_EQ(e.status, QProcess::NormalExit);
        EXPECT_EQ(e.code, 2) << e.err.toStdString();
        EXPECT_TRUE(e.err.contains(u"Fisierul cererii %1"_s.arg(request))) << e.err.toStdString();
        EXPECT_LT(e.err.size(), 2000);
    }
}

// Root's scheduled export into a shared sticky folder where another user planted a link to a file
// only root may read: the link is refused by name and the file stays; so are a pipe and a file of
// that user's. A link of root's own is followed, and stays a link.
TEST_F(HostileInput, WhatAnotherUserPlantedInASharedFolderIsRefused)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root, to own a link as another user";
    const QString shared = path(u"comun"_s), secret = path(u"secret"_s);
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(secret));
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    ::chmod(QFile::encodeName(secret).constData(), 0700);
    writeBytes(secret + u"/date"_s, "doar root");
    const QString planted = shared + u"/nightly.csv"_s;
    ASSERT_TRUE(QFile::link(secret + u"/date"_s, planted));
    ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), kOtherUser, kOtherUser), 0);

    const Exit refused = runLimited(exportSaved(path(u"bun.rvr"_s), planted));
    EXPECT_EQ(refused.code, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(u"Fisierul %1 nu poate fi scris"_s.arg(planted)))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(u"legatura simbolica a altui utilizator"_s));
    EXPECT_EQ(bytesOf(secret + u"/date"_s), "doar root");
    EXPECT_TRUE(QFileInfo(planted).isSymLink());

    // The same link as a folder in the middle of the path: neither the root-only file nor a new
    // file in the root-only folder is written.
    const QString middle = shared + u"/rapoarte"_s;
    ASSERT_TRUE(QFile::link(secret, middle));
    ASSERT_EQ(::lchown(QFile::encodeName(middle).constData(), kOtherUser, kOtherUser), 0);
    for (const QString &through : {middle + u"/date"_s, middle + u"/nou.csv"_s}) {
        SCOPED_TRACE(through.toStdString());
        const Exit e = runLimited(exportSaved(path(u"bun.rvr"_s), through));
        EXPECT_EQ(e.code, 1) << e.err.toStdString();
        EXPECT_TRUE(e.err.contains(
            u"Fisierul %1 nu poate fi scris: %2 este o legatura simbolica a altui utilizator"_s.arg(
                through, middle)))
            << e.err.toStdString();
    }
    EXPECT_EQ(bytesOf(secret + u"/date"_s), "doar root");
    EXPECT_EQ(QDir(secret).entryList(QDir::Files | QDir::Hidden), QStringList{u"date"_s});

    // A pipe or a file of that user's in the same folder would hand the export over to them.
    const QString fifo = shared + u"/pipe.csv"_s, theirs = shared + u"/al-lor.csv"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    writeBytes(theirs, "al lor");
    for (const QString &planted2 : {fifo, theirs}) {
        SCOPED_TRACE(planted2.toStdString());
        ASSERT_EQ(::chown(QFile::encodeName(planted2).constData(), kOtherUser, kOtherUser), 0);
        const Exit e = runLimited(exportSaved(path(u"bun.rvr"_s), planted2));
        ASSERT_TRUE(e.finished) << "the export waited on the pipe";
        EXPECT_EQ(e.code, 1) << e.err.toStdString();
        EXPECT_TRUE(e.err.contains(
            u"Fisierul %1 nu poate fi scris: apartine altui utilizator"_s.arg(planted2)))
            << e.err.toStdString();
    }
    EXPECT_EQ(bytesOf(theirs), "al lor");

    const QString own = shared + u"/al-meu.csv"_s;
    ASSERT_TRUE(QFile::link(secret + u"/date"_s, own));
    const Exit followed = runLimited(exportSaved(path(u"bun.rvr"_s), own));
    EXPECT_EQ(followed.code, 0) << followed.err.toStdString();
    EXPECT_TRUE(bytesOf(secret + u"/date"_s).startsWith("Grupa Produs,Cantitatea,Valoarea"));
    EXPECT_TRUE(QFileInfo(own).isSymLink());
}

// A pipe nobody opens for reading ends the export with a message a few seconds after the report is
// ready, rather than holding a scheduled export for ever; nothing of it stays in the temporary
// folder.
TEST_F(HostileInput, APipeNobodyReadsEndsTheExport)
{
    const QString fifo = path(u"tub-fara-cititor"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Exit e = runLimited(exportSaved(path(u"bun.rvr"_s), fifo));
    ASSERT_TRUE(e.finished) << "the export waited on the pipe";
    EXPECT_EQ(e.code, 1) << e.err.toStdString();
    EXPECT_TRUE(
        e.err.contains(u"Fisierul %1 nu poate fi scris: nimeni nu citeste din el"_s.arg(fifo)))
        << e.err.toStdString();
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({u"raport-vanzari.*.incomplet"_s}).isEmpty());
}

// In a folder every user may write, another user's export neither replaces root's read-only file
// nor takes it over; root's export over that user's file leaves it that user's, with its mode.
TEST_F(HostileInput, AReplacedFileKeepsItsOwnerAndAProtectedOneStays)
{
    if (!isRoot())
        GTEST_SKIP() << "needs root, to run an export as another user";
    const QString open = path(u"deschis"_s);
    ASSERT_TRUE(QDir().mkpath(open));
    ::chmod(QFile::encodeName(open).constData(), 0777);

    const QString rootsFile = open + u"/al-lui-root.csv"_s;
    writeBytes(rootsFile, "raportul lui root");
    ::chmod(QFile::encodeName(rootsFile).constData(), 0444);
    const Exit refused = runLimited(exportSaved(path(u"bun.rvr"_s), rootsFile), kOtherUser);
    EXPECT_EQ(refused.code, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(
        u"Fisierul %1 nu poate fi scris: permisiune refuzata (EACCES)"_s.arg(rootsFile)))
        << refused.err.toStdString();
    struct stat st
    {};
    ASSERT_EQ(::stat(QFile::encodeName(rootsFile).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(bytesOf(rootsFile), "raportul lui root");

    const QString theirs = open + u"/al-lor.csv"_s;
    writeBytes(theirs, "vechi");
    ::chown(QFile::encodeName(theirs).constData(), kOtherUser, kOtherUser);
    ::chmod(QFile::encodeName(theirs).constData(), 0640);
    const Exit replaced = runLimited(exportSaved(path(u"bun.rvr"_s), theirs));
    EXPECT_EQ(replaced.code, 0) << replaced.err.toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherUser);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(bytesOf(theirs).startsWith("Grupa Produs,"));
}

// Names the file system takes are written as given; one that is not UTF-8 is a wrong call, and
// standard output, given as "-" or /dev/stdout, may be a pipe.
TEST_F(HostileInput, EveryValidTargetNameIsWrittenAsGiven)
{
    const QString folder = path(u"nume"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString csv = folder + u"/r.csv"_s;
    ASSERT_EQ(runLimited(exportSaved(path(u"bun.rvr"_s), csv)).code, 0);
    const QByteArray expected = bytesOf(csv);
    ASSERT_TRUE(expected.startsWith("Grupa Produs,"));

    // 255 bytes, the longest name a folder holds, with two-byte letters in it.
    const QString longest = QString(100, QChar(0x0103)) + QString(51, u'a') + u".csv"_s;
    ASSERT_EQ(QFile::encodeName(longest).size(), 255);
    const Exit written = runLimited(exportSaved(path(u"bun.rvr"_s), folder + u'/' + longest));
    EXPECT_EQ(written.code, 0) << written.err.toStdString();
    EXPECT_EQ(bytesOf(folder + u'/' + longest), expected);

    // Through a shell, so that the name's bytes reach the program as they are.
    const ProgramRun notUtf8 =
        runProgram(u"sh"_s, {u"-c"_s,
                             u"\"$0\" export --saved \"$1\" --out \"$2\"$(printf "
                             u"'\\377').csv --format csv"_s,
                             QStringLiteral(RV_EXECUTABLE), path(u"bun.rvr"_s), folder + u"/x"_s});
    EXPECT_EQ(notUtf8.exitCode, 2) << notUtf8.err.toStdString();
    EXPECT_TRUE(notUtf8.err.contains(u"nu este text UTF-8 valid"_s)) << notUtf8.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);

    // QProcess reads standard output through a pipe.
    for (const QString &out : {u"-"_s, u"/dev/stdout"_s}) {
        SCOPED_TRACE(out.toStdString());
        const Exit piped = runLimited(exportSaved(path(u"bun.rvr"_s), out));
        EXPECT_EQ(piped.code, 0) << piped.err.toStdString();
        EXPECT_EQ(piped.out, expected);
        const Exit xlsx = runLimited(exportSaved(path(u"bun.rvr"_s), out, u"xlsx"_s));
        EXPECT_EQ(xlsx.code, 0) << xlsx.err.toStdString();
        EXPECT_TRUE(xlsx.out.startsWith("PK\x03\x04")) << xlsx.out.left(40).toStdString();
    }
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({u"raport-vanzari.*.incomplet"_s}).isEmpty());
}

} // namespace
