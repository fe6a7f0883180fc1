/*
 * Test helper that runs the TDS listener binary as a child process against a given database, with
 * fixed credentials and a log file in a temporary directory, and builds FreeTDS ODBC connection
 * strings to reach it. The constructor blocks until the child prints its "port N" line, so port()
 * and connectionString() are usable once it returns. The destructor stops the child.
 * freeTdsPresent lets tests skip when the driver library is absent.
 */
#pragma once

// The TDS listener run as its own process for a test: started on a free port of 127.0.0.1,
// stopped when the object goes.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>

namespace tdstest {

inline const QString kUser = QStringLiteral("raport");
inline const QString kPassword = QStringLiteral("Parola#77");
inline const QString kFreeTdsLibrary =
    QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");

inline bool freeTdsPresent()
{
    return QFile::exists(kFreeTdsLibrary);
}

// The driver as an office names it, when odbcinst knows the name; else the library itself.
inline QString freeTdsDriver()
{
    QFile ini(QStringLiteral("/etc/odbcinst.ini"));
    // A plain substring match on the whole file, so any occurrence of the section header counts.
    if (ini.open(QIODevice::ReadOnly) && ini.readAll().contains("[FreeTDS]"))
        return QStringLiteral("FreeTDS");
    return kFreeTdsLibrary;
}

class ListenerProcess
{
public:
    explicit ListenerProcess(const QString &database, const QStringList &options = {})
    {
        m_log = m_dir.filePath(QStringLiteral("listener.log"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 leaves the port choice to the listener. Caller options follow the fixed
        // arguments.
        m_process.start(QStringLiteral(RV_TDS_LISTENER),
                        QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                    QStringLiteral("--db"), database, QStringLiteral("--user"),
                                    kUser, QStringLiteral("--password"), kPassword,
                                    QStringLiteral("--log"), m_log} +
                            options);
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("the listener does not start");
        // Loops until a whole line is buffered, since one read may bring a partial line; each wait
        // gets its own 10-second limit.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                throw std::runtime_error("the listener prints no port");
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("port "))
            throw std::runtime_error("the listener printed " + line.toStdString());
        // Skips the five characters of "port ", so "port 41234" gives 41234; a non-numeric rest
        // gives 0.
        m_port = line.mid(5).toInt();
    }
    ~ListenerProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    int port() const { return m_port; }
    // more is appended right after the password, so extra keys must start with ";", e.g.
    // ";Database=x".
    QString connectionString(const QString &password = kPassword, const QString &more = {}) const
    {
        return QStringLiteral("Driver=%1;Server=127.0.0.1;Port=%2;TDS_Version=7.4;"
                              "ClientCharset=UTF-8;UID=%3;PWD=%4%5")
            .arg(freeTdsDriver())
            .arg(m_port)
            .arg(kUser, password, more);
    }
    // What the listener saw: logins, statements, attentions and errors, a line each.
    QString log() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    // Declared before m_process, so it is destroyed after the process and the log stays until the
    // child is gone.
    QTemporaryDir m_dir;
    QString m_log;
    QProcess m_process;
    int m_port = 0;
};

} // namespace tdstest
