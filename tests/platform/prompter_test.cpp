// The real input boxes: a password box must not show what is typed, an
// ordinary one must. Message and input boxes take the same access keys as
// every window of the program: Alt+O for OK, Alt+C for Cancel.

#include "platform/prompter.h"
#include "support/access_keys.h"

#include <QApplication>
#include <QInputDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `ask` and reads the echo mode of the input box it opens, then
// cancels the box.
QLineEdit::EchoMode echoOfBox(const std::function<std::optional<QString>()>& ask)
{
    QLineEdit::EchoMode seen = QLineEdit::NoEcho;
    bool found = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* edit = dialog->findChild<QLineEdit*>()) {
            found = true;
            seen = edit->echoMode();
        }
        dialog->reject();
    });
    EXPECT_FALSE(ask().has_value()) << "the box was cancelled";
    EXPECT_TRUE(found) << "no input box was open";
    return seen;
}

TEST(QtPrompterTest, APasswordBoxHidesWhatIsTypedAndAnInputBoxShowsIt)
{
    platform::QtPrompter prompter;
    EXPECT_EQ(echoOfBox([&] { return prompter.secretInput(QStringLiteral("Password?"), QStringLiteral("T")); }),
              QLineEdit::Password);
    EXPECT_EQ(echoOfBox([&] { return prompter.input(QStringLiteral("Name?"), QStringLiteral("T")); }),
              QLineEdit::Normal);
}

// The captions of the buttons of the next box that opens, left to right as
// its button row holds them, and its access-key problems; the box is then
// closed without an answer.
struct SeenBox {
    QStringList captions;
    QStringList problems;
};

SeenBox seeNextBox(const std::function<void()>& ask)
{
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        if (auto* row = box->findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : row->buttons()) seen.captions << b->text();
        seen.problems = testing_support::accessKeyProblems(*box);
        if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
    });
    ask();
    seen.captions.sort();
    return seen;
}

TEST(QtPrompterTest, BoxesGiveOkAndCancelTheProgramsAccessKeys)
{
    platform::QtPrompter prompter;
    const struct {
        platform::Buttons buttons;
        QStringList captions; // sorted
    } cases[] = {
        {platform::Buttons::Ok, {"&OK"}},
        {platform::Buttons::OkCancel, {"&Cancel", "&OK"}},
        {platform::Buttons::YesNo, {"&No", "&Yes"}},
        {platform::Buttons::YesNoCancel, {"&Cancel", "&No", "&Yes"}},
        {platform::Buttons::RetryCancel, {"&Cancel", "&Retry"}},
        {platform::Buttons::AbortRetryIgnore, {"&Abort", "&Ignore", "&Retry"}},
    };
    for (const auto& c : cases) {
        const SeenBox seen = seeNextBox([&] {
            prompter.message(QStringLiteral("Text"), c.buttons, platform::Icon::None, QStringLiteral("T"));
        });
        EXPECT_EQ(seen.captions, c.captions) << seen.captions.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(seen.problems.join(QLatin1Char('\n')).toStdString(), "");
    }
    for (const bool secret : {false, true}) {
        const SeenBox seen = seeNextBox([&] {
            if (secret) prompter.secretInput(QStringLiteral("Password?"), QStringLiteral("T"));
            else prompter.input(QStringLiteral("Name?"), QStringLiteral("T"));
        });
        EXPECT_EQ(seen.captions, (QStringList{"&Cancel", "&OK"})) << secret;
        EXPECT_EQ(seen.problems.join(QLatin1Char('\n')).toStdString(), "") << secret;
    }
}

} // namespace
