#include "report/OutputFile.h"

#include "db/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// Unfinished files of the process, kept where a signal handler may read them without locks.
struct PendingSlot
{
    std::atomic<bool> used{false};
    char path[4096] = {};
};
constexpr int kSlots = 16;
PendingSlot g_pending[kSlots];

int claimSlot(const QByteArray &path)
{
    if (path.size() >= qsizetype(sizeof g_pending[0].path))
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        PendingSlot &s = g_pending[i];
        if (s.used.load())
            continue;
        std::memcpy(s.path, path.constData(), std::size_t(path.size()) + 1);
        s.used.store(true);
        return i;
    }
    return -1;
}

void releaseSlot(int slot)
{
    if (slot >= 0)
        g_pending[slot].used.store(false);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void onSignal(int number)
{
    removeUnfinishedOutputs();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

} // namespace

// Writes straight to the descriptor and remembers the first failure; later writes are refused.
class OutputFile::Device : public QIODevice
{
public:
    explicit Device(OutputFile &file) : m_file(file) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_file.m_errno != 0)
            return -1;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_file.m_fd, data + done, std::size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_file.m_errno = n < 0 ? errno : ENOSPC;
                setErrorString(systemReason(m_file.m_errno));
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    OutputFile &m_file;
};

OutputFile::OutputFile(const QString &target) : m_target(target)
{
    QFileInfo info(target);
    // A link is followed, so the file it names is replaced and the link stays.
    if (info.isSymLink() && info.exists())
        info = QFileInfo(info.canonicalFilePath());
    struct stat st
    {};
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    m_inPlace = ::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode);
    if (m_inPlace) {
        m_writePath = info.absoluteFilePath();
        m_fd = ::open(native.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (m_fd < 0)
            fail(systemReason(errno));
    } else {
        const QString folder = info.absolutePath();
        for (int attempt = 0; m_fd < 0; ++attempt) {
            static const char kLetters[] =
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
            QString random;
            for (int i = 0; i < 6; ++i)
                random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
            m_writePath = u"%1/%2.%3.incomplet"_s.arg(folder, info.fileName(), random);
            const QByteArray path = QFile::encodeName(m_writePath);
            m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && (errno != EEXIST || attempt > 100))
                fail(systemReason(errno));
        }
        m_slot = claimSlot(QFile::encodeName(m_writePath));
        // A file replaced keeps who may read it.
        if (::stat(native.constData(), &st) == 0)
            ::fchmod(m_fd, st.st_mode & 07777);
    }
    m_device = std::make_unique<Device>(*this);
}

OutputFile::~OutputFile()
{
    m_device.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_inPlace)
        ::unlink(QFile::encodeName(m_writePath).constData());
    releaseSlot(m_slot);
}

QIODevice &OutputFile::device()
{
    return *m_device;
}

void OutputFile::fail(const QString &why) const
{
    throw db::Error(db::kErrInvalidArgument,
                    u"Fisierul %1 nu poate fi scris: %2"_s.arg(m_target, why));
}

void OutputFile::throwIfFailed() const
{
    if (m_errno != 0)
        fail(systemReason(m_errno));
}

void OutputFile::write(const char *data, qsizetype size)
{
    if (m_device->write(data, size) != size)
        throwIfFailed();
}

void OutputFile::commit()
{
    throwIfFailed();
    // A device or a pipe cannot be synced; that is no failure of the export.
    if (::fsync(m_fd) != 0 && !(m_inPlace && (errno == EINVAL || errno == EROFS)))
        fail(systemReason(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(systemReason(errno));
    if (m_inPlace) {
        m_committed = true;
        return;
    }
    QFileInfo info(m_target);
    const QString destination =
        info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (::rename(QFile::encodeName(m_writePath).constData(),
                 QFile::encodeName(destination).constData()) != 0)
        fail(systemReason(errno));
    m_committed = true;
    releaseSlot(m_slot);
    m_slot = -1;
    // The rename itself reaches the disk with its folder.
    const int folder =
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void removeUnfinishedOutputs() noexcept
{
    for (PendingSlot &s : g_pending)
        if (s.used.load())
            ::unlink(s.path);
}

void removeUnfinishedOutputsOnSignals()
{
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

} // namespace report
