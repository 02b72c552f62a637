/*
 * Tests the listing side of the program: planListings maps an occasion, a statements flag and the
 * raw method and format settings to the listings to print and a message, and Listings reprints
 * from the backup files, acts after a session and prints downloaded reports. Each test builds a
 * ListingFixture, sets its settings, calls Listings on the fixture's services, then checks what
 * the fixture records: files in its folder, printer documents, prompter messages and terminal
 * lines. SentBatch adds a claim file with its backup copy, an upload file and a report marker, and
 * notes the size and hash of the sent bytes so that afterSession can tell the sent claims from
 * later ones.
 */
#include "listing_fixture.h"
#include "zeltwin/listing/listing_dispatch.h"
#include "zeltwin/listing/listings.h"

#include <QFile>
#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace zeltwin::listing;
using listing_tests::claimPage;
using listing_tests::crlf;
using listing_tests::ListingFixture;
using K = ListingKind;

namespace {

// In the table below, a report format asked for on reprint with a method other than listing gives
// this message, as CLAIMS with QDIMAGE and STATEMENTS with KWZELT do; the same rows after a send
// give no message.
const char* kListingOnly = "The report setup must be set to \"Listing\" to enable report printing.";

} // namespace

// Each row is checked against planListings alone, so no files or printer are involved.
TEST(ListingDispatch, ReprintAndAfterSendTables)
{
    // Short aliases keep each table row on one line.
    const auto R = ListingOccasion::Reprint;
    const auto A = ListingOccasion::AfterSend;
    struct Case {
        ListingOccasion occasion;
        bool statements;
        const char* method;
        const char* format;
        // Compared in order by EXPECT_EQ, so BOTH with SOMETHING must give the listing before the
        // images.
        std::vector<K> listings;
        // An empty string here means no message at all, since it is compared with an empty
        // QString.
        const char* message;
    } cases[] = {
        {R, false, "LIST", "IMAGE", {K::ClaimListing}, ""},
        {R, false, "list", "connex", {K::ClaimListing}, ""}, // reprint: like IMAGE
        {A, false, "LIST", "CONNEX", {}, ""},                 // after a send: nothing
        {R, false, "BOTH", "SOMETHING", {K::ClaimListing, K::ClaimImages}, ""},
        {A, false, "CLAIMS", "IMAGE", {K::ClaimImages}, ""},
        {R, false, "BOTH", "ZELT", {K::ZeltListing}, ""},
        {R, false, "CLAIMS", "ZELT", {}, ""},
        {A, false, "LIST", "ECF", {K::EcfListing}, ""},
        {R, false, "BOTH", "ENVOY", {}, ""},
        {A, false, "LIST", "NEIC", {}, ""},
        {R, false, "LIST", "QDIMAGE", {K::ClaimReport}, ""},
        {R, false, "CLAIMS", "QDIMAGE", {}, kListingOnly},
        {A, false, "CLAIMS", "KWPRINT", {}, ""},
        {A, false, "BOTH", "DXIMAGE", {K::ClaimReport}, ""},
        {R, false, "LIST", "OTHER", {}, ""},
        {R, false, "NONE", "IMAGE", {}, ""},
        {A, false, "NONE", "IMAGE", {}, ""},
        {R, false, "WHATEVER", "IMAGE", {}, ""},
        {A, false, "WHATEVER", "IMAGE", {}, "No claim file format selected"},
        {R, true, "BOTH", "IMAGE", {K::StatementListing, K::StatementImages}, ""},
        {R, true, "CLAIMS", "IMAGE", {}, ""},
        {A, true, "STATEMENTS", "ZELT", {K::StatementImages}, ""},
        {R, true, "LIST", "KWZELT", {K::StatementReport}, ""},
        {R, true, "STATEMENTS", "KWZELT", {}, kListingOnly},
        {A, true, "STATEMENTS", "KWZELT", {}, ""},
        {A, true, "LIST", "CONNEX", {}, ""},
        {R, true, "LIST", "CONNEX", {K::StatementListing}, ""},
        {A, true, "XYZ", "IMAGE", {}, "No statement file format selected"},
    };
    // The rows also show that the method and format are matched without regard to case, and that
    // an unknown method is silent on reprint but named after a send.
    for (const Case& c : cases) {
        // The trace names the row, so a failure shows which method, format, kind and occasion
        // broke.
        SCOPED_TRACE(std::string(c.method) + " / " + c.format + (c.statements ? " statements" : " claims") +
                     (c.occasion == R ? " reprint" : " after send"));
        // The raw setting strings go in unchanged; planListings does its own case folding and
        // defaulting.
        const ListingPlan plan = planListings(c.occasion, c.statements, c.method, c.format);
        EXPECT_EQ(plan.listings, c.listings);
        EXPECT_EQ(plan.message, QString(c.message));
    }
}

