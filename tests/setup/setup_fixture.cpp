/*
 * Builds the setup dialogs on fakes held by the fixture and drives each modal dialog from inside
 * its own event loop. context() wires the prompter, launcher, telephony, printer, main window,
 * folders and callbacks into one SetupContext. dialogs() builds SetupDialogs from that context
 * only on first use, so appDataFolder must be set before that first call, while hostPassword is
 * looked up each time it is used. whileShown queues its action on a zero timer before the blocking
 * show call. The free helpers click buttons, type keys, send focus loss and measure line edits.
 */
#include "setup_fixture.h"

#include "platform/ansi_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QTimer>

namespace setup_test {

SetupFixture::SetupFixture() : service(folder.path()) {}

zeltwin::SetupContext SetupFixture::context()
{
    zeltwin::SetupContext ctx{prompter, launcher, platform::ProgramFolder(folder.path())};
    ctx.reportsFolder = reportsFolder();
    ctx.appDataFolder = appDataFolder;
    ctx.telephony = &telephony;
    ctx.printer = &printer;
    ctx.mainWindow = &mainWindow;
    // The lambda calls the member when it is used, so a test that replaces hostPassword after
    // dialogs() exist still has an effect.
    ctx.makeHostPassword = [this](const QString& siteId) { return hostPassword(siteId); };
    // Each change of the picture is appended in order, for tests to check the sequence.
    ctx.setPreparePicture = [this](bool shown, const QString& caption) { preparePicture.emplace_back(shown, caption); };
    ctx.productName = QStringLiteral("ZeltWin V9.00");
    return ctx;
}

zeltwin::SetupDialogs& SetupFixture::dialogs()
{
    // The dialogs are created once per test, so every later dialog shares the same SetupDialogs.
    if (!dialogs_) dialogs_ = std::make_unique<zeltwin::SetupDialogs>(context());
    return *dialogs_;
}

void SetupFixture::whileShown(const std::function<void()>& show, const std::function<void(QDialog&)>& act,
                              bool mayStayOpen)
{
    bool acted = false;
    // A zero-delay timer fires only once an event loop runs, which here is the dialog's modal loop
    // started inside show(). If no modal dialog appears, acted stays false and the check below
    // fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog on screen";
            return;
        }
        acted = true;
        act(*dialog);
        // A dialog still on screen is rejected so that show() can return.
        if (dialog->isVisible()) {
            if (!mayStayOpen) ADD_FAILURE() << "the dialog stayed open";
            dialog->reject();
        }
    });
    show();
    EXPECT_TRUE(acted);
}

void SetupFixture::expectRefused(QDialog& d, QWidget* box, const QString& field, const QString& character)
{
    // Old messages are dropped, so the count below covers only the one that the OK click causes.
    prompter.messages.clear();
    click(d, "cmdOK");
    EXPECT_TRUE(d.isVisible()) << field.toStdString();
    ASSERT_EQ(prompter.messages.size(), 1u) << field.toStdString();
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("%1: the character \"%2\" cannot be saved. Only the characters of the Western "
                             "European character set (Windows-1252) can be stored here; please change the entry.")
                  .arg(field, character));
    EXPECT_TRUE(prompter.messages[0].text.startsWith(field + QLatin1Char(':')));
    EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Exclamation);
    // The refused control must hold the focus, so the user can correct the entry at once.
    EXPECT_EQ(d.focusWidget(), box) << field.toStdString();
}

void click(const QWidget& parent, const char* buttonName)
{
    // A missing button is already reported by child; the click is then skipped.
    if (auto* button = child<QAbstractButton>(parent, QString::fromLatin1(buttonName))) button->click();
}

void type(QLineEdit* box, const QString& text)
{
    if (box) QTest::keyClicks(box, text);
}

void leave(QLineEdit* box)
{
    // The focus-out event goes straight to the box without moving the real focus, so code that
    // reacts to losing the focus runs.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

void expectShownWhole(QLineEdit* box, const QString& text)
{
    box->setText(text);
    // With the cursor at the end, the box scrolls to show the end of the text; if the box is too
    // narrow, the start scrolls out on the left.
    box->setCursorPosition(int(text.size()));
    const int advance = box->fontMetrics().horizontalAdvance(text);
    const QRect inside = box->contentsRect();
    const int cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    EXPECT_LE(cursor, inside.right()) << box->objectName().toStdString();
    // The cursor must lie at least the text's width from the left content edge: with an advance of
    // 300 and a left edge of 4, it must sit at 304 or beyond, and no further right than
    // inside.right().
    EXPECT_GE(cursor - inside.left(), advance)
        << box->objectName().toStdString() << ": the start of \"" << text.toStdString() << "\" scrolled out";
}

} // namespace setup_test
