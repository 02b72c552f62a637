// The registry helpers over a registry file in a temporary folder.
#include "support/temp_folder.h"
#include "zeltwin/shell/registry_helpers.h"

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("Software\\Connex");
const QString kName = QStringLiteral("PDF_Path");

// Each test gets a fresh temporary folder with its own registry.ini behind the store.
class RegistryHelpers : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
    platform::RegistryStore store{folder.file(QStringLiteral("registry.ini"))};
};

// A missing key, a missing value under an existing key, and a value with empty data all read back
// as an empty string.
TEST_F(RegistryHelpers, ReadOfMissingKeyOrValueIsEmpty)
{
    EXPECT_EQ(zeltwin::RegRead(store, kKey, kName), QString());
    ASSERT_TRUE(zeltwin::RegWrite(store, kKey, QStringLiteral("Other"), QStringLiteral("x")));
    EXPECT_EQ(zeltwin::RegRead(store, kKey, kName), QString());
    ASSERT_TRUE(store.writeValue(kKey, kName, QString()));
    EXPECT_EQ(zeltwin::RegRead(store, kKey, kName), QString()) << "a value without data";
}

// 1023 characters read back whole; at 1024 the read gives an empty string, not a shortened one.
TEST_F(RegistryHelpers, ReadReturnsWhatFitsTheBufferWithItsZero)
{
    const QString fits(1023, QLatin1Char('p'));
    ASSERT_TRUE(zeltwin::RegWrite(store, kKey, kName, fits));
    EXPECT_EQ(zeltwin::RegRead(store, kKey, kName), fits);
    ASSERT_TRUE(zeltwin::RegWrite(store, kKey, kName, fits + QLatin1Char('p')));
    EXPECT_EQ(zeltwin::RegRead(store, kKey, kName), QString());
}

// The lookup ignores case in both the key and the name, and blanks at either end of the data are
// kept. CreateRegistryKey answers 2 for a key that exists and 1 for one it creates.
TEST_F(RegistryHelpers, WriteCreatesTheKeyAndKeepsBlanksInsideTheValue)
{
    EXPECT_TRUE(zeltwin::RegWrite(store, kKey, kName, QStringLiteral(" /srv/pdf files ")));
    EXPECT_EQ(zeltwin::RegRead(store, QStringLiteral("SOFTWARE\\CONNEX"), QStringLiteral("pdf_path")),
              QStringLiteral(" /srv/pdf files "));
    EXPECT_EQ(zeltwin::CreateRegistryKey(store, kKey), 2);
    EXPECT_EQ(zeltwin::CreateRegistryKey(store, QStringLiteral("Software\\New")), 1);
}

// Blank data deletes the value; the write answers true only when there was a value to delete, so a
// second blank write, or one under a missing key, answers false.
TEST_F(RegistryHelpers, BlankValueDeletesAndAnswersWhetherOneWasThere)
{
    ASSERT_TRUE(zeltwin::RegWrite(store, kKey, kName, QStringLiteral("x")));
    EXPECT_TRUE(zeltwin::RegWrite(store, kKey, kName, QStringLiteral("   ")));
    EXPECT_EQ(zeltwin::RegRead(store, kKey, kName), QString());
    EXPECT_FALSE(zeltwin::RegWrite(store, kKey, kName, QStringLiteral("   ")));
    EXPECT_FALSE(zeltwin::RegWrite(store, QStringLiteral("Software\\Nowhere"), kName, QString()));
}

} // namespace
