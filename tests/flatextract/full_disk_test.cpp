// The extractor's working folder on a disk that fills part-way through a
// request: nothing torn or partial is handed over, the request stays to be
// made again, and the console says what failed.

#include "flatextract/data_folder.h"
#include "flatextract/flat_extractor.h"
#include "practice_fixture.h"
#include "common/claim_file_decoder.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

#include "platform/registry_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace flat;
using namespace flat_testing;

namespace {

// Runs the extractor with its working folder on a small disk filled so only a few pages stay free,
// then checks that a failed write leaves just the request files, unchanged, and an error naming
// the file. The fixture keeps the practice data and the registry in a separate temporary folder,
// so only the extractor's own output lands on the small disk. The expected answer sizes come from
// running the same request first in a roomy temporary folder, and those sizes set how much room
// each case leaves.
constexpr qint64 kDiskBytes = 64 * 1024;
constexpr qint64 kPage = testing_support::SmallDisk::kPage;

class FullDisk : public ::testing::Test {
protected:
    FullDisk() : disk(kDiskBytes), registry(folder.file("registry.ini"))
    {
        practice.files().writeTo(folder.file("data"));
        // The data path is stored with a trailing slash.
        registry.writeValue(kDentrixKey, "PATH", folder.file("data") + "/");
    }

    QByteArray run(const QString& work)
    {
        ExtractorRun r;
        r.workFolder = work;
        r.registry = &registry;
        // A fixed clock makes every run write the same bytes, so sizes measured in the roomy
        // folder match those on the small disk.
        r.now = QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9));
        const RunOutput said = runFlatExtract(r);
        EXPECT_EQ(said.out, "") << "standard output carries the version line alone";
        // Only the error stream is returned; tests compare it with the expected failure text, or
        // with empty on success.
        return said.errors;
    }
    QByteArray runOnDisk() { return run(disk.path()); }

    void writeOnDisk(const QString& name, const QByteArray& bytes) const
    {
        QFile file(disk.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    QByteArray readOnDisk(const QString& name) const
    {
        QFile file(disk.file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList filesOnDisk() const { return flat_testing::workingFiles(disk.path()); }

    // The claims command for `claims` copies of the fixture's claim, run
    // where there is room: the sizes of the answer files it makes.
    QPair<qint64, qint64> answerSizes(const QByteArray& selection)
    {
        testing_support::TempFolder roomy;
        roomy.write("actfile.txt", "c");
        roomy.write("select.txt", selection);
        run(roomy.path());
        // These are the sizes of the claim file and the report that the complete request writes.
        return {QFileInfo(roomy.file("ecsfile.txt")).size(), QFileInfo(roomy.file("report.zlt")).size()};
    }

    static QByteArray selectionOf(int claims)
    {
        QByteArray ids;
        // Every line repeats the fixture's one entry id, ending in CRLF, so the request asks for
        // that same claim `claims` times.
        for (int i = 0; i < claims; ++i) ids += QByteArray::number(kEntryId) + "\r\n";
        return ids;
    }

    testing_support::SmallDisk disk;
    testing_support::TempFolder folder;
    platform::RegistryStore registry;
    PracticeFixture practice;
};

// Rounds up to whole disk pages, so one byte over a page becomes two pages.
qint64 wholePages(qint64 bytes) { return (bytes + kPage - 1) / kPage * kPage; }

} // namespace

TEST_F(FullDisk, ClaimsThatDoNotAllFitAreNotHandedOverAndTheRequestStays)
{
    SKIP_WITHOUT_SMALL_DISK(disk);
    const QByteArray selection = selectionOf(15);
    const auto [claimBytes, reportBytes] = answerSizes(selection);
    // With more than six pages of claims, the four pages left by the first case cannot hold them.
    ASSERT_GT(claimBytes, 6 * kPage) << "the claims must outgrow the room left below";
    writeOnDisk("actfile.txt", "c");
    writeOnDisk("select.txt", selection);

    struct Case { const char* name; qint64 free; const char* failure; };
    const Case cases[] = {
        {"the claim file fills part-way through a claim", 4 * kPage, "Unable to write esclaim.txt: "},
        {"the claims fit, the report does not", wholePages(claimBytes), "Unable to write report.zlt: "},
    };
    for (const Case& c : cases) {
        // makeRoom clears the previous case's filler before the disk is filled again.
        disk.makeRoom();
        disk.fillLeaving(c.free / kPage);
        const QByteArray said = runOnDisk();
        EXPECT_TRUE(said.startsWith(c.failure)) << c.name << ": " << said.constData();
        EXPECT_TRUE(said.endsWith("No claims were handed over; select.txt is kept\n")) << c.name;
        // Neither the partly written file nor any answer file is left, and select.txt stays byte
        // for byte as written.
        EXPECT_EQ(filesOnDisk(), (QStringList{"actfile.txt", "select.txt"})) << c.name;
        EXPECT_EQ(readOnDisk("select.txt"), selection) << c.name;
    }

    // With room again the same request hands every claim over.
    disk.makeRoom();
    EXPECT_EQ(runOnDisk(), "");
    // On success actfile.txt and select.txt are gone, and only the two answers remain, each the
    // same size as in the roomy run.
    EXPECT_EQ(filesOnDisk(), (QStringList{"ecsfile.txt", "report.zlt"}));
    EXPECT_EQ(QFileInfo(disk.file("ecsfile.txt")).size(), claimBytes);
    EXPECT_EQ(QFileInfo(disk.file("report.zlt")).size(), reportBytes);
    const auto decoded = testing_support::decodeClaimFile(readOnDisk("ecsfile.txt"), common::HeaderStyle::Plain);
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    // The decoder yields one page per claim requested.
    EXPECT_EQ(decoded.pages.size(), 15u);
}

TEST_F(FullDisk, AListThatDoesNotFitIsNotHandedOverAndTheCommandStays)
{
    SKIP_WITHOUT_SMALL_DISK(disk);
    // Two thousand extra report records make the list too big for the two pages left below.
    for (int id = 1000; id < 3000; ++id)
        practice.extraReports << reportRecord({.id = id, .date = kClaimDate, .keyword = "DX2000", .text = kEntryText});
    practice.files().writeTo(folder.file("data"));
    // Command r asks for the list. When it fails, only actfile.txt remains, so the command can be
    // run again.
    writeOnDisk("actfile.txt", "r");
    disk.fillLeaving(2);

    const QByteArray said = runOnDisk();
    EXPECT_TRUE(said.startsWith("Unable to write batchtmp.txt: ")) << said.constData();
    EXPECT_EQ(filesOnDisk(), QStringList{"actfile.txt"});
}
