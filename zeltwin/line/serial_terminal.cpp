#include "serial_terminal.h"

#include "platform/ansi_text.h"
#include "platform/whole_file.h"
#include "receive_folders.h"
#include "terminal_screen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>

namespace zeltwin {

namespace {

constexpr int kTwipsPerInch = 1440;
// How often a running transfer looks at the line for a lost call.
constexpr int kCallWatchMilliseconds = 100;
// Cancels a ZModem session that we abandon.
const QByteArray kZmodemCancel = QByteArray(10, '\x18') + QByteArray(10, '\b');
// A Kermit NAK for packet 0: a sender whose Send-Init we already took off
// the line sends it again at once instead of after its time-out.
const QByteArray kKermitNakZero("\x01# N3\r");

// Moves a received file to where it is to land. A file already there is
// kept under the same name with ".old" added rather than lost.
bool deliver(const QString& staged, const QString& destination)
{
    const QFileInfo target(destination);
    if (!QDir().mkpath(target.absolutePath())) return false;
    if (target.exists()) {
        const QString kept = destination + QStringLiteral(".old");
        QFile::remove(kept);
        if (!QFile::rename(destination, kept)) return false;
    }
    // Not QFile::rename: across file systems it falls back to a copy of its
    // own that a full disk can cut short unnoticed.
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(destination).constData()) == 0)
        return true;
    if (errno != EXDEV) return false;
    // Another file system: copy (synced whole before it counts), then drop
    // the staged file.
    if (platform::copyWholeFile(staged, destination)) return false;
    QFile::remove(staged);
    return true;
}

} // namespace

SerialTerminal::SerialTerminal(QWidget* parent)
    : QWidget(parent), screen_(new TerminalScreen(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen_);
    setFocusProxy(screen_); // the focus given to the control is the screen's, which a screen reader reads
    connect(&line_, &SerialLine::received, this, &SerialTerminal::onReceived);
    connect(&line_, &SerialLine::readyRead, this, &SerialTerminal::onReadyRead);
    connect(&line_, &SerialLine::written, this, &SerialTerminal::onLineWritten);
    callWatch_ = new QTimer(this);
    callWatch_->setInterval(kCallWatchMilliseconds);
    connect(callWatch_, &QTimer::timeout, this, &SerialTerminal::watchCall);
}

SerialTerminal::~SerialTerminal()
{
    job_.reset(); // kills a program still running
}

// --- the port ---

std::optional<QString> SerialTerminal::commPort() const
{
    if (device_.trimmed().isEmpty()) return std::nullopt;
    return device_;
}

void SerialTerminal::setCommPort(const QString& devicePath) { device_ = devicePath; }

bool SerialTerminal::setSettings(const QString& settings)
{
    const auto parsed = LineSettings::parse(settings);
    if (!parsed) return false;
    settings_ = *parsed;
    return true;
}

bool SerialTerminal::setPortOpen(bool open)
{
    error_.clear();
    unclaimedReceive_.reset();
    if (!open) {
        stopTransfer();
        keptInput_ += line_.readAll();
        line_.close();
        return true;
    }
    if (line_.isOpen()) return true;
    keptInput_.clear(); // a new call: nobody awaits the old one's words
    if (!commPort()) {
        error_ = QStringLiteral("No serial device is set");
        return false;
    }
    if (!line_.open(device_, settings_)) {
        error_ = line_.errorString();
        return false;
    }
    detector_.reset();
    return true;
}

// --- receiving ---

int SerialTerminal::inBufferCount() const
{
    return static_cast<int>(std::min<qint64>(keptInput_.size() + line_.bytesAvailable(), INT_MAX));
}

QByteArray SerialTerminal::input()
{
    if (keptInput_.isEmpty()) return inputLen_ > 0 ? line_.read(inputLen_) : line_.readAll();
    // The port is closed: only what it kept is left.
    const qsizetype take = inputLen_ > 0 ? std::min<qsizetype>(inputLen_, keptInput_.size()) : keptInput_.size();
    const QByteArray taken = keptInput_.left(take);
    keptInput_.remove(0, take);
    return taken;
}

