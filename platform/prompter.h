#pragma once
// Message boxes, input boxes and file dialogs behind one interface, so the
// windows and procedures can be driven by tests with scripted answers.

#include <QString>
#include <optional>

class QWidget;

namespace platform {

enum class Icon { None, Information, Exclamation, Critical, Question };

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct FileDialogRequest {
    QString title;
    QString folder;        // start folder
    QString fileName;      // proposed name
    QString filter;        // Qt filter text, e.g. "Text files (*.txt);;All files (*)"
    QString defaultSuffix; // added when the user types none
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box. `defaultButton` counts the buttons from 1, as the old
    // runtime's default-button flags do.
    virtual Answer message(const QString& text, Buttons buttons, Icon icon,
                           const QString& title, int defaultButton = 1) = 0;

    // An input box; nullopt when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title,
                                         const QString& defaultText = QString()) = 0;
    // An input box for a password: what is typed is not shown.
    virtual std::optional<QString> secretInput(const QString& prompt, const QString& title) = 0;

    // File dialogs; nullopt when cancelled.
    virtual std::optional<QString> openFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> pickFolder(const QString& title, const QString& folder) = 0;
};

// Real Qt dialogs, parented to `parent` when given.
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    Answer message(const QString& text, Buttons buttons, Icon icon, const QString& title,
                   int defaultButton = 1) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText = QString()) override;
    std::optional<QString> secretInput(const QString& prompt, const QString& title) override;
    std::optional<QString> openFile(const FileDialogRequest& request) override;
    std::optional<QString> saveFile(const FileDialogRequest& request) override;
    std::optional<QString> pickFolder(const QString& title, const QString& folder) override;

private:
    QWidget* parent_;
};

} // namespace platform
