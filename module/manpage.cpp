// Writes the manual page of raport-vanzari, made from the texts of its --help, to the file named.

#include "module/CommandLine.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: rv-manpage OUTPUT.1\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(module::manPage().toUtf8()) < 0) {
        std::fprintf(stderr, "rv-manpage: %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
