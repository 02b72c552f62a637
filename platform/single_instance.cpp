/*
 * Keeps one running copy per name. claim takes a lock file at the name plus ".lock", then listens
 * on a local socket under the name itself. A later start calls raiseRunningInstance, which
 * connects, sends "raise\n" and expects exactly "raised\n" back. The order in claim matters: only
 * the lock holder may remove a leftover socket and listen. instanceName builds the shared name
 * from the program and a hash of the folder's path inside the user's runtime folder.
 */
#include "single_instance.h"

#include "runtime_folder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace platform {
namespace {

// A one-line request and reply, each ended by a newline.
const QByteArray kRaise = "raise\n";
const QByteArray kRaised = "raised\n";
constexpr int kAnswerMilliseconds = 3000;
constexpr int kRetryMilliseconds = 50;

} // namespace

QString instanceName(const QString& program, const QString& folder)
{
    const QFileInfo info(folder);
    // canonicalFilePath is empty for a folder that does not exist, so the absolute path stands in
    // for it.
    const QString canonical = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    const RuntimeFolder runtime = userRuntimeFolder();
    if (runtime.path.isEmpty()) return {};
    // The first 24 hex digits (96 bits) of the hash keep the name short; Unix socket paths have a
    // small length limit.
    return QDir(runtime.path).filePath(QStringLiteral("zelt-%1-%2").arg(program, QString::fromLatin1(digest.left(24))));
}

bool raiseRunningInstance(const QString& name, int patienceMilliseconds)
{
    // With a patience of 0 the deadline has passed after the first failed connect, so exactly one
    // attempt is made.
    const QDeadlineTimer deadline(patienceMilliseconds);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        // Each attempt may wait up to 3 s to connect, so the total time can exceed the patience.
        if (socket.waitForConnected(kAnswerMilliseconds)) {
            socket.write(kRaise);
            if (!socket.waitForBytesWritten(kAnswerMilliseconds)) return false;
            QByteArray reply;
            while (!reply.contains('\n') && socket.waitForReadyRead(kAnswerMilliseconds)) reply += socket.readAll();
            return reply == kRaised;
        }
        // Nobody listens (yet): a copy holding the lock is about to.
        if (deadline.hasExpired()) return false;
        QThread::msleep(kRetryMilliseconds);
    }
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name))
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (name_.isEmpty()) return false;
    lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
    // Only a lock whose process is gone is stale, however old it is.
    lock_->setStaleLockTime(0);
    // tryLock(0) does not wait: of two copies started together, one loses here.
    if (!lock_->tryLock(0)) {
        // lock_ stays null whenever the lock is not held.
        lock_.reset();
        return false;
    }
    // A socket left by a copy that died is ours to replace.
    QLocalServer::removeServer(name_);
    // Only the same user may connect to the socket.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Even when listening fails, true is returned: the lock is held, so this copy is still the
    // only one, and later starts just cannot raise it.
    if (!server_.listen(name_))
        qWarning("cannot answer later starts on %s: %s", qPrintable(name_), qPrintable(server_.errorString()));
    return true;
}

void SingleInstance::answer()
{
    // Takes every pending connection, since one signal may stand for several.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A read without the request gets no reply, so the asker's wait times out and it
            // reports false.
            if (!socket->readAll().contains(kRaise)) return;
            emit raiseRequested();
            socket->write(kRaised);
            socket->flush();
        });
    }
}

} // namespace platform
