#include "transfer_job.h"

#include "platform/system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace zeltwin {

namespace {

constexpr int kTickMilliseconds = 200;
constexpr int kKillWaitMilliseconds = 3000;
// Progress is told at most this often; the programs report every block.
constexpr int kProgressMilliseconds = 100;
// A program whose batch is complete ends at once; one that does not is
// ended after this long.
constexpr int kClosingMilliseconds = 1000;
// What a program says waits in a pipe no larger than a serial port's own
// output buffer.
constexpr int kOutputPipeBytes = 4096;
constexpr int kOutputChunk = 4096;
// No device between us and the line holds more than this of our output:
// what it took is carried within the time this takes at the line's speed.
constexpr qint64 kDeviceBufferBytes = 64 * 1024;

// The environment of a transfer program: its messages in the C locale,
// whatever the user's language, as they are read here.
QProcessEnvironment untranslatedEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    env.remove(QStringLiteral("LANGUAGE"));
    return env;
}

// The value after `key` in a progress line ("Bytes Sent:  1024/ 300000").
std::optional<qint64> numberAfter(const QByteArray& line, const QByteArray& key)
{
    const qsizetype at = line.indexOf(key);
    if (at < 0) return std::nullopt;
    qsizetype i = at + key.size();
    while (i < line.size() && line.at(i) == ' ') ++i;
    qsizetype end = i;
    while (end < line.size() && end - i < 18 && std::isdigit(static_cast<unsigned char>(line.at(end)))) ++end;
    if (end == i) return std::nullopt;
    return line.mid(i, end - i).toLongLong();
}

QByteArray textAfter(const QByteArray& line, const QByteArray& key)
{
    const qsizetype at = line.indexOf(key);
    return at < 0 ? QByteArray() : line.mid(at + key.size()).trimmed();
}

} // namespace

TransferJob::TransferJob(TransferPrograms programs, QObject* parent)
    : QObject(parent), programs_(std::move(programs))
{
    ticker_.setInterval(kTickMilliseconds);
    connect(&ticker_, &QTimer::timeout, this, &TransferJob::onTick);
    connect(&process_, &QProcess::readyReadStandardError, this, &TransferJob::onStderr);
    connect(&process_, &QProcess::finished, this, &TransferJob::onExited);
    connect(&process_, &QProcess::errorOccurred, this, &TransferJob::onStartFailed);
}

TransferJob::~TransferJob()
{
    process_.disconnect(this);
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(kKillWaitMilliseconds);
    }
    closeDescriptors();
}

void TransferJob::startSend(Protocol protocol, int baud, const QStringList& files)
{
    sending_ = true;
    for (const QString& f : files) sendFiles_.append(QFileInfo(f).absoluteFilePath());
    if (protocol == Protocol::ZModem) {
        begin(protocol, baud, programs_.zmodemSend, QStringList{QStringLiteral("-b"), QStringLiteral("-vv")} + sendFiles_);
    } else {
        if (!sendFiles_.isEmpty()) startFile(QFileInfo(sendFiles_.first()).fileName());
        begin(protocol, baud, programs_.kermit, QStringList{QStringLiteral("-i"), QStringLiteral("-s")} + sendFiles_);
    }
}

void TransferJob::startReceive(Protocol protocol, int baud, const QString& stagingFolder)
{
    sending_ = false;
    staging_ = stagingFolder;
    process_.setWorkingDirectory(stagingFolder);
    if (protocol == Protocol::ZModem) {
        begin(protocol, baud, programs_.zmodemReceive, {QStringLiteral("-b"), QStringLiteral("-u"), QStringLiteral("-vv")});
    } else {
        begin(protocol, baud, programs_.kermit, {QStringLiteral("-i"), QStringLiteral("-r")});
    }
}

// ZModem programs talk on their standard input and output; Kermit talks on
// a terminal, here one of its own whose other end is ours.
void TransferJob::begin(Protocol protocol, int baud, const QString& program, QStringList arguments)
{
    protocol_ = protocol;
    kermitEnd_ = KermitBatchEnd(sending_);
    lineBytesPerSecond_ = std::max(1, baud / 10);
    const bool ready = protocol == Protocol::ZModem ? openOutputPipe() : openTerminal();
    if (!ready) {
        QTimer::singleShot(0, this, [this] { end(false); });
        return;
    }
    if (protocol == Protocol::Kermit)
        arguments = QStringList{QStringLiteral("-Y"), QStringLiteral("-l"), QString::number(terminal_),
                                QStringLiteral("-b"), QString::number(baud)}
                    + arguments;
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setProcessEnvironment(untranslatedEnvironment());
    // A ZModem program's standard input is a pipe from us (feed()).
    if (protocol == Protocol::Kermit) process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    const int output = protocol == Protocol::ZModem ? outputWrite_ : -1;
    const int terminal = terminal_;
    // Runs in the child between fork and exec: only async-signal-safe calls.
    const pid_t parent = ::getpid();
    process_.setChildProcessModifier([output, terminal, parent] {
        // The program dies with us, whatever ends us: left running it would
        // hold the line and the modem's lock.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        // A program that cannot reach the line would talk to nobody until
        // the stall limit: it ends here at once instead.
        if (output >= 0 && ::dup2(output, STDOUT_FILENO) < 0) ::_exit(TransferJob::kLineNotGiven);
        // Kermit opens its terminal by its number.
        if (terminal >= 0 && ::fcntl(terminal, F_SETFD, 0) != 0) ::_exit(TransferJob::kLineNotGiven);
    });
    sinceStart_.start();
    lastActivityMs_ = 0;
    ticker_.start();
    process_.start();
    // The program holds its own copy of the pipe's writing end.
    if (outputWrite_ >= 0) ::close(outputWrite_);
    outputWrite_ = -1;
}

