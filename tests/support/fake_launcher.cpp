/*
 * Records each start request and, unless failToStart is set, returns an id from the count of
 * starts so far: 4001 for the first and 4002 for the second. Each entry is recorded, and shown to
 * onStart, before that check, so failed starts are listed too.
 */
#include "fake_launcher.h"

#include <QFileInfo>

namespace testing_support {

std::optional<qint64> FakeLauncher::start(const QString& program, const QStringList& arguments,
                                          const QString& workingFolder)
{
    starts.push_back({program, arguments, workingFolder});
    if (onStart) onStart(starts.back());
    if (failToStart) return std::nullopt;
    return 4000 + qint64(starts.size());
}

QStringList FakeLauncher::programNames() const
{
    QStringList names;
    for (const Start& s : starts) names << QFileInfo(s.program).fileName();
    return names;
}

} // namespace testing_support
