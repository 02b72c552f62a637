#include "after_session.h"

#include "listing_dispatch.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/whole_file.h"
#include "sent_part.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/shell/string_functions.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace zeltwin::listing {

namespace {

struct BatchSettings {
    bool statements;
    QString format, method, cleanCR, zeroByte, deleteFile, fileToSend;
};

BatchSettings batchSettings(const ListingServices& s, bool statements)
{
    const CService& c = s.settings;
    if (statements)
        return {true, c.StateRepFormat(), c.StateRepMethod(), c.StateCleanCR(), c.StateZeroByte(), c.StateDelete(),
                s.state.StatementUploadPath};
    return {false, c.RepFormat(), c.RepMethod(), c.CleanCR(), c.ZeroByte(), c.ClaimDelete(), s.state.ClaimUploadPath};
}

// A regular file we may write: the only kind that is emptied or deleted
// (read-only files are left alone).
bool isPlainWritableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && (info.permissions() & QFileDevice::WriteOwner);
}

void removeIfPlain(const QString& path)
{
    if (isPlainWritableFile(path)) QFile::remove(path);
}

void tellInTerminal(const ListingServices& s, const QString& text)
{
    if (s.showInTerminal) s.showInTerminal(QStringLiteral("\r\n") + text + QStringLiteral("\r\n"));
}

// Copies the sent file for the listings; the failure when no copy could
// be made.
platform::FileResult makeReportCopy(const QString& from, const QString& copy)
{
    const auto source = platform::findExisting(from);
    if (!source) return platform::FileError{ENOENT, from, QString::fromLocal8Bit(std::strerror(ENOENT))};
    return platform::copyWholeFile(*source, copy);
}

void printSentListing(const ListingServices& s, const BatchSettings& b)
{
    const QString copy = platform::pathForWriting(s.programFolder.file(QStringLiteral("RptFile.TMP")));
    if (const auto failed = makeReportCopy(b.fileToSend, copy)) {
        tellInTerminal(s, QStringLiteral("The listing of the sent %1 was not printed: the copy %2 could not be made "
                                         "(%3).")
                              .arg(b.statements ? QStringLiteral("statements") : QStringLiteral("claims"), copy,
                                   platform::describe(*failed)));
        return;
    }
    if (b.cleanCR == QLatin1String("1") && platform::basic::UCase(b.method) != QLatin1String("NONE"))
        StringFunctions::CleanLoneCRInFile(copy, s.prompter);
    runPlan(s, planListings(ListingOccasion::AfterSend, b.statements, b.method, b.format), copy);
    removeIfPlain(copy);
}

// Empties the sent file (ZeroByte wins) or deletes it, in place: only what
// was sent is cleared, claims added to the file during the session stay in
// it, and a file that no longer begins with what was sent is left as it is.
void clearSentFile(const ListingServices& s, const BatchSettings& b)
{
    const bool empty = b.zeroByte != QLatin1String("0");
    if (!empty && b.deleteFile == QLatin1String("0")) return;
    const auto file = platform::findExisting(b.fileToSend);
    if (!file) return;
    if (!isPlainWritableFile(*file)) {
        if (empty)
            s.prompter.message(QStringLiteral("Unable to create 0-byte file"), platform::Buttons::Ok,
                               platform::Icon::Information, QString::fromLatin1(kProgramTitle));
        return;
    }
    const QString kind = b.statements ? QStringLiteral("statement") : QStringLiteral("claim");
    const SentPartRemoval removal = removeSentPart(*file, s.state.SentBatch, !empty);
    if (removal.emptiedInsteadOfDeleted)
        tellInTerminal(s, QStringLiteral("The %1 file %2 could not be deleted (%3); the sent %1s were removed from it.")
                              .arg(kind, *file, removal.error));
    switch (removal.outcome) {
    case SentPartRemoval::Outcome::Deleted:
        return;
    case SentPartRemoval::Outcome::Cleared:
        if (removal.kept > 0)
            tellInTerminal(s, QStringLiteral("The %1s added to %2 during the session (%3 bytes) were kept for the next send.")
                                  .arg(kind, *file)
                                  .arg(removal.kept));
        return;
    case SentPartRemoval::Outcome::StartChanged:
        tellInTerminal(s, QStringLiteral("The %1 file %2 changed during the session; it was left as it is.")
                              .arg(kind, *file));
        return;
    case SentPartRemoval::Outcome::Unchanged:
        tellInTerminal(s, QStringLiteral("The sent %1s could not be removed from %2 (%3); they will be sent again.")
                              .arg(kind, *file, removal.error));
        return;
    case SentPartRemoval::Outcome::Damaged:
        tellInTerminal(s, QStringLiteral("Removing the sent %1s from %2 failed part-way (%3); check the file before "
                                         "the next send.")
                              .arg(kind, *file, removal.error));
        return;
    }
}

} // namespace

bool AfterSession(const ListingServices& s, const QString& mode)
{
    if (s.state.Unloading) return false;
    const CService& c = s.settings;
    if (const auto marker = platform::findExisting(c.DownloadPath() + QStringLiteral("NORPT.") + c.Account()))
        QFile::remove(*marker);

    const QString effectiveMode = mode.isEmpty() ? QStringLiteral("SEND") : mode;
    if (effectiveMode != QLatin1String("SEND") && effectiveMode != QLatin1String("SENDSTATE")) return true;
    const BatchSettings b = batchSettings(s, effectiveMode == QLatin1String("SENDSTATE"));

    if (b.format != QLatin1String("CONNEX") && !s.state.UploadFileSpec.isEmpty()) {
        if (const auto upload = platform::findExisting(s.state.UploadFileSpec)) QFile::remove(*upload);
    }
    if (!s.state.UploadSucceeded && !s.state.Unattended) return true;
    printSentListing(s, b);
    if (!s.state.Unattended) clearSentFile(s, b);
    return true;
}

} // namespace zeltwin::listing
