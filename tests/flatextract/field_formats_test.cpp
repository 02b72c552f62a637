// Amounts, phones and tooth codes as the claim page shows them.

#include "flatextract/field_formats.h"

#include <gtest/gtest.h>

using namespace flat;

// Checks the text the claim page gets for cent amounts, phone numbers and tooth codes, each
// against a table of inputs and the expected output.
TEST(FieldFormats, CentsAlwaysWithTwoDecimals)
{
    const std::pair<qint64, const char*> cases[] = {
        {12345, "123.45"}, {-150, "-1.50"}, {5, "0.05"}, {99, "0.99"}, {0, "0.00"}, {-50, "-0.50"},
        {-5, "-0.05"}, {100, "1.00"}, {2147483647, "21474836.47"}, {-2147483648LL, "-21474836.48"},
    };
    // The two extreme cases show the whole signed 32-bit range formats without overflow; for
    // example, -2147483648 cents gives -21474836.48.
    for (const auto& [cents, text] : cases) EXPECT_EQ(format_cents(cents), text) << cents;
}

TEST(FieldFormats, PhoneOfSevenOrTenDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"5551234", "555-1234"},
        {"555-1234", "555-1234"},
        {"2145551234", "(214)555-1234"},
        {"214.555.12", "214.555.12"},     // eight digits among the first ten
        {"214555123", "214555123"},
        {"", ""},
    };
    for (const auto& [phone, text] : cases) EXPECT_EQ(format_phone_number(phone), text) << phone;
    // With eleven digits, only the first ten are formatted and the rest are dropped.
    EXPECT_EQ(format_phone_number("55512349999"), "(555)123-4999");
}

TEST(FieldFormats, ToothCodes)
{
    // Codes 1 to 32 come back as numbers and 33 to 52 as the letters A to T. Codes 53 to 60 give
    // the code less 20 (56 gives 36), and any other code gives an empty string.
    const std::pair<int, const char*> cases[] = {
        {1, "1"}, {32, "32"}, {33, "A"}, {52, "T"}, {53, "33"}, {56, "36"}, {60, "40"}, {0, ""}, {-3, ""}, {61, ""},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(toothText(code), text) << code;
}
