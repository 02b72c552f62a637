#pragma once
// frmSetupPrint ("Setup Printer"): where listings and reports are printed,
// either a system printer by its device name or a printer port that the
// batch file doscopy.bat in the program folder copies text files to; and a
// test page by the chosen route.

#include "zeltwin/setup/setup_context.h"

#include <QDialog>
#include <memory>

class CService;

namespace platform {
class Printer;
}

namespace Ui {
class frmSetupPrint;
}

namespace zeltwin {

// The work file of the port route, and what the port test page writes to it.
inline constexpr const char* kListingWorkFile = "RListing.TXT";
inline constexpr const char* kPortBatchFile = "doscopy.bat";
QByteArray portTestPage();

// Makes the printer of that device name current, in the listing font
// "Courier New"; false when no printer of that name is installed. Where no
// printer is installed at all, the printout goes to a PDF file.
bool FindPrinter(platform::Printer& printer, const QString& deviceName);

class FrmSetupPrint : public QDialog {
    Q_OBJECT
public:
    explicit FrmSetupPrint(const SetupContext& context);
    ~FrmSetupPrint() override;

    // `service` is the main window's settings object; the test page lends
    // its Printer setting and gives it back.
    void DisplayPrint(CService& service);

    void cmdTest_Click();
    // OK stores nothing it cannot keep; otherwise it only hides the dialog.
    void cmdOK_Click();

    bool changed() const { return changed_; }
    void reject() override;

private:
    void fill(const CService& service);
    void store(CService& service) const;
    void wireEvents();
    void portTextChanged();
    void printerChosen();

    // The two routes of the test page; an empty text when it went well,
    // else the text of the "Printer Error" box.
    QString testThroughPrinter(bool toPdf);
    bool savesToPdf() const;
    QString testThroughPort();

    const SetupContext& ctx_;
    std::unique_ptr<Ui::frmSetupPrint> ui_;
    CService* service_ = nullptr;
    bool changed_ = false;
    int rememberedIndex_ = -1;
};

} // namespace zeltwin
