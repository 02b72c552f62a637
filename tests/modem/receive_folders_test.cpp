// The receive folders a killed ZeltWin leaves behind: only those of ended
// processes of this user go; a folder another running ZeltWin receives
// into, or anything else in the temporary folder, stays.

#include "support/temp_folder.h"
#include "zeltwin/line/receive_folders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The id of a process that has ended and been reaped.
qint64 endedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted(5000)) return 0;
    const qint64 pid = process.processId();
    process.waitForFinished(5000);
    return pid;
}

QString folderOf(qint64 pid, const char* suffix)
{
    return QStringLiteral("zelt-receive-%1-%2").arg(pid).arg(QLatin1String(suffix));
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(ReceiveFolders, AReceiveFolderIsNamedForItsProcess)
{
    EXPECT_EQ(zeltwin::receiveFolderTemplate(QStringLiteral("/var/tmp")),
              QStringLiteral("/var/tmp/zelt-receive-%1-XXXXXX").arg(::getpid()));
}

TEST(ReceiveFolders, OnlyFoldersOfEndedProcessesOfThisUserAreRemoved)
{
    testing_support::TempFolder temp;
    testing_support::TempFolder elsewhere;
    const qint64 ended = endedProcessId();
    ASSERT_GT(ended, 0);
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted(5000));

    // A stale one, with a half-received file in it.
    temp.write(folderOf(ended, "Ab12Cd") + QStringLiteral("/03021000.ABC"), "half a report");
    QDir().mkpath(temp.file(folderOf(ended, "Ef34Gh")));
    // The folder of this process (made the way a receive makes it) and of
    // a child that is running.
    QTemporaryDir own(zeltwin::receiveFolderTemplate(temp.path()));
    ASSERT_TRUE(own.isValid());
    temp.write(folderOf(child.processId(), "Ij56Kl") + QStringLiteral("/report"), "arriving");
    // Names the program does not give its folders, a file, and a link to a
    // folder that is not the program's.
    QDir().mkpath(temp.file(QStringLiteral("zelt-receive-Mn78Op")));
    QDir().mkpath(temp.file(QStringLiteral("other-%1-Qr90St").arg(ended)));
    temp.write(folderOf(ended, "file"), "not a folder");
    elsewhere.write(QStringLiteral("keep"), "someone's file");
    ASSERT_TRUE(QFile::link(elsewhere.path(), temp.file(folderOf(ended, "link"))));
    QStringList kept{QDir(own.path()).dirName(),
                     folderOf(child.processId(), "Ij56Kl"),
                     QStringLiteral("zelt-receive-Mn78Op"),
                     QStringLiteral("other-%1-Qr90St").arg(ended),
                     folderOf(ended, "file"),
                     folderOf(ended, "link")};
    // Another user's folder, where the test may give one away.
    if (::geteuid() == 0) {
        QDir().mkpath(temp.file(folderOf(ended, "Uv12Wx")));
        ASSERT_EQ(::chown(QFile::encodeName(temp.file(folderOf(ended, "Uv12Wx"))).constData(), 65534, 65534), 0);
        kept << folderOf(ended, "Uv12Wx");
    }
    kept.sort();

    EXPECT_EQ(zeltwin::removeStaleReceiveFolders(temp.path()), 2);
    EXPECT_EQ(entriesOf(temp.path()), kept);
    EXPECT_EQ(temp.read(folderOf(child.processId(), "Ij56Kl") + QStringLiteral("/report")), "arriving");
    EXPECT_EQ(elsewhere.read(QStringLiteral("keep")), "someone's file");

    child.kill();
    child.waitForFinished(5000);
}

TEST(ReceiveFolders, AMissingTemporaryFolderRemovesNothing)
{
    EXPECT_EQ(zeltwin::removeStaleReceiveFolders(QStringLiteral("/nonexistent/zelt-temp")), 0);
}

} // namespace
