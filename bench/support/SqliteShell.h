#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace bench {

// Seconds the sqlite3 shell takes to run one statement on the file, with the module's T-SQL
// functions loaded (the translated statements call them); its rows go to output, or nowhere.
inline double sqliteShellSeconds(const QString &file, const QString &sql,
                                 const QStringList &options = {}, const QString &output = {})
{
    QProcess p;
    p.setStandardOutputFile(output.isEmpty() ? QProcess::nullDevice() : output);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"),
            QStringList{QStringLiteral("-readonly"), QStringLiteral("-batch"),
                        QStringLiteral("-cmd"),
                        QStringLiteral(".load ") + QString::fromUtf8(RV_TSQL_EXTENSION)} +
                options + QStringList{file});
    p.write(sql.toUtf8() + ";\n");
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace bench
