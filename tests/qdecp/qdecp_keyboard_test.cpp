// The picker's windows used from the keyboard and heard through a screen
// reader: every button has an access key of its own, the keys do what
// their captions say, and what the accessibility layer reports for each
// window and control is its label, not its value or "...". The real
// widgets, headless.
#include "front_end_fixture.h"
#include "qdecp/config_dialog.h"
#include "qdecp/list_claims_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// Finds a descendant by object name; when none exists it records a non-fatal failure naming the
// control and returns null.
template <typename W> W* child(QWidget& parent, const char* name)
{
    W* found = parent.findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no control " << name;
    return found;
}

// The keys that reach a control of `window` with Alt: mnemonics of buttons
// and of labels with a buddy, and shortcuts set on buttons. Each key with
// the controls that claim it.
std::map<QString, QStringList> accessKeys(QWidget& window)
{
    // Key text such as "Alt+C" mapped to the object names of every control that claims it.
    std::map<QString, QStringList> keys;
    const auto claim = [&](const QKeySequence& key, const QWidget* control) {
        if (!key.isEmpty()) keys[key.toString()].append(control->objectName());
    };
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // A caption's mnemonic is also the button's shortcut: one claim.
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        claim(mnemonic, button);
        // A shortcut that differs from the caption's mnemonic is a second claim by the same
        // button, so it can clash with another control's mnemonic.
        if (button->shortcut() != mnemonic) claim(button->shortcut(), button);
    }
    // A label claims its mnemonic only when it has a buddy, since only then does Alt with that key
    // move focus anywhere.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy()) claim(QKeySequence::mnemonic(label->text()), label);
    return keys;
}

void expectEveryButtonHasItsOwnKey(QWidget& window)
{
    const auto keys = accessKeys(window);
    // Each key must have exactly one claimant; two buttons captioned "&Cancel" and
    // "&Configuration" would both claim Alt+C, and the failure names both.
    for (const auto& [key, controls] : keys)
        EXPECT_EQ(controls.size(), 1) << window.objectName().toStdString() << ": " << key.toStdString()
                                      << " is taken by " << controls.join(QStringLiteral(", ")).toStdString();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // A button counts as reachable when it has either a caption mnemonic or a shortcut set on
        // it.
        const bool hasKey = !QKeySequence::mnemonic(button->text()).isEmpty() || !button->shortcut().isEmpty();
        EXPECT_TRUE(hasKey) << button->objectName().toStdString() << " has no access key";
    }
}

QAccessibleInterface* heard(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    // A null interface is recorded as a failure and returned, so callers check it before use.
    if (!face) ADD_FAILURE() << "no accessible interface for " << object->objectName().toStdString();
    return face;
}

QString nameOf(QObject* object)
{
    QAccessibleInterface* face = heard(object);
    // The accessible Name, or an empty string when the object has no interface.
    return face ? face->text(QAccessible::Name) : QString();
}

// The controls a Tab press reaches from `first`, in order, until it comes
// back round.
QStringList tabOrder(QWidget* first)
{
    QStringList order;
    QWidget* at = first;
    do {
        // Only widgets that take focus by Tab, are visible within the window and are not the
        // window itself are listed.
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(first->window()) && at != first->window())
            order << at->objectName();
        at = at->nextInFocusChain();
    } while (at != first && order.size() < 50);
    return order;
}

// Presses Alt+`key`; a button answers its key with a short animated click,
// so the press is given until `done` holds.
bool press(QWidget* window, Qt::Key key, const std::function<bool()>& done)
{
    QTest::keyClick(window, key, Qt::AltModifier);
    // Processes events until done holds or 1000 ms pass, and returns whether done held.
    return QTest::qWaitFor(done, 1000);
}

// ---------------------------------------------------------------- claim list window

class ListWindowKeys : public testing::Test {
protected:
    ListWindowKeys()
    {
        window.show();
        // The window is shown and made active so that the Alt key presses reach it; the wait's
        // result is not checked, and a window that never became active shows up as failed presses.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
    qdecp_test::FrontEnd fe;
    // Members are built in declaration order: the controller from the fixture's parts, then the
    // window from the controller.
    qdecp::ClaimListController controller{fe.state, fe.settings, fe.reporter, fe.clock};
    qdecp::ListClaimsWindow window{controller};
};

TEST_F(ListWindowKeys, EveryButtonHasAKeyOfItsOwnAndCancelIsAltC)
{
    expectEveryButtonHasItsOwnKey(window);
    // Besides being unique, Cancel's key must be Alt+C.
    EXPECT_EQ(QKeySequence::mnemonic(child<QPushButton>(window, "cmdCancel")->text()), QKeySequence("Alt+C"));
    // The captions read as before, without the marks.
    const std::pair<const char*, const char*> captions[] = {
        {"cmdGetClaims", "Refresh Claims List"}, {"cmdSelect", "Select All"},   {"cmdDeselect", "Deselect All"},
        {"cmdProcess", "Process Selected"},      {"cmdQuit", "Done"},           {"cmdCancel", "Cancel"},
        {"cmdConfig", "Configuration"},
    };
    // Captions are compared with '&' removed, so a mnemonic mark can move to another letter
    // without the expected captions changing.
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(child<QPushButton>(window, name)->text().remove(QLatin1Char('&')), QString::fromLatin1(caption));
}

TEST_F(ListWindowKeys, KeysReachTheListAndOpenTheSettings)
{
    controller.formLoad(); // not configured: Configuration and Done are usable
    int opened = 0;
    // The opener replaces the dialog with a counter that returns false, so Alt+G is seen to ask
    // for it without a window opening.
    controller.setConfigDialogOpener([&] {
        ++opened;
        return false;
    });
    EXPECT_TRUE(press(&window, Qt::Key_G, [&] { return opened == 1; })) << "Alt+G is Configuration";
    auto* list = child<QTreeWidget>(window, "lbClaimList");
    // Alt+L reaches the list through a label's mnemonic with the list as its buddy, as only labels
    // with a buddy claim a key.
    EXPECT_TRUE(press(&window, Qt::Key_L, [&] { return QApplication::focusWidget() == list; }))
        << "Alt+L moves to the list";
    // Done is enabled because formLoad found no configuration.
    EXPECT_TRUE(press(&window, Qt::Key_N, [&] { return controller.isClosed(); })) << "Alt+N is Done";
}

TEST_F(ListWindowKeys, AScreenReaderHearsAWindowAndTheLabelsOfItsControls)
{
    QAccessibleInterface* face = heard(&window);
    ASSERT_NE(face, nullptr);
    // The window must report the Window role itself.
    EXPECT_EQ(face->role(), QAccessible::Window) << "not a filler";
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("QD Electronic Claims Processing"));
    EXPECT_EQ(nameOf(child<QTreeWidget>(window, "lbClaimList")), QStringLiteral("Claims List"));
    EXPECT_EQ(nameOf(child<QPushButton>(window, "cmdProcess")), QStringLiteral("Process Selected"));
    EXPECT_EQ(nameOf(child<QLabel>(window, "lblMessage")), QStringLiteral("Status"));
    for (QPushButton* button : window.findChildren<QPushButton*>())
        EXPECT_EQ(nameOf(button), button->text().remove(QLatin1Char('&'))) << button->objectName().toStdString();
}

