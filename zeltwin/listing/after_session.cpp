#include "after_session.h"

#include "listing_dispatch.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/whole_file.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/shell/string_functions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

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

// Copies the sent file for the listings; false when no copy exists after.
bool makeReportCopy(const QString& from, const QString& copy)
{
    if (QFile::exists(copy)) QFile::remove(copy);
    const auto source = platform::findExisting(from);
    if (source && QFileInfo(*source).isFile()) platform::copyWholeFile(*source, copy);
    return QFile::exists(copy);
}

void printSentListing(const ListingServices& s, const BatchSettings& b)
{
    const QString copy = platform::pathForWriting(s.programFolder.file(QStringLiteral("RptFile.TMP")));
    if (!makeReportCopy(b.fileToSend, copy)) return;
    if (b.cleanCR == QLatin1String("1") && platform::basic::UCase(b.method) != QLatin1String("NONE"))
        StringFunctions::CleanLoneCRInFile(copy, s.prompter);
    runPlan(s, planListings(ListingOccasion::AfterSend, b.statements, b.method, b.format), copy);
    removeIfPlain(copy);
}

// How the file to send stands against what the upload carried: the
// practice software may have added claims to it during the session.
struct SentShare {
    enum class Kind { Exactly, ThenMore, Otherwise } kind = Kind::Otherwise;
    QByteArray rest; // what follows the sent content (ThenMore)
};

SentShare compareWithSent(const QString& path, const SentContent& sent)
{
    SentShare share;
    QFile file;
    if (sent.size < 0 || platform::openRegularFile(file, path) || file.size() < sent.size) return share;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (qint64 left = sent.size; left > 0;) {
        const QByteArray chunk = file.read(qMin<qint64>(left, 64 * 1024));
        if (chunk.isEmpty()) return share;
        digest.addData(chunk);
        left -= chunk.size();
    }
    if (digest.result() != sent.sha256) return share;
    share.rest = file.readAll();
    if (file.error() != QFileDevice::NoError) return {};
    share.kind = share.rest.isEmpty() ? SentShare::Kind::Exactly : SentShare::Kind::ThenMore;
    return share;
}

void tellInTerminal(const ListingServices& s, const QString& text)
{
    if (s.showInTerminal) s.showInTerminal(QStringLiteral("\r\n") + text + QStringLiteral("\r\n"));
}

// Empties the sent file (ZeroByte wins) or deletes it. Only what was sent
// is cleared: claims added to the file during the session stay in it, and
// a file that no longer begins with what was sent is left as it is.
void clearSentFile(const ListingServices& s, const BatchSettings& b)
{
    const bool empty = b.zeroByte != QLatin1String("0");
    if (!empty && b.deleteFile == QLatin1String("0")) return;
    const auto file = platform::findExisting(b.fileToSend);
    if (!file) return;
    const auto cannotEmpty = [&s] {
        s.prompter.message(QStringLiteral("Unable to create 0-byte file"), platform::Buttons::Ok,
                           platform::Icon::Information, QString::fromLatin1(kProgramTitle));
    };
    if (!isPlainWritableFile(*file)) {
        if (empty) cannotEmpty();
        return;
    }
    const QString kind = b.statements ? QStringLiteral("statement") : QStringLiteral("claim");
    const SentShare share = compareWithSent(*file, s.state.SentBatch);
    switch (share.kind) {
    case SentShare::Kind::Exactly:
        if (!empty)
            removeIfPlain(*file);
        else if (platform::writeWholeFile(*file, {}))
            cannotEmpty();
        return;
    case SentShare::Kind::ThenMore:
        if (const auto error = platform::writeWholeFile(*file, share.rest))
            tellInTerminal(s, QStringLiteral("The sent %1s could not be removed from %2 (%3); they will be sent again.")
                                  .arg(kind, *file, error->text));
        else
            tellInTerminal(s, QStringLiteral("The %1s added to %2 during the session were kept for the next send.")
                                  .arg(kind, *file));
        return;
    case SentShare::Kind::Otherwise:
        tellInTerminal(s, QStringLiteral("The %1 file %2 changed during the session; it was left as it is.")
                              .arg(kind, *file));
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