TEST(Reprint, ListsTheBackupCopyAfterCleaningIt)
{
    ListingFixture f;
    f.settings.setRepFormat("CONNEX");
    f.settings.setCleanCR("1");
    QByteArray bytes = crlf(claimPage("PAYER", "SMITH JOHN", "010203", "100"));
    // A lone carriage return inside the name field, with no line feed after it.
    bytes.replace("SMITH", "SM\rITH"); // a lone carriage return inside a field
    f.folder.write("Backup/Claims.BAK", bytes);
    Listings(f.services).reprint(0);
    const QStringList printed = f.printedLines();
    // 21 lines is what every one-page listing in this file prints.
    ASSERT_EQ(printed.size(), 21);
    // Cleaned, the carriage return is a blank inside the line; uncleaned it
    // would end the line and shift the date off its line.
    EXPECT_TRUE(printed[18].startsWith("SM, ITH J")) << printed[18].toStdString();
    // The date field 010203 is printed with slashes, on the same line as the name.
    EXPECT_TRUE(printed[18].contains("01/02/03"));
    EXPECT_TRUE(f.folder.exists("RptFile.TMP")); // kept for the next reprint to replace
    // The busy state is set on and then off, once each and in that order.
    EXPECT_EQ(f.busyCalls, (std::vector<bool>{true, false}));
}

TEST(Reprint, StatementsUseTheirOwnBackupAndCopy)
{
    ListingFixture f;
    QStringList page(66, QString());
    page[5] = "  JOHN Q PUBLIC";
    f.folder.write("Backup/statement.bak", crlf(page));
    // Index 1 selects statements, which read their own backup and write their own copy,
    // SRptFile.TMP.
    Listings(f.services).reprint(1);
    EXPECT_TRUE(f.folder.exists("SRptFile.TMP"));
    EXPECT_EQ(f.printedLines().size(), 21);
}

TEST(Reprint, MissingBackupMethodNoneAndOtherIndexes)
{
    ListingFixture f;
    Listings listings(f.services);
    // With no backups, indexes 0 and 1 each give one message; 2 and -1 add none, so only two
    // messages are expected.
    listings.reprint(0);
    listings.reprint(1);
    listings.reprint(2);
    listings.reprint(-1);
    EXPECT_EQ(f.prompter.messageTexts(),
              QStringList({"There is no backup claim file from which to create a listing.",
                           "There is no backup statement file from which to create a listing."}));

    f.prompter.messages.clear();
    // Method none, in lower case, still refuses printing, but only after the copy was made, as the
    // next checks show.
    f.settings.setRepMethod("none");
    f.folder.write("Backup/Claims.BAK", crlf(claimPage("PAYER", "SMITH JOHN", "010203", "100")));
    listings.reprint(0);
    EXPECT_EQ(f.prompter.messageTexts(),
              QStringList{"The report setup must be set to \"Listing\", \"Claims\"/\"Statements\", or \"Both\" to enable report printing."});
    EXPECT_TRUE(f.folder.exists("RptFile.TMP"));
    EXPECT_TRUE(f.printer.documents.empty());
}

TEST(Reprint, ReportFormatsListTheLiveReportBesideTheClaimFile)
{
    ListingFixture f;
    // A report format lists REPORT.ZLT from the folder rather than the backup, whose content here
    // is not a claim page at all.
    f.settings.setRepFormat("QDIMAGE");
    f.folder.write("Backup/Claims.BAK", "whatever\r\n");
    f.folder.write("REPORT.ZLT", crlf({"SMITH JOHN|P|01/01/24|100"}));
    Listings(f.services).reprint(0);
    EXPECT_EQ(f.printedLines().size(), 21);
}

