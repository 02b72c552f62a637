#pragma once
// A prompter for tests: answers from a script, records every request.

#include "platform/prompter.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

namespace testing_support {

struct RecordedMessage {
    QString text;
    platform::Buttons buttons;
    platform::Icon icon;
    QString title;
    int defaultButton;
};

struct RecordedInput {
    QString prompt;
    QString title;
    QString defaultText;
    bool secret = false; // what is typed is not shown
};

class FakePrompter final : public platform::Prompter {
public:
    // Answers given in order; when the script runs out, message boxes get
    // their default button and input boxes are cancelled.
    void answerMessages(std::initializer_list<platform::Answer> answers);
    void answerInputs(std::initializer_list<std::optional<QString>> answers);
    void answerFiles(std::initializer_list<std::optional<QString>> answers);

    // Called with every message box before it is answered, e.g. to let a
    // test act at the moment a box would be on screen.
    std::function<void(const RecordedMessage&)> onMessage;

    platform::Answer message(const QString& text, platform::Buttons buttons, platform::Icon icon,
                             const QString& title, int defaultButton = 1) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& defaultText = QString()) override;
    // Answered from the same script as input().
    std::optional<QString> secretInput(const QString& prompt, const QString& title) override;
    std::optional<QString> openFile(const platform::FileDialogRequest& request) override;
    std::optional<QString> saveFile(const platform::FileDialogRequest& request) override;
    std::optional<QString> pickFolder(const QString& title, const QString& folder) override;

    std::vector<RecordedMessage> messages;
    std::vector<RecordedInput> inputs;
    std::vector<platform::FileDialogRequest> fileRequests;

    // The texts of all message boxes shown so far.
    QStringList messageTexts() const;

private:
    std::deque<platform::Answer> messageAnswers_;
    std::deque<std::optional<QString>> inputAnswers_;
    std::deque<std::optional<QString>> fileAnswers_;
    std::optional<QString> nextFile();
};

} // namespace testing_support
