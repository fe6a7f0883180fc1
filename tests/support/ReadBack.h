#pragma once

// Reading what a test wrote back: a file's text, the output of a reader program such as
// pdftotext or unzip, and what a program run to its end said. Failures are test failures.

#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program offscreen to its end with `input` on its standard input and `environment` added
// to the test's own.
inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
                             const QByteArray &input = {},
                             const QList<QPair<QString, QString>> &environment = {},
                             int timeoutMs = 120000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << program.toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

inline QString run(const QString &program, const QStringList &args)
{
    const ProgramRun r = runProgram(program, args, {}, {}, 60000);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

inline QString readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}
