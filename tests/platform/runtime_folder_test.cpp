// Where running programs keep their locks and sockets: the user's runtime
// folder, or a private one in the temporary folder, never a folder another
// account made or may enter.
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "support/temp_folder.h"
#include "support/test_outcome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets (or, with nullopt, removes) an environment variable for one scope.
class ScopedVariable {
public:
    // Records whether the variable was set, and its old bytes, before changing it. That lets the
    // destructor tell an unset variable from one that was set to an empty value.
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name_(name), old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        if (value) qputenv(name, QFile::encodeName(*value));
        else qunsetenv(name);
    }
    ~ScopedVariable()
    {
        // Puts back the old value, or removes the variable if it had none, so the next case sees
        // the environment as it was before this scope.
        if (old_) qputenv(name_, *old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// Creates the folder and any missing parents, then sets the mode with chmod so the process umask
// cannot narrow it. The chmod result is not checked.
QString folderWithMode(const testing_support::TempFolder& root, const QString& name, mode_t mode)
{
    const QString path = root.file(name);
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

TEST(RuntimeFolder, OnlyAFolderOfThisUserClosedToOthersIsPrivate)
{
    testing_support::TempFolder root;
    const QString own = folderWithMode(root, QStringLiteral("own"), 0700);
    const QString open = folderWithMode(root, QStringLiteral("open"), 0777);
    const QString readable = folderWithMode(root, QStringLiteral("readable"), 0750);
    const QString file = root.write(QStringLiteral("file"), "x");
    const QString link = root.file(QStringLiteral("link"));
    QFile::link(own, link);
    const struct {
        QString path;
        const char* problem;  // nullptr: private
    } cases[] = {
        {own, nullptr},
        {open, "may be entered by other accounts"},
        {readable, "may be entered by other accounts"},
        {file, "is not a folder"},
        {link, "is a symbolic link"},
        {root.file(QStringLiteral("missing")), ": "},
    };
    // privateFolderProblem returns an empty text only for the 0700 folder owned by this user.
    // Every other problem text begins with the path. For the missing path, only the ": " after it
    // is checked, not the reason that follows.
    for (const auto& c : cases) {
        const QString problem = platform::privateFolderProblem(c.path);
        if (!c.problem) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            continue;
        }
        EXPECT_TRUE(problem.startsWith(c.path)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
    }
}

TEST(RuntimeFolder, AFolderOfAnotherAccountIsRefused)
{
    // Handing a folder to another account needs root, so for other users this case goes through
    // SKIP_UNLESS_REQUIRED.
    if (::geteuid() != 0) SKIP_UNLESS_REQUIRED("only root can give a folder to another account");
    testing_support::TempFolder root;
    const QString theirs = folderWithMode(root, QStringLiteral("theirs"), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 4242, 4242), 0);
    // A 0700 folder is still refused when its owner is not this user, and the text names only that
    // reason.
    EXPECT_EQ(platform::privateFolderProblem(theirs), theirs + QStringLiteral(" belongs to another account"));
}

TEST(RuntimeFolder, TheUsersRuntimeFolderElseAPrivateOneInTheTemporaryFolder)
{
    testing_support::TempFolder root;
    // The fallback folder is named after the effective user id and sits inside TMPDIR. TMPDIR gets
    // mode 01777, open to all with the sticky bit, like a shared temporary folder.
    const QString fallback = root.file(QStringLiteral("tmp/zelt-runtime-%1").arg(::geteuid()));
    const QString xdg = folderWithMode(root, QStringLiteral("xdg"), 0700);
    const QString openXdg = folderWithMode(root, QStringLiteral("open-xdg"), 0755);
    folderWithMode(root, QStringLiteral("tmp"), 01777);
    ScopedVariable tmp("TMPDIR", root.file(QStringLiteral("tmp")));
    const struct {
        std::optional<QString> xdg;
        QString used;
    } cases[] = {
        {xdg, xdg},
        {std::nullopt, fallback},
        {QString(), fallback},
        {openXdg, fallback},
        {root.file(QStringLiteral("gone")), fallback},
    };
    // The XDG folder is used only when the variable is set, non-empty and names an existing folder
    // closed to others. An unset, empty, 0755 or missing value each falls back to the folder in
    // TMPDIR, with no problem reported.
    for (const auto& c : cases) {
        ScopedVariable runtime("XDG_RUNTIME_DIR", c.xdg);
        const platform::RuntimeFolder got = platform::userRuntimeFolder();
        EXPECT_EQ(got.path, c.used) << c.xdg.value_or(QStringLiteral("(unset)")).toStdString();
        EXPECT_TRUE(got.problem.isEmpty()) << got.problem.toStdString();
    }
    // The fallback is made on first use, and it is made private to the user.
    EXPECT_TRUE(platform::privateFolderProblem(fallback).isEmpty()) << "made private to the user";
}

// Someone made the name in the shared temporary folder first: it is not
// used, and the reason names it.
TEST(RuntimeFolder, AFallbackMadeBeforehandIsUsedOnlyWhenPrivate)
{
    testing_support::TempFolder root;
    const QString tmp = folderWithMode(root, QStringLiteral("tmp"), 01777);
    const QString name = tmp + QStringLiteral("/zelt-runtime-%1").arg(::geteuid());
    ScopedVariable tmpdir("TMPDIR", tmp);
    ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);

    // A symbolic link named like the fallback is refused, even though it points at a private
    // folder. The path comes back empty, and the problem names the link.
    folderWithMode(root, QStringLiteral("elsewhere"), 0700);
    QFile::link(root.file(QStringLiteral("elsewhere")), name);
    platform::RuntimeFolder got = platform::userRuntimeFolder();
    EXPECT_TRUE(got.path.isEmpty());
    EXPECT_EQ(got.problem, name + QStringLiteral(" is a symbolic link"));
    // Without a safe folder, instanceName gives an empty name, and a SingleInstance built from it
    // cannot claim.
    EXPECT_TRUE(platform::instanceName(QStringLiteral("qdecp"), root.path()).isEmpty());
    platform::SingleInstance instance(platform::instanceName(QStringLiteral("qdecp"), root.path()));
    EXPECT_FALSE(instance.claim()) << "no lock without a safe folder";

    QFile::remove(name);
    // A real folder of this user in that place is still refused at mode 0777, because others could
    // enter it.
    folderWithMode(root, QStringLiteral("tmp/zelt-runtime-%1").arg(::geteuid()), 0777);
    got = platform::userRuntimeFolder();
    EXPECT_TRUE(got.path.isEmpty());
    EXPECT_EQ(got.problem, name + QStringLiteral(" may be entered by other accounts"));
}

TEST(RuntimeFolder, TheRunningCopysLockAndSocketLiveThere)
{
    testing_support::TempFolder root;
    const QString xdg = folderWithMode(root, QStringLiteral("xdg"), 0700);
    const QString tmp = folderWithMode(root, QStringLiteral("tmp"), 01777);
    ScopedVariable runtime("XDG_RUNTIME_DIR", xdg);
    ScopedVariable tmpdir("TMPDIR", tmp);

    // With a private XDG folder, the instance name is placed there. claim creates the lock file
    // (the name plus .lock) and the socket at the name itself, and leaves TMPDIR empty.
    const QString name = platform::instanceName(QStringLiteral("qdecp"), root.path());
    EXPECT_EQ(QFileInfo(name).path(), xdg);
    platform::SingleInstance first(name);
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(QFileInfo::exists(name + QStringLiteral(".lock")));
    EXPECT_TRUE(QFileInfo::exists(name)) << "the socket";
    EXPECT_TRUE(QDir(tmp).isEmpty()) << "nothing in the shared temporary folder";
    platform::SingleInstance second(platform::instanceName(QStringLiteral("qdecp"), root.path()));
    // While the first instance holds the claim, a second one built for the same program and folder
    // cannot claim.
    EXPECT_FALSE(second.claim());
}

} // namespace
