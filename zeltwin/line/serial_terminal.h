#pragma once
// The serial terminal control of the main window: it owns the modem's
// serial line, shows a terminal window, and runs ZModem and Kermit file
// transfers through outside programs attached to the line. Its operations
// keep the names and meanings the host dialogue relies on.

#include "send_end_watch.h"
#include "serial_line.h"
#include "transfer_job.h"
#include "transfer_progress.h"
#include "transfer_start_detector.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class QTemporaryDir;
class QTimer;

namespace zeltwin {

class TerminalScreen;

class SerialTerminal : public QWidget {
    Q_OBJECT
public:
    // Event codes.
    static constexpr int kEventReceive = 2;        // RThreshold characters wait
    static constexpr int kEventRemoteTransfer = 8; // the far side starts a transfer toward us
    static constexpr int kEventTransfer = 100;     // transfer progress; see transferStatus()

    // Transfer statuses: positive while a transfer runs.
    static constexpr int kStatusFailed = -1;
    static constexpr int kStatusDone = 0;
    static constexpr int kStatusSendingFile = 1;
    static constexpr int kStatusReceivingFile = 2;
    static constexpr int kStatusFileDone = 3;
    static constexpr int kStatusRunning = 4;

    // Transfer protocols.
    static constexpr int kProtocolZModem = 5;
    static constexpr int kProtocolKermit = 6;

    explicit SerialTerminal(QWidget* parent = nullptr);
    ~SerialTerminal() override;

    // --- the port ---
    // The device path (`Device`); nullopt when none is set, i.e. no usable port.
    std::optional<QString> commPort() const;
    void setCommPort(const QString& devicePath);
    // "9600,N,8,1"; false (settings unchanged) for a text that is not one.
    bool setSettings(const QString& settings);
    QString settings() const { return settings_.toString(); }
    // Opening may fail: false, with errorString().
    bool setPortOpen(bool open);
    bool portOpen() const { return line_.isOpen(); }
    QString errorString() const { return error_; }
    SerialLine& line() { return line_; }

    // --- receiving ---
    int autoProcess() const { return autoProcess_; }
    void setAutoProcess(int value) { autoProcess_ = value; }
    int rThreshold() const { return rThreshold_; }
    void setRThreshold(int value) { rThreshold_ = value; }
    int inputLen() const { return inputLen_; }
    void setInputLen(int value) { inputLen_ = value; }
    int emulation() const { return emulation_; }
    void setEmulation(int value) { emulation_ = value; }
    // Characters received and not yet taken; what came before the port was
    // closed still counts until it is taken or the port opens again, so the
    // far side's last words before a hang-up stay readable.
    int inBufferCount() const;
    // Takes the waiting characters (at most inputLen() when that is set).
    QByteArray input();
    bool cdHolding() const { return line_.carrierDetect(); }

    // --- display and output ---
    void disp(const QByteArray& ansiText);
    void disp(const QString& text);
    QString text() const;
    void setText(const QString& text);
    void output(const QByteArray& bytes);
    void output(const QString& text);

    // --- events ---
    int eventCode() const { return eventCode_; }

    // --- transfers ---
    int transferStatus() const { return transferStatus_; }
    int transferProtocol() const { return protocol_; }
    void setTransferProtocol(int protocol) { protocol_ = protocol; }
    int transferWindowMode() const { return windowMode_; }
    void setTransferWindowMode(int mode) { windowMode_ = mode; }
    QString sendFile() const { return sendFile_; }
    // Starts sending `path` (queued behind a send that is running).
    void setSendFile(const QString& path);
    QString receiveFile() const { return receiveFile_; }
    // Starts receiving under the names the sender gives (while no transfer runs).
    void setReceiveFile(const QString& name);
    // The file being received; rewritten by the event handler to say where
    // it is to land (a relative name lands in the current folder).
    QString receivedFileName() const { return receivedFileName_; }
    void setReceivedFileName(const QString& path) { receivedFileName_ = path; }
    // Bytes of the whole transfer and of the current file.
    qint64 transferBytes() const { return transferBytes_; }
    void setTransferBytes(qint64 value) { transferBytes_ = value; }
    qint64 fileBytes() const { return fileBytes_; }
    void setFileBytes(qint64 value) { fileBytes_ = value; }
    // Transfer window, twips in screen coordinates.
    int transferWindowLeft() const { return windowLeft_; }
    void setTransferWindowLeft(int twips) { windowLeft_ = twips; }
    int transferWindowTop() const { return windowTop_; }
    void setTransferWindowTop(int twips) { windowTop_ = twips; }
    int transferWindowWidth() const { return windowWidth_; }
    void setTransferWindowWidth(int twips) { windowWidth_ = twips; }
    // Programs and stall limit of the transfers.
    void setTransferPrograms(const TransferPrograms& programs) { programs_ = programs; }
    void setStallSeconds(int seconds) { stallSeconds_ = seconds; }
    // The running transfer program, 0 when none.
    qint64 transferProcessId() const;
    // Ends the transfer as failed: stops a running program, or marks a
    // transfer that never started; the status ends at -1 with its event.
    void abandonTransfer();
    bool transferWindowVisible() const;
    // Where transfers show their progress; not owned, and taken back (null)
    // before it goes.
    void setTransferProgress(TransferProgress* progress) { progress_ = progress; }
    // Whether the last of the data of the last send left us and the far
    // side did not cancel the send: it may hold the whole file, however the
    // transfer ended.
    bool lastDataSent() const { return lastDataSent_; }
    // What the line brought since the last transfer started, including
    // what came after it and while the call was being dropped (the latest
    // kHeardLimit bytes).
    QByteArray heardSinceTransfer() const { return heard_; }
    static constexpr qsizetype kHeardLimit = 32 * 1024;

