/*
 * Drives the main window through a fixture that writes the settings file, starts and closes the
 * window, and records every message box with a scripted answer. It checks first run, normal start,
 * storage of the window position, damaged settings, unattended starts, the closing questions, and
 * the menus and toolbar. Positions are kept in a separate store as twips, 15 per pixel. The
 * fixture's clock can be advanced, so copy names and pauses can be checked. Closing tests queue
 * their answers before calling closeWindow(), whose result says whether the window closed.
 */
#include "support/access_keys.h"
#include "support/accessible_names.h"
#include "window_fixture.h"
#include "zeltwin/line/serial_terminal.h"
#include "zeltwin/line/terminal_screen.h"


#include <QApplication>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include "zeltwin/line/terminal_screen.h"

#include <QAccessible>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QScreen>
#include <QToolButton>

using platform::Answer;
using platform::Buttons;
using platform::Icon;

namespace {

// A \r separates the two lines of the question, as in the program's other message texts.
const QString kSaveQuestion = "The setup has changed.\rWould you like to save the changes?";
const QString kCancelSession = "Are you sure you want to cancel this session?";

// The available area leaves out panels and docks, so positions are compared against it rather than
// the full screen.
QRect availableScreen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

} // namespace

// ------------------------------------------------------------- first run

TEST_F(WindowFixture, FirstRunCreatesFoldersStoresDefaultsAndShowsTheWindow)
{
    // First run: no settings file was written, so start() creates the four folders and the
    // settings file. The service begins dirty, so closing will ask to save.
    auto& w = start();
    for (const char* name : {"Reports", "Spool", "Connex", "Backup"})
        EXPECT_TRUE(QDir(folder.file(name)).exists()) << name;
    EXPECT_EQ(state.ReportsFolder, folder.file("Reports"));
    EXPECT_EQ(state.BackupFolder, folder.file("Backup"));
    EXPECT_TRUE(QFileInfo::exists(settingsPath()));
    EXPECT_EQ(w.service().Name(), "Zelt");
    EXPECT_EQ(w.service().RepFormat(), "IMAGE");
    EXPECT_EQ(w.service().Printer(), "Office Laser");
    EXPECT_EQ(w.service().FileName(), settingsPath());
    EXPECT_TRUE(w.service().Dirty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "ZeltWin");
    EXPECT_EQ(w.panelText("Status"), "Ready");
    EXPECT_FALSE(w.findChild<QToolButton*>("picPrep")->isVisibleTo(&w));
    EXPECT_FALSE(w.findChild<QWidget*>("picLabel")->isVisibleTo(&w));
}

