// cmake --install into a prefix of its own, then the installed program run from there: what is
// installed, and which copy of a report definition the program reads.

#include "ReadBack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSummary = u"CRRaportVanzariUnboundSimplu.json"_s;
const QString kBuiltInTitle = u"RAPORT SUMAR AL VANZARILOR"_s;

ProgramRun start(const QString &program, const QStringList &arguments,
                 const QList<QPair<QString, QString>> &environment = {})
{
    return runProgram(program, arguments, {}, environment, 300000);
}

QSet<QString> filesUnder(const QString &root)
{
    QSet<QString> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    return files;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

class Install : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_prefix = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_prefix->isValid());
        const ProgramRun install =
            start(QStringLiteral(RV_CMAKE),
                  {u"--install"_s, QStringLiteral(RV_BUILD_DIR), u"--prefix"_s, s_prefix->path()});
        ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();
        s_installed = filesUnder(s_prefix->path());
        s_packaged = readFile(path(u"share/raport-vanzari/reports/"_s + kSummary)).toUtf8();
    }
    static void TearDownTestSuite() { s_prefix.reset(); }

    static QString path(const QString &relative) { return s_prefix->filePath(relative); }

    // A summary export of May on the demo database with the user's folder given; the text report.
    static ProgramRun exportSummary(const QString &configHome, QString *report)
    {
        const QString request = path(u"mai.json"_s);
        writeFile(request, R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
                               "Ladata": "2026-05-31", "lstSel": ["Grupa Produs"]})");
        const QString out = path(u"mai.txt"_s);
        QFile::remove(out);
        const ProgramRun run = start(path(u"bin/raport-vanzari"_s),
                                     {u"export"_s, u"--request"_s, request, u"--out"_s, out,
                                      u"--format"_s, u"txt"_s, u"--demo"_s, path(u"demo.db"_s)},
                                     {{u"XDG_CONFIG_HOME"_s, configHome}, {u"HOME"_s, configHome}});
        if (QFile::exists(out))
            *report = readFile(out);
        return run;
    }

    static inline std::unique_ptr<QTemporaryDir> s_prefix;
    static inline QSet<QString> s_installed;
    static inline QByteArray s_packaged;
};

TEST_F(Install, TheInstalledProgramRunsFromItsPrefix)
{
    // The program, its data, the site's copies of the definitions, its documentation and its
    // desktop entry, and nothing of the build.
    const QSet<QString> expected = {
        u"bin/raport-vanzari"_s,
        u"etc/raport-vanzari/reports/CRRaportVanzariUnbound.json"_s,
        u"etc/raport-vanzari/reports/CRRaportVanzariUnboundSimplu.json"_s,
        u"share/raport-vanzari/reports/CRRaportVanzariUnbound.json"_s,
        u"share/raport-vanzari/reports/CRRaportVanzariUnboundSimplu.json"_s,
        u"etc/raport-vanzari/reports/CRRaportVanzariUnboundComparatie.json"_s,
        u"share/raport-vanzari/reports/CRRaportVanzariUnboundComparatie.json"_s,
        u"share/raport-vanzari/reports/RaportTabel.xsd"_s,
        u"share/doc/raport-vanzari/README.md"_s,
        u"share/doc/raport-vanzari/LICENSE"_s,
        u"share/doc/raport-vanzari/administrare.md"_s,
        u"share/doc/raport-vanzari/ghid-utilizator.md"_s,
        u"share/doc/raport-vanzari/developer.md"_s,
        u"share/man/ro/man1/raport-vanzari.1.gz"_s,
        u"share/man/man1/raport-vanzari.1.gz"_s,
        u"share/applications/raport-vanzari.desktop"_s,
        u"share/applications/raport-vanzari-open.desktop"_s,
        u"share/mime/packages/raport-vanzari.xml"_s,
        u"share/metainfo/raport-vanzari.metainfo.xml"_s,
        u"share/icons/hicolor/scalable/apps/raport-vanzari.svg"_s,
        u"share/icons/hicolor/48x48/apps/raport-vanzari.png"_s,
    };
    EXPECT_EQ(s_installed, expected);

    const ProgramRun version = start(path(u"bin/raport-vanzari"_s), {u"--version"_s});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, u"raport-vanzari " RV_VERSION "\n"_s);

    // The Romanian page renders without a complaint from man and groff, with a date and the
    // sections an administrator looks for.
    const ProgramRun manual = start(u"man"_s,
                                    {u"--warnings"_s, u"-l"_s, u"-E"_s, u"UTF-8"_s,
                                     path(u"share/man/ro/man1/raport-vanzari.1.gz"_s)},
                                    {{u"MANWIDTH"_s, u"80"_s}, {u"MAN_KEEP_FORMATTING"_s, u""_s}});
    EXPECT_EQ(manual.exitCode, 0);
    EXPECT_EQ(manual.err, QString());
    const QString page = QString(manual.out).remove(QRegularExpression(u".\b"_s));
    for (const QString &heading :
         {u"SINOPSIS"_s, u"COMANDA EXPORT"_s, u"CEREREA"_s, u"STARE LA IESIRE"_s,
          u"NUMERE DE EROARE"_s, u"MEDIU"_s, u"FISIERE"_s, u"EXEMPLE"_s, u"VEZI SI"_s})
        EXPECT_TRUE(page.contains(u'\n' + heading + u'\n')) << heading.toStdString();
    EXPECT_TRUE(page.contains(u"--request FISIER.json"_s));
    EXPECT_TRUE(page.contains(u"raport-vanzari " RV_VERSION ""_s));
    EXPECT_TRUE(page.contains(QStringLiteral(RV_RELEASE_DATE)));
    EXPECT_TRUE(page.contains(u"etc/raport-vanzari/reports/NUME.json"_s));
}

