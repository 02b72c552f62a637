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
    refused_ = refused.has_value();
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
    if (action) {
        context_.startRequest(*action);
        lastTakeError_ = 0;
    } else if (command_.errorCode() != 0) {
        refuseCommand();
    }
    // Marked claims an earlier request left behind go out with this answer.
    const char letter = action.value_or('\0');
    if (!hasUnfinishedClaimFile(folder)) folder.remove(kClaimLog); // its claim file went out already
    else if (action && letter != 'c' && letter != 'C') handOverUnfinished(context_);

    switch (letter) {
    case 'r': case 'R': case 'p': case 'P':
        runListRequest(context_, *action, [this] { command_.done(); });
        context_.finishRequest();
        if (folder.exists(kCancel)) {
            folder.remove(kCancel);
            return PassEnd::Stop;
        }
        break;
    case 'c': case 'C':
        runClaimsRequest(context_, [this] { command_.done(); });
        break;
    default:
        if (action)
            context_.note(QStringLiteral("actfile.txt held no request qddata knows (r, p or c): nothing was done"));
        break;
    }

    if (action) {
        context_.finishRequest();
        command_.done();
    }
    folder.remove(kCancel);
    return folder.exists(kContinue) ? PassEnd::Continue : PassEnd::Stop;
}

// The picker's command stays where it is; the picker hears why nothing
// answers it, once for each new cause.
void Extractor::refuseCommand()
{
    const int error = command_.errorCode();
    const QString line = QStringLiteral("Unable to take actfile.txt: %1. The user who runs qddata must be allowed to"
                                        " rename files in %2; the request is answered once it can be taken")
                             .arg(platform::systemErrorText(error), QDir::toNativeSeparators(context_.folder.path()));
    if (error == lastTakeError_) {
        context_.tell(line);
        return;
    }
    lastTakeError_ = error;
    context_.startRequest('\0');
    context_.fail(line);
    context_.finishRequest();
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

bool Extractor::run()
{
    // Marked claims left behind by a run that was stopped go out at once,
    // or with the answer to a command that waits.
    if (hasUnfinishedClaimFile(context_.folder) && !command_.waiting()) {
        if (!lockFolder()) return false;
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
        case PassEnd::Stop: writeComplete(); return context_.failures->isEmpty();
        case PassEnd::StopWithoutComplete: return !refused_;
        }
    }
}

} // namespace qddata
