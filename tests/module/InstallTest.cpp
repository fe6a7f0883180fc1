// cmake --install into a prefix of its own, then the installed program run from there.

#include "ReadBack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

ProgramRun start(const QString &program, const QStringList &arguments)
{
    return runProgram(program, arguments, {}, {}, 300000);
}

QSet<QString> filesUnder(const QString &root)
{
    QSet<QString> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    return files;
}

TEST(Install, TheInstalledProgramRunsFromItsPrefix)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const ProgramRun install =
        start(QStringLiteral(RV_CMAKE),
              {u"--install"_s, QStringLiteral(RV_BUILD_DIR), u"--prefix"_s, prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();

    // The program, its data, its documentation and its desktop entry, and nothing of the build.
    const QSet<QString> expected = {
        u"bin/raport-vanzari"_s,
        u"share/raport-vanzari/reports/CRRaportVanzariUnbound.json"_s,
        u"share/raport-vanzari/reports/CRRaportVanzariUnboundSimplu.json"_s,
        u"share/raport-vanzari/reports/RaportTabel.xsd"_s,
        u"share/doc/raport-vanzari/README.md"_s,
        u"share/man/man1/raport-vanzari.1.gz"_s,
        u"share/applications/raport-vanzari.desktop"_s,
        u"share/icons/hicolor/scalable/apps/raport-vanzari.svg"_s,
    };
    EXPECT_EQ(filesUnder(prefix.path()), expected);

    const QString program = prefix.filePath(u"bin/raport-vanzari"_s);
    const ProgramRun version = start(program, {u"--version"_s});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, u"raport-vanzari " RV_VERSION "\n"_s);

    const QString manual =
        run(u"gzip"_s, {u"-dc"_s, prefix.filePath(u"share/man/man1/raport-vanzari.1.gz"_s)});
    EXPECT_TRUE(manual.startsWith(u".TH RAPORT\\-VANZARI 1"_s)) << manual.left(200).toStdString();
    EXPECT_TRUE(manual.contains(u"\\-\\-request"_s));
    EXPECT_TRUE(manual.contains(u".SH COMANDA EXPORT"_s));

    // A title changed in the installed definition shows that the program reads its share folder.
    const QString definition =
        prefix.filePath(u"share/raport-vanzari/reports/CRRaportVanzariUnboundSimplu.json"_s);
    QString json = readFile(definition);
    ASSERT_TRUE(json.contains(u"RAPORT SUMAR AL VANZARILOR"_s));
    json.replace(u"RAPORT SUMAR AL VANZARILOR"_s, u"RAPORT SUMAR INSTALAT"_s);
    QFile file(definition);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json.toUtf8());
    file.close();

    const QString request = prefix.filePath(u"mai.json"_s);
    QFile requestFile(request);
    ASSERT_TRUE(requestFile.open(QIODevice::WriteOnly));
    requestFile.write(R"({"cmbTipRaport": "Sumar", "Deladata": "2026-05-01",
                          "Ladata": "2026-05-31", "lstSel": ["Grupa Produs"]})");
    requestFile.close();
    const QString out = prefix.filePath(u"mai.txt"_s);
    const ProgramRun batch =
        start(program, {u"export"_s, u"--request"_s, request, u"--out"_s, out, u"--format"_s,
                        u"txt"_s, u"--demo"_s, prefix.filePath(u"demo.db"_s)});
    ASSERT_EQ(batch.exitCode, 0) << batch.err.toStdString();
    const QString report = readFile(out);
    EXPECT_TRUE(report.contains(u"RAPORT SUMAR INSTALAT"_s)) << report.left(400).toStdString();
    // The demo's dairy group sells every month.
    EXPECT_TRUE(report.contains(u"LACT"_s));
}

} // namespace
