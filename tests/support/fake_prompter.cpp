/*
 * Scripts the answers to message, text-input and file boxes for tests, and records every request.
 * Each kind of box has its own queue, filled by the answer* calls and consumed from the front.
 * Message boxes fall back to their default button when their queue is empty. Text and file boxes
 * fall back to cancelling. input() and secretInput() draw from one shared queue. openFile(),
 * saveFile() and pickFolder() likewise share one queue.
 */
#include "fake_prompter.h"

namespace testing_support {
namespace {

// Returns the button a real box would take on Enter. defaultButton counts the buttons from 1, left
// to right. For example, YesNoCancel with 2 gives No. A value of 0 or 5 falls back to the first
// button, here Yes.
platform::Answer defaultAnswer(platform::Buttons buttons, int defaultButton)
{
    using platform::Answer;
    using platform::Buttons;
    std::vector<Answer> order;
    switch (buttons) {
    case Buttons::Ok: order = {Answer::Ok}; break;
    case Buttons::OkCancel: order = {Answer::Ok, Answer::Cancel}; break;
    case Buttons::YesNo: order = {Answer::Yes, Answer::No}; break;
    case Buttons::YesNoCancel: order = {Answer::Yes, Answer::No, Answer::Cancel}; break;
    case Buttons::RetryCancel: order = {Answer::Retry, Answer::Cancel}; break;
    case Buttons::AbortRetryIgnore: order = {Answer::Abort, Answer::Retry, Answer::Ignore}; break;
    }
    // Only 1 to order.size() selects a button; any other number falls back to index 0.
    const size_t i = defaultButton >= 1 && size_t(defaultButton) <= order.size() ? size_t(defaultButton - 1) : 0;
    return order[i];
}

// The next scripted text answer; a script that has run out cancels.
std::optional<QString> takeNext(std::deque<std::optional<QString>>& script)
{
    std::optional<QString> next;
    if (!script.empty()) {
        // Swapping takes the scripted value, including a scripted cancel (nullopt), without
        // copying it.
        next.swap(script.front());
        script.pop_front();
    }
    return next;
}

} // namespace

void FakePrompter::answerMessages(std::initializer_list<platform::Answer> answers)
{
    // Appends rather than replaces, so several calls queue up in order before and during a test.
    messageAnswers_.insert(messageAnswers_.end(), answers.begin(), answers.end());
}

void FakePrompter::answerInputs(std::initializer_list<std::optional<QString>> answers)
{
    inputAnswers_.insert(inputAnswers_.end(), answers.begin(), answers.end());
}

void FakePrompter::answerFiles(std::initializer_list<std::optional<QString>> answers)
{
    fileAnswers_.insert(fileAnswers_.end(), answers.begin(), answers.end());
}

platform::Answer FakePrompter::message(const QString& text, platform::Buttons buttons, platform::Icon icon,
                                       const QString& title, int defaultButton)
{
    // The request is recorded and onMessage is called before the queue is consulted. A hook can
    // therefore still add answers for this very box.
    messages.push_back({text, buttons, icon, title, defaultButton});
    if (onMessage) onMessage(messages.back());
    if (messageAnswers_.empty()) return defaultAnswer(buttons, defaultButton);
    const auto a = messageAnswers_.front();
    messageAnswers_.pop_front();
    return a;
}

std::optional<QString> FakePrompter::input(const QString& prompt, const QString& title, const QString& defaultText)
{
    // Secret requests land in the same list, told apart by their secret flag.
    inputs.push_back({prompt, title, defaultText});
    return takeNext(inputAnswers_);
}

std::optional<QString> FakePrompter::secretInput(const QString& prompt, const QString& title)
{
    inputs.push_back({prompt, title, QString(), true});
    return takeNext(inputAnswers_);
}

std::optional<QString> FakePrompter::nextFile()
{
    return takeNext(fileAnswers_);
}

std::optional<QString> FakePrompter::openFile(const platform::FileDialogRequest& request)
{
    fileRequests.push_back(request);
    return nextFile();
}

std::optional<QString> FakePrompter::saveFile(const platform::FileDialogRequest& request)
{
    fileRequests.push_back(request);
    return nextFile();
}

std::optional<QString> FakePrompter::pickFolder(const QString& title, const QString& folder)
{
    // Folder picks are recorded as file requests built from the title and folder, so tests inspect
    // them in the same list as open and save dialogs.
    fileRequests.push_back({title, folder, {}, {}, {}});
    return nextFile();
}

QStringList FakePrompter::messageTexts() const
{
    QStringList out;
    for (const auto& m : messages) out << m.text;
    return out;
}

} // namespace testing_support
