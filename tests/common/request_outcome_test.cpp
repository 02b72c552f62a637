// outcome.txt as the extractors write it and the picker reads it.
#include "common/request_outcome.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

using common::RequestOutcome;

namespace {

// Round trip through formatOutcome and parseOutcome. A CR LF inside a failure becomes two blanks,
// while '=' and non-ASCII text come back unchanged.
TEST(RequestOutcome, ReadsBackWhatWasWrittenWithLineBreaksFlattened)
{
    RequestOutcome written;
    written.program = QStringLiteral("qddata");
    written.request = 'c';
    written.answer = QStringLiteral("ecsfile.txt");
    // A failure that looks like a note line stays a failure.
    written.failures = {QStringLiteral("Claim 7 was not sent: a line\r\nbreak from the server"),
                        QStringLiteral("note=not a note")};
    written.notes = {QStringLiteral("Müller-Crème, 5 = five")};
    const auto read = common::parseOutcome(common::formatOutcome(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->program, written.program);
    EXPECT_EQ(read->request, 'c');
    EXPECT_EQ(read->answer, written.answer);
    EXPECT_EQ(read->failures, (QStringList{QStringLiteral("Claim 7 was not sent: a line  break from the server"),
                                           QStringLiteral("note=not a note")}));
    EXPECT_EQ(read->notes, written.notes);
}

TEST(RequestOutcome, NoAnswerFileAndAnUnreadCommandRoundTrip)
{
    RequestOutcome written;
    const auto read = common::parseOutcome(common::formatOutcome(written));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->answer.isEmpty());
    EXPECT_EQ(read->request, '\0');
    // Request '\0' counts as answering both the list and the claims request, and an empty outcome
    // says nothing.
    EXPECT_TRUE(read->answersList() && read->answersClaims()) << "it answers whichever request was made";
    EXPECT_FALSE(read->saysAnything());
}

// A file cut short, or another file under the name, is no outcome: the
// picker goes on waiting rather than act on half a message.
TEST(RequestOutcome, AFileCutShortIsNoOutcome)
{
    RequestOutcome written;
    written.request = 'r';
    written.failures = {QStringLiteral("Unable to get the list of claims")};
    const QByteArray whole = common::formatOutcome(written);
    // Every cut that drops more than the last two bytes must be refused.
    for (qsizetype cut = 0; cut < whole.size() - 2; ++cut)
        EXPECT_FALSE(common::parseOutcome(whole.left(cut))) << cut;
    // A lone line is not an outcome either.
    EXPECT_FALSE(common::parseOutcome("x\r\n"));
}

TEST(RequestOutcome, WhichRequestItAnswers)
{
    // r, R, p and P answer the list; c and C answer the claims; other letters answer neither; '\0'
    // answers both.
    const std::pair<char, std::pair<bool, bool>> cases[] = {
        {'r', {true, false}}, {'R', {true, false}}, {'p', {true, false}}, {'P', {true, false}},
        {'c', {false, true}}, {'C', {false, true}}, {'x', {false, false}}, {'\0', {true, true}},
    };
    for (const auto& [letter, answers] : cases) {
        RequestOutcome o;
        o.request = letter;
        EXPECT_EQ(o.answersList(), answers.first) << letter;
        EXPECT_EQ(o.answersClaims(), answers.second) << letter;
    }
}

TEST(RequestOutcome, IsPutInPlaceWholeReplacingAnOlderOne)
{
    testing_support::TempFolder folder;
    folder.write("outcome.txt", "old");
    RequestOutcome written;
    written.request = 'c';
    // writeOutcome returns no value on success and an error text on failure.
    ASSERT_FALSE(common::writeOutcome(folder.path(), written));
    // The old content is wholly replaced.
    EXPECT_EQ(folder.read("outcome.txt"), common::formatOutcome(written));
    // Only outcome.txt remains, so nothing temporary is left behind, hidden or not.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"outcome.txt"});
    const auto failed = common::writeOutcome(folder.path() + "/missing", written);
    ASSERT_TRUE(failed);
    // The error for a missing folder names the path.
    EXPECT_TRUE(failed->contains("missing")) << failed->toStdString();
}

} // namespace
