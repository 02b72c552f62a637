#include "extractor.h"

#include "platform/clock.h"
#include "qddata/claims_request.h"
#include "qddata/list_request.h"

#include <QDir>
#include <QFile>

namespace qddata {

using namespace markers;

std::optional<char> Extractor::readAction() const
{
    const QString path = context_.folder.existing(kAction);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    char letter = '\0';
    return file.getChar(&letter) ? letter : '\0';
}

Extractor::PassEnd Extractor::runPass()
{
    const MarkerFolder& folder = context_.folder;
    const bool continuing = folder.exists(kContinue);
    const auto action = readAction();
    if (!action && !continuing) {
        context_.say(QStringLiteral("QDDATA Beta Version 1.0 Build 8"));
        context_.say(QStringLiteral("No actfile.txt in ") + QDir::toNativeSeparators(folder.path())
                     + QStringLiteral(": qddata answers the requests of QDECP in the working folder that Path in"
                                      " qdecp.ini names; continue.txt there keeps it waiting for them."));
        return PassEnd::StopWithoutComplete;
    }

    // The command file goes just before an answer is handed over, so that
    // a command the front end writes after seeing the answer is not lost.
    bool commandTaken = false;
    const auto takeCommand = [&] {
        folder.remove(kAction);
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

    if (!commandTaken) folder.remove(kAction);
    folder.remove(kCancel);
    return folder.exists(kContinue) ? PassEnd::Continue : PassEnd::Stop;
}

void Extractor::writeComplete() const
{
    // A run in which a request failed never reports success.
    QByteArray text = "Completed Action Successfully\r\n";
    if (!context_.failures->isEmpty())
        text = "Action Failed\r\n" + context_.failures->join(QStringLiteral("\r\n")).toLocal8Bit() + "\r\n";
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
