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
};

std::vector<ButtonSpec> buttonsOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return {{QMessageBox::Ok, Answer::Ok}};
    case Buttons::OkCancel: return {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
    case Buttons::YesNo: return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
    case Buttons::YesNoCancel:
        return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}, {QMessageBox::Cancel, Answer::Cancel}};
    case Buttons::RetryCancel: return {{QMessageBox::Retry, Answer::Retry}, {QMessageBox::Cancel, Answer::Cancel}};
    case Buttons::AbortRetryIgnore:
        return {{QMessageBox::Abort, Answer::Abort}, {QMessageBox::Retry, Answer::Retry}, {QMessageBox::Ignore, Answer::Ignore}};
    }
    return {{QMessageBox::Ok, Answer::Ok}};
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
    for (const auto& s : specs)
        if (s.answer == Answer::Cancel) return Answer::Cancel;
    return specs.back().answer;
}

// The program's texts break lines with a carriage return, as the old
// message boxes did; Qt breaks them at line feeds.
QString displayText(QString text)
{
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
    for (const auto& s : specs) box.addButton(s.button);
    const int index = defaultButton >= 1 && defaultButton <= int(specs.size()) ? defaultButton - 1 : 0;
    box.setDefaultButton(specs[size_t(index)].button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const auto& s : specs)
        if (s.button == clicked) return s.answer;
    return escapeAnswer(specs);
}

namespace {

std::optional<QString> askText(QWidget* parent, const QString& prompt, const QString& title, const QString& defaultText,
                               QLineEdit::EchoMode echo)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, displayText(prompt), echo, defaultText, &ok);
    if (!ok) return std::nullopt;
    return text;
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
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(mode);
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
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
    const QString chosen = QFileDialog::getExistingDirectory(parent_, title, folder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

} // namespace platform