void SerialTerminal::onReceived(const QByteArray& bytes)
{
    heard_ += bytes;
    if (heard_.size() > kHeardLimit) heard_.remove(0, heard_.size() - kHeardLimit);
    if (job_) {
        job_->noteLineActivity(0);
        if (sendEndWatch_) {
            sendEndWatch_->noteTheirs(bytes);
            noteKermitProgress();
        }
        // What the transfer does not take is the host's next text.
        line_.read(job_->feed(line_.peek()));
        return;
    }
    if (autoProcess_ == 0 || direction_ != Direction::None) {
        detector_.reset();
        return;
    }
    const auto protocol = detector_.feed(bytes);
    if (!protocol) return;
    protocol_ = *protocol == Protocol::Kermit ? kProtocolKermit : kProtocolZModem;
    // A receive the handler starts now is the far side's.
    farStarting_ = true;
    raiseEvent(kEventRemoteTransfer);
    farStarting_ = false;
}

void SerialTerminal::onReadyRead()
{
    if (rThreshold_ > 0 && line_.bytesAvailable() >= rThreshold_) raiseEvent(kEventReceive);
}

// --- display and output ---

void SerialTerminal::disp(const QByteArray& ansiText) { screen_->write(ansiText); }

void SerialTerminal::disp(const QString& text) { screen_->write(platform::toAnsi(text)); }

QString SerialTerminal::text() const { return screen_->text(); }

void SerialTerminal::setText(const QString& text) { screen_->setText(text); }

void SerialTerminal::output(const QByteArray& bytes)
{
    // Once we have said something, the far side's next send is a new one.
    unclaimedReceive_.reset();
    line_.write(bytes);
}

void SerialTerminal::output(const QString& text) { output(platform::toAnsi(text)); }

// --- events ---

void SerialTerminal::raiseEvent(int code)
{
    eventCode_ = code;
    emit commEvent();
}

void SerialTerminal::setStatus(int status)
{
    transferStatus_ = status;
    raiseEvent(kEventTransfer);
}

// --- transfers ---

void SerialTerminal::setSendFile(const QString& path)
{
    sendFile_ = path;
    pendingSends_.append(path);
    if (direction_ == Direction::None) beginTransfer(Direction::Send);
}

void SerialTerminal::setReceiveFile(const QString& name)
{
    receiveFile_ = name;
    // A receive asked for while one runs (the far side's start was already
    // seen) is the same transfer.
    if (direction_ != Direction::None) return;
    // So is one asked for after the far side's send already ended, with
    // nothing said to it since: a second receiver would wait on the line
    // for a send that never comes and take the host's next text.
    if (unclaimedReceive_ && !farStarting_) {
        answerWithFinishedReceive();
        return;
    }
    beginTransfer(Direction::Receive);
}

// Tells the finished receive's outcome again, as a transfer that starts now
// and ends at once, to the caller who asked for it.
void SerialTerminal::answerWithFinishedReceive()
{
    const FinishedReceive finished = *unclaimedReceive_;
    unclaimedReceive_.reset();
    direction_ = Direction::Receive;
    farStarted_ = false;
    setStatus(kStatusRunning);
    QTimer::singleShot(0, this, [this, finished] {
        if (direction_ != Direction::Receive || job_) return; // ended meanwhile (port closed)
        for (int i = 0; i < finished.files; ++i) setStatus(kStatusFileDone);
        endTransfer(finished.ok);
    });
}

void SerialTerminal::beginTransfer(Direction direction)
{
    unclaimedReceive_.reset();
    direction_ = direction;
    farStarted_ = direction == Direction::Receive && farStarting_;
    filesDone_ = 0;
    fileLost_ = false;
    finishedBytes_ = 0;
    lastDataSent_ = false;
    heard_.clear();
    detector_.reset();
    sinceTransferStart_.start();
    if (windowMode_ != 0) showTransferWindow();
    transferStatus_ = direction == Direction::Send ? kStatusSendingFile : kStatusRunning;
    // The program starts once the caller has queued every file it wants.
    if (!launchQueued_) {
        launchQueued_ = true;
        QTimer::singleShot(0, this, &SerialTerminal::launchTransfer);
    }
}

