// What the picker makes of the extractor's outcome.txt: a request that
// failed ends its wait with the reason, what the extractor says of a list
// or a batch is read before the batch goes anywhere, an empty claim file is
// no batch, and a batch handed over outside a request is taken at once.
// The test plays the extractor in the working folder.
#include "common/request_outcome.h"
#include "front_end_fixture.h"

#include <gtest/gtest.h>

using common::RequestOutcome;
using qdecp::ClaimListController;
using qdecp::Control;
using qdecp::Timer;

namespace {

const QByteArray kList = "03/01/2026\tPrim Dent Ins. Smith, Ann ( Delta )\t1\t101\r\n";
const QByteArray kReport = "Smith, Ann|Delta|03/01/2026|100.00\r\n";

RequestOutcome outcome(char request, const QString& answer, const QStringList& failures,
                       const QStringList& notes = {})
{
    RequestOutcome o;
    o.program = QStringLiteral("qddata");
    o.request = request;
    o.answer = answer;
    o.failures = failures;
    o.notes = notes;
    return o;
}

class Outcome : public testing::Test {
protected:
    void startRequesting()
    {
        fe.configure(fe.workFolder);
        fe.installExtractor();
        controller.formLoad();
        QFile::remove(fe.workFolder + QStringLiteral("/actfile.txt")); // the extractor took it
    }
    void startProcessing()
    {
        startRequesting();
        fe.putWork(QStringLiteral("batch.txt"), kList);
        controller.timerTick(Timer::tmrGetClaims);
        controller.cmdSelectClick();
        controller.cmdProcessClick();
        QFile::remove(fe.workFolder + QStringLiteral("/actfile.txt"));
    }
    void say(const RequestOutcome& o) const { fe.putWork(QStringLiteral("outcome.txt"), common::formatOutcome(o)); }
    QString lastMessage() const
    {
        return fe.prompter.messages.empty() ? QString() : fe.prompter.messages.back().text;
    }

