#pragma once
// Fakes of the main window, the telephony control and the launcher for the
// send procedure's tests, and a harness that wires them to a temporary
// program folder on the fake clock.

#include "support/fake_launcher.h"
#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/temp_folder.h"
#include "zeltwin/send/send_procedure.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace send_test {

class FakeSendWindow final : public zeltwin::SendWindow {
public:
    void lockForSend() override { ++locks; locked = true; }
    void releaseAfterSend(const QString& format, const SessionOutcome&) override
    {
        ++releases;
        locked = false;
        releasedFormat = format;
    }
    void setStatus(const QString& text) override
    {
        statuses << text;
        if (onStatus) onStatus(text);
    }
    void showMainWindow() override { ++shows; }

    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    int locks = 0, releases = 0, shows = 0;
    bool locked = false;
    QString releasedFormat;
    std::function<void(const QString&)> onStatus;
    QStringList statuses;
};

// A telephony control that plays a script: for each dial, what the call
// does after how many seconds on the fake clock.
class ScriptedCalls final : public zeltwin::CallControl {
public:
    enum class Outcome { Busy, SessionEnds, NeverEnds, Rejected };
    struct Dial {
        Outcome outcome;
        double afterSeconds = 5;
        bool uploadSucceeds = true;
    };
    // Who holds the modem when a dial is rejected, when known.
    QString holder;

    ScriptedCalls(platform::FakeClock& clock, ProgramState& state);

    void script(std::vector<Dial> dials) { script_ = std::move(dials); }

    zeltwin::PlaceCallResult placeCall(const QString& number, const PreparedBatch& batch) override;
    SessionOutcome sessionOutcome() const override { return outcome_; }
    bool holdsCall() const override { return holding; }
    void hangUp() override
    {
        ++hangUps;
        holding = false;
        state_.InSession = false;
    }

    QStringList dialled;
    std::vector<QDateTime> dialTimes;
    int hangUps = 0;
    bool holding = false;
    // A call that stays held after a busy signal (the modem not ready).
    bool holdAfterBusy = false;

private:
    void onTime(const QDateTime& now);

    platform::FakeClock& clock_;
    ProgramState& state_;
    std::vector<Dial> script_;
    std::optional<Dial> current_;
    QDateTime eventAt_;
    SessionOutcome outcome_;
};

// Everything a send needs, in a temporary program folder. The site ID is
// "ABC", claims are sent uncompressed in production by default; the claim
// file setting names ECSFILE.TXT in the program folder.
struct SendHarness {
    SendHarness();

    zeltwin::SendProcedure procedure();
    void send(const QString& mode = QStringLiteral("SEND"))
    {
        state.SessionMode = mode;
        zeltwin::SendProcedure sender = procedure();
        sender.DoScript();
        batch = sender.lastBatch();
        outcome = sender.lastOutcome();
    }
    QString program(const QString& name) const { return folder.file(name); }
    // Writes a file and dates it well in the past (spool files must have
    // settled before they are taken).
    QString writeOld(const QString& name, const QByteArray& bytes) const;
    // The files in a folder of the program folder ("" the folder itself).
    QStringList files(const QString& sub = QString()) const;

    testing_support::TempFolder folder;
    platform::FakeClock clock{QDateTime(QDate(2026, 12, 8), QTime(14, 27))};
    CService settings;
    ProgramState state;
    // What the last send() prepared, and how its session ended.
    PreparedBatch batch;
    SessionOutcome outcome;
    FakeSendWindow window;
    ScriptedCalls calls{clock, state};
    testing_support::FakePrompter prompter;
    testing_support::FakeLauncher launcher;
    QString commandLine;
};

} // namespace send_test
