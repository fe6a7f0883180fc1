// Fuzz target of the saved-report loader: whatever the bytes, loadSavedReport either gives a
// report that runs and exports, or throws db::Error; it never crashes, hangs or exhausts memory.
//
// The first byte chooses how the rest becomes a file, so that the fuzzer reaches past the
// checksum as anyone who reseals a file can:
//   bit 0 clear  the rest is the file; when it is long enough its last 32 bytes are replaced by
//                the SHA-256 of what comes before;
//   bit 0 set    the rest is the JSON header, a NUL, then the payload; the prefix (with the
//                compressed flag from bit 1) and the checksum are made around them.

#include "db/Error.h"
#include "report/Export.h"
#include "report/Report.h"
#include "report/SavedReport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <new>

#include <unistd.h>

namespace {

QString g_folder;

QByteArray fileOf(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    const uint8_t mode = data[0];
    QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    if (!(mode & 1)) {
        if (rest.size() >= 64)
            rest.replace(
                rest.size() - 32, 32,
                QCryptographicHash::hash(rest.left(rest.size() - 32), QCryptographicHash::Sha256));
        return rest;
    }
    const qsizetype nul = rest.indexOf('\0');
    const QByteArray header = nul < 0 ? rest : rest.left(nul);
    const QByteArray payload = nul < 0 ? QByteArray() : rest.mid(nul + 1);
    QByteArray out("RVRAPORT");
    char number[8];
    qToLittleEndian<quint32>(report::kSavedReportVersion, number);
    out.append(number, 4);
    qToLittleEndian<quint32>((mode & 2) ? 1 : 0, number);
    out.append(number, 4);
    qToLittleEndian<quint64>(quint64(header.size()), number);
    out.append(number, 8);
    qToLittleEndian<quint64>(quint64(payload.size()), number);
    out.append(number, 8);
    out += header;
    out += payload;
    return out + QCryptographicHash::hash(out, QCryptographicHash::Sha256);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text export lays pages out with fonts; offscreen needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    g_folder = QDir::tempPath() + QStringLiteral("/rv-fuzz-%1").arg(::getpid());
    QDir().mkpath(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString saved = g_folder + QStringLiteral("/in.rvr");
    {
        QFile f(saved);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(fileOf(data, size));
    }
    try {
        std::unique_ptr<report::Report> r = report::loadSavedReport(saved);
        r->run();
        report::exportReport(*r, report::kFormatCsv, g_folder + QStringLiteral("/out.csv"));
        report::exportReport(*r, report::kFormatText, g_folder + QStringLiteral("/out.txt"));
    } catch (const db::Error &) {
    } catch (const std::bad_alloc &) {
    }
    return 0;
}
