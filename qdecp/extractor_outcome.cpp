#include "extractor_outcome.h"

#include "platform/file_resolver.h"

#include <QFile>

namespace qdecp {
namespace {
// More than any outcome holds; a bigger file is read only this far.
constexpr qint64 kMaxOutcomeBytes = 256 * 1024;
// What of a reason the status line shows, so that it stays within its box.
constexpr qsizetype kMaxReasonInStatus = 160;
} // namespace

std::optional<common::RequestOutcome> readOutcome(const FrontEndState& state)
{
    if (!state.workDirConfigured()) return std::nullopt;
    const auto path = platform::findExisting(state.workFile(common::kOutcomeFile));
    if (!path) return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return common::parseOutcome(file.read(kMaxOutcomeBytes));
}

QString answeringProgram(const common::RequestOutcome& outcome)
{
    return outcome.program.isEmpty() ? QStringLiteral("The extractor") : outcome.program;
}

QString outcomeMessage(const QString& heading, const common::RequestOutcome& outcome, const QString& closing)
{
    QString text = heading;
    for (const QString& line : outcome.failures + outcome.notes)
        text += QStringLiteral("\n\n") + line + (line.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral("."));
    if (!closing.isEmpty()) text += QStringLiteral("\n\n") + closing;
    return text;
}

QString firstReason(const common::RequestOutcome& outcome)
{
    QString reason = QStringLiteral("no reason was given");
    if (!outcome.failures.isEmpty()) reason = outcome.failures.first();
    else if (!outcome.notes.isEmpty()) reason = outcome.notes.first();
    // A server's error can run long; the message shows it whole.
    if (reason.size() > kMaxReasonInStatus) reason = reason.left(kMaxReasonInStatus - 3) + QStringLiteral("...");
    return reason;
}

} // namespace qdecp
