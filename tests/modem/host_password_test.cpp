// The host logon password derived from the site ID.

#include "zeltwin/shell/host_password.h"

#include <gtest/gtest.h>

using zeltwin::MakeHostPassword;

namespace {

// The host holds the same derivation: these values must never change.
TEST(HostPassword, KnownSiteIdsGiveTheirPasswords)
{
    struct Case {
        const char* siteId;
        const char* password;
    };
    const Case cases[] = {
        {"ABC", "DGBHEC"}, // inside the window
        {"ZZZ", "MPKQNL"}, // above it: one step down
        {"AAA", "RUPVSQ"}, // below it: one step up
    };
    for (const auto& c : cases) EXPECT_EQ(MakeHostPassword(QString::fromLatin1(c.siteId)), QLatin1String(c.password)) << c.siteId;
}

TEST(HostPassword, CaseAndSurroundingBlanksDoNotMatter)
{
    EXPECT_EQ(MakeHostPassword(QStringLiteral("  a1c ")), MakeHostPassword(QStringLiteral("A1C")));
}

TEST(HostPassword, DigitsOfTheFirstThreePlacesCountAsTheirLetters)
{
    // 1 -> H, 2 -> W, 9 -> X in the table.
    EXPECT_EQ(MakeHostPassword(QStringLiteral("1A2")), MakeHostPassword(QStringLiteral("HAW")));
    EXPECT_EQ(MakeHostPassword(QStringLiteral("9Z9")), MakeHostPassword(QStringLiteral("XZX")));
    // A digit after the third place is taken as it stands.
    EXPECT_NE(MakeHostPassword(QStringLiteral("ABC1")), MakeHostPassword(QStringLiteral("ABCH")));
}

TEST(HostPassword, IsSixCharactersForEverySiteId)
{
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (QChar a : alphabet)
        for (QChar b : alphabet) {
            const QString id = QString(a) + b + QChar(u'7');
            const QString password = MakeHostPassword(id);
            ASSERT_EQ(password.size(), 6) << id.toStdString();
            for (QChar c : password) ASSERT_TRUE(c.isUpper()) << id.toStdString();
        }
}

TEST(HostPassword, TooShortASiteIdHasNone)
{
    EXPECT_EQ(MakeHostPassword(QString()), QString());
    EXPECT_EQ(MakeHostPassword(QStringLiteral(" A ")), QString());
    EXPECT_EQ(MakeHostPassword(QStringLiteral("AB")).size(), 6);
}

} // namespace
