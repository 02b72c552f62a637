/*
 * Shows the Prompter's windows as Qt dialogs. message turns the Buttons set into button specs,
 * each with a fixed caption and access key. It shows the box modally and maps the clicked standard
 * button back to an Answer, with escapeAnswer as the fallback. input and secretInput share
 * askText, and openFile and saveFile share runFileDialog; each gives nullopt when cancelled.
 * Carriage-return line breaks are turned into line feeds before display.
 */
#include "prompter.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace platform {
namespace {

struct ButtonSpec {
    QMessageBox::StandardButton button;
    Answer answer;
    const char* caption; // with its access key, the same in every window
};

constexpr ButtonSpec kOk{QMessageBox::Ok, Answer::Ok, "&OK"};
constexpr ButtonSpec kCancel{QMessageBox::Cancel, Answer::Cancel, "&Cancel"};
constexpr ButtonSpec kYes{QMessageBox::Yes, Answer::Yes, "&Yes"};
constexpr ButtonSpec kNo{QMessageBox::No, Answer::No, "&No"};
constexpr ButtonSpec kRetry{QMessageBox::Retry, Answer::Retry, "&Retry"};
constexpr ButtonSpec kAbort{QMessageBox::Abort, Answer::Abort, "&Abort"};
constexpr ButtonSpec kIgnore{QMessageBox::Ignore, Answer::Ignore, "&Ignore"};

// Buttons in display order, the order defaultButton counts in; a value outside the enum gets a
// lone OK.
std::vector<ButtonSpec> buttonsOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return {kOk};
    case Buttons::OkCancel: return {kOk, kCancel};
    case Buttons::YesNo: return {kYes, kNo};
    case Buttons::YesNoCancel: return {kYes, kNo, kCancel};
    case Buttons::RetryCancel: return {kRetry, kCancel};
    case Buttons::AbortRetryIgnore: return {kAbort, kRetry, kIgnore};
    }
    return {kOk};
}

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The answer a box gives when it is closed without a button: Cancel where
// there is one, otherwise the only or last button.
Answer escapeAnswer(const std::vector<ButtonSpec>& specs)
{
    // Cancel wins wherever it sits: a closed YesNoCancel box gives Cancel, YesNo gives No, and
    // AbortRetryIgnore gives Ignore.
    for (const auto& s : specs)
        if (s.answer == Answer::Cancel) return Answer::Cancel;
    return specs.back().answer;
}

// The program's texts break lines with a carriage return, as the old
// message boxes did; Qt breaks them at line feeds.
QString displayText(QString text)
{
    // The pair is replaced first; replacing lone carriage returns first would turn "a\r\nb" into
    // two line feeds, an empty line between a and b.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

Answer QtPrompter::message(const QString& text, Buttons buttons, Icon icon, const QString& title,
                           int defaultButton)
{
    const auto specs = buttonsOf(buttons);
    QMessageBox box(qtIcon(icon), title, displayText(text), QMessageBox::NoButton, parent_);
    // The spec's caption replaces the button's standard text, so each button keeps the same access
    // key in every box.
    for (const auto& s : specs) box.addButton(s.button)->setText(QString::fromLatin1(s.caption));
    // defaultButton counts from 1; anything outside 1 to the button count falls back to the first
    // button, so 3 with YesNo makes Yes the default.
    const int index = defaultButton >= 1 && defaultButton <= int(specs.size()) ? defaultButton - 1 : 0;
    box.setDefaultButton(specs[size_t(index)].button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& s : specs)
        if (s.button == clicked) return s.answer;
    // Reached when the clicked button matches no spec.
    return escapeAnswer(specs);
}

namespace {

std::optional<QString> askText(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText,
                               QLineEdit::EchoMode echo)
{
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(displayText(prompt));
    box.setTextEchoMode(echo);
    box.setTextValue(defaultText);
    box.setOkButtonText(QString::fromLatin1(kOk.caption));
    box.setCancelButtonText(QString::fromLatin1(kCancel.caption));
    // Cancel or closing the box gives nullopt, while an accepted empty text comes back as an empty
    // string.
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    return box.textValue();
}

} // namespace

std::optional<QString> QtPrompter::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    return askText(parent_, prompt, title, defaultText, QLineEdit::Normal);
}

std::optional<QString> QtPrompter::secretInput(const QString& prompt, const QString& title)
{
    return askText(parent_, prompt, title, QString(), QLineEdit::Password);
}

namespace {

std::optional<QString> runFileDialog(QWidget* parent, const FileDialogRequest& r, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, r.title, r.folder, r.filter);
    // Opening needs a file that exists; saving accepts any name, including one not yet created.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(mode);
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
    // An accepted dialog with no selection also counts as cancelled; only the first selected path
    // is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

std::optional<QString> QtPrompter::openFile(const FileDialogRequest& r)
{
    return runFileDialog(parent_, r, QFileDialog::AcceptOpen);
}

std::optional<QString> QtPrompter::saveFile(const FileDialogRequest& r)
{
    return runFileDialog(parent_, r, QFileDialog::AcceptSave);
}

std::optional<QString> QtPrompter::pickFolder(const QString& title, const QString& folder)
{
    // getExistingDirectory returns an empty string when cancelled, so an empty result becomes
    // nullopt.
    const QString chosen = QFileDialog::getExistingDirectory(parent_, title, folder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

} // namespace platform
