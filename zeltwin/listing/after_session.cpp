#include "after_session.h"

#include "listing_dispatch.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "zeltwin/shell/shell_texts.h"
#include "zeltwin/shell/string_functions.h"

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
    if (source && QFileInfo(*source).isFile()) QFile::copy(*source, copy);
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

// Empties the sent file (ZeroByte wins) or deletes it.
void clearSentFile(const ListingServices& s, const BatchSettings& b)
{
    const auto file = platform::findExisting(b.fileToSend);
    if (b.zeroByte != QLatin1String("0")) {
        if (!file) return;
        QFile out(*file);
        if (!isPlainWritableFile(*file) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            s.prompter.message(QStringLiteral("Unable to create 0-byte file"), platform::Buttons::Ok,
                               platform::Icon::Information, QString::fromLatin1(kProgramTitle));
        return;
    }
    if (b.deleteFile != QLatin1String("0") && file) removeIfPlain(*file);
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
