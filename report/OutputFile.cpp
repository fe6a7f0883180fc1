#include "report/OutputFile.h"

#include "db/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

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

namespace {

// A file name may hold 255 bytes; the unfinished file's name keeps as much of the target's as
// fits beside its own ".XXXXXX.incomplet" (17 bytes).
constexpr qsizetype kLongestName = 255;
constexpr qsizetype kUnfinishedSuffix = 17;

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// Whether a link met on the way to the target may be followed: only one that belongs to the user
// running the export or to the owner of its folder, the rule the kernel applies in sticky folders,
// so that nobody else can point an export at a file of this user's.
bool mayFollow(const struct stat &link, const QString &linkPath)
{
    if (link.st_uid == ::geteuid())
        return true;
    struct stat folder
    {};
    return ::stat(QFile::encodeName(folderOf(linkPath)).constData(), &folder) == 0 &&
           folder.st_uid == link.st_uid;
}

// Whether an existing target is another user's file in a folder everybody may write and only owners
// may clear (/tmp and its kind): written to, it would hand the export to that user, or let them
// keep a file this user made. The kernel refuses such files to O_CREAT for the same reason.
bool plantedInSharedFolder(const struct stat &file, const QString &path)
{
    struct stat folder
    {};
    if (::stat(QFile::encodeName(folderOf(path)).constData(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
}

} // namespace

OutputFile::OutputFile(const QString &target) : m_target(target)
{
    // "-" is standard output; it is written as a pipe or a device is, below.
    const bool standardOutput = target == u"-"_s;
    QString path = standardOutput ? QString() : QFileInfo(target).absoluteFilePath();
    // Links on the way are checked one by one; the file they lead to is the one replaced.
    for (int hop = 0; !standardOutput; ++hop) {
        struct stat st
        {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        if (!mayFollow(st, path))
            fail(u"este o legatura simbolica a altui utilizator (%1), care nu se urmeaza"_s.arg(
                path));
        if (hop > 40)
            fail(systemReason(ELOOP));
        char to[4096];
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), to, sizeof to - 1);
        if (n < 0)
            fail(systemReason(errno));
        const QString next = QFile::decodeName(QByteArray(to, n));
        // A link of /proc names what it stands for (a pipe, a socket) rather than a path.
        if (!next.startsWith(u'/') && !QFileInfo::exists(folderOf(path) + u'/' + next) &&
            next.contains(u':'))
            break;
        path = QFileInfo(next).isAbsolute() ? next : QDir::cleanPath(folderOf(path) + u'/' + next);
    }

    struct stat st
    {};
    const bool exists = !standardOutput && ::stat(QFile::encodeName(target).constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        fail(systemReason(EISDIR));
    if (exists && plantedInSharedFolder(st, path))
        fail(u"apartine altui utilizator, intr-un dosar comun, si nu se suprascrie"_s);
    // /dev/stdout and its kin write where standard output goes, a file opened for appending too.
    struct stat out
    {};
    const bool isStandardOutput =
        standardOutput || (exists && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev &&
                           out.st_ino == st.st_ino);
    m_stream = isStandardOutput || (exists && !S_ISREG(st.st_mode));
    if (m_stream) {
        // A pipe, a device or standard output takes the whole export at the end, from a file of
        // its own: some writers (XLSX) go back in what they wrote.
        m_streamFd = isStandardOutput ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                      : ::open(QFile::encodeName(target).constData(),
                                               O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_streamFd < 0)
            fail(systemReason(errno));
        m_destination.clear();
        openUnfinished(QDir::tempPath(), u"raport-vanzari"_s);
    } else {
        if (exists) {
            // A file this user may not write is not replaced behind its owner's back, as cp
            // would not write it either.
            const int probe = ::open(QFile::encodeName(path).constData(),
                                     O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (probe < 0)
                fail(systemReason(errno));
            ::close(probe);
        }
        m_destination = path;
        openUnfinished(folderOf(path), QFileInfo(path).fileName());
        // A file replaced keeps its owner where this user may give it, and who may read it.
        if (exists) {
            if (::fchown(m_fd, st.st_uid, st.st_gid) != 0 &&
                ::fchown(m_fd, uid_t(-1), st.st_gid) != 0) {
                // The file stays this user's own, with the user's group.
            }
            ::fchmod(m_fd, st.st_mode & 07777);
        }
    }
    m_device = std::make_unique<Device>(*this);
}

void OutputFile::openUnfinished(const QString &folder, const QString &name)
{
    QString kept = name;
    while (!kept.isEmpty() && QFile::encodeName(kept).size() + kUnfinishedSuffix > kLongestName)
        kept.chop(kept.size() >= 2 && kept.at(kept.size() - 1).isLowSurrogate() ? 2 : 1);
    for (int attempt = 0; m_fd < 0; ++attempt) {
        static const char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString random;
        for (int i = 0; i < 6; ++i)
            random += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        m_writePath = u"%1/%2.%3.incomplet"_s.arg(folder, kept, random);
        const QByteArray file = QFile::encodeName(m_writePath);
        m_fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt > 100)) {
            const int error = errno;
            if (m_streamFd >= 0)
                ::close(m_streamFd);
            m_streamFd = -1;
            fail(systemReason(error));
        }
    }
    m_slot = claimSlot(QFile::encodeName(m_writePath));
}

OutputFile::~OutputFile()
{
    m_device.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_streamFd >= 0)
        ::close(m_streamFd);
    if (!m_committed || m_stream)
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
    if (m_stream) {
        copyToStream();
        return;
    }
    if (::fsync(m_fd) != 0)
        fail(systemReason(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(systemReason(errno));
    if (::rename(QFile::encodeName(m_writePath).constData(),
                 QFile::encodeName(m_destination).constData()) != 0)
        fail(systemReason(errno));
    m_committed = true;
    releaseSlot(m_slot);
    m_slot = -1;
    // The rename itself reaches the disk with its folder.
    const int folder =
        ::open(QFile::encodeName(folderOf(m_destination)).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void OutputFile::copyToStream()
{
    // A reader that went away is a failed write, not a signal that ends the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        fail(systemReason(errno));
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(systemReason(errno));
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(m_streamFd, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                fail(systemReason(w < 0 ? errno : ENOSPC));
            done += w;
        }
    }
    const int fd = m_streamFd;
    m_streamFd = -1;
    // A device or a pipe cannot be synced; that is no failure of the export.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int error = errno;
        ::close(fd);
        fail(systemReason(error));
    }
    if (::close(fd) != 0)
        fail(systemReason(errno));
    m_committed = true;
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
