// The claim and statement file dialogs through their controls: filling
// with defaults, the store, the format rules and spool group, the marker
// rules, the OK checks, the key filters and the help and browse buttons.
#include "setup_fixture.h"
#include "zeltwin/setup/capture_file_dialog.h"

#include <QDir>
#include <QApplication>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

using namespace setup_test;

namespace {

// Fixture for the claim and statement setup dialogs. Each helper finds a control by its object
// name, so a renamed control in the form fails here by name. The fixture's service holds the
// settings that the dialogs fill from and store to.
class CaptureDialog : public SetupFixture {
protected:
    void claims(const std::function<void(QDialog&)>& act)
    {
        // DisplayClaimFile and the act callback are both handed to whileShown, so every check and
        // click in act runs against the claim dialog while it is open.
        whileShown([this] { dialogs().DisplayClaimFile(service); }, act);
    }
    void statements(const std::function<void(QDialog&)>& act)
    {
        // The statement form opens from the same service, so a test can run both forms on one set
        // of settings and then compare what each stored.
        whileShown([this] { dialogs().DisplayStatementFile(service); }, act);
    }
    static QString text(const QDialog& d, const char* name) { return edit(d, name)->text(); }
    // Line-map boxes are named txtMap_<i>. Boxes 0 to 11 are three parts each of four mapped
    // fields, 12 is lines per claim and 13 is lines to skip, as the stored values in
    // OneEditStoresEverySetting show.
    static QString map(const QDialog& d, int i) { return child<QLineEdit>(d, QStringLiteral("txtMap_%1").arg(i))->text(); }
    static QLineEdit* mapBox(const QDialog& d, int i) { return child<QLineEdit>(d, QStringLiteral("txtMap_%1").arg(i)); }
    static bool checked(const QDialog& d, const char* name) { return radio(d, name)->isChecked(); }
    // The group is shown only for the KWZELT format. isHidden reports an explicit hide whether or
    // not the tab holding the group is current, so this check works on any tab. Both the frame and
    // the index key box must be unhidden.
    static bool spoolShown(const QDialog& d)
    {
        return !child<QWidget>(d, QStringLiteral("fraKWZelt"))->isHidden()
               && !child<QWidget>(d, QStringLiteral("txtIndexKey"))->isHidden();
    }
    // The settings every store writes, as one text to compare.
    QString claimSettings() const
    {
        // Fifteen settings are joined with ';' in a fixed order. When all are empty the result is
        // fourteen separators, which is how the first test proves that nothing was stored.
        QStringList all;
        for (const QString& v : {service.PayerName(), service.PatientName(), service.DateOfService(), service.ClaimTotal(),
                                 service.RepMethod(), service.PatNameFormat(), service.LinesPerClaim(),
                                 service.LinesToSkip(), service.MaxLinesToPrint(), service.CleanCR(),
                                 service.UploadPath(), service.Compress(), service.ClaimDelete(), service.RepFormat(),
                                 service.ZeroByte()})
            all << v;
        return all.join(QLatin1Char(';'));
    }
};

// With no stored settings, the dialog must show its built-in defaults. OK with no change must
// leave the service clean and every setting still empty.
TEST_F(CaptureDialog, EmptySettingsShowTheDialogsDefaultsAndUnchangedOkStoresNothing)
{
    claims([this](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("frmClaim"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Setup Claims"));
        // Defaults for boxes 0 to 13. Read in threes, they become the stored "1,40,30", "6,3,25",
        // "35,2,8" and "56,70,8", followed by 63 lines per claim and 0 lines to skip.
        const char* shown[] = {"1", "40", "30", "6", "3", "25", "35", "2", "8", "56", "70", "8", "63", "0"};
        for (int i = 0; i < 14; ++i) EXPECT_EQ(map(d, i), QString::fromLatin1(shown[i])) << i;
        EXPECT_EQ(text(d, "txtMaxLines"), QStringLiteral("60"));
        EXPECT_TRUE(checked(d, "optReports_0"));
        EXPECT_TRUE(checked(d, "optNameFormat_0"));
        EXPECT_TRUE(checked(d, "optCR_0"));
        EXPECT_EQ(text(d, "txtClaimFile"), folder.file(QStringLiteral("ECSFILE.TXT")));
        EXPECT_TRUE(checked(d, "optCompress_0"));
        EXPECT_TRUE(checked(d, "optDelete_0"));
        EXPECT_TRUE(checked(d, "optFormat_0"));
        // The default zero-byte option is No (index 1), and No is stored as "0". For the claim
        // form, optZeroByte_0 is selected by a stored "1".
        EXPECT_TRUE(checked(d, "optZeroByte_1"));
        EXPECT_FALSE(spoolShown(d));
        click(d, "cmdOK");
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_FALSE(service.Dirty());
    EXPECT_EQ(claimSettings(), QStringLiteral(";;;;;;;;;;;;;;"));
    // Loading the stored format selects IMAGE, but that selection must not notify the main window.
    // Only a format change made by the user does.
    EXPECT_TRUE(preparePicture.empty()) << "IMAGE was selected from loading";
}

TEST_F(CaptureDialog, OneEditStoresEverySettingWithTheShownDefaults)
{
    // Once appDataFolder is set, the default claim file is built under appdata/ZeltWin instead of
    // the test folder, as the stored path below shows.
    appDataFolder = folder.file(QStringLiteral("appdata"));
    claims([](QDialog& d) {
        // One option change is enough to mark the dialog changed. OK then writes every setting,
        // each taking the value the dialog shows.
        radio(d, "optCR_1")->setChecked(true);
        click(d, "cmdOK");
    });
    EXPECT_TRUE(service.Dirty());
    // The values follow claimSettings order. For example, optCR_1 becomes CleanCR "0",
    // optCompress_0 and optDelete_0 become "1", the IMAGE format is stored by name, and ZeroByte
    // is "0".
    EXPECT_EQ(claimSettings(), QStringLiteral("1,40,30;6,3,25;35,2,8;56,70,8;LIST;FML;63;0;60;0;")
                                   + folder.file(QStringLiteral("appdata/ZeltWin/ECSFILE.TXT"))
                                   + QStringLiteral(";1;1;IMAGE;0"));
    // Storing the default file path does not create its folder.
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("appdata/ZeltWin"))).exists()) << "the default's folder is not made";
    EXPECT_EQ(service.SpoolFolder(), QString()) << "kept with a format other than KWZELT";
}

// The parts between commas are split into the boxes as they are stored. OK fills an empty part
// with 0 and stores each part trimmed.
TEST_F(CaptureDialog, EntryWithAnEmptyPartIsCompletedByOkAndStored)
{
    service.setPayerName(QStringLiteral("1,,30"));
    service.setPatientName(QStringLiteral("  9, 2 ,25  "));
    service.setDateOfService(QStringLiteral("43,2,8,9"));
    service.setClaimTotal(QStringLiteral("5  1,77,8"));
    claims([](QDialog& d) {
        // "1,,30" gives an empty middle box, and OK replaces that box with "0".
        EXPECT_EQ(map(d, 1), QString());
        EXPECT_EQ(map(d, 3), QStringLiteral("9"));
        // Leading blanks are gone from the shown first part "9", but the middle box keeps " 2 "
        // exactly as stored.
        EXPECT_EQ(map(d, 4), QStringLiteral(" 2 "));
        // Only the first two commas split the value, so the third box takes the rest, "8,9". It is
        // written back unchanged.
        EXPECT_EQ(map(d, 8), QStringLiteral("8,9"));
        click(d, "cmdOK");
        EXPECT_EQ(map(d, 1), QStringLiteral("0"));
    });
    EXPECT_TRUE(service.Dirty()) << "the 0 that OK put in is a change";
    EXPECT_EQ(service.PayerName(), QStringLiteral("1,0,30"));
    EXPECT_EQ(service.PatientName(), QStringLiteral("9,2,25"));
    EXPECT_EQ(service.DateOfService(), QStringLiteral("43,2,8,9"));
    // A run of blanks inside a part shrinks to one blank when stored: "5  1" becomes "5 1".
    EXPECT_EQ(service.ClaimTotal(), QStringLiteral("5 1,77,8"));
}

// Each case stores one setting by its name and checks which option the fill selects. The cases
// show that matching ignores letter case but not blanks. " BOTH", "LFM " and " 0" match nothing
// and fall back to each group's first option.
TEST_F(CaptureDialog, StoredChoicesSelectTheirOptions)
{
    struct Case {
        const char* setting;
        const char* value;
        const char* selected;
    };
    const Case cases[] = {
        {"RepMethod", "claims", "optReports_1"},  {"RepMethod", "junk", "optReports_0"},
        {"RepMethod", "NONE", "optReports_3"},    {"RepMethod", " BOTH", "optReports_0"},
        {"PatNameFormat", "lfm", "optNameFormat_1"}, {"PatNameFormat", "LFM ", "optNameFormat_0"},
        {"CleanCR", "", "optCR_0"},               {"CleanCR", "0", "optCR_1"},
        {"Compress", " 0", "optCompress_0"},      {"Compress", "0", "optCompress_1"},
        {"ClaimDelete", "0", "optDelete_1"},      {"ZeroByte", "1", "optZeroByte_0"},
        {"RepFormat", "kwzelt", "optFormat_5"},   {"RepFormat", "ZELT", "optFormat_0"},
        {"RepFormat", "DXIMAGE", "optFormat_8"},  {"RepFormat", "ecf", "optFormat_1"},
    };
    // A fresh service for each case, so no setting left by an earlier case affects the fill.
    for (const Case& c : cases) {
        service = CService(folder.path());
        // Finds the setting's index by comparing each name from settingName with the case's name,
        // then stores the raw value under that index.
        for (int s = 0; s < CService::kSettingCount; ++s) {
            if (QLatin1String(CService::settingName(CService::Setting(s))) == QLatin1String(c.setting))
                service.store(CService::Setting(s), QString::fromLatin1(c.value));
        }
        claims([&c](QDialog& d) {
            EXPECT_TRUE(radio(d, c.selected)->isChecked()) << c.setting << "=" << c.value;
            // Only the RepMethod value "NONE" selects the None method. With None, the first
            // line-map box and the optCR_1 option are disabled; every other case leaves them
            // enabled.
            const bool lineMap = QLatin1String(c.value) != QLatin1String("NONE");
            EXPECT_EQ(mapBox(d, 0)->isEnabled(), lineMap) << c.value;
            EXPECT_EQ(radio(d, "optCR_1")->isEnabled(), lineMap) << c.value;
            click(d, "cmdCancel");
        });
    }
}

// Nothing in the spool group is squeezed below what its text needs (a
// label's or a button's caption, a frame's title and contents).
void expectNothingSqueezed(const QDialog& d)
{
    // Collects every descendant of the spool group and the group itself. Hidden widgets and
    // widgets that are not labels, buttons, frames or line edits are skipped, because only those
    // show text that can be cut off.
    auto* group = child<QWidget>(d, QStringLiteral("fraKWZelt"));
    QList<QWidget*> inside = group->findChildren<QWidget*>();
    inside << group;
    for (QWidget* w : inside) {
        if (w->isHidden() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                               qobject_cast<QGroupBox*>(w) || qobject_cast<QLineEdit*>(w)))
            continue;
        // A width below minimumSizeHint means the layout has squeezed the control below what its
        // caption or contents need.
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
}

// Each case reaches the spool group in a different way: by clicking KWZELT from another format, by
// loading a stored KWZELT, or on the statement form. The layout must give its boxes enough width
// in every case.
TEST_F(CaptureDialog, SpoolBoxesKeepAUsableWidthWhicheverFormatIsChosenWhen)
{
    struct Case {
        bool statements;
        const char* stored;
        std::vector<const char*> clicks;
    };
    // Each case lists the stored format and the format options clicked in order. An empty click
    // list means KWZELT is selected by the fill alone.
    const Case cases[] = {
        {false, "IMAGE", {"optFormat_5"}},
        {false, "CONNEX", {"optFormat_3", "optFormat_5"}},
        {false, "KWZELT", {"optFormat_0", "optFormat_5"}},
        {false, "KWZELT", {}},
        {true, "IMAGE", {"optFormat_1", "optFormat_5"}},
    };
    for (const Case& c : cases) {
        // Both the claim and the statement format are set, so whichever form the case opens starts
        // from the stored value.
        service.setRepFormat(QString::fromLatin1(c.stored));
        service.setStateRepFormat(QString::fromLatin1(c.stored));
        const auto act = [&](QDialog& d) {
            // Moves to tab 1, which holds the group being measured. processEvents lets the layout
            // settle before any width is read.
            child<QTabWidget>(d, QStringLiteral("tabSetup"))->setCurrentIndex(1);
            QApplication::processEvents();
            for (const char* name : c.clicks) {
                radio(d, name)->setChecked(true);
                // Each format change shows or hides the group, so events are processed again
                // before the next click or measurement.
                QApplication::processEvents();
            }
            ASSERT_TRUE(spoolShown(d)) << c.stored;
            // The marker box has a different name on each form, so the name is chosen by the form
            // the case opens.
            expectShownWhole(edit(d, c.statements ? "txtStatementMarker" : "txtClaimMarker"), zeltwin::kUsableMarker);
            expectShownWhole(edit(d, "txtEOLChars"), zeltwin::kUsableLineEnds);
            expectShownWhole(edit(d, "txtIndexOffset"), QStringLiteral("00000"));
            expectNothingSqueezed(d);
            click(d, "cmdCancel");
        };
        if (c.statements) {
            statements(act);
        } else {
            claims(act);
        }
    }
}

// Text that the settings file cannot hold must be refused, with a message that names the field's
// caption and the character at fault. Nothing is stored when that happens.
TEST_F(CaptureDialog, TextTheSettingsFileCannotHoldIsRefusedByName)
{
    // The marker box is in the spool group, and that group is shown only for KWZELT, so the format
    // is stored first.
    service.setRepFormat(QStringLiteral("KWZELT"));
    service.setUploadPath(QStringLiteral("/srv/claims/ECSFILE.TXT"));
    claims([this](QDialog& d) {
        edit(d, "txtClaimFile")->setText(QStringLiteral("/home/\u65e5\u672c/ECSFILE.TXT"));
        expectRefused(d, edit(d, "txtClaimFile"), QStringLiteral("Claim Filename"), QStringLiteral("\u65e5"));
        // The box is put back to a valid path, so the next OK is refused for the marker alone and
        // not for the file name.
        edit(d, "txtClaimFile")->setText(QStringLiteral("/srv/claims/ECSFILE.TXT"));
        edit(d, "txtClaimMarker")->setText(QStringLiteral("\u2192CLAIM"));
        expectRefused(d, edit(d, "txtClaimMarker"), QStringLiteral("Claim Marker String"), QStringLiteral("\u2192"));
        click(d, "cmdCancel");
    });
    statements([this](QDialog& d) {
        // setText goes around the digit-only key filter, so this checks that OK refuses the
        // character itself.
        mapBox(d, 4)->setText(QStringLiteral("\uff11"));  // a full-width one, pasted
        expectRefused(d, mapBox(d, 4), QStringLiteral("Date of Service Start Pos"), QStringLiteral("\uff11"));
        mapBox(d, 4)->setText(QStringLiteral("2"));
        edit(d, "txtStatementFile")->setText(QStringLiteral("/home/\u0142/S.TXT"));
        expectRefused(d, edit(d, "txtStatementFile"), QStringLiteral("Statement Filename"), QStringLiteral("\u0142"));
        click(d, "cmdCancel");
    });
    EXPECT_FALSE(service.Dirty());
    // After two cancelled dialogs, the stored path is still the one set before them.
    EXPECT_EQ(service.UploadPath(), QStringLiteral("/srv/claims/ECSFILE.TXT"));
}

// Picking a format forces or frees other choices in the claim dialog. Each change is passed to the
// main window at once.
TEST_F(CaptureDialog, FormatMatrixOfTheClaimDialog)
{
    claims([this](QDialog& d) {
        radio(d, "optReports_2")->setChecked(true);
        // CONNEX forces Compress No and method None, and disables the options that would undo
        // those choices. Because the method is None, the line map is disabled too.
        radio(d, "optFormat_2")->setChecked(true);  // CONNEX
        EXPECT_TRUE(checked(d, "optCompress_1"));
        EXPECT_FALSE(radio(d, "optCompress_0")->isEnabled());
        EXPECT_TRUE(checked(d, "optReports_3"));
        EXPECT_FALSE(radio(d, "optReports_1")->isEnabled());
        EXPECT_FALSE(mapBox(d, 0)->isEnabled());
        EXPECT_FALSE(spoolShown(d));

        // Leaving CONNEX enables the options again, but the forced selections stay until the user
        // changes them.
        radio(d, "optFormat_0")->setChecked(true);  // back to IMAGE
        EXPECT_TRUE(radio(d, "optCompress_0")->isEnabled());
        EXPECT_TRUE(radio(d, "optReports_1")->isEnabled());
        EXPECT_TRUE(checked(d, "optCompress_1")) << "the forced choices stay";
        EXPECT_TRUE(checked(d, "optReports_3"));
        EXPECT_FALSE(mapBox(d, 0)->isEnabled());
        radio(d, "optReports_1")->setChecked(true);
        EXPECT_TRUE(mapBox(d, 0)->isEnabled()) << "any method but None enables the line map";
        EXPECT_TRUE(edit(d, "txtMaxLines")->isEnabled());
        EXPECT_TRUE(radio(d, "optNameFormat_1")->isEnabled());

        radio(d, "optFormat_6")->setChecked(true);  // QDIMAGE
        radio(d, "optFormat_5")->setChecked(true);  // KWZELT
        EXPECT_TRUE(spoolShown(d));
        // Only KWZELT shows the spool group. Moving from it to OTHER hides the group again.
        radio(d, "optFormat_3")->setChecked(true);  // OTHER
        EXPECT_FALSE(spoolShown(d));
        click(d, "cmdCancel");
    });
    using Picture = std::pair<bool, QString>;
    // One entry for each of the five format clicks, in order. Only QDIMAGE has a true flag and
    // puts its name in the caption.
    EXPECT_EQ(preparePicture, (std::vector<Picture>{{false, QStringLiteral("Prepare Claims ()")},
                                                    {false, QStringLiteral("Prepare Claims ()")},
                                                    {true, QStringLiteral("Prepare Claims (QDIMAGE)")},
                                                    {false, QStringLiteral("Prepare Claims ()")},
                                                    {false, QStringLiteral("Prepare Claims ()")}}))
        << "the main window follows at once, and Cancel does not undo it";
    // Cancel stores nothing, even though the main window was already told about each format.
    EXPECT_FALSE(service.Dirty());
}

// The claim picker leaves its batch as ECSFILE.TXT in the program folder:
// choosing QDIMAGE moves a claim file box that still holds the default
// there, and leaves a file the practice chose alone.
TEST_F(CaptureDialog, QdimageTakesTheClaimPickersBatchInsteadOfTheDefault)
{
    // DefaultShown stores no path, so the box shows the default. DefaultStored stores exactly that
    // default. Chosen stores a path outside the default folder.
    enum Path { DefaultShown, DefaultStored, Chosen };
    const struct {
        const char* storedFormat;
        Path path;
        const char* clicked;  // nullptr: nothing clicked
        const char* button;
        bool toBatch;         // the box shows the program folder's batch
        bool stored;
    } cases[] = {
        {"IMAGE", DefaultShown, "optFormat_6", "cmdOK", true, true},
        {"IMAGE", DefaultStored, "optFormat_6", "cmdOK", true, true},
        {"IMAGE", Chosen, "optFormat_6", "cmdOK", false, true},
        {"IMAGE", DefaultShown, "optFormat_8", "cmdOK", false, true},  // DXIMAGE
        {"QDIMAGE", DefaultStored, nullptr, "cmdOK", true, true},      // an office set up before
        {"QDIMAGE", DefaultStored, nullptr, "cmdCancel", true, false},
        {"QDIMAGE", Chosen, nullptr, "cmdOK", false, false},
    };
    for (const auto& c : cases) {
        // A default-constructed service, with appDataFolder set again, so each case starts from
        // the same empty state and the same default path.
        service = CService();
        appDataFolder = folder.file(QStringLiteral("appdata"));
        const QString defaultPath = folder.file(QStringLiteral("appdata/ZeltWin/ECSFILE.TXT"));
        const QString chosen = QStringLiteral("/srv/claims/ECSFILE.TXT");
        const QString batch = folder.file(QStringLiteral("ECSFILE.TXT"));
        service.setRepFormat(QString::fromLatin1(c.storedFormat));
        if (c.path == DefaultStored) service.setUploadPath(defaultPath);
        if (c.path == Chosen) service.setUploadPath(chosen);
        const QString before = service.UploadPath();
        // The path the box must show: the batch in the program folder when the case moves to it,
        // otherwise the chosen path or the default. For example, IMAGE with no stored path and a
        // click on QDIMAGE shows folder/ECSFILE.TXT.
        const QString shown = c.toBatch ? batch : c.path == Chosen ? chosen : defaultPath;
        // The enum value is printed as its number, 0 to 2, in the trace.
        SCOPED_TRACE(std::string(c.storedFormat) + " " + std::to_string(c.path) + " " + (c.clicked ? c.clicked : "-") +
                     " " + c.button);
        claims([&](QDialog& d) {
            if (c.clicked) radio(d, c.clicked)->setChecked(true);
            EXPECT_EQ(text(d, "txtClaimFile"), shown);
            click(d, c.button);
        });
        // With OK, the shown path must be stored. For an already stored QDIMAGE with the default,
        // OK therefore replaces that default with the batch even though nothing was clicked. With
        // Cancel, the earlier path must stay.
        EXPECT_EQ(service.UploadPath(), c.stored ? shown : before);
    }
}

// The spool setting is one '|'-separated text. With KWZELT, OK writes it back in full form even
// when nothing in the group was edited.
TEST_F(CaptureDialog, KwzeltStoresThePackedSpoolSettingEvenUntouched)
{
    service.setRepFormat(QStringLiteral("KWZELT"));
    // Five parts are stored. The first part fills txtSpoolFolder and the fifth fills
    // txtDataOffset.
    service.setSpoolFolder(QStringLiteral("/var/Spool/Zelt| M |0| M |0"));
    service.setSpoolClaimQty(QStringLiteral("0"));
    claims([](QDialog& d) {
        EXPECT_TRUE(spoolShown(d));
        EXPECT_EQ(text(d, "txtSpoolFolder"), QStringLiteral("/var/Spool/Zelt"));
        EXPECT_EQ(text(d, "txtDataOffset"), QStringLiteral("0"));
        // A stored per-file quantity of "0" selects ">=1". A missing marker location falls back to
        // Beg.
        EXPECT_TRUE(checked(d, "optNumClaims_1"));
        EXPECT_TRUE(checked(d, "optMarkLoc_0"));
        radio(d, "optCR_1")->setChecked(true);
        click(d, "cmdOK");
    });
    EXPECT_EQ(service.RepFormat(), QStringLiteral("KWZELT"));
    // The write appends the three missing parts: an empty marker, BEG and empty end-of-line
    // characters.
    EXPECT_EQ(service.SpoolFolder(), QStringLiteral("/var/Spool/Zelt| M |0| M |0||BEG|"));
    EXPECT_EQ(service.SpoolClaimQty(), QStringLiteral("0"));
}

TEST_F(CaptureDialog, SwitchingFormatsRefillsTheSpoolGroupFromTheStoredSetting)
{
    service.setRepFormat(QStringLiteral("KWZELT"));
    // Eight parts. The sixth is the marker and is shown in upper case as "~M~". The eighth holds
    // the end-of-line characters.
    service.setSpoolFolder(QStringLiteral("/spool|IDX|2|DAT|3|~m~|BEG|13 10"));
    claims([](QDialog& d) {
        EXPECT_EQ(text(d, "txtClaimMarker"), QStringLiteral("~M~"));
        edit(d, "txtIndexKey")->setText(QStringLiteral("EDITED"));
        edit(d, "txtEOLChars")->setText(QStringLiteral("9"));
        // Leaving KWZELT and coming back refills the group from the stored text, so the edits to
        // the index key and EOL boxes are lost.
        radio(d, "optFormat_3")->setChecked(true);
        radio(d, "optFormat_5")->setChecked(true);
        EXPECT_EQ(text(d, "txtIndexKey"), QStringLiteral("IDX"));
        EXPECT_EQ(text(d, "txtEOLChars"), QStringLiteral("13 10"));
        // '|' separates the parts, so it is dropped from the marker, and "A|B" is stored as "AB".
        edit(d, "txtClaimMarker")->setText(QStringLiteral("A|B"));
        click(d, "cmdOK");
    });
    EXPECT_EQ(service.SpoolFolder(), QStringLiteral("/spool|IDX|2|DAT|3|AB|BEG|13 10"));
}

// A marker at End allows only one claim per file. The fill, the quantity option and the location
// option each keep to that rule.
TEST_F(CaptureDialog, MarkerRulesNeverLeaveEndWithSeveralClaimsPerFile)
{
    service.setRepFormat(QStringLiteral("KWZELT"));
    // The stored END comes with a quantity of "0" (several per file), so the fill must correct it.
    service.setSpoolFolder(QStringLiteral("/spool| M |0| M |1|X|END|10"));
    service.setSpoolClaimQty(QStringLiteral("0"));
    claims([this](QDialog& d) {
        // The stored END with several per file was corrected by the fill.
        EXPECT_TRUE(checked(d, "optMarkLoc_1"));
        EXPECT_TRUE(checked(d, "optNumClaims_0"));
        // The fill itself switched the quantity to one per file and said so in this message.
        ASSERT_EQ(prompter.messageTexts(), QStringList{QStringLiteral("The number of claims per file will be changed to 1.")});
        radio(d, "optNumClaims_1")->setChecked(true);
        // Choosing ">=1" while the marker is at End is refused. The selection returns to one, with
        // the INVALID SELECTION message.
        EXPECT_TRUE(checked(d, "optNumClaims_0"));
        EXPECT_EQ(prompter.messageTexts().last(),
                  QStringLiteral("INVALID SELECTION\r\nIf the claim marker string is at the end of the claim then only "
                                 "one claim per file is allowed.\r\nIf desired, change the claim marker to be at the "
                                 "beginning of the file, then try to make this selection."));
        // With the marker at Beg, ">=1" is allowed. Moving back to End resets the quantity to one
        // and adds the third message.
        radio(d, "optMarkLoc_0")->setChecked(true);
        radio(d, "optNumClaims_1")->setChecked(true);
        EXPECT_TRUE(checked(d, "optNumClaims_1"));
        radio(d, "optMarkLoc_1")->setChecked(true);
        EXPECT_TRUE(checked(d, "optNumClaims_0"));
        EXPECT_EQ(prompter.messages.size(), 3u);
        click(d, "cmdOK");
    });
    EXPECT_EQ(service.SpoolFolder(), QStringLiteral("/spool| M |0| M |1|X|END|10"));
    // One per file is stored as "1", which is the reverse of the option index. The spool text
    // keeps its stored END.
    EXPECT_EQ(service.SpoolClaimQty(), QStringLiteral("1"));
}

// Lines per claim (box 12) must be at least the largest line number. The check applies only with
// the Listing method (optReports_0).
TEST_F(CaptureDialog, LineNumberCheckAppliesToListingsOnly)
{
    struct Case {
        const char* lines;
        const char* payerLine;
        const char* method;
        bool refused;
    };
    const Case cases[] = {
        {"60", "60", "optReports_0", false}, {"60", "61", "optReports_0", true},
        {"60", "61", "optReports_1", false}, {"60", "61", "optReports_2", false},
        {"60", "61", "optReports_3", false}, {"", "1", "optReports_0", true},
        {"6 0", "59", "optReports_0", false},  // blanks inside a number are skipped
        {"99999", "61", "optReports_0", false},
    };
    for (const Case& c : cases) {
        // The service and the message list are reset, so each case sees only its own refusal.
        service = CService(folder.path());
        prompter.messages.clear();
        claims([&c](QDialog& d) {
            radio(d, c.method)->setChecked(true);
            mapBox(d, 12)->setText(QString::fromLatin1(c.lines));
            mapBox(d, 0)->setText(QString::fromLatin1(c.payerLine));
            click(d, "cmdOK");
            // A refused OK leaves the dialog open. It is then cancelled, so the next case can open
            // a fresh dialog.
            EXPECT_EQ(d.isVisible(), c.refused) << c.lines << " " << c.payerLine << " " << c.method;
            if (d.isVisible()) click(d, "cmdCancel");
        });
        if (c.refused) {
            ASSERT_EQ(prompter.messages.size(), 1u);
            EXPECT_EQ(prompter.messages[0].text, QStringLiteral("The number of lines per claim must be greater than or "
                                                                "equal to the largest \"Line #\" value"));
            EXPECT_EQ(prompter.messages[0].title, QStringLiteral("ZeltWin"));
            EXPECT_FALSE(service.Dirty());
        } else {
            EXPECT_TRUE(prompter.messages.empty());
            // The value is stored as it was typed, so "6 0" keeps its blank.
            EXPECT_EQ(service.LinesPerClaim(), QString::fromLatin1(c.lines));
        }
    }
}

// On OK, the claim file name is refused only when it names a folder. Paths that do not exist yet,
// wildcards and blanks are all accepted.
TEST_F(CaptureDialog, FileNameChecks)
{
    // The real folder Claims and a file inside it give the checks something on disk to find.
    QDir().mkpath(folder.file(QStringLiteral("Claims")));
    folder.write(QStringLiteral("Claims/today.txt"), "x");
    struct Case {
        QString typed;
        QString shownAfterOk;
        bool refused;
    };
    // Trailing separators are removed, and the box shows the result before the folder check
    // refuses it. The upper-case spelling of the folder is refused as well.
    const Case cases[] = {
        {folder.file(QStringLiteral("Claims/today.txt")), folder.file(QStringLiteral("Claims/today.txt")), false},
        {folder.file(QStringLiteral("Claims/missing/<LDATE>.TXT")), folder.file(QStringLiteral("Claims/missing/<LDATE>.TXT")), false},
        {folder.file(QStringLiteral("Claims//")), folder.file(QStringLiteral("Claims")), true},
        {folder.file(QStringLiteral("CLAIMS")), folder.file(QStringLiteral("CLAIMS")), true},
        {folder.file(QStringLiteral("Cla*")), folder.file(QStringLiteral("Cla*")), false},
        {QStringLiteral("   "), QStringLiteral("   "), false},
    };
    for (const Case& c : cases) {
        service = CService(folder.path());
        prompter.messages.clear();
        claims([&c](QDialog& d) {
            edit(d, "txtClaimFile")->setText(c.typed);
            click(d, "cmdOK");
            EXPECT_EQ(text(d, "txtClaimFile"), c.shownAfterOk);
            EXPECT_EQ(d.isVisible(), c.refused) << c.typed.toStdString();
            if (d.isVisible()) click(d, "cmdCancel");
        });
        EXPECT_EQ(prompter.messageTexts(),
                  c.refused ? QStringList{QStringLiteral("The claim filename you selected is a FOLDER. Please select a "
                                                         "filename that is not a folder.")}
                            : QStringList())
            << c.typed.toStdString();
    }
}

// A single OK runs both checks. The lines value 10 is below the default largest line number 56
// (box 9), and the path is a folder, so two messages come before the dialog stays open.
TEST_F(CaptureDialog, BothRefusalsComeOneAfterTheOther)
{
    claims([this](QDialog& d) {
        mapBox(d, 12)->setText(QStringLiteral("10"));
        edit(d, "txtClaimFile")->setText(folder.path() + QStringLiteral("/"));
        click(d, "cmdOK");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(prompter.messages.size(), 2u);
        click(d, "cmdCancel");
    });
    EXPECT_FALSE(service.Dirty());
}

// Each box filters keys by its kind, and some boxes put back a value when focus leaves them empty.
TEST_F(CaptureDialog, KeyFiltersAndFocusRules)
{
    claims([](QDialog& d) {
        QLineEdit* file = edit(d, "txtClaimFile");
        file->clear();
        type(file, QStringLiteral("/home/office/my-claims_1.txt"));
        EXPECT_EQ(file->text(), QStringLiteral("/home/office/my-claims_1.txt")) << "a path is taken as typed";
        mapBox(d, 0)->clear();
        // Map boxes take digits and blanks. The x is dropped, and the backspace removes the 2,
        // which leaves "1 3".
        type(mapBox(d, 0), QStringLiteral("1 x2\b3"));
        EXPECT_EQ(mapBox(d, 0)->text(), QStringLiteral("1 3"));
        edit(d, "txtMaxLines")->clear();
        // The max-lines box takes digits only, so the blank and the letter are dropped.
        type(edit(d, "txtMaxLines"), QStringLiteral("5 a6"));
        EXPECT_EQ(text(d, "txtMaxLines"), QStringLiteral("56"));
        edit(d, "txtMaxLines")->clear();
        // Leaving the box empty restores its default of 60. A map box left holding only blanks
        // becomes "0".
        leave(edit(d, "txtMaxLines"));
        EXPECT_EQ(text(d, "txtMaxLines"), QStringLiteral("60"));
        mapBox(d, 5)->setText(QStringLiteral("  "));
        leave(mapBox(d, 5));
        EXPECT_EQ(map(d, 5), QStringLiteral("0"));
        edit(d, "txtIndexKey")->clear();
        // The index key keeps blanks, drops '|' and turns letters to upper case.
        type(edit(d, "txtIndexKey"), QStringLiteral(" m|x "));
        EXPECT_EQ(text(d, "txtIndexKey"), QStringLiteral(" MX "));
        edit(d, "txtEOLChars")->clear();
        // The comma is dropped, so the end-of-line codes stay blank-separated.
        type(edit(d, "txtEOLChars"), QStringLiteral("13, 10"));
        EXPECT_EQ(text(d, "txtEOLChars"), QStringLiteral("13 10"));
        edit(d, "txtSpoolFolder")->clear();
        type(edit(d, "txtSpoolFolder"), QStringLiteral("/var/spool|x"));
        EXPECT_EQ(text(d, "txtSpoolFolder"), QStringLiteral("/var/spoolx"));
        click(d, "cmdCancel");
    });
}

// A key press with no text, such as Right, marks the claim dialog changed, and OK then stores its
// settings. The same key in the statement file box does not do this.
TEST_F(CaptureDialog, AnyKeyInTheClaimFileBoxMarksTheClaimDialogChanged)
{
    claims([](QDialog& d) {
        QTest::keyClick(edit(d, "txtClaimFile"), Qt::Key_Right);
        click(d, "cmdOK");
    });
    EXPECT_TRUE(service.Dirty());
    // The flag is cleared so that the statement half checks its own dialog alone.
    service.setDirty(false);
    statements([](QDialog& d) {
        QTest::keyClick(edit(d, "txtStatementFile"), Qt::Key_Right);
        click(d, "cmdOK");
    });
    EXPECT_FALSE(service.Dirty());
}

// Tab and Shift+Tab move on, Enter presses OK: none of them is typed into
// the claim file box, so none may mark the dialog changed and store its
// shown defaults.
TEST_F(CaptureDialog, TabAndEnterInTheClaimFileBoxAreNoEdit)
{
    claims([](QDialog& d) {
        QTest::keyClick(edit(d, "txtClaimFile"), Qt::Key_Tab);
        QTest::keyClick(edit(d, "txtClaimFile"), Qt::Key_Backtab, Qt::ShiftModifier);
        // Return presses the default OK button, which closes the dialog without storing the shown
        // defaults.
        QTest::keyClick(edit(d, "txtClaimFile"), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible()) << "Enter presses OK";
    });
    EXPECT_FALSE(service.Dirty());
    EXPECT_EQ(service.UploadPath(), QString()) << "the shown default is not stored";
}

// Help shows a message. Each browse asks for a file, taking the queued answers in order.
TEST_F(CaptureDialog, HelpAndBrowse)
{
    // The answers are used in order. A blank first answer must leave the box as it was, and the
    // second must replace it.
    prompter.answerFiles({QStringLiteral("  "), QStringLiteral("/srv/claims/out.txt")});
    claims([](QDialog& d) {
        click(d, "cmdHelp");
        click(d, "cmdBrowse");
        EXPECT_NE(text(d, "txtClaimFile"), QStringLiteral("  "));
        click(d, "cmdBrowse");
        EXPECT_EQ(text(d, "txtClaimFile"), QStringLiteral("/srv/claims/out.txt"));
        click(d, "cmdCancel");
    });
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Claim File Help"));
    EXPECT_EQ(prompter.messages[0].icon, platform::Icon::Information);
    const QStringList lines = prompter.messages[0].text.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("The claim file name may contain the wildcard characters \"*\" and \"?\". However "
                                       "only the first file found will be sent."));
    EXPECT_EQ(lines[2], QStringLiteral("If the claim file name is a short date (for example \"081399\"), then use "
                                       "\"<SDATE>\" as the name."));
    EXPECT_FALSE(prompter.messages[0].text.contains(QLatin1Char('\n')));
    ASSERT_EQ(prompter.fileRequests.size(), 2u);
    EXPECT_EQ(prompter.fileRequests[0].title, QStringLiteral("Claim Filename"));
    // Two browses give two requests. The first is titled Claim Filename and starts at "/".
    EXPECT_EQ(prompter.fileRequests[0].folder, QStringLiteral("/"));
}

