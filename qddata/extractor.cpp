#include "extractor.h"

#include "platform/clock.h"
#include "qddata/claims_request.h"
#include "qddata/list_request.h"

#include <QDir>
#include <QFile>

namespace qddata {

using namespace markers;

std::optional<char> Extractor::readAction()
{
    command_.reset();
    const QString path = context_.folder.existing(kAction);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    command_ = fileIdentity(file.handle());
    char letter = '\0';
    return file.getChar(&letter) ? letter : '\0';
}

Extractor::PassEnd Extractor::runPass()
{
    const MarkerFolder& folder = context_.folder;
    const bool continuing = folder.exists(kContinue);
    const auto action = readAction();
    if (!action && !continuing) {
        context_.say(QString::fromLatin1(kVersionLine));
        context_.tell(QStringLiteral("No actfile.txt in ") + QDir::toNativeSeparators(folder.path())
                     + QStringLiteral(": qddata answers the requests of QDECP in the working folder that Path in"
                                      " qdecp.ini names; continue.txt there keeps it waiting for them."));
        return PassEnd::StopWithoutComplete;
    }

    if (action) context_.startRequest();
    // The command file goes once its answer is handed over; a command the
    // front end writes after seeing the answer is another file and stays.
    bool commandTaken = false;
    const auto takeCommand = [&] {
        if (!commandTaken && command_) folder.removeIfSame(kAction, *command_);
        commandTaken = true;
    };

    switch (action.value_or('\0')) {
    case 'r': case 'R': case 'p': case 'P':
        runListRequest(context_, *action, takeCommand);
        if (folder.exists(kCancel)) {
            folder.remove(kCancel);
            return PassEnd::Stop;
        }
        break;
    case 'c': case 'C':
        runClaimsRequest(context_, takeCommand);
        break;
    default:
        break;
    }

    takeCommand();
    folder.remove(kCancel);
    return folder.exists(kContinue) ? PassEnd::Continue : PassEnd::Stop;
}

void Extractor::writeComplete() const
{
    // The outcome of the last request: a failed one never reports success;
    // what else the user must know follows the first line.
    const bool failed = !context_.failures->isEmpty();
    QByteArray text = failed ? "Action Failed\r\n" : "Completed Action Successfully\r\n";
    for (const QString& line : *context_.failures + *context_.notes) text += line.toLocal8Bit() + "\r\n";
    QFile file(context_.folder.pathFor(kComplete));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
}

void Extractor::run()
{
    for (;;) {
        switch (runPass()) {
        case PassEnd::Continue: platform::pauseFor(context_.clock, kPollSeconds, 250); break;
        case PassEnd::Stop: writeComplete(); return;
        case PassEnd::StopWithoutComplete: return;
        }
    }
}

} // namespace qddata