TEST_F(WindowFixture, FirstRunClosingWithoutSiteIdRefusesYesAndClosesOnNo)
{
    start();
    // Yes to saving is refused because the site ID is empty. A second box explains, and the window
    // stays open with the file still empty.
    prompter.answerMessages({Answer::Yes});
    EXPECT_FALSE(closeWindow());
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[0].text, kSaveQuestion);
    EXPECT_EQ(prompter.messages[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(prompter.messages[0].icon, Icon::Question);
    EXPECT_EQ(prompter.messages[0].title, "Zelt");
    EXPECT_EQ(prompter.messages[1].text, "The Zelt site ID has not been entered so the changes cannot be saved");
    EXPECT_EQ(prompter.messages[1].icon, Icon::None);
    EXPECT_EQ(QFileInfo(settingsPath()).size(), 0);

    // No closes the window without saving and marks the program as unloading.
    prompter.answerMessages({Answer::No});
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(QFileInfo(settingsPath()).size(), 0);
    EXPECT_TRUE(state.Unloading);
}

// ------------------------------------------------------------ normal start

TEST_F(WindowFixture, NormalStartLoadsTheSettingsAndClosesWithoutQuestions)
{
    // A saved report format makes the picture button appear and puts the format's name in the
    // label's caption.
    writeSettings([](CService& s) { s.setRepFormat("QDIMAGE"); });
    auto& w = start();
    EXPECT_EQ(w.service().Account(), "ABC");
    EXPECT_FALSE(w.service().Dirty());
    EXPECT_EQ(w.panelText("Device"), "/dev/ttyUSB0");
    EXPECT_TRUE(w.findChild<QToolButton*>("picPrep")->isVisible());
    EXPECT_EQ(w.findChild<QToolButton*>("picPrep")->toolTip(), "Prepare Claims for Transmission");
    EXPECT_EQ(w.findChild<QLabel*>("lblDXimage")->text(), "&Prepare Claims (QDIMAGE)");
    // The clock must have moved on by at least a second, which shows that the display step waited.
    EXPECT_GE(clock.now().toSecsSinceEpoch() - QDateTime(QDate(2026, 3, 2), QTime(10, 0)).toSecsSinceEpoch(), 1)
        << "Display pauses about a second";

    EXPECT_TRUE(closeWindow());
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(WindowFixture, ThePositionIsStoredInTwipsAndRestoredAtTheNextStart)
{
    writeSettings();
    // Moving 40, 30 in from the available corner gives a position that the store must keep
    // exactly.
    start().move(availableScreen().topLeft() + QPoint(40, 30));
    const QPoint before = window->frameGeometry().topLeft();
    ASSERT_TRUE(closeWindow());
    positions->sync();
    // The position is stored as text, in pixels times 15 twips per pixel.
    EXPECT_EQ(positions->value("MainForm/Top").toString(), QString::number(before.y() * 15));
    EXPECT_EQ(positions->value("MainForm/Left").toString(), QString::number(before.x() * 15));

    start();
    EXPECT_EQ(window->frameGeometry().topLeft(), before);
}

// A start followed by an exit leaves the stored position as it was, where
// the window is shown as the user sees it (with its frame) and whatever
// position it was left at.
TEST_F(WindowFixture, StartAndExitLeaveTheStoredPositionUnchanged)
{
    writeSettings();
    const QRect screen = availableScreen();
    const QSize inside = start().size();
    ASSERT_TRUE(closeWindow());
    const struct {
        QPoint corner;
        bool fits; // false: the inside of the window fits there, its frame does not
    } cases[] = {
        {{200, 100}, true},
        {{1, 1}, true},
        {screen.bottomRight() - QPoint(inside.width(), inside.height()) + QPoint(1, 1), false},
    };
    // Each corner is written to the store, then the window is started and closed four times in a
    // row.
    for (const auto& c : cases) {
        positions->setValue("MainForm/Top", QString::number(c.corner.y() * 15));
        positions->setValue("MainForm/Left", QString::number(c.corner.x() * 15));
        QVariant top, left;
        for (int cycle = 1; cycle <= 4; ++cycle) {
            SCOPED_TRACE(testing::Message() << "at " << c.corner.x() << "," << c.corner.y() << ", cycle " << cycle);
            const QVariant storedTop = positions->value("MainForm/Top"), storedLeft = positions->value("MainForm/Left");
            auto& w = start();
            // Processes pending events so the frame geometry reflects the shown window before it
            // is read.
            QApplication::processEvents();
            const QRect frame = w.frameGeometry();
            EXPECT_TRUE(screen.contains(frame));
            ASSERT_TRUE(closeWindow());
            positions->sync();
            // A corner where only the inside fits is moved onto the screen at the first start, so
            // its stored value may change once. From the second cycle on, and in every cycle for
            // corners that fit, a start and an exit must leave it exactly as it was.
            if (c.fits || cycle > 1) {
                EXPECT_EQ(positions->value("MainForm/Top").toString(), storedTop.toString());
                EXPECT_EQ(positions->value("MainForm/Left").toString(), storedLeft.toString());
            }
        }
    }
}

TEST_F(WindowFixture, NoStoredPositionCentresTheWindow)
{
    writeSettings();
    auto& w = start();
    // The window frame is only known once shown, so allow for its width.
    const QPoint offset = w.frameGeometry().center() - QGuiApplication::primaryScreen()->geometry().center();
    EXPECT_LE(offset.manhattanLength(), 6);
}

TEST_F(WindowFixture, AStoredPositionCountsWhenItsWholeTwipsAreNotBothZero)
{
    // Positions of a few twips are less than a pixel, yet they are stored
    // positions and are used (at the screen's corner), not centred.
    const struct {
        const char* top;
        const char* left;
        bool centred;
    } cases[] = {
        {"0", "0", true},   {"0.4", "0", true},  {"0.5", "0", true},  // rounds to 0 twips (half to even)
        {"7", "0", false},  {"0", "7", false},   {"1.5", "0", false},
    };
    writeSettings();
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    for (const auto& c : cases) {
        positions->setValue("MainForm/Top", c.top);
        positions->setValue("MainForm/Left", c.left);
        auto& w = start();
        // Within six pixels of the screen centre counts as centred. Otherwise the stored position,
        // less than a pixel, lands at the available area's top-left corner.
        const bool centred = (w.frameGeometry().center() - screenCentre).manhattanLength() <= 6;
        EXPECT_EQ(centred, c.centred) << "Top " << c.top << ", Left " << c.left;
        if (!c.centred) {
            EXPECT_EQ(w.frameGeometry().topLeft(), availableScreen().topLeft()) << c.top << c.left;
        }
        ASSERT_TRUE(closeWindow());
    }
}

TEST_F(WindowFixture, AStoredPositionOffTheScreenIsBroughtBack)
{
    writeSettings();
    // 900000 twips is 60000 pixels down and -45000 is 3000 pixels left, both far outside the
    // screen; the left edge clamps to the available area's left.
    positions->setValue("MainForm/Top", "900000");
    positions->setValue("MainForm/Left", "-45000");
    auto& w = start();
    EXPECT_TRUE(availableScreen().contains(w.frameGeometry().topLeft()));
    EXPECT_EQ(w.frameGeometry().left(), availableScreen().left());
}

TEST_F(WindowFixture, ADamagedSettingsFileGivesFirstRunValuesButKeepsItsName)
{
    const QByteArray damaged("\x01\x00\x07\x00\xff\xff\xff\x7f", 8);
    folder.write("Zelt.cfg", damaged);
    // The copy's name carries the clock's time, so the expected name is built before starting.
    const QString copyName = "Zelt-damaged-" + clock.now().toString("yyyyMMdd-HHmmss") + ".cfg";
    auto& w = start();
    ASSERT_EQ(prompter.messages.size(), 1u) << "said once, at start-up";
    EXPECT_EQ(prompter.messages[0].text,
              "The settings in " + settingsPath() + " could not be read, so the program starts with first-run settings.\r"
              "The damaged file was kept as " + folder.file(copyName) + ".");
    EXPECT_EQ(prompter.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(folder.read(copyName), damaged);
    EXPECT_EQ(w.service().Name(), "Zelt");
    // The service falls back to first-run values but is not dirty, so closing asks nothing and the
    // damaged file is not overwritten.
    EXPECT_EQ(w.service().Number(), "TOLLFREE");
    EXPECT_EQ(w.service().RepFormat(), "");
    EXPECT_EQ(w.service().FileName(), settingsPath());
    EXPECT_FALSE(w.service().Dirty());
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(folder.read("Zelt.cfg").size(), 8) << "the damaged file is left for the user";
}

// Starts before the user sets up the office again find the same damage:
// one copy and one box for it; other damage gets its own.
TEST_F(WindowFixture, TheSameDamagedSettingsAreKeptAndSaidOnce)
{
    const QByteArray damaged("\x01\x00\x07\x00\xff\xff\xff\x7f", 8);
    folder.write("Zelt.cfg", damaged);
    const auto copies = [&] {
        // Counts the kept copies by their name pattern.
        return QDir(folder.path()).entryList({"Zelt-damaged-*.cfg"}, QDir::Files).size();
    };
    for (int start = 1; start <= 3; ++start) {
        this->start();
        ASSERT_TRUE(closeWindow());
        // Advancing a minute gives a fresh timestamp, so a second copy would appear if the same
        // damage were not recognised.
        clock.advance(60);
        EXPECT_EQ(copies(), 1) << "start " << start;
    }
    EXPECT_EQ(prompter.messages.size(), 1u);

    // Different bytes count as new damage, bringing one more copy and one more message.
    folder.write("Zelt.cfg", QByteArray("\x01\x00\x08\x00\xff\xff\xff\x7f", 8));
    this->start();
    ASSERT_TRUE(closeWindow());
    EXPECT_EQ(copies(), 2);
    EXPECT_EQ(prompter.messages.size(), 2u);
}

// The practice's files keep the spelling they were given: an existing
// ZELT.CFG is the settings file and a "reports" folder is the Reports
// folder; no twin of either is made.
TEST_F(WindowFixture, SettingsFileAndFoldersAreFoundWhateverTheCaseOfTheirNames)
{
    writeSettings();
    // The settings file gets an upper-case name and the folders mixed case. The program must use
    // these names and not create the lower-case spellings.
    ASSERT_TRUE(QFile::rename(settingsPath(), folder.file("ZELT.CFG")));
    for (const char* name : {"reports", "SPOOL", "connex", "BACKUP"}) QDir().mkpath(folder.file(name));
    auto& w = start();
    EXPECT_EQ(w.service().Account(), "ABC");
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
    QStringList entries = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    entries.sort();
    // The listing holds exactly the five given names, so no second folder or settings file was
    // created.
    EXPECT_EQ(entries, (QStringList{"BACKUP", "SPOOL", "ZELT.CFG", "connex", "reports"}));
    EXPECT_EQ(state.ReportsFolder, folder.file("reports"));
    EXPECT_EQ(state.BackupFolder, folder.file("BACKUP"));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(WindowFixture, UnattendedWithAWebLoginStaysHiddenAndClosesWithoutQuestions)
{
    writeSettings();
    // Unattended with a stored web password keeps the window hidden and closes it without asking,
    // even when dirty, yet the position is still stored.
    state.Unattended = true;
    auto& w = start();
    EXPECT_FALSE(w.isVisible());
    w.service().setDirty(true);
    EXPECT_TRUE(closeWindow());
    EXPECT_TRUE(prompter.messages.empty());
    positions->sync();
    EXPECT_TRUE(positions->contains("MainForm/Top"));
}

TEST_F(WindowFixture, UnattendedWithoutAWebPasswordShowsTheWindow)
{
    // An empty password makes the unattended start fall back to an attended, visible window.
    writeSettings([](CService& s) { s.setPassword(""); });
    state.Unattended = true;
    auto& w = start();
    EXPECT_FALSE(state.Unattended);
    EXPECT_TRUE(w.isVisible());
}

// ---------------------------------------------------------------- closing

TEST_F(WindowFixture, ClosingWithChangedSettingsFollowsTheAnswerAndTheSiteId)
{
    // Each case sets an account and answers the save question, then checks whether the window
    // closed and whether the changed phone reached the file. An empty account and the value TMP
    // each refuse the save with their own second message.
    struct Case {
        const char* account;
        Answer answer;
        bool closes;
        bool saved;
        QString secondMessage;
    } cases[] = {
        {"ABC", Answer::Yes, true, true, ""},
        {"ABC", Answer::No, true, false, ""},
        {"ABC", Answer::Cancel, false, false, ""},
        {"", Answer::Yes, false, false, "The Zelt site ID has not been entered so the changes cannot be saved"},
        {"TMP", Answer::Yes, false, false, "The Office site ID needs to be set up.\rPlease set up in \"Setup--Office\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " answer " + std::to_string(int(c.answer)));
        prompter.messages.clear();
        writeSettings();
        auto& w = start();
        w.service().setAccount(c.account);
        w.service().setPhone("5550123");
        w.service().setDirty(true);
        prompter.answerMessages({c.answer});
        EXPECT_EQ(closeWindow(), c.closes);
        EXPECT_EQ(prompter.messages.at(0).title, "Zelt Dental");
        // Rereads the file from disk, so the check sees what was saved and not the window's copy.
        CService reread(folder.path());
        ASSERT_TRUE(reread.Load(settingsPath()));
        EXPECT_EQ(reread.Phone() == "5550123", c.saved);
        if (c.secondMessage.isEmpty()) {
            EXPECT_EQ(prompter.messages.size(), 1u);
        } else {
            ASSERT_EQ(prompter.messages.size(), 2u);
            EXPECT_EQ(prompter.messages[1].text, c.secondMessage);
        }
        // A window still open after a case is closed unattended, which asks nothing, so the next
        // case starts clean.
        if (window) {
            state.Unattended = true;
            closeWindow();
            state.Unattended = false;
        }
    }
}

TEST_F(WindowFixture, AFailedSaveAtClosingIsReportedAndKeepsTheWindowOpen)
{
    writeSettings();
    auto& w = start();
    // Pointing the file into a folder that does not exist makes the save fail.
    w.service().setFileName(folder.file("missing/folder/Zelt.cfg"));
    prompter.answerMessages({Answer::Yes});
    EXPECT_FALSE(closeWindow());
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(prompter.messages[1].text.startsWith("The setup changes could not be saved to "));
    EXPECT_EQ(prompter.messages[1].icon, Icon::Exclamation);
    // After the failure the settings stay dirty and the program is not unloading, so the changes
    // can still be saved later.
    EXPECT_TRUE(w.service().Dirty());
    EXPECT_FALSE(state.Unloading);
}

TEST_F(WindowFixture, ClosingDuringACallAsksFirstAndNoKeepsTheCall)
{
    writeSettings();
    auto& w = start();
    // A call in progress brings the cancel question first. Its default is button 2, No, and
    // answering No keeps the call.
    state.InSession = true;
    prompter.answerMessages({Answer::No});
    EXPECT_FALSE(closeWindow());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, kCancelSession);
    EXPECT_EQ(prompter.messages[0].buttons, Buttons::YesNo);
    EXPECT_EQ(prompter.messages[0].defaultButton, 2);
    EXPECT_TRUE(state.InSession);

    // The call ended on a busy line: the redial is still to come.
    w.PDQTapi1_CallState(zeltwin::tapi::kDisconnected, zeltwin::tapi::kDisconnectBusy);
    EXPECT_FALSE(state.InSession);
    prompter.answerMessages({Answer::Yes});
    // Closing still asks to cancel even though InSession is now false.
    EXPECT_TRUE(closeWindow());
    EXPECT_EQ(prompter.messages.back().text, kCancelSession);
}

TEST_F(WindowFixture, YesToCancelTheSessionHangsUpBeforeTheSaveQuestion)
{
    writeSettings();
    auto& w = start();
    state.InSession = true;
    w.service().setDirty(true);
    // Yes ends the call, setting the status to Session Complete, before the dirty settings bring
    // the save question. Cancel then keeps the window open.
    prompter.answerMessages({Answer::Yes, Answer::Cancel});
    EXPECT_FALSE(closeWindow());
    EXPECT_FALSE(state.InSession);
    EXPECT_EQ(w.panelText("Status"), "Session Complete");
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].text, kSaveQuestion);
}

// ------------------------------------------------------- menus and toolbar

// A screen reader names the picture that starts the claim picker and the
// terminal that shows the session; neither is a nameless filler.
TEST_F(WindowFixture, ThePictureAndTheTerminalHaveNames)
{
    writeSettings([](CService& s) { s.setRepFormat("QDIMAGE"); });
    auto& w = start();
    // Reads the name a screen reader would announce, or an empty string where a widget has no
    // accessible interface.
    const auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face ? face->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(nameOf(w.findChild<QToolButton*>("picPrep")), "Prepare Claims");
    // The terminal screen is a child of the comm control and is looked up by its type.
    EXPECT_EQ(nameOf(w.PDQComm1().findChild<zeltwin::TerminalScreen*>()), "Terminal");
    EXPECT_EQ(testing_support::accessibleNameProblems(w).join('\n').toStdString(), "");
}

TEST_F(WindowFixture, EveryMenuItemAndToolbarKeyIsPresentWithItsCaption)
{
    start();
    // Object names paired with their captions; the ampersand marks each access key.
    const std::pair<const char*, const char*> items[] = {
        {"mnuSave", "&Save Settings"}, {"mnuFileExit", "E&xit"}, {"mnuTools_0", "Send &Claims"},
        {"mnuTools_1", "&Send Statements"}, {"mnuTools_2", "&Print Reports"}, {"mnuTools_3", "&Get Reports"},
        {"mnuReprint_0", "&Claim"}, {"mnuReprint_1", "&Statement"}, {"mnuTools_5", "C&ontact Zelt"},
        {"mnuTools_6", "&Hang up"}, {"mnuTools_8", "Run in &Debug Mode"}, {"mnuUpdate", "Perform &Update"},
        {"mnuSetup_0", "&Office"}, {"mnuSetup_1", "&Modem"}, {"mnuSetup_2", "&Printer"},
        {"mnuSetup_4", "&Claims"}, {"mnuSetup_7", "&Statements"}, {"mnuAbout", "&About"},
        {"SendClaims", "Send Claims"}, {"SendStatements", "Send Statements"}, {"Hangup", "Hang Up"},
        {"Done", "Done"},
    };
    for (const auto& [name, caption] : items) {
        QAction* a = item(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), caption) << name;
    }
    // Re-print is a submenu, so its caption is checked as the menu's title.
    EXPECT_EQ(window->findChild<QMenu*>("mnuTools_4")->title(), "&Re-print Today's Report");
    EXPECT_TRUE(item("mnuTools_8")->isCheckable());
    EXPECT_FALSE(item("mnuTools_8")->isChecked());
    EXPECT_EQ(item("mnuTools_0")->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(item("mnuTools_3")->shortcut(), QKeySequence("Ctrl+G"));
}

// Alt and a letter opens one item of a menu: within the menu bar and each
// menu, no two entries share their access key and every entry has one; the
// menu bar's keys and the window's own controls (the picture through its
// caption) do not clash either (the rule: support/access_keys.h).
TEST_F(WindowFixture, EveryMenuEntryAndControlHasAnAccessKeyOfItsOwn)
{
    writeSettings([](CService& s) { s.setRepFormat("QDIMAGE"); });
    start();
    QList<QWidget*> menus{window->menuBar()};
    for (QMenu* menu : window->findChildren<QMenu*>()) menus << menu;
    for (QWidget* menu : menus) {
        QMap<int, QString> owners; // key -> caption
        for (QAction* a : menu->actions()) {
            // mnemonic() gives the key after the ampersand, or an empty sequence when there is
            // none. Separators and entries without a key are skipped.
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            if (a->isSeparator() || key.isEmpty()) continue;
            // The first key's combined code identifies the access key, so two captions with the
            // same letter collide in the map.
            const int combined = key[0].toCombined();
            EXPECT_FALSE(owners.contains(combined)) << menu->objectName().toStdString() << ": \""
                                                    << a->text().toStdString() << "\" and \""
                                                    << owners.value(combined).toStdString() << "\"";
            owners.insert(combined, a->text());
        }
    }
    // The helpers then check across the menu bar and the window's own controls, since the
    // duplicate check above covers only one menu at a time.
    EXPECT_EQ(testing_support::menuAccessKeyProblems(*window->menuBar()).join('\n').toStdString(), "");
    EXPECT_EQ(testing_support::accessKeyProblems(*window).join('\n').toStdString(), "");
}

TEST_F(WindowFixture, ItemsWithoutACommandStayDisabledInEveryState)
{
    start();
    // Idle comes again last, so the checks after the loop see the idle state.
    for (auto keyState : {zeltwin::TapiComm::KeyState::Idle, zeltwin::TapiComm::KeyState::Calling,
                          zeltwin::TapiComm::KeyState::Connected, zeltwin::TapiComm::KeyState::Idle}) {
        window->setKeyState(keyState);
        for (const char* name : {"mnuSave", "mnuTools_0", "mnuTools_1", "mnuTools_2", "mnuTools_3",
                                 "mnuReprint_0", "mnuTools_8", "mnuUpdate", "mnuSetup_0", "mnuSetup_7",
                                 "SendClaims", "SendStatements"})
            EXPECT_FALSE(item(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(item("mnuFileExit")->isEnabled());
    EXPECT_TRUE(item("mnuAbout")->isEnabled());
    EXPECT_TRUE(item("mnuTools_5")->isEnabled());
    EXPECT_TRUE(item("Done")->isEnabled());
    // Hang up is off while idle, unlike the items that are always enabled.
    EXPECT_FALSE(item("Hangup")->isEnabled());
    EXPECT_FALSE(item("mnuTools_6")->isEnabled());
}

TEST_F(WindowFixture, TheDoneKeyClosesThroughTheClosingQuestions)
{
    writeSettings();
    auto& w = start();
    w.service().setDirty(true);
    prompter.answerMessages({Answer::Cancel});
    // Done takes the same closing path as the window, so Cancel to the save question keeps it
    // shown.
    item("Done")->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompter.messages.at(0).text, kSaveQuestion);
    prompter.answerMessages({Answer::No});
    // Exit with No then closes it.
    item("mnuFileExit")->trigger();
    EXPECT_FALSE(w.isVisible());
}
