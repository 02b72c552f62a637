#include "extractor_outcome.h"

#include "platform/file_resolver.h"

#include <QFile>

namespace qdecp {
namespace {
// More than any outcome holds; a bigger file is read only this far.
constexpr qint64 kMaxOutcomeBytes = 256 * 1024;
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
    if (!outcome.failures.isEmpty()) return outcome.failures.first();
    if (!outcome.notes.isEmpty()) return outcome.notes.first();
    return QStringLiteral("no reason was given");
}

} // namespace qdecp
