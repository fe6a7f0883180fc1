#include "export/OutputFile.h"

#include "db/Error.h"
#include "report/SystemReason.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace report;

namespace exports {

namespace {

// Unfinished files of the process, kept where a signal handler may read them without locks: the
// folder held open and the name in it.
struct PendingSlot
{
    std::atomic<bool> used{false};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
constexpr int kSlots = 16;
PendingSlot g_pending[kSlots];

int claimSlot(int folder, const QByteArray &name)
{
    if (name.size() >= qsizetype(sizeof g_pending[0].name))
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        PendingSlot &s = g_pending[i];
        if (s.used.load())
            continue;
        s.folder = folder;
        std::memcpy(s.name, name.constData(), std::size_t(name.size()) + 1);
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

void onSignal(int number)
{
    removeUnfinishedOutputs();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

[[noreturn]] void refuse(const QString &target, const QString &why)
{
    throw db::Error(db::kErrInvalidArgument,
                    u"Fisierul %1 nu poate fi scris: %2"_s.arg(target, why));
}

// A path met on the way, as a message shows it: its letters, with the control characters another
// user may have put in a link to forge lines written after it shown as codes.
QString shown(const QByteArray &path)
{
    QString text;
    for (const QChar c : QFile::decodeName(path))
        text += c.category() == QChar::Other_Control
                    ? u"\\x%1"_s.arg(uint(c.unicode()), 2, 16, QChar(u'0'))
                    : QString(c);
    return text;
}

// A descriptor closed when it goes.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Where an export's file lies once every link on the way is followed: the folder, held open so
// that nothing renamed afterwards can move the export elsewhere, and the name in it.
struct Place
{
    Fd folder;
    QByteArray name; // empty when a folder was asked for
    bool exists = false;
    bool procLink = false; // a link of /proc naming a pipe or a socket, which is opened as it is
    struct stat st
    {};
};

// Past this many links a path goes round in circles, as the kernel counts.
constexpr int kMostLinks = 40;

// Walks `path` one name at a time as the kernel would, with the link rule of sticky folders on
// every link met: only one of the user's own, or of its folder's owner, is followed, so nobody else
// can point an export at a file of this user's. With `folderOnly` the whole path is a folder.
Place walk(const QString &target, const QByteArray &path, bool folderOnly)
{
    std::vector<QByteArray> ahead; // the names still to walk, the next one last
    const auto push = [&ahead](const QByteArray &more) {
        const QList<QByteArray> parts = more.split('/');
        for (auto it = parts.rbegin(); it != parts.rend(); ++it)
            if (!it->isEmpty() && *it != ".")
                ahead.push_back(*it);
    };
    Place place;
    QByteArray where; // the folder reached, for messages
    const auto startAt = [&](bool root) {
        place.folder.reset(::open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!place.folder)
            refuse(target, systemReason(errno));
        where.clear();
        if (!root) {
            char current[PATH_MAX];
            where = ::getcwd(current, sizeof current) ? QByteArray(current) : QByteArray(".");
            if (where == "/")
                where.clear();
        }
    };
    startAt(path.startsWith('/'));
    push(path);
    int links = 0;
    while (!ahead.empty()) {
        const QByteArray part = ahead.back();
        ahead.pop_back();
        const bool last = ahead.empty() && !folderOnly;
        if (part == "..") {
            if (last)
                refuse(target, systemReason(EISDIR));
            Fd up(::openat(place.folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up)
                refuse(target, systemReason(errno));
            place.folder = std::move(up);
            where.truncate(std::max<qsizetype>(0, where.lastIndexOf('/')));
            continue;
        }
        const QByteArray here = where + '/' + part;
        Fd node(::openat(place.folder.get(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!node) {
            if (errno == ENOENT && last) {
                place.name = part;
                return place;
            }
            refuse(target, systemReason(errno));
        }
        struct stat st
        {};
        if (::fstat(node.get(), &st) != 0)
            refuse(target, systemReason(errno));
        if (!S_ISLNK(st.st_mode)) {
            if (last) {
                place.name = part;
                place.exists = true;
                place.st = st;
                return place;
            }
            if (!S_ISDIR(st.st_mode))
                refuse(target, systemReason(ENOTDIR));
            place.folder = std::move(node);
            where = here;
            continue;
        }
        struct stat folder
        {};
        if (::fstat(place.folder.get(), &folder) != 0)
            refuse(target, systemReason(errno));
        if (st.st_uid != ::geteuid() && st.st_uid != folder.st_uid)
            refuse(target,
                   u"%1 este o legatura simbolica a altui utilizator, care nu se urmeaza"_s.arg(
                       shown(here)));
        if (++links > kMostLinks)
            refuse(target, systemReason(ELOOP));
        char to[PATH_MAX];
        const ssize_t n = ::readlinkat(node.get(), "", to, sizeof to);
        if (n < 0 || n == ssize_t(sizeof to))
            refuse(target, systemReason(n < 0 ? errno : ENAMETOOLONG));
        const QByteArray next(to, n);
        // A link of /proc names what it stands for ("pipe:[123]") rather than a path.
        struct stat named
        {};
        if (last && !next.startsWith('/') && next.contains(':') &&
            ::fstatat(place.folder.get(), next.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            if (::fstatat(place.folder.get(), part.constData(), &place.st, 0) != 0)
                refuse(target, systemReason(errno));
            place.name = part;
            place.exists = true;
            place.procLink = true;
            return place;
        }
        if (next.startsWith('/'))
            startAt(true);
        push(next);
        if (last && ahead.empty()) // a link to "/" or to "."
            refuse(target, systemReason(EISDIR));
    }
    if (!folderOnly)
        refuse(target, systemReason(EISDIR));
    return place;
}

// Whether an existing target is another user's file in a folder everybody may write and only owners
// may clear (/tmp and its kind): written to, it would hand the export to that user, or let them
// keep a file this user made. The kernel refuses such files to O_CREAT for the same reason.
bool plantedInSharedFolder(const struct stat &file, int folderFd)
{
    struct stat folder
    {};
    if (::fstat(folderFd, &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
}

// The mode a new file would take: what the program asks (0666) less the umask, read where the
// kernel shows it, since setting the umask to learn it would change it for every thread meanwhile.
mode_t newFileMode()
{
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mode_t(mask);
            }
    }
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return 0666 & ~mask;
}

// A pipe nobody reads would hold the export for ever, so a reader gets a few seconds to come.
constexpr int kReaderWaitSeconds = 5;

// Opens a pipe or a device for writing once something reads it; -1 with errno set otherwise.
int openWhenRead(const Place &place)
{
    const int flags =
        O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (place.procLink ? 0 : O_NOFOLLOW);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(kReaderWaitSeconds);
    for (;;) {
        const int fd = ::openat(place.folder.get(), place.name.constData(), flags);
        if (fd >= 0) {
            // With its reader there, the export waits on it as any writer to a pipe does.
            const int status = ::fcntl(fd, F_GETFL);
            if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
                const int error = errno;
                ::close(fd);
                errno = error;
                return -1;
            }
            return fd;
        }
        if (errno != ENXIO || std::chrono::steady_clock::now() >= deadline)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        errno = ENXIO;
    }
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
constexpr qsizetype kLongestName = NAME_MAX;
constexpr qsizetype kUnfinishedSuffix = 17;

} // namespace

OutputFile::OutputFile(const QString &target) : m_target(target)
{
    // "-" is standard output; it is written as a pipe or a device is, below.
    const bool standardOutput = target == u"-"_s;
    Place place;
    if (!standardOutput) {
        const QByteArray path = QFile::encodeName(target);
        if (path.isEmpty())
            fail(systemReason(ENOENT));
        // As open(2) with O_CREAT, a name ending in "/" can only be a folder.
        if (path.endsWith('/'))
            fail(systemReason(EISDIR));
        place = walk(target, path, false);
    }
    if (place.exists && S_ISDIR(place.st.st_mode))
        fail(systemReason(EISDIR));
    if (place.exists && plantedInSharedFolder(place.st, place.folder.get()))
        fail(u"apartine altui utilizator, intr-un dosar comun, si nu se suprascrie"_s);
    // /dev/stdout and its kin write where standard output goes, a file opened for appending too.
    struct stat out
    {};
    const bool isStandardOutput =
        standardOutput || (place.exists && ::fstat(STDOUT_FILENO, &out) == 0 &&
                           out.st_dev == place.st.st_dev && out.st_ino == place.st.st_ino);
    m_stream = isStandardOutput || (place.exists && !S_ISREG(place.st.st_mode));
    if (m_stream) {
        // A pipe, a device or standard output takes the whole export at the end, from a file of
        // its own: some writers (XLSX) go back in what they wrote.
        Place temporary = walk(target, QFile::encodeName(QDir::tempPath()), true);
        m_streamFd =
            isStandardOutput ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0) : openWhenRead(place);
        if (m_streamFd < 0 && errno == ENXIO)
            fail(u"nimeni nu citeste din el; exportul a renuntat dupa %1 secunde"_s.arg(
                kReaderWaitSeconds));
        if (m_streamFd < 0)
            fail(systemReason(errno));
        openUnfinished(temporary.folder.release(), "raport-vanzari");
    } else {
        if (place.exists) {
            // A file this user may not write is not replaced behind its owner's back, as cp
            // would not write it either.
            const int probe = ::openat(place.folder.get(), place.name.constData(),
                                       O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
            if (probe < 0)
                fail(systemReason(errno));
            ::close(probe);
            // A file replaced keeps who may read it, and its owner where this user may give it.
            m_mode = place.st.st_mode & 07777;
            m_owner = place.st.st_uid;
            m_group = place.st.st_gid;
        } else {
            m_mode = newFileMode();
        }
        m_destination = place.name;
        openUnfinished(place.folder.release(), place.name);
    }
    m_device = std::make_unique<Device>(*this);
}

void OutputFile::openUnfinished(int folder, const QByteArray &name)
{
    m_folder = folder;
    QByteArray kept = name.left(kLongestName - kUnfinishedSuffix);
    // A letter of several bytes is kept whole or not at all.
    if (kept.size() < name.size())
        while (!kept.isEmpty() && (uchar(name.at(kept.size())) & 0xC0) == 0x80)
            kept.chop(1);
    for (int attempt = 0; m_fd < 0; ++attempt) {
        static const char kLetters[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QByteArray random;
        for (int i = 0; i < 6; ++i)
            random += kLetters[QRandomGenerator::global()->bounded(62)];
        m_unfinished = kept + '.' + random + ".incomplet";
        // Readable by this user alone until it is whole and put in place.
        m_fd = ::openat(m_folder, m_unfinished.constData(),
                        O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0 && (errno != EEXIST || attempt > 100)) {
            const int error = errno;
            m_unfinished.clear();
            if (m_streamFd >= 0)
                ::close(m_streamFd);
            m_streamFd = -1;
            ::close(m_folder);
            m_folder = -1;
            fail(systemReason(error));
        }
    }
    m_slot = claimSlot(m_folder, m_unfinished);
}

OutputFile::~OutputFile()
{
    m_device.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_streamFd >= 0)
        ::close(m_streamFd);
    if (m_folder >= 0 && !m_unfinished.isEmpty() && (!m_committed || m_stream))
        ::unlinkat(m_folder, m_unfinished.constData(), 0);
    releaseSlot(m_slot);
    if (m_folder >= 0)
        ::close(m_folder);
}

QIODevice &OutputFile::device()
{
    return *m_device;
}

void OutputFile::fail(const QString &why) const
{
    refuse(m_target, why);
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
    // Whole now, the file takes its owner and who may read it. A file system without modes (a
    // memory stick's) refuses fchmod and keeps its own rule, which is no failure of the export.
    if (m_owner != uid_t(-1) && ::fchown(m_fd, m_owner, m_group) != 0 &&
        ::fchown(m_fd, uid_t(-1), m_group) != 0) {
        // The file stays this user's own, with the user's group.
    }
    ::fchmod(m_fd, m_mode);
    if (::fsync(m_fd) != 0)
        fail(systemReason(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(systemReason(errno));
    if (::renameat(m_folder, m_unfinished.constData(), m_folder, m_destination.constData()) != 0)
        fail(systemReason(errno));
    m_committed = true;
    releaseSlot(m_slot);
    m_slot = -1;
    // The rename itself reaches the disk with its folder.
    const int folder = ::openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
            ::unlinkat(s.folder, s.name, 0);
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

} // namespace exports