namespace {

// The size and SHA-256 of the sent bytes, which afterSession compares with the start of the live
// file to find the sent part.
SentContent sentContent(const QByteArray& bytes)
{
    return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

// One sent claim page, with the upload file and report marker that afterSession removes on a good
// send.
struct SentBatch : ListingFixture {
    SentBatch()
    {
        claimFile = folder.write("claims.txt", crlf(claimPage("PAYER", "SMITH JOHN", "010203", "100")));
        uploadFile = folder.write("S3020001.ABC", "compressed");
        folder.write("Reports/NORPT.ABC", "");
        batch.claimUploadPath = claimFile;
        batch.sent = sentContent(folder.read("claims.txt"));
        // The backup holds the same bytes as the claim file, as it would after a send.
        folder.write("Backup/Claims.BAK", folder.read("claims.txt")); // the upload was made from it
        batch.uploadFileSpec = uploadFile;
        outcome.uploadSucceeded = true;
        // Interactive, so the claim file may be cleared.
        state.Unattended = false;
    }
    QString claimFile;
    QString uploadFile;
    PreparedBatch batch;
    SessionOutcome outcome;
};

} // namespace

TEST(AfterSession, GoodUploadPrintsTheListingThenEmptiesOrDeletesTheClaimFile)
{
    SentBatch f;
    // Both ZeroByte and ClaimDelete are set, to show which of them wins.
    f.settings.setZeroByte("1");
    f.settings.setClaimDelete("1");
    f.settings.setRepMethod("list");
    EXPECT_TRUE(Listings(f.services).afterSession("SEND", f.batch, f.outcome));
    EXPECT_EQ(f.printedLines().size(), 21);
    EXPECT_FALSE(QFile::exists(f.uploadFile));
    // The no-report marker goes after a send as well as the upload file.
    EXPECT_FALSE(f.folder.exists("Reports/NORPT.ABC"));
    EXPECT_FALSE(f.folder.exists("RptFile.TMP"));
    ASSERT_TRUE(QFile::exists(f.claimFile)); // ZeroByte wins over ClaimDelete
    EXPECT_EQ(QFileInfo(f.claimFile).size(), 0);

    SentBatch g;
    g.settings.setClaimDelete("1");
    // An empty mode still clears: with only ClaimDelete set, the file is deleted.
    Listings(g.services).afterSession("", g.batch, g.outcome);
    EXPECT_FALSE(QFile::exists(g.claimFile));
}

// The listing of a sent batch shows what went: claims added to the file
// during the session were not sent, and a file already gone is no reason
// to print nothing.
TEST(AfterSession, TheListingShowsWhatWasSent)
{
    // Either the file was gone before the step after the session, or claims were appended to it.
    for (const bool fileGone : {false, true}) {
        SCOPED_TRACE(fileGone ? "file gone, backup kept" : "claims added during the session");
        SentBatch f;
        f.settings.setRepMethod("LIST");
        f.settings.setZeroByte("1");
        const QByteArray added = crlf(claimPage("PAYER", "JONES MARY", "010203", "200"));
        if (fileGone) {
            QFile::remove(f.claimFile);
        } else {
            QFile file(f.claimFile);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(added);
        }
        // A true result here means afterSession ran to its end, unlike the case where the program
        // is unloading.
        EXPECT_TRUE(Listings(f.services).afterSession("SEND", f.batch, f.outcome));
        const QString printed = f.printedLines().join('\n');
        EXPECT_TRUE(printed.contains("SMITH")) << qPrintable(printed);
        // JONES was appended after the send, so the listing must not show it even though the live
        // file holds it.
        EXPECT_FALSE(printed.contains("JONES")) << qPrintable(printed);
        if (!fileGone) {
            // Only the sent page is cleared; the added page becomes the whole file.
            EXPECT_EQ(f.folder.read("claims.txt"), added);
        }
    }
}

TEST(AfterSession, FailedUploadKeepsTheBatchAndPrintsNothing)
{
    SentBatch f;
    // A failed upload still removes the upload file, but nothing is printed and the claim file
    // keeps its claims.
    f.outcome.uploadSucceeded = false;
    f.settings.setClaimDelete("1");
    Listings(f.services).afterSession("SEND", f.batch, f.outcome);
    EXPECT_FALSE(QFile::exists(f.uploadFile));
    EXPECT_TRUE(f.printer.documents.empty());
    EXPECT_GT(QFileInfo(f.claimFile).size(), 0);
}

TEST(AfterSession, ReadOnlyClaimFileIsNeitherEmptiedNorDeleted)
{
    SentBatch f;
    f.settings.setZeroByte("1");
    // With only owner read permission, the file cannot be emptied: ZeroByte gives an information
    // message.
    QFile::setPermissions(f.claimFile, QFileDevice::ReadOwner);
    Listings(f.services).afterSession("SEND", f.batch, f.outcome);
    EXPECT_EQ(f.prompter.messageTexts(), QStringList{"Unable to create 0-byte file"});
    EXPECT_EQ(f.prompter.messages[0].icon, platform::Icon::Information);
    EXPECT_GT(QFileInfo(f.claimFile).size(), 0);

    SentBatch g;
    // Delete on a read-only file leaves it in place and, unlike emptying, gives no prompter
    // message.
    g.settings.setClaimDelete("1");
    QFile::setPermissions(g.claimFile, QFileDevice::ReadOwner);
    Listings(g.services).afterSession("SEND", g.batch, g.outcome);
    EXPECT_TRUE(QFile::exists(g.claimFile));
    EXPECT_TRUE(g.prompter.messages.empty());
}

// The practice software may add claims to the live file while the session
// runs: only what was sent is cleared, whatever the settings ask.
TEST(AfterSession, OnlyWhatWasSentIsCleared)
{
    struct Case {
        const char* what;
        const char* zeroByte;
        QByteArray addedDuringSession; // appended after the send
        // Changing the start of the file means its leading bytes no longer hash to what was sent.
        bool replaced;                 // the file's start changed as well
        QByteArray expected;           // what the file holds afterwards; "-" deleted
        const char* terminal;
    };
    // A second claim page standing for claims added during the session.
    const QByteArray later = crlf(claimPage("PAYER", "LATER ANN", "010204", "50"));
    const Case cases[] = {
        {"deleted when it holds just the batch", "0", "", false, "-", "held only the sent claims"},
        {"emptied when it holds just the batch", "1", "", false, "", "were removed from"},
        {"added claims kept (delete)", "0", later, false, later, "were kept for the next send"},
        {"added claims kept (empty)", "1", later, false, later, "were kept for the next send"},
        {"a rewritten file is left", "0", later, true, "unchanged", "was left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SentBatch f;
        f.settings.setZeroByte(c.zeroByte);
        // ClaimDelete is set in every row; ZeroByte decides whether a file holding only the batch
        // is emptied or deleted.
        f.settings.setClaimDelete("1");
        QByteArray now = f.folder.read("claims.txt");
        // One changed byte inside the sent part, so the comparison with batch.sent fails and the
        // file is left unchanged.
        if (c.replaced) now[0] = 'X';
        now += c.addedDuringSession;
        f.folder.write("claims.txt", now);
        Listings(f.services).afterSession("SEND", f.batch, f.outcome);

        if (c.expected == "-") {
            EXPECT_FALSE(QFile::exists(f.claimFile));
        } else {
            EXPECT_EQ(f.folder.read("claims.txt"), c.expected == "unchanged" ? now : c.expected);
        }
        if (c.terminal) {
            ASSERT_EQ(f.terminalLines.size(), 1);
            EXPECT_TRUE(f.terminalLines[0].contains(c.terminal)) << qPrintable(f.terminalLines[0]);
            // The terminal line names the claim file, so the user knows which file was touched.
            EXPECT_TRUE(f.terminalLines[0].contains(f.claimFile));
        } else {
            EXPECT_TRUE(f.terminalLines.isEmpty());
        }
    }
}

TEST(AfterSession, UnattendedListsButNeverTouchesTheClaimFile)
{
    SentBatch f;
    // Even with a failed upload, an unattended run prints the listing but leaves the claim file
    // alone despite ClaimDelete.
    f.outcome.uploadSucceeded = false;
    f.state.Unattended = true;
    f.settings.setClaimDelete("1");
    Listings(f.services).afterSession("SEND", f.batch, f.outcome);
    const QStringList printed = f.printedLines();
    ASSERT_EQ(printed.size(), 21);
    // The listing carries a note that it holds only if the upload went through.
    EXPECT_TRUE(printed[14].contains("(IF PROPERLY UPLOADED)"));
    EXPECT_TRUE(QFile::exists(f.claimFile));
}

TEST(AfterSession, ConnexKeepsItsUploadFileAndUnknownMethodsAreRefused)
{
    SentBatch f;
    // After a send, CONNEX plans no listing, and its upload file is kept rather than removed.
    f.settings.setRepFormat("CONNEX");
    Listings(f.services).afterSession("SEND", f.batch, f.outcome);
    EXPECT_TRUE(QFile::exists(f.uploadFile));
    EXPECT_TRUE(f.printer.documents.empty());

    SentBatch g;
    // An unknown method after a send shows the table's message with no icon.
    g.settings.setRepMethod("SOMETIMES");
    Listings(g.services).afterSession("SEND", g.batch, g.outcome);
    EXPECT_EQ(g.prompter.messageTexts(), QStringList{"No claim file format selected"});
    EXPECT_EQ(g.prompter.messages[0].icon, platform::Icon::None);
}

TEST(AfterSession, StatementsUseTheirOwnSettingsAndFile)
{
    SentBatch f;
    QStringList page(66, QString());
    page[5] = "  JOHN Q PUBLIC";
    // Statements: the sent content is taken from the statement file, not the claim file.
    f.batch.statementUploadPath = f.folder.write("states.txt", crlf(page));
    f.batch.sent = sentContent(f.folder.read("states.txt"));
    f.settings.setStateDelete("1");
    f.settings.setStateRepMethod("STATEMENTS");
    Listings(f.services).afterSession("SENDSTATE", f.batch, f.outcome);
    // StateRepMethod STATEMENTS prints the page image only, and StateDelete removes the statement
    // file while the claim file stays.
    EXPECT_EQ(f.printer.sentDocuments().size(), 1u); // the statement page image
    EXPECT_FALSE(QFile::exists(f.batch.statementUploadPath));
    EXPECT_TRUE(QFile::exists(f.claimFile));
}

TEST(AfterSession, ReportFetchOnlyClearsTheMarkerAndClosingLeavesAtOnce)
{
    SentBatch f;
    f.settings.setClaimDelete("1");
    // A report fetch removes only the marker; the upload and claim files stay and nothing prints.
    EXPECT_TRUE(Listings(f.services).afterSession("GET", f.batch, f.outcome));
    EXPECT_FALSE(f.folder.exists("Reports/NORPT.ABC"));
    EXPECT_TRUE(QFile::exists(f.uploadFile));
    EXPECT_TRUE(QFile::exists(f.claimFile));
    EXPECT_TRUE(f.printer.documents.empty());

    SentBatch g;
    // While unloading, afterSession returns false at once and removes nothing, not even the
    // marker.
    g.state.Unloading = true;
    EXPECT_FALSE(Listings(g.services).afterSession("SEND", g.batch, g.outcome));
    EXPECT_TRUE(g.folder.exists("Reports/NORPT.ABC"));
}

TEST(AfterSession, DownloadedReportsPrintOnlyAfterAGoodInteractiveDownload)
{
    SentBatch f;
    f.folder.write("Reports/ABCR1", "report\r\n");
    // One Yes is queued for the prompter before printing is tried.
    f.prompter.answerMessages({platform::Answer::Yes});
    Listings listings(f.services);
    // downloadSucceeded is still false here, so nothing may print.
    listings.printDownloadedReports(f.outcome);
    EXPECT_TRUE(f.printer.documents.empty());
    f.outcome.downloadSucceeded = true;
    listings.printDownloadedReports(f.outcome);
    EXPECT_EQ(f.printer.sentDocuments().size(), 1u);
    // A printed report is removed from the Reports folder.
    EXPECT_FALSE(f.folder.exists("Reports/ABCR1"));
}

// A queue tells its jobs apart by their titles: a listing by what it is and
// when, a downloaded report by its file name.
TEST(PrintJobs, EachJobIsNamedForWhatItIs)
{
    SentBatch f;
    // A fixed clock makes the titles predictable: 14:03:41 shows as 14:03, without seconds.
    f.clock.setNow(QDateTime(QDate(2026, 12, 12), QTime(14, 3, 41)));
    f.settings.setRepFormat("CONNEX");
    f.folder.write("Backup/Claims.BAK", crlf(claimPage("PAYER", "SMITH JOHN", "010203", "100")));
    QStringList page(66, QString());
    page[5] = "  JOHN Q PUBLIC";
    f.folder.write("Backup/Statement.BAK", crlf(page));
    f.folder.write("Reports/ABCR1", "report one\r\n");
    f.folder.write("Reports/ABCR2", "report two\r\n");
    // With No as the queued answer, both reports are still sent, under their file names.
    f.prompter.answerMessages({platform::Answer::No});
    Listings listings(f.services);
    listings.reprint(0);
    listings.reprint(1);
    f.outcome.downloadSucceeded = true;
    listings.printDownloadedReports(f.outcome);
    QStringList names;
    for (const auto& document : f.printer.sentDocuments()) names << document.name;
    // Titles follow the order of sending: the two reprints first, then the reports in file-name
    // order.
    EXPECT_EQ(names, (QStringList{"Claim listing 2026-12-12 14:03", "Statement listing 2026-12-12 14:03", "ABCR1",
                                  "ABCR2"}));
}
