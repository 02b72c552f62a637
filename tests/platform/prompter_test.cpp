// The real input boxes: a password box must not show what is typed, an
// ordinary one must.

#include "platform/prompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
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

} // namespace