// A raw terminal for Kermit. We keep its far end too: what Kermit left
// unread when it ends can be taken back for the host dialogue.
bool TransferJob::openTerminal()
{
    int master = -1;
    if (::openpty(&master, &terminal_, nullptr, nullptr, nullptr) != 0) {
        failure_ = platform::systemErrorText(QStringLiteral("Kermit's terminal"));
        return false;
    }
    // Raw, so that Kermit's packets pass unchanged; the master end is ours
    // and never waits.
    termios t {};
    const int masterFlags = ::fcntl(master, F_GETFL);
    const bool ready = ::tcgetattr(terminal_, &t) == 0 && (::cfmakeraw(&t), ::tcsetattr(terminal_, TCSANOW, &t) == 0)
                       && ::fcntl(terminal_, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(master, F_SETFD, FD_CLOEXEC) == 0
                       && masterFlags >= 0 && ::fcntl(master, F_SETFL, masterFlags | O_NONBLOCK) == 0
                       && (input_ = ::fcntl(master, F_DUPFD_CLOEXEC, 0)) >= 0;
    if (!ready) {
        failure_ = platform::systemErrorText(QStringLiteral("Kermit's terminal"));
        ::close(master);
        return false;
    }
    watchOutput(master);
    inputNotifier_ = new QSocketNotifier(input_, QSocketNotifier::Write, this);
    inputNotifier_->setEnabled(false);
    connect(inputNotifier_, &QSocketNotifier::activated, this, &TransferJob::flushInput);
    return true;
}

bool TransferJob::openOutputPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        failure_ = platform::systemErrorText(QStringLiteral("The transfer program's output"));
        return false;
    }
    outputWrite_ = ends[1];
    // Small, so that a sender gets no further ahead of the line than a
    // port's buffer would let it; a system that refuses keeps its default.
    ::fcntl(outputWrite_, F_SETPIPE_SZ, kOutputPipeBytes);
    // Our end never waits.
    const int flags = ::fcntl(ends[0], F_GETFL);
    if (flags < 0 || ::fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0) {
        failure_ = platform::systemErrorText(QStringLiteral("The transfer program's output"));
        ::close(ends[0]);
        return false;
    }
    watchOutput(ends[0]);
    return true;
}

void TransferJob::watchOutput(int fd)
{
    outputRead_ = fd;
    outputNotifier_ = new QSocketNotifier(outputRead_, QSocketNotifier::Read, this);
    outputNotifier_->setEnabled(!outputHeld_);
    connect(outputNotifier_, &QSocketNotifier::activated, this, [this] { readOutput(false); });
}

void TransferJob::closeOutput()
{
    delete outputNotifier_;
    outputNotifier_ = nullptr;
    if (outputRead_ >= 0) ::close(outputRead_);
    outputRead_ = -1;
}

