// What a send's work on the record costs when a large sent part waits in a
// file that cannot be cleared (another program keeps it open): it must not
// grow with that part. Prints the figures: the median time of one send's
// record work with 20 MB waiting and with next to nothing, and the same
// with every check comparing the whole part.

#include "support/temp_folder.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/claimfile/sent_record.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>
#include <vector>

using namespace zeltwin;

namespace {

constexpr qint64 kBatchBytes = 10 * 1024;
constexpr int kRounds = 7;

QByteArray batchOf(int n)
{
    QByteArray claims;
    for (int i = 0; claims.size() < kBatchBytes; ++i)
        claims += "CLAIM " + QByteArray::number(n) + '.' + QByteArray::number(i) + " SMITH JOHN 010203 D0120 100.00\r\n";
    return claims;
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file whose `waitingBytes` were sent and recorded batch by batch, held
// open by the practice software.
struct Waiting {
    Waiting(qint64 waitingBytes, bool endsKnown) : endsKnown_(endsKnown)
    {
        path = folder.write("claims.txt", {});
        recordPath = folder.file("Backup/ClaimsSent.rec");
        SentRecord r;
        QByteArray all;
        for (int n = 0; all.size() < waitingBytes; ++n) {
            const QByteArray batch = batchOf(n);
            all += batch;
            r.sent.append({batch.size(), QCryptographicHash::hash(batch, QCryptographicHash::Sha256)});
        }
        folder.write("claims.txt", all);
        holder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        r.file = path;
        struct stat info {};
        ::fstat(holder, &info);
        r.device = info.st_dev;
        r.inode = info.st_ino;
        if (endsKnown) r.endsSha256 = endsDigest(holder, all.size());
        if (!r.sent.isEmpty()) writeSentRecord(recordPath, r);
    }
    ~Waiting() { ::close(holder); }

    // One send: where the unsent part begins, whether it may be sent, the
    // new batch recorded after the host's word, and the clearing tried.
    qint64 sendMs(int n)
    {
        append(path, batchOf(1000000 + n));
        if (!endsKnown_) forgetEnds();
        QElapsedTimer timer;
        timer.start();
        const qint64 offset = unsentOffset(path, recordPath);
        EXPECT_FALSE(writeBackPending(path, recordPath));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        file.seek(offset);
        const QByteArray batch = file.readAll();
        EXPECT_LT(batch.size(), 2 * kBatchBytes) << "only the new batch goes";
        EXPECT_FALSE(recordBatch(recordPath, path, false, offset,
                                 {batch.size(), QCryptographicHash::hash(batch, QCryptographicHash::Sha256)}));
        ClearingOptions options;
        options.leaseWaitMs = 1;
        EXPECT_EQ(finishClearing(recordPath, options).outcome, Clearing::Outcome::Deferred);
        return timer.nsecsElapsed() / 1000;
    }

    // A record without the digest of its part's ends has every batch of it
    // compared, as every check did before there was one.
    void forgetEnds() const
    {
        auto r = readSentRecord(recordPath);
        if (!r) return;
        r->endsSha256.clear();
        writeSentRecord(recordPath, *r);
    }

    testing_support::TempFolder folder;
    QString path, recordPath;
    int holder = -1;
    bool endsKnown_;
};

// The median of `rounds` sends, in microseconds.
qint64 medianSend(qint64 waitingBytes, bool endsKnown)
{
    Waiting w(waitingBytes, endsKnown);
    std::vector<qint64> times;
    for (int n = 0; n < kRounds; ++n) times.push_back(w.sendMs(n));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

TEST(SentPart, TwentyMegabytesWaitingAddLittleToASend)
{
    const qint64 twenty = 20 * 1024 * 1024;
    const qint64 none = medianSend(0, true);
    const qint64 waiting = medianSend(twenty, true);
    const qint64 wholeCompared = medianSend(twenty, false);
    std::cout << "[ cost ] one send's record work, median of " << kRounds << ": nothing waiting " << none / 1000.0
              << " ms; 20 MB waiting " << waiting / 1000.0 << " ms (adds " << (waiting - none) / 1000.0
              << " ms); 20 MB waiting with the whole part compared at each check (as before the ends' digest) "
              << wholeCompared / 1000.0 << " ms (adds " << (wholeCompared - none) / 1000.0 << " ms)" << std::endl;
#ifndef ZELT_SANITIZED
    EXPECT_LT(waiting - none, 50 * 1000);
#endif
}