    qdecp_test::FrontEnd fe;
    ClaimListController controller{fe.state, fe.settings, fe.reporter, fe.clock};
};

TEST_F(Outcome, AFailedListEndsTheWaitWithItsReason)
{
    startRequesting();
    say(outcome('r', QString(), {QStringLiteral("Unable to get the list of claims: server gone away")}));
    controller.timerTick(Timer::tmrGetClaims);

    EXPECT_FALSE(controller.isRunning(Timer::tmrGetClaims));
    EXPECT_EQ(controller.statusText().toStdString(),
              "No claim list came: Unable to get the list of claims: server gone away. Click Refresh Claims List to"
              " ask again once that is mended.");
    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    EXPECT_EQ(lastMessage().toStdString(),
              "qddata could not make the claim list:\n\nUnable to get the list of claims: server gone away.\n\n"
              "Click Refresh Claims List to ask again once that is mended.");
    EXPECT_EQ(fe.prompter.messages[0].title, QStringLiteral("QD Electronic Claims Processing"));
    EXPECT_EQ(fe.prompter.messages[0].icon, platform::Icon::Exclamation);
    for (Control c : {Control::cmdGetClaims, Control::cmdConfig, Control::cmdQuit})
        EXPECT_TRUE(controller.isEnabled(c)) << int(c);
    for (Control c : {Control::cmdCancel, Control::cmdProcess, Control::cmdSelect})
        EXPECT_FALSE(controller.isEnabled(c)) << int(c);
    EXPECT_FALSE(fe.workHas(QStringLiteral("outcome.txt"))) << "read, then removed";

    controller.cmdGetClaimsClick();
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
    EXPECT_TRUE(controller.isRunning(Timer::tmrGetClaims));
}

// Only an outcome of the request waited for, that names no answer file,
// ends a wait by itself; a stale one goes before each command.
TEST_F(Outcome, OnlyTheOutcomeOfTheRequestWaitedForEndsTheWait)
{
    struct Case {
        const char* name;
        RequestOutcome said;
        bool ends;
    };
    const Case cases[] = {
        {"a list follows", outcome('r', QStringLiteral("batch.txt"), {}), false},
        {"a claims request's", outcome('c', QString(), {QStringLiteral("x")}), false},
        {"a command that could not be read", outcome('\0', QString(), {QStringLiteral("Unable to take")}), true},
        {"estimates list failed", outcome('p', QString(), {QStringLiteral("x")}), true},
    };
    for (const Case& c : cases) {
        qdecp_test::FrontEnd env;
        ClaimListController picker{env.state, env.settings, env.reporter, env.clock};
        env.configure(env.workFolder);
        env.installExtractor();
        env.putWork(QStringLiteral("outcome.txt"), "stale");
        picker.formLoad();
        EXPECT_FALSE(env.workHas(QStringLiteral("outcome.txt"))) << c.name << ": the stale one is gone";
        env.putWork(QStringLiteral("outcome.txt"), common::formatOutcome(c.said));
        picker.timerTick(Timer::tmrGetClaims);
        EXPECT_EQ(picker.isRunning(Timer::tmrGetClaims), !c.ends) << c.name;
    }
}

TEST_F(Outcome, WhatIsSaidOfAListIsShownWithIt)
{
    startRequesting();
    say(outcome('r', QStringLiteral("batch.txt"), {},
                {QStringLiteral("Claim 7 has a value qddata cannot use in \"Fee\" and is not listed")}));
    fe.putWork(QStringLiteral("batch.txt"), kList);
    controller.timerTick(Timer::tmrGetClaims);
    EXPECT_EQ(controller.rows().size(), 1u);
    EXPECT_EQ(lastMessage().toStdString(), "qddata made the claim list and reports:\n\nClaim 7 has a value qddata"
                                           " cannot use in \"Fee\" and is not listed.");
    EXPECT_EQ(fe.prompter.messages.back().icon, platform::Icon::Information);
    EXPECT_FALSE(fe.workHas(QStringLiteral("outcome.txt")));
}

// The user reads which claims were left out before the batch reaches the
// folder the communication program sends from.
TEST_F(Outcome, ClaimsLeftOutAreReadBeforeTheBatchMoves)
{
    startProcessing();
    bool batchWasInProgramFolder = true;
    fe.prompter.onMessage = [&](const auto&) { batchWasInProgramFolder = fe.progHas(QStringLiteral("ecsfile.txt")); };
    say(outcome('c', QStringLiteral("ecsfile.txt"), {},
                {QStringLiteral("Claims already marked sent were skipped, not extracted again: 102")}));
    fe.putWork(QStringLiteral("report.zlt"), kReport);
    fe.putWork(QStringLiteral("ecsfile.txt"), "claims");
    controller.timerTick(Timer::tmrWaitEcsfile);

    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    EXPECT_FALSE(batchWasInProgramFolder);
    EXPECT_EQ(lastMessage().toStdString(),
              "qddata made a claim batch and reports the following. Read it before you send the batch from ZeltWin:"
              "\n\nClaims already marked sent were skipped, not extracted again: 102.");
    EXPECT_EQ(fe.prog(QStringLiteral("ecsfile.txt")), QByteArray("claims"));
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n")) << "the list is asked again";
}

TEST_F(Outcome, AFailedClaimsRequestSaysThatNoBatchCame)
{
    startProcessing();
    say(outcome('c', QString(), {QStringLiteral("Unable to open the data source: login failed")}));
    controller.timerTick(Timer::tmrWaitEcsfile);
    EXPECT_FALSE(controller.isRunning(Timer::tmrWaitEcsfile));
    EXPECT_EQ(lastMessage().toStdString(), "No claim batch was made, so nothing is ready for ZeltWin. qddata reports:"
                                           "\n\nUnable to open the data source: login failed.");
    EXPECT_FALSE(fe.progHas(QStringLiteral("ecsfile.txt")));
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
}

// An extractor that still hands over an empty claim file: it is no batch,
// and it does not stay in the way of the next one.
TEST_F(Outcome, AnEmptyClaimFileIsNoBatch)
{
    startProcessing();
    fe.putWork(QStringLiteral("ecsfile.txt"), "");
    fe.putWork(QStringLiteral("report.zlt"), "");
    controller.timerTick(Timer::tmrWaitEcsfile);
    EXPECT_FALSE(fe.progHas(QStringLiteral("ecsfile.txt")));
    EXPECT_FALSE(fe.workHas(QStringLiteral("ecsfile.txt")));
    EXPECT_FALSE(fe.workHas(QStringLiteral("report.zlt")));
    EXPECT_EQ(lastMessage().toStdString(),
              "The claim file that came back holds no claim, so nothing is ready for ZeltWin.");
    EXPECT_EQ(fe.work(QStringLiteral("actfile.txt")), QByteArray("r\r\n"));
}

// Claims an earlier request left marked sent are handed over by the
// extractor at its start or with a list: the picker takes them as soon as
// the program folder is free, and says so.
TEST_F(Outcome, ABatchHandedOverOutsideARequestIsTakenAtOnce)
{
    startRequesting();
    fe.putWork(QStringLiteral("batch.txt"), "");
    controller.timerTick(Timer::tmrGetClaims);
    ASSERT_TRUE(controller.isWatchingForBatches());

    fe.putProg(QStringLiteral("ecsfile.txt"), "unsent");
    fe.putWork(QStringLiteral("report.zlt"), kReport + kReport);
    fe.putWork(QStringLiteral("ecsfile.txt"), "marked claims");
    controller.batchWatchTick();
    EXPECT_EQ(fe.prog(QStringLiteral("ecsfile.txt")), QByteArray("unsent")) << "an unsent batch is never replaced";
    EXPECT_TRUE(fe.prompter.messages.empty());

    fe.putProg(QStringLiteral("ecsfile.txt"), ""); // sent and emptied by the communication program
    controller.batchWatchTick();
    EXPECT_EQ(fe.prog(QStringLiteral("ecsfile.txt")), QByteArray("marked claims"));
    EXPECT_EQ(fe.prog(QStringLiteral("report.zlt")), kReport + kReport);
    EXPECT_FALSE(fe.workHas(QStringLiteral("ecsfile.txt")));
    const QString ready = QStringLiteral("A batch of 2 claims is ready for ZeltWin in ") + fe.programFolder
                          + QStringLiteral(": send it from ZeltWin.");
    EXPECT_EQ(lastMessage().toStdString(),
              ("qddata handed over claims that an earlier request left marked sent, outside a request of this window."
               " They have been taken from " + fe.workFolder + ".\n\n" + ready)
                  .toStdString());
    EXPECT_TRUE(controller.statusText().endsWith(ready)) << controller.statusText().toStdString();
}

// While a claims request is answered, its ecsfile.txt is the answer, and
// the watch leaves it to the wait.
TEST_F(Outcome, TheWatchLeavesTheAnswerOfAClaimsRequestToItsWait)
{
    startProcessing();
    fe.putWork(QStringLiteral("report.zlt"), kReport);
    fe.putWork(QStringLiteral("ecsfile.txt"), "claims");
    controller.batchWatchTick();
    EXPECT_TRUE(fe.workHas(QStringLiteral("ecsfile.txt")));
    EXPECT_TRUE(fe.prompter.messages.empty());
    controller.timerTick(Timer::tmrWaitEcsfile);
    EXPECT_EQ(fe.prog(QStringLiteral("ecsfile.txt")), QByteArray("claims"));
}

} // namespace
