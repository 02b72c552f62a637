// The office dialog through its controls: filling, the OK checks in their
// order, the key filters and what is stored.
#include "setup_fixture.h"
#include "platform/ansi_text.h"

#include <QCheckBox>

using namespace setup_test;
using platform::Answer;

namespace {

// Opens the office dialog on the fixture's service. `withLogin` fills a web login so that OK does
// not stop on the login checks.
class OfficeDialog : public SetupFixture {
protected:
    void display(const std::function<void(QDialog&)>& act, bool mayStayOpen = false)
    {
        whileShown([this] { dialogs().DisplayOffice(service); }, act, mayStayOpen);
    }
    void withLogin()
    {
        service.setLoginName(QStringLiteral("office"));
        service.setPassword(QStringLiteral("secret"));
    }
};

TEST_F(OfficeDialog, FillsEveryControlWithItsDefaults)
{
    // "tmp" is TMP in lower case, which shows as an empty site ID. Production "0" checks Test,
    // AutoLogin "0" checks optAuto_1, and TrackMsg "1" checks the box.
    service.setAccount(QStringLiteral("tmp"));
    service.setProduction(QStringLiteral("0"));
    service.setAutoLogin(QStringLiteral("0"));
    service.setTrackMsg(QStringLiteral("1"));
    display([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("frmSetupOffice"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Setup Office"));
        EXPECT_EQ(edit(d, "txtOffice")->text(), QString()) << "TMP in any case shows empty";
        EXPECT_TRUE(radio(d, "optTest")->isChecked());
        // With no browser stored, the default program is shown.
        EXPECT_EQ(edit(d, "txtBrowser")->text(), QStringLiteral("/usr/bin/xdg-open"));
        EXPECT_EQ(edit(d, "txtWebSite")->text(), QStringLiteral("claims.zelt.example"));
        EXPECT_TRUE(radio(d, "optAuto_1")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(d, QStringLiteral("chkTrackMsg"))->isChecked());
        EXPECT_EQ(edit(d, "txtPassword_0")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(edit(d, "txtPassword_1")->maxLength(), 16);
        // An empty site ID is refused on OK with an information message titled ZeltWin. Cancel
        // then stores nothing.
        click(d, "cmdOK");
        EXPECT_TRUE(d.isVisible());
        click(d, "cmdCancel");
    });
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("The site ID must be 3 characters"));
    EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Information);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("ZeltWin"));
    EXPECT_FALSE(service.Dirty());
}

