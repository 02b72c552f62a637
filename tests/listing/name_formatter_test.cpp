/*
 * Checks FormatPatientName, which upper-cases a name, drops digits and marks such as # and
 * apostrophes, and splits what is left into last, first and middle by the order code. The cases
 * cover titles, suffixes, particles, one-word and empty names, and unknown orders. Each call gets
 * its own FakePrompter or checks the count, so a message is tied to the call that caused it.
 */
#include "support/fake_prompter.h"
#include "zeltwin/listing/name_formatter.h"

#include <gtest/gtest.h>

using zeltwin::listing::FormatPatientName;

TEST(PatientNameFormatter, SplitsNamesByOrderWithTitlesSuffixesAndParticles)
{
    // Expected parts show middle names cut to one initial and particles such as DE, MC and VAN
    // joined to the last name without a blank. A lone word is taken as the first name in either
    // order.
    struct Case {
        const char* name;
        const char* order;
        const char* last;
        const char* first;
        const char* middle;
    } cases[] = {
        {"smith, john a", "LFM", "SMITH", "JOHN", "A"},
        {"John A. De Souza", "FML", "DESOUZA", "JOHN", "A"},     // four words
        {"JOHN DE SOUZA", "FML", "DESOUZA", "JOHN", ""},         // two-letter middle joins the last name
        {"SMITH JOHN DE", "LFM", "DESMITH", "JOHN", ""},
        {"MARY MC DONALD", "FML", "MCDONALD", "MARY", ""},
        {"PAT O'BRIEN", "FML", "OBRIEN", "PAT", ""},
        {"SMITH JR, JOHN", "LFM", "SMITH", "JOHN", ""},
        {"SMITH JR., JOHN", "LFM", "SMITH", "JOHN", ""},
        {"JR. SMITH JOHN", "FML", "JOHN", "SMITH", ""},            // leading suffix dropped
        {"SMITH JR", "LFM", "SMITH", "JR", ""},                    // one word left: parsed again as received
        {"DR SMITH", "FML", "SMITH", "DR", ""},
        {"MRS. JANE DOE", "FML", "DOE", "JANE", ""},
        {"DOE, JANE M.D.", "LFM", "DOE", "JANE", ""},
        {"VAN D SMITH", "FML", "SMITH", "VAN", "D"},               // particle before an initial stays apart
        {"MARY VAN BUREN", "FML", "VANBUREN", "MARY", ""},
        {"O'NEIL-SMITH, KATE", "LFM", "ONEIL-SMITH", "KATE", ""},
        {"SMITH2 JOHN#", "LFM", "SMITH", "JOHN", ""},
        {"CHER", "LFM", "", "CHER", ""},
        {"CHER", "FML", "", "CHER", ""},
        {"ANN BETH CRUZ DAVE EVE FAY GUS HAL IVY JON KAY LOU", "FML", "CRUZ", "ANN", "B"},
        {"LEE, ANN MARIE KIM", "LFM", "LEEANN", "MARIE", "K"},     // four words in LFM
        {".,'", "LFM", "", "", ""},
        {"", "FML", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.order);
        // A new prompter per case means any message seen came from this case alone.
        testing_support::FakePrompter prompter;
        QString name = QString::fromLatin1(c.name);
        const auto parts = FormatPatientName(name, QString::fromLatin1(c.order), prompter);
        EXPECT_EQ(parts.last, QString::fromLatin1(c.last));
        EXPECT_EQ(parts.first, QString::fromLatin1(c.first));
        EXPECT_EQ(parts.middle, QString::fromLatin1(c.middle));
        // No case with a valid order raises a message, even for empty or all-punctuation names.
        EXPECT_TRUE(prompter.messages.empty());
    }
}

TEST(PatientNameFormatter, LeavesTheCleanedNameInItsArgument)
{
    testing_support::FakePrompter prompter;
    QString name = "  smith, john a 42";
    // Leading blanks and the digits go and letters are upper-cased, while the comma and one
    // trailing blank stay.
    FormatPatientName(name, "LFM", prompter);
    EXPECT_EQ(name, "SMITH, JOHN A ");
}

TEST(PatientNameFormatter, RefusesAnUnknownOrderOnEveryCallThatHasWords)
{
    testing_support::FakePrompter prompter;
    QString name = "SMITH JOHN";
    // The order code is matched by case, so lfm is refused and all three parts come back empty.
    const auto parts = FormatPatientName(name, "lfm", prompter);
    EXPECT_TRUE(parts.first.isEmpty() && parts.last.isEmpty() && parts.middle.isEmpty());
    name = "DOE JANE";
    FormatPatientName(name, "XYZ", prompter);
    name = "'#'"; // nothing left once cleaned: no words, no message
    FormatPatientName(name, "XYZ", prompter);
    // Two refusals, one for each name with words, each an OK-only message.
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, "Error: An invalid name format was selected");
    EXPECT_EQ(prompter.messages[0].buttons, platform::Buttons::Ok);
}