// The statement form has fewer map boxes, different options and extra rules. It stores only the
// State settings.
TEST_F(CaptureDialog, StatementDialogDiffers)
{
    // With AutoLogin set, a stored zero-byte "1" still shows No, the zero-byte frame is disabled
    // and "0" is stored.
    service.setAutoLogin(QStringLiteral("1"));
    service.setStateZeroByte(QStringLiteral("1"));
    // "connex" matches the statement form's Connex option, optFormat_1, in any letter case, and
    // the method is forced to None.
    service.setStateRepFormat(QStringLiteral("connex"));
    service.setStateRepMethod(QStringLiteral("statements"));
    service.setStatePatNameFormat(QStringLiteral("LFM"));
    statements([this](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("frmStatement"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Setup Statements"));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("txtMap_9")), nullptr);
        const char* shown[] = {"1", "40", "30", "6", "3", "25", "35", "2", "8"};
        for (int i = 0; i < 9; ++i) EXPECT_EQ(map(d, i), QString::fromLatin1(shown[i])) << i;
        EXPECT_EQ(map(d, 12), QStringLiteral("63"));
        EXPECT_TRUE(checked(d, "optFormat_1")) << "CONNEX";
        EXPECT_TRUE(checked(d, "optReports_3")) << "forced by CONNEX";
        // On this form the name order shares the optFormat names: optFormat_6 is LFM and
        // optFormat_7 is FML.
        EXPECT_TRUE(checked(d, "optFormat_6")) << "LFM";
        EXPECT_TRUE(checked(d, "optZeroByte_1"));
        EXPECT_FALSE(child<QWidget>(d, QStringLiteral("fraStatementFile_4"))->isEnabled());
        EXPECT_EQ(text(d, "txtStatementFile"), folder.file(QStringLiteral("STATFILE.TXT")));
        click(d, "cmdOK");
    });
    EXPECT_FALSE(service.Dirty());
    EXPECT_TRUE(preparePicture.empty()) << "statements leave the main window alone";

    statements([](QDialog& d) {
        radio(d, "optFormat_5")->setChecked(true);
        EXPECT_TRUE(spoolShown(d));
        edit(d, "txtIndexKey")->setText(QStringLiteral("KEPT"));
        // Choosing FML leaves KWZELT selected and the spool group with its edited key, so the name
        // order and the format do not clear each other.
        radio(d, "optFormat_7")->setChecked(true);  // FML: a name order, no format
        EXPECT_TRUE(spoolShown(d));
        EXPECT_TRUE(checked(d, "optFormat_5"));
        EXPECT_EQ(text(d, "txtIndexKey"), QStringLiteral("KEPT"));
        click(d, "cmdOK");
    });
    EXPECT_TRUE(service.Dirty());
    EXPECT_EQ(service.StateRepFormat(), QStringLiteral("KWZELT"));
    EXPECT_EQ(service.StatePatNameFormat(), QStringLiteral("FML"));
    // The method forced by Connex stays None after the switch to KWZELT.
    EXPECT_EQ(service.StateRepMethod(), QStringLiteral("NONE"));
    EXPECT_EQ(service.StateZeroByte(), QStringLiteral("0")) << "automatic web upload never replaces the file";
    // The statement spool text starts from the default Spool folder under the test folder. The
    // edited index key goes in the second part, and the remaining parts take their defaults.
    EXPECT_EQ(service.StateSpoolFolder(), folder.file(QStringLiteral("Spool")) + QStringLiteral("|KEPT|0| M |1||BEG|"));
    EXPECT_EQ(service.SpoolStateQty(), QStringLiteral("1"));
    EXPECT_EQ(service.SpoolFolder(), QString()) << "the claim settings are untouched";
}

// The statement form's messages say "statement" where the claim form says "claim". A help text is
// also checked.
TEST_F(CaptureDialog, StatementMessagesNameStatements)
{
    service.setStateRepFormat(QStringLiteral("KWZELT"));
    statements([this](QDialog& d) {
        mapBox(d, 12)->setText(QStringLiteral("2"));
        edit(d, "txtStatementFile")->setText(folder.path());
        // The lines value 2 is below the default line numbers, and the path is a folder, so one OK
        // gives two messages.
        click(d, "cmdOK");
        radio(d, "optMarkLoc_1")->setChecked(true);
        // Switching to End while one per file is selected gives no message. Only the ">=1" choice
        // after it is refused.
        radio(d, "optNumStatements_1")->setChecked(true);
        click(d, "cmdHelp");
        click(d, "cmdCancel");
        EXPECT_EQ(prompter.messages.size(), 4u);
    });
    const QStringList texts = prompter.messageTexts();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], QStringLiteral("The number of lines per statement must be greater than or equal to the largest "
                                       "\"Line #\" value"));
    EXPECT_EQ(texts[1], QStringLiteral("The statement filename you selected is a FOLDER. Please select a filename that "
                                       "is not a folder."));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("INVALID SELECTION\r\nIf the statement marker string is at the end "
                                                   "of the statement then only one statement per file is allowed.")));
    EXPECT_TRUE(texts[3].contains(QStringLiteral("If the Statement file name is a long date")));
    EXPECT_EQ(prompter.messages[3].title, QStringLiteral("Statement File Help"));
}

