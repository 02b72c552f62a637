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
    // for the practice would, and lets it answer the pending command.
    void runExtractor()
    {
        QProcess extractor;
        extractor.setWorkingDirectory(fe.workFolder);
        extractor.start(fe.workFolder + QStringLiteral("/qddata"), {});
        ASSERT_TRUE(extractor.waitForFinished(30000)) << "the extractor did not end";
        ASSERT_EQ(extractor.exitCode(), 0);
        ASSERT_FALSE(fe.workHas(QStringLiteral("actfile.txt"))) << extractor.readAllStandardError().toStdString();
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
    EXPECT_EQ(controller.statusText(), qdecp::status::kNoClaims);

    // The next batch waits until the communication program sent this one.
    controller.cmdSelectClick();
    controller.cmdProcessClick();
    EXPECT_EQ(controller.statusText(), qdecp::status::kPreviousBatch);
    EXPECT_FALSE(fe.workHas(QStringLiteral("actfile.txt")));
}

} // namespace
