// The boxes that hold a folder or a file name open wide enough for the path
// a practice has there: the user reads it whole without scrolling.
#include "setup_fixture.h"

#include <QApplication>
#include <QTabWidget>

using namespace setup_test;

namespace {

class PathBoxes : public SetupFixture {};

// Each case opens one dialog through a pointer to its Display method and, for a tabbed dialog,
// first switches to the tab that holds the boxes; then every listed box must show its opening path
// in full.
TEST_F(PathBoxes, EveryPathBoxShowsTheWholePathItOpensWith)
{
    const QString home = QStringLiteral("/home/front-desk-office");
    service.setDownloadPath(home + "/Zelt/Reports/");
    service.setBrowser(QStringLiteral("/usr/lib/firefox-esr/firefox-esr"));
    service.setUploadPath(home + "/.local/share/ZeltWin/ECSFILE.TXT");
    service.setStateUploadPath(home + "/.local/share/ZeltWin/STATFILE.TXT");
    service.setRepFormat(QStringLiteral("KWZELT"));
    service.setSpoolFolder(home + "/Zelt/Spool/Claims| M |0| M |0");

    using Display = void (zeltwin::SetupDialogs::*)(CService&);
    const struct {
        Display display;
        int tab;  // -1: the dialog has no tabs
        std::vector<const char*> boxes;
    } cases[] = {
        {&zeltwin::SetupDialogs::DisplayProperties, -1, {"txtDPath"}},
        {&zeltwin::SetupDialogs::DisplayOffice, -1, {"txtBrowser"}},
        {&zeltwin::SetupDialogs::DisplayClaimFile, 1, {"txtClaimFile", "txtSpoolFolder"}},
        {&zeltwin::SetupDialogs::DisplayStatementFile, 1, {"txtStatementFile"}},
    };
    for (const auto& c : cases) {
        // whileShown makes the Display call, which blocks, and hands the dialog to the lambda
        // while the dialog is modal on screen.
        whileShown([&] { (dialogs().*c.display)(service); },
                   [&](QDialog& d) {
                       if (c.tab >= 0) child<QTabWidget>(d, QStringLiteral("tabSetup"))->setCurrentIndex(c.tab);
                       // This lets the tab switch and any pending layout finish before the widths
                       // of the boxes are measured.
                       QApplication::processEvents();
                       for (const char* name : c.boxes) {
                           QLineEdit* box = edit(d, name);
                           // This shows that each box holds the stored path; "/usr" covers the
                           // browser, which is the only path here outside home.
                           EXPECT_TRUE(box->text().startsWith(home) || box->text().startsWith("/usr")) << name;
                           // expectShownWhole puts the same text back into the box with the cursor
                           // at its end, then measures it.
                           expectShownWhole(box, box->text());
                       }
                       // Cancel closes the dialog, so whileShown has nothing to reject and reports
                       // no failure.
                       click(d, "cmdCancel");
                   });
    }
}

} // namespace