// Closing the window, like Cancel, stores nothing, even though an option was changed.
TEST_F(CaptureDialog, ClosingTheWindowCountsAsCancel)
{
    claims([](QDialog& d) {
        radio(d, "optCR_1")->setChecked(true);
        d.close();
    });
    EXPECT_FALSE(service.Dirty());
    EXPECT_EQ(service.CleanCR(), QString());
}

} // namespace

namespace {

// The captions the user reads, as each form spells them.
TEST_F(CaptureDialog, CaptionsOfBothForms)
{
    // A null caption means the form must not contain a control of that name.
    struct Caption {
        const char* control;
        const char* claims;      // null: not in the form
        const char* statements;
    };
    // The same names carry different captions on each form. For example, optFormat_1 is ECF on the
    // claim form and Connex on the statement form, and optFormat_6 is QDImage on one and LFM on
    // the other.
    const Caption captions[] = {
        {"cmdOK", "&OK", "&OK"},
        {"cmdCancel", "&Cancel", "&Cancel"},
        {"cmdBrowse", "&Browse", "&Browse"},
        {"cmdHelp", "&Help", "&Help"},
        {"fraReports_0", "Reporting Method", "Reporting Method"},
        {"fraReports_1", "Clean Carriage Return", "Clean Carriage Return"},
        {"fraReports_2", "Patient Name Format", "Recipient Name Format"},
        {"optReports_0", "Li&sting", "Lis&ting"},
        {"optReports_1", "Cl&aims", "&Statements"},
        {"optReports_3", "Non&e", "Non&e"},
        {"optNameFormat_0", "&FML", nullptr},
        {"optNameFormat_1", "&LFM", nullptr},
        {"optFormat_0", "&Image", "&Image"},
        {"optFormat_1", "EC&F", "Conne&x"},
        {"optFormat_2", "Conne&x", nullptr},
        {"optFormat_3", "O&ther", "O&ther"},
        {"optFormat_4", "K&WPrint", nullptr},
        {"optFormat_5", "KW&Zelt", "KW&Zelt"},
        {"optFormat_6", "&QDImage", "&LFM"},
        {"optFormat_7", nullptr, "&FML"},
        {"optFormat_8", "&DXImage", nullptr},
        {"fraClaimFile_0", "Compr&ess", nullptr},
        {"fraClaimFile_1", "Claim Format", nullptr},
        {"fraClaimFile_2", "Claims &per File", nullptr},
        {"fraClaimFile_3", "Delete whe&n Done", nullptr},
        {"fraClaimFile_4", "Replace with &0-byte File", nullptr},
        {"fraClaimFile_5", "Claim Mar&ker String", nullptr},
        {"fraStatementFile_1", nullptr, "Statement Format"},
        {"fraStatementFile_2", nullptr, "Statements &per File"},
        {"fraStatementFile_5", nullptr, "Statement Mar&ker String"},
        {"optCompress_0", "Yes", "Yes"},
        {"optDelete_1", "No", "No"},
        {"optZeroByte_0", "Yes", "Yes"},
        {"optZeroByte_1", "No", "No"},
        {"optMarkLoc_0", "Beg", "Beg"},
        {"optMarkLoc_1", "End", "End"},
        {"optNumClaims_1", ">=1", nullptr},
        {"optNumStatements_1", nullptr, ">=1"},
        {"fraKWZelt", "KWZelt Settings", "KWZelt Settings"},
        {"Label2", "Spool Folder", "Spool Folder"},
        {"Label6", "Index", "Index"},
        {"Label5", "Data", "Data"},
        {"Label8", "EOL Character(s)", "EOL Character(s)"},
        {"lblMap_0", "Payer Name:", "Recipient Name:"},
        {"lblMap_6", "Date of Service:", "Statement Amount:"},
        {"lblMap_9", "Claim Amount:", nullptr},
        {"lblMap_12", "Lines per Claim:", "Lines per Statement:"},
        {"lblMap_13", "Lines to Skip: ", "Lines to Skip: "},
        {"lblFile", "Claim Filename: (Including path) ", "Statement Filename: (Including path) "},
    };
    // A group box shows its title, and any other control shows its "text" property. A control that
    // is not found yields no value.
    const auto captionOf = [](const QDialog& d, const char* name) -> std::optional<QString> {
        QObject* control = d.findChild<QObject*>(QString::fromLatin1(name));
        if (!control) return std::nullopt;
        if (auto* frame = qobject_cast<QGroupBox*>(control)) return frame->title();
        return control->property("text").toString();
    };
    const auto check = [&](const QDialog& d, bool claimForm) {
        for (const Caption& c : captions) {
            const char* expected = claimForm ? c.claims : c.statements;
            const auto shown = captionOf(d, c.control);
            if (!expected) {
                EXPECT_FALSE(shown.has_value()) << c.control << (claimForm ? " in claims" : " in statements");
                continue;
            }
            // A control that should be present but is not shows as "<missing>" in the failure,
            // rather than as an empty caption.
            EXPECT_EQ(shown.value_or(QStringLiteral("<missing>")), QString::fromLatin1(expected)) << c.control;
        }
    };
    // The claim form is checked against the claims column. Each form is cancelled after its check,
    // so nothing is stored.
    claims([&](QDialog& d) {
        check(d, true);
        click(d, "cmdCancel");
    });
    statements([&](QDialog& d) {
        check(d, false);
        click(d, "cmdCancel");
    });
}

} // namespace
