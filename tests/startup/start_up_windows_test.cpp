// The question after the web hand-off and the wait window of the claim
// selection, as the user sees them.

#include "zeltwin/app/start_up_windows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using zeltwin::app::frmBatchUpload;

// Runs the dialog modally and acts on it once it is up.
bool answerOf(const std::function<void(frmBatchUpload&)>& act)
{
    frmBatchUpload dialog;
    QTimer::singleShot(0, [&] { act(dialog); });
    dialog.exec();
    return dialog.answer();
}

void click(frmBatchUpload& dialog, const char* name)
{
    dialog.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

TEST(BatchUploadQuestion, YesAnswersTrueAndNoOrClosingAnswersFalse)
{
    EXPECT_TRUE(answerOf([](frmBatchUpload& d) { click(d, "cmdUploadSuccessful"); }));
    EXPECT_FALSE(answerOf([](frmBatchUpload& d) { click(d, "cmdUploadUnsuccessful"); }));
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
    EXPECT_EQ(dialog.findChild<QPushButton*>("cmdUploadSuccessful")->text(), "Yes");
    EXPECT_EQ(dialog.findChild<QPushButton*>("cmdUploadUnsuccessful")->text(), "No");
}

TEST(WaitWindow, ShowsPleaseWaitWithoutHoldingTheCaller)
{
    zeltwin::app::frmWait wait;
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.windowTitle(), "ZeltWin");
    EXPECT_EQ(wait.findChild<QLabel*>("lblWait")->text(), "Please wait...");
}

} // namespace
