// qdecp.ini through its two procedures, the path splitter, the check box's
// stored values, and the error reporter with its log.
#include "front_end_fixture.h"
#include "qdecp/config_dialog.h"
#include "qdecp/system_formats.h"

#include <QDir>
#include <gtest/gtest.h>

using qdecp::ParsePath;

namespace {

// ParsePath splits at the last '/': part 16 gives the folder (with the slash unless noSlash), part
// 0 gives the name after it, and any other part (5 here) returns the path unchanged.
TEST(ParsePath, SplitsAtTheLastSeparator)
{
    struct Case {
        const char* path;
        int part;
        bool noSlash;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/claims/qddata", 16, true, "/srv/claims"},
        {"/srv/claims/qddata", 16, false, "/srv/claims/"},
        {"/srv/claims/qddata", 0, false, "qddata"},
        {"/srv/claims/qddata", 5, false, "/srv/claims/qddata"},
        {"/srv/claims/", 0, false, ""},
        {"/qddata", 16, true, "/"}, // the root stays a folder
        {"/qddata", 16, false, "/"},
        {"qddata", 16, true, ""},
        {"qddata", 0, false, "qddata"},
        {"", 16, true, ""},
    };
    // The streamed path, part and flag name the failing row, since the loop runs every row in one
    // test.
    for (const Case& c : cases)
        EXPECT_EQ(ParsePath(QString::fromLatin1(c.path), c.part, c.noSlash), QString::fromLatin1(c.expected))
            << c.path << " part " << c.part << " noSlash " << c.noSlash;
}

TEST(IniValues, ReadBackCutTo254AndMissingAsEmpty)
{
    qdecp_test::FrontEnd fe;
    // A fresh fixture has no entry for the key, and a missing value comes back as an empty string
    // rather than an error.
    EXPECT_EQ(fe.settings.GetIniVal(QStringLiteral("ECP App"), QStringLiteral("Path")), QString());
    // The read alone leaves state.sFSOFile naming qdecp.ini in the program folder.
    EXPECT_EQ(fe.state.sFSOFile, fe.programFolder + QStringLiteral("/qdecp.ini"));
    const QString longValue(300, QLatin1Char('a'));
    fe.settings.SetIniVal(QStringLiteral("ECP App"), QStringLiteral("Path"), longValue);
    // Section and key match whatever their case, and the 300-character value comes back as its
    // first 254 characters.
    EXPECT_EQ(fe.settings.GetIniVal(QStringLiteral("ecp app"), QStringLiteral("PATH")), longValue.left(254));
    EXPECT_TRUE(fe.prompter.messages.empty());
}

TEST(IniValues, RefusedWriteIsReportedWithEmptyContext)
{
    qdecp_test::FrontEnd fe;
    // A directory at the file's path makes the write fail without any permission tricks.
    QDir().mkpath(fe.programFolder + QStringLiteral("/qdecp.ini")); // a folder cannot be written as the file
    fe.settings.SetIniVal(QStringLiteral("ECP App"), QStringLiteral("Path"), QStringLiteral("/srv"));
    // The failed write yields exactly one box, numbered 0, so it takes the non-fatal heading, and
    // the context line is empty after the trailing CR LF.
    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    EXPECT_EQ(fe.prompter.messages[0].title, QStringLiteral("Error 0"));
    EXPECT_EQ(fe.prompter.messages[0].text,
              QStringLiteral("An error has occurred\r\n\r\nFailed to update initialization file for - Section: ECP "
                             "App, Key: Path, Value: /srv\r\n"));
}

TEST(RetrieveSetting, StoredValuesMapOntoTheCheckBoxBothWays)
{
    EXPECT_EQ(qdecp::retrieveText(Qt::Checked), QStringLiteral("1"));
    EXPECT_EQ(qdecp::retrieveText(Qt::PartiallyChecked), QStringLiteral("2"));
    EXPECT_EQ(qdecp::retrieveText(Qt::Unchecked), QStringLiteral("0"));
    // Each stored value 0 to 2 survives the trip to a check state and back.
    for (int value : {0, 1, 2}) EXPECT_EQ(qdecp::retrieveText(qdecp::checkStateForRetrieve(value)), QString::number(value));

    struct Case {
        const char* text;
        int value;       // when it converts
        int failure;     // else the failure number
    };
    // Surrounding blanks are trimmed, "1.4" converts to 1, and empty or blank text reads as 0.
    // Text that is not a number gives failure 13, values outside 0..2 give 380, and 99999 gives 6
    // instead.
    const Case cases[] = {{"1", 1, 0}, {" 2 ", 2, 0}, {"0", 0, 0}, {"1.4", 1, 0}, {"", 0, 0}, {"  ", 0, 0},
                          {"yes", 0, 13}, {"3", 0, 380}, {"-1", 0, 380}, {"99999", 0, 6}};
    for (const Case& c : cases) {
        const auto got = qdecp::retrieveValue(QString::fromLatin1(c.text));
        // A failure of 0 marks a row that must convert to an int.
        if (c.failure == 0) {
            ASSERT_TRUE(std::holds_alternative<int>(got)) << c.text;
            EXPECT_EQ(std::get<int>(got), c.value) << c.text;
        } else {
            ASSERT_TRUE(std::holds_alternative<qdecp::Failure>(got)) << c.text;
            EXPECT_EQ(std::get<qdecp::Failure>(got).number, c.failure) << c.text;
        }
    }
}

TEST(ErrorReporter, OnlyFileNotFoundIsFatal)
{
    // Only 53 makes report return true and use the fatal heading; 0, negative and other numbers do
    // not.
    const std::tuple<int, bool, const char*> cases[] = {
        {53, true, "A fatal error has occurred"}, {0, false, "An error has occurred"},
        {-5, false, "An error has occurred"},     {75, false, "An error has occurred"}};
    for (const auto& [number, fatal, heading] : cases) {
        // A new fixture for each row keeps the count at one box per report.
        qdecp_test::FrontEnd fe;
        EXPECT_EQ(fe.reporter.report(QStringLiteral("Something"), number, QStringLiteral("Sub: X")), fatal);
        ASSERT_EQ(fe.prompter.messages.size(), 1u);
        const auto& box = fe.prompter.messages[0];
        EXPECT_EQ(box.text, QString::fromLatin1(heading) + QStringLiteral("\r\n\r\nSomething\r\nSub: X"));
        EXPECT_EQ(box.title, QStringLiteral("Error ") + QString::number(number));
        EXPECT_EQ(box.icon, platform::Icon::Exclamation);
        EXPECT_EQ(box.buttons, platform::Buttons::Ok);
        // Reporting also writes the log, which leaves state.sFSOFile on errlog.txt.
        EXPECT_EQ(fe.state.sFSOFile, fe.programFolder + QStringLiteral("/errlog.txt"));
    }
}

TEST(ErrorReporter, AppendsOneEntryPerReport)
{
    qdecp_test::FrontEnd fe;
    fe.reporter.report(QStringLiteral("File not found"), 53, QStringLiteral("Sub: GetClaims\r\nsDst=/w/actfile.txt"));
    fe.reporter.report(QStringLiteral("Odd"), 0, QString());
    // Both entries share one expected stamp, so the fixture clock has to give the same moment on
    // every call.
    const QString stamp = qdecp::systemShortDate(fe.clock.now().date()) + QLatin1Char(' ') +
                          qdecp::systemTime(fe.clock.now().time());
    // Each entry is message, number and stamp on one line, then the context, then a dashed rule.
    // An empty context leaves a blank line before the rule.
    const QString expected = QStringLiteral("File not found - Error number: 53 - ") + stamp +
                             QStringLiteral("\r\nSub: GetClaims\r\nsDst=/w/actfile.txt\r\n------------------------\r\n"
                                            "Odd - Error number: 0 - ") +
                             stamp + QStringLiteral("\r\n\r\n------------------------\r\n");
    EXPECT_EQ(QString::fromLatin1(fe.prog(QStringLiteral("errlog.txt"))), expected);
}

TEST(ErrorReporter, LogFailureGoesToStandardErrorOnceAndTheBoxStillShows)
{
    qdecp_test::FrontEnd fe;
    QDir().mkpath(fe.programFolder + QStringLiteral("/errlog.txt"));
    // Number 7 is not fatal, so report returns false, and the unwritable log is noted once in
    // logFailures while the box still appears.
    EXPECT_FALSE(fe.reporter.report(QStringLiteral("Odd"), 7, QStringLiteral("Sub: X")));
    EXPECT_EQ(fe.prompter.messages.size(), 1u);
    ASSERT_EQ(fe.logFailures.size(), 1);
    EXPECT_TRUE(fe.logFailures[0].contains(QStringLiteral("errlog.txt")));
}

} // namespace
