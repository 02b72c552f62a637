#include "after_session.h"

#include "listing_dispatch.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/whole_file.h"
#include "zeltwin/claimfile/clearing.h"
#include "zeltwin/send/batch_settings.h"
#include "zeltwin/claimfile/sent_record.h"
#include "zeltwin/claimfile/upload_mark.h"
#include "zeltwin/send/capture_journal.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/shell/string_functions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace zeltwin::listing {

namespace {

// A sent batch as the step after the session sees it: its settings, the
// file it was taken from and what of it went.
struct AfterSendBatch : BatchSettings {
    QString fileToSend;
    SentContent sent;
};

AfterSendBatch batchSettings(const ListingServices& s, bool statements, const PreparedBatch& batch)
{
    AfterSendBatch b{statements ? statementBatch(s.settings) : claimBatch(s.settings), {}, {}};
    b.fileToSend = batch.uploadPath(statements);
    b.sent = batch.sent;
    return b;
}

void removeIfPlain(const QString& path)
{
    if (mayBeWritten(path)) QFile::remove(path);
}

// A file with no write bit at all: the read-only attribute, which keeps
// the file from being emptied or deleted whoever asks.
bool readOnlyAttribute(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

void tellInTerminal(const ListingServices& s, const QString& text)
{
    if (s.showInTerminal) s.showInTerminal(QStringLiteral("\r\n") + text + QStringLiteral("\r\n"));
}

QString backupOf(const ListingServices& s, const AfterSendBatch& b)
{
    return batchBackupPath(s.backupFolder(), b.statements);
}

QByteArray readAll(const QString& path, qint64 at = 0, qint64 n = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(at)) return {};
    return n < 0 ? file.readAll() : file.read(n);
}

// What was sent, for its listing: the backup the upload was made from, or
// the sent bytes of the file when the backup is not the same. Never the
// live file as a whole: claims added during the session were not sent.
std::optional<QByteArray> sentBytes(const ListingServices& s, const AfterSendBatch& b)
{
    const SentContent& sent = b.sent;
    const QString backup = backupOf(s, b);
    const bool backupExists = QFileInfo(backup).isFile();
    QByteArray bytes = backupExists ? readAll(backup) : QByteArray();
    if (sent.size < 0) return backupExists ? std::optional(bytes) : std::nullopt; // the web hand-off sends the batch as backed up
    const auto isSent = [&sent](const QByteArray& content) {
        return content.size() == sent.size && QCryptographicHash::hash(content, QCryptographicHash::Sha256) == sent.sha256;
    };
    if (isSent(bytes)) return bytes;
    if (const auto file = platform::findExisting(b.fileToSend)) {
        bytes = readAll(*file, sent.offset, sent.size);
        if (isSent(bytes)) return bytes;
    }
    return std::nullopt;
}

// Whether the backup stands as the send wrote it: it then holds the batch,
// and is copied as it is, with no digest taken again.
bool backupStandsAsSent(const ListingServices& s, const AfterSendBatch& b)
{
    return b.sent.size >= 0 && b.sent.backup.size == b.sent.size && platform::stampOf(backupOf(s, b)) == b.sent.backup;
}

void printSentListing(const ListingServices& s, const AfterSendBatch& b)
{
    const QString copy = platform::pathForWriting(s.programFolder.file(QStringLiteral("RptFile.TMP")));
    platform::FileResult failed;
    if (backupStandsAsSent(s, b)) {
        failed = platform::copyWholeFile(backupOf(s, b), copy, nullptr, 0, platform::Durability::WorkingCopy);
    } else if (const auto bytes = sentBytes(s, b)) {
        failed = platform::writeWholeFile(copy, *bytes);
    } else {
        failed = platform::FileError{ENOENT, backupOf(s, b), QStringLiteral("the sent batch is not there")};
    }
    if (failed) {
        const QString what = b.statements ? QStringLiteral("statements") : QStringLiteral("claims");
        const QString text = QStringLiteral("The listing of the sent %1 was not printed: the copy %2 could not be made "
                                            "(%3).")
                                 .arg(what, copy, platform::describe(*failed));
        // An unattended run shows no terminal: the user must see it in a box.
        if (s.state.Unattended)
            s.prompter.message(text + QStringLiteral("\rOnce the cause is mended, print it with Tools, Re-print Today's "
                                                     "Report, %1.")
                                          .arg(b.statements ? QStringLiteral("Statement") : QStringLiteral("Claim")),
                               platform::Buttons::Ok, platform::Icon::Exclamation, QString::fromLatin1(kProgramTitle));
        else
            tellInTerminal(s, text);
        return;
    }
    if (b.cleanCR == QLatin1String("1") && platform::basic::UCase(b.repMethod) != QLatin1String("NONE"))
        StringFunctions::CleanLoneCRInFile(copy, s.prompter);
    runPlan(s, planListings(ListingOccasion::AfterSend, b.statements, b.repMethod, b.repFormat), copy);
    removeIfPlain(copy);
}

// The host confirmed the batch: its record normally exists already (the
// session writes it at the host's word); it is written here otherwise.
platform::FileResult ensureRecorded(const ListingServices& s, const AfterSendBatch& b, const QString& file,
                                    bool deleteWhenCleared)
{
    const QString recordPath = sentRecordPath(s.backupFolder(), b.statements);
    const SentContent& sent = b.sent;
    const auto record = readSentRecord(recordPath);
    if (record && record->sent.last().sha256 == sent.sha256 && record->sentLength() == sent.offset + sent.size)
        return std::nullopt;
    return recordBatch(recordPath, file, deleteWhenCleared, sent.offset, {sent.size, sent.sha256});
}

// Empties the sent file (ZeroByte wins) or deletes it: only what was sent
// is cleared, claims added to the file during the session stay in it.
void clearSentFile(const ListingServices& s, const AfterSendBatch& b)
{
    const bool empty = b.zeroByte != QLatin1String("0");
    if (!empty && b.deleteFile == QLatin1String("0")) return;
    const auto file = platform::findExisting(b.fileToSend);
    if (!file || !QFileInfo(*file).isFile()) return;
    // What went is recorded whatever the file allows, so it never goes again.
    if (b.sent.size > 0) {
        if (const auto error = ensureRecorded(s, b, *file, !empty)) {
            tellInTerminal(s, QStringLiteral("The sent %1s could not be recorded (%2); they were left in %3, and the "
                                             "next send asks before it sends them again.")
                                  .arg(b.statements ? QStringLiteral("statement") : QStringLiteral("claim"),
                                       platform::describe(*error), *file));
            return;
        }
        // The record has taken over from the note of the upload under way.
        removeUploadMark(uploadMarkPath(s.backupFolder(), b.statements));
    }
    if (readOnlyAttribute(*file)) {
        if (empty)
            s.prompter.message(QStringLiteral("Unable to create 0-byte file"), platform::Buttons::Ok,
                               platform::Icon::Information, QString::fromLatin1(kProgramTitle));
        return;
    }
    if (b.sent.size <= 0) return;
    finishRecordedClearing(s, b.statements);
}

} // namespace

