/*
 * Writes starting values into a settings object through its setters. DoDefault sets the full
 * default set and creates the Reports and Backup folders, while applyFirstRunValues writes a
 * shorter set and creates no folders. Both build the print-spool settings with
 * defaultSpoolSettings. The two helpers here place per-user files and create missing folders.
 */
#include "default_settings.h"

#include "clearinghouse.h"
#include "platform/file_resolver.h"
#include "platform/program_folder.h"
#include "zeltwin/shell/service.h"

#include <QDir>

namespace zeltwin {
namespace {

using platform::joinPath;

QString userFilePath(const DefaultContext& context, const QString& name)
{
    // With no application-data folder known, the per-user files fall back to the program folder
    // itself; otherwise they go in a subfolder of the application-data folder.
    if (context.appDataFolder.isEmpty()) return joinPath(context.programFolder, name);
    return joinPath(joinPath(context.appDataFolder, QStringLiteral("ZeltWin")), name);
}

void ensureFolder(const QString& path)
{
    // mkpath also creates any missing parent folders; an existing folder is left alone.
    if (!QDir(path).exists()) QDir().mkpath(path);
}

} // namespace

QString defaultSpoolSettings(const QString& programFolder)
{
    // The folder part is the Spool folder under the program folder, as platform::pathForWriting
    // gives it; the fixed suffix supplies the four fields that follow it.
    return platform::pathForWriting(joinPath(programFolder, QStringLiteral("Spool"))) + QStringLiteral("| M |0| M |0");
}

void DoDefault(CService& s, const QString& reportsFolder, const DefaultContext& context)
{
    s.setName(QStringLiteral("Zelt"));
    s.setProduction(QStringLiteral("1"));
    s.setDialAttempts(QStringLiteral("5"));
    s.setNumber(QString::fromLatin1(clearinghouse::kTollFreeNumber));
    s.setPhone(QString());
    s.setProtocol(QStringLiteral("ZMODEM"));
    s.setUploadPath(userFilePath(context, QStringLiteral("ECSFILE.TXT")));
    s.setStateUploadPath(userFilePath(context, QStringLiteral("STATFILE.TXT")));
    // The Reports folder is created before it is stored as the download path, so the stored path
    // names a folder that was made here when missing.
    ensureFolder(reportsFolder);
    s.setDownloadPath(reportsFolder);
    // The Backup folder is only created here; no setting stores its path.
    ensureFolder(platform::pathForWriting(joinPath(context.programFolder, QStringLiteral("Backup"))));
    s.setCompress(QStringLiteral("1"));
    s.setStateCompress(QStringLiteral("1"));
    s.setClaimDelete(QStringLiteral("1"));
    s.setStateDelete(QStringLiteral("1"));
    s.setZeroByte(QStringLiteral("0"));
    s.setStateZeroByte(QStringLiteral("0"));
    s.setPrinter(context.printerName);
    s.setRepMethod(QStringLiteral("LIST"));
    s.setStateRepMethod(QStringLiteral("LIST"));
    s.setRepFormat(QStringLiteral("IMAGE"));
    s.setStateRepFormat(QStringLiteral("IMAGE"));
    s.setCleanCR(QStringLiteral("0"));
    s.setStateCleanCR(QStringLiteral("0"));
    s.setLinesPerClaim(QStringLiteral("60"));
    s.setLinesPerState(QStringLiteral("66"));
    s.setPatNameFormat(QStringLiteral("LFM"));
    s.setStatePatNameFormat(QStringLiteral("FML"));
    s.setLinesToSkip(QStringLiteral("0"));
    s.setStateLinesToSkip(QStringLiteral("0"));
    s.setPayerName(QStringLiteral("1,49,30"));
    s.setPatientName(QStringLiteral("9,2,25"));
    s.setStatePatientName(QStringLiteral("6,3,25"));
    s.setDateOfService(QStringLiteral("43,2,8"));
    s.setStateDateOfService(QStringLiteral("35,52,6"));
    s.setClaimTotal(QStringLiteral("55,77,8"));
    s.setStateTotal(QStringLiteral("57,68,8"));
    s.setMaxLinesToPrint(QStringLiteral("56"));
    s.setStateMaxLinesToPrint(QStringLiteral("56"));
    s.setSpoolFolder(defaultSpoolSettings(context.programFolder));
    s.setStateSpoolFolder(defaultSpoolSettings(context.programFolder));
    s.setSpoolClaimQty(QStringLiteral("0"));
    s.setSpoolStateQty(QStringLiteral("0"));
    s.setLoginName(QString());
    s.setPassword(QString());
    s.setBrowser(QString::fromLatin1(kDefaultBrowser));
    s.setAutoLogin(QStringLiteral("1"));
    s.setWebSite(QString::fromLatin1(clearinghouse::kWebHost));
    s.setTrackMsg(QStringLiteral("0"));
}

void applyFirstRunValues(CService& s, const FirstRunContext& context)
{
    s.setName(QStringLiteral("Zelt"));
    // The first-run Number is a keyword rather than the toll-free digits that DoDefault stores.
    s.setNumber(QStringLiteral("TOLLFREE"));
    s.setProtocol(QStringLiteral("ZMODEM"));
    s.setDevice(context.deviceName);
    // Unlike DoDefault, the upload files always go in the program folder, whatever the
    // application-data folder is.
    s.setUploadPath(joinPath(context.programFolder, QStringLiteral("ECSFILE.TXT")));
    s.setStateUploadPath(joinPath(context.programFolder, QStringLiteral("STATFILE.TXT")));
    // The download path here ends with the platform separator, while DoDefault stores the folder
    // without one.
    s.setDownloadPath(context.reportsFolder + QLatin1Char(platform::kSeparator));
    s.setSpoolFolder(defaultSpoolSettings(context.programFolder));
    s.setStateSpoolFolder(defaultSpoolSettings(context.programFolder));
    s.setSpoolClaimQty(QStringLiteral("0"));
    s.setSpoolStateQty(QStringLiteral("0"));
    s.setBrowser(QString::fromLatin1(kDefaultBrowser));
    s.setAutoLogin(QStringLiteral("1"));
    s.setWebSite(QString::fromLatin1(clearinghouse::kWebHost));
    s.setTrackMsg(QStringLiteral("0"));
}

} // namespace zeltwin
