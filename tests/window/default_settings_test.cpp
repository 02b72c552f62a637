/*
 * Checks what DoDefault and applyFirstRunValues write into a CService kept in a fresh temporary
 * folder. The fixture passes the program folder, an optional user app-data folder and a printer
 * name through DefaultContext, and names a Reports folder that does not exist yet. The cases cover
 * the full table of defaults, settings left as they were, the folders created, and where the claim
 * and statement files go depending on whether an app-data folder is given.
 */
#include "support/temp_folder.h"
#include "zeltwin/shell/clearinghouse.h"
#include "zeltwin/shell/default_settings.h"
#include "zeltwin/shell/service.h"

#include <QDir>
#include <gtest/gtest.h>

using testing_support::TempFolder;

namespace {

struct Defaults : ::testing::Test {
    TempFolder folder;
    // Declared after `folder`, so the folder exists and has its path before the service is built
    // on it.
    CService service{folder.path()};
    // Only a path at first; DoDefault is expected to create the folder.
    QString reports = folder.file("Reports");

    zeltwin::DefaultContext context(const QString& appData = QString())
    {
        // An empty appData stands for "no user folder".
        return {folder.path(), appData, QStringLiteral("Office Laser")};
    }
};

} // namespace

TEST_F(Defaults, EverySettingWithADefaultGetsIt)
{
    zeltwin::DoDefault(service, reports, context());
    // The spool value is the Spool folder followed by the suffix "| M |0| M |0".
    const QString spool = folder.file("Spool") + "| M |0| M |0";
    const std::pair<QString, QString> expected[] = {
        {service.Name(), "Zelt"}, {service.Production(), "1"}, {service.DialAttempts(), "5"},
        {service.Number(), zeltwin::clearinghouse::kTollFreeNumber}, {service.Phone(), ""},
        {service.Protocol(), "ZMODEM"}, {service.Compress(), "1"}, {service.StateCompress(), "1"},
        {service.ClaimDelete(), "1"}, {service.StateDelete(), "1"}, {service.ZeroByte(), "0"},
        {service.StateZeroByte(), "0"}, {service.Printer(), "Office Laser"}, {service.RepMethod(), "LIST"},
        {service.StateRepMethod(), "LIST"}, {service.RepFormat(), "IMAGE"}, {service.StateRepFormat(), "IMAGE"},
        {service.CleanCR(), "0"}, {service.StateCleanCR(), "0"}, {service.LinesPerClaim(), "60"},
        {service.LinesPerState(), "66"}, {service.PatNameFormat(), "LFM"}, {service.StatePatNameFormat(), "FML"},
        {service.LinesToSkip(), "0"}, {service.StateLinesToSkip(), "0"}, {service.PayerName(), "1,49,30"},
        {service.PatientName(), "9,2,25"}, {service.StatePatientName(), "6,3,25"},
        {service.DateOfService(), "43,2,8"}, {service.StateDateOfService(), "35,52,6"},
        {service.ClaimTotal(), "55,77,8"}, {service.StateTotal(), "57,68,8"}, {service.MaxLinesToPrint(), "56"},
        {service.StateMaxLinesToPrint(), "56"}, {service.SpoolFolder(), spool}, {service.StateSpoolFolder(), spool},
        {service.SpoolClaimQty(), "0"}, {service.SpoolStateQty(), "0"}, {service.LoginName(), ""},
        {service.Password(), ""}, {service.Browser(), zeltwin::kDefaultBrowser}, {service.AutoLogin(), "1"},
        {service.WebSite(), zeltwin::clearinghouse::kWebHost}, {service.TrackMsg(), "0"},
    };
    // The row index in the message identifies which setting differs.
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(expected[i].first, expected[i].second) << "row " << i;
}

TEST_F(Defaults, SiteDeviceAndPortStayUnsetAndFoldersExist)
{
    // An account set beforehand must survive DoDefault.
    service.setAccount("ABC");
    zeltwin::DoDefault(service, reports, context());
    EXPECT_EQ(service.Account(), "ABC");
    EXPECT_EQ(service.Device(), "");
    EXPECT_EQ(service.PrinterPort(), "");
    EXPECT_EQ(service.DownloadPath(), reports + "/");
    EXPECT_TRUE(QDir(reports).exists());
    EXPECT_TRUE(QDir(folder.file("Backup")).exists());
    // Applying defaults leaves the service not dirty.
    EXPECT_FALSE(service.Dirty());
}

TEST_F(Defaults, ClaimAndStatementFilesLiveInTheUserFolderWhenThereIsOne)
{
    const QString appData = folder.file("appdata");
    zeltwin::DoDefault(service, reports, context(appData));
    EXPECT_EQ(service.UploadPath(), appData + "/ZeltWin/ECSFILE.TXT");
    EXPECT_EQ(service.StateUploadPath(), appData + "/ZeltWin/STATFILE.TXT");
    // The paths point into appData/ZeltWin, but DoDefault does not create that folder.
    EXPECT_FALSE(QDir(appData + "/ZeltWin").exists());
}

TEST_F(Defaults, WithoutAUserFolderTheFilesLiveInTheProgramFolder)
{
    zeltwin::DoDefault(service, reports, context());
    EXPECT_EQ(service.UploadPath(), folder.file("ECSFILE.TXT"));
    EXPECT_EQ(service.StateUploadPath(), folder.file("STATFILE.TXT"));
}

TEST_F(Defaults, FirstRunValuesLeaveEveryOtherSettingEmpty)
{
    zeltwin::applyFirstRunValues(service, {folder.path(), reports, QStringLiteral("/dev/ttyS0")});
    EXPECT_EQ(service.Name(), "Zelt");
    // First-run values write the text "TOLLFREE" here, where DoDefault writes
    // clearinghouse::kTollFreeNumber.
    EXPECT_EQ(service.Number(), "TOLLFREE");
    EXPECT_EQ(service.Protocol(), "ZMODEM");
    EXPECT_EQ(service.Device(), "/dev/ttyS0");
    EXPECT_EQ(service.UploadPath(), folder.file("ECSFILE.TXT"));
    EXPECT_EQ(service.StateUploadPath(), folder.file("STATFILE.TXT"));
    EXPECT_EQ(service.DownloadPath(), reports + "/");
    EXPECT_EQ(service.SpoolFolder(), folder.file("Spool") + "| M |0| M |0");
    EXPECT_EQ(service.Browser(), zeltwin::kDefaultBrowser);
    EXPECT_EQ(service.AutoLogin(), "1");
    EXPECT_EQ(service.TrackMsg(), "0");
    // These settings, which DoDefault fills, stay empty under first-run values.
    for (const QString& unset : {service.Account(), service.Production(), service.RepFormat(),
                                 service.RepMethod(), service.Compress(), service.LoginName()})
        EXPECT_EQ(unset, "");
}
