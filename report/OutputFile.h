#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace report {

// An export's file, written beside its target under a name that plainly marks it as unfinished
// ("NAME.XXXXXX.incomplet") and renamed over the target only once every byte is written,
// flushed and closed, so a failed or killed export never destroys the good file already there.
// A replaced file keeps its mode (and its owner, where the user may keep it); a file the user may
// not write, and a link on the way that belongs to another user, are refused. A target that is a
// device or a pipe, and "-" (standard output), get the whole export once it is complete.
//
// Every write, flush and close is checked; a failure throws db::Error naming the target with the
// system's reason, and the unfinished file is removed when the object goes.
class OutputFile
{
public:
    // Creates the unfinished file; throws db::Error when the folder refuses it.
    explicit OutputFile(const QString &target);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    const QString &target() const { return m_target; }
    // Where a writer that opens files by name writes: the unfinished file (or the device).
    const QString &writePath() const { return m_writePath; }
    // A write-only device over the open file, for writers that take a QIODevice; its first
    // failure is kept and thrown by write or commit.
    QIODevice &device();

    void write(const char *data, qsizetype size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // Flushes to disk, closes and puts the file in place of the target.
    void commit();
    // Throws db::Error naming the target with the reason.
    [[noreturn]] void fail(const QString &why) const;

private:
    class Device;
    void throwIfFailed() const;
    void openUnfinished(const QString &folder, const QString &name);
    void copyToStream();

    QString m_target;
    QString m_destination; // the regular file replaced, once every link is followed
    QString m_writePath;
    int m_fd = -1;
    int m_streamFd = -1; // the pipe, device or standard output written at the end
    int m_slot = -1;
    int m_errno = 0;
    bool m_stream = false;
    bool m_committed = false;
    std::unique_ptr<Device> m_device;
};

// Removes every unfinished export file of the process; safe to call from a signal handler.
void removeUnfinishedOutputs() noexcept;

// SIGTERM, SIGINT and SIGHUP remove the unfinished export files and then end the process as the
// signal would have, so the exit status names the signal.
void removeUnfinishedOutputsOnSignals();

} // namespace report
