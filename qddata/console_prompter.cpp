/*
 * Stands in for message boxes on a console by writing "title:text" to the given stream and
 * answering OK, and builds the semicolon-separated list of Qt platforms to try, ending in
 * offscreen unless the list asked for already names offscreen or minimal.
 */
#include "console_prompter.h"

#include <QByteArrayList>
#include <QtGlobal>

namespace qddata {

platform::Answer ConsolePrompter::message(const QString& text, platform::Buttons, platform::Icon, const QString& title,
                                          int)
{
    out_ << title.toLocal8Bit().constData() << ":" << text.toLocal8Bit().constData() << '\n' << std::flush;
    return platform::Answer::Ok;
}

// With nothing requested and both displays present the list is "wayland;xcb;offscreen"; a
// requested "xcb" becomes "xcb;offscreen".
QByteArray platformsToTry(const QByteArray& requested, bool x11Display, bool waylandDisplay)
{
    if (requested.contains("offscreen") || requested.contains("minimal")) return requested;
    if (!requested.isEmpty()) return requested + ";offscreen";
    QByteArray platforms;
    if (waylandDisplay) platforms += "wayland;";
    if (x11Display) platforms += "xcb;";
    return platforms + "offscreen";
}

bool showsBoxes(const QString& platformName)
{
    return platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal");
}

// Entries are trimmed and empty ones skipped, so "xcb; ;offscreen" yields true through xcb, while
// "offscreen;" yields false.
bool mayShowBoxes(const QByteArray& platforms)
{
    for (const QByteArray& platform : platforms.split(';'))
        if (!platform.trimmed().isEmpty() && showsBoxes(QString::fromLatin1(platform.trimmed()))) return true;
    return false;
}

} // namespace qddata
