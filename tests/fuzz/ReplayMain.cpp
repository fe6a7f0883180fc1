// Runs the fuzz target once over every file of the folders or files it is given (by default the
// folders RV_FUZZ_CORPUS names), so that the normal build keeps the target compiling and its
// corpus loading; a crash fails the test.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    if (given.isEmpty())
        given = qEnvironmentVariable("RV_FUZZ_CORPUS").split(u';', Qt::SkipEmptyParts);
    int inputs = 0;
    for (const QString &path : given) {
        QStringList files;
        if (QFileInfo(path).isDir())
            for (const QString &name : QDir(path).entryList(QDir::Files, QDir::Name))
                files << path + u'/' + name;
        else
            files << path;
        for (const QString &file : files) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                   size_t(bytes.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs run\n", inputs);
    return inputs > 0 ? 0 : 1;
}
