// The file-backed registry: where it lives, how keys and values are
// spelled in it, and the create / read / write / delete answers callers
// build their registry helpers on.
#include "platform/registry_store.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

using platform::RegistryHive;
using platform::RegistryStore;
using testing_support::TempFolder;

namespace {

// Hive for the optional last argument; without it the calls use the current-user hive, as the
// HKEY_CURRENT_USER headers below show.
constexpr auto kMachine = std::uint32_t(RegistryHive::LocalMachine);

TEST(RegistryLocation, FollowsXdgConfigHomeElseHome)
{
    // Saved here and restored at the end so later tests see the environment unchanged; an unset
    // (null) original stays unset.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    // When the variable is set, the path is that folder, then the application subfolder, then
    // registry.ini; when it is unset, the path falls back to .config under the home folder.
    EXPECT_EQ(RegistryStore::defaultFilePath(), QStringLiteral("/tmp/cfg/ZeltWin/registry.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryStore::defaultFilePath(), QDir::homePath() + QStringLiteral("/.config/ZeltWin/registry.ini"));
    if (!saved.isNull()) qputenv("XDG_CONFIG_HOME", saved);
}

TEST(RegistryStoreFile, ReadsHandEditedSectionsWhateverTheCase)
{
    TempFolder dir;
    dir.write("ZeltWin/registry.ini",
              "[HKEY_CURRENT_USER\\SOFTWARE\\Dentrix Dental Systems, Inc.\\Dentrix\\General]\r\n"
              "PATH=/srv/dx/\r\n"
              "[HKEY_CURRENT_USER\\Software\\Connex]\r\n"
              "PDF_Path = /srv/pdf \r\n");
    RegistryStore store(dir.file("ZeltWin/registry.ini"));
    // Key and name match in any case, and the hive prefix of a header is not part of the path
    // passed in.
    EXPECT_EQ(store.readValue(QStringLiteral("software\\dentrix dental systems, inc.\\dentrix\\general"),
                              QStringLiteral("path")),
              QStringLiteral("/srv/dx/"));
    // Blanks around a hand-edited name and value are dropped: ' PDF_Path = /srv/pdf ' reads back
    // as '/srv/pdf'.
    EXPECT_EQ(store.readValue(QStringLiteral("Software\\Connex"), QStringLiteral("PDF_PATH")),
              QStringLiteral("/srv/pdf"));
    // A missing value and a missing key both give an answer that tests false; so does the same
    // path under the machine hive, which is a separate section.
    EXPECT_FALSE(store.readValue(QStringLiteral("Software\\Connex"), QStringLiteral("Other")));
    EXPECT_FALSE(store.readValue(QStringLiteral("Software\\Missing"), QStringLiteral("PATH")));
    EXPECT_FALSE(store.readValue(QStringLiteral("Software\\Connex"), QStringLiteral("PDF_Path"), kMachine));
}

TEST(RegistryStoreFile, WriteCreatesFolderFileAndKeyAsWindowsSpellsThem)
{
    TempFolder dir;
    // Neither the file nor its parent folders exist yet; the first write creates them.
    RegistryStore store(dir.file("cfg/ZeltWin/registry.ini"));
    EXPECT_FALSE(store.keyExists(QStringLiteral("Software\\Connex")));
    ASSERT_TRUE(store.writeValue(QStringLiteral("Software\\Connex"), QStringLiteral("PDF_Path"),
                                 QStringLiteral("/srv/pdf")));
    // Other case and a trailing backslash reach the same value: only the text is replaced, and the
    // section and name keep the spelling of the first write.
    ASSERT_TRUE(store.writeValue(QStringLiteral("SOFTWARE\\CONNEX\\"), QStringLiteral("pdf_path"),
                                 QStringLiteral("/srv/new")));
    // An empty value name is the key's default value, stored as '@' in its own machine-hive
    // section.
    ASSERT_TRUE(store.writeValue(QStringLiteral("Software\\Other"), QString(), QStringLiteral("d"), kMachine));
    EXPECT_EQ(dir.read("cfg/ZeltWin/registry.ini"),
              QByteArray("[HKEY_CURRENT_USER\\Software\\Connex]\r\nPDF_Path=/srv/new\r\n\r\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n@=d\r\n"));
    EXPECT_TRUE(store.keyExists(QStringLiteral("software\\connex")));
    EXPECT_EQ(store.readValue(QStringLiteral("Software\\Other"), QString(), kMachine), QStringLiteral("d"));
}

TEST(RegistryStoreFile, ValuesSurviveExactlyAsWritten)
{
    TempFolder dir;
    RegistryStore store(dir.file("r.ini"));
    // Unlike hand-edited lines, values written by the store read back exactly, with blanks,
    // quotes, '=', ';', empty text and non-ASCII letters all kept.
    for (const QString& text : {QStringLiteral("  padded  "), QStringLiteral("\"quoted\""),
                                QStringLiteral("'q'"), QStringLiteral("a=b;c"), QString(),
                                QStringLiteral("\""),
                                QStringLiteral("REN\u00c9\u2019S DENTAL")}) {
        ASSERT_TRUE(store.writeValue(QStringLiteral("Software\\T"), QStringLiteral("v"), text));
        EXPECT_EQ(store.readValue(QStringLiteral("Software\\T"), QStringLiteral("v")), text);
    }
}

TEST(RegistryStoreFile, CreateKeyReportsDisposition)
{
    TempFolder dir;
    RegistryStore store(dir.file("ZeltWin/registry.ini"));
    using D = RegistryStore::Disposition;
    EXPECT_EQ(store.createKey(QStringLiteral("Software\\Connex")), D::CreatedNew);
    EXPECT_EQ(store.createKey(QStringLiteral("software\\CONNEX")), D::OpenedExisting);
    // An empty path, an empty segment between two backslashes and an unknown hive number all fail
    // and add no section, as the file contents show.
    EXPECT_EQ(store.createKey(QString()), D::Failed);
    EXPECT_EQ(store.createKey(QStringLiteral("Software\\\\Gap")), D::Failed);
    EXPECT_EQ(store.createKey(QStringLiteral("Software\\X"), 0x1234), D::Failed);
    EXPECT_EQ(dir.read("ZeltWin/registry.ini"), QByteArray("[HKEY_CURRENT_USER\\Software\\Connex]\r\n"));
}

TEST(RegistryStoreFile, DeleteAnswersWhetherTheValueWasThere)
{
    TempFolder dir;
    RegistryStore store(dir.file("r.ini"));
    ASSERT_TRUE(store.writeValue(QStringLiteral("Software\\T"), QStringLiteral("a"), QStringLiteral("1")));
    ASSERT_TRUE(store.writeValue(QStringLiteral("Software\\T"), QStringLiteral("b"), QStringLiteral("2")));
    // Deleting matches in any case and answers true only when a value was removed; repeating the
    // delete, or naming a missing key, answers false.
    EXPECT_TRUE(store.deleteValue(QStringLiteral("software\\t"), QStringLiteral("A")));
    EXPECT_FALSE(store.deleteValue(QStringLiteral("Software\\T"), QStringLiteral("a")));
    EXPECT_FALSE(store.deleteValue(QStringLiteral("Software\\None"), QStringLiteral("b")));
    EXPECT_EQ(store.readValue(QStringLiteral("Software\\T"), QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_TRUE(store.keyExists(QStringLiteral("Software\\T")));
}

TEST(RegistryStoreFile, RefusesWhatTheFileCannotHold)
{
    TempFolder dir;
    RegistryStore store(dir.file("r.ini"));
    EXPECT_FALSE(store.writeValue(QStringLiteral("Software\\T"), QStringLiteral("a=b"), QStringLiteral("1")));
    EXPECT_FALSE(store.writeValue(QStringLiteral("Software\\T"), QStringLiteral(" a"), QStringLiteral("1")));
    EXPECT_FALSE(store.writeValue(QStringLiteral("Software\\T"), QStringLiteral("a"), QStringLiteral("1\n2")));
    EXPECT_FALSE(store.writeValue(QStringLiteral("Software\\T]"), QStringLiteral("a"), QStringLiteral("1")));
    // A refused write creates no file, so each check comes before anything reaches disk.
    EXPECT_FALSE(dir.exists("r.ini"));
}

} // namespace
