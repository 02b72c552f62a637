// The connection dialog through its controls and a recording telephony
// control.
#include "setup_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QDir>

using namespace setup_test;

namespace {

// Each test starts from a dialog that passes its OK checks: an existing download folder, seven
// dial attempts, two devices, and two locations with Home (index 1) current.
class ConnectionDialog : public SetupFixture {
protected:
    ConnectionDialog()
    {
        // The folder is made before it is stored, because OK falls back to the reports folder and
        // says so when the stored folder is missing. The name has a blank, so the stored path must
        // be kept whole.
        QDir().mkpath(folder.file(QStringLiteral("reports here")));
        service.setDownloadPath(folder.file(QStringLiteral("reports here")));
        // Seven lies inside the attempts list, so the box shows it as stored.
        service.setDialAttempts(QStringLiteral("7"));
        telephony.devices = {QStringLiteral("ttyS0 modem"), QStringLiteral("USB modem")};
        telephony.locationNames = {QStringLiteral("Office"), QStringLiteral("Home")};
        // Index 1 is "Home", the location the dialog is expected to show first.
        telephony.currentLocation = 1;
    }
    // Opens the modem properties dialog on the fixture's service. Every act in this file ends by
    // clicking OK or Cancel.
    void display(const std::function<void(QDialog&)>& act)
    {
        whileShown([this] { dialogs().DisplayProperties(service); }, act);
    }
    // Finds a combo box among the dialog's children by its object name, given in Latin-1.
    static QComboBox* combo(const QDialog& d, const char* name) { return child<QComboBox>(d, QString::fromLatin1(name)); }
};

TEST_F(ConnectionDialog, DialAttemptsOutOfRangeShowFiveAndStoreNothingUntouched)
{
    // Zero, 51, a non-number and empty all fall outside the list. The list holds 50 entries, and
    // index 8 shows "9" in the next test, so the entries run from 1 to 50.
    for (const char* stored : {"0", "51", "abc", ""}) {
        service.setDialAttempts(QString::fromLatin1(stored));
        display([stored](QDialog& d) {
            EXPECT_EQ(combo(d, "cmbModem")->count(), 50);
            EXPECT_EQ(combo(d, "cmbModem")->currentText(), QStringLiteral("5")) << stored;
            // OK with nothing touched: the 5 shown as a default is not counted as a change.
            click(d, "cmdOK");
        });
        // The out-of-range value is left in the settings as it was, even the empty one, and no
        // message is shown for it.
        EXPECT_FALSE(service.Dirty()) << stored;
        EXPECT_EQ(service.DialAttempts(), QString::fromLatin1(stored));
    }
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(ConnectionDialog, PickingOtherAttemptsStoresAllSevenSettings)
{
    // An empty stored name still shows as ZELT, and ZELT is what OK stores.
    service.setName(QString());
    // A dial number does not pick an option, so the toll-free option is checked. On OK, Number is
    // stored as "TOLLFREE".
    service.setNumber(QStringLiteral("18005550100"));
    // The lower-case protocol still checks the Kermit option, and it comes back upper-case as
    // "KERMIT".
    service.setProtocol(QStringLiteral("kermit"));
    service.setDevice(QStringLiteral("USB modem"));
    display([](QDialog& d) {
        EXPECT_EQ(edit(d, "txtName")->text(), QStringLiteral("ZELT"));
        EXPECT_TRUE(radio(d, "optTollFree")->isChecked()) << "a dial number is no selector";
        EXPECT_TRUE(radio(d, "optKermit")->isChecked());
        EXPECT_EQ(combo(d, "cmbModem")->currentText(), QStringLiteral("7"));
        EXPECT_EQ(combo(d, "cboDevice")->currentText(), QStringLiteral("USB modem"));
        // Index 8 is 9 attempts. This single change makes OK store every setting the dialog shows,
        // including the untouched ones, such as the name ZELT and the download path with a
        // trailing '/'.
        combo(d, "cmbModem")->setCurrentIndex(8);
        click(d, "cmdOK");
    });
    EXPECT_TRUE(service.Dirty());
    EXPECT_EQ(service.Name(), QStringLiteral("ZELT"));
    EXPECT_EQ(service.Number(), QStringLiteral("TOLLFREE"));
    EXPECT_EQ(service.Phone(), QString());
    EXPECT_EQ(service.Protocol(), QStringLiteral("KERMIT"));
    EXPECT_EQ(service.DialAttempts(), QStringLiteral("9"));
    EXPECT_EQ(service.DownloadPath(), folder.file(QStringLiteral("reports here")) + QLatin1Char('/'));
    EXPECT_EQ(service.Device(), QStringLiteral("USB modem"));
}

TEST_F(ConnectionDialog, PhoneIsStoredAsDialledOrRefusedWithTheFormsItTakes)
{
    // The dialler calls the office's own number only as 7 or 11 digits;
    // any other number would dial the clearinghouse's instead, unseen.
    struct Case {
        const char* typed;  // key by key
        const char* pasted; // put into the box whole, past the key filter
        const char* stored; // nullptr: refused
    };
    // Typed entries pass the key filter, which drops non-digits and stops at 11 digits. So
    // "1-800-555" becomes 1800555 (7 digits), and "180055512345" becomes 18005551234. Pasted text
    // bypasses the filter, so its dash or blank is refused. Ten or six digits are refused, and an
    // empty box is accepted.
    const Case cases[] = {{"5551234", nullptr, "5551234"},
                          {"18005551234", nullptr, "18005551234"},
                          {"", nullptr, ""},
                          {"1-800-555", nullptr, "1800555"},
                          {"180055512345", nullptr, "18005551234"},
                          {"8005551234", nullptr, nullptr},
                          {"555123", nullptr, nullptr},
                          {nullptr, "555-1234", nullptr},
                          {nullptr, "1800555 123", nullptr}};
    for (const Case& c : cases) {
        // This is the text the refusal message must quote. For the refused typed cases it is
        // digits only, so it matches the box.
        const QString entry = QString::fromLatin1(c.typed ? c.typed : c.pasted);
        // Each case gets a known earlier number, a clean flag and no messages, so what is checked
        // below comes from that case alone.
        service.setPhone(QStringLiteral("5550000"));
        service.setDirty(false);
        prompter.messages.clear();
        display([&c, this](QDialog& d) {
            QLineEdit* phone = edit(d, "txtPhone");
            // The box is cleared first, so typed keys do not append to 5550000.
            phone->clear();
            if (c.typed) type(phone, QString::fromLatin1(c.typed));
            else phone->setText(QString::fromLatin1(c.pasted));
            click(d, "cmdOK");
            // An accepted entry closed the dialog on OK, so nothing more is done inside it.
            if (c.stored) return;
            // A refusal keeps the dialog open with focus back on the phone box. Cancel then closes
            // it so the loop can go on.
            EXPECT_TRUE(d.isVisible()) << phone->text().toStdString();
            EXPECT_EQ(d.focusWidget(), phone);
            click(d, "cmdCancel");
        });
        if (c.stored) {
            EXPECT_TRUE(prompter.messages.empty()) << entry.toStdString();
            EXPECT_EQ(service.Phone(), QString::fromLatin1(c.stored)) << entry.toStdString();
            continue;
        }
        // After a refusal and Cancel, the earlier number stays and nothing is marked changed.
        EXPECT_FALSE(service.Dirty()) << entry.toStdString();
        EXPECT_EQ(service.Phone(), QStringLiteral("5550000")) << entry.toStdString();
        ASSERT_EQ(prompter.messages.size(), 1u) << entry.toStdString();
        // The message quotes the entry and breaks its lines with '\r'.
        EXPECT_EQ(prompter.messages[0].text,
                  QStringLiteral("The telephone number \"") + entry
                      + QStringLiteral("\" cannot be dialled as typed: type 7 digits for a local number, or 11 digits "
                                       "(1, the area code and the number), without other characters.\r"
                                       "Leave the box empty to dial Zelt's number."));
        EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Exclamation);
    }
}

TEST_F(ConnectionDialog, AStoredNumberThatWouldNotBeDialledIsShownAndRefused)
{
    // A settings file written by hand or by an older version.
    service.setPhone(QStringLiteral("8005551234"));
    display([this](QDialog& d) {
        EXPECT_EQ(edit(d, "txtPhone")->text(), QStringLiteral("8005551234"));
        // The stored number is refused on OK even though the user never touched the box.
        click(d, "cmdOK");
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(prompter.messages.size(), 1u);
        // Correcting the number in the same showing lets the second OK close the dialog and store
        // it.
        edit(d, "txtPhone")->setText(QStringLiteral("18005551234"));
        click(d, "cmdOK");
    });
    EXPECT_EQ(service.Phone(), QStringLiteral("18005551234"));
}

TEST_F(ConnectionDialog, MissingDownloadFolderFallsBackToTheReportsFolder)
{
    // A nested folder that was never created.
    service.setDownloadPath(folder.file(QStringLiteral("No/Such/Folder")));
    display([](QDialog& d) {
        // The name box takes no keys, so typing leaves ZELT.
        type(edit(d, "txtName"), QStringLiteral("typed"));
        EXPECT_EQ(edit(d, "txtName")->text(), QStringLiteral("ZELT")) << "the name cannot be typed";
        // The missing folder does not stop OK. A message names the reports folder, which is then
        // created and stored with a trailing '/'.
        click(d, "cmdOK");
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("The download path you specified does not exist.\rIt will default to ")
                                             + reportsFolder());
    EXPECT_TRUE(QDir(reportsFolder()).exists());
    EXPECT_TRUE(service.Dirty());
    EXPECT_EQ(service.DownloadPath(), reportsFolder() + QLatin1Char('/')) << "the folder keeps its case";
}

TEST_F(ConnectionDialog, DeviceIndexBeyondTheListSelectsTheLastEntry)
{
    // With this off, the recording telephony keeps reporting index 3 whatever the dialog selects.
    // Index 3 is past the two devices, so the box must show the last entry, index 1.
    telephony.indexFollowsSelection = false;
    telephony.deviceIndex = 3;
    display([](QDialog& d) {
        EXPECT_EQ(combo(d, "cboDevice")->currentIndex(), 1);
        click(d, "cmdCancel");
    });
    // The recorder logged a selectDevice call with nothing after the blank.
    EXPECT_TRUE(telephony.calls.contains(QStringLiteral("selectDevice ")));
}

TEST_F(ConnectionDialog, ADevicePathTypedByHandIsKept)
{
    service.setDevice(QStringLiteral("USB modem"));
    display([](QDialog& d) {
        QComboBox* device = combo(d, "cboDevice");
        // The box must be editable for a path outside the list to be entered.
        ASSERT_TRUE(device->isEditable());
        // Selecting everything first makes the typed path replace "USB modem" instead of adding to
        // it.
        device->lineEdit()->selectAll();
        type(device->lineEdit(), QStringLiteral("/dev/ttyACM3"));
        click(d, "cmdOK");
    });
    EXPECT_TRUE(service.Dirty());
    EXPECT_EQ(service.Device(), QStringLiteral("/dev/ttyACM3"));
}

// A device that does not exist cannot dial: OK says so, and the user may
// keep it (a modem not plugged in yet) or change it.
TEST_F(ConnectionDialog, OkWithADeviceThatDoesNotExistSaysSo)
{
    // `missing` is a path in the test folder that is never created. `present` is written as an
    // empty file, so it exists.
    const QString missing = folder.file(QStringLiteral("ttyUSB0"));
    const QString present = folder.write(QStringLiteral("ttyS1"), {});
    // Yes keeps the missing device and closes the dialog. No leaves the dialog open and the old
    // device stored. An existing path or a listed name asks nothing.
    const struct {
        QString device;
        std::optional<platform::Answer> answer; // none: no question
        bool stored;
    } cases[] = {
        {missing, platform::Answer::Yes, true},
        {missing, platform::Answer::No, false},
        {present, std::nullopt, true},
        {QStringLiteral("USB modem"), std::nullopt, true}, // a name from the list, not a path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        // Each case starts from the listed device, a clean flag and no messages.
        service.setDevice(QStringLiteral("ttyS0 modem"));
        service.setDirty(false);
        prompter.messages.clear();
        // An answer is queued only where a question is expected.
        if (c.answer) prompter.answerMessages({*c.answer});
        display([&](QDialog& d) {
            combo(d, "cboDevice")->setEditText(c.device);
            click(d, "cmdOK");
            // The dialog stays open exactly when the device was not stored.
            EXPECT_EQ(d.isVisible(), !c.stored);
            if (d.isVisible()) {
                // Back on the device box, to change it.
                EXPECT_TRUE(d.focusWidget() == combo(d, "cboDevice") || d.focusWidget() == combo(d, "cboDevice")->lineEdit());
                click(d, "cmdCancel");
            }
        });
        if (c.answer) {
            ASSERT_EQ(prompter.messages.size(), 1u);
            EXPECT_EQ(prompter.messages[0].text, "There is no device " + missing
                                                     + ": the modem is not plugged in, or its device has another name."
                                                       "\rKeep " + missing + " under \"Connect Using:\"?");
            EXPECT_EQ(prompter.messages[0].buttons, platform::Buttons::YesNo);
        } else {
            EXPECT_TRUE(prompter.messages.empty());
        }
        // A refused device leaves "ttyS0 modem", the value set before the dialog opened.
        EXPECT_EQ(service.Device(), c.stored ? c.device : QStringLiteral("ttyS0 modem"));
    }
}

TEST_F(ConnectionDialog, PathsTheSettingsFileCannotHoldAreRefusedByName)
{
    // A program folder under a Japanese name gives a reports folder that
    // cannot be stored; it used to come back as "?" and find no reports.
    const QString japanese = folder.file(QStringLiteral("\u65e5\u672c"));
    QDir().mkpath(japanese);
    display([&japanese, this](QDialog& d) {
        edit(d, "txtDPath")->setText(japanese);
        // The refusal names the field by its label and the first character the settings file
        // cannot hold.
        expectRefused(d, edit(d, "txtDPath"), QStringLiteral("Reports Path"), QStringLiteral("\u65e5"));
        // A storable path is put back, so the second refusal comes from the device box alone.
        edit(d, "txtDPath")->setText(folder.file(QStringLiteral("reports here")));
        combo(d, "cboDevice")->setEditText(QStringLiteral("/dev/\u4e32"));
        expectRefused(d, combo(d, "cboDevice"), QStringLiteral("Connect Using"), QStringLiteral("\u4e32"));
        click(d, "cmdCancel");
    });
    // Cancel after both refusals stores nothing, and the path from the fixture stays.
    EXPECT_FALSE(service.Dirty());
    EXPECT_EQ(service.DownloadPath(), folder.file(QStringLiteral("reports here")) + QLatin1Char('/'));
}

TEST_F(ConnectionDialog, SaysWhyAPortIsNotListed)
{
    const QString refused = QStringLiteral("/dev/ttyUSB0: this user is not allowed to open it "
                                           "(add the user to the group \"dialout\", then log in again)");
    display([](QDialog& d) {
        // With no missing ports, the note is hidden.
        EXPECT_TRUE(child<QLabel>(d, QStringLiteral("lblDeviceNote"))->isHidden()) << "nothing missing, no note";
        click(d, "cmdCancel");
    });
    // One port refused for permission and one whose device file is missing; the note must name
    // both.
    telephony.missing = {refused, QStringLiteral("/dev/ttyS4: the device file is missing")};
    display([&refused](QDialog& d) {
        auto* note = child<QLabel>(d, QStringLiteral("lblDeviceNote"));
        EXPECT_FALSE(note->isHidden());
        EXPECT_TRUE(note->text().contains(refused));
        EXPECT_TRUE(note->text().contains(QStringLiteral("/dev/ttyS4")));
        // The whole note is on screen: as tall as its wrapped lines need,
        // and no line wider than the label.
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        const QRect lines = note->fontMetrics().boundingRect(note->contentsRect(), Qt::TextWordWrap, note->text());
        EXPECT_LE(lines.width(), note->contentsRect().width());
        // The label's bottom edge lies inside the dialog, so the dialog does not clip it.
        EXPECT_LE(note->mapTo(&d, QPoint(0, note->height())).y(), d.height());
        click(d, "cmdCancel");
    });
}

TEST_F(ConnectionDialog, LocationActsAtOnceAndIsNotStored)
{
    display([this](QDialog& d) {
        EXPECT_EQ(combo(d, "cboLocation")->currentText(), QStringLiteral("Home"));
        telephony.calls.clear();
        // Changing the location calls the telephony at once, before OK.
        combo(d, "cboLocation")->setCurrentIndex(0);
        EXPECT_EQ(telephony.calls, QStringList{QStringLiteral("setCurrentLocation Office")});
        telephony.calls.clear();
        // Location 1 is set back before configuring, so the combo re-read afterwards must show
        // Home again.
        telephony.currentLocation = 1;
        click(d, "cmdConfigLoc");
        EXPECT_EQ(telephony.calls.first(), QStringLiteral("dialingProperties LOCAL"));
        EXPECT_EQ(combo(d, "cboLocation")->currentText(), QStringLiteral("Home"));
        click(d, "cmdConfigDev");
        EXPECT_EQ(telephony.calls.last(), QStringLiteral("configureDevice"));
        click(d, "cmdOK");
    });
    // OK neither marks the settings changed nor sends Office again; the telephony keeps location
    // 1.
    EXPECT_FALSE(service.Dirty()) << "a location is no change of the settings";
    EXPECT_EQ(telephony.currentLocation, 1);
}

} // namespace
