// The administrator's guide shows a request and what the program prints for it; the commands are
// run as the guide gives them, through the shell, and must print what the guide shows. Its
// uninstall section undoes what its scheduled exports' section has the administrator create.

#include "ReadBack.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Example
{
    QString requestName; // the file the guide names for the request
    QByteArray request;
    QList<QPair<QString, QStringList>> commands; // each command with the lines it prints
};

// The example follows the marker: the request in a ```json block named by the text before it in
// backticks, then a ```console block of "$ command" lines and their output.
Example exampleOf(const QString &guide)
{
    Example example;
    const qsizetype marker = guide.indexOf(u"<!-- exemplu verificat"_s);
    if (marker < 0)
        return example;
    const QStringList lines = guide.mid(marker).split(u'\n');
    enum { Before, Json, BetweenBlocks, Console } where = Before;
    for (const QString &line : lines) {
        if (where == Before && line.contains(u".json`"_s)) {
            const qsizetype end = line.indexOf(u".json`"_s) + 5;
            const qsizetype start = line.lastIndexOf(u'`', end - 1) + 1;
            example.requestName = line.mid(start, end - start);
        } else if (where == Before && line == u"```json"_s) {
            where = Json;
        } else if (where == Json) {
            if (line == u"```"_s)
                where = BetweenBlocks;
            else
                example.request += line.toUtf8() + '\n';
        } else if (where == BetweenBlocks && line == u"```console"_s) {
            where = Console;
        } else if (where == Console) {
            if (line == u"```"_s)
                break;
            if (line.startsWith(u"$ "_s))
                example.commands.append({line.mid(2), {}});
            else if (!example.commands.isEmpty())
                example.commands.back().second << line;
        }
    }
    return example;
}

TEST(Documentation, TheGuidesExampleGivesWhatTheGuideShows)
{
    const QString guide =
        readFile(qEnvironmentVariable("RV_SOURCE_DIR") + u"/doc/administrare.md"_s);
    const Example example = exampleOf(guide);
    ASSERT_FALSE(example.requestName.isEmpty()) << "no example in doc/administrare.md";
    ASSERT_FALSE(example.commands.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile request(dir.filePath(example.requestName));
    ASSERT_TRUE(request.open(QIODevice::WriteOnly));
    request.write(example.request);
    request.close();

    // The program is found on PATH as an installed one would be; the demo database goes to the
    // data folder of a user of its own.
    const QString program = QStringLiteral(RV_EXECUTABLE);
    const QList<QPair<QString, QString>> environment = {
        {u"PATH"_s, QFileInfo(program).absolutePath() + u':' + qEnvironmentVariable("PATH")},
        {u"HOME"_s, dir.path()},
        {u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s)},
        {u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s)},
        {u"XDG_RUNTIME_DIR"_s, QString()}};
    for (const auto &[command, shown] : example.commands) {
        const ProgramRun r = runProgram(
            u"sh"_s, {u"-c"_s, u"cd \"$0\" && "_s + command, dir.path()}, {}, environment, 300000);
        EXPECT_EQ(r.exitCode, 0) << command.toStdString() << "\n" << r.err.toStdString();
        // CSV lines end in CR LF; the guide shows them as a terminal does.
        QStringList printed = QString(r.out).remove(u'\r').split(u'\n');
        if (!printed.isEmpty() && printed.back().isEmpty())
            printed.removeLast();
        EXPECT_EQ(printed.join(u'\n').toStdString(), shown.join(u'\n').toStdString())
            << command.toStdString();
    }
}

// The guide's text from the heading that starts with `from` up to the next heading of the same
// level or above; lines inside ``` blocks (a script's comments) are not headings.
QString sectionOf(const QString &guide, const QString &from)
{
    const qsizetype level = from.indexOf(u' ');
    QStringList lines;
    bool inside = false, fenced = false;
    for (const QString &line : guide.split(u'\n')) {
        if (line.startsWith(u"```"_s))
            fenced = !fenced;
        const qsizetype hashes = line.indexOf(u' ');
        const bool heading = !fenced && line.startsWith(u'#') && hashes > 0 &&
                             line.left(hashes) == QString(hashes, u'#');
        if (heading && inside && hashes <= level)
            break;
        if (heading && line.startsWith(from))
            inside = true;
        if (inside)
            lines << line;
    }
    return lines.join(u'\n');
}

// purge removes only the package's files: whatever the scheduled exports' section has the
// administrator create (a file, a folder, a user, a group, a crontab, a timer) is named in the
// uninstall section with a command that removes it.
TEST(Documentation, TheUninstallSectionRemovesWhatTheGuideHadCreated)
{
    const QString guide =
        readFile(qEnvironmentVariable("RV_SOURCE_DIR") + u"/doc/administrare.md"_s);
    const QString created = sectionOf(guide, u"## 5."_s);
    const QString removal = sectionOf(guide, u"### 6.2"_s);
    ASSERT_FALSE(created.isEmpty());
    ASSERT_FALSE(removal.isEmpty());

    const QRegularExpression pathPattern(u"/(?:etc|srv|var/lib|usr/local)/[A-Za-z0-9._/-]+"_s);
    QStringList removed;
    for (const QRegularExpressionMatch &m : pathPattern.globalMatch(removal))
        removed << m.captured();
    QStringList paths;
    for (const QRegularExpressionMatch &m : pathPattern.globalMatch(created))
        paths << m.captured();
    ASSERT_TRUE(paths.contains(u"/etc/raport/conectare"_s)) << paths.join(u' ').toStdString();
    for (const QString &path : paths) {
        // The package's own folders go with purge.
        if (path.startsWith(u"/etc/raport-vanzari/"_s))
            continue;
        const bool covered = std::any_of(removed.begin(), removed.end(), [&](QString r) {
            if (r.endsWith(u'/'))
                r.chop(1);
            return path == r || path.startsWith(r + u'/');
        });
        EXPECT_TRUE(covered) << path.toStdString() << " is not removed in section 6.2";
    }

    const QList<std::pair<QString, QString>> undo = {
        {u"useradd"_s, u"userdel"_s},
        {u"groupadd"_s, u"groupdel"_s},
        {u"crontab -u raport -e"_s, u"crontab -u raport -r"_s},
        {u"systemctl enable"_s, u"systemctl disable"_s},
    };
    for (const auto &[make, unmake] : undo) {
        ASSERT_TRUE(created.contains(make)) << make.toStdString();
        EXPECT_TRUE(removal.contains(unmake)) << unmake.toStdString();
    }
}

} // namespace
