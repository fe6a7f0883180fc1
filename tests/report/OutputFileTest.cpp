// An export's file against what another user may have prepared on its path: links met anywhere on
// the way, the unfinished file while it is written, names that are not text, and a pipe nobody
// reads.

#include "export/OutputFile.h"
#include "db/Error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr auto kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
const QByteArray kExport = "Grupa Produs,Valoarea\r\nCARNE,12.5\r\n";

// Read by the name's bytes, which a name that is not UTF-8 would not survive as a QString.
QByteArray bytesOf(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(nu exista)";
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Writes `kExport` to `target` as an export does; `whileOpen` runs between the writing and the
// commit. Returns the refusal's text, or nothing when the file was written.
QString exportTo(const QString &target, const std::function<void()> &whileOpen = {})
{
    try {
        exports::OutputFile file(target);
        file.write(kExport);
        if (whileOpen)
            whileOpen();
        file.commit();
    } catch (const db::Error &e) {
        return e.description();
    }
    return {};
}

mode_t modeOf(const QString &path)
{
    struct stat st
    {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// The unfinished files in `folder` with their modes, as another user's `ls -l` would see them.
std::vector<mode_t> unfinishedModes(const QString &folder)
{
    std::vector<mode_t> modes;
    for (const QString &name : QDir(folder).entryList({u"*.incomplet"_s}, QDir::Files))
        modes.push_back(modeOf(folder + u'/' + name));
    return modes;
}

class OutputFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray bytesPath(const QString &name) const { return QFile::encodeName(path(name)); }

    QTemporaryDir m_dir;
};

// Root's export along a path where another user planted links, in a folder everybody may write
// but that is not sticky, so the kernel's own rule for sticky folders does not step in: a link of
// theirs refuses the export by its name wherever it stands, and neither the root-only file nor its
// folder changes. The user's own link, and one of the folder's owner, are followed.
TEST_F(OutputFileTest, ALinkOfAnotherUserAnywhereOnThePathIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to own links as another user";
    const QString secret = path(u"secret"_s), open = path(u"deschis"_s), theirs = path(u"al-lor"_s);
    ASSERT_TRUE(QDir().mkpath(secret) && QDir().mkpath(open) && QDir().mkpath(theirs));
    ::chmod(QFile::encodeName(secret).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0777);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kOtherUser, kOtherUser), 0);
    const auto link = [](const QString &to, const QString &at, uid_t owner) {
        ASSERT_EQ(::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()),
                  0);
        ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
    };
    link(secret, open + u"/rapoarte"_s, kOtherUser);
    link(secret + u"/date"_s, open + u"/ultim.csv"_s, kOtherUser);
    link(u"rapoarte/date"_s, open + u"/lant"_s, 0);
    link(u"../secret"_s, open + u"/al-meu"_s, 0);
    link(secret, theirs + u"/l"_s, kOtherUser);
    link(secret, open + u"/ra\npoarte"_s, kOtherUser);
    link(u"bucla2"_s, open + u"/bucla1"_s, 0);
    link(u"bucla1"_s, open + u"/bucla2"_s, 0);

    struct Case
    {
        const char *name;
        QString target;
        QString refusal; // empty when the export is written to secret/date
    };
    const QString planted = u"%1 este o legatura simbolica a altui utilizator"_s;
    const Case cases[] = {
        {"in the middle, to a file", open + u"/rapoarte/date"_s,
         planted.arg(open + u"/rapoarte"_s)},
        {"in the middle, to a new file", open + u"/rapoarte/nou.txt"_s,
         planted.arg(open + u"/rapoarte"_s)},
        {"at the end", open + u"/ultim.csv"_s, planted.arg(open + u"/ultim.csv"_s)},
        {"reached through a link of the user's", open + u"/lant"_s,
         planted.arg(open + u"/rapoarte"_s)},
        {"relative with .. after the link", open + u"/rapoarte/../deschis/x"_s,
         planted.arg(open + u"/rapoarte"_s)},
        {"named with a line break, shown as a code", open + u"/ra\npoarte/date"_s,
         planted.arg(open + u"/ra\\x0apoarte"_s)},
        {"in a loop", open + u"/bucla1"_s, u"prea multe legaturi simbolice la rand (ELOOP)"_s},
        {"the user's own, relative, in the middle", open + u"/al-meu/date"_s, {}},
        {"the folder owner's, in the middle", theirs + u"/l/date"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(secret + u"/date"_s);
        QFile date(secret + u"/date"_s);
        ASSERT_TRUE(date.open(QIODevice::WriteOnly));
        date.write("doar root");
        date.close();
        const QString refusal = exportTo(c.target);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(bytesOf(QFile::encodeName(secret + u"/date"_s)), kExport);
        } else {
            EXPECT_TRUE(refusal.startsWith(u"Fisierul %1 nu poate fi scris: "_s.arg(c.target)))
                << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(c.refusal)) << refusal.toStdString();
            EXPECT_EQ(bytesOf(QFile::encodeName(secret + u"/date"_s)), "doar root");
        }
        EXPECT_EQ(QDir(secret).entryList(QDir::Files | QDir::Hidden), QStringList{u"date"_s});
        EXPECT_EQ(QDir(open).entryList(kEverything).size(), 7);
    }
    EXPECT_TRUE(QFileInfo(open + u"/al-meu"_s).isSymLink());
}

