/*
 * Keeps one extractor per working folder through a folder lock, and moves the picker's command
 * through take, done and giveBack. take renames actfile.txt to the extractor's own name unless a
 * taken file is already there, then reads the file's first byte.
 */
#include "taken_command.h"
#include "platform/system_error.h"

#include "platform/file_resolver.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace common {

std::optional<QString> lockWorkingFolder(platform::FolderLock& lock, const QString& folder, const QString& program)
{
    if (lock.tryLock(platform::joinPath(folder, kExtractorLock))) return std::nullopt;
    const QString where = QDir::toNativeSeparators(folder);
    // EAGAIN from the lock means another holder has it; any other code is reported with its system
    // text.
    if (lock.errorCode() == EAGAIN)
        return QStringLiteral("Another extractor (qddata or flatextract) is already working in %1: it holds the lock on"
                              " %2 there (an fcntl open-file-description lock, which also holds on a network share)."
                              " This %3 ends and touches nothing.")
            .arg(where, kExtractorLock, program);
    return QStringLiteral("Unable to take the lock on %1 in %2 (%3): %4 ends and touches nothing.")
        .arg(kExtractorLock, where, platform::systemErrorText(lock.errorCode()), program);
}

TakenCommand::TakenCommand(QString folder, QString takenName)
    : folder_(std::move(folder)), takenName_(std::move(takenName))
{
}

QString TakenCommand::takenPath() const
{
    return platform::joinPath(folder_, takenName_);
}

bool TakenCommand::waiting() const
{
    return QFile::exists(takenPath()) || platform::findExisting(platform::joinPath(folder_, kCommandFile)).has_value();
}

std::optional<char> TakenCommand::take()
{
    // Cleared on every call, so errorCode() describes only this take.
    error_ = 0;
    const QString taken = takenPath();
    // A file already under the taken name is a command left unanswered by an earlier run, so it is
    // read before any new actfile.txt.
    if (!QFile::exists(taken)) {
        const auto command = platform::findExisting(platform::joinPath(folder_, kCommandFile));
        if (!command) return std::nullopt;
        if (::rename(QFile::encodeName(*command).constData(), QFile::encodeName(taken).constData()) != 0) {
            error_ = errno;
            return std::nullopt;
        }
    }
    QFile file(taken);
    if (!file.open(QIODevice::ReadOnly)) {
        // QFile gives no errno here, so EIO stands for any open failure.
        error_ = EIO;
        return std::nullopt;
    }
    char letter = '\0';
    // An empty file yields '\0', which still counts as a command taken.
    return file.getChar(&letter) ? letter : '\0';
}

void TakenCommand::done()
{
    QFile::remove(takenPath());
}

void TakenCommand::giveBack()
{
    const QByteArray taken = QFile::encodeName(takenPath());
    const QByteArray command = QFile::encodeName(platform::joinPath(folder_, kCommandFile));
    // A link never replaces a command written meanwhile.
    if (::link(taken.constData(), command.constData()) == 0 || errno == EEXIST) {
        ::unlink(taken.constData());
        return;
    }
    // After any other link failure, the file falls back to a rename only when no actfile.txt
    // exists by now.
    if (!platform::findExisting(QFile::decodeName(command))) ::rename(taken.constData(), command.constData());
}

} // namespace common
