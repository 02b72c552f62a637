/*
 * Checks writeWholeFile and copyWholeFile, which return an empty result on success and otherwise
 * an error carrying errno that describe turns into a message starting with the path. A write
 * replaces the content but keeps the target's permissions and any symbolic link. A failure, even
 * on a disk that fills part-way, leaves the target unchanged and no extra file beside it.
 * openRegularFile refuses FIFOs, folders and missing paths without blocking. Cases on a SmallDisk
 * go through SKIP_WITHOUT_SMALL_DISK.
 */
#include "platform/whole_file.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using platform::copyWholeFile;
using platform::writeWholeFile;
using testing_support::SmallDisk;
using testing_support::TempFolder;

namespace {

QStringList entriesOf(const QString& folder)
{
    // Hidden names are listed too, so a leftover temporary file whose name starts with a dot would
    // show up in the comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Content exactly `pages` pages long on the small disk, every byte the same.
QByteArray pagesOf(qint64 pages, char fill) { return QByteArray(pages * SmallDisk::kPage, fill); }

} // namespace

TEST(WholeFile, ReplacesTheContentAndKeepsTheTargetsPermissions)
{
    TempFolder folder;
    const QString path = folder.write("settings.cfg", "old and longer content");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Success returns no error, hence ASSERT_FALSE. The mode stays the 0600 set above rather than
    // a new file's default, and only the one file remains.
    ASSERT_FALSE(writeWholeFile(path, "new"));
    EXPECT_EQ(folder.read("settings.cfg"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(entriesOf(folder.path()), QStringList{"settings.cfg"});
}

TEST(WholeFile, NewFileForTheOwnerOnlyIsNotReadableByOthers)
{
    TempFolder folder;
    ASSERT_FALSE(writeWholeFile(folder.file("Zelt.cfg"), "x", platform::NewFileAccess::OwnerOnly));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.file("Zelt.cfg")).constData(), &info), 0);
    // OwnerOnly leaves no group or other permission bit on the new file.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST(WholeFile, WriteThroughASymbolicLinkKeepsTheLink)
{
    TempFolder folder;
    const QString real = folder.write("real.ini", "old");
    ASSERT_TRUE(QFile::link(real, folder.file("link.ini")));
    ASSERT_FALSE(writeWholeFile(folder.file("link.ini"), "new"));
    // The link remains a link, and the new content lands in the file it points to.
    EXPECT_TRUE(QFileInfo(folder.file("link.ini")).isSymLink());
    EXPECT_EQ(folder.read("real.ini"), "new");
}

TEST(WholeFile, MissingFolderIsReportedWithThePath)
{
    TempFolder folder;
    const auto error = writeWholeFile(folder.file("no/such/file.txt"), "x");
    ASSERT_TRUE(error);
    // The error keeps ENOENT, and describe begins with the full target path.
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_TRUE(platform::describe(*error).startsWith(folder.file("no/such/file.txt")));
}

// A disk that fills part-way through the write (one page free, three
// wanted) and one with nothing free: the target keeps its old content and
// no temporary file is left.
TEST(WholeFile, FullDiskLeavesTheTargetAsItWasAndNoTemporary)
{
    for (const qint64 freePages : {1, 0}) {
        SCOPED_TRACE(freePages);
        SmallDisk disk;
        SKIP_WITHOUT_SMALL_DISK(disk);
        disk.write("Zelt.cfg", "every setting");
        // The write wants three pages. With one page free it fails part-way; with none it fails at
        // once.
        disk.fillLeaving(freePages);

        const auto error = writeWholeFile(disk.file("Zelt.cfg"), pagesOf(3, 'n'));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ENOSPC);
        EXPECT_EQ(disk.read("Zelt.cfg"), "every setting");
        // Besides .filler from fillLeaving, only the target may remain.
        EXPECT_EQ(entriesOf(disk.path()), (QStringList{".filler", "Zelt.cfg"}));
    }
}

TEST(WholeFile, CopyIsCompleteAndGivesTheSourceDigest)
{
    TempFolder folder;
    QByteArray content;
    // Numbered lines make every part of the content different, so a dropped or repeated block
    // would change the result.
    for (int i = 0; i < 20000; ++i) content += QByteArray::number(i) + "\r\n";
    folder.write("ecsfile.txt", content);
    folder.write("out/ecsfile.txt", "older batch");

    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The digest passed in must end as the SHA-256 of the source, and the older target is fully
    // replaced.
    ASSERT_FALSE(copyWholeFile(folder.file("ecsfile.txt"), folder.file("out/ecsfile.txt"), &digest));
    EXPECT_EQ(folder.read("out/ecsfile.txt"), content);
    EXPECT_EQ(digest.result(), QCryptographicHash::hash(content, QCryptographicHash::Sha256));
}

TEST(WholeFile, CopyOntoAFullDiskFailsAndKeepsTheOlderTarget)
{
    SmallDisk disk;
    SKIP_WITHOUT_SMALL_DISK(disk);
    TempFolder folder;
    folder.write("ecsfile.txt", pagesOf(4, 'c'));
    disk.write("ecsfile.txt", "older batch");
    // Four pages to copy with two free: the copy fails with ENOSPC and the older target keeps its
    // content.
    disk.fillLeaving(2);

    const auto error = copyWholeFile(folder.file("ecsfile.txt"), disk.file("ecsfile.txt"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ENOSPC);
    EXPECT_EQ(disk.read("ecsfile.txt"), "older batch");
    EXPECT_EQ(entriesOf(disk.path()), (QStringList{".filler", "ecsfile.txt"}));
}

// Opening a FIFO for reading would wait for a writer for ever.
TEST(WholeFile, OnlyRegularFilesAreOpenedAndNothingBlocks)
{
    TempFolder folder;
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("pipe.SPL")).constData(), 0600), 0);
    QDir().mkpath(folder.file("dir.SPL"));
    folder.write("file.SPL", "text");

    for (const char* name : {"pipe.SPL", "dir.SPL", "missing.SPL"}) {
        QFile file;
        // openRegularFile returns an error for the FIFO, the folder and the missing name, and
        // leaves the QFile closed. For the regular file it returns no error and the file is open
        // for reading.
        EXPECT_TRUE(platform::openRegularFile(file, folder.file(name))) << name;
        EXPECT_FALSE(file.isOpen()) << name;
    }
    QFile file;
    ASSERT_FALSE(platform::openRegularFile(file, folder.file("file.SPL")));
    EXPECT_EQ(file.readAll(), "text");
    // A FIFO as the source makes the copy fail instead of waiting for a writer, and no target is
    // created.
    EXPECT_TRUE(copyWholeFile(folder.file("pipe.SPL"), folder.file("copy")));
    EXPECT_FALSE(folder.exists("copy"));
}
