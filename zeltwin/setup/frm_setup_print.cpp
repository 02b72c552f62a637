/*
 * Chooses where printouts go and prints a test page by that route: either a system printer from
 * the combo box, or a port typed into Text1. DisplayPrint keeps a pointer to the service while the
 * dialog runs. It fills the controls, runs the dialog modally and stores only while changed_ is
 * still set; reject clears it. Typing a port disables the printer list and clears its selection,
 * while rememberedIndex_ holds the last real choice so that clearing the port brings it back. The
 * test page goes through platform::Printer when the port is blank, and otherwise through a work
 * file that the port batch file is started with.
 */
#include "frm_setup_print.h"

#include "dialog_support.h"
#include "field_names.h"
#include "platform/basic_runtime.h"
#include "platform/file_resolver.h"
#include "platform/launcher.h"
#include "platform/printer.h"
#include "platform/prompter.h"
#include "ui_frm_setup_print.h"
#include "zeltwin/shell/service.h"
#include "zeltwin/shell/shell_texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace zeltwin {
namespace {

using platform::basic::Trim;

// What the old runtime's error 75 (path or file access error) told the user.
const char* const kPrinterNotFound = "The printer you specified cannot be found.";

// Shows the busy pointer for as long as it lives.
class BusyPointer {
public:
    // Construction and destruction are paired, so the pointer is restored on every way out of the
    // scope, returns included.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// With printers installed, an unknown name returns false before any font or selection is changed.
// With none installed, nothing is selected and the call still succeeds, so printing goes on.
bool FindPrinter(platform::Printer& printer, const QString& deviceName)
{
    // With no printer at all, printouts go to PDF files, the listings' too:
    // the test page goes the same way instead of naming a printer nobody chose.
    const QStringList installed = printer.printerNames();
    if (!installed.isEmpty()) {
        if (!installed.contains(deviceName)) return false;
        printer.selectPrinter(deviceName);
    }
    printer.setFont(platform::PrintFont{QStringLiteral("Courier New"), 12.0, false});
    printer.setLinesPerPage(0);
    return true;
}

QByteArray portTestPage()
{
    // Two blank lines, the text, then a form feed to eject the page, all with DOS line ends for a
    // raw port.
    return QByteArrayLiteral("\r\n\r\n           Your printer is setup correctly\f\r\n");
}

FrmSetupPrint::FrmSetupPrint(const SetupContext& context)
    : QDialog(context.mainWindow), ctx_(context), ui_(std::make_unique<Ui::frmSetupPrint>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setup_ui::nameFieldsAfterLabels(*this);
    wireEvents();
}

FrmSetupPrint::~FrmSetupPrint() = default;

void FrmSetupPrint::wireEvents()
{
    connect(ui_->cmbPrinter, &QComboBox::currentIndexChanged, this, &FrmSetupPrint::printerChosen);
    connect(ui_->Text1, &QLineEdit::textChanged, this, &FrmSetupPrint::portTextChanged);
    connect(ui_->cmdOK, &QPushButton::clicked, this, &FrmSetupPrint::cmdOK_Click);
    connect(ui_->cmdCancel, &QPushButton::clicked, this, &FrmSetupPrint::reject);
    connect(ui_->cmdTest, &QPushButton::clicked, this, &FrmSetupPrint::cmdTest_Click);
    // The port is a device path or a print queue's name: kept as typed.
}

void FrmSetupPrint::printerChosen()
{
    changed_ = true;
    // An empty text (index -1, from clearing the list or from typing a port) is not remembered, so
    // the last real choice survives.
    if (!ui_->cmbPrinter->currentText().isEmpty()) rememberedIndex_ = ui_->cmbPrinter->currentIndex();
}

void FrmSetupPrint::portTextChanged()
{
    changed_ = true;
    // A blank port restores the remembered printer, or the first one if there is none, and enables
    // the list again. For example, remembered 2 selects the third entry.
    if (Trim(ui_->Text1->text()).isEmpty()) {
        if (rememberedIndex_ == -1) rememberedIndex_ = 0;
        if (ui_->cmbPrinter->count() > 0) ui_->cmbPrinter->setCurrentIndex(rememberedIndex_);
        ui_->cmbPrinter->setEnabled(true);
    } else {
        // Index -1 fires printerChosen with an empty text, which marks the form changed but leaves
        // rememberedIndex_ alone.
        ui_->cmbPrinter->setCurrentIndex(-1);
        ui_->cmbPrinter->setEnabled(false);
    }
}

void FrmSetupPrint::fill(const CService& s)
{
    ui_->cmbPrinter->clear();
    // Defaults to the first printer when the stored one is not installed.
    rememberedIndex_ = 0;
    bool found = false;
    const QStringList names = ctx_.printer ? ctx_.printer->printerNames() : QStringList();
    for (int i = 0; i < names.size(); ++i) {
        ui_->cmbPrinter->addItem(names[i]);
        if (s.Printer() == names[i]) {
            found = true;
            rememberedIndex_ = i;
        }
    }
    if (s.PrinterPort().isEmpty()) {
        ui_->cmbPrinter->setEnabled(true);
    } else {
        // A stored port hides any printer choice. setText then fires portTextChanged, which keeps
        // the list cleared and disabled.
        rememberedIndex_ = -1;
        ui_->cmbPrinter->setEnabled(false);
        ui_->Text1->setText(s.PrinterPort());
    }
    // With no printers the count is 0, so 0 < 0 fails and -1 is set.
    ui_->cmbPrinter->setCurrentIndex(rememberedIndex_ < ui_->cmbPrinter->count() ? rememberedIndex_ : -1);
    ui_->lblNoPrinter->setVisible(names.isEmpty());
    // When the stored printer is not installed, the form starts changed, so OK stores the one the
    // list shows. For example, stored "Old" with list "A", "B" selects "A" with changed_ true.
    // This overwrites the flags that the clear, add and setText calls above raised.
    changed_ = !found;
}

void FrmSetupPrint::DisplayPrint(CService& service)
{
    // Read by testThroughPrinter; cleared after exec, so the pointer is only valid while the
    // dialog runs.
    service_ = &service;
    // Filled first: the hint shown without printers takes lines the dialog
    // must be sized for.
    fill(service);
    setup_ui::centreOver(*this, ctx_.mainWindow);
    exec();
    if (changed_) store(service);
    service_ = nullptr;
}

void FrmSetupPrint::store(CService& s) const
{
    // With a port and no printer chosen the port decides the route; the
    // printer named before is kept for when the port is cleared.
    if (ui_->cmbPrinter->currentIndex() >= 0) s.setPrinter(ui_->cmbPrinter->currentText());
    s.setDirty(true);
    // The port is stored untrimmed, as typed, and replaces any earlier one.
    s.setPrinterPort(ui_->Text1->text());
}

void FrmSetupPrint::cmdOK_Click()
{
    if (changed_ && !setup_ui::storableOrRefused(ctx_.prompter, QString::fromLatin1(kProgramTitle),
                                                 {{ui_->cmbPrinter, QStringLiteral("Printer")},
                                                  {ui_->Text1, QStringLiteral("Printer Port")}}))
        return;
    accept();
}

void FrmSetupPrint::reject()
{
    changed_ = false;
    QDialog::reject();
}

// Without any printer the page becomes a PDF file, as every printout
// does: the questions and the page say so instead of promising a print.
bool FrmSetupPrint::savesToPdf() const
{
    // True only with a blank port, a printer interface present and no installed printers at all.
    return Trim(ui_->Text1->text()).isEmpty() && ctx_.printer && ctx_.printer->printerNames().isEmpty();
}

void FrmSetupPrint::cmdTest_Click()
{
    const bool toPdf = savesToPdf();
    const QString question = toPdf ? QStringLiteral("No printer is set up: the test page will be saved as a PDF file.")
                                   : QStringLiteral("A test page will print if your printer is setup correctly");
    const auto go = ctx_.prompter.message(question, platform::Buttons::OkCancel, platform::Icon::Information,
                                          QString::fromLatin1(kProgramTitle));
    if (go != platform::Answer::Ok) return;
    QString error;
    {
        BusyPointer busy;
        // The pointer stays busy only for the printing itself, not during the questions and error
        // boxes.
        error = Trim(ui_->Text1->text()).isEmpty() ? testThroughPrinter(toPdf) : testThroughPort();
    }
    if (!error.isEmpty()) {
        ctx_.prompter.message(error, platform::Buttons::Ok, platform::Icon::Information, QStringLiteral("Printer Error"));
        return;
    }
    // The saved path is shown with the platform's own separators.
    if (toPdf && !ctx_.printer->lastSavedPdf().isEmpty())
        ctx_.prompter.message(QStringLiteral("The test page was saved as %1")
                                  .arg(QDir::toNativeSeparators(ctx_.printer->lastSavedPdf())),
                              platform::Buttons::Ok, platform::Icon::Information, QString::fromLatin1(kProgramTitle));
}

QString FrmSetupPrint::testThroughPrinter(bool toPdf)
{
    const QString kPrinterTestLine = QStringLiteral("        Your printer is setup correctly");
    const QString kPdfTestLine = QStringLiteral("        Test page: no printer is set up, so it was saved as a PDF file");
    // Without a service or printer interface the test fails with the not-found text.
    if (!service_ || !ctx_.printer) return QString::fromLatin1(kPrinterNotFound);
    const QString lent = service_->Printer();
    // The service's printer is lent the list's choice for the test and given back on every path
    // below, failures included.
    service_->setPrinter(ui_->cmbPrinter->currentText());
    QString error;
    if (!FindPrinter(*ctx_.printer, service_->Printer())) {
        error = QString::fromLatin1(kPrinterNotFound);
    } else {
        ctx_.printer->setDocumentName(QStringLiteral("Printer test page"));
        // && stops at the first failing call, so endDocument runs only after all three lines
        // printed; lastError then explains the failure.
        const bool printed = ctx_.printer->printLine(QString()) && ctx_.printer->printLine(QString())
                             && ctx_.printer->printLine(toPdf ? kPdfTestLine : kPrinterTestLine)
                             && ctx_.printer->endDocument();
        if (!printed) error = QStringLiteral("Error: ") + ctx_.printer->lastError();
    }
    service_->setPrinter(lent);
    return error;
}

QString FrmSetupPrint::testThroughPort()
{
    // The work file in the program folder is truncated each time. A failed open or short write is
    // reported as the printer not being found.
    QFile page(platform::pathForWriting(ctx_.programFolder.file(QString::fromLatin1(kListingWorkFile))));
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate) || page.write(portTestPage()) != portTestPage().size())
        return QString::fromLatin1(kPrinterNotFound);
    page.close();
    const auto batchFile = platform::findExisting(ctx_.programFolder.file(QString::fromLatin1(kPortBatchFile)));
    if (!batchFile) {
        ctx_.prompter.message(QStringLiteral("A required file (doscopy.bat) is missing from your system."),
                              platform::Buttons::Ok, platform::Icon::None, QString::fromLatin1(kProgramTitle));
        // The missing-file box is shown here, and the empty result keeps cmdTest_Click from adding
        // a "Printer Error" box.
        return QString();
    }
    // The port goes as typed; the program does not wait for the copy.
    if (!ctx_.launcher.start(*batchFile, {page.fileName(), ui_->Text1->text()}, ctx_.programFolder.path()))
        return QStringLiteral("Error: ") + QString::fromLatin1(kPortBatchFile) + QStringLiteral(" could not be started.");
    // Success means only that the batch file started; a failing copy is not seen here.
    return QString();
}

} // namespace zeltwin
