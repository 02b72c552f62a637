/*
 * Checks the claim scrambler from random numbers to disk. CRuntimeRandom and drawLinePermutation
 * are held to fixed values, and ClaimScrambler output is decoded back with decodeClaimFile.
 * ScrambledClaimFile is driven through full disks and failing syncs, provoked by SmallDisk and
 * setSyncCall. These tests show that a failure leaves the file ending at its last whole or last
 * durable claim, with the running key following on from that point.
 */
#include "common/claim_scrambler.h"

#include "common/claim_file_decoder.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <unistd.h>

using namespace common;
using testing_support::decodeClaimFile;

TEST(CRuntimeRandom, GivesTheOldRuntimeSequence)
{
    CRuntimeRandom random(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (const int value : expected) EXPECT_EQ(random.next(), value);
    CRuntimeRandom zero(0);
    EXPECT_EQ(zero.next(), 38);
}

TEST(LinePermutation, HoldsEveryRowOnceForEverySeed)
{
    for (std::uint32_t seed = 0; seed < 60; ++seed) {
        const auto permutation = drawLinePermutation(seed);
        // 63 distinct values, all below 63, mean each row appears exactly once.
        EXPECT_EQ(std::set<int>(permutation.begin(), permutation.end()).size(), 63u) << seed;
        EXPECT_LT(*std::max_element(permutation.begin(), permutation.end()), 63);
    }
}

TEST(LinePermutation, KeepsFirstDrawsAndGivesRepeatsTheUnusedRowsInOrder)
{
    CRuntimeRandom random(1);
    std::vector<int> draws;
    // Draws are taken modulo 62, so row 62 is never drawn and is always among the unused rows.
    for (int i = 0; i < 63; ++i) draws.push_back(random.next() % 62);
    std::vector<int> unused;
    for (int v = 0; v < 63; ++v)
        if (std::find(draws.begin(), draws.end(), v) == draws.end()) unused.push_back(v);

    const auto permutation = drawLinePermutation(1);
    // 41 % 62 is 41, so the first draw is kept as it is.
    EXPECT_EQ(permutation[0], 41);
    EXPECT_EQ(permutation[1], 18467 % 62);
    std::set<int> seen;
    size_t nextUnused = 0;
    for (int i = 0; i < 63; ++i) {
        // A first sighting keeps its draw; a repeat takes the lowest unused row not yet handed
        // out.
        if (seen.insert(draws[i]).second)
            EXPECT_EQ(permutation[i], draws[i]) << i;
        else
            EXPECT_EQ(permutation[i], unused.at(nextUnused++)) << i;
    }
    // Every unused row was handed out exactly once, so repeats and unused rows are equally many.
    EXPECT_EQ(nextUnused, unused.size());
}

namespace {

ClaimPage samplePage(const QByteArray& name)
{
    ClaimPage page;
    page.mark(1, 0);
    page.place(6, 0, name, 38);
    page.placeWhole(7, 139, "Z");
    // Bytes above 127 check that encoding keeps them.
    page.placeWhole(31, 0, "03/07/2009  \x80\xff\xe9");
    // Bytes whose sum with the key wraps, in a run long enough to be
    // encoded several bytes at once.
    page.placeWhole(40, 0, "\xff\xfe\x80\x81\x7f\x01\xc0\xe9\xff\xff\xbf\x80\xc1\xfe\xff\x7f\x80");
    return page;
}

// The bytes a ScrambledClaimFile is expected to write: the header, then each claim with the key
// running on.
QByteArray scramble(HeaderStyle style, std::uint32_t seed, const std::vector<ClaimPage>& pages)
{
    ClaimScrambler scrambler(style);
    QByteArray bytes = scrambler.start(seed);
    for (const auto& page : pages) bytes += scrambler.encodeClaim(page);
    return bytes;
}

} // namespace

TEST(ClaimScrambler, DecodesBackToEveryPageWithEitherHeader)
{
    // The blank page checks that rows holding only CR LF round-trip too.
    const std::vector<ClaimPage> pages{samplePage("Doe, Jane A"), samplePage("Roe, Rick"), ClaimPage()};
    for (const auto style : {HeaderStyle::Masked, HeaderStyle::Plain}) {
        const auto decoded = decodeClaimFile(scramble(style, 17, pages), style);
        ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
        ASSERT_EQ(decoded.pages.size(), pages.size());
        for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(decoded.pages[i].cells(), pages[i].cells()) << i;
        // The decoded header must equal the permutation drawn from the seed.
        EXPECT_EQ(decoded.permutation, drawLinePermutation(17));
    }
}

TEST(ClaimScrambler, HeaderIsMaskedOnlyForTheMaskedStyle)
{
    const auto permutation = drawLinePermutation(42);
    const QByteArray masked = ClaimScrambler(HeaderStyle::Masked).start(42);
    const QByteArray plain = ClaimScrambler(HeaderStyle::Plain).start(42);
    ASSERT_EQ(masked.size(), 63);
    ASSERT_EQ(plain.size(), 63);
    for (int i = 0; i < 63; ++i) {
        EXPECT_EQ(std::uint8_t(plain[i]), permutation[i]);
        // Masked header bytes differ from plain ones only by the xor with 0x55.
        EXPECT_EQ(std::uint8_t(masked[i]), permutation[i] ^ 0x55);
    }
}

TEST(ClaimScrambler, BlankRowsTakeTwoBytesAndTheKeyRunsOnAcrossClaims)
{
    ClaimScrambler scrambler(HeaderStyle::Masked);
    scrambler.start(5);
    const ClaimPage blank;
    const QByteArray first = scrambler.encodeClaim(blank);
    EXPECT_EQ(first.size(), 62 * 2 + 3); // only the form feed row holds a character
    // 62 blank rows at 2 bytes plus the form feed row at 3 make 127 bytes, so the key index ends
    // at 127 % 63 = 1.
    EXPECT_EQ(scrambler.keyIndex(), 127 % 63);
    const QByteArray second = scrambler.encodeClaim(blank);
    EXPECT_NE(second, first); // 127 is no multiple of 63: the key index moved on

    // A byte is (c + perm[k] + 64) ^ 0x55; the first one encodes the first
    // character of row perm[0] with k = 0.
    const auto& perm = scrambler.permutation();
    // Row perm[0] is written first. If it is the last row, it starts with the form feed; otherwise
    // the row is empty and its first byte is the CR.
    const std::uint8_t firstChar = perm[0] == 62 ? '\f' : '\r';
    EXPECT_EQ(std::uint8_t(first[0]), std::uint8_t((firstChar + perm[0] + 64) ^ 0x55));
}

TEST(ClaimScrambler, SameSeedSameBytes)
{
    const std::vector<ClaimPage> pages{samplePage("Doe, Jane")};
    EXPECT_EQ(scramble(HeaderStyle::Masked, 9, pages), scramble(HeaderStyle::Masked, 9, pages));
    // The seed alone decides the bytes: the same seed gives equal output, while 9 and 10 differ.
    EXPECT_NE(scramble(HeaderStyle::Masked, 9, pages), scramble(HeaderStyle::Masked, 10, pages));
}

namespace {

// While `failing` is above 0, each sync of `file` fails with EIO and counts it down.
void failSyncsOn(ScrambledClaimFile& file, int& failing)
{
    // failing is captured by reference, so the test can arm it between syncs, and it must outlive
    // the file's syncs. Once it reaches 0, the real fdatasync runs.
    file.setSyncCall([&failing](int fd) {
        if (failing == 0) return ::fdatasync(fd);
        --failing;
        errno = EIO;
        return -1;
    });
}

} // namespace

TEST(ScrambledClaimFile, WritesHeaderAndClaimsToDisk)
{
    testing_support::TempFolder folder;
    ScrambledClaimFile file(HeaderStyle::Masked);
    ASSERT_TRUE(file.create(folder.file("esclaim.txt")));
    EXPECT_FALSE(file.writeClaim(samplePage("x"))); // no order drawn yet
    ASSERT_TRUE(file.start(3));
    ASSERT_TRUE(file.writeClaim(samplePage("Doe, Jane")));
    file.close();
    // The file must hold exactly the in-memory header and claim bytes.
    EXPECT_EQ(folder.read("esclaim.txt"), scramble(HeaderStyle::Masked, 3, {samplePage("Doe, Jane")}));
}

// The disk fills part-way through a claim: the file then ends after the
// last whole claim, and once there is room again the next claim follows on
// with the key where it belongs, as if nothing had happened.
TEST(ScrambledClaimFile, AClaimThatDoesNotFitIsTakenBackOut)
{
    testing_support::SmallDisk disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    // Leaves room for only some of the up to 200 claims.
    disk.fillLeaving(1);
    ScrambledClaimFile file(HeaderStyle::Masked);
    ASSERT_TRUE(file.create(disk.file("esclaim.txt")));
    ASSERT_TRUE(file.start(5));

    std::vector<ClaimPage> pages;
    // The loop stops at the first claim that fails, which stays as pages.back().
    for (int i = 0; pages.size() < 200; ++i) {
        pages.push_back(samplePage("Patient " + QByteArray::number(i)));
        if (!file.appendClaim(pages.back())) break;
    }
    ASSERT_LT(pages.size(), 200u) << "the disk never filled";
    const std::vector<ClaimPage> fitted(pages.begin(), pages.end() - 1);
    const QByteArray whole = scramble(HeaderStyle::Masked, 5, fitted);
    ASSERT_NE(whole.size(), 4096) << "the disk filled between two claims, not part-way through one";
    EXPECT_FALSE(file.damaged());
    EXPECT_FALSE(file.errorString().isEmpty());
    // Both the object and the file on disk end after the last fitted claim. The error is reported
    // without marking the file damaged.
    EXPECT_EQ(file.length(), whole.size());
    EXPECT_EQ(QFileInfo(disk.file("esclaim.txt")).size(), whole.size());

    disk.makeRoom();
    // Retrying the refused claim must give the same bytes as scrambling all pages in one go, so
    // the key resumed at the cut.
    ASSERT_TRUE(file.appendClaim(pages.back()));
    ASSERT_TRUE(file.sync());
    ASSERT_TRUE(file.close());
    QFile written(disk.file("esclaim.txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), scramble(HeaderStyle::Masked, 5, pages));
}

TEST(ScrambledClaimFile, AHeaderThatDoesNotFitLeavesAnEmptyFileNotStarted)
{
    testing_support::SmallDisk disk(64 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    ScrambledClaimFile file(HeaderStyle::Masked);
    ASSERT_TRUE(file.create(disk.file("esclaim.txt")));
    // The disk is filled after create, so the 63-byte header itself cannot be written.
    disk.fillLeaving(0);
    EXPECT_FALSE(file.start(5));
    EXPECT_FALSE(file.started());
    EXPECT_FALSE(file.appendClaim(samplePage("Doe, Jane")));
    // No partial header is left behind.
    EXPECT_EQ(QFileInfo(disk.file("esclaim.txt")).size(), 0);
}

TEST(ScrambledClaimFile, AFailedSyncKeepsOnlyWhatTheLastGoodSyncMadeDurable)
{
    testing_support::TempFolder folder;
    ScrambledClaimFile file(HeaderStyle::Masked);
    int failingSyncs = 0;
    failSyncsOn(file, failingSyncs);
    ASSERT_TRUE(file.create(folder.file("esclaim.txt")));
    ASSERT_TRUE(file.start(3));
    ASSERT_TRUE(file.appendClaim(samplePage("Doe, Jane")));
    ASSERT_TRUE(file.sync());
    // The length made durable by the last good sync.
    const qint64 durable = file.durableLength();

    ASSERT_TRUE(file.appendClaim(samplePage("Roe, Richard")));
    ASSERT_TRUE(file.appendClaim(samplePage("Poe, Edgar")));
    // Arms one failing sync for the two claims not yet synced.
    failingSyncs = 1;
    EXPECT_FALSE(file.sync());
    // The failed sync cuts both the object and the file back to the durable length.
    EXPECT_EQ(file.length(), durable);
    EXPECT_EQ(QFileInfo(folder.file("esclaim.txt")).size(), durable);
    EXPECT_FALSE(file.damaged());

    // The next batch follows on from the first claim, not from the lost ones.
    ASSERT_TRUE(file.appendClaim(samplePage("Moe, Anna")));
    ASSERT_TRUE(file.sync());
    ASSERT_TRUE(file.close());
    EXPECT_EQ(folder.read("esclaim.txt"),
              scramble(HeaderStyle::Masked, 3, {samplePage("Doe, Jane"), samplePage("Moe, Anna")}));

    // When even the cut-back cannot be made durable, the file is not to be trusted.
    ScrambledClaimFile second(HeaderStyle::Masked);
    // Every sync fails, so the cut-back after the first failed sync cannot be made durable either.
    second.setSyncCall([](int) {
        errno = EIO;
        return -1;
    });
    ASSERT_TRUE(second.create(folder.file("second.txt")));
    ASSERT_TRUE(second.start(3));
    EXPECT_FALSE(second.sync());
    EXPECT_TRUE(second.damaged());
    // A damaged file refuses further claims.
    EXPECT_FALSE(second.appendClaim(samplePage("Doe, Jane")));
}

TEST(ScrambledClaimFile, ASyncedBatchCanBeTakenBackOutAndTheNextFollowsOnFromTheMark)
{
    testing_support::TempFolder folder;
    ScrambledClaimFile file(HeaderStyle::Masked);
    ASSERT_TRUE(file.create(folder.file("esclaim.txt")));
    ASSERT_TRUE(file.start(7));
    ASSERT_TRUE(file.appendClaim(samplePage("Doe, Jane")));
    ASSERT_TRUE(file.sync());
    // A Mark taken after a good sync records the length to return to.
    const ScrambledClaimFile::Mark batchStart = file.mark();
    ASSERT_TRUE(file.appendClaim(samplePage("Roe, Richard")));
    ASSERT_TRUE(file.sync());

    ASSERT_TRUE(file.cutBackTo(batchStart));
    // cutBackTo also sets the durable length to the mark. The bytes of the next claim show that
    // the key returns with it.
    EXPECT_EQ(file.length(), batchStart.length);
    EXPECT_EQ(file.durableLength(), batchStart.length);
    ASSERT_TRUE(file.appendClaim(samplePage("Moe, Anna")));
    ASSERT_TRUE(file.sync());
    ASSERT_TRUE(file.close());
    EXPECT_EQ(folder.read("esclaim.txt"),
              scramble(HeaderStyle::Masked, 7, {samplePage("Doe, Jane"), samplePage("Moe, Anna")}));
}

TEST(ScrambledClaimFile, AFirstBatchWhoseSyncFailedTakesTheHeaderWithIt)
{
    testing_support::TempFolder folder;
    ScrambledClaimFile file(HeaderStyle::Masked);
    // The very first sync fails.
    int failingSyncs = 1;
    failSyncsOn(file, failingSyncs);
    ASSERT_TRUE(file.create(folder.file("esclaim.txt")));
    ASSERT_TRUE(file.start(4));
    ASSERT_TRUE(file.appendClaim(samplePage("Doe, Jane")));
    EXPECT_FALSE(file.sync());
    // Nothing before that sync was durable, so the cut-back removes the header as well.
    EXPECT_EQ(file.length(), 0);
    // A claim is never written without the header before it.
    EXPECT_FALSE(file.started());
    EXPECT_FALSE(file.appendClaim(samplePage("Roe, Richard")));
    // start must be called again. With the same seed, the result equals a file holding Roe alone.
    ASSERT_TRUE(file.start(4));
    ASSERT_TRUE(file.appendClaim(samplePage("Roe, Richard")));
    ASSERT_TRUE(file.sync());
    ASSERT_TRUE(file.close());
    EXPECT_EQ(folder.read("esclaim.txt"), scramble(HeaderStyle::Masked, 4, {samplePage("Roe, Richard")}));
}
