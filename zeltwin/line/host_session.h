#pragma once
// The scripted dialogue with the clearinghouse host: log on, answer the
// host's menus, upload the prepared file (not when only fetching reports),
// download the waiting reports, log off, and report the outcome in the
// terminal and the status bar, and to the send as its answer.
//
// The session runs inside the window's connected event and reaches the line,
// the terminal and the window through SessionLine, so the dialogue itself
// knows nothing of widgets or devices.

#include "wait_results.h"
#include "zeltwin/shell/send_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class CService;
struct ProgramState;

namespace zeltwin {

// What a host session needs of the window and its serial control.
class SessionLine {
public:
    virtual ~SessionLine() = default;

    // The serial wait loop: awaits whichever of `targets` comes first, with
    // the carrier checked, and answers the wait's result code (900 arrived,
    // -103 carrier lost, -106 time-out ...) with the text it received.
    virtual WaitOutcome waitForFirst(const QStringList& targets, int timeoutSeconds) = 0;
    WaitOutcome waitForString(const QString& target, int timeoutSeconds)
    {
        return waitForFirst(QStringList{target}, timeoutSeconds);
    }
    virtual void pause(double seconds) = 0;
    // Waits for the running transfer to end; the status is read afterwards.
    virtual void waitTransferDone() = 0;
    // 0 when the last transfer ended well.
    virtual int transferStatus() = 0;
    // Clears the transfer counters before a transfer.
    virtual void resetTransferCounters() = 0;
    // Whether the last of the last upload's data left us, as the transfer's
    // own bytes show: from then on the host may hold the whole file.
    virtual bool lastDataSent() = 0;
    // Everything the line brought since the last transfer started, what
    // came while the call was being dropped included.
    virtual QByteArray heardSinceTransfer() = 0;
    // A running count of seconds, to time the host's prompts by.
    virtual double secondsNow() = 0;

    virtual void send(const QByteArray& bytes) = 0;
    // Shows text in the terminal window.
    virtual void display(const QString& text) = 0;
    virtual void setStatus(const QString& text) = 0;
    virtual void beep() = 0;

    // The window's transfer starters and hang-up.
    virtual void UploadFile() = 0;
    virtual void DownloadFile() = 0;
    virtual void DoHangup() = 0;

    // An unexpected failure inside the session, shown to the user.
    virtual void reportError(const QString& description) = 0;
};

// The host logon password of a site ID.
using PasswordMaker = std::function<QString(const QString& siteId)>;

class HostSession {
public:
    // `batch` is what the send prepared: what the upload carries.
    HostSession(SessionLine& line, ProgramState& state, const PreparedBatch& batch, const CService& settings,
                PasswordMaker makePassword);

    // Awaits one host prompt; a time-out is retried once with the same
    // time-out, any other failure drops the call. True when it arrived.
    bool WaitForPrompt(const QString& prompt, int timeoutSeconds);

    // The whole session, then its closing steps; how it ended.
    SessionOutcome RunHostSession();

private:
    // Where the dialogue goes on: the closing steps; the log-off, whose
    // question the host has still to ask or has asked already; the download.
    enum class Next { Closing, LogOff, LogOffAsked, Download };
    // How an upload ended: both sides agree the host has it (the host
    // confirmed, and the whole file left us); the host may hold it but never
    // said so in words we could read; the host confirmed what did not
    // wholly leave us; it failed (the host said so, or nothing whole left us).
    enum class TransferEnd { Confirmed, Unconfirmed, Disputed, Failed };

    Next logOn();
    Next upload();
    Next download();
    Next afterMissedProtocolPrompt();
    Next fetchReports();
    void logOff(bool asked);
    void closingSteps();
    void showBanner();

    // Awaits whichever of `prompts` comes first, with WaitForPrompt's
    // retry and hang-up; which one came, or -1.
    int awaitFirst(const QStringList& prompts, int timeoutSeconds);
    // A prompt the host shows in answer to ours: how long it took paces the
    // wait for the reports' protocol prompt.
    bool awaitHostPrompt(const QString& prompt, int timeoutSeconds);

    // Progress text, shown only while the raw dialogue is not.
    void show(const QString& text);
    void sendLine(const QString& text);     // text + CR LF
    void sendChoice(const QString& letter); // letter + CR
    QString protocolLetter() const;
    // Starts a transfer and waits for its end; its final status.
    int runTransfer(bool upload);
    // An upload the host has not confirmed yet: its answer counts until the
    // line has ended, so the call is dropped first and then everything the
    // line brought is read.
    void settleUpload();
    void confirmUpload();
    void endUpload(TransferEnd end);
    // Puts the mark of the upload under way on the disk; false when it
    // could not be (the upload is then not begun).
    bool markUploadUnderWay();
    void settleUploadMark() const;
    QString uploadMarkFile() const;
    TransferEnd uploadEnd(const QByteArray& heard);
    int downloadPromptSeconds() const;
    void hangUp();
    void showUnconfirmedUpload();

    SessionLine& line_;
    ProgramState& state_;
    const PreparedBatch& batch_;
    SessionOutcome outcome_;
    // What the failed waits for the last prompt received.
    QByteArray missedText_;
    // The longest the host took to show a prompt, in seconds.
    double slowestPrompt_ = 0;
    const CService& settings_;
    PasswordMaker makePassword_;
    bool logoffDone_ = false;
    bool uploadUnsettled_ = false;
    // Our side's word on the last upload: the whole file left us.
    bool wholeFileLeft_ = false;
    bool uploadDisputed_ = false;
    bool hungUp_ = false;
    // Why the session failed, in words for the user; empty when the banner
    // says enough.
    QString failureReason_;
};

} // namespace zeltwin