QString clearingText(const Clearing& c, bool statements)
{
    const QString kind = statements ? QStringLiteral("statement") : QStringLiteral("claim");
    const QString sent = QStringLiteral("The sent %1s (%2 bytes)").arg(kind).arg(c.sent);
    switch (c.outcome) {
    case Clearing::Outcome::NothingRecorded:
        return {};
    case Clearing::Outcome::Deleted:
        return QStringLiteral("The %1 file %2 held only the sent %1s (%3 bytes) and was deleted.%4")
            .arg(kind, c.file)
            .arg(c.sent)
            .arg(c.lateOpener.isEmpty() ? QString() : QLatin1Char(' ') + c.lateOpener);
    case Clearing::Outcome::Cleared: {
        QString text = sent + QStringLiteral(" were removed from %1.").arg(c.file);
        if (c.emptiedInsteadOfDeleted)
            text = QStringLiteral("The %1 file %2 could not be deleted (%3); the sent %1s (%4 bytes) were removed from it.")
                       .arg(kind, c.file, c.why)
                       .arg(c.sent);
        if (c.kept > 0)
            text += QStringLiteral(" The %1s added to %2 during the session (%3 bytes) were kept for the next send.")
                        .arg(kind, c.file)
                        .arg(c.kept);
        if (!c.emptiedInsteadOfDeleted && !c.why.isEmpty()) text += QStringLiteral(" But %1.").arg(c.why);
        return text;
    }
    case Clearing::Outcome::Deferred:
        if (!c.nextStep.isEmpty())
            return sent + QStringLiteral(" stay in %1: %2. They will not be sent again: every send skips them. %3")
                              .arg(c.file, c.why, c.nextStep);
        return sent + QStringLiteral(" stay in %1 for now: %2. They will not be sent again; they are removed when "
                                     "the file is free, at the next start or before the next send.")
                          .arg(c.file, c.why);
    case Clearing::Outcome::Dropped:
        return QStringLiteral("The %1 file %2 was left as it is: %3.").arg(kind, c.file, c.why);
    case Clearing::Outcome::Failed:
        return QStringLiteral("Removing the sent %1s (%2 bytes) from %3 failed (%4). They will not be sent again; "
                              "the removal is tried again at the next start or before the next send.")
            .arg(kind)
            .arg(c.sent)
            .arg(c.file, c.why);
    }
    return {};
}

void finishRecordedClearing(const ListingServices& s, bool statements)
{
    const QString recordPath = sentRecordPath(s.backupFolder(), statements);
    // A capture cut short is undone at the sizes its files had when it
    // began; the clearing waits until then, so as not to move the claims
    // that the undoing cuts at.
    const auto record = readSentRecord(recordPath);
    if (record && captureCutShortOn(captureJournalPath(s.programFolder), record->file)) return;
    const QString text = clearingText(finishClearing(recordPath), statements);
    if (!text.isEmpty()) tellInTerminal(s, text);
}

bool AfterSession(const ListingServices& s, const QString& mode, const PreparedBatch& batch,
                  const SessionOutcome& outcome)
{
    if (s.state.Unloading) return false;
    const CService& c = s.settings;
    if (const auto marker = platform::findExisting(c.DownloadPath() + QStringLiteral("NORPT.") + c.Account()))
        QFile::remove(*marker);

    const QString effectiveMode = mode.isEmpty() ? QStringLiteral("SEND") : mode;
    if (effectiveMode != QLatin1String("SEND") && effectiveMode != QLatin1String("SENDSTATE")) return true;
    const AfterSendBatch b = batchSettings(s, effectiveMode == QLatin1String("SENDSTATE"), batch);

    if (b.repFormat != QLatin1String("CONNEX") && !batch.uploadFileSpec.isEmpty()) {
        if (const auto upload = platform::findExisting(batch.uploadFileSpec)) QFile::remove(*upload);
    }
    if (!outcome.uploadSucceeded && !s.state.Unattended) return true;
    printSentListing(s, b);
    if (!s.state.Unattended) clearSentFile(s, b);
    return true;
}

} // namespace zeltwin::listing
