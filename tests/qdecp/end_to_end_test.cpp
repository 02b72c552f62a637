// The claim picker against the real extractor program on the SQLite
// practice database over ODBC: the list is asked for, shown, a claim is
// processed, and the batch arrives in the program folder.
#include "front_end_fixture.h"
#include "qddata/practice_db_fixture.h" // the test tree's fixture
#include "common/claim_file_decoder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using qdecp::Control;
using qdecp::Timer;

namespace {

class EndToEnd : public testing::Test {
protected:
    EndToEnd()
    {
        testing_support::PracticeDb::instance().reset();
        testing_support::PracticeDb::instance().addStandardClaim();
        fe.configure(fe.workFolder);
        // The built extractor, put where the picker looks for it.
        const QString extractor = fe.workFolder + QStringLiteral("/qddata");
        QFile::copy(QStringLiteral(ZELT_PROGRAM_DIR "/qddata"), extractor);
        QFile::setPermissions(extractor, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Starts the extractor once in the working folder, as whatever runs it
    // for the practice would, and lets it answer the pending command. A
    // data source that cannot be reached makes the request fail.
    enum class Source { Reachable, Unreachable };
    void runExtractor(Source source = Source::Reachable, int status = -1)
    {
        QProcess extractor;
        extractor.setWorkingDirectory(fe.workFolder);
        if (source == Source::Unreachable) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ODBCINI"), fe.root.path() + QStringLiteral("/no-such-odbc.ini"));
            extractor.setProcessEnvironment(env);
        }
        extractor.start(fe.workFolder + QStringLiteral("/qddata"), {});
        ASSERT_TRUE(extractor.waitForFinished(30000)) << "the extractor did not end";
        if (status < 0) status = source == Source::Reachable ? 0 : 1;
        ASSERT_EQ(extractor.exitCode(), status) << "a failed request ends with 1";
        ASSERT_FALSE(fe.workHas(QStringLiteral("actfile.txt"))) << extractor.readAllStandardError().toStdString();
    }

    // Through the list to a processed selection of the one claim.
    void processTheClaim()
    {
        controller.formLoad();
        runExtractor();
        controller.timerTick(Timer::tmrGetClaims);
        controller.cmdSelectClick();
        controller.cmdProcessClick();
    }

    qdecp_test::FrontEnd fe;
    qdecp::ClaimListController controller{fe.state, fe.settings, fe.reporter, fe.clock};
};

TEST_F(EndToEnd, ListProcessAndHandOver)
{
    controller.formLoad();
    ASSERT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
    runExtractor();
    controller.timerTick(Timer::tmrGetClaims);
    ASSERT_EQ(controller.rows().size(), 1u);
    EXPECT_TRUE(controller.rows()[0].text.endsWith(QStringLiteral("\tUnprocessed\t123")));
    EXPECT_TRUE(controller.rows()[0].text.contains(QStringLiteral("Doe, Jane ( Delta Mutual )")));

    controller.cmdSelectClick();
    controller.cmdProcessClick();
    ASSERT_EQ(fe.work(QStringLiteral("select.txt")), QByteArray("123\r\n"));
    controller.timerTick(Timer::tmrWaitEcsfile);
    EXPECT_TRUE(controller.isRunning(Timer::tmrWaitEcsfile)) << "nothing arrives before the extractor ran";
    runExtractor();
    controller.timerTick(Timer::tmrWaitEcsfile);

    EXPECT_TRUE(fe.prompter.messages.empty()) << fe.prompter.messages.front().text.toStdString();
    EXPECT_FALSE(fe.workHas(QStringLiteral("ecsfile.txt")));
    EXPECT_FALSE(fe.workHas(QStringLiteral("report.zlt")));
    EXPECT_TRUE(fe.prog(QStringLiteral("report.zlt")).startsWith("Doe, Jane"));
    const auto decoded = testing_support::decodeClaimFile(fe.prog(QStringLiteral("ecsfile.txt")),
                                                          common::HeaderStyle::Masked);
    ASSERT_TRUE(decoded.ok) << decoded.error.toStdString();
    EXPECT_EQ(decoded.pages.size(), 1u);

    // The picker asks for a fresh list at once; the sent claim is gone from it.
    ASSERT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
    runExtractor();
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_TRUE(controller.rows().empty());
    EXPECT_EQ(controller.statusText().toStdString(),
              (qdecp::status::kNoClaims + QStringLiteral(" A batch of 1 claim is ready for ZeltWin in ")
               + fe.programFolder + QStringLiteral(": send it from ZeltWin."))
                  .toStdString());

    // The next batch waits until the communication program sent this one.
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    EXPECT_EQ(controller.statusText(), qdecp::status::kPreviousBatch);
    EXPECT_FALSE(fe.workHas(QStringLiteral("actfile.txt")));
}

// The list cannot be made: the picker stops waiting and says why, and
// Refresh asks again.
TEST_F(EndToEnd, AFailedListIsShownWithItsReason)
{
    controller.formLoad();
    runExtractor(Source::Unreachable);
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_FALSE(controller.isRunning(Timer::tmrGetClaims));
    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    const QString text = fe.prompter.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("qddata could not make the claim list:\n\nUnable to get the list of"
                                               " claims: ")))
        << text.toStdString();
    EXPECT_TRUE(controller.statusText().startsWith(QStringLiteral("No claim list came: Unable to get the list of claims")))
        << controller.statusText().toStdString();
    EXPECT_TRUE(controller.isEnabled(Control::cmdGetClaims));
    EXPECT_FALSE(fe.workHas(QStringLiteral("outcome.txt")));

    controller.cmdGetClaimsClick();
    runExtractor();
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_EQ(controller.rows().size(), 1u);
}

// A claims request that extracts nothing hands over no batch: nothing
// reaches the program folder, and the user reads why.
TEST_F(EndToEnd, AFailedClaimsRequestHandsNoEmptyBatchOver)
{
    processTheClaim();
    runExtractor(Source::Unreachable);
    controller.timerTick(Timer::tmrWaitEcsfile);
    EXPECT_FALSE(controller.isRunning(Timer::tmrWaitEcsfile));
    EXPECT_FALSE(fe.progHas(QStringLiteral("ecsfile.txt")));
    EXPECT_FALSE(fe.workHas(QStringLiteral("ecsfile.txt")));
    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    const QString text = fe.prompter.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("No claim batch was made, so nothing is ready for ZeltWin. qddata"
                                               " reports:\n\nUnable to open the data source: ")))
        << text.toStdString();
    // The claim was not sent: the list asked for next still holds it.
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
    runExtractor();
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_EQ(controller.rows().size(), 1u);
}

// A claim left out for a value the extractor cannot use is named, with
// its reason, in the message the user reads; without another claim no
// batch is made.
TEST_F(EndToEnd, AClaimLeftOutIsNamedWithItsReason)
{
    controller.formLoad();
    runExtractor();
    controller.timerTick(Timer::tmrGetClaims);
    ASSERT_EQ(controller.rows().size(), 1u);
    testing_support::PracticeDb::instance().exec(
        QStringLiteral(R"(update "Ins Claim Info" set "Main Ins Co ID" = NULL where "Submit ID" = 123)"));
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    runExtractor(Source::Reachable, 1);
    controller.timerTick(Timer::tmrWaitEcsfile);
    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    const QString text = fe.prompter.messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("Claim 123 was not sent: \"Main Ins Co ID\" \"\" is not a whole number")))
        << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("No claim batch was made"))) << text.toStdString();
    EXPECT_FALSE(fe.progHas(QStringLiteral("ecsfile.txt")));
}

} // namespace
