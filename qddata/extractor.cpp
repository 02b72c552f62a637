#include "extractor.h"
#include "platform/system_error.h"

#include "platform/clock.h"
#include "qddata/claims_request.h"
#include "qddata/list_request.h"
#include "qddata/unfinished_claims.h"

#include <QDir>
#include <QFile>
#include <cstring>

namespace qddata {

using namespace markers;

Extractor::Extractor(ExtractorContext context)
    : context_(std::move(context)), command_(context_.folder.path(), kTakenCommand)
{
}

bool Extractor::lockFolder()
{
    const auto refused = common::lockWorkingFolder(lock_, context_.folder.path(), QStringLiteral("qddata"));
    if (refused) context_.tell(*refused);
    return !refused;
}

Extractor::PassEnd Extractor::runPass()
{
    const MarkerFolder& folder = context_.folder;
    const bool continuing = folder.exists(kContinue);
    if (!command_.waiting() && !continuing) {
        context_.say(QString::fromLatin1(kVersionLine));
        context_.tell(QStringLiteral("No actfile.txt in ") + QDir::toNativeSeparators(folder.path())
                     + QStringLiteral(": qddata answers the requests of QDECP in the working folder that Path in"
                                      " qdecp.ini names; continue.txt there keeps it waiting for them."));
        return PassEnd::StopWithoutComplete;
    }
    if (!lockFolder()) return PassEnd::StopWithoutComplete;

    // Taken at once, under a name of its own: the front end's next command
    // is a new actfile.txt, which this pass never deletes.
    const auto action = command_.take();
    if (!action && command_.errorCode() != 0)
        context_.tell(QStringLiteral("Unable to take actfile.txt: ")
                      + platform::systemErrorText(command_.errorCode()));
    if (action) context_.startRequest();
    // Marked claims an earlier request left behind go out with this answer.
    const char letter = action.value_or('\0');
    if (!hasUnfinishedClaimFile(folder)) folder.remove(kClaimLog); // its claim file went out already
    else if (action && letter != 'c' && letter != 'C') handOverUnfinished(context_);

    switch (letter) {
    case 'r': case 'R': case 'p': case 'P':
        runListRequest(context_, *action, [this] { command_.done(); });
        if (folder.exists(kCancel)) {
            folder.remove(kCancel);
            return PassEnd::Stop;
        }
        break;
    case 'c': case 'C':
        runClaimsRequest(context_, [this] { command_.done(); });
        break;
    default:
        break;
    }

    if (action) command_.done();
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
    // Marked claims left behind by a run that was stopped go out at once,
    // or with the answer to a command that waits.
    if (hasUnfinishedClaimFile(context_.folder) && !command_.waiting()) {
        if (!lockFolder()) return;
        handOverUnfinished(context_);
    }
    bool toldWaiting = false;
    for (;;) {
        switch (runPass()) {
        case PassEnd::Continue:
            // A console that shows nothing while it waits looks hung.
            if (!toldWaiting)
                context_.tell(QStringLiteral("qddata is waiting for the requests of QDECP in %1. To stop it, delete "
                                             "continue.txt there.")
                                  .arg(QDir::toNativeSeparators(context_.folder.path())));
            toldWaiting = true;
            platform::pauseFor(context_.clock, kPollSeconds, 250);
            break;
        case PassEnd::Stop: writeComplete(); return;
        case PassEnd::StopWithoutComplete: return;
        }
    }
}

} // namespace qddata
