#include "console_prompter.h"

#include <QtGlobal>

namespace qddata {

platform::Answer ConsolePrompter::message(const QString& text, platform::Buttons, platform::Icon, const QString& title,
                                          int)
{
    out_ << title.toLocal8Bit().constData() << ":" << text.toLocal8Bit().constData() << '\n' << std::flush;
    return platform::Answer::Ok;
}

bool hasScreen()
{
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    if (platformName == "offscreen" || platformName == "minimal") return false;
    return !platformName.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace qddata