// ---------------------------------------------------------------- settings dialog

class SettingsKeys : public testing::Test {
protected:
    SettingsKeys()
    {
        // Retrieve "0" starts the box unticked, so the Alt+E press below can be seen ticking it.
        fe.configure(QStringLiteral("/srv/claims"), QStringLiteral("0"));
        // Built after configure so that the dialog reads this qdecp.ini when it is made.
        dialog = std::make_unique<qdecp::ConfigDialog>(fe.state, fe.settings, fe.reporter, fe.prompter);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        (void)QTest::qWaitForWindowActive(dialog.get());
    }
    qdecp_test::FrontEnd fe;
    std::unique_ptr<qdecp::ConfigDialog> dialog;
};

TEST_F(SettingsKeys, EveryButtonHasAKeyOfItsOwnAndEachKeyDoesItsJob)
{
    expectEveryButtonHasItsOwnKey(*dialog);
    EXPECT_EQ(QKeySequence::mnemonic(child<QPushButton>(*dialog, "cmdCancel")->text()), QKeySequence("Alt+C"));

    auto* box = child<QCheckBox>(*dialog, "cbPTEClaims");
    auto* path = child<QLineEdit>(*dialog, "tbPath");
    EXPECT_TRUE(press(dialog.get(), Qt::Key_E, [&] { return box->isChecked(); })) << "Alt+E ticks the box";
    // Alt+B asks the prompter for a file; no answer was queued for it, and only the request is
    // counted.
    EXPECT_TRUE(press(dialog.get(), Qt::Key_B, [&] { return fe.prompter.fileRequests.size() == 1; }))
        << "Alt+B browses";
    EXPECT_TRUE(press(dialog.get(), Qt::Key_P, [&] { return QApplication::focusWidget() == path; }))
        << "Alt+P moves to the folder";
    EXPECT_TRUE(press(dialog.get(), Qt::Key_S, [&] { return dialog->result() == QDialog::Accepted; }))
        << "Alt+S saves";
    // The tick from Alt+E is saved as "1" once Alt+S accepts the dialog.
    EXPECT_EQ(fe.settings.GetIniVal(QStringLiteral("PTE Claims"), QStringLiteral("Retrieve")), QStringLiteral("1"));
}

TEST_F(SettingsKeys, CancelKeyClosesWithoutSaving)
{
    child<QLineEdit>(*dialog, "tbPath")->setText(QStringLiteral("/srv/other"));
    // The changed folder must be dropped: the ini keeps "/srv/claims" from configure.
    EXPECT_TRUE(press(dialog.get(), Qt::Key_C, [&] { return !dialog->isVisible(); })) << "Alt+C cancels";
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(fe.settings.GetIniVal(QStringLiteral("ECP App"), QStringLiteral("Path")), QStringLiteral("/srv/claims"));
}

TEST_F(SettingsKeys, AScreenReaderHearsADialogWithLabelledControlsInReadingOrder)
{
    QAccessibleInterface* face = heard(dialog.get());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Dialog);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Configure Settings"));
    // The line edit takes its accessible name from its label.
    EXPECT_EQ(nameOf(child<QLineEdit>(*dialog, "tbPath")),
              QStringLiteral("Please enter the full path to the QD ECP working directory:"))
        << "named by its label, not by the folder it holds";
    EXPECT_EQ(nameOf(child<QPushButton>(*dialog, "cmdFileDialog")), QStringLiteral("Browse for the working directory"));
    EXPECT_EQ(nameOf(child<QCheckBox>(*dialog, "cbPTEClaims")),
              QStringLiteral("Process Pretreatment Estimates with claims"));
    // Starting at tbPath, Tab must follow the dialog's reading order and come back to tbPath after
    // Cancel.
    EXPECT_EQ(tabOrder(child<QLineEdit>(*dialog, "tbPath")),
              (QStringList{"tbPath", "cmdFileDialog", "cbPTEClaims", "cmdSave", "cmdCancel"}));
}

} // namespace
