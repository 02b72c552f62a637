// The question after the web hand-off and the wait window of the claim
// selection, as the user sees them.

#include "startup_fixture.h"
#include "support/access_keys.h"
#include "support/accessible_names.h"
#include "zeltwin/app/start_up_windows.h"
#include "zeltwin/window/transfer_window.h"
#include "zeltwin/window/tapi_comm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using zeltwin::app::frmBatchUpload;

// Runs the dialog modally and acts on it once it is up.
bool answerOf(const std::function<void(frmBatchUpload&)>& act)
{
    // The dialog lives on this stack frame. The zero-delay timer fires inside exec()'s event loop,
    // so act sees the dialog already shown. answer() is read after exec() returns.
    frmBatchUpload dialog;
    QTimer::singleShot(0, [&] { act(dialog); });
    dialog.exec();
    return dialog.answer();
}

void click(frmBatchUpload& dialog, const char* name)
{
    // Buttons are found by object name, so renaming them in the dialog breaks these tests.
    dialog.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

TEST(BatchUploadQuestion, YesAnswersTrueAndNoOrClosingAnswersFalse)
{
    EXPECT_TRUE(answerOf([](frmBatchUpload& d) { click(d, "cmdUploadSuccessful"); }));
    EXPECT_FALSE(answerOf([](frmBatchUpload& d) { click(d, "cmdUploadUnsuccessful"); }));
    // Closing the window without either button counts as No.
    EXPECT_FALSE(answerOf([](frmBatchUpload& d) { d.close(); }));
}

TEST(BatchUploadQuestion, ShowsItsTexts)
{
    frmBatchUpload dialog;
    EXPECT_EQ(dialog.windowTitle(), "Batch Uploaded Successfully?");
    EXPECT_TRUE(dialog.isModal());
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Was upload successful?"));
    EXPECT_TRUE(texts.contains("After your batch uploads, you will be directed to the TRACKING page.                    "
                               "On the TRACKING page you should see a new batch with today's date.              "
                               "After you see the batch with today's date please click the \"YES\" button below."));
    EXPECT_TRUE(texts.contains("If you encounter a problem or error and never see a new batch appear with today's "
                               "date on the TRACKING page click \"NO\" and try sending the file again."));
    EXPECT_EQ(dialog.findChild<QPushButton*>("cmdUploadSuccessful")->text(), "&Yes");
    EXPECT_EQ(dialog.findChild<QPushButton*>("cmdUploadUnsuccessful")->text(), "&No");
    // Each helper returns a list of problems found. An empty join means there were none.
    EXPECT_EQ(testing_support::accessKeyProblems(dialog).join('\n').toStdString(), "");
    EXPECT_EQ(testing_support::accessibleNameProblems(dialog).join('\n').toStdString(), "");
}

TEST(WaitWindow, ShowsPleaseWaitWithoutHoldingTheCaller)
{
    zeltwin::app::frmWait wait;
    // frmWait is already visible right after construction and does not block the caller.
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.windowTitle(), "ZeltWin");
    EXPECT_EQ(wait.findChild<QLabel*>("lblWait")->text(), "Please wait...");
    EXPECT_EQ(testing_support::accessibleNameProblems(wait).join('\n').toStdString(), "")
        << "a screen reader announces it as a window";
}

} // namespace

namespace {

using SmallWindows = startup_tests::StartupFixture;

// The question after the web hand-off, the wait window and the File Transfer
// window: no minimise or maximise buttons, the program's icon, and wide
// enough for the whole title (in the bold desktop font, beside an icon and
// a close button).
TEST_F(SmallWindows, HaveNoMinimiseOrMaximiseButtonsTheProgramsIconAndTheirWholeTitle)
{
    writeSettings();
    // The program is started so that its window icon exists for comparison.
    ASSERT_TRUE(start({"SHOW"}));
    // QIcon has no equality operator, so icons are compared as 32-pixel images.
    const QImage programIcon = window().windowIcon().pixmap(32).toImage();
    frmBatchUpload uploadQuestion;
    zeltwin::app::frmWait wait;
    zeltwin::TransferWindow transfer;
    const struct {
        QWidget* window;
        const char* title;
    } cases[] = {{&uploadQuestion, "Batch Uploaded Successfully?"}, {&wait, nullptr}, {&transfer, "File Transfer"}};
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const auto& c : cases) {
        QWidget& w = *c.window;
        SCOPED_TRACE(w.objectName().toStdString());
        if (c.title) {
            EXPECT_EQ(w.windowTitle(), c.title);
        }
        // Showing the window and processing events applies its flags and geometry before they are
        // read.
        w.show();
        QApplication::processEvents();
        const Qt::WindowFlags flags = w.windowFlags();
        // CustomizeWindowHint is required for the absence of the minimise and maximise hints to
        // take effect.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(w.windowIcon().pixmap(32).toImage(), programIcon);
        // The margin of four line heights of the bold font leaves room for the title-bar icon and
        // the close button beside the title.
        EXPECT_GE(w.width(), metrics.horizontalAdvance(w.windowTitle()) + 4 * metrics.height());
        w.hide();
    }
}

} // namespace
