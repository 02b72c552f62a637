#pragma once
// One file transfer by an outside program attached to an open serial line:
// ZModem by `sz`/`rz`, Kermit by `kermit`. Received files land in a staging
// folder first; the caller moves each one where it belongs once it is
// complete. A program that is missing, fails, is killed or stalls ends the
// job as failed, and the job never leaves a program running.
//
// A ZModem program does not touch the line itself: the caller feeds it the
// line's bytes and writes what it says (see output()), so that the job
// stops taking input once the batch is over, ends the program at once rather
// than leave it on the line waiting for the far side's last bytes, and no
// program of ours takes or flushes the host's next text. What the program
// says waits in a small pipe while the caller holds its output back: a
// sender is then held back by the line as it would be on the port itself.
//
// Every program runs with the C locale for its messages: they are read here.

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
    explicit TransferJob(TransferPrograms programs, QObject* parent = nullptr);
    ~TransferJob() override;

    // The line descriptor must stay open (and blocking) for the job's life.
    void startSend(Protocol protocol, int lineFd, int baud, const QStringList& files);
    void startReceive(Protocol protocol, int lineFd, int baud, const QString& stagingFolder);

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

    // Whether the job takes the line's input through feed() (ZModem)
    // rather than reading the line itself.
    bool takesLineInput() const { return piped_; }
    // Hands the job bytes from the line; how many leading ones it took.
    // The rest are not the transfer's and stay with the caller.
    qsizetype feed(const QByteArray& fromLine);

signals:
    void fileStarted(const QString& name);
    void progress(qint64 fileBytes);
    // `stagedPath`: where a received file waits; empty for a sent file.
    void fileFinished(const QString& name, const QString& stagedPath);
    void finished(bool ok);
    // Bytes the job's program sends to the far side (ZModem).
    void output(const QByteArray& toLine);

private:
    // How the program reaches the line.
    enum class LineAccess {
        ByNumber,   // opens the line by its descriptor number (Kermit)
        ThroughUs,  // reads what we feed it, writes to us (ZModem)
    };
    void start(const QString& program, const QStringList& arguments, int lineFd, LineAccess access);
    bool openOutputPipe();
    void closeOutputPipe();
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
    int outputRead_ = -1; // our end of the program's standard output
    int outputWrite_ = -1;
    QSocketNotifier* outputNotifier_ = nullptr;
    bool outputHeld_ = false;
    int stallSeconds_ = 60;
    bool sending_ = false;
    Protocol protocol_ = Protocol::ZModem;
    QStringList sendFiles_;
    QString staging_;
    QSet<QString> seen_;
    QString current_;
    qint64 currentBytes_ = -1;
    qint64 reportedBytes_ = -1;
    QElapsedTimer sinceProgress_;
    QByteArray stderrLine_;
    bool ended_ = false;
    bool piped_ = false;
    ZmodemBatchEnd batchEnd_;
    bool inputClosed_ = false;
    // Every file of the batch is through; the program only has its
    // closing handshake left.
    bool batchComplete_ = false;
};

} // namespace zeltwin
