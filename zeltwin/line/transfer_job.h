#pragma once
// One file transfer by an outside program attached to an open serial line:
// ZModem by `sz`/`rz`, Kermit by `kermit`. Received files land in a staging
// folder first; the caller moves each one where it belongs once it is
// complete. A program that is missing, fails, is killed or stalls ends the
// job as failed, and the job never leaves a program running.
//
// No program touches the line itself: the caller feeds it the line's bytes
// and writes what it says (see output()). So the caller sees everything on
// the line while a transfer runs, the modem's word of a lost carrier too; a
// ZModem job stops taking input once the batch is over and ends the program
// at once rather than leave it waiting for the far side's last bytes; and no
// program of ours takes or flushes the host's next text. What the program
// says waits in a small pipe (Kermit: its own terminal) while the caller
// holds its output back: a sender is then held back by the line as it
// would be on the port itself.
//
// Every program runs with the C locale for its messages: they are read here.

#include "kermit_batch_end.h"
#include "zmodem_batch_end.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

namespace zeltwin {

enum class Protocol { ZModem, Kermit };

struct TransferPrograms {
    QString zmodemSend = QStringLiteral("sz");
    QString zmodemReceive = QStringLiteral("rz");
    QString kermit = QStringLiteral("kermit");
};

class TransferJob : public QObject {
    Q_OBJECT
public:
    // How a program ends that could not be given the line.
    static constexpr int kLineNotGiven = 125;

    explicit TransferJob(TransferPrograms programs, QObject* parent = nullptr);
    ~TransferJob() override;

    // `baud`: the line's speed.
    void startSend(Protocol protocol, int baud, const QStringList& files);
    void startReceive(Protocol protocol, int baud, const QString& stagingFolder);

    // A job with nothing moving on the line for this long is killed.
    void setStallSeconds(int seconds) { stallSeconds_ = seconds; }
    // The caller's account of the line: `bytes` went out on it (0: bytes
    // came in). What went out keeps the line busy for as long as it takes
    // at the line's speed.
    void noteLineActivity(qint64 bytes);
    // While held, what the program says stays with it (a ZModem job).
    void setOutputHeld(bool held);
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    qint64 processId() const { return process_.processId(); }
    // Ends the job now as failed.
    void abort();
    // What a Kermit send's packets show: `bytes` of file number `file` (0
    // for the first) have gone. The program itself tells nothing of its
    // progress.
    void noteKermitBytesSent(int file, qint64 bytes);
    // After a failed end: why, where that is known beyond the program's
    // own exit (empty otherwise).
    QString failure() const { return failure_; }

    // Hands the job bytes from the line; how many leading ones it took.
    // The rest are not the transfer's and stay with the caller.
    qsizetype feed(const QByteArray& fromLine);
    // Once the program has ended: line bytes it took through feed() but
    // never read (Kermit), for the caller's next reader.
    QByteArray takeUnread();

signals:
    void fileStarted(const QString& name);
    void progress(qint64 fileBytes);
    // The size of the file being moved, once known.
    void fileSize(qint64 bytes);
    // `stagedPath`: where a received file waits; empty for a sent file.
    void fileFinished(const QString& name, const QString& stagedPath);
    void finished(bool ok);
    // Bytes the job's program sends to the far side (ZModem).
    void output(const QByteArray& toLine);

private:
    void begin(Protocol protocol, int baud, const QString& program, QStringList arguments);
    bool openTerminal();
    bool openOutputPipe();
    void watchOutput(int fd);
    void closeOutput();
    void closeDescriptors();
    void flushInput();
    void readOutput(bool all);
    void sayOverAndOut();
    void completeBatch();
    void onStderr();
    void onExited(int exitCode, QProcess::ExitStatus status);
    void onStartFailed(QProcess::ProcessError error);
    void onTick();
    void scanStaging();
    void finishCurrentFile();
    void startFile(const QString& name);
    void noteProgress(qint64 bytes);
    void reportProgress();
    void end(bool ok);
    qint64 ioCounter() const;

    TransferPrograms programs_;
    QProcess process_;
    QTimer ticker_;
    QElapsedTimer sinceStart_;
    qint64 lastActivityMs_ = 0;
    // When what went out on the line has been carried, at the line's speed.
    qint64 lineBusyUntilMs_ = 0;
    qint64 lineBytesPerSecond_ = 960;
    qint64 lastIo_ = -1;
    int outputRead_ = -1; // where we read what the program says
    int outputWrite_ = -1; // a ZModem program's standard output, until it has it
    int terminal_ = -1;    // Kermit's terminal (we keep a copy)
    int input_ = -1;       // where we write line bytes for Kermit
    QByteArray pendingInput_;
    QSocketNotifier* inputNotifier_ = nullptr;
    QSocketNotifier* outputNotifier_ = nullptr;
    bool outputHeld_ = false;
    int stallSeconds_ = 60;
    bool sending_ = false;
    Protocol protocol_ = Protocol::ZModem;
    QStringList sendFiles_;
    QString staging_;
    QString failure_;
    QSet<QString> seen_;
    QString current_;
    qint64 currentBytes_ = -1;
    int kermitFile_ = 0; // the file of a Kermit send under way
    qint64 reportedBytes_ = -1;
    qint64 currentSize_ = -1; // of the file under way; -1: not known
    QElapsedTimer sinceProgress_;
    QByteArray stderrLine_;
    bool ended_ = false;
    ZmodemBatchEnd batchEnd_;
    KermitBatchEnd kermitEnd_{false};
    bool inputClosed_ = false;
    // Every file of the batch is through; the program only has its
    // closing handshake left.
    bool batchComplete_ = false;
};

} // namespace zeltwin
