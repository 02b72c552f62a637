// A claim file that cannot be changed safely: the clearing leaves it as it
// is, says what stands in the way in words the office can act on, and the
// next send still skips the sent part.

#include "claim_file_access.h"
#include "support/temp_folder.h"
#include "support/test_outcome.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/claimfile/sent_record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zeltwin;
using namespace claimfile_tests;

namespace {

// Recorded as the confirmed batch by its size and SHA-256: two 15-byte claims make 30 bytes, so
// the sent part ends at offset 30.
const QByteArray kSent = "CLAIM 1 SMITH\r\nCLAIM 2 JONES\r\n";
const QByteArray kAdded = "CLAIM 3 BROWN\r\n";
// Used as both the group and the user id the child switches to.
constexpr uid_t kOtherAccount = 65534;

// The clearing as another account runs it (forked, as that account), for
// what it says; nullopt where this test may not change accounts.
std::optional<QString> clearAs(uid_t account, const QString& recordPath)
{
    // The pipe brings the child's words back; only root may switch accounts, so any other caller
    // gets nullopt.
    int words[2];
    if (::getuid() != 0 || ::pipe(words) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(words[0]);
        // The group goes first because once the user id leaves root, setgid is no longer allowed;
        // on failure the child writes nothing and the parent returns an empty string.
        if (::setgid(account) != 0 || ::setuid(account) != 0) ::_exit(1);
        const Clearing c = finishClearing(recordPath);
        // Same layout as the in-process branch below, so both are checked the same way.
        const QByteArray text = (c.outcome == Clearing::Outcome::Deferred ? "deferred: " : "other: ")
                                + (c.why + QLatin1Char('|') + c.nextStep).toUtf8();
        (void)!::write(words[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(words[1]);
    QByteArray text;
    char piece[4096];
    // Reads to end of file, which comes only because the parent closed its own write end before
    // and the child's closes when it exits.
    for (ssize_t n; (n = ::read(words[0], piece, sizeof piece)) > 0;) text.append(piece, int(n));
    ::close(words[0]);
    ::waitpid(child, nullptr, 0);
    return QString::fromUtf8(text);
}

} // namespace

TEST(SentPart, WhatStandsInTheWayIsSaidAndTheSentPartSkipped)
{
    struct Case {
        const char* what;
        // Gets the QProcess so a case can start a holder that outlives the lambda; each pass kills
        // it at the end.
        std::function<void(const QString& path, QProcess& holder)> obstacle;
        bool asOtherAccount;  // the clearing runs as another account than the file's owner
        QStringList said;     // in the reason and the next step
    };
    const Case cases[] = {
        {"held open by another program",
         [](const QString& path, QProcess& holder) {
             // sleep gets the claim file as its standard input, so that process keeps it open for
             // up to 30 seconds.
             holder.setStandardInputFile(path);
             holder.start("sleep", {"30"});
             holder.waitForStarted();
         },
         false,
         {"another program has it open: sleep (process ", "must be closed before a send"}},
        {"read-only", [](const QString& path, QProcess&) { QFile::setPermissions(path, QFileDevice::ReadOwner); }, false,
         {"it is read-only", "every send skips them"}},
        {"another account's file, writable by this one",
         [](const QString& path, QProcess&) {
             // Owned by root but writable by others, so the other account can write to it without
             // owning it.
             QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                             | QFileDevice::WriteOther);
         },
         true,
         {"it belongs to the account root", "only a file's owner may keep other programs out of it",
          "chown nobody"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempFolder folder;
        // The folder and Backup are opened to every account, and the record made readable and
        // writable by all, so the other account can reach the record and write beside it; in Qt's
        // flags each hex digit covers one class of account.
        QFile::setPermissions(folder.path(), QFileDevice::Permissions(0x7777));
        const QString path = folder.write("claims.txt", kSent + kAdded);
        const QString recordPath = folder.file("Backup/ClaimsSent.rec");
        ASSERT_FALSE(recordBatch(recordPath, path, false, 0,
                                 {kSent.size(), QCryptographicHash::hash(kSent, QCryptographicHash::Sha256)}));
        QFile::setPermissions(folder.file("Backup"), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(recordPath, QFileDevice::Permissions(0x6666));
        QProcess holder;
        // Applied after recordBatch, so the record itself is made against a file with nothing in
        // the way.
        c.obstacle(path, holder);

        QString said;
        if (c.asOtherAccount) {
            const auto text = clearAs(kOtherAccount, recordPath);
            if (!text) SKIP_UNLESS_REQUIRED("only root can run the clearing as another account");
            said = *text;
        } else {
            const Clearing done = finishClearing(recordPath);
            said = (done.outcome == Clearing::Outcome::Deferred ? "deferred: " : "other: ") + done.why + '|'
                   + done.nextStep;
        }
        EXPECT_TRUE(said.startsWith("deferred: ")) << qPrintable(said);
        for (const QString& words : c.said) EXPECT_TRUE(said.contains(words)) << qPrintable(said);
        EXPECT_EQ(folder.read("claims.txt"), kSent + kAdded) << "left as it is";
        // The record still marks the first 30 bytes as sent, so the next send reads exactly
        // kAdded.
        EXPECT_EQ(readFrom(path, unsentOffset(path, recordPath)), kAdded) << "the next send skips the sent part";
        // Also called for cases that never started the holder.
        holder.kill();
        holder.waitForFinished();
    }
}