void TransferJob::closeDescriptors()
{
    closeOutput();
    delete inputNotifier_;
    inputNotifier_ = nullptr;
    for (int* fd : {&outputWrite_, &input_, &terminal_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

// Line bytes for Kermit go to its terminal as it takes them.
void TransferJob::flushInput()
{
    while (!pendingInput_.isEmpty()) {
        const ssize_t n = ::write(input_, pendingInput_.constData(), static_cast<size_t>(pendingInput_.size()));
        if (n > 0) {
            pendingInput_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) pendingInput_.clear(); // the terminal is gone
        break;
    }
    if (inputNotifier_) inputNotifier_->setEnabled(!pendingInput_.isEmpty());
}

QByteArray TransferJob::takeUnread()
{
    if (terminal_ < 0 || isRunning()) return {};
    // What reached Kermit's terminal but not Kermit, then what never
    // reached its terminal.
    QByteArray unread;
    ::fcntl(terminal_, F_SETFL, ::fcntl(terminal_, F_GETFL) | O_NONBLOCK);
    char chunk[kOutputChunk];
    for (;;) {
        const ssize_t n = ::read(terminal_, chunk, sizeof chunk);
        if (n > 0) unread.append(chunk, static_cast<int>(n));
        else if (!(n < 0 && errno == EINTR)) break;
    }
    unread += pendingInput_;
    pendingInput_.clear();
    return unread;
}

void TransferJob::setOutputHeld(bool held)
{
    outputHeld_ = held;
    if (outputNotifier_) outputNotifier_->setEnabled(!held);
}

void TransferJob::noteLineActivity(qint64 bytes)
{
    if (!sinceStart_.isValid()) return;
    const qint64 now = sinceStart_.elapsed();
    lastActivityMs_ = now;
    if (bytes <= 0) return;
    const qint64 carried = std::max(lineBusyUntilMs_, now) + bytes * 1000 / lineBytesPerSecond_;
    lineBusyUntilMs_ = std::min(carried, now + kDeviceBufferBytes * 1000 / lineBytesPerSecond_);
}

qsizetype TransferJob::feed(const QByteArray& fromLine)
{
    if (inputClosed_ || ended_) return 0;
    if (protocol_ == Protocol::Kermit) {
        const qsizetype taken = kermitEnd_.take(fromLine);
        pendingInput_ += fromLine.left(taken);
        flushInput();
        return taken;
    }
    const qsizetype taken = batchEnd_.take(fromLine);
    if (taken > 0) process_.write(fromLine.constData(), taken);
    // The receiver's ZFIN answers ours: every file is through, and our
    // sender only has its "over and out" left to say.
    if (sending_ && batchEnd_.farSideFinished() && !batchComplete_) completeBatch();
    return taken;
}

// What the program said: one chunk while the line takes it, or everything
// that is left once the program has ended.
void TransferJob::readOutput(bool all)
{
    if (outputRead_ < 0) return;
    char chunk[kOutputChunk];
    for (;;) {
        const ssize_t n = ::read(outputRead_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || (n < 0 && errno != EAGAIN)) closeOutput(); // the program has closed its end
            return;
        }
        const QByteArray bytes(chunk, static_cast<int>(n));
        if (protocol_ == Protocol::Kermit) kermitEnd_.noteOurs(bytes);
        emit output(bytes);
        if (protocol_ == Protocol::ZModem && !batchComplete_ && batchEnd_.oursAnswered(bytes)) sayOverAndOut();
        if (!all) return;
    }
}

// The sender's own "over and out" may never come: every file is complete,
// so the receiver is told it here and leaves the line to the host's text.
void TransferJob::sayOverAndOut()
{
    process_.write(kZmodemOverAndOut);
    process_.closeWriteChannel();
    inputClosed_ = true;
    completeBatch();
}

// A program that does not end by itself once its batch is complete is ended.
void TransferJob::completeBatch()
{
    batchComplete_ = true;
    QTimer::singleShot(kClosingMilliseconds, this, [this] {
        if (isRunning()) process_.kill();
    });
}

void TransferJob::onStartFailed(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart) end(false);
}

void TransferJob::startFile(const QString& name)
{
    current_ = name;
    currentBytes_ = -1;
    reportedBytes_ = -1;
    currentSize_ = -1;
    sinceProgress_.invalidate(); // the first figure of a file goes out at once
    emit fileStarted(name);
    // A file we send has its size on disk.
    for (const QString& path : sendFiles_) {
        if (!sending_ || QFileInfo(path).fileName() != QFileInfo(name).fileName()) continue;
        currentSize_ = QFileInfo(path).size();
        emit fileSize(currentSize_);
        break;
    }
}

void TransferJob::noteKermitBytesSent(int file, qint64 bytes)
{
    if (!sending_ || protocol_ != Protocol::Kermit || file < kermitFile_ || file >= sendFiles_.size()) return;
    // The packets of the next file mean the far side took the last one whole.
    while (kermitFile_ < file) {
        finishCurrentFile();
        startFile(QFileInfo(sendFiles_.at(++kermitFile_)).fileName());
    }
    noteProgress(bytes);
}

void TransferJob::noteProgress(qint64 bytes)
{
    currentBytes_ = bytes;
    if (sinceProgress_.isValid() && sinceProgress_.elapsed() < kProgressMilliseconds) return;
    reportProgress();
}

void TransferJob::reportProgress()
{
    if (currentBytes_ < 0 || currentBytes_ == reportedBytes_) return;
    reportedBytes_ = currentBytes_;
    sinceProgress_.start();
    emit progress(currentBytes_);
}

void TransferJob::finishCurrentFile()
{
    if (current_.isEmpty()) return;
    reportProgress();
    const QString name = current_;
    current_.clear();
    QString staged;
    if (!sending_) {
        const QFileInfo info(QDir(staging_).filePath(name));
        // Only a plain file inside the staging folder is handed on.
        if (info.isFile() && !info.isSymLink()
            && info.canonicalPath() == QFileInfo(staging_).canonicalFilePath())
            staged = info.filePath();
        if (staged.isEmpty()) return;
    }
    emit fileFinished(QFileInfo(name).fileName(), staged);
}

void TransferJob::onStderr()
{
    const QByteArray bytes = process_.readAllStandardError();
    for (const char c : bytes) {
        if (c != '\r' && c != '\n') {
            if (stderrLine_.size() < 4096) stderrLine_.append(c);
            continue;
        }
        const QByteArray line = stderrLine_;
        stderrLine_.clear();
        const QByteArray startKey = sending_ ? QByteArray("Sending:") : QByteArray("Receiving:");
        const QByteArray name = textAfter(line, startKey);
        if (!name.isEmpty()) {
            finishCurrentFile();
            startFile(QString::fromLocal8Bit(name));
            continue;
        }
        const QByteArray progressKey = sending_ ? QByteArray("Bytes Sent:") : QByteArray("Bytes received:");
        const auto bytesDone = numberAfter(line, progressKey);
        if (!bytesDone) continue;
        // "Bytes Sent:  1024/ 300000": the figure after the slash is the file's size.
        if (const auto size = numberAfter(line.mid(line.indexOf(progressKey)), "/"); size && *size != currentSize_) {
            currentSize_ = *size;
            emit fileSize(*size);
        }
        noteProgress(*bytesDone);
    }
}

// Kermit tells nothing about received files: the staging folder shows them
// as they appear, in the order their writing began.
void TransferJob::scanStaging()
{
    if (sending_ || protocol_ != Protocol::Kermit || staging_.isEmpty()) return;
    QFileInfoList fresh;
    for (const QFileInfo& info : QDir(staging_).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!seen_.contains(info.fileName())) fresh.append(info);
    }
    std::sort(fresh.begin(), fresh.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.birthTime() != b.birthTime() ? a.birthTime() < b.birthTime() : a.fileName() < b.fileName();
    });
    for (const QFileInfo& info : fresh) {
        seen_.insert(info.fileName());
        finishCurrentFile();
        startFile(info.fileName());
    }
    if (!current_.isEmpty()) {
        noteProgress(QFileInfo(QDir(staging_).filePath(current_)).size());
    }
}