    // --- look and place ---
    void setFontName(const QString& name);
    QString fontName() const;
    void setFontSize(int points);
    int fontSize() const; // the size the font actually took
    void setAutoSize(bool on);
    void setGeometryTwips(int left, int top, int width, int height);
    int leftTwips() const;
    int topTwips() const;
    int widthTwips() const;
    int heightTwips() const;

    TerminalScreen* screen() const { return screen_; }

signals:
    // Read eventCode() (and transferStatus()) while handling it.
    void commEvent();

private:
    enum class Direction { None, Send, Receive };
    void raiseEvent(int code);
    void setStatus(int status);
    void onReceived(const QByteArray& bytes);
    void onReadyRead();
    // A receive the far side started that ended before anyone asked for it.
    struct FinishedReceive {
        bool ok = false;
        int files = 0;
    };
    void beginTransfer(Direction direction);
    void answerWithFinishedReceive();
    void launchTransfer();
    void onFileStarted(const QString& name);
    void onProgress(qint64 bytes);
    void onFileFinished(const QString& name, const QString& stagedPath);
    void onTransferFinished(bool ok);
    void onJobOutput(const QByteArray& bytes);
    void onLineWritten(qint64 bytes);
    void watchSendEnd(const QStringList& files);
    void noteKermitProgress();
    void settleLastDataSent();
    void watchCall();
    void endTransfer(bool ok);
    void stopTransfer();
    void showTransferWindow();
    void fitToGrid();
    int toPixels(int twips) const;
    int toTwips(int pixels) const;

    SerialLine line_;
    QByteArray keptInput_; // received before the port closed, not yet taken
    TerminalScreen* screen_ = nullptr;
    TransferProgress* progress_ = nullptr;
    QElapsedTimer sinceTransferStart_;
    QString device_;
    LineSettings settings_;
    QString error_;
    int autoProcess_ = 1;
    int rThreshold_ = 0;
    int inputLen_ = 0;
    int emulation_ = 1;
    int eventCode_ = 0;
    TransferStartDetector detector_;

    int transferStatus_ = 0;
    int protocol_ = kProtocolZModem;
    int windowMode_ = 1;
    QString sendFile_;
    QString receiveFile_;
    QString receivedFileName_;
    QString destination_;
    qint64 transferBytes_ = 0;
    qint64 fileBytes_ = 0;
    qint64 finishedBytes_ = 0;
    int windowLeft_ = 0;
    int windowTop_ = 0;
    int windowWidth_ = 6000;
    TransferPrograms programs_;
    int stallSeconds_ = 60;
    bool autoSize_ = false;

    Direction direction_ = Direction::None;
    QStringList pendingSends_;
    bool launchQueued_ = false;
    bool fileLost_ = false;
    int filesDone_ = 0;
    bool farStarting_ = false; // inside the far side's start event
    bool farStarted_ = false;  // the running receive is the far side's
    std::optional<FinishedReceive> unclaimedReceive_;
    std::unique_ptr<TransferJob> job_;
    std::unique_ptr<SendEndWatch> sendEndWatch_;
    // Of the running send: what its program handed to the line, where the
    // output holding the last of its data began, and what the device took.
    qint64 handedToLine_ = 0;
    std::optional<qint64> lastDataFrom_;
    qint64 takenByDevice_ = 0;
    bool lastDataSent_ = false;
    QByteArray heard_;
    // Watches the line for a lost call while a transfer runs.
    QTimer* callWatch_ = nullptr;
    bool carrierAtStart_ = false;
    std::unique_ptr<QTemporaryDir> staging_;
};

} // namespace zeltwin