void SerialTerminal::launchTransfer()
{
    launchQueued_ = false;
    if (direction_ == Direction::None) return;
    if (!line_.isOpen() || line_.hungUp()) {
        pendingSends_.clear();
        endTransfer(false);
        return;
    }
    const Protocol protocol = protocol_ == kProtocolKermit ? Protocol::Kermit : Protocol::ZModem;
    job_ = std::make_unique<TransferJob>(programs_);
    job_->setStallSeconds(stallSeconds_);
    connect(job_.get(), &TransferJob::fileStarted, this, &SerialTerminal::onFileStarted);
    connect(job_.get(), &TransferJob::progress, this, &SerialTerminal::onProgress);
    connect(job_.get(), &TransferJob::fileSize, this, [this](qint64 bytes) {
        if (progress_) progress_->showFileSize(bytes);
    });
    connect(job_.get(), &TransferJob::fileFinished, this, &SerialTerminal::onFileFinished);
    connect(job_.get(), &TransferJob::finished, this, &SerialTerminal::onTransferFinished);
    if (direction_ == Direction::Receive && protocol == Protocol::Kermit) line_.write(kKermitNakZero);
    // The program reads and writes the line through us.
    connect(job_.get(), &TransferJob::output, this, &SerialTerminal::onJobOutput);
    carrierAtStart_ = line_.carrierDetect();
    callWatch_->start();
    line_.readAll(); // what came before the transfer belongs to no one now
    if (direction_ == Direction::Send) {
        const QStringList files = pendingSends_;
        pendingSends_.clear();
        watchSendEnd(files);
        job_->startSend(protocol, settings_.baud, files);
    } else {
        staging_ = std::make_unique<QTemporaryDir>(receiveFolderTemplate(QDir::tempPath()));
        if (!staging_->isValid()) {
            job_.reset();
            endTransfer(false);
            return;
        }
        job_->startReceive(protocol, settings_.baud, staging_->path());
    }
}

// What the sending program says shows when the last of its data has left.
void SerialTerminal::watchSendEnd(const QStringList& files)
{
    handedToLine_ = 0;
    lastDataFrom_.reset();
    takenByDevice_ = 0;
    if (protocol_ != kProtocolKermit) {
        sendEndWatch_ = makeZmodemSendEndWatch();
        return;
    }
    QList<qint64> sizes;
    for (const QString& file : files) sizes << QFileInfo(file).size();
    sendEndWatch_ = makeKermitSendEndWatch(sizes);
}

// The program is held back while the line has not taken what it said, as
// a program on the port itself would be.
void SerialTerminal::onJobOutput(const QByteArray& bytes)
{
    const qint64 from = handedToLine_;
    // Bytes a dead line refused never left us.
    if (line_.write(bytes) && sendEndWatch_) {
        handedToLine_ += bytes.size();
        sendEndWatch_->noteOurs(bytes);
        if (!lastDataFrom_ && sendEndWatch_->lastDataSent()) lastDataFrom_ = from;
        noteKermitProgress();
    }
    if (job_) job_->setOutputHeld(line_.bytesToWrite() > 0);
}

// The last data left us once the device took it and sent it on: what still
// waits with us or in the device when the send ends never goes. A far side
// that cancelled the send said it failed, however far the data got.
void SerialTerminal::settleLastDataSent()
{
    if (!sendEndWatch_ || !lastDataFrom_ || sendEndWatch_->farSideCancelled()) return;
    const qint64 gone = takenByDevice_ - line_.deviceOutputQueued();
    if (*lastDataFrom_ < gone) lastDataSent_ = true;
}

// Kermit tells nothing of its progress: its packets and the far side's
// acknowledgements show it.
void SerialTerminal::noteKermitProgress()
{
    if (protocol_ == kProtocolKermit && job_ && sendEndWatch_)
        job_->noteKermitBytesSent(sendEndWatch_->fileNumber(), sendEndWatch_->fileProgress());
}

void SerialTerminal::onLineWritten(qint64 bytes)
{
    if (!job_) return;
    takenByDevice_ += bytes;
    job_->noteLineActivity(bytes);
    job_->setOutputHeld(line_.bytesToWrite() > 0);
}

// A call lost under a transfer ends the transfer at once: the program
// would go on trying to reach a far side that is no longer there.
void SerialTerminal::watchCall()
{
    if (!job_) {
        callWatch_->stop();
        return;
    }
    if (!line_.checkCallLost(carrierAtStart_)) return;
    callWatch_->stop();
    if (job_) job_->abort(); // ends through onTransferFinished
}

void SerialTerminal::onFileStarted(const QString& name)
{
    fileBytes_ = 0;
    if (progress_) progress_->showFile(name);
    if (direction_ == Direction::Send) {
        setStatus(kStatusSendingFile);
        return;
    }
    receivedFileName_ = name;
    setStatus(kStatusReceivingFile);
    // The handler may have said where the file is to land.
    destination_ = receivedFileName_.isEmpty() ? name : receivedFileName_;
}

void SerialTerminal::onProgress(qint64 bytes)
{
    fileBytes_ = bytes;
    transferBytes_ = finishedBytes_ + bytes;
    if (progress_) progress_->showBytes(fileBytes_, transferBytes_, sinceTransferStart_.elapsed());
    setStatus(kStatusRunning);
}