// Bytes the program has read, from the line or from a file to send. A
// program that reads nothing is stuck, however often it retries its
// handshake or reports.
qint64 TransferJob::ioCounter() const
{
    QFile io(QStringLiteral("/proc/%1/io").arg(process_.processId()));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = io.read(4096);
    return numberAfter(text, "rchar:").value_or(-1);
}

// Stalled: nothing moved on the line, and the program read nothing, for
// the whole limit. What went out keeps the line busy while it is carried,
// so a sender the line holds back is not taken for a stuck one.
void TransferJob::onTick()
{
    if (!isRunning()) return;
    scanStaging();
    // Without /proc the reported progress has to do.
    const qint64 readSoFar = ioCounter();
    const qint64 io = readSoFar >= 0 ? readSoFar : currentBytes_;
    const qint64 now = sinceStart_.elapsed();
    if (io != lastIo_) {
        lastIo_ = io;
        lastActivityMs_ = now;
    }
    const qint64 quietSince = std::max(lastActivityMs_, lineBusyUntilMs_);
    if (now - quietSince >= qint64(stallSeconds_) * 1000) abort();
}

void TransferJob::onExited(int exitCode, QProcess::ExitStatus status)
{
    onStderr();
    readOutput(true); // its last answers still go out
    if (status == QProcess::NormalExit && exitCode == kLineNotGiven && !batchComplete_)
        failure_ = QStringLiteral("The transfer program could not be given the line");
    const bool ok = (status == QProcess::NormalExit && exitCode == 0) || batchComplete_;
    if (ok) {
        scanStaging();
        if (sending_ && protocol_ == Protocol::Kermit) {
            // Kermit reports nothing per file: a good exit means all went.
            for (qsizetype i = kermitFile_; i < sendFiles_.size(); ++i) {
                if (i > kermitFile_) startFile(QFileInfo(sendFiles_.at(i)).fileName());
                finishCurrentFile();
            }
        } else {
            finishCurrentFile();
        }
    }
    end(ok);
}

void TransferJob::abort()
{
    if (isRunning()) {
        process_.kill();
        process_.waitForFinished(kKillWaitMilliseconds);
    }
    end(false);
}

void TransferJob::end(bool ok)
{
    if (ended_) return;
    ended_ = true;
    ticker_.stop();
    emit finished(ok);
}

} // namespace zeltwin
