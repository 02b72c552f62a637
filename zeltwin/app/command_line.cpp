/*
 * Reduces the arguments to an upper-case word of letters and decides the run from it and from the
 * settings file's length. The file's length is checked before the command line: an empty or new
 * file forces a first, interactive run whatever the arguments say.
 */
#include "command_line.h"

#include "zeltwin/shell/string_functions.h"

#include <QFile>

namespace zeltwin::app {

QString reduceCommandLine(const QStringList& argumentsAfterProgram)
{
    const QString text = argumentsAfterProgram.join(QLatin1Char(' ')).toUpper();
    return StringFunctions::KeepChars(text, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")).toUpper().trimmed();
}

namespace {

// The length of the settings file after opening it for appending, which
// creates it when missing; -1 when it cannot be opened.
qint64 lengthAfterAppendOpen(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::Append)) return -1;
    return file.size();
}

} // namespace

RunChoice chooseRun(const QString& commandLine, const QString& settingsPath)
{
    RunChoice choice;
    const qint64 length = lengthAfterAppendOpen(settingsPath);
    // Length 0 covers both a file the append-open has just created and an existing empty one.
    if (length == 0) {
        QFile::remove(settingsPath);
        choice.unattended = false;
        choice.firstRun = true;
        return choice;
    }
    // An unreadable file still falls through to the command-line rules, with unattended left at
    // its default of true.
    choice.settingsUnreadable = length < 0;
    // No letters at all keeps the default, an unattended claim send.
    if (commandLine.isEmpty()) return choice;
    if (commandLine.contains(QLatin1String("SHOW"))) {
        choice.unattended = false;
        choice.statementsOnly = false;
    } else if (commandLine == QLatin1String("S")) {
        choice.statementsOnly = true;
    }
    return choice;
}

} // namespace zeltwin::app
