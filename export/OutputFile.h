#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

#include <sys/types.h>

namespace exports {

// An export's file, written beside its target under a name that plainly marks it as unfinished
// ("NAME.XXXXXX.incomplet") and renamed over the target only once every byte is written,
// flushed and closed, so a failed or killed export never destroys the good file already there.
// The path is walked one name at a time: a link anywhere on it that belongs to neither the user nor
// its folder's owner is refused, and the folder reached is held open, so nothing moved on the way
// afterwards sends the export elsewhere. The unfinished file is readable by its owner alone; it
// takes the target's mode (a new file's under the umask) only as it is put in place, and a replaced
// file keeps its owner where the user may keep it. A file the user may not write is refused. A
// target that is a device or a pipe, and "-" (standard output), get the whole export once it is
// complete; a pipe nobody opens for reading within a few seconds fails the export.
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
    void openUnfinished(int folder, const QByteArray &name);
    void copyToStream();

    QString m_target;
    int m_folder = -1;         // where the unfinished file lies, held open from the walk
    QByteArray m_destination;  // the name in that folder the file replaces or takes
    QByteArray m_unfinished;   // the unfinished file's name in that folder
    mode_t m_mode = 0;         // the mode the file takes as it is put in place
    uid_t m_owner = uid_t(-1); // the owner and group a replaced file keeps, where it may
    gid_t m_group = gid_t(-1);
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

} // namespace exports