// A link to a name that is not UTF-8 writes that very name, byte for byte, and nothing else.
TEST_F(OutputFileTest, ALinkToANameThatIsNotTextWritesThatName)
{
    const QByteArray odd = bytesPath(u"x"_s) + "\xff\xfe.csv";
    ASSERT_EQ(::symlink("x\xff\xfe.csv", bytesPath(u"spre.csv"_s).constData()), 0);
    EXPECT_EQ(exportTo(path(u"spre.csv"_s)), QString());
    EXPECT_EQ(bytesOf(odd), kExport);
    EXPECT_EQ(bytesOf(bytesPath(u"spre.csv"_s)), kExport);
    // QDir cannot name it, so it goes here.
    ::unlink(odd.constData());
    ::unlink(bytesPath(u"spre.csv"_s).constData());
    EXPECT_TRUE(QDir(m_dir.path()).entryList(kEverything).isEmpty());
}

// While an export is written nobody else may read it, wherever it is staged; a new file takes the
// mode the umask gives any new file, and a replaced one keeps its own, only once in place.
TEST_F(OutputFileTest, TheUnfinishedFileIsTheUsersAloneUntilItIsInPlace)
{
    const mode_t previous = ::umask(027);
    const QString fresh = path(u"nou.csv"_s), kept = path(u"vechi.csv"_s);
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ::chmod(QFile::encodeName(kept).constData(), 0664);

    for (const QString &target : {fresh, kept}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_EQ(
            exportTo(target,
                     [&] { EXPECT_EQ(unfinishedModes(m_dir.path()), std::vector<mode_t>{0600}); }),
            QString());
    }
    EXPECT_EQ(modeOf(fresh), 0640u);
    EXPECT_EQ(modeOf(kept), 0664u);
    EXPECT_EQ(bytesOf(QFile::encodeName(kept)), kExport);

    // A device takes the export from a file of the temporary folder.
    const QString temporary = path(u"tmp"_s);
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QByteArray previousTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary));
    EXPECT_EQ(exportTo(u"/dev/null"_s,
                       [&] { EXPECT_EQ(unfinishedModes(temporary), std::vector<mode_t>{0600}); }),
              QString());
    if (previousTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTmp);
    ::umask(previous);
    EXPECT_TRUE(unfinishedModes(temporary).empty());
    EXPECT_TRUE(unfinishedModes(m_dir.path()).empty());
}

// A pipe nobody opens for reading fails the export after a few seconds instead of holding it for
// ever (the test's timeout guards against a hang); a reader that comes late still gets it whole.
TEST_F(OutputFileTest, APipeWithoutAReaderGivesUp)
{
    const QString fifo = path(u"tub"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString refusal = exportTo(fifo);
    EXPECT_TRUE(
        refusal.startsWith(u"Fisierul %1 nu poate fi scris: nimeni nu citeste din el"_s.arg(fifo)))
        << refusal.toStdString();

    QByteArray read;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            read = in.readAll();
    });
    EXPECT_EQ(exportTo(fifo), QString());
    reader.join();
    EXPECT_EQ(read, kExport);
}

} // namespace
