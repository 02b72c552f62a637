#include "taken_command.h"

#include "platform/file_resolver.h"
#include "platform/program_folder.h"

#include <QFile>
#include <cerrno>
#include <cstdio>

namespace common {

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
    error_ = 0;
    const QString taken = takenPath();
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
        error_ = EIO;
        return std::nullopt;
    }
    char letter = '\0';
    return file.getChar(&letter) ? letter : '\0';
}

void TakenCommand::done()
{
    QFile::remove(takenPath());
}

} // namespace common
