/*
 * Reports a caught failure three ways: a message box, an entry appended to errlog.txt, and the
 * answer whether it is fatal. report() first clears any busy pointer, shows the box, then points
 * the shared sFSOFile at the log and appends to it. A failed append goes to the log-failure sink,
 * standard error by default, rather than back into report(). Only kFileNotFound counts as fatal.
 */
#include "error_reporter.h"

#include "platform/ansi_text.h"
#include "platform/clock.h"
#include "platform/file_resolver.h"
#include "platform/prompter.h"
#include "qdecp/system_formats.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace qdecp {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

void writeToStandardError(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

void restoreDefaultPointer()
{
    // Override cursors exist only under a QGuiApplication; they stack, so the loop pops each one
    // until the default pointer shows.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

} // namespace

ErrorReporter::ErrorReporter(FrontEndState& state, platform::Prompter& prompter, platform::Clock& clock)
    : state_(state), prompter_(prompter), clock_(clock), logFailureSink_(writeToStandardError)
{
}

QString ErrorReporter::logPath() const { return state_.programFolder.file(QStringLiteral("errlog.txt")); }

bool ErrorReporter::report(const QString& description, int number, const QString& context)
{
    restoreDefaultPointer();
    const bool fatal = number == failures::kFileNotFound;
    const QString heading = fatal ? QStringLiteral("A fatal error has occurred") : QStringLiteral("An error has occurred");
    prompter_.message(heading + kCrLf + kCrLf + description + kCrLf + context, platform::Buttons::Ok,
                      platform::Icon::Exclamation, QStringLiteral("Error ") + QString::number(number));
    // appendToLog opens whatever sFSOFile holds, so it must be set before the append.
    state_.sFSOFile = logPath();
    if (!appendToLog(description, number, context))
        logFailureSink_(QStringLiteral("qdecp: cannot append to ") + state_.sFSOFile + QStringLiteral(": ") +
                        description + QStringLiteral(" - Error number: ") + QString::number(number));
    return fatal;
}

bool ErrorReporter::appendToLog(const QString& description, int number, const QString& context)
{
    const QDateTime now = clock_.now();
    // One entry: description, number, local short date and time, then the context and a dashed
    // separator, each line ended with CR LF.
    const QString entry = description + QStringLiteral(" - Error number: ") + QString::number(number) +
                          QStringLiteral(" - ") + systemShortDate(now.date()) + QLatin1Char(' ') +
                          systemTime(now.time()) + kCrLf + context + kCrLf +
                          QStringLiteral("------------------------") + kCrLf;
    QFile log(platform::pathForWriting(state_.sFSOFile));
    // Append mode keeps earlier entries; a log that cannot be opened counts as a failed append.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray bytes = platform::toAnsi(entry);
    // Success needs every byte written and the flush to succeed.
    return log.write(bytes) == bytes.size() && log.flush();
}

} // namespace qdecp
