/*
 * Implements the fakes the send tests share. On each placeCall, ScriptedCalls takes the next dial
 * of its script, records the number and time, and schedules that dial's outcome. Every pump of the
 * fake clock calls onTime, which applies the outcome once its time is reached, changing what
 * holdsCall and sessionOutcome report and clearing InSession in the shared program state.
 * SendHarness fills in the settings that the tests change from, and procedure() builds a new
 * SendProcedure over its members on each call.
 */
#include "send_fakes.h"

#include <QDir>
#include <QFile>

namespace send_test {

ScriptedCalls::ScriptedCalls(platform::FakeClock& clock, ProgramState& state) : clock_(clock), state_(state)
{
    clock_.onPump([this](const QDateTime& now) { onTime(now); });
}

zeltwin::PlaceCallResult ScriptedCalls::placeCall(const QString& number, const PreparedBatch&)
{
    dialled << number;
    dialTimes.push_back(clock_.now());
    // An empty script makes every further dial end its session after the default 5 seconds.
    const Dial dial = script_.empty() ? Dial{Outcome::SessionEnds} : script_.front();
    if (!script_.empty()) script_.erase(script_.begin());
    // A rejected dial fails at once with a set code and the holder, and schedules nothing.
    if (dial.outcome == Outcome::Rejected) return {false, 2075, QStringLiteral("modem in use"), holder};
    holding = true;
    current_ = dial;
    outcome_ = {};
    eventAt_ = clock_.now().addMSecs(qint64(dial.afterSeconds * 1000));
    return {};
}

void ScriptedCalls::onTime(const QDateTime& now)
{
    // No call is pending, or its time has not yet come.
    if (!current_ || now < eventAt_) return;
    const Dial dial = *current_;
    // Cleared before the outcome is applied, so each dial acts only once.
    current_.reset();
    switch (dial.outcome) {
    case Outcome::Busy:
        holding = holdAfterBusy;
        outcome_.lineBusy = true;
        state_.InSession = false;
        break;
    case Outcome::SessionEnds:
        holding = false;
        outcome_.uploadSucceeded = dial.uploadSucceeds;
        state_.InSession = false;
        break;
    // NeverEnds leaves the call held until hangUp.
    case Outcome::NeverEnds:
    case Outcome::Rejected:
        break;
    }
}

SendHarness::SendHarness() : settings(folder.path())
{
    // The registry store of this test's own user.
    qputenv("XDG_CONFIG_HOME", folder.file(QStringLiteral("config")).toUtf8());
    settings.setAccount(QStringLiteral("ABC"));
    settings.setProduction(QStringLiteral("1"));
    settings.setUploadPath(folder.file(QStringLiteral("ECSFILE.TXT")));
    settings.setStateUploadPath(folder.file(QStringLiteral("STATE.TXT")));
    settings.setRepFormat(QStringLiteral("IMAGE"));
    settings.setStateRepFormat(QStringLiteral("IMAGE"));
    settings.setRepMethod(QStringLiteral("LIST"));
    settings.setStateRepMethod(QStringLiteral("LIST"));
    settings.setCompress(QStringLiteral("0"));
    settings.setStateCompress(QStringLiteral("0"));
    settings.setNumber(QStringLiteral("TOLLFREE"));
    settings.setDialAttempts(QStringLiteral("5"));
    state.BackupFolder = folder.file(QStringLiteral("Backup"));
    QDir().mkpath(state.BackupFolder);
    QDir().mkpath(folder.file(QStringLiteral("Connex")));
}

zeltwin::SendProcedure SendHarness::procedure()
{
    return zeltwin::SendProcedure(zeltwin::SendServices{settings, state, window, calls, prompter, clock, launcher,
                                                        platform::ProgramFolder(folder.path()), commandLine});
}

QString SendHarness::writeOld(const QString& name, const QByteArray& bytes) const
{
    const QString path = folder.write(name, bytes);
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    // Dated a minute back on the real clock, not the fake one, since file times come from the file
    // system.
    file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    return path;
}

QStringList SendHarness::files(const QString& sub) const
{
    return QDir(sub.isEmpty() ? folder.path() : folder.file(sub)).entryList(QDir::Files, QDir::Name);
}

} // namespace send_test
