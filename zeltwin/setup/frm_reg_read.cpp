/*
 * A small window that writes or reads one string value of a key in the registry store, using the
 * key, name and value boxes of the Text1 array and reporting the outcome in the status box. Both
 * buttons call RegReadButton, differing only in the write flag; the help menu shows instructions
 * and an about box through the prompter. Loading runs one read at once, restoring the form's
 * design value when nothing is found.
 */
#include "frm_reg_read.h"

#include "dialog_support.h"
#include "platform/basic_runtime.h"
#include "platform/prompter.h"
#include "zeltwin/shell/registry_helpers.h"
#include "ui_frm_reg_read.h"

#include <QLineEdit>

namespace zeltwin {
namespace {

using platform::basic::Trim;

// Indexes into the Text1 control array: Text1_0 key, Text1_1 name, Text1_2 value, Text1_3 status.
enum Box { KeyBox = 0, NameBox = 1, ValueBox = 2, StatusBox = 3 };

QString instructionsText()
{
    // Paragraphs are broken by bare carriage returns, as in the about text.
    const QString cr = QStringLiteral("\r");
    return QStringLiteral("RegRead demonstrates reading and writing to the registry. ") + cr + cr
           + QStringLiteral("Click the RegWrite button to save 'Parameter Value' using 'Parameter Name' in registry 'Key'.")
           + cr + cr
           + QStringLiteral("Click the RegRead button to read 'Parameter Value' using 'Parameter Name' from registry 'Key'.")
           + cr + cr
           + QStringLiteral("You can use RegEdit to review the changes you made to the registry.  You should delete the "
                            "entries after you finish this demo.")
           + cr + cr + QStringLiteral("RegRead only supports string parameter values. ")
           + QStringLiteral("RegRead does support reading from alternate keys, for example: 'HKEY_LOCAL_MACHINE'. ")
           + QStringLiteral("You can find additional documentation in module modVkRegistry.");
}

} // namespace

FrmRegRead::FrmRegRead(platform::RegistryStore& store, platform::Prompter& prompter, QString productName,
                       QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::frmRegRead>()), store_(store), prompter_(prompter),
      productName_(std::move(productName))
{
    ui_->setupUi(this);
    // The success flag is required by RegReadButton's signature; the buttons ignore it.
    connect(ui_->Command1_0, &QPushButton::clicked, this, [this] {
        bool ok = false;
        RegReadButton(false, ok);
    });
    connect(ui_->Command1_1, &QPushButton::clicked, this, [this] {
        bool ok = false;
        RegReadButton(true, ok);
    });
    connect(ui_->mnuFileItem_0, &QAction::triggered, this, &QWidget::close);
    connect(ui_->mnuHelpItem_0, &QAction::triggered, this, &FrmRegRead::ShowRegInstructions);
    connect(ui_->mnuHelpItem_1, &QAction::triggered, this, &FrmRegRead::ShowRegAbout);

    // The design value is saved because the read below clears the value box; it comes back only
    // when the read found nothing.
    const QString designValue = boxText(ValueBox);
    bool ok = false;
    RegReadButton(false, ok);
    if (boxText(ValueBox).isEmpty()) setBoxText(ValueBox, designValue);
}

FrmRegRead::~FrmRegRead() = default;

QString FrmRegRead::boxText(int index) const
{
    // A missing box reads as empty text, and setBoxText ignores it.
    auto* box = setup_ui::control<QLineEdit>(*this, setup_ui::indexed("Text1", index));
    return box ? box->text() : QString();
}

void FrmRegRead::setBoxText(int index, const QString& text)
{
    if (auto* box = setup_ui::control<QLineEdit>(*this, setup_ui::indexed("Text1", index))) box->setText(text);
}

void FrmRegRead::RegReadButton(bool write, bool& success)
{
    // Key and name are trimmed, so blanks typed around them never reach the store.
    const QString key = Trim(boxText(KeyBox));
    const QString name = Trim(boxText(NameBox));
    if (write) {
        // On write the value is trimmed too and success is RegWrite's answer; the value box keeps
        // its text as typed.
        success = RegWrite(store_, key, name, Trim(boxText(ValueBox)));
        setBoxText(StatusBox, success ? QStringLiteral(" Value successfully written.")
                                      : QStringLiteral(" Value not written, RegWrite returned False."));
        return;
    }
    // Cleared first, so a failed read leaves the box empty instead of showing the previous value.
    setBoxText(ValueBox, QString());
    const QString value = RegRead(store_, key, name);
    // A stored empty string cannot be told from a missing value: both count as failure.
    success = !value.isEmpty();
    if (success) setBoxText(ValueBox, value);
    setBoxText(StatusBox, success ? QStringLiteral(" Value successfully returned.") : QStringLiteral(" No value returned."));
}

void FrmRegRead::ShowRegInstructions()
{
    // Brings this window forward before the message box opens.
    raise();
    activateWindow();
    prompter_.message(instructionsText(), platform::Buttons::Ok, platform::Icon::Information,
                      QStringLiteral(" RegRead Instructions"));
}

void FrmRegRead::ShowRegAbout()
{
    // Names the file behind the store, from its filePath, so the user knows where the values are
    // kept.
    prompter_.message(QStringLiteral("RegRead and RegWrite\rReads and writes string values of the current user's "
                                     "registry, kept in the file ")
                          + store_.filePath() + QStringLiteral("."),
                      platform::Buttons::Ok, platform::Icon::Information, productName_ + QStringLiteral(" About "));
}

} // namespace zeltwin
