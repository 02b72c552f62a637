// The real windows, headless: the widgets carry the control names, show
// the controller's state and pass the user's clicks on; the settings dialog
// reads and writes qdecp.ini.
#include "common/request_outcome.h"
#include "front_end_fixture.h"
#include "platform/ansi_text.h"
#include "qdecp/config_dialog.h"
#include "qdecp/list_claims_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using qdecp::ConfigDialog;

namespace {

// Finds a descendant by object name; a missing one records a non-fatal failure and yields null.
template <typename W> W* child(QWidget& parent, const char* name)
{
    W* found = parent.findChild<W*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no control " << name;
    return found;
}

class SettingsDialog : public testing::Test {
protected:
    // Each call builds a new dialog that reads qdecp.ini as it is at that moment, so a test writes
    // the file first and opens afterwards.
    std::unique_ptr<ConfigDialog> open()
    {
        return std::make_unique<ConfigDialog>(fe.state, fe.settings, fe.reporter, fe.prompter);
    }
    qdecp_test::FrontEnd fe;
};

TEST_F(SettingsDialog, WithoutIniOpensCleanlyAndSavesDefaults)
{
    auto dialog = open();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("frmConfig"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Configure Settings"));
    // A missing qdecp.ini must raise no message and write no errlog.txt.
    EXPECT_TRUE(fe.prompter.messages.empty()) << "a new installation has no qdecp.ini: nothing is wrong";
    EXPECT_FALSE(fe.progHas(QStringLiteral("errlog.txt")));
    EXPECT_EQ(child<QLineEdit>(*dialog, "tbPath")->text(), QString());
    EXPECT_EQ(child<QCheckBox>(*dialog, "cbPTEClaims")->checkState(), Qt::Unchecked);
    child<QPushButton>(*dialog, "cmdSave")->click();
    // The saved defaults are an empty Path and Retrieve=0, with CRLF line ends and a blank line
    // between the sections.
    EXPECT_EQ(fe.prog(QStringLiteral("qdecp.ini")), QByteArray("[ECP App]\r\nPath=\r\n\r\n[PTE Claims]\r\nRetrieve=0\r\n"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SettingsDialog, ARetrieveValueThatIsNoNumberIsReported)
{
    fe.configure(QStringLiteral("/srv/ecp"), QStringLiteral("yes"));
    auto dialog = open();
    ASSERT_EQ(fe.prompter.messages.size(), 1u);
    // A Retrieve value that is not a number is reported in one message whose title is "Error 13"
    // and whose text ends with the sub name; the box is left unticked.
    EXPECT_EQ(fe.prompter.messages[0].title, QStringLiteral("Error 13"));
    EXPECT_TRUE(fe.prompter.messages[0].text.endsWith(QStringLiteral("\r\nSub: Form_Load")));
    EXPECT_EQ(child<QCheckBox>(*dialog, "cbPTEClaims")->checkState(), Qt::Unchecked);
}

TEST_F(SettingsDialog, CheckBoxStatesRoundTripAsTheStoredNumbers)
{
    struct Case {
        const char* stored;
        Qt::CheckState shown;
        bool userClicks;
        const char* saved;
    };
    // Each case gives the stored Retrieve value, the box state it must show, whether the user
    // clicks, and the value then saved: for example "2" shows a partly ticked box and, untouched,
    // is saved back as "2".
    const Case cases[] = {
        {"1", Qt::Checked, false, "1"},
        {"2", Qt::PartiallyChecked, false, "2"},
        {"0", Qt::Unchecked, false, "0"},
        {"0", Qt::Unchecked, true, "1"}, // a tick is saved as 1
        {"1", Qt::Checked, true, "0"},
    };
    for (const Case& c : cases) {
        // Each case gets its own FrontEnd, so no folder or ini carries over from the case before.
        qdecp_test::FrontEnd env;
        // The trailing slash checks that the path is saved exactly as it was typed.
        env.configure(QStringLiteral("/srv/ecp/"), QString::fromLatin1(c.stored));
        ConfigDialog dialog(env.state, env.settings, env.reporter, env.prompter);
        auto* box = child<QCheckBox>(dialog, "cbPTEClaims");
        EXPECT_EQ(box->checkState(), c.shown) << c.stored;
        if (c.userClicks) box->click();
        child<QPushButton>(dialog, "cmdSave")->click();
        EXPECT_EQ(env.settings.GetIniVal(QStringLiteral("PTE Claims"), QStringLiteral("Retrieve")),
                  QString::fromLatin1(c.saved))
            << c.stored;
        EXPECT_EQ(env.settings.GetIniVal(QStringLiteral("ECP App"), QStringLiteral("Path")),
                  QStringLiteral("/srv/ecp/"))
            << "the path is saved as typed";
        EXPECT_TRUE(env.prompter.messages.empty());
    }
}

TEST_F(SettingsDialog, PickerGivesTheFolderAndCancellingKeepsTheSetting)
{
    fe.configure(QStringLiteral("/srv/old"), QStringLiteral("0"));
    // The folder in use is set apart from the ini so that the check below shows the dialog
    // re-reading it.
    fe.state.sWorkDir = QStringLiteral("/in/use");
    auto dialog = open();
    EXPECT_EQ(fe.state.sWorkDir, QStringLiteral("/srv/old")) << "opening the dialog re-reads the folder";
    auto* path = child<QLineEdit>(*dialog, "tbPath");
    auto* picker = child<QPushButton>(*dialog, "cmdFileDialog");
    // The first file request is answered with nothing and leaves the field alone; the second
    // returns the path of the extractor file, and the field gets its folder, "/srv/new".
    fe.prompter.answerFiles({std::nullopt, QStringLiteral("/srv/new/qddata")});
    picker->click();
    EXPECT_EQ(path->text(), QStringLiteral("/srv/old"));
    picker->click();
    EXPECT_EQ(path->text(), QStringLiteral("/srv/new"));
    ASSERT_EQ(fe.prompter.fileRequests.size(), 2u);
    EXPECT_EQ(fe.prompter.fileRequests[0].title, QStringLiteral("Select QD ECP App"));
    child<QPushButton>(*dialog, "cmdCancel")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The field showed "/srv/new", but Cancel leaves the stored Path at "/srv/old".
    EXPECT_EQ(fe.settings.GetIniVal(QStringLiteral("ECP App"), QStringLiteral("Path")), QStringLiteral("/srv/old"));
}

// "~/ZeltWork" as the README writes it: shown and kept as typed, used as
// the folder in the home folder.
TEST_F(SettingsDialog, AFolderTypedWithATildeIsKeptAsTypedAndUsedInTheHomeFolder)
{
    const QByteArray home = qgetenv("HOME");
    // HOME is changed only while the dialog reads the setting and is put back at once; the tilde
    // is expanded at that read.
    qputenv("HOME", "/home/frontdesk");
    fe.configure(QStringLiteral("~/ZeltWork"), QStringLiteral("0"));
    auto dialog = open();
    qputenv("HOME", home);
    EXPECT_EQ(child<QLineEdit>(*dialog, "tbPath")->text(), QStringLiteral("~/ZeltWork"));
    // The folder in use is expanded, while the field and the saved value keep "~/ZeltWork".
    EXPECT_EQ(fe.state.sWorkDir, QStringLiteral("/home/frontdesk/ZeltWork"));
    child<QPushButton>(*dialog, "cmdSave")->click();
    EXPECT_EQ(fe.settings.GetIniVal(QStringLiteral("ECP App"), QStringLiteral("Path")), QStringLiteral("~/ZeltWork"));
}

TEST_F(SettingsDialog, AFolderQdecpIniCannotHoldIsRefusedAndAUtf8FileKeepsItsEncoding)
{
    const QString japanese = QStringLiteral("/srv/\u65e5\u672c");
    // The ini holds ü as a single byte, which the dialog must show as U+00FC.
    const QByteArray ansi = "[ECP App]\r\nPath=/srv/Praxis M\xfcller\r\n[PTE Claims]\r\nRetrieve=0\r\n";
    fe.putProg(QStringLiteral("qdecp.ini"), ansi);
    {
        auto dialog = open();
        auto* path = child<QLineEdit>(*dialog, "tbPath");
        EXPECT_EQ(path->text(), QStringLiteral("/srv/Praxis M\u00fcller"));
        path->setText(japanese);
        child<QPushButton>(*dialog, "cmdSave")->click();
        ASSERT_EQ(fe.prompter.messages.size(), 1u);
        // The message names the first character that cannot be stored.
        EXPECT_EQ(fe.prompter.messages[0].text,
                  QStringLiteral("QD ECP working directory: the character \"\u65e5\" cannot be saved. Only the "
                                 "characters of the Western European character set (Windows-1252) can be stored "
                                 "here; please change the entry."));
        EXPECT_NE(dialog->result(), QDialog::Accepted) << "the dialog stays for another folder";
        EXPECT_EQ(dialog->focusWidget(), path);
        // Nothing is written: the file's bytes are those put there before the dialog opened.
        EXPECT_EQ(fe.prog(QStringLiteral("qdecp.ini")), ansi);
    }

    // The same settings saved in UTF-8 by an editor: read right, and the
    // folder is stored in UTF-8 as the rest of the file.
    fe.prompter.messages.clear();
    // The same settings in UTF-8 with LF line ends: the Japanese folder is then accepted, and
    // saving writes UTF-8 with CRLF line ends.
    fe.putProg(QStringLiteral("qdecp.ini"), "[ECP App]\nPath=/srv/Praxis M\xc3\xbcller\n[PTE Claims]\nRetrieve=0\n");
    auto dialog = open();
    auto* path = child<QLineEdit>(*dialog, "tbPath");
    EXPECT_EQ(path->text(), QStringLiteral("/srv/Praxis M\u00fcller"));
    path->setText(japanese);
    child<QPushButton>(*dialog, "cmdSave")->click();
    EXPECT_TRUE(fe.prompter.messages.empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(fe.prog(QStringLiteral("qdecp.ini")),
              "[ECP App]\r\nPath=" + japanese.toUtf8() + "\r\n[PTE Claims]\r\nRetrieve=0\r\n");
}

TEST(ClaimListWindow, WidgetsFollowTheRequestsAndPassClicksOn)
{
    qdecp_test::FrontEnd fe;
    fe.configure(fe.workFolder);
    fe.installExtractor();
    qdecp::ClaimListController controller(fe.state, fe.settings, fe.reporter, fe.clock);
    qdecp::ListClaimsWindow window(controller);
    EXPECT_EQ(window.objectName(), QStringLiteral("frmListClaims"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("QD Electronic Claims Processing"));
    // Exactly one icon size, 64 by 64, is available.
    EXPECT_EQ(window.windowIcon().availableSizes(), QList<QSize>{QSize(64, 64)}) << "the program's own icon";
    window.show();
    // The window is shown before formLoad, so the widgets are seen following the controller's
    // state as it changes.
    controller.formLoad();

    auto* list = child<QTreeWidget>(window, "lbClaimList");
    auto* process = child<QPushButton>(window, "cmdProcess");
    auto* status = child<QLabel>(window, "lblMessage");
    auto* waitForList = child<QTimer>(window, "tmrGetClaims");
    // While the list is being fetched only Cancel is usable; Done and the list are disabled.
    EXPECT_TRUE(child<QPushButton>(window, "cmdCancel")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(window, "cmdQuit")->isEnabled());
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(status->text(), qdecp::status::kGettingList);
    ASSERT_TRUE(waitForList->isActive());
    // The list wait polls once a second; the batch watch runs at the same time, and the claims
    // wait stays off until Process.
    EXPECT_EQ(waitForList->interval(), 1000);
    EXPECT_FALSE(child<QTimer>(window, "tmrWaitEcsfile")->isActive());
    EXPECT_TRUE(child<QTimer>(window, "tmrWatchBatch")->isActive()) << "a batch handed over outside a request is seen";

    // The extractor answers; the real timer picks the list up.
    waitForList->setInterval(5);
    fe.putWork(QStringLiteral("batch.txt"), "03/01/2026\tPrim Dent Ins. Doe, Jane ( Delta )\t1\t101\r\n"
                                            "03/02/2026\tPre-estimate   Roe, Rex ( Aetna )\t1\t102\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == 2; }, 3000));
    EXPECT_FALSE(waitForList->isActive());
    // Column 1 holds the batch line's second field as written, column 2 the "Unprocessed" state
    // and column 3 the id from the fourth field.
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Pre-estimate   Roe, Rex ( Aetna )"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("Unprocessed"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("102"));
    EXPECT_EQ(status->text(), qdecp::status::kChoose);
    // Process stays disabled until a row is selected.
    EXPECT_FALSE(process->isEnabled());

    // A click on the second row offers processing; Process sends its id.
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(process->isEnabled());
    QTest::mouseClick(process, Qt::LeftButton);
    // Process writes the selected row's id, "102", to select.txt with a CRLF line end.
    EXPECT_EQ(fe.work(QStringLiteral("select.txt")), QByteArray("102\r\n"));
    EXPECT_TRUE(child<QTimer>(window, "tmrWaitEcsfile")->isActive());
    EXPECT_EQ(status->text(), qdecp::status::kProcessing);

    // Cancel, then closing the window: the marker stays for the extractor.
    QTest::mouseClick(child<QPushButton>(window, "cmdCancel"), Qt::LeftButton);
    EXPECT_TRUE(child<QTimer>(window, "tmrCancel")->isActive());
    window.close();
    EXPECT_TRUE(controller.isClosed());
    // Closing after Cancel leaves cancel.txt holding "x\r\n" for the extractor and removes
    // select.txt.
    EXPECT_EQ(fe.work(QStringLiteral("cancel.txt")), QByteArray("x\r\n"));
    EXPECT_FALSE(fe.workHas(QStringLiteral("select.txt")));
}

// The list as the window shows it after the extractor answered with `batch`.
class ClaimListShown : public testing::Test {
protected:
    QTreeWidget* showList(const QByteArray& batch)
    {
        fe.configure(fe.workFolder);
        fe.installExtractor();
        window.show();
        controller.formLoad();
        fe.putWork(QStringLiteral("batch.txt"), batch);
        child<QTimer>(window, "tmrGetClaims")->setInterval(5);
        auto* list = child<QTreeWidget>(window, "lbClaimList");
        // Each batch line ends with "\r\n", so counting '\n' gives the rows the list must reach,
        // for example two lines give two rows.
        const int rows = static_cast<int>(batch.count('\n'));
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->topLevelItemCount() == rows; }, 3000));
        return list;
    }
    // The room a text needs in a cell: its advance in the list's font and
    // the margin the style keeps on each side of an item's text.
    static int needed(const QTreeWidget& list, const QString& text)
    {
        // The style's focus frame margin plus one pixel on each side; with a metric of 2, a text
        // 100 pixels wide needs 106.
        const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
        return list.fontMetrics().horizontalAdvance(text) + 2 * margin;
    }
    static void expectWholeTexts(const QTreeWidget& list)
    {
        for (int row = 0; row < list.topLevelItemCount(); ++row)
            for (int column = 0; column < list.columnCount(); ++column) {
                const QString text = list.topLevelItem(row)->text(column);
                // Each column must be wide enough for the widest text in it.
                EXPECT_GE(list.columnWidth(column), needed(list, text)) << text.toStdString();
            }
    }

    qdecp_test::FrontEnd fe;
    qdecp::ClaimListController controller{fe.state, fe.settings, fe.reporter, fe.clock};
    qdecp::ListClaimsWindow window{controller};
};

TEST_F(ClaimListShown, EveryColumnShowsItsWholeTextAtTheNormalSize)
{
    // A long insurer name and a nine-digit id are the widest texts this list is expected to take
    // without scrolling.
    QTreeWidget* list = showList("03/01/2026\tPrim Dent Ins. Worthington, Alexandra ( Delta Dental of WA )\t1\t"
                                 "123456789\r\n"
                                 "12/28/2025\tPre-estimate   Roe, Rex ( Aetna )\t1\t102\r\n");
    expectWholeTexts(*list);
    int right = 0;
    // The sum of all column widths is where the last column ends.
    for (int column = 0; column < list->columnCount(); ++column) right += list->columnWidth(column);
    EXPECT_LE(right, list->viewport()->width()) << "the id stands inside the list, no scrolling needed";
    // Pending events are processed so that the scroll bar's range is updated before it is read.
    QApplication::processEvents();
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
}

TEST_F(ClaimListShown, TheWindowFitsAnEightHundredBySixHundredScreen)
{
    // A window manager's frame: borders and a title bar.
    constexpr int kFrameWidth = 2 * 8;
    constexpr int kFrameHeight = 40 + 8;
    window.show();
    EXPECT_LE(window.width() + kFrameWidth, 800);
    EXPECT_LE(window.height() + kFrameHeight, 600);
    for (const QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Every direct child must lie wholly inside the window, and each button must be at least
        // as wide as its caption needs.
        EXPECT_TRUE(window.rect().contains(control->geometry())) << control->objectName().toStdString();
        if (auto* button = qobject_cast<const QPushButton*>(control)) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << "caption cut: " << button->text().toStdString();
        }
    }
}

// The longest status lines: the folder where the extractor was not found,
// and a list that failed with a server's long error.
TEST_F(ClaimListShown, TheStatusLineShowsItsWholeText)
{
    auto* status = child<QLabel>(window, "lblMessage");
    const auto expectWhole = [&](const char* what) {
        const int inner = status->contentsRect().width();
        const QRect needed =
            status->fontMetrics().boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, status->text());
        EXPECT_LE(needed.height(), status->contentsRect().height()) << what << ": " << status->text().toStdString();
    };
    // No extractor is installed in this deep folder, so formLoad puts the folder's full path into
    // the status line.
    const QString deep = fe.workFolder + QStringLiteral("/practice-server-share/front-desk-computer-in-reception/"
                                                        "claims-working-folder-for-the-extractor");
    fe.configure(deep);
    window.show();
    controller.formLoad();
    ASSERT_TRUE(status->text().contains(deep));
    expectWhole("no extractor");

    fe.configure(fe.workFolder);
    fe.installExtractor();
    controller.formLoad();
    common::RequestOutcome failed;
    failed.request = 'r';
    // "the server said no " repeated 100 times makes a failure text of about 1900 characters after
    // its prefix.
    failed.failures = {QStringLiteral("Unable to get the list of claims: ")
                       + QStringLiteral("the server said no ").repeated(100)};
    fe.putWork(QStringLiteral("outcome.txt"), common::formatOutcome(failed));
    // The outcome is read by calling the tick directly rather than waiting for the timer.
    controller.timerTick(qdecp::Timer::tmrGetClaims);
    ASSERT_TRUE(status->text().startsWith(QStringLiteral("No claim list came")));
    expectWhole("failed list");
}

TEST_F(ClaimListShown, AClaimTextWiderThanTheListScrollsInsteadOfBeingCut)
{
    // 200 'W's make the claim text wider than the list, so the column has to be wider than the
    // view.
    const QByteArray carrier(200, 'W');
    QTreeWidget* list = showList("03/01/2026\tPrim Dent Ins. Doe, Jane ( " + carrier + " )\t1\t7\r\n");
    expectWholeTexts(*list);
    // The column keeps the whole text, and the scroll bar gets a range so that the rest of the row
    // can be reached.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->horizontalScrollBar()->maximum() > 0; }, 1000))
        << "the rest of the row is reached by scrolling";
}

} // namespace