// The administrator changes the site's copies: the guide names every one the package installs.
TEST_F(Install, TheAdministratorsGuideNamesEverySiteDefinition)
{
    const QString guide =
        readFile(qEnvironmentVariable("RV_SOURCE_DIR") + u"/doc/administrare.md"_s);
    int definitions = 0;
    for (const QString &file : s_installed) {
        if (!file.startsWith(u"etc/raport-vanzari/reports/"_s))
            continue;
        ++definitions;
        const QString name = QFileInfo(file).fileName();
        EXPECT_TRUE(guide.contains(u'`' + name + u'`')) << name.toStdString();
    }
    EXPECT_EQ(definitions, 3);
}

// Which copy of the summary definition a run reads: the user's folder, the site's folder and the
// packaged folder, each holding a copy with a title of its own, missing, or broken.
struct LookupCase
{
    const char *name;
    const char *user;      // the title of the user's copy; nullptr: none; "" a broken copy
    const char *site;      // the same for the site's copy
    const char *packaged;  // the same for the packaged copy
    const char *expected;  // the title the report shows; nullptr: the run fails
    const char *namedFile; // the failing copy the message names
};

const LookupCase kLookup[] = {
    {"user before site and packaged", "COPIA UTILIZATORULUI", "COPIA SITE", "COPIA PACHET",
     "COPIA UTILIZATORULUI", nullptr},
    {"site before packaged", nullptr, "COPIA SITE", "COPIA PACHET", "COPIA SITE", nullptr},
    {"packaged when the site has none", nullptr, nullptr, "COPIA PACHET", "COPIA PACHET", nullptr},
    {"built-in when no folder has one", nullptr, nullptr, nullptr, "RAPORT SUMAR AL VANZARILOR",
     nullptr},
    {"a broken site copy is named", nullptr, "", "COPIA PACHET", nullptr, "etc"},
    {"a broken user copy is named", "", "COPIA SITE", "COPIA PACHET", nullptr, "config"},
};

void PrintTo(const LookupCase &c, std::ostream *out)
{
    *out << c.name;
}

class DefinitionLookup : public Install, public ::testing::WithParamInterface<LookupCase>
{};

TEST_P(DefinitionLookup, ReadsTheFirstCopyInOrder)
{
    const LookupCase &c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString files[] = {home.filePath(u"config/raport-vanzari/reports/"_s + kSummary),
                             path(u"etc/raport-vanzari/reports/"_s + kSummary),
                             path(u"share/raport-vanzari/reports/"_s + kSummary)};
    const char *titles[] = {c.user, c.site, c.packaged};
    for (int i = 0; i < 3; ++i) {
        QFile::remove(files[i]);
        if (!titles[i])
            continue;
        QByteArray json = s_packaged;
        ASSERT_TRUE(json.contains(kBuiltInTitle.toUtf8()));
        json.replace(kBuiltInTitle.toUtf8(), QByteArray(titles[i]));
        writeFile(files[i], *titles[i] ? json : json.left(json.size() / 2));
    }

    QString report;
    const ProgramRun run = exportSummary(home.filePath(u"config"_s), &report);
    if (c.expected) {
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(report.contains(QString::fromUtf8(c.expected)))
            << report.left(400).toStdString();
        // The demo's dairy group sells every month.
        EXPECT_TRUE(report.contains(u"LACT"_s));
    } else {
        EXPECT_EQ(run.exitCode, 1);
        const QString named = QString::fromUtf8(c.namedFile) == u"etc"_s ? files[1] : files[0];
        EXPECT_TRUE(run.err.contains(named)) << run.err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DefinitionLookup, ::testing::ValuesIn(kLookup),
                         [](const ::testing::TestParamInfo<LookupCase> &row) {
                             std::string name = row.param.name;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
