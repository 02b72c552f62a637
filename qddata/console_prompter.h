#pragma once
// Where no screen is available, message boxes cannot be answered; the
// extractor then writes their title and text to the error stream and goes
// on as if OK had been pressed.

#include "platform/prompter.h"

#include <QByteArray>
#include <QString>
#include <ostream>

namespace qddata {

class ConsolePrompter final : public platform::Prompter {
public:
    explicit ConsolePrompter(std::ostream& out) : out_(out) {}

    platform::Answer message(const QString& text, platform::Buttons buttons, platform::Icon icon, const QString& title,
                             int defaultButton = 1) override;
    std::optional<QString> input(const QString&, const QString&, const QString& = QString()) override { return {}; }
    std::optional<QString> secretInput(const QString&, const QString&) override { return {}; }
    std::optional<QString> openFile(const platform::FileDialogRequest&) override { return {}; }
    std::optional<QString> saveFile(const platform::FileDialogRequest&) override { return {}; }
    std::optional<QString> pickFolder(const QString&, const QString&) override { return {}; }

private:
    std::ostream& out_;
};

// The Qt platforms to try in turn (QT_QPA_PLATFORM's list) for a console
// program that shows a box only when something fails: the desktop's when
// one is named, then offscreen, so that a display that cannot be reached
// never stops the extractor. `requested` is QT_QPA_PLATFORM as the user set it.
QByteArray platformsToTry(const QByteArray& requested, bool x11Display, bool waylandDisplay);

// Whether the platform Qt started on shows boxes to a user.
bool showsBoxes(const QString& platformName);
// Whether any platform of such a list could: without one the program
// starts no window system at all, only the console.
bool mayShowBoxes(const QByteArray& platforms);

} // namespace qddata