void SerialTerminal::onFileFinished(const QString& name, const QString& stagedPath)
{
    finishedBytes_ += fileBytes_;
    if (direction_ == Direction::Receive) {
        const QString target = QFileInfo(destination_.isEmpty() ? name : destination_).absoluteFilePath();
        if (!deliver(stagedPath, target)) {
            fileLost_ = true;
            if (progress_) progress_->showStatus(QStringLiteral("Cannot write ") + target);
            return;
        }
        receivedFileName_ = target;
    }
    ++filesDone_;
    setStatus(kStatusFileDone);
}

void SerialTerminal::onTransferFinished(bool ok)
{
    const bool zmodem = protocol_ != kProtocolKermit;
    const bool sending = direction_ == Direction::Send;
    settleLastDataSent();
    if (!ok && !job_->failure().isEmpty()) disp(QStringLiteral("\r\n") + job_->failure() + QStringLiteral("\r\n"));
    line_.unread(job_->takeUnread());
    job_.release()->deleteLater(); // we are inside its signal
    sendEndWatch_.reset();
    callWatch_->stop();
    staging_.reset();
    if (zmodem) {
        // A stock sz often loses its closing "OO" as it exits (one ended
        // with its batch never said it), and a stock receiver then waits
        // half a minute for it: say it again.
        if (ok && sending) line_.write(kZmodemOverAndOut);
        if (!ok) line_.write(kZmodemCancel);
    }
    if (ok && sending && !pendingSends_.isEmpty()) {
        launchTransfer();
        return;
    }
    endTransfer(ok && !fileLost_);
}

void SerialTerminal::endTransfer(bool ok)
{
    if (farStarted_ && direction_ == Direction::Receive) unclaimedReceive_ = FinishedReceive{ok, filesDone_};
    farStarted_ = false;
    direction_ = Direction::None;
    pendingSends_.clear();
    if (progress_) progress_->finish();
    setStatus(ok ? kStatusDone : kStatusFailed);
}

void SerialTerminal::stopTransfer()
{
    if (job_) job_->abort(); // ends through onTransferFinished
    else if (direction_ != Direction::None) endTransfer(false);
}

void SerialTerminal::abandonTransfer()
{
    if (job_) job_->abort(); // ends through onTransferFinished
    else endTransfer(false);
}

qint64 SerialTerminal::transferProcessId() const { return job_ ? job_->processId() : 0; }

bool SerialTerminal::transferWindowVisible() const { return progress_ && progress_->isOpen(); }

void SerialTerminal::showTransferWindow()
{
    if (!progress_) return;
    const bool kermit = protocol_ == kProtocolKermit;
    progress_->showTransfer(kermit ? QStringLiteral("Kermit") : QStringLiteral("ZModem"), direction_ == Direction::Receive);
    progress_->open(QPoint(toPixels(windowLeft_), toPixels(windowTop_)), toPixels(windowWidth_));
}

// --- look and place ---

int SerialTerminal::toPixels(int twips) const { return twips * logicalDpiX() / kTwipsPerInch; }

int SerialTerminal::toTwips(int pixels) const { return pixels * kTwipsPerInch / std::max(1, logicalDpiX()); }

void SerialTerminal::setFontName(const QString& name)
{
    QFont f = screen_->font();
    f.setFamily(name);
    f.setStyleHint(QFont::TypeWriter);
    screen_->setFont(f);
    fitToGrid();
}

QString SerialTerminal::fontName() const { return screen_->font().family(); }

void SerialTerminal::setFontSize(int points)
{
    QFont f = screen_->font();
    f.setPointSize(std::max(1, points));
    screen_->setFont(f);
    fitToGrid();
}

int SerialTerminal::fontSize() const { return QFontInfo(screen_->font()).pointSize(); }

void SerialTerminal::setAutoSize(bool on)
{
    autoSize_ = on;
    fitToGrid();
}

void SerialTerminal::fitToGrid()
{
    if (autoSize_) resize(screen_->gridSize());
}

void SerialTerminal::setGeometryTwips(int left, int top, int width, int height)
{
    setGeometry(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

int SerialTerminal::leftTwips() const { return toTwips(x()); }
int SerialTerminal::topTwips() const { return toTwips(y()); }
int SerialTerminal::widthTwips() const { return toTwips(width()); }
int SerialTerminal::heightTwips() const { return toTwips(height()); }

} // namespace zeltwin
