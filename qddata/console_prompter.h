#pragma once
// Where no screen is available, message boxes cannot be answered; the
// extractor then writes their title and text to the error stream and goes
// on as if OK had been pressed.

#include "platform/prompter.h"

#include <ostream>

namespace qddata {

class ConsolePrompter final : public platform::Prompter {
public:
    explicit ConsolePrompter(std::ostream& out) : out_(out) {}

    platform::Answer message(const QString& text, platform::Buttons buttons, platform::Icon icon, const QString& title,
                             int defaultButton = 1) override;
    std::optional<QString> input(const QString&, const QString&, const QString& = QString()) override { return {}; }
    std::optional<QString> openFile(const platform::FileDialogRequest&) override { return {}; }
    std::optional<QString> saveFile(const platform::FileDialogRequest&) override { return {}; }
    std::optional<QString> pickFolder(const QString&, const QString&) override { return {}; }

private:
    std::ostream& out_;
};

// Whether message boxes can be shown to a user here.
bool hasScreen();

} // namespace qddata