TEST_F(OfficeDialog, StoredSiteIdWithoutWebLoginAsksItsPassword)
{
    service.setAccount(QStringLiteral("ABC"));
    // The three answers are, in order: cancelled, wrong, and accepted despite the blanks around
    // it. As with "pw-CON" below, the accepted answer is "pw-" followed by the site ID.
    prompter.answerInputs({std::nullopt, QStringLiteral("wrong"), QStringLiteral("  pw-ABC  ")});
    display([this](QDialog& d) {
        // The cancelled prompt keeps the dialog open and shows no message.
        click(d, "cmdOK");
        EXPECT_TRUE(d.isVisible()) << "a cancelled password keeps the dialog";
        EXPECT_TRUE(prompter.messages.empty());
        // The wrong password shows one message and keeps the dialog open.
        click(d, "cmdOK");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.messageTexts(), QStringList{QStringLiteral("The password you entered is incorrect.")});
        // The third OK gets the right password and closes the dialog.
        click(d, "cmdOK");
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(prompter.inputs.size(), 3u);
    EXPECT_EQ(prompter.inputs[0].prompt, QStringLiteral("Please enter the Site ID password"));
    EXPECT_EQ(prompter.inputs[0].title, QStringLiteral("Office Password"));
    EXPECT_EQ(prompter.inputs[0].defaultText, QString());
    EXPECT_TRUE(prompter.inputs[0].secret) << "the password must not show as it is typed";
    // Passing the password prompt alone changes no setting.
    EXPECT_FALSE(service.Dirty()) << "nothing was changed";
    EXPECT_EQ(service.Account(), QStringLiteral("ABC"));
}

TEST_F(OfficeDialog, ReservedCodeTypedInLowerCaseIsRefusedAfterThePassword)
{
    service.setAccount(QStringLiteral("TMP"));
    prompter.answerInputs({QStringLiteral("pw-CON")});
    display([this](QDialog& d) {
        // The key filter upper-cases letters and drops '-' and ' ', so "c-o n" becomes CON.
        type(edit(d, "txtOffice"), QStringLiteral("c-o n"));
        EXPECT_EQ(edit(d, "txtOffice")->text(), QStringLiteral("CON"));
        // OK asks the site-ID password first (one prompt) and only then refuses the reserved code.
        click(d, "cmdOK");
        EXPECT_TRUE(d.isVisible());
        click(d, "cmdCancel");
    });
    EXPECT_EQ(prompter.inputs.size(), 1u);
    EXPECT_EQ(prompter.messageTexts(), QStringList{QStringLiteral("The provider code is not allowed.")});
    EXPECT_FALSE(service.Dirty());
}

TEST_F(OfficeDialog, WebLoginChecks)
{
    struct Case {
        const char* login;
        const char* first;
        const char* second;
        const char* message;  // null: accepted
        const char* focus;
    };
    // The order of the checks shows here. Matching passwords and an empty login give the login
    // message, while unequal passwords with an empty login give the mismatch message, so the
    // mismatch is checked first. setText bypasses the key filter, so a blank anywhere in a
    // password is caught at OK.
    const Case cases[] = {
        {"office", "", "", "Please enter your password.", "txtPassword_0"},
        {"", "abc", "abc", "Please enter a login name.", "txtLoginName"},
        {"office", "abc", "abd", "The two passwords you entered do not match. Please re-enter both.", "txtPassword_0"},
        {"", "abc", "", "The two passwords you entered do not match. Please re-enter both.", "txtPassword_0"},
        // Pasted blanks: inside, or where trimming would cut them off unseen.
        {"office", "ab c", "ab c", "The password cannot contain a space.", "txtPassword_0"},
        {"office", "abc", "abc ", "The password cannot contain a space.", "txtPassword_1"},
        {"office", " abc", " abc", "The password cannot contain a space.", "txtPassword_0"},
        {"office", "abc", "abc", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh service for each case, so no login or flag carries over from the case before.
        service = CService(folder.path());
        // With a web login and site ID XYZ, no site-ID password is asked.
        service.setAccount(QStringLiteral("XYZ"));
        prompter.messages.clear();
        display([&](QDialog& d) {
            edit(d, "txtLoginName")->setText(QString::fromLatin1(c.login));
            edit(d, "txtPassword_0")->setText(QString::fromLatin1(c.first));
            edit(d, "txtPassword_1")->setText(QString::fromLatin1(c.second));
            click(d, "cmdOK");
            if (c.message) {
                EXPECT_TRUE(d.isVisible()) << c.message;
                EXPECT_EQ(prompter.messageTexts(), QStringList{QString::fromLatin1(c.message)});
                click(d, "cmdCancel");
            } else {
                EXPECT_FALSE(d.isVisible());
                EXPECT_TRUE(prompter.messages.empty());
            }
        });
        EXPECT_TRUE(prompter.inputs.empty()) << "a web login needs no site-ID password";
        // The settings are marked changed exactly when the case is accepted.
        EXPECT_EQ(service.Dirty(), c.message == nullptr) << c.login << c.first << c.second;
    }
}

TEST_F(OfficeDialog, BlanksCannotBeTypedIntoTheLogin)
{
    withLogin();
    service.setAccount(QStringLiteral("XYZ"));
    display([this](QDialog& d) {
        for (const char* name : {"txtLoginName", "txtPassword_0", "txtPassword_1"}) {
            prompter.messages.clear();
            edit(d, name)->clear();
            // The filter drops both blanks, leaving "abc".
            type(edit(d, name), QStringLiteral("a b c"));
            EXPECT_EQ(edit(d, name)->text(), QStringLiteral("abc")) << name;
            // A blank in a password is refused aloud, each time.
            const bool password = QByteArray(name) != "txtLoginName";
            const QStringList said = password ? QStringList(2, QStringLiteral("The password cannot contain a space."))
                                              : QStringList();
            EXPECT_EQ(prompter.messageTexts(), said) << name;
        }
        // Both password boxes now hold "abc" and match, so OK stores it.
        click(d, "cmdOK");
    });
    EXPECT_EQ(service.LoginName(), QStringLiteral("abc"));
    EXPECT_EQ(service.Password(), QStringLiteral("abc"));
}

TEST_F(OfficeDialog, AnyChangeStoresAllEightSettings)
{
    withLogin();
    service.setAccount(QStringLiteral("XYZ"));
    display([](QDialog& d) {
        // Switching to Test is the only change, yet all eight settings are stored, with the shown
        // defaults for browser, auto-login, web site and tracking.
        radio(d, "optTest")->setChecked(true);
        click(d, "cmdOK");
    });
    EXPECT_TRUE(service.Dirty());
    EXPECT_EQ(service.Account(), QStringLiteral("XYZ"));
    EXPECT_EQ(service.Production(), QStringLiteral("0"));
    EXPECT_EQ(service.LoginName(), QStringLiteral("office"));
    EXPECT_EQ(service.Password(), QStringLiteral("secret"));
    EXPECT_EQ(service.Browser(), QStringLiteral("/usr/bin/xdg-open")) << "the shown default is stored";
    EXPECT_EQ(service.AutoLogin(), QStringLiteral("1"));
    EXPECT_EQ(service.WebSite(), QStringLiteral("claims.zelt.example"));
    EXPECT_EQ(service.TrackMsg(), QStringLiteral("0"));
}

TEST_F(OfficeDialog, TextTheSettingsFileCannotHoldIsRefusedByName)
{
    struct Case {
        std::vector<const char*> boxes;
        QString text;
        QString field;
    };
    // A Polish letter in the login, a Japanese character in both password boxes, and Japanese
    // folder names in the browser path.
    const Case cases[] = {
        {{"txtLoginName"}, QStringLiteral("dr.\u0142ukasz"), QStringLiteral("Login Name")},
        {{"txtPassword_0", "txtPassword_1"}, QStringLiteral("pass\u65e5"), QStringLiteral("Password")},
        {{"txtBrowser"}, QStringLiteral("/opt/\u65e5\u672c/firefox"), QStringLiteral("Browser Executable Location")},
    };
    for (const Case& c : cases) {
        withLogin();
        service.setAccount(QStringLiteral("XYZ"));
        service.setDirty(false);
        display([&](QDialog& d) {
            for (const char* name : c.boxes) edit(d, name)->setText(c.text);
            // The refusal names the field and the first character outside Windows-1252.
            expectRefused(d, edit(d, c.boxes.front()), c.field, platform::firstNonAnsiCharacter(c.text));
            // "Müller" fits Windows-1252, so the same OK then closes and stores it.
            for (const char* name : c.boxes) edit(d, name)->setText(QStringLiteral("M\u00fcller"));
            click(d, "cmdOK");
            EXPECT_FALSE(d.isVisible()) << "Windows-1252 text is stored";
        });
        EXPECT_TRUE(service.Dirty());
        // The stored login has no character turned into '?'.
        EXPECT_FALSE(service.LoginName().contains(QLatin1Char('?')));
    }
    // Only the last case writes into the browser box, so that case's value is what remains.
    EXPECT_EQ(service.Browser(), QStringLiteral("M\u00fcller"));
}

TEST_F(OfficeDialog, UnchangedOkAndCancelStoreNothing)
{
    withLogin();
    service.setAccount(QStringLiteral("XYZ"));
    // An unchanged OK stores nothing, not even the browser default shown in the box.
    display([](QDialog& d) { click(d, "cmdOK"); });
    EXPECT_FALSE(service.Dirty());
    EXPECT_EQ(service.Browser(), QString());
    // Cancel discards the typed login.
    display([](QDialog& d) {
        edit(d, "txtLoginName")->setText(QStringLiteral("someone"));
        click(d, "cmdCancel");
    });
    EXPECT_FALSE(service.Dirty());
    EXPECT_EQ(service.LoginName(), QStringLiteral("office"));
}

TEST_F(OfficeDialog, ChangedWebSiteNeedsConfirmation)
{
    withLogin();
    service.setAccount(QStringLiteral("XYZ"));
    // No answers the first confirmation, Ok the message that follows it, and Yes the confirmation
    // on the second OK.
    prompter.answerMessages({Answer::No, Answer::Ok, Answer::Yes});
    display([this](QDialog& d) {
        edit(d, "txtWebSite")->setText(QStringLiteral("elsewhere.example"));
        click(d, "cmdOK");
        EXPECT_TRUE(d.isVisible());
        // The refused change shows the question, then a message naming the site kept.
        ASSERT_EQ(prompter.messages.size(), 2u);
        EXPECT_EQ(prompter.messages[0].text,
                  QStringLiteral("The Web Site name should only be changed if instructed by an Zelt customer service "
                                 "representative.\r\nAre you sure you want it changed?"));
        EXPECT_EQ(prompter.messages[0].buttons, platform::Buttons::YesNo);
        EXPECT_TRUE(prompter.messages[1].text.contains(QStringLiteral("claims.zelt.example")));
        // The second OK asks again, gets Yes, closes and stores the new site.
        click(d, "cmdOK");
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(service.WebSite(), QStringLiteral("elsewhere.example"));
}

TEST_F(OfficeDialog, BrowsePicksTheBrowserProgram)
{
    withLogin();
    service.setAccount(QStringLiteral("XYZ"));
    service.setBrowser(QStringLiteral("/usr/bin/firefox"));
    // The first file request is cancelled, which leaves the box as it was; the second returns a
    // path with blanks and capitals.
    prompter.answerFiles({std::nullopt, QStringLiteral("/opt/Web Browser/bin/my-browser")});
    display([](QDialog& d) {
        click(d, "cmdBrowse");
        EXPECT_EQ(edit(d, "txtBrowser")->text(), QStringLiteral("/usr/bin/firefox"));
        click(d, "cmdBrowse");
        click(d, "cmdOK");
    });
    ASSERT_EQ(prompter.fileRequests.size(), 2u);
    EXPECT_EQ(prompter.fileRequests[0].title, QStringLiteral("Find Browser Executable Location"));
    // The file request opens at the root folder.
    EXPECT_EQ(prompter.fileRequests[0].folder, QStringLiteral("/"));
    EXPECT_EQ(service.Browser(), QStringLiteral("/opt/Web Browser/bin/my-browser")) << "a path keeps its case";
    EXPECT_TRUE(service.Dirty());
}

} // namespace
